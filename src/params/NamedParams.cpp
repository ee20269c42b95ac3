/*
 * Implements the window-free rules of the M08/M09 named-parameter forms from fixed tables and the
 * model context's callbacks. Small helpers wrap the context's optional catalog, group and
 * permission callbacks, so a missing callback gives an empty list or an unsupported feature
 * instead of being called. Fixed arrays map a variable name to a status-label key, an exclusion
 * group or a two-item radio rule, each searched linearly by name. The read and write orders are
 * function-local statics returned by reference, so the references stay valid for the program's
 * life. The protocol helpers tie a reply or a chosen item to the density range and the code page
 * list.
 */
#include "params/NamedParams.h"

#include "core/Settings.h"
#include "core/TextFile.h"
#include "params/FieldRules.h"

namespace tarq {

namespace {

// An absent catalog callback yields an empty string instead of being called; Group below does the
// same for groups.
std::string Catalog(const ModelContext& c, std::string_view key) {
  return c.catalog ? c.catalog(key) : std::string();
}
std::string Group(const ModelContext& c, std::string_view name) {
  return c.group ? c.group(name) : std::string();
}
// Membership "," + name + "," of a model list.
bool Member(std::string_view list, std::string_view name) {
  // An empty name is never a member, whatever the list holds.
  return !name.empty() && InModelList(list, name);
}
bool Supported(const ModelContext& c, std::string_view code) {
  // Only a permission result of exactly 1 counts, and a missing permission callback means
  // unsupported.
  return c.permission && c.permission(code) == 1;
}

// Pairs a variable name with a string key: a language key in kStatusLabels, a group name in
// kExclusionGroups.
struct StatusLabel {
  std::string_view name;
  std::string_view key;
};

// The cover variable is listed by its placeholder, so the placeholder, not the resolved variable
// name, finds its label.
constexpr StatusLabel kStatusLabels[] = {
    {"ppl", "Lang_All_00210004_12"},
    {"version", "Lang_All_00210179_13"},
    {"bt_mac", "Lang_All_00210129_11"},
    {"bt_name", "Lang_All_00210129_12"},
    {"bt_pwd", "Lang_All_00210129_23"},
    {"media_power_up", "FormParaSet_M50_gpbAutoPosition"},
    {"sw_ribbon", "FormParaSet_M50_gpbPrintType"},
    {"reprint_after_error", "FormParaSet_M50_gpbReprintWhenError"},
    {"media_sensor", "Lang_All_00210093_11"},
    {"density", "Lang_All_00210095_11"},
    {"eth_dhcp", "FormParaSet_M50_lblDHCP"},
    {"eth_ip", "Lang_All_00010029_11"},
    {"eth_mask", "Lang_All_00210127_12"},
    {"eth_gateway", "Lang_All_00210127_13"},
    {"heat_adj", "FormParaSet_M02_lblHeatAdj"},
    {"speed", "Lang_All_00210096_11"},
    {"code_page", "Lang_All_00210218_11"},
    {"com_baud", "Lang_All_00210190_12"},
    {"com_wordlength", "Lang_All_00210190_13"},
    {"com_stopbits", "Lang_All_00210190_14"},
    {"com_parity", "Lang_All_00210190_15"},
    {"print_mode", "Lang_All_00210093_12"},
    {"tear_off", "FormParaSet_M08_lblTearOff"},
    {"sensor_select", "FormParaSet_M09_SST"},
    {kCoverVariable, "FormParaSet_M08_i9"},
    {"stickers_times", "Lang_All_00210024_11"},
};

// Only the Ethernet and serial parameters have a group; every other name gets "" from
// NamedExclusionGroup.
constexpr StatusLabel kExclusionGroups[] = {
    {"eth_dhcp", "M08NoEthDhcpModels"},
    {"eth_ip", "M08NoEthIpModels"},
    {"eth_mask", "M08NoEthMaskModels"},
    {"eth_gateway", "M08NoEthGatewayModels"},
    {"com_baud", "M08NoComBaudModels"},
    {"com_wordlength", "M08NoComWordLengthModels"},
    {"com_stopbits", "M08NoComStopBitsModels"},
    {"com_parity", "M08NoComParityModels"},
};

// Columns: name, match word, index that word selects, word item 0 writes, word item 1 writes; e.g.
// sensor_select reply "reflective" selects item 0, any other reply item 1, which writes
// "transmissive".
constexpr TwoChoiceParam kTwoChoices[] = {
    {"media_power_up", "none", 0, "none", "calibation"},
    {"sw_ribbon", "on", 1, "off", "on"},
    {"reprint_after_error", "on", 1, "off", "on"},
    {"sensor_select", "reflective", 0, "reflective", "transmissive"},
    {kCoverVariable, "off", 0, "off", "on"},
};

std::string_view Trimmed(std::string_view text) { return TrimBlanks(text); }

}  // namespace

std::string CoverPositionName(std::string_view versionReply) {
  // substr on a reply shorter than 4 returns the whole reply, so "1.0" or "" do not match;
  // "1.00.3" gives platenin_locat, "1.01" gives platenin_enter_pause.
  return versionReply.substr(0, 4) == "1.00" ? "platenin_locat" : "platenin_enter_pause";
}

// "ppl" appears twice because the first reply sets the density range and the second the command
// language; M09 reads "version" first, has no "sw_ribbon" and reads parity before stop bits.
const std::vector<std::string_view>& NamedReadOrder(NamedForm form) {
  static const std::vector<std::string_view> m08 = {
      "ppl",         "version",        "bt_mac",         "bt_name",      "bt_pwd",
      "media_power_up", "sw_ribbon",   "reprint_after_error", "media_sensor", "density",
      "eth_dhcp",    "eth_ip",         "eth_mask",       "eth_gateway",  "heat_adj",
      "speed",       "ppl",            "code_page",      "com_baud",     "com_wordlength",
      "com_stopbits", "com_parity",    "print_mode",     "tear_off",     "sensor_select",
      kCoverVariable, "stickers_times"};
  static const std::vector<std::string_view> m09 = {
      "version",     "ppl",            "bt_mac",         "bt_name",      "bt_pwd",
      "media_power_up", "reprint_after_error", "media_sensor", "density", "eth_dhcp",
      "eth_ip",      "eth_mask",       "eth_gateway",    "heat_adj",     "speed",
      "ppl",         "code_page",      "com_baud",       "com_wordlength", "com_parity",
      "com_stopbits", "print_mode",    "tear_off",       "sensor_select", kCoverVariable,
      "stickers_times"};
  return form == NamedForm::M08 ? m08 : m09;
}

// "version" and "bt_mac" are only read, never written; "ppl" is written once, first in M08 but
// after "speed" in M09.
const std::vector<std::string_view>& NamedWriteOrder(NamedForm form) {
  static const std::vector<std::string_view> m08 = {
      "ppl",          "bt_name",     "bt_pwd",         "media_power_up", "sw_ribbon",
      "reprint_after_error", "code_page", "media_sensor", "density",     "eth_dhcp",
      "eth_ip",       "eth_mask",    "eth_gateway",    "heat_adj",       "speed",
      "com_baud",     "com_wordlength", "com_stopbits", "com_parity",    "sensor_select",
      kCoverVariable, "print_mode",  "tear_off",       "stickers_times"};
  static const std::vector<std::string_view> m09 = {
      "bt_name",      "bt_pwd",      "media_power_up", "reprint_after_error", "code_page",
      "media_sensor", "density",     "eth_dhcp",       "eth_ip",         "eth_mask",
      "eth_gateway",  "heat_adj",    "speed",          "ppl",            "com_baud",
      "com_wordlength", "com_parity", "com_stopbits",  "sensor_select",  kCoverVariable,
      "print_mode",   "tear_off",    "stickers_times"};
  return form == NamedForm::M08 ? m08 : m09;
}

std::string_view NamedStatusLabelKey(std::string_view name) {
  for (const StatusLabel& label : kStatusLabels) {
    if (label.name == name) return label.key;
  }
  return {};
}

std::string NamedStatusText(std::string_view statusTemplate, std::string_view label) {
  std::string text(statusTemplate);
  // Only the first "{0}" is replaced; e.g. "Reading {0}" with "Density" gives "Reading Density",
  // and a template without "{0}" comes back unchanged.
  const std::size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, label);
  return text;
}

