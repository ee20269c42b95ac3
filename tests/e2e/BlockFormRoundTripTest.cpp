// The round trip every block parameter form passes; the cases are in the test files of the form
// families.
#include "BlockFormFixture.h"
#include "core/Settings.h"

namespace tarq::test {

// Each case starts from a patterned block, so a byte the form writes by mistake differs from its
// pattern; after Set there must be exactly one block write and bytes 0 to 253 must match the start
// except at the case's listed offsets.
TEST_P(BlockFormRoundTrip, WritesTheChangedFieldsAndKeepsEveryOtherByte) {
  const FormCase& c = GetParam();
  StartOn(c.profile, c.listed);
  const ModelContext context = Changed(CurrentModelContext(), c.context);
  LoadBlock(PatternedBlock(c.form, context));
  // Read back after loading, so the expected bytes include the checksum LoadBlock computed.
  const Bytes initial = StoredBlock();

  Open(c.form, context);
  ASSERT_TRUE(form_->BlockWasRead());
  EXPECT_TRUE(SetButton()->isEnabled());
  for (const auto& [control, text] : c.shown) EXPECT_EQ(Shown(Control(control)), text) << control;
  for (const char* control : c.absent) EXPECT_EQ(form_->findChild<QWidget*>(control), nullptr) << control;

  for (const auto& [control, value] : c.changes) Change(Control(control), value);
  // Counting writes before the click catches a Set that writes twice or not at all.
  const std::size_t writesBefore = CountOf("block-write");
  SetButton()->click();

  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(CountOf("block-write"), writesBefore + 1);
  Bytes expected = initial;
  for (const auto& [at, value] : c.bytes) expected[at] = static_cast<char>(value);
  const Bytes stored = StoredBlock();
  ASSERT_EQ(stored.size(), 256u);
  // Bytes 254 and 255 hold the checksum, which moves with any change, so they are checked on their
  // own below.
  for (std::size_t at = 0; at < 254; ++at) {
    EXPECT_EQ(static_cast<unsigned char>(stored[at]), static_cast<unsigned char>(expected[at]))
        << "byte " << at;
  }
  ParameterBlock check{};
  std::copy(stored.begin(), stored.end(), check.begin());
  // The checksum is stored low byte first: 0x34 at 254 and 0x12 at 255 read as 0x1234.
  EXPECT_EQ(BlockChecksum(check), static_cast<unsigned char>(stored[254]) |
                                      (static_cast<unsigned char>(stored[255]) << 8));

  // A successful Set ends with the success box, then closes the form as accepted.
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Information);
  EXPECT_EQ(prompt_->Entries().back().text, LookupText("_ParaSet_OK"));
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(form_->result(), QDialog::Accepted);
}

}  // namespace tarq::test

namespace tarq::test {
namespace {

// The registry the program opens its forms from is the one the tests walk: every block form the
// field tables describe is registered, and each entry makes the class it names.
using BlockParaFormRegistry = BlockFormFixture;

// Each spec name must find the same entry bare and with the "T_frmParaSet_" prefix, and the
// registry must hold as many entries as there are specs.
TEST_F(BlockParaFormRegistry, EveryBlockFormOfTheFieldTablesIsRegisteredAndMakesItsClass) {
  for (const BlockFormSpec& blockForm : BlockFormSpecs()) {
    const BlockParaFormEntry* entry = FindBlockParaForm(blockForm.name);
    ASSERT_NE(entry, nullptr) << blockForm.name;
    EXPECT_EQ(entry, FindBlockParaForm("T_frmParaSet_" + std::string(blockForm.name)));
  }
  EXPECT_EQ(BlockParaForms().size(), BlockFormSpecs().size());
  EXPECT_EQ(FindBlockParaForm("M08"), nullptr);  // a named-parameter form, no block
  EXPECT_EQ(FindBlockParaForm("T_frmParaSet_"), nullptr);

  // A started program supplies the model context each entry's create needs.
  StartOn("M02", "M04");
  FormOpeners openers;
  RegisterBlockParaForms(openers);
  for (const BlockParaFormEntry& entry : BlockParaForms()) {
    EXPECT_EQ(openers.count(std::string(entry.name)), 1u) << entry.name;
    std::unique_ptr<TBlockParaForm> form =
        entry.create(CurrentModelContext(), DeviceBlockExchange(), window_.get());
    ASSERT_NE(form, nullptr) << entry.name;
    // The Qt class name carries the "tarq::" namespace; the object name is the bare entry name.
    EXPECT_EQ(std::string(form->metaObject()->className()), "tarq::" + std::string(entry.name));
    EXPECT_EQ(form->objectName().toStdString(), entry.name);
  }
}

}  // namespace
}  // namespace tarq::test
