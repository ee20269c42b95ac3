// The rules of the parameter forms whose printers keep their settings under numbered keys (the
// M14 and M01P forms): the key numbers, which models have which capability, the print speed
// range of the M14 form, and how a key's bytes turn into what a control shows and back.
//
// Nothing here talks to a printer or needs a window; the forms read and write the keys and bind
// the results to their controls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/ParamVocabulary.h"

namespace tarq {

// --- Key numbers ---

namespace numbered_key {
inline constexpr std::uint16_t kBluetoothName = 104;   // text, 12 bytes
inline constexpr std::uint16_t kBluetoothPin = 105;    // text (read 6, write 4)
inline constexpr std::uint16_t kSimplePairing = 106;   // 0 = on, other = off
inline constexpr std::uint16_t kBaudRate = 108;        // item index
inline constexpr std::uint16_t kPrintSpeed = 202;
inline constexpr std::uint16_t kDensity = 203;
inline constexpr std::uint16_t kPaperType = 206;       // M14: detection mode
inline constexpr std::uint16_t kStopPosition = 208;    // word
inline constexpr std::uint16_t kReprintSwitch = 236;
inline constexpr std::uint16_t kBlackMarkHeight = 238; // word, millimetres
inline constexpr std::uint16_t kCodePage = 322;        // word
inline constexpr std::uint16_t kBuzzer = 404;          // item index
inline constexpr std::uint16_t kBacklight = 414;       // item index
inline constexpr std::uint16_t kReleasePaper = 416;
}  // namespace numbered_key

// The group byte every packet of these forms carries for keys that do not follow factory mode.
inline constexpr std::uint8_t kFixedKeyGroup = 1;

// --- Capabilities of the selected model ---

// False when the listed name is in ReleasePaperExcludedModels; otherwise whether the listed name
// or the base name is in ReleasePaperKeyModels.
bool ReleasePaperCapable(const ModelContext& context);
// The base name in the catalog list "M14_WithBT", or the listed name in M14BluetoothModels.
bool M14BluetoothCapable(const ModelContext& context);
// The code page row of the M14 form: feature "0142020002".
bool M14CodePageSettable(const ModelContext& context);
// The release-paper list's highest number for the model: 255 for ReleasePaperLongRangeModels
// (listed name) or feature "0135000052", else 127.
int ReleasePaperMaximumFor(const ModelContext& context);

// --- Print speed of the M14 form ---

struct SpeedRange {
  int low = 4;
  int high = 7;
  // Whether a group or the printer set the maximum; only then the combo is refilled with every
  // speed from low to high. Otherwise it keeps its design items "4" … "7".
  bool refill = false;
};
// The printer's own limits: "max_speed" and "min_speed" replies, asked only when the model
// groups leave the maximum open and feature "0123000053" is supported.
using SpeedLimitQuery = std::function<std::pair<std::string, std::string>()>;
SpeedRange M14SpeedRange(const ModelContext& context, const SpeedLimitQuery& askPrinter);
// "low" … "high" when the range is refilled, else "4" … "7".
std::vector<std::string> M14SpeedItems(const SpeedRange& range);

// --- Values of the M14 form ---

// Key 206 → detection item: 0 → 0, 1 → 2, 2 → 1; nullopt for any other value.
std::optional<int> M14DetectItemFromKey(int value);
// Detection item → key 206: 0 → 0, 1 → 2, 2 → 1.
int M14DetectKeyFromItem(int item);
// Key 208 → millimetres: the signed 16-bit dots divided by 8, truncated toward zero.
int M14StopMillimetres(std::uint16_t word);
// Millimetres → dots (written in two's-complement form).
int M14StopDots(int millimetres);

// --- Values of the M01P form ---

// How key 208 of the M01P form is encoded for the model.
struct M01PStopRules {
  bool plain = false;  // M01PPlainStopModels: the signed value as is
  // M01PRawStopModels: written in two's-complement form; others in the plain form (low byte,
  // then the value divided by 256 truncated toward zero).
  bool raw = false;
};
M01PStopRules M01PStopRulesFor(const ModelContext& context);
// Key 208 → shown position: plain models the signed 16-bit value; others the unsigned value v
// as is when v ≤ 99, else v − 65535.
int M01PStopFromKey(std::uint16_t word, const M01PStopRules& rules);
// Typed position → the value written: plain models as typed; others a negative p as p − 1.
int M01PStopToKey(int typed, const M01PStopRules& rules);
// An item index read from a key: the value when it is below the item count, else item 0.
int ItemIndexOrFirst(int value, int count);

// The M01P lists (name=value; the combo shows the values). text looks up a language key.
using TextLookup = std::function<std::string(std::string_view key)>;
std::vector<std::string> M01PReprintList(const TextLookup& text);
std::vector<std::string> M01PPaperTypeList(const TextLookup& text);
// The black-mark height limits and check: a whole number from 8 to 999.
inline constexpr int kBlackMarkLow = 8;
inline constexpr int kBlackMarkHigh = 999;
std::optional<int> BlackMarkHeight(std::string_view text);
// "8~999" + text of "Lang_All_00210105_11" + " (" + supported / unsupported remark + ")".
std::string BlackMarkSupportText(bool settable, const TextLookup& text);

// --- Lists and texts ---

// The index of the first item equal to the text exactly; -1 when none.
int FindExactItem(const std::vector<std::string>& items, std::string_view text);
// The value of the first entry of a name=value list whose name is the text; nullopt when none.
std::optional<std::string> ValueOfName(const std::vector<std::string>& list, std::string_view name);
// The name of the first entry whose value is the text; nullopt when none.
std::optional<std::string> NameOfValue(const std::vector<std::string>& list,
                                       std::string_view value);
// A whole decimal number (after trimming blanks); nullopt for anything else.
std::optional<long long> WholeNumber(std::string_view text);
// The text with "{0}", "{1}" … replaced by the arguments.
std::string FillPlaceholders(std::string text, const std::vector<std::string>& arguments);
// The text as single-byte characters: UTF-8 sequences of code points up to 255 become
// that byte, any other character "?".
std::string SingleByteText(std::string_view utf8);
// Bytes as spaced upper-case hexadecimal text ("1B 1C"), for the debug log.
std::string HexText(std::string_view bytes);

}  // namespace tarq