std::string_view NamedExclusionGroup(std::string_view name) {
  for (const StatusLabel& group : kExclusionGroups) {
    if (group.name == name) return group.key;
  }
  return {};
}

bool NamedParamExcluded(std::string_view name, const ModelContext& context) {
  const std::string_view group = NamedExclusionGroup(name);
  // Membership is tested with the base name, not the listed name.
  return !group.empty() && Member(Group(context, group), context.baseName);
}

std::string ShownBluetoothName(std::string_view reply) {
  // E.g. "Printer-A1B2" has 12 characters and '-' at index 7, so "Printer" is shown; "-A1B2" fails
  // the length test and is shown whole.
  if (reply.size() >= 6 && reply[reply.size() - 5] == '-') {
    return std::string(reply.substr(0, reply.size() - 5));
  }
  return std::string(reply);
}

const TwoChoiceParam* FindTwoChoice(std::string_view name) {
  for (const TwoChoiceParam& param : kTwoChoices) {
    if (param.name == name) return &param;
  }
  return nullptr;
}

int TwoChoiceIndex(const TwoChoiceParam& param, std::string_view reply) {
  // The comparison is exact and case-sensitive: for sensor_select, "reflective" gives 0, while
  // "Reflective" or "" gives 1.
  return reply == param.matchWord ? param.matchIndex : 1 - param.matchIndex;
}

