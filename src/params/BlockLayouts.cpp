/*
 * Describes the M01, M02, M50 and M07 byte layouts of the parameter block as lists of BlockField.
 * Each entry gives the field's id, control, byte offset, byte size and encoding, and where its
 * items or range come from. Small builders fix the size and encoding each kind of field uses, and
 * each Build function lists its fields in ascending offset. LayoutFields builds all four lists
 * once and hands them out by layout. FindLayoutField looks ids up in them for the form table.
 */
#include "params/BlockLayouts.h"

#include <optional>

namespace tarq {

namespace {

using Items = std::vector<std::string_view>;

const Items kBaudRates = {"9600", "19200", "38400", "57600", "115200"};
// The "_" lists go to Flag and Keys with ItemSource::LanguageKeys; the digit and baud lists go to
// Fixed as texts.
const Items kDisableEnable = {"_Disable", "_Enable"};
const Items kUnsupportSupport = {"_UnSupport", "_Support"};
const Items kPrintTypes = {"_PrintType1", "_PrintType2"};
const Items kZeroToThree = {"0", "1", "2", "3"};
const Items kZeroToFour = {"0", "1", "2", "3", "4"};
const Items kZeroToFifteen = {"0", "1", "2", "3", "4", "5", "6", "7",
                              "8", "9", "10", "11", "12", "13", "14", "15"};

// The base builder that every other helper goes through. range, maxChars and auxOffset keep
// BlockField's defaults unless the caller sets them afterwards.
BlockField Field(std::string_view id, std::string_view control, std::size_t offset,
                 std::size_t size, FieldEncoding encoding, ItemSource source = ItemSource::None,
                 Items items = {}) {
  BlockField field;
  field.id = id;
  field.control = control;
  field.offset = offset;
  field.size = size;
  field.encoding = encoding;
  field.source = source;
  field.items = std::move(items);
  return field;
}

// An index field always takes one byte.
BlockField Index(std::string_view id, std::string_view control, std::size_t offset,
                 ItemSource source, Items items = {}) {
  return Field(id, control, offset, 1, FieldEncoding::Index, source, std::move(items));
}

BlockField Fixed(std::string_view id, std::string_view control, std::size_t offset, Items items) {
  return Index(id, control, offset, ItemSource::Fixed, std::move(items));
}

BlockField Keys(std::string_view id, std::string_view control, std::size_t offset, Items keys) {
  return Index(id, control, offset, ItemSource::LanguageKeys, std::move(keys));
}

// A flag takes one byte with two keys, disable/enable by default; PrintType and SmallLabel pass
// their own pair.
BlockField Flag(std::string_view id, std::string_view control, std::size_t offset,
                Items keys = kDisableEnable) {
  return Field(id, control, offset, 1, FieldEncoding::Flag, ItemSource::LanguageKeys,
               std::move(keys));
}

// One byte. maxChars matches the range's widest value: 2 characters for 0–89, 3 for 0–255.
BlockField Number(std::string_view id, std::string_view control, std::size_t offset,
                  std::optional<FieldRange> range, std::size_t maxChars) {
  BlockField field = Field(id, control, offset, 1, FieldEncoding::Number);
  field.range = range;
  field.maxChars = maxChars;
  return field;
}

// Two bytes. Three characters are enough for the largest limits, 500 and 400.
BlockField Length(std::string_view id, std::string_view control, std::size_t offset,
                  FieldRange range) {
  BlockField field = Field(id, control, offset, 2, FieldEncoding::Length);
  field.range = range;
  field.maxChars = 3;
  return field;
}

BlockField Speed(std::size_t offset) {
  return Field("PrintSpeed", "cmbPrintSpeed", offset, 1, FieldEncoding::Speed,
               ItemSource::SpeedList);
}

// Heat takes two bytes, speed one.
BlockField Heat(std::size_t offset) {
  return Field("HeatAdj", "cmbHeatAdj", offset, 2, FieldEncoding::Heat, ItemSource::HeatList);
}

BlockField CodePage(std::size_t offset) {
  return Field("Codepage", "cmbCodepage", offset, 1, FieldEncoding::CodePage,
               ItemSource::DefaultCodePages);
}

BlockField InternationalCharacter(std::size_t offset) {
  return Index("InternationalCharacter", "cmbInternationalCharacter", offset,
               ItemSource::InternationalCharSets);
}

// size is the number of bytes reserved and maxChars the number of characters that can be typed;
// for example, BTName reserves 16 bytes but allows 10 characters (9 in M07).
BlockField Text(std::string_view id, std::string_view control, std::size_t offset,
                std::size_t size, std::size_t maxChars) {
  BlockField field = Field(id, control, offset, size, FieldEncoding::Text);
  field.maxChars = maxChars;
  return field;
}

// The control is always chkSimplePairing, so the M01, M17 and M22 pairing ids share one control
// name.
BlockField Pairing(std::string_view id, std::size_t offset) {
  return Field(id, "chkSimplePairing", offset, 1, FieldEncoding::Pairing);
}

// The twelve address octets of bytes 88–99: up to three digits, no range of their own.
void AddAddress(std::vector<BlockField>& fields) {
  static const char* const kNames[12] = {
      "txtIP1",      "txtIP2",      "txtIP3",      "txtIP4",      "txtSubnet1",  "txtSubnet2",
      "txtSubnet3",  "txtSubnet4",  "txtGateway1", "txtGateway2", "txtGateway3", "txtGateway4"};
  for (std::size_t i = 0; i < 12; ++i) {
    std::string_view name = kNames[i];
    // The id drops "txt", so "txtIP1" becomes "IP1". The offset is 88+i: i=0 gives byte 88 and
    // i=11 gives byte 99.
    fields.push_back(Number(name.substr(3), name, 88 + i, std::nullopt, 3));
  }
}

constexpr FieldRange kPosition{0, 89};
constexpr FieldRange kByte{0, 255};
constexpr FieldRange kLength500{0, 500};
constexpr FieldRange kLength38To400{38, 400};

std::vector<BlockField> BuildM01() {
  std::vector<BlockField> f;
  f.push_back(Number("PrintToStop", "txtPrintToStop", 8, kPosition, 2));
  f.push_back(Number("HOrigin", "txtHOrigin", 12, kPosition, 2));
  f.push_back(Number("VOrigin", "txtVOrigin", 14, kPosition, 2));
  f.push_back(Fixed("BaudRate", "cmbBaudRate", 52, kBaudRates));
  f.push_back(Fixed("Density", "cmbDensity", 57, kZeroToFifteen));
  f.push_back(CodePage(58));
  // The detection mode items are listed only by the M13 form.
  f.push_back(Keys("DetectMode", "cmbDetectMode", 60,
                   {"FormParaSet_M13_cmbDetectMode_Item1", "FormParaSet_M13_cmbDetectMode_Item2",
                    "FormParaSet_M13_cmbDetectMode_Item3"}));
  f.push_back(Fixed("BuzzerSound", "cmbBuzzerSound", 68, kZeroToThree));
  f.push_back(Fixed("BackLight", "cmbBackLight", 69, kZeroToThree));
  f.push_back(Flag("ReprintWhenError", "gpbReprintWhenError", 76));
  f.push_back(Speed(78));
  f.push_back(Keys("SenserLoaction", "cmbSenserLoaction", 79,
                   {"FormParaSet_M01_cmbSenserLoaction_Item1",
                    "FormParaSet_M01_cmbSenserLoaction_Item2"}));
  f.push_back(Flag("PrintReprint", "gpbPrintReprint", 80));
  // Its control is RadioGroup1, which FieldSettingName maps back to "PowerProtect".
  f.push_back(Flag("PowerProtect", "RadioGroup1", 81));
  f.push_back(Number("StopPrint", "txtStopPrint", 82, kByte, 3));
  f.push_back(Heat(84));
  // In M01 the name (215–230), PIN (231–234) and pairing flag (236) do not overlap.
  f.push_back(Text("BTName", "txtBTName", 215, 16, 10));
  f.push_back(Text("BTPWD", "txtBTPWD", 231, 4, 4));
  f.push_back(Pairing("SimplePairing", 236));
  return f;
}

std::vector<BlockField> BuildM02() {
  std::vector<BlockField> f;
  f.push_back(Fixed("Density", "cmbDensity", 34, kZeroToFour));
  f.push_back(CodePage(55));
  // The paper judge is stored at byte 59 with auxOffset 58. Its key order (Label, Receipt,
  // BlackMark) differs from the M50 and M07 lists.
  BlockField judge = Field("JudgePaperMode", "cmbJudgePaperMode", 59, 1,
                           FieldEncoding::PaperJudgeM02, ItemSource::LanguageKeys,
                           {"_PaperType_Label", "_PaperType_Receipt", "_PaperType_BlackMark"});
  judge.auxOffset = 58;
  f.push_back(judge);
  f.push_back(Length("LabelMaxLength", "txtLabelMaxLength", 70, kLength500));
  f.push_back(Flag("PrintType", "gpbPrintType", 76, kPrintTypes));
  f.push_back(Flag("AutoPosition", "gpbAutoPosition", 83));
  f.push_back(Keys("DHCP", "cmbDHCP", 84,
                   {"FormParaSet_M02_cmbDHCP_Item1", "FormParaSet_M02_cmbDHCP_Item2"}));
  AddAddress(f);
  f.push_back(Flag("ReprintWhenError", "gpbReprintWhenError", 100));
  f.push_back(Flag("SmallLabel", "gpbSmallLabel", 101, kUnsupportSupport));
  f.push_back(Number("StopPrint", "txtStopPrint", 104, kByte, 3));
  f.push_back(Speed(126));
  f.push_back(Heat(128));
  return f;
}

std::vector<BlockField> BuildM50() {
  std::vector<BlockField> f;
  // One layout shared by many models. Where models store a setting at different bytes, it gets a
  // per-model id (_M17, _M22).
  f.push_back(Fixed("BaudRate", "cmbBaudRate", 4, kBaudRates));
  // BTName_M22 spans bytes 9–24, which overlaps BTPWD_M17 (20–23). Each form lists only its own
  // model's ids, so the two never meet within one form.
  f.push_back(Text("BTName_M22", "txtBTName", 9, 16, 10));
  f.push_back(Text("BTPWD_M17", "txtBTPWD", 20, 4, 4));
  f.push_back(Text("BTPWD_M22", "txtBTPWD", 25, 4, 4));
  f.push_back(Pairing("SimplePairing_M22", 31));
  f.push_back(Fixed("Density", "cmbDensity", 34, kZeroToFifteen));
  f.push_back(CodePage(55));
  f.push_back(InternationalCharacter(56));
  f.push_back(Keys("JudgePaperMode", "cmbJudgePaperMode", 58,
                   {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark"}));
  f.push_back(Field("ProtocolType", "cmbProtocolType", 61, 1, FieldEncoding::NamedNumber,
                    ItemSource::ProtocolList));
  f.push_back(Length("MarkMaxLength", "txtMarkMaxLength", 68, kLength500));
  f.push_back(Length("LabelMaxLength", "txtLabelMaxLength", 70, kLength500));
  f.push_back(Flag("PrintType", "gpbPrintType", 76, kPrintTypes));
  f.push_back(Flag("AutoPosition", "gpbAutoPosition", 83));
  // Fixed texts. The rules header counts item 1 ("OFF") as static addressing for M05.
  f.push_back(Fixed("DHCP", "cmbDHCP", 84, {"ON", "OFF"}));
  AddAddress(f);
  f.push_back(Flag("ReprintWhenError", "gpbReprintWhenError", 100));
  f.push_back(Flag("SmallLabel", "gpbSmallLabel", 101, kUnsupportSupport));
  f.push_back(Fixed("Parity", "cmbParity", 105, {"NONE", "ODD", "EVEN"}));
  f.push_back(Fixed("StopBits", "cmbStopBits", 107, {"1", "2"}));
  f.push_back(Flag("PrintReprint", "gpbPrintReprint", 113));
  f.push_back(Number("StopPrint", "txtStopPrint", 114, kByte, 3));
  f.push_back(Heat(130));
  f.push_back(Speed(132));
  f.push_back(Length("LabelMinLength", "txtLabelMinLength", 134, kLength500));
  f.push_back(Pairing("SimplePairing_M17", 162));
  f.push_back(Text("BTName_M17", "txtBTName", 199, 16, 10));
  return f;
}

std::vector<BlockField> BuildM07() {
  std::vector<BlockField> f;
  f.push_back(Fixed("BaudRate", "cmbBaudRate", 4, kBaudRates));
  // The name (10–25) is written before the PIN (20–23): where they overlap the PIN stays.
  f.push_back(Text("BTName", "txtBTName", 10, 16, 9));
  f.push_back(Text("BTPWD", "txtBTPWD", 20, 4, 4));
  f.push_back(Fixed("Density", "cmbDensity", 34, kZeroToFifteen));
  f.push_back(CodePage(55));
  f.push_back(InternationalCharacter(56));
  // PaperType and JudgePaperMode share cmbJudgePaperMode and byte 58. PaperType stores byte 58,
  // while JudgePaperMode stores 59 with 58 as its aux byte. M07 lists JudgePaperMode and M19 lists
  // PaperType.
  f.push_back(Keys("PaperType", "cmbJudgePaperMode", 58,
                   {"_PaperType_Receipt", "_PaperType_Label", "_PaperType_BlackMark"}));
  BlockField judge = Field("JudgePaperMode", "cmbJudgePaperMode", 59, 1,
                           FieldEncoding::PaperJudgeM07, ItemSource::Fixed,
                           {"Auto", "Label", "Receipt", "Black Mark"});
  judge.auxOffset = 58;
  f.push_back(judge);
  // Here the protocol is a fixed two-text index, whereas M50's ProtocolType is a NamedNumber
  // filled from ProtocolList.
  f.push_back(Fixed("ProtocolType", "cmbProtocolType", 61, {"ESC Protocol", "TSC Protocol"}));
  BlockField voltage = Field("VoltageBetweenLabelGap", "txtVoltageBetweenLabelGap", 62, 2,
                             FieldEncoding::Voltage);
  // The range is 0–3.3, and 3 characters are enough for "3.3".
  voltage.range = FieldRange{0, 3.3};
  voltage.maxChars = 3;
  f.push_back(voltage);
  f.push_back(Length("LabelMinLength", "txtLabelMinLength", 64, kLength38To400));
  f.push_back(Number("ValleyThresholdRate", "txtValleyThresholdRate", 66, FieldRange{0, 100}, 3));
  // The id CharacterMode keeps FieldSettingName from deriving "Kero" from the control.
  f.push_back(Keys("CharacterMode", "cmbKero", 67,
                   {"FormParaSet_M07_cmbKero1", "FormParaSet_M07_cmbKero2"}));
  f.push_back(Length("MarkMaxLength", "txtMarkMaxLength", 68, kLength38To400));
  f.push_back(Length("LabelMaxLength", "txtLabelMaxLength", 70, kLength38To400));
  f.push_back(Flag("AutoPosition", "gpbAutoPosition", 82));
  f.push_back(Heat(90));
  f.push_back(Speed(92));
  return f;
}

}  // namespace

std::string_view LayoutName(BlockLayout layout) {
  switch (layout) {
    case BlockLayout::M01: return "M01";
    case BlockLayout::M02: return "M02";
    case BlockLayout::M50: return "M50";
    case BlockLayout::M07: return "M07";
  }
  // Reached only for a value outside the enum, which gives an empty name.
  return {};
}

// All four statics are built on the first call, whichever layout is asked, because each
// declaration is reached before the switch. Later calls return the same vectors, so pointers from
// FindLayoutField stay valid.
const std::vector<BlockField>& LayoutFields(BlockLayout layout) {
  static const std::vector<BlockField> m01 = BuildM01();
  static const std::vector<BlockField> m02 = BuildM02();
  static const std::vector<BlockField> m50 = BuildM50();
  static const std::vector<BlockField> m07 = BuildM07();
  switch (layout) {
    case BlockLayout::M01: return m01;
    case BlockLayout::M02: return m02;
    case BlockLayout::M50: return m50;
    // M07 and any value outside the enum both return the M07 list.
    case BlockLayout::M07: break;
  }
  return m07;
}

// A linear search that returns the first field with this id, or nullptr, which FormFields skips.
const BlockField* FindLayoutField(BlockLayout layout, std::string_view id) {
  for (const BlockField& field : LayoutFields(layout)) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

}  // namespace tarq
