// Each block form's field set: everything it shows survives a read and write unchanged, an edit
// of one field changes only that field's bytes, and the fields a model lacks are never touched.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <set>

#include "BlockTestSupport.h"
#include "params/BlockForms.h"

namespace tarq {
namespace {

using test::PatternBlock;

// Supplies five speeds and two protocol entries for combos that take their items from the
// environment. The text lookup is left unset here.
ItemEnvironment TestEnvironment() {
  ItemEnvironment env;
  env.speeds = {"2", "3", "4", "5", "6"};
  env.protocols = {"0=ESC words", "1=TSPL words"};
  return env;
}

// Takes the parameters for FormTest from the form registry, so every registered block form runs
// every FormTest case.
std::vector<std::string> AllFormNames() {
  std::vector<std::string> names;
  for (const BlockFormSpec& form : BlockFormSpecs()) names.emplace_back(form.name);
  return names;
}

// Returns the midpoint of the field's range, truncated to an integer. For example, a range of 20
// to 500 gives 260. Fields without a range use the fallback.
long long Middle(const BlockField& field, long long fallback) {
  if (!field.range) return fallback;
  return static_cast<long long>((field.range->low + field.range->high) / 2);
}

// A value the field holds exactly (reads back as itself).
FieldValue SampleValue(const BoundField& bound) {
  const BlockField& f = bound.field;
  // A combo takes item 2, or its last item when it has fewer than three. This relies on every
  // combo having items, which the first FormTest case checks. Radio and check controls take 1.
  // Edits choose a value by encoding.
  switch (KindOf(f)) {
    case ControlKind::Combo:
      return FieldValue::Item(static_cast<int>(std::min<std::size_t>(2, bound.items.size() - 1)));
    case ControlKind::Radio:
    case ControlKind::Check: return FieldValue::Item(1);
    case ControlKind::Edit: break;
  }
  switch (f.encoding) {
    case FieldEncoding::Number: return FieldValue::Edit(std::to_string(Middle(f, 123)));
    case FieldEncoding::Length: return FieldValue::Edit(std::to_string(Middle(f, 100)));
    case FieldEncoding::Voltage: return FieldValue::Edit("1.5");
    default: {
      // Text is cut to the smallest of 4, the byte size and the character limit, where a limit of
      // 0 counts as 4. A 16-byte field with a 9-character limit gets "AB12", and a 2-byte field
      // gets "AB".
      const std::size_t n = std::min<std::size_t>({4, f.size, f.maxChars ? f.maxChars : 4});
      return FieldValue::Edit(std::string("AB12").substr(0, n));
    }
  }
}

// Another value the field holds exactly.
FieldValue OtherValue(const BoundField& bound, const FieldValue& current) {
  const BlockField& f = bound.field;
  // Every branch returns a value that differs from the current one. Combos step to the next item
  // and wrap to 0. Radio and check controls flip between 0 and 1.
  switch (KindOf(f)) {
    case ControlKind::Combo:
      return FieldValue::Item(static_cast<int>((current.index + 1) % bound.items.size()));
    case ControlKind::Radio:
    case ControlKind::Check: return FieldValue::Item(1 - current.index);
    case ControlKind::Edit: break;
  }
  switch (f.encoding) {
    case FieldEncoding::Number:
    case FieldEncoding::Length: {
      const long long low = f.range ? static_cast<long long>(f.range->low) : 0;
      // Gives the range's low end, or low end plus one when the current value already equals it.
      // For example, low 0 and current "0" give "1". std::stoll needs the current text to be
      // numeric.
      return FieldValue::Edit(std::to_string(low == std::stoll(current.text) ? low + 1 : low));
    }
    // These differ from the sample values "1.5" and the "AB12" prefixes.
    case FieldEncoding::Voltage: return FieldValue::Edit("0.5");
    default: return FieldValue::Edit("ZZ");
  }
}

// The pattern block with every field of the form set to its sample value.
ParamBlock ValidBlock(const std::vector<BoundField>& fields) {
  ParamBlock block = PatternBlock();
  std::vector<FieldValue> values;
  for (const BoundField& bound : fields) values.push_back(SampleValue(bound));
  // EncodeForm returns the controls it could not store, so an empty result means every sample
  // value was written.
  EXPECT_TRUE(EncodeForm(fields, values, block).empty());
  return block;
}

class FormTest : public ::testing::TestWithParam<std::string> {
 protected:
  const BlockFormSpec& Form() {
    const BlockFormSpec* form = FindBlockForm(GetParam());
    EXPECT_NE(form, nullptr);
    return *form;
  }
};

// Binding without a condition predicate keeps all of the form's fields. Each field must give a
// setting name distinct from the others.
TEST_P(FormTest, EveryFieldExistsInItsLayoutWithItemsAndOneSettingName) {
  const BlockFormSpec& form = Form();
  const auto fields = BindFormFields(form, TestEnvironment());
  EXPECT_EQ(fields.size(), form.fields.size());
  std::set<std::string> names;
  for (const BoundField& bound : fields) {
    EXPECT_TRUE(names.insert(FieldSettingName(bound.field)).second) << bound.field.control;
    if (KindOf(bound.field) == ControlKind::Combo) {
      EXPECT_FALSE(bound.items.empty()) << bound.field.id;
    }
  }
}

// Decoding the sample block must return exactly the sample values. Encoding those values into a
// copy must then reproduce the block byte for byte.
TEST_P(FormTest, ReadAndWriteBackIsByteIdentical) {
  const auto fields = BindFormFields(Form(), TestEnvironment());
  const ParamBlock block = ValidBlock(fields);
  const std::vector<FieldValue> shown = DecodeForm(fields, block);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(shown[i], SampleValue(fields[i])) << fields[i].field.id;
  }
  ParamBlock written = block;
  EXPECT_TRUE(EncodeForm(fields, shown, written).empty());
  EXPECT_EQ(written, block);
}

// For each field in turn, only that field is changed. Every byte that differs must belong to it,
// at least one byte must differ, and the new value must read back.
TEST_P(FormTest, ChangingOneFieldChangesOnlyItsBytes) {
  const auto fields = BindFormFields(Form(), TestEnvironment());
  const ParamBlock block = ValidBlock(fields);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    SCOPED_TRACE(std::string(fields[k].field.id));
    std::vector<FieldValue> values = DecodeForm(fields, block);
    values[k] = OtherValue(fields[k], values[k]);
    ParamBlock edited = block;
    ASSERT_TRUE(EncodeForm(fields, values, edited).empty());
    const auto own = FieldBytes(fields[k].field);
    bool changed = false;
    for (std::size_t i = 0; i < edited.size(); ++i) {
      if (edited[i] == block[i]) continue;
      changed = true;
      EXPECT_NE(std::find(own.begin(), own.end(), i), own.end()) << "byte " << i << " changed";
    }
    // Without this check, an edit that writes nothing would pass the byte loop.
    EXPECT_TRUE(changed);
    EXPECT_EQ(DecodeForm(fields, edited)[k], values[k]);
  }
}