std::string TwoChoiceValue(const TwoChoiceParam& param, int index) {
  // Any index other than 1, including -1 for no selection, writes item 0's word.
  return std::string(index == 1 ? param.item1Word : param.item0Word);
}

std::optional<std::array<std::string, 4>> SplitAddressReply(std::string_view reply) {
  if (reply.size() <= 6) return std::nullopt;
  std::array<std::string, 4> octets;
  std::size_t part = 0;
  for (char c : reply) {
    if (c == '.') {
      // Reaching the fourth dot ends the loop, so "1.2.3.4.5" gives 1, 2, 3 and 4.
      if (++part == octets.size()) break;
      continue;
    }
    octets[part] += c;
  }
  return octets;
}

std::optional<std::string> AddressValue(const std::array<std::string, 4>& octets) {
  std::string value;
  for (const std::string& octet : octets) {
    const std::string_view trimmed = Trimmed(octet);
    if (trimmed.empty()) return std::nullopt;
    value.append(trimmed);
    value += '.';
  }
  return value;
}

int DensityMaximumForReply(NamedForm form, std::string_view pplReply) {
  // The reply is compared exactly, so "ZPL" in capitals still gives 15.
  if (pplReply == "zpl") return 30;
  if (form == NamedForm::M08 && pplReply == "epl") return 30;
  return 15;
}

std::vector<std::string> NamedProtocolItems(NamedForm form, const ModelContext& context) {
  // A non-empty catalog value replaces both defaults; pieces that split out empty are skipped.
  std::vector<std::string> items = {"TSC", "ZPL"};
  const std::string configured = Catalog(context, "M08ParaSetProList");
  if (!configured.empty()) {
    items.clear();
    for (const std::string& entry : SplitText(configured, ",")) {
      if (!entry.empty()) items.push_back(entry);
    }
  }
  const bool haveEpl = Member(Catalog(context, "HaveEPL"), context.baseName);
  // In M09 only HaveEPL decides EPL, and DPL is never offered.
  if (form == NamedForm::M09) {
    if (haveEpl) items.push_back("EPL");
    return items;
  }
  // The M08 EPL exclusion and the DPL group test the listed name, while HaveEPL tests the base
  // name.
  if (!Member(Group(context, "M08NoEplModels"), context.listedName) && haveEpl) {
    items.push_back("EPL");
  }
  if (Member(Group(context, "M08DplModels"), context.listedName)) items.push_back("DPL");
  return items;
}

