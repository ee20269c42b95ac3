/*
 * Implements the rules the parameter forms share without a window: which typed characters an edit
 * accepts, how an edit's text is corrected when it loses focus, the release-paper list with its
 * number-to-text mapping and tip, and the M22 command-language list. The overloads without
 * arguments read the module, built-in group texts and permissions, then pass them to the overloads
 * that take them as parameters. The release-paper entries are name=value texts: SelectReleasePaper
 * goes from a number to the shown value, and ReleasePaperNumber goes back.
 */
#include "params/FieldRules.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cstdlib>

#include "core/BuiltInGroups.h"
#include "core/mdlGlobalVar.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

// Accepts only an optional sign followed by decimal digits; blanks, a lone sign or any other
// character give nullopt.
std::optional<long long> Whole(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  long long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // Once the value passes 10^17, further digits are not added, so a long digit string stays
    // large without overflowing long long and still lands above any range.
    value = value > 100000000000000000LL ? value : value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

std::optional<double> Decimal(std::string_view text) { return ParseDecimal(text); }

}  // namespace

namespace {

// A character the filter lets into the field's text.
bool TextCharacter(KeyFilter filter, int code) {
  const bool digit = code >= '0' && code <= '9';
  switch (filter) {
    case KeyFilter::Number:
    case KeyFilter::BluetoothPin: return digit;
    case KeyFilter::SignedNumber: return digit || code == '-';
    // No blank, no control byte and no double quote: the name goes between quotes in a command.
    case KeyFilter::BluetoothName: return code >= 33 && code <= 126 && code != '"';
  }
  return false;
}

}  // namespace

bool KeyAccepted(KeyFilter filter, int code) {
  if (code == 8 || code == 13 || code == 127) return true;
  return TextCharacter(filter, code);
}

bool TextPassesFilter(KeyFilter filter, std::string_view text) {
  // Each byte is widened as unsigned char, so bytes 128–255 reach TextCharacter as codes above 126
  // and fail every filter.
  return std::all_of(text.begin(), text.end(),
                     [filter](unsigned char c) { return TextCharacter(filter, c); });
}

std::string CorrectOnExit(std::string_view text, std::optional<WholeRange> range) {
  const std::string_view trimmed = TrimBlanks(text);
  const std::optional<long long> value = Whole(trimmed);
  if (!value) {
    if (!range) return "0";
    // Clamps 0 into the range: for kRangeLength38To400 the text "abc" becomes "38", and for
    // kRangeTearOff it becomes "0".
    return std::to_string(std::clamp<long long>(0, range->low, range->high));
  }
  if (range) {
    if (*value > range->high) return std::to_string(range->high);
    if (*value < range->low) return std::to_string(range->low);
  }
  // The untrimmed text is kept, so " 5" in range stays " 5", not "5".
  return std::string(text);
}

std::string CorrectVoltageOnExit(std::string_view text) {
  const std::optional<double> value = Decimal(TrimBlanks(text));
  if (!value) return "0";
  if (*value > kVoltageHigh) return "3.3";
  if (*value < 0) return "0";
  return std::string(text);
}

int ReleasePaperMaximum(std::string_view listedName, std::string_view longRangeGroupText,
                        bool featureSupported) {
  const bool member = !listedName.empty() && InModelList(longRangeGroupText, listedName);
  return member || featureSupported ? 255 : 127;
}

int ReleasePaperMaximum() {
  return ReleasePaperMaximum(Module().PrinterDefName,
                             BuiltInGroupText("ReleasePaperLongRangeModels"),
                             Permission("0135000052") == 1);
}

std::vector<std::string> ReleasePaperList(int maximum, std::string_view offText) {
  std::vector<std::string> list;
  list.push_back("0=" + std::string(offText));
  // A maximum of 127 gives 128 entries, 0 to 127; a maximum below 1 leaves only the off entry.
  for (int n = 1; n <= maximum; ++n) list.push_back(std::to_string(n) + "=" + std::to_string(n));
  return list;
}

void SelectReleasePaper(ComboItems& combo, const std::vector<std::string>& list, int number) {
  const std::string name = std::to_string(number);
  for (const std::string& entry : list) {
    const std::size_t eq = entry.find('=');
    // The name must equal the number text exactly, so number 1 does not match "12=12".
    if (eq == std::string::npos || entry.compare(0, eq, name) != 0 || eq != name.size()) continue;
    const std::string value = entry.substr(eq + 1);
    for (std::size_t i = 0; i < combo.items.size(); ++i) {
      if (combo.items[i] == value) {
        combo.selected = static_cast<int>(i);
        return;
      }
    }
    // The first matching name ends the search, even when its value is not among the combo items.
    return;
  }
}

std::optional<int> ReleasePaperNumber(const std::vector<std::string>& list, std::string_view value) {
  for (const std::string& entry : list) {
    const std::size_t eq = entry.find('=');
    // Matches on the value after the first '='. The first such entry wins, and an entry whose name
    // is not a whole number is passed over.
    if (eq == std::string::npos || std::string_view(entry).substr(eq + 1) != value) continue;
    const auto number = Whole(std::string_view(entry).substr(0, eq));
    if (number) return static_cast<int>(*number);
  }
  return std::nullopt;
}

std::string ReleasePaperTip(bool selectionIsReadEntry, std::string_view selected,
                            const std::function<std::string(std::string_view)>& text) {
  std::string tip = text("Lang_All_00210024_11") + text("Lang_All_00010002_11");
  if (selectionIsReadEntry) return tip + text("Lang_All_00210026_11");
  std::string chosen = text("Lang_All_00210027_11");
  const std::size_t at = chosen.find("{0}");
  // Only the first "{0}" is replaced; wording without one is appended unchanged.
  if (at != std::string::npos) chosen.replace(at, 3, selected);
  return tip + chosen;
}

std::vector<std::string> M22ProtocolList(bool fixedListModel, bool escSupported,
                                         bool secondSupported,
                                         const std::function<std::string(std::string_view)>& text) {
  std::vector<std::string> list;
  // A fixed-list model always gets entries 0 and 1, whatever the permissions. Otherwise each entry
  // needs its own permission, so the list can be empty or hold only entry 1.
  if (fixedListModel) {
    list.push_back("0=" + text("Lang_All_00010006_15"));
    list.push_back("1=" + text("Lang_All_00010006_14"));
    return list;
  }
  if (escSupported) list.push_back("0=" + text("Lang_All_00010006_12"));
  if (secondSupported) list.push_back("1=" + text("Lang_All_00010006_16"));
  return list;
}

std::vector<std::string> M22ProtocolList() {
  const std::string& name = Module().PrinterBasName;
  const bool fixed = !name.empty() && InModelList(BuiltInGroupText("M22FixedProtocolListModels"), name);
  return M22ProtocolList(fixed, Permission("0142031002") == 1, Permission("0142031006") == 1,
                         [](std::string_view key) { return LookupText(key); });
}

bool M22ProtocolEditable() { return Permission("0142030002") == 1; }

}  // namespace tarq
