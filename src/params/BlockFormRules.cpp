/*
 * Answers the model-dependent questions of the parameter forms from a ModelContext: which optional
 * rows a form shows and when some controls are enabled. Each answer comes from the context's
 * catalog, group or permission lookups; an unset lookup yields empty text or no permission.
 * BlockFormConditions works out every model fact once and returns a closure that maps condition
 * names to those stored answers.
 */
#include "params/BlockFormRules.h"

#include "core/Settings.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

std::string Catalog(const ModelContext& c, std::string_view key) {
  return c.catalog ? c.catalog(key) : std::string();
}
std::string Group(const ModelContext& c, std::string_view name) {
  return c.group ? c.group(name) : std::string();
}
bool Member(std::string_view list, std::string_view name) {
  return !name.empty() && InModelList(list, name);
}
// Only a permission result of exactly 1 counts as supported.
bool Supported(const ModelContext& c, std::string_view code) {
  return c.permission && c.permission(code) == 1;
}

}  // namespace

FieldCondition BlockFormConditions(std::string_view form, const ModelContext& context) {
  // The "T_frmParaSet_" prefix is stripped so full and short form names (e.g. "M13") compare
  // alike; substr on a shorter name is safe.
  const std::string name(form.substr(0, 13) == "T_frmParaSet_" ? form.substr(13) : form);
  bool bluetooth = false;
  // M13 also accepts the listed name in a group; M17 and M22 check the catalog only, and other
  // forms never show Bluetooth.
  if (name == "M13") {
    bluetooth = Member(Catalog(context, "M13WithBT"), context.baseName) ||
                Member(Group(context, "M13BluetoothModels"), context.listedName);
  } else if (name == "M17" || name == "M22") {
    bluetooth = Member(Catalog(context, "M13WithBT"), context.baseName);
  } else if (name == "M19") {
    bluetooth = Member(Catalog(context, "M19_ParameterSetting_WithBT"), context.baseName);
  }
  const bool codePageRow = !Member(Group(context, "M13NoCodePageModels"), context.listedName);
  const bool reprintRow = !Member(Group(context, "M13NoReprintModels"), context.listedName);
  const bool noticeRow = !Member(Group(context, "M13NoReprintNoticeModels"), context.listedName);
  const bool protocol = Supported(context, "0142030002");
  // Captures by value, so the closure outlives the context. Unknown condition names count as true.
  return [=](std::string_view condition) {
    if (condition == kWhenBluetooth) return bluetooth;
    if (condition == kWhenProtocolFeature) return protocol;
    if (condition == kWhenCodePageRow) return codePageRow;
    if (condition == kWhenReprintRow) return reprintRow;
    if (condition == kWhenReprintNoticeRow) return noticeRow;
    return true;
  };
}

bool IsOnlyChineseModel(const ModelContext& context) {
  return !context.baseName.empty() &&
         InModelListTail(Catalog(context, "OnlyChinese"), context.baseName);
}

bool IsPrintMethodFixed(const ModelContext& context) {
  // Members are compared exactly after splitting on commas, not through InModelList.
  for (const std::string& member : SplitText(Group(context, "M05FixedPrintMethodModels"), ",")) {
    if (!member.empty() && member == context.baseName) return true;
  }
  return false;
}

bool IsLanguageDisabledM15(const ModelContext& context) {
  return !context.baseName.empty() &&
         InModelListTail(Group(context, "M15NoLanguageModels"), context.baseName);
}

bool IsProtocolEnabledM19(const ModelContext& context) {
  return Member(Catalog(context, "M19_ParameterSetting_WithProtocol"), context.baseName);
}

std::string M13SpeedListModel(const ModelContext& context) {
  return Member(Group(context, "M13SpeedByListedNameModels"), context.listedName)
             ? context.listedName
             : context.baseName;
}

bool M13ReprintGroupsEnabled(const ModelContext& context, int detectModeIndex) {
  // Detect mode item 0 disables the groups whatever the model.
  return detectModeIndex != 0 && !Member(Catalog(context, "ReprintDisenable"), context.baseName);
}

bool AddressEditsEnabled(std::string_view form, int dhcpIndex) {
  if (form.substr(0, 13) == "T_frmParaSet_") form.remove_prefix(13);
  // M05 forms put the static choice at item 1 and others at item 0, so M05 with index 1 returns
  // true.
  const int staticItem = (form == "M05" || form == "M05_Deruvuz") ? 1 : 0;
  return dhcpIndex == staticItem;
}

bool BluetoothPinLengthValid(std::string_view pin) {
  // Exactly four UTF-16 units after trimming.
  return Utf8ToUtf16(TrimBlanks(pin)).size() == 4;
}

}  // namespace tarq