std::string NormalisedProtocolReply(NamedForm form, std::string_view reply,
                                    const ModelContext& context) {
  // Only the exact lowercase "tsc" is rewritten; any other reply passes through unchanged.
  if (reply != "tsc") return std::string(reply);
  if (form == NamedForm::M08 && Member(Group(context, "M08KeepTscModels"), context.baseName)) {
    return std::string(reply);
  }
  return "tspl";
}

std::string ProtocolValue(std::string_view itemText) {
  // E.g. "TSPL" lowercases to "tspl" and is written as "tsc"; "ZPL" becomes "zpl".
  std::string value = AsciiLower(itemText);
  return value == "tspl" ? "tsc" : value;
}

void FillCodePages(ComboItems& combo, CodePageListKind kind) {
  switch (kind) {
    case CodePageListKind::Tsc: FillTscCodePages(combo); break;
    case CodePageListKind::Zpl: FillZplCodePages(combo); break;
    case CodePageListKind::Epl: FillEplCodePages(combo); break;
  }
}

// In the M08 form "TSPL" is not matched here and falls through to the EPL list.
CodePageListKind CodePageListForProtocolText(NamedForm form, std::string_view itemText) {
  if (itemText == "TSC") return CodePageListKind::Tsc;
  if (form == NamedForm::M09 && itemText == "TSPL") return CodePageListKind::Tsc;
  if (itemText == "ZPL") return CodePageListKind::Zpl;
  return CodePageListKind::Epl;
}

ProtocolChange ProtocolChangeFor(NamedForm form, int itemIndex) {
  // Fields are density maximum, selected density and code page list; a negative index (no
  // selection) is treated like item 0, and in M08 item 3 or later gets the ZPL settings.
  if (itemIndex <= 0) return {15, 7, CodePageListKind::Tsc};
  if (form == NamedForm::M08) {
    if (itemIndex == 2) return {15, 7, CodePageListKind::Epl};
    return {30, 15, CodePageListKind::Zpl};
  }
  return {30, 15, itemIndex == 1 ? CodePageListKind::Zpl : CodePageListKind::Epl};
}

bool ProtocolReplyNamesList(std::string_view normalisedReply, CodePageListKind kind) {
  // Lowercased first, so "TSPL" and "Tsc" both name the TSC list.
  const std::string reply = AsciiLower(normalisedReply);
  switch (kind) {
    case CodePageListKind::Tsc: return reply == "tsc" || reply == "tspl";
    case CodePageListKind::Zpl: return reply == "zpl";
    case CodePageListKind::Epl: return reply == "epl";
  }
  return false;
}

int SensorItemForPaperType(int paperTypeIndex) { return paperTypeIndex == 0 ? 1 : 0; }

bool NamedAddressEditsEnabled(int dhcpIndex) { return dhcpIndex == 1; }

bool NamedCodePageLocked(const ModelContext& context) {
  return Member(Catalog(context, "OnlyChinese"), context.baseName);
}

bool NamedBluetoothInUse(const ModelContext& context) {
  return !Member(Catalog(context, "NotHaveBT"), context.baseName);
}

bool NamedReleasePaperSettable(NamedForm form, const ModelContext& context) {
  // The feature permission is checked first and suffices in both forms.
  if (Supported(context, "0135000001")) return true;
  return form == NamedForm::M08 && Member(Group(context, "M08ReleasePaperModels"), context.baseName);
}

int M09TearOffLimit(const ModelContext& context) {
  return Member(Catalog(context, "IsTealOff90"), context.baseName) ? 90 : 120;
}

std::string TearOffRangeText(int limit) {
  // E.g. 90 gives "-90~+90".
  return "-" + std::to_string(limit) + "~+" + std::to_string(limit);
}

std::string CorrectM09TearOff(std::string_view text, int limit) {
  // A lone "-" is returned unchanged; any other text goes to CorrectOnExit with the whole range
  // -limit to limit, e.g. -120 to 120.
  if (text == "-") return std::string(text);
  return CorrectOnExit(text, WholeRange{-limit, limit});
}

}  // namespace tarq
