// The rules of the named-parameter forms (T_frmParaSet_M08, T_frmParaSet_M09) that need no
// window: the parameters in the order each form reads and writes them, how a printer's reply is
// shown and what a control's choice is written as, the command-language list and how it drives
// the density range and the code page list, the per-model exclusions and the status texts.
//
// The printers keep their settings as text variables read with getval and written with setval;
// the names here are the printer's variable names. The cover-positioning variable depends on the
// firmware version, so the orders hold the placeholder kCoverVariable in its place.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/ParamVocabulary.h"

namespace tarq {

enum class NamedForm { M08, M09 };

// Placeholder of the cover-positioning variable in the orders below.
inline constexpr std::string_view kCoverVariable = "<cover>";
// The name of the cover-positioning variable: "platenin_locat" when the version reply begins
// with "1.00", otherwise (also for an empty reply) "platenin_enter_pause".
std::string CoverPositionName(std::string_view versionReply);

// The names in reading order. M08: "ppl" first (density range), then every parameter; M09:
// "version" and "ppl", then the parameters of its read routine. The optional ones (Bluetooth,
// release paper, exclusions) are in the list; the form decides whether each is read.
const std::vector<std::string_view>& NamedReadOrder(NamedForm form);
// The names in writing order; the three addresses follow "eth_dhcp".
const std::vector<std::string_view>& NamedWriteOrder(NamedForm form);

// The language key of the label shown in the reading status of the M08 form ("" when none).
std::string_view NamedStatusLabelKey(std::string_view name);
// "{0}" of the status template replaced by the label text.
std::string NamedStatusText(std::string_view statusTemplate, std::string_view label);

// The built-in group whose models neither read nor write the parameter in the M08 form ("" for
// parameters without one).
std::string_view NamedExclusionGroup(std::string_view name);
// The base name is a member of the parameter's exclusion group.
bool NamedParamExcluded(std::string_view name, const ModelContext& context);

// --- Replies and written values ---

// A reply of at least 6 characters whose fifth character from the end is "-" is shown without
// that "-" and the 4 characters after it; any other reply as received.
std::string ShownBluetoothName(std::string_view reply);

// The radio groups with two items: which item a reply selects and which word each item writes.
struct TwoChoiceParam {
  std::string_view name;
  std::string_view matchWord;  // a reply equal to this word selects matchIndex …
  int matchIndex;              // … any other reply the other item
  std::string_view item0Word;
  std::string_view item1Word;
};
// "media_power_up", "sw_ribbon", "reprint_after_error", "sensor_select" and kCoverVariable;
// null for another name.
const TwoChoiceParam* FindTwoChoice(std::string_view name);
int TwoChoiceIndex(const TwoChoiceParam& param, std::string_view reply);
std::string TwoChoiceValue(const TwoChoiceParam& param, int index);

// An address reply longer than 6 characters split at "." into the four octet edits (parts past
// the fourth are dropped, missing ones are empty); nullopt for a shorter reply, which leaves the
// edits as they are.
std::optional<std::array<std::string, 4>> SplitAddressReply(std::string_view reply);
// The written address: every octet (trimmed) followed by "." ("192.168.1.9."); nullopt when an
// octet is blank, and the address is then not written.
std::optional<std::string> AddressValue(const std::array<std::string, 4>& octets);

// Density range from a "ppl" reply: M08 "zpl" or "epl" → 30, M09 "zpl" → 30; otherwise 15.
int DensityMaximumForReply(NamedForm form, std::string_view pplReply);

// --- Command language and code pages ---

// The command-language items: "TSC", "ZPL" (or the comma-separated entries of the catalog value
// "M08ParaSetProList" when it is not empty), then "EPL" for a base name in the catalog list
// "HaveEPL" — in the M08 form not for a listed name in M08NoEplModels — and, in the M08 form only,
// "DPL" for a listed name in M08DplModels.
std::vector<std::string> NamedProtocolItems(NamedForm form, const ModelContext& context);
// The reply of the second "ppl" read as compared with the items: "tsc" becomes "tspl" (in the M08
// form not for a base name in M08KeepTscModels).
std::string NormalisedProtocolReply(NamedForm form, std::string_view reply,
                                    const ModelContext& context);
// The written protocol: the item's text lowercased; "tspl" is written as "tsc".
std::string ProtocolValue(std::string_view itemText);

enum class CodePageListKind { Tsc, Zpl, Epl };
void FillCodePages(ComboItems& combo, CodePageListKind kind);
// The list that follows the protocol item selected on reading: M08 "TSC" → TSC, M09 "TSPL" or
// "TSC" → TSC; "ZPL" → ZPL; anything else → EPL.
CodePageListKind CodePageListForProtocolText(NamedForm form, std::string_view itemText);

// What choosing a protocol item by hand does to the density combo and the code page list.
struct ProtocolChange {
  int densityMaximum;
  int densitySelected;
  CodePageListKind codePages;
};
// M08: items 0 and 2 → 0–15 ("7"), TSC (item 0) or EPL (item 2) code pages; item 1 and every
// later item → 0–30 ("15"), ZPL code pages. M09: item 0 → 0–15 ("7"), TSC; item 1 → 0–30 ("15"),
// ZPL; later items → 0–30 ("15"), EPL.
ProtocolChange ProtocolChangeFor(NamedForm form, int itemIndex);
// After a change: the code page of the reply is selected again when the printer's protocol (the
// normalised reply; "tspl" counts as TSC) names the new list, letter case aside.
bool ProtocolReplyNamesList(std::string_view normalisedReply, CodePageListKind kind);

// --- Other control rules ---

// Choosing the paper type by hand sets the sensor: the label item → item 1 (transmissive), black
// mark or continuous → item 0 (reflective).
int SensorItemForPaperType(int paperTypeIndex);
// cmbDHCP item 1 ("OFF") enables the twelve address edits.
bool NamedAddressEditsEnabled(int dhcpIndex);
// The code page cannot be changed for a base name in the catalog list "OnlyChinese": the form hides
// its language group (and still writes the code page it read back).
bool NamedCodePageLocked(const ModelContext& context);
// The Bluetooth page is in use for a base name not in the catalog list "NotHaveBT".
bool NamedBluetoothInUse(const ModelContext& context);
// M08: the release paper is settable when feature "0135000001" is supported or the base name is
// in M08ReleasePaperModels; M09: when the feature is supported.
bool NamedReleasePaperSettable(NamedForm form, const ModelContext& context);
// M09: the tear-off limit, 90 for a base name in the catalog list "IsTealOff90", else 120.
int M09TearOffLimit(const ModelContext& context);
// The M09 range label: "-" n "~+" n.
std::string TearOffRangeText(int limit);
// The M09 tear-off correction on leaving the edit: a text that is only "-" is left alone,
// otherwise the exit correction within ±limit.
std::string CorrectM09TearOff(std::string_view text, int limit);

}  // namespace tarq