// Each test is named after its form, so form names must be valid test identifiers.
INSTANTIATE_TEST_SUITE_P(AllBlockForms, FormTest, ::testing::ValuesIn(AllFormNames()),
                         [](const auto& info) { return info.param; });

// The lookup accepts names with or without the T_frmParaSet_ prefix and is case-sensitive. M08 is
// not in the block registry and gives null.
TEST(BlockFormsTest, FindsFormsWithOrWithoutPrefix) {
  ASSERT_NE(FindBlockForm("T_frmParaSet_M02_Deruvuz"), nullptr);
  EXPECT_EQ(FindBlockForm("M02_Deruvuz"), FindBlockForm("T_frmParaSet_M02_Deruvuz"));
  EXPECT_EQ(FindBlockForm("M02_Deruvuz")->layout, BlockLayout::M02);
  EXPECT_EQ(FindBlockForm("M08"), nullptr);  // a named-parameter form, not a block form
  EXPECT_EQ(FindBlockForm("m02"), nullptr);
}

// A setting name is the control name without its kind prefix. The M07 CharacterMode field is
// expected to give the plain name as well.
TEST(BlockFormsTest, SettingNamesDropTheKindPrefix) {
  const auto fields = FormFields(*FindBlockForm("M01_Deruvuz"));
  std::set<std::string> names;
  for (const BlockField& f : fields) names.insert(FieldSettingName(f));
  for (const char* name : {"Density", "PrintToStop", "ReprintWhenError", "PowerProtect", "HeatAdj"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  EXPECT_EQ(FieldSettingName(*FindLayoutField(BlockLayout::M07, "CharacterMode")), "CharacterMode");
}

// The M01 Density list has six items and the last one is empty. A stored 5 selects index 5, which
// shows no text, and writing the value back keeps 5 rather than clearing the byte.
TEST(BlockFormsTest, M01StoredDensityFiveSelectsTheEmptySixthItemAndWritesFiveBack) {
  const auto fields = BindFormFields(*FindBlockForm("M01"), TestEnvironment());
  ParamBlock block = PatternBlock();
  block[57] = 5;
  const auto shown = DecodeForm(fields, block);
  const auto density = std::find_if(fields.begin(), fields.end(),
                                    [](const BoundField& b) { return b.field.id == "Density"; });
  ASSERT_NE(density, fields.end());
  const std::size_t at = density - fields.begin();
  EXPECT_EQ(shown[at].index, 5);
  EXPECT_EQ(ShownText(density->field, shown[at], density->items), "");
  ParamBlock written = block;
  EncodeForm(fields, shown, written);
  EXPECT_EQ(written[57], 5);
}

// Each form binds its own Density item list. M02_M03 has 16 entries and M06 ends at "15".
TEST(BlockFormsTest, FormDensityListsDiffer) {
  auto densityItems = [](std::string_view form) {
    for (const BoundField& b : BindFormFields(*FindBlockForm(form), TestEnvironment())) {
      if (b.field.id == "Density") return b.items;
    }
    return std::vector<std::string>{};
  };
  EXPECT_EQ(densityItems("M01"), (std::vector<std::string>{"1", "2", "3", "4", "5", ""}));
  EXPECT_EQ(densityItems("M02"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  EXPECT_EQ(densityItems("M02_M03").size(), 16u);
  EXPECT_EQ(densityItems("M05"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(densityItems("M06").back(), "15");
}

// M06 names its address modes with language keys, where the layout lists "ON" and "OFF".
TEST(BlockFormsTest, M06AddressModesAreLanguageTextsAndM05KeepsOnOff) {
  ItemEnvironment env = TestEnvironment();
  // Each language key maps to "text of" plus the key, so the expected items reveal which keys were
  // used.
  env.text = [](std::string_view key) { return "text of " + std::string(key); };
  auto dhcpItems = [&](std::string_view form) {
    for (const BoundField& b : BindFormFields(*FindBlockForm(form), env)) {
      if (b.field.id == "DHCP") return b.items;
    }
    return std::vector<std::string>{};
  };
  EXPECT_EQ(dhcpItems("M06"), (std::vector<std::string>{"text of FormParaSet_M02_cmbDHCP_Item1",
                                                        "text of FormParaSet_M02_cmbDHCP_Item2"}));
  EXPECT_EQ(dhcpItems("M05"), (std::vector<std::string>{"ON", "OFF"}));
}

// Forms whose optional fields are absent for the model leave those bytes exactly as read.
struct AbsentCase {
  std::string form;
  // This is the condition name that the test's predicate reports as inactive.
  std::string_view condition;
  // These byte offsets must keep their PatternBlock values after the write.
  std::vector<std::size_t> untouched;
};

// Gives gtest a short description of the case, namely the form name.
void PrintTo(const AbsentCase& c, std::ostream* os) { *os << c.form; }

class AbsentFieldTest : public ::testing::TestWithParam<AbsentCase> {};

TEST_P(AbsentFieldTest, BytesOfAbsentFieldsAreNeverWritten) {
  const AbsentCase& c = GetParam();
  // Every condition except the one under test stays active, so only the fields gated by that
  // condition are dropped.
  const auto active = [&](std::string_view condition) { return condition != c.condition; };
  const auto fields = BindFormFields(*FindBlockForm(c.form), TestEnvironment(), active);
  const ParamBlock before = PatternBlock();
  ParamBlock block = before;
  std::vector<FieldValue> values;
  // Each shown field gets a value different from what it decodes to, so every shown field really
  // writes its bytes.
  for (const BoundField& bound : fields) values.push_back(OtherValue(bound, DecodeField(bound.field, block, bound.items)));
  EncodeForm(fields, values, block);
  EXPECT_NE(block, before);  // the shown fields were written
  for (std::size_t byte : c.untouched) EXPECT_EQ(block[byte], before[byte]) << "byte " << byte;
}

std::vector<std::size_t> Range(std::size_t first, std::size_t last) {
  std::vector<std::size_t> bytes;
  for (std::size_t i = first; i <= last; ++i) bytes.push_back(i);
  return bytes;
}

// Range bounds are inclusive, so Range(215, 236) lists 22 bytes.
INSTANTIATE_TEST_SUITE_P(
    Models, AbsentFieldTest,
    ::testing::Values(AbsentCase{"M13", kWhenBluetooth, Range(215, 236)},
                      AbsentCase{"M13", kWhenReprintRow, {76}},
                      AbsentCase{"M13", kWhenReprintNoticeRow, {80}},
                      AbsentCase{"M13", kWhenCodePageRow, {58}},
                      AbsentCase{"M17", kWhenBluetooth, [] {
                                   // The M17 name, PIN and pairing bytes are not contiguous, so
                                   // the list joins bytes 199 to 214 with 20 to 23 and 162.
                                   auto b = Range(199, 214);
                                   for (std::size_t i : {20, 21, 22, 23, 162}) b.push_back(i);
                                   return b;
                                 }()},
                      AbsentCase{"M22", kWhenBluetooth, Range(9, 31)},
                      AbsentCase{"M22", kWhenProtocolFeature, {61}},
                      AbsentCase{"M19", kWhenBluetooth, Range(10, 25)}),
    [](const auto& info) {
      // The test name joins the form and the condition with an underscore.
      return info.param.form + "_" + std::string(info.param.condition);
    });

// Returns a pointer into the vector. The pointer is valid only while the vector is not resized.
BoundField* FindBound(std::vector<BoundField>& fields, std::string_view id) {
  for (BoundField& b : fields) {
    if (b.field.id == id) return &b;
  }
  return nullptr;
}

// "PRINTER19" fills bytes 10 to 18 and byte 19 stays zero. That zero ends the name when it is read
// back, so the name does not run into the PIN at 20 to 23.
TEST(BluetoothOverlapTest, M19NineCharacterNameKeepsByte19ZeroAndReadsBackWithoutThePin) {
  auto fields = BindFormFields(*FindBlockForm("M19"), TestEnvironment());
  ParamBlock block = PatternBlock();
  auto values = DecodeForm(fields, block);
  values[0] = FieldValue::Edit("PRINTER19");  // BTName
  values[1] = FieldValue::Edit("8642");       // BTPWD
  ASSERT_EQ(fields[0].field.id, "BTName");
  ASSERT_EQ(fields[1].field.id, "BTPWD");
  EncodeForm(fields, values, block);
  EXPECT_EQ(block[19], 0);
  EXPECT_EQ(std::string(block.begin() + 20, block.begin() + 24), "8642");
  EXPECT_EQ(block[24], 0);
  EXPECT_EQ(block[25], 0);
  const auto shown = DecodeForm(fields, block);
  EXPECT_EQ(shown[0].text, "PRINTER19");
  EXPECT_EQ(shown[1].text, "8642");
}

TEST(BluetoothOverlapTest, WhereNameAndPinOverlapThePinBytesStayWhateverTheFieldOrder) {
  auto fields = BindFormFields(*FindBlockForm("M19"), TestEnvironment());
  BoundField* name = FindBound(fields, "BTName");
  ASSERT_NE(name, nullptr);
  // A limit of 0 lets the sixteen-character name below fill bytes 10 to 25, across the PIN.
  name->field.maxChars = 0;  // a name as long as its sixteen bytes
  // The PIN first in the list: writing still puts the name first.
  std::vector<BoundField> reversed = {*FindBound(fields, "BTPWD"), *name};
  ParamBlock block = PatternBlock();
  // The name is written first and the PIN over it at 20 to 23. Name characters K to N are
  // therefore replaced, giving "ABCDEFGHIJ1234OP".
  EncodeForm(reversed, {FieldValue::Edit("1234"), FieldValue::Edit("ABCDEFGHIJKLMNOP")}, block);
  EXPECT_EQ(std::string(block.begin() + 10, block.begin() + 26), "ABCDEFGHIJ1234OP");
}

// The form's nine characters bound typing only; a longer name (one the printer held, shortened
// by the user) is stored as far as its bytes reach, and the PIN written after it still stays.
TEST(BluetoothOverlapTest, ALongerNameIsNotCutToTheTypingLimitAndThePinSurvives) {
  auto fields = BindFormFields(*FindBlockForm("M19"), TestEnvironment());
  ParamBlock block = PatternBlock();
  auto values = DecodeForm(fields, block);
  values[0] = FieldValue::Edit("ABCDEFGHIJKL");
  values[1] = FieldValue::Edit("1234");
  EncodeForm(fields, values, block);
  // The twelve characters take bytes 10 to 21 and the PIN then overwrites 20 to 23. The name's
  // last two bytes, 24 and 25, stay zero.
  EXPECT_EQ(std::string(block.begin() + 10, block.begin() + 26),
            std::string("ABCDEFGHIJ1234") + std::string(2, '\0'));
  EXPECT_EQ(DecodeForm(fields, block)[1].text, "1234");
}

// --- Only changed fields are written ---

std::vector<bool> NoneChanged(const std::vector<BoundField>& fields) {
  // An all-false mask marks every field as unchanged, and EncodeForm leaves the bytes of unchanged
  // fields as they were read.
  return std::vector<bool>(fields.size(), false);
}

// Every form, every field at a value it cannot show exactly or hold in its range: written back
// untouched, the block is byte-identical.
TEST_P(FormTest, UntouchedFieldsKeepTheBytesTheyWereReadFrom) {
  const auto fields = BindFormFields(Form(), TestEnvironment());
  const ParamBlock block = test::StressedBlock(LayoutFields(Form().layout), PatternBlock());
  ParamBlock written = block;
  // Decoded values from the stressed block cannot be written back exactly, so only the mask keeps
  // these bytes intact.
  EncodeForm(fields, DecodeForm(fields, block), written, NoneChanged(fields));
  EXPECT_EQ(written, block);
}

// The same block with one field changed: only that field's bytes differ, and they hold the value.
TEST_P(FormTest, AChangedFieldIsWrittenAmongUntouchedOnes) {
  const auto fields = BindFormFields(Form(), TestEnvironment());
  const ParamBlock block = test::StressedBlock(LayoutFields(Form().layout), PatternBlock());
  // In each pass only field k gets a new value and is marked changed. The other fields keep values
  // that could not be encoded exactly.
  for (std::size_t k = 0; k < fields.size(); ++k) {
    SCOPED_TRACE(std::string(fields[k].field.id));
    std::vector<FieldValue> values = DecodeForm(fields, block);
    values[k] = SampleValue(fields[k]);
    std::vector<bool> changed = NoneChanged(fields);
    changed[k] = true;
    ParamBlock written = block;
    ASSERT_TRUE(EncodeForm(fields, values, written, changed).empty());
    const auto own = FieldBytes(fields[k].field);
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (written[i] == block[i]) continue;
      EXPECT_NE(std::find(own.begin(), own.end(), i), own.end()) << "byte " << i << " changed";
    }
    EXPECT_EQ(DecodeForm(fields, written)[k], values[k]);
  }
}

// FieldsNotShownExactly lists, by control name, the fields whose decoded value does not reproduce
// their stored bytes. For ValidBlock the list is empty.
TEST(BlockFormsTest, StandInsAreNamedByControl) {
  const auto fields = BindFormFields(*FindBlockForm("M07"), TestEnvironment());
  const ParamBlock block = test::StressedBlock(LayoutFields(BlockLayout::M07), PatternBlock());
  EXPECT_EQ(FieldsNotShownExactly(fields, block),
            (std::vector<std::string>{"cmbBaudRate", "cmbInternationalCharacter", "cmbCodepage",
                                      "cmbDensity", "cmbJudgePaperMode", "cmbProtocolType",
                                      "cmbHeatAdj", "cmbPrintSpeed"}));
  EXPECT_TRUE(FieldsNotShownExactly(fields, ValidBlock(fields)).empty());
}

// Where a changed name overlaps an untouched PIN (M07 layout), the PIN's bytes are put back.
TEST(BluetoothOverlapTest, AChangedNameLeavesAnUntouchedPinAsItWas) {
  auto fields = BindFormFields(*FindBlockForm("M19"), TestEnvironment());
  ASSERT_EQ(fields[0].field.id, "BTName");
  ASSERT_EQ(fields[1].field.id, "BTPWD");
  const ParamBlock block = PatternBlock();
  auto values = DecodeForm(fields, block);
  // The sixteen-character name spans the PIN bytes, but only the name is marked changed. Bytes 20
  // to 23 must come back as read, while 24 and 25 take "OP".
  values[0] = FieldValue::Edit("ABCDEFGHIJKLMNOP");
  std::vector<bool> changed = NoneChanged(fields);
  changed[0] = true;
  ParamBlock written = block;
  EncodeForm(fields, values, written, changed);
  EXPECT_EQ(std::string(written.begin() + 10, written.begin() + 20), "ABCDEFGHIJ");
  EXPECT_TRUE(std::equal(written.begin() + 20, written.begin() + 24, block.begin() + 20));
  EXPECT_EQ(std::string(written.begin() + 24, written.begin() + 26), "OP");
}

// "1.2" cannot be stored in IP1. The failure is reported by its control name txtIP1 and byte 88
// keeps its old value.
TEST(BlockFormsTest, UnstorableValuesAreReportedByControlAndLeaveTheirBytes) {
  const auto fields = BindFormFields(*FindBlockForm("M02"), TestEnvironment());
  const ParamBlock before = PatternBlock();
  ParamBlock block = before;
  auto values = DecodeForm(fields, block);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].field.id == "IP1") values[i] = FieldValue::Edit("1.2");
  }
  const auto failed = EncodeForm(fields, values, block);
  ASSERT_EQ(failed, std::vector<std::string>{"txtIP1"});
  EXPECT_EQ(block[88], before[88]);
}

}  // namespace
}  // namespace tarq
