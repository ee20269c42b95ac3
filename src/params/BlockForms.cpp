/*
 * Builds the table of block forms and moves a whole form's values between a parameter block and
 * its controls. Each form lists field ids from one of four layouts, with its own item list, range
 * or condition where it differs. FormFields looks each id up with FindLayoutField and applies the
 * form's overrides. BindFormFields then adds the items resolved for an environment. DecodeForm and
 * EncodeForm work over that bound list, and its order is the value order both use. EncodeForm
 * writes in ascending byte offset rather than screen order and, given change flags, puts back the
 * entry bytes of each field not flagged.
 */
#include "params/BlockForms.h"

#include <algorithm>
#include <numeric>

namespace tarq {

namespace {

using Items = std::vector<std::string_view>;

// Used only by the M01 form, in place of the M01 layout's 0–15 density list.
const Items kDensity1To5 = {"1", "2", "3", "4", "5", ""};
// Used only by M05, in place of the M50 layout's 0–15 density list.
const Items kDensity1To7 = {"1", "2", "3", "4", "5", "6", "7"};
// The M02 layout's density is 0–4; M02_Deruvuz and M02_M03 widen it to 0–15 with this list.
const Items kZeroToFifteen = {"0", "1", "2", "3", "4", "5", "6", "7",
                              "8", "9", "10", "11", "12", "13", "14", "15"};
// M17 narrows the M50 layout's three paper keys (Receipt, Label, BlackMark) to the first two.
const Items kReceiptLabel = {"_PaperType_Receipt", "_PaperType_Label"};
// The same keys the M02 layout uses for cmbDHCP; M06 puts them in place of the M50 layout's fixed
// "ON"/"OFF" texts.
const Items kDhcpStaticAuto = {"FormParaSet_M02_cmbDHCP_Item1", "FormParaSet_M02_cmbDHCP_Item2"};

constexpr FieldRange kLength500{0, 500};
// M06 narrows the M50 layout's 0–500 label and mark maximum lengths to 38–400.
constexpr FieldRange kLength38To400{38, 400};

// Each helper fills FormFieldUse positionally in member order: id, items, range, noRange,
// condition, source. Reordering that struct's members would shift these arguments without a
// compile error wherever the types still match.
FormFieldUse Use(std::string_view id) {
  return FormFieldUse{id, std::nullopt, std::nullopt, false, {}, std::nullopt};
}
FormFieldUse UseItems(std::string_view id, const Items& items) {
  return FormFieldUse{id, items, std::nullopt, false, {}, std::nullopt};
}
// Items that are language keys where the layout's own items are fixed texts.
FormFieldUse UseKeys(std::string_view id, const Items& keys) {
  FormFieldUse use = UseItems(id, keys);
  use.source = ItemSource::LanguageKeys;
  return use;
}
FormFieldUse UseRange(std::string_view id, FieldRange range) {
  return FormFieldUse{id, std::nullopt, range, false, {}, std::nullopt};
}
// FormFields drops such a field when the form's condition function returns false for this
// condition name.
FormFieldUse When(std::string_view id, std::string_view condition) {
  return FormFieldUse{id, std::nullopt, std::nullopt, false, condition, std::nullopt};
}

// The ids must match those AddAddress derives by dropping "txt" from each control name; otherwise
// FormFields skips them as unresolved.
std::vector<FormFieldUse> Address() {
  std::vector<FormFieldUse> uses;
  for (std::string_view id : {"IP1", "IP2", "IP3", "IP4", "Subnet1", "Subnet2", "Subnet3",
                              "Subnet4", "Gateway1", "Gateway2", "Gateway3", "Gateway4"}) {
    uses.push_back(Use(id));
  }
  return uses;
}

// Concatenates in argument order, so the order of the parts is the form's screen order.
std::vector<FormFieldUse> Join(std::initializer_list<std::vector<FormFieldUse>> parts) {
  std::vector<FormFieldUse> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Called only from BlockFormSpecs. Because FindBlockForm returns the first match, a later form
// with a duplicate name would never be found.
std::vector<BlockFormSpec> Build() {
  std::vector<BlockFormSpec> forms;
  // M01 layout.
  forms.push_back({"M01", BlockLayout::M01,
                   {Use("BaudRate"), Use("Codepage"), UseItems("Density", kDensity1To5),
                    Use("BuzzerSound"), Use("BackLight"), Use("SenserLoaction"),
                    Use("PrintToStop"), Use("VOrigin"), Use("HOrigin"), Use("StopPrint"),
                    Use("ReprintWhenError"), Use("PrintReprint")}});
  // Keeps the layout's 0–15 density and adds the PowerProtect radio group, HeatAdj and PrintSpeed.
  forms.push_back({"M01_Deruvuz", BlockLayout::M01,
                   {Use("BaudRate"), Use("Codepage"), Use("Density"), Use("BuzzerSound"),
                    Use("BackLight"), Use("SenserLoaction"), Use("PrintToStop"), Use("VOrigin"),
                    Use("HOrigin"), Use("StopPrint"), Use("ReprintWhenError"),
                    Use("PrintReprint"), Use("PowerProtect"), Use("HeatAdj"),
                    Use("PrintSpeed")}});
  // M13 reuses the M01 layout. Its Bluetooth fields and its code page, reprint and reprint notice
  // rows appear only when BlockFormConditions says so for the model.
  forms.push_back({"M13", BlockLayout::M01,
                   {When("BTName", kWhenBluetooth), When("BTPWD", kWhenBluetooth),
                    When("SimplePairing", kWhenBluetooth), Use("Density"), Use("HeatAdj"),
                    Use("DetectMode"), Use("PrintSpeed"), When("Codepage", kWhenCodePageRow),
                    Use("VOrigin"), Use("HOrigin"), Use("StopPrint"),
                    When("ReprintWhenError", kWhenReprintRow),
                    When("PrintReprint", kWhenReprintNoticeRow), Use("PrintToStop")}});
  // M02 layout.
  const std::vector<FormFieldUse> m02Top = {Use("Density"), Use("PrintType"), Use("DHCP")};
  // Shared by all three M02 forms.
  const std::vector<FormFieldUse> m02Flags = {Use("ReprintWhenError"), Use("SmallLabel"),
                                              Use("AutoPosition"), Use("JudgePaperMode")};
  // Plain M02 keeps the layout's 0–4 density list.
  forms.push_back({"M02", BlockLayout::M02,
                   Join({m02Top, Address(), m02Flags,
                         {Use("LabelMaxLength"), Use("Codepage"), Use("StopPrint")}})});
  forms.push_back({"M02_Deruvuz", BlockLayout::M02,
                   Join({{UseItems("Density", kZeroToFifteen), Use("PrintType"), Use("DHCP")},
                         Address(), m02Flags,
                         {Use("Codepage"), Use("StopPrint"), Use("HeatAdj"), Use("PrintSpeed")}})});
  // M02_M03 has no DHCP combo and no address edits.
  forms.push_back({"M02_M03", BlockLayout::M02,
                   Join({{UseItems("Density", kZeroToFifteen), Use("PrintType")}, m02Flags,
                         {Use("LabelMaxLength"), Use("Codepage"), Use("StopPrint"),
                          Use("HeatAdj"), Use("PrintSpeed")}})});
  // M50 layout.
  const std::vector<FormFieldUse> serial = {Use("BaudRate"), Use("Parity"), Use("StopBits")};
  const std::vector<FormFieldUse> language = {Use("InternationalCharacter"), Use("Codepage")};
  const std::vector<FormFieldUse> reprints = {Use("ReprintWhenError"), Use("PrintReprint")};
  const std::vector<FormFieldUse> lengths500 = {UseRange("LabelMaxLength", kLength500),
                                                UseRange("MarkMaxLength", kLength500),
                                                UseRange("LabelMinLength", kLength500)};
  const std::vector<FormFieldUse> tail = {Use("SmallLabel"), Use("AutoPosition")};
  const std::vector<FormFieldUse> heatSpeed = {Use("HeatAdj"), Use("PrintSpeed")};
  // M05 restates the 0–500 length ranges and narrows density to 1–7.
  forms.push_back({"M05", BlockLayout::M50,
                   Join({serial, language, reprints,
                         {UseItems("Density", kDensity1To7), Use("PrintType"), Use("DHCP")},
                         Address(), tail, lengths500,
                         {Use("JudgePaperMode"), Use("StopPrint")}})});
  forms.push_back({"M05_Deruvuz", BlockLayout::M50,
                   Join({serial, language, reprints,
                         {Use("Density"), Use("PrintType"), Use("DHCP")}, Address(), tail,
                         {Use("JudgePaperMode"), Use("StopPrint")}, heatSpeed})});
  // The M06 LabelMinLength entry is written out to set noRange. FormFields then drops the M50
  // layout's 0–500 range, and only a non-empty edit is required.
  forms.push_back({"M06", BlockLayout::M50,
                   Join({serial, language, reprints,
                         {Use("Density"), UseKeys("DHCP", kDhcpStaticAuto)}, Address(), tail,
                         {UseRange("LabelMaxLength", kLength38To400),
                          UseRange("MarkMaxLength", kLength38To400),
                          FormFieldUse{"LabelMinLength", std::nullopt, std::nullopt, true, {},
                                       std::nullopt},
                          Use("JudgePaperMode"), Use("StopPrint")},
                         heatSpeed})});
  forms.push_back({"M15", BlockLayout::M50,
                   Join({language,
                         {Use("JudgePaperMode"), Use("AutoPosition")}, reprints,
                         {Use("StopPrint"), Use("Density")}, heatSpeed})});
  forms.push_back({"M16", BlockLayout::M50,
                   Join({{Use("JudgePaperMode"), Use("AutoPosition")}, lengths500,
                         {Use("ReprintWhenError"), Use("SmallLabel"), Use("PrintReprint"),
                          Use("StopPrint"), Use("Density")},
                         heatSpeed})});
  // The _M17 ids select the M50 offsets 199, 20 and 162; M22's _M22 ids select 9, 25 and 31.
  forms.push_back({"M17", BlockLayout::M50,
                   Join({{When("BTName_M17", kWhenBluetooth), When("BTPWD_M17", kWhenBluetooth),
                          When("SimplePairing_M17", kWhenBluetooth)},
                         language,
                         {Use("AutoPosition"), UseItems("JudgePaperMode", kReceiptLabel)},
                         reprints, {Use("StopPrint"), Use("Density")}, heatSpeed})});
  forms.push_back({"M18", BlockLayout::M50,
                   Join({{Use("JudgePaperMode"), Use("AutoPosition")}, reprints,
                         {Use("StopPrint"), Use("Density")}, heatSpeed})});
  forms.push_back({"M20", BlockLayout::M50,
                   Join({language, reprints, {Use("Density")}, tail, lengths500,
                         {Use("JudgePaperMode"), Use("StopPrint")}, heatSpeed})});
  forms.push_back({"M21", BlockLayout::M50,
                   Join({{Use("JudgePaperMode"), Use("AutoPosition")}, reprints,
                         {Use("SmallLabel"), Use("StopPrint"), Use("Density")}, heatSpeed})});
  // ProtocolType appears on M22 only when the ProtocolFeature condition holds.
  forms.push_back({"M22", BlockLayout::M50,
                   {When("BTName_M22", kWhenBluetooth), When("BTPWD_M22", kWhenBluetooth),
                    When("SimplePairing_M22", kWhenBluetooth), Use("Codepage"), Use("Density"),
                    When("ProtocolType", kWhenProtocolFeature), Use("AutoPosition"),
                    Use("PrintReprint"), Use("JudgePaperMode"), Use("ReprintWhenError"),
                    Use("StopPrint"), Use("PrintSpeed"), Use("HeatAdj")}});
  // M07 layout.
  forms.push_back({"M07", BlockLayout::M07,
                   {Use("BaudRate"), Use("InternationalCharacter"), Use("Codepage"),
                    Use("Density"), Use("JudgePaperMode"), Use("ProtocolType"),
                    Use("MarkMaxLength"), Use("LabelMinLength"), Use("LabelMaxLength"),
                    Use("ValleyThresholdRate"), Use("VoltageBetweenLabelGap"), Use("HeatAdj"),
                    Use("PrintSpeed"), Use("AutoPosition")}});
  // M19 uses the M07 layout, whose name (bytes 10–25) and PIN (20–23) overlap. EncodeForm's byte
  // order resolves that overlap. M19 has no pairing field.
  forms.push_back({"M19", BlockLayout::M07,
                   {When("BTName", kWhenBluetooth), When("BTPWD", kWhenBluetooth),
                    Use("InternationalCharacter"), Use("Codepage"), Use("CharacterMode"),
                    Use("ProtocolType"), Use("AutoPosition"), Use("PaperType"), Use("Density"),
                    Use("HeatAdj"), Use("PrintSpeed")}});
  return forms;
}

}  // namespace

// Built on the first call and kept for the program's lifetime. The pointers FindBlockForm returns
// point into this vector and stay valid.
const std::vector<BlockFormSpec>& BlockFormSpecs() {
  static const std::vector<BlockFormSpec> forms = Build();
  return forms;
}

const BlockFormSpec* FindBlockForm(std::string_view name) {
  constexpr std::string_view kPrefix = "T_frmParaSet_";
  // Strips the prefix once and only at the start: "T_frmParaSet_M02" becomes "M02". A name without
  // the prefix is searched as given.
  if (name.substr(0, kPrefix.size()) == kPrefix) name.remove_prefix(kPrefix.size());
  // Linear, exact and case-sensitive comparison.
  for (const BlockFormSpec& form : BlockFormSpecs()) {
    if (form.name == name) return &form;
  }
  return nullptr;
}

std::vector<BlockField> FormFields(const BlockFormSpec& form, const FieldCondition& active) {
  std::vector<BlockField> fields;
  for (const FormFieldUse& use : form.fields) {
    // A field is skipped only if it has a condition, a function is given, and that function
    // returns false. With no function, every conditional field is shown.
    if (!use.condition.empty() && active && !active(use.condition)) continue;
    const BlockField* base = FindLayoutField(form.layout, use.id);
    if (base == nullptr) continue;  // a table error; BlockFormsTest checks every id resolves
    // A copy, so the overrides never change the shared layout table.
    BlockField field = *base;
    if (use.items) field.items = *use.items;
    if (use.source) field.source = *use.source;
    if (use.range) field.range = use.range;
    // Applied after range, so noRange wins when a use sets both.
    if (use.noRange) field.range.reset();
    fields.push_back(std::move(field));
  }
  return fields;
}

std::vector<BoundField> BindFormFields(const BlockFormSpec& form, const ItemEnvironment& env,
                                       const FieldCondition& active) {
  std::vector<BoundField> bound;
  for (BlockField& field : FormFields(form, active)) {
    // Items are resolved once here, so decoding, encoding and ShownExactly all index the same
    // list.
    std::vector<std::string> items = ResolveItems(field, env);
    bound.push_back(BoundField{std::move(field), std::move(items)});
  }
  return bound;
}

std::vector<FieldValue> DecodeForm(const std::vector<BoundField>& fields, ParamBlockView block) {
  std::vector<FieldValue> values;
  // Result i belongs to fields[i]; EncodeForm relies on that pairing.
  for (const BoundField& bound : fields) values.push_back(DecodeField(bound.field, block, bound.items));
  return values;
}

std::vector<std::string> EncodeForm(const std::vector<BoundField>& fields,
                                    const std::vector<FieldValue>& values, ParamBlockSpan block,
                                    const std::vector<bool>& changed) {
  // A snapshot of the entry bytes, used to restore unchanged fields after an overlapping changed
  // field has been written.
  ParamBlock read;
  std::copy(block.begin(), block.end(), read.begin());
  std::vector<std::string> failed;
  // Only the first min(fields, values) pairs take part; extra entries of the longer vector are
  // ignored.
  std::vector<std::size_t> order(std::min(fields.size(), values.size()));
  std::iota(order.begin(), order.end(), 0);
  // Byte order: where a name and a PIN overlap, the name starts first, so the PIN stays.
  auto key = [&](std::size_t i) { return fields[i].field.offset; };
  // The sort is stable, so fields with equal offsets keep form order.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  // M19 trace: if only the name changed, it writes 10–25, then the PIN's turn restores 20–23 from
  // read. If only the PIN changed, the name's turn restores 10–25, then the PIN writes 20–23.
  // Either way, bytes 20–23 end as the PIN says.
  for (std::size_t i : order) {
    // An empty vector means every field is written. A field past the end of a shorter vector
    // counts as unchanged.
    if (!changed.empty() && (i >= changed.size() || !changed[i])) {
      for (std::size_t at : FieldBytes(fields[i].field)) block[at] = read[at];
      continue;
    }
    // Failed controls are collected in byte order, not screen order.
    if (!EncodeField(fields[i].field, block, values[i], fields[i].items)) {
      failed.emplace_back(fields[i].field.control);
    }
  }
  return failed;
}

std::vector<std::string> FieldsNotShownExactly(const std::vector<BoundField>& fields,
                                               ParamBlockView block) {
  std::vector<std::string> controls;
  for (const BoundField& bound : fields) {
    if (!ShownExactly(bound.field, block, bound.items)) controls.emplace_back(bound.field.control);
  }
  return controls;
}

std::string FieldSettingName(const BlockField& field) {
  const std::string_view control = field.control;
  // RadioGroup1 has no kind prefix to strip.
  if (control == "RadioGroup1") return "PowerProtect";
  // Its control is "cmbKero", whose stripped name would be "Kero", so the id is used instead.
  if (field.id == "CharacterMode") return "CharacterMode";
  // The first matching prefix is stripped. "txtBTName" gives "BTName" for both BTName_M17 and
  // BTName_M22, since they share that control.
  for (std::string_view prefix : {"cmb", "txt", "edt", "gpb", "chk", "rdo"}) {
    if (control.substr(0, prefix.size()) == prefix) return std::string(control.substr(prefix.size()));
  }
  // A control with none of the listed prefixes is returned unchanged.
  return std::string(control);
}

}  // namespace tarq
