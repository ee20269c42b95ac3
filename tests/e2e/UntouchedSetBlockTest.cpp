// Set on a block parameter form that nobody touched writes back exactly what the printer holds.
//
// One case per block model of the emulator's profile table (a new profile is covered without a
// change here): the printer is listed under a name the catalog gives the profile's form, the form
// is chosen as the parameter button chooses it (family detection, catalog lists, firmware) and
// opened, and Set is pressed without touching anything. The printer's block is filled with values the form cannot show exactly or
// hold within its ranges (indices beyond the lists, speeds and heat steps the lists lack, unknown
// code pages, 255 in two-digit positions, lengths below their ranges, sixteen-character names);
// the emulator's block after Set must be byte-identical. With the printer's own default block
// every field is shown exactly. A field the user changes is written, with its exit correction.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cctype>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../params/BlockTestSupport.h"
#include "BlockFormFixture.h"
#include "core/FunctionDispatch.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "emulator/ModelProfile.h"

namespace tarq {
namespace {

using namespace test;

const emu::ModelProfile& Profile(const std::string& name) {
  const emu::ModelProfile* profile = emu::FindProfile(name);
  if (profile == nullptr) throw std::logic_error("no emulator profile " + name);
  return *profile;
}

// The profile's form when its form family names a block form, else "".
std::string BlockFormOf(const emu::ModelProfile& profile) {
  return FindBlockForm(profile.formFamily) != nullptr ? profile.formFamily : std::string();
}

std::vector<std::string> BlockProfiles(bool withBlockFormOnly) {
  std::vector<std::string> names;
  for (const emu::ModelProfile& p : emu::AllProfiles()) {
    if (p.style != emu::SettingsStyle::Block) continue;
    if (withBlockFormOnly && BlockFormOf(p).empty()) continue;
    names.push_back(p.name);
  }
  return names;
}

std::string CaseName(std::string name) {
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// The shipped catalog's lists, read straight from the file (the program is not started yet
// when the listed name is chosen).
ModelListSource ShippedLists() {
  const IniDocument catalog =
      IniLoad(std::string(TARQ_SOURCE_DIR) + "/files/PrinterTypeList_Label.ini");
  ModelListSource lists;
  lists.Catalog = [catalog](std::string_view key) {
    return catalog.Value("ParameterSet", key).value_or("");
  };
  lists.Group = [](std::string_view) { return std::string(); };
  return lists;
}

// The firmware test as the printer of the profile answers it (three version bytes).
bool ProfileFirmwareAtLeast(const emu::ModelProfile& profile, std::string_view required) {
  int have[3] = {0, 0, 0};
  for (std::size_t i = 0; i < 3 && i < profile.versionBytes.size(); ++i) {
    have[i] = static_cast<unsigned char>(profile.versionBytes[i]);
  }
  int want[3] = {0, 0, 0};
  const std::vector<std::string> parts = SplitText(std::string(required), ".");
  for (std::size_t i = 0; i < parts.size() && i < 3; ++i) want[i] = std::stoi(parts[i]);
  for (int i = 0; i < 3; ++i) {
    if (have[i] != want[i]) return have[i] > want[i];
  }
  return true;
}

// The name the printer is listed under: the profile's own name when the catalog opens its form
// for it (with the profile's firmware), else the first catalog name that does. When none does
// (the family is no block form, or the firmware chooses the other variant), the profile's name:
// the program then opens whatever the catalog says, and *found is false.
std::string ListedNameFor(const emu::ModelProfile& profile, bool* found = nullptr) {
  bool ignored = false;
  bool& ok = found != nullptr ? *found : ignored;
  ok = false;
  const std::string form = BlockFormOf(profile);
  if (form.empty()) return profile.name;
  const ModelListSource lists = ShippedLists();
  ParameterFormQueries queries;
  queries.FirmwareAtLeast = [&](std::string_view v) { return ProfileFirmwareAtLeast(profile, v); };
  auto opens = [&](const std::string& name) {
    SelectedPrinter printer;
    printer.DefName = printer.BasName = name;
    return ChooseParameterForm(printer, lists, queries).FormName == "T_frmParaSet_" + form;
  };
  ok = true;
  if (opens(profile.name)) return profile.name;
  const IniDocument catalog =
      IniLoad(std::string(TARQ_SOURCE_DIR) + "/files/PrinterTypeList_Label.ini");
  for (const auto& [key, list] : catalog.SectionEntries("ParameterSet")) {
    if (key.find("_ParameterSetting") == std::string::npos) continue;
    for (const std::string& part : SplitText(list, ",")) {
      const std::string name(TrimBlanks(part));
      if (!name.empty() && name.find('(') == std::string::npos && opens(name)) return name;
    }
  }
  ok = false;
  return profile.name;
}

// The block profiles whose form the catalog opens for some listed name.
std::vector<std::string> ProfilesTheCatalogOpensTheFormOf() {
  std::vector<std::string> names;
  for (const std::string& name : BlockProfiles(true)) {
    bool found = false;
    ListedNameFor(Profile(name), &found);
    if (found) names.push_back(name);
  }
  return names;
}

class UntouchedSetFixture : public BlockFormFixture {
 protected:
  // The parameter button's steps after its USB pre-check: open the port, ask the command family
  // (from TSPL), choose the form by the catalog lists and the printer's firmware. Returns the
  // form's name without "T_frmParaSet_".
  std::string ChooseFormAsTheProgramDoes() {
    const int opened = OpenTspl(CurrentPortString());
    EXPECT_TRUE(opened == 0 || opened == 5) << opened;
    Module().ProtocolCode = 1;
    Module().ProtocolCode = DetectProtocol(ReadProtocolListsFromCatalog());
    SelectedPrinter printer;
    printer.DefName = Module().PrinterDefName;
    printer.BasName = Module().PrinterBasName;
    printer.PortString = CurrentPortString();
    ParameterFormQueries queries;
    queries.FirmwareAtLeast = [](std::string_view v) { return FirmwareAtLeast(std::string(v)); };
    const std::string chosen =
        ChooseParameterForm(printer, ModelListSource::Program(), queries).FormName;
    const std::string prefix = "T_frmParaSet_";
    return chosen.rfind(prefix, 0) == 0 ? chosen.substr(prefix.size()) : chosen;
  }

  // Opens the chosen form; false (with a failure) when it is no block form.
  bool OpenChosenForm(const std::string& form) {
    if (BlockFormFactories().count(form) == 0) {
      ADD_FAILURE() << "the program chose " << form << ", which is no block form";
      return false;
    }
    Open(form, CurrentModelContext());
    return true;
  }

  bool KeptAsReadShown() {
    auto* label = form_->findChild<QLabel*>("lblKeptAsRead");
    return label != nullptr && label->isVisible();
  }

  void ExpectStoredBlock(const Bytes& expected) {
    const Bytes stored = StoredBlock();
    ASSERT_EQ(stored.size(), 256u);
    for (std::size_t at = 0; at < 256; ++at) {
      EXPECT_EQ(static_cast<unsigned char>(stored[at]), static_cast<unsigned char>(expected[at]))
          << "byte " << at;
    }
  }

  void ExpectSetSucceeded() {
    ASSERT_FALSE(prompt_->Entries().empty());
    EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Information);
    EXPECT_EQ(prompt_->Entries().back().text, LookupText("_ParaSet_OK"));
  }

  // The emulator's block with every field of the profile's layout stressed.
  Bytes StressedStoredBlock(const std::string& layout) {
    BlockLayout which = BlockLayout::M02;
    for (BlockLayout l : {BlockLayout::M01, BlockLayout::M02, BlockLayout::M50, BlockLayout::M07}) {
      if (LayoutName(l) == layout) which = l;
    }
    const Bytes stored = StoredBlock();
    ParamBlock block{};
    std::copy(stored.begin(), stored.end(), block.begin());
    // Bytes of no field get a pattern too, so a stray write is seen.
    std::vector<bool> inField(256, false);
    for (const BlockField& field : LayoutFields(which)) {
      for (std::size_t at : FieldBytes(field)) inField[at] = true;
    }
    for (std::size_t at = 1; at < 254; ++at) {
      if (!inField[at]) block[at] = static_cast<std::uint8_t>((at * 37 + 11) & 0xFF);
    }
    block = StressedBlock(LayoutFields(which), block);
    return Bytes(block.begin(), block.end());
  }
};

// --- One case per block profile ---

class UntouchedSetPerProfile : public UntouchedSetFixture,
                               public ::testing::WithParamInterface<std::string> {};

TEST_P(UntouchedSetPerProfile, StressedBlockIsWrittenBackByteIdentical) {
  const emu::ModelProfile& profile = Profile(GetParam());
  bool found = false;
  const std::string listed = ListedNameFor(profile, &found);
  StartOn(profile.name, listed);
  LoadBlock(StressedStoredBlock(profile.blockLayout));
  const Bytes before = StoredBlock();

  const std::string form = ChooseFormAsTheProgramDoes();
  if (found) {
    EXPECT_EQ(form, BlockFormOf(profile));
  }
  ASSERT_TRUE(OpenChosenForm(form)) << "listed as " << listed;
  ASSERT_TRUE(form_->BlockWasRead());
  // The stand-ins are named on the form.
  EXPECT_FALSE(form_->NotShownExactly().empty());
  EXPECT_TRUE(KeptAsReadShown());
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(CountOf("block-write"), 1u);
  ExpectStoredBlock(before);
  ExpectSetSucceeded();
}

INSTANTIATE_TEST_SUITE_P(BlockProfiles, UntouchedSetPerProfile,
                         ::testing::ValuesIn(BlockProfiles(false)),
                         [](const auto& info) { return CaseName(info.param); });

// The printer's own settings are all shown as they are (the speed list offers the stored speed),
// and Set writes them back unchanged.
class DefaultBlockPerProfile : public UntouchedSetFixture,
                               public ::testing::WithParamInterface<std::string> {};

// Fields whose value in the emulator's default block (one per layout) a form cannot offer, by
// the form the profile plays: the M50 layout's default density 8 is beyond the M05 form's
// "1" … "7", for every model that opens that form.
const std::map<std::string, std::vector<std::string>> kDefaultBlockStandIns = {
    {"M05", {"cmbDensity"}},
};

TEST_P(DefaultBlockPerProfile, EveryFieldIsShownExactlyAndWrittenBackUnchanged) {
  const emu::ModelProfile& profile = Profile(GetParam());
  StartOn(profile.name, ListedNameFor(profile));
  const Bytes before = StoredBlock();

  const std::string form = ChooseFormAsTheProgramDoes();
  EXPECT_EQ(form, BlockFormOf(profile));
  ASSERT_TRUE(OpenChosenForm(form));
  ASSERT_TRUE(form_->BlockWasRead());
  const auto known = kDefaultBlockStandIns.find(profile.formFamily);
  EXPECT_EQ(form_->NotShownExactly(),
            known != kDefaultBlockStandIns.end() ? known->second : std::vector<std::string>{});
  EXPECT_EQ(KeptAsReadShown(), known != kDefaultBlockStandIns.end());
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  ExpectStoredBlock(before);
  ExpectSetSucceeded();
}

INSTANTIATE_TEST_SUITE_P(BlockProfiles, DefaultBlockPerProfile,
                         ::testing::ValuesIn(ProfilesTheCatalogOpensTheFormOf()),
                         [](const auto& info) { return CaseName(info.param); });

// --- One case per block form, opened directly (also the variants no profile's firmware picks) ---

class UntouchedSetPerForm : public UntouchedSetFixture,
                            public ::testing::WithParamInterface<std::string> {};

// The profile of the form's family, else the first of its layout.
const emu::ModelProfile& ProfileForForm(const BlockFormSpec& form) {
  for (const emu::ModelProfile& p : emu::AllProfiles()) {
    if (p.style == emu::SettingsStyle::Block && p.formFamily == form.name) return p;
  }
  for (const emu::ModelProfile& p : emu::AllProfiles()) {
    if (p.style == emu::SettingsStyle::Block && p.blockLayout == LayoutName(form.layout)) return p;
  }
  throw std::logic_error("no block profile for " + std::string(form.name));
}

TEST_P(UntouchedSetPerForm, StressedBlockIsWrittenBackByteIdentical) {
  const BlockFormSpec& form = *FindBlockForm(GetParam());
  const emu::ModelProfile& profile = ProfileForForm(form);
  StartOn(profile.name, ListedNameFor(profile));
  LoadBlock(StressedStoredBlock(std::string(LayoutName(form.layout))));
  const Bytes before = StoredBlock();
  Open(std::string(form.name), CurrentModelContext());
  ASSERT_TRUE(form_->BlockWasRead());
  EXPECT_FALSE(form_->NotShownExactly().empty());
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  ExpectStoredBlock(before);
  ExpectSetSucceeded();
}

std::vector<std::string> BlockFormNames() {
  std::vector<std::string> names;
  for (const BlockFormSpec& form : BlockFormSpecs()) names.emplace_back(form.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(BlockForms, UntouchedSetPerForm, ::testing::ValuesIn(BlockFormNames()),
                         [](const auto& info) { return info.param; });

// --- Bluetooth models: names longer than the typing limit, shown and written back whole ---

struct BluetoothCase {
  const char* name;
  const char* form;
  const char* profile;
  const char* listed;
  ContextChanges context;
  std::string shownName;  // the whole stored name
};

void PrintTo(const BluetoothCase& c, std::ostream* os) { *os << c.name; }

class UntouchedBluetoothForm : public UntouchedSetFixture,
                               public ::testing::WithParamInterface<BluetoothCase> {};

TEST_P(UntouchedBluetoothForm, LongNameIsShownWholeAndTheBlockWrittenBackByteIdentical) {
  const BluetoothCase& c = GetParam();
  StartOn(c.profile, c.listed);
  LoadBlock(StressedStoredBlock(Profile(c.profile).blockLayout));
  const Bytes before = StoredBlock();
  Open(c.form, Changed(CurrentModelContext(), c.context));
  ASSERT_TRUE(form_->BlockWasRead());
  EXPECT_TRUE(Control("txtBTName")->isEnabled());
  EXPECT_EQ(Edit("txtBTName")->text().toStdString(), c.shownName);
  EXPECT_EQ(Edit("txtBTPWD")->text().toStdString(), "9876");
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  ExpectStoredBlock(before);
  ExpectSetSucceeded();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, UntouchedBluetoothForm,
    ::testing::Values(
        BluetoothCase{"M13", "M13", "M13", "M13 BT", {}, "ABCDEFGHIJKLMNOP"},
        BluetoothCase{"M17", "M17", "M17", "M17", {{{"M13WithBT", ",M17,"}}, {}, {}},
                      "ABCDEFGHIJKLMNOP"},
        // The M22 name (9–24) holds the M17 PIN bytes (20–23) of the same layout.
        BluetoothCase{"M22", "M22", "M22", "M22",
                      {{{"M13WithBT", ",M22,"}}, {}, {"0142030002", "0142031002", "0142031006"}},
                      "ABCDEFGHIJK9876P"},
        // The M19 name (10–25) holds its own PIN (20–23).
        BluetoothCase{"M19", "M19", "M19", "M19 BT", {}, "ABCDEFGHIJ9876OP"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Changed fields are written, with the exit correction of their edits ---

TEST_F(UntouchedSetFixture, M07ChangedFieldsAreWrittenAndCorrectedTheOthersKeptAsRead) {
  StartOn("M07", "M07");
  LoadBlock(StressedStoredBlock("M07"));
  Bytes expected = StoredBlock();
  Open("M07", CurrentModelContext());
  ASSERT_TRUE(form_->BlockWasRead());
  // Both lengths hold 245 dots, shown as 30 mm, below the range 38–400.
  EXPECT_EQ(Edit("txtLabelMinLength")->text(), "30");
  EXPECT_EQ(Edit("txtMarkMaxLength")->text(), "30");
  UserTypes(Edit("txtLabelMinLength"), "30");  // typed again: corrected to 38 at Set
  auto* speed = qobject_cast<QComboBox*>(Control("cmbPrintSpeed"));
  EXPECT_EQ(speed->currentIndex(), 0);  // a stand-in for the stored 0xEE
  UserMovesSelection(speed, 1);          // "3"
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  expected[64] = static_cast<char>(0x30);  // 38 mm = 304 dots
  expected[65] = 0x01;
  expected[92] = 3;
  for (std::size_t at = 0; at < 254; ++at) {
    EXPECT_EQ(StoredByte(at), static_cast<unsigned char>(expected[at])) << "byte " << at;
  }
}

TEST_F(UntouchedSetFixture, M01PositionAbove89IsShownWholeAndCorrectedOnlyWhenTyped) {
  StartOn("M01", "M01");
  LoadBlock(StressedStoredBlock("M01"));
  Bytes expected = StoredBlock();
  Open("M01", CurrentModelContext());
  ASSERT_TRUE(form_->BlockWasRead());
  // An unset position (255) is shown whole, although the edit takes two typed digits.
  EXPECT_EQ(Edit("txtHOrigin")->text(), "255");
  EXPECT_EQ(Edit("txtVOrigin")->text(), "255");
  UserTypes(Edit("txtVOrigin"), "95");
  EXPECT_EQ(Edit("txtVOrigin")->text(), "95");
  QLineEdit* stop = Edit("txtPrintToStop");
  UserTypes(stop, "");
  for (const char* key : {"1", "2", "3"}) {  // a third typed digit is refused
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(stop, &press);
  }
  EXPECT_EQ(stop->text(), "12");
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  expected[14] = 89;  // the typed 95, held at 89
  expected[8] = 12;
  for (std::size_t at = 0; at < 254; ++at) {
    EXPECT_EQ(StoredByte(at), static_cast<unsigned char>(expected[at])) << "byte " << at;
  }
}

// A stand-in item the user picks on purpose is written like any other choice.
TEST_F(UntouchedSetFixture, AStandInItemTheUserPicksIsWritten) {
  StartOn("M02", "M04");
  LoadBlock(StressedStoredBlock("M02"));
  Bytes expected = StoredBlock();
  Open("M02", CurrentModelContext());
  ASSERT_TRUE(form_->BlockWasRead());
  auto* codePage = qobject_cast<QComboBox*>(Control("cmbCodepage"));
  EXPECT_EQ(codePage->currentIndex(), 0);  // "Default" stands in for the unknown 99
  UserMovesSelection(codePage, 1);
  UserMovesSelection(codePage, -1);        // back to "Default", chosen this time
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  expected[55] = 0;
  for (std::size_t at = 0; at < 254; ++at) {
    EXPECT_EQ(StoredByte(at), static_cast<unsigned char>(expected[at])) << "byte " << at;
  }
}

// The form names the fields it shows by a stand-in, with their captions.
TEST_F(UntouchedSetFixture, TheFormNamesTheFieldsItCannotShowExactly) {
  StartOn("M07", "M07");
  LoadBlock(StressedStoredBlock("M07"));
  Open("M07", CurrentModelContext());
  ASSERT_TRUE(form_->BlockWasRead());
  EXPECT_EQ(form_->NotShownExactly(),
            (std::vector<std::string>{"cmbBaudRate", "cmbInternationalCharacter", "cmbCodepage",
                                      "cmbDensity", "cmbJudgePaperMode", "cmbProtocolType",
                                      "cmbHeatAdj", "cmbPrintSpeed"}));
  auto* label = qobject_cast<QLabel*>(Control("lblKeptAsRead"));
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->isVisible());
  const std::string text = label->text().toStdString();
  EXPECT_EQ(text.rfind(LookupText("FormParaSet_Block_lblKeptAsRead"), 0), 0u) << text;
  auto caption = [](const char* key) {
    std::string text = LookupText(key);
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, "\xEF\xBC\x9A") == 0) {
      text.resize(text.size() - 3);  // full-width colon
    }
    while (!text.empty() && (text.back() == ':' || text.back() == ' ')) text.pop_back();
    return text;
  };
  for (const char* key : {"FormParaSet_M07_lblBaudRate", "FormParaSet_M02_lblPrintSpeed",
                          "FormParaSet_M02_lblHeatAdj", "FormParaSet_M07_lblCodepage"}) {
    EXPECT_NE(text.find(caption(key)), std::string::npos) << key << " in " << text;
  }
  // A length below its range is shown as it is, so it is not named.
  EXPECT_EQ(text.find(caption("FormParaSet_M07_lblLabelMinLength")), std::string::npos) << text;
}

// The M07 form asks for the command family through the TSPL library, whatever family the last
// printer left: a two-language printer answers its "ppl" query only there.
TEST_F(UntouchedSetFixture, M07FormDetectsTheFamilyFromTspl) {
  const std::string catalog = folder_.Files() + "PrinterTypeList_Label.ini";
  auto text = ReadTextFile(catalog);
  ASSERT_TRUE(text.has_value());
  std::string utf8 = text->utf8;
  for (const char* key : {"HaveTwoProtocol=,", "GDS=,"}) {
    const std::size_t at = utf8.find(std::string("\n") + key);
    ASSERT_NE(at, std::string::npos) << key;
    utf8.insert(at + 1 + std::string(key).size(), "M07,");
  }
  TempProgramFolder::Write(catalog, utf8);
  StartOn("M07", "M07");
  Module().ProtocolCode = 0;  // an ESC printer was used before
  Open("M07", CurrentModelContext());
  EXPECT_EQ(Module().ProtocolCode, 1);  // the emulator's M07 answers "tsc"
  EXPECT_TRUE(form_->BlockWasRead());
}

}  // namespace
}  // namespace tarq
