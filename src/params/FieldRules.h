// The shared rules of the parameter forms that need no window: key filters, exit corrections and
// their ranges, the release-paper list with its tip, and the M22 command-language list.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/ParamVocabulary.h"

namespace tarq {

// --- Key filters (backspace 8, enter 13 and delete 127 always pass) ---

enum class KeyFilter {
  Number,         // "0"–"9"
  SignedNumber,   // "-" and "0"–"9"
  BluetoothName,  // 33–126 except '"' (no space, no control byte, no double quote)
  BluetoothPin,   // "0"–"9"
};
bool KeyAccepted(KeyFilter filter, int code);
// Whether a value given outside the window (the command line, a saved profile) could have been
// typed into a field with the filter: every byte one the filter takes as text (the editing keys
// are not text). Empty text passes.
bool TextPassesFilter(KeyFilter filter, std::string_view text);

// --- Exit corrections ---

struct WholeRange {
  long long low = 0;
  long long high = 0;
};

// The ranges the forms use.
inline constexpr WholeRange kRangePosition{0, 89};
inline constexpr WholeRange kRangeByte{0, 255};
inline constexpr WholeRange kRangeLength500{0, 500};
inline constexpr WholeRange kRangeLength38To400{38, 400};
inline constexpr WholeRange kRangePercent{0, 100};
inline constexpr WholeRange kRangeTearOff{-120, 120};
inline constexpr WholeRange kRangeTearOff90{-90, 90};
inline constexpr WholeRange kRangeTen{-10, 10};
inline constexpr WholeRange kRangeNinetyNine{-99, 99};
inline constexpr double kVoltageHigh = 3.3;

// The text an edit holds after it loses focus: empty (after trimming) becomes "0"; with a range,
// a value above it becomes the upper bound and one below the lower bound, as decimal text; other
// text stays as typed. Text that is not a whole number is treated as empty.
std::string CorrectOnExit(std::string_view text, std::optional<WholeRange> range);
// The voltage edit: empty or not a number → "0"; above 3.3 → "3.3"; below 0 → "0".
std::string CorrectVoltageOnExit(std::string_view text);

// --- Release-paper ("stop print") list ---

// 255 when the listed name is in the group text (",name,") or the feature is supported, else 127.
int ReleasePaperMaximum(std::string_view listedName, std::string_view longRangeGroupText,
                        bool featureSupported);
// The program's state: ReleasePaperLongRangeModels, permission "0135000052".
int ReleasePaperMaximum();
// "0=" + off wording, then "1=1" … "max=max".
std::vector<std::string> ReleasePaperList(int maximum, std::string_view offText);
// Selects the combo item (the combo holds the values) of the entry named by the number; a number
// that is not among the names leaves the combo unchanged.
void SelectReleasePaper(ComboItems& combo, const std::vector<std::string>& list, int number);
// The number of the entry whose value is the text; nullopt when none.
std::optional<int> ReleasePaperNumber(const std::vector<std::string>& list, std::string_view value);
// The tip: label, the separator text and the off wording when the selection is the entry read
// from the printer; otherwise label, separator and "Lang_All_00210027_11" with "{0}" replaced by
// the selected entry.
std::string ReleasePaperTip(bool selectionIsReadEntry, std::string_view selected,
                            const std::function<std::string(std::string_view)>& text);

// --- Command languages of the M22 form (name: number stored in byte 61; value: text) ---

std::vector<std::string> M22ProtocolList(bool fixedListModel, bool escSupported,
                                         bool secondSupported,
                                         const std::function<std::string(std::string_view)>& text);
// The program's state: M22FixedProtocolListModels, permissions "0142031002", "0142031006",
// language texts.
std::vector<std::string> M22ProtocolList();
// Whether the M22 command language is shown and written (permission "0142030002").
bool M22ProtocolEditable();

}  // namespace tarq
