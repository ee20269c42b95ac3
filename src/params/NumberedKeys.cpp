/*
 * Works out, from a ModelContext, which capabilities and value ranges the M14 and M01P
 * numbered-key forms get, and converts between key values and what their controls show. Group,
 * catalog and permission lookups all go through the context's providers, and each helper answers
 * false when a provider is absent. An empty context therefore yields speeds 4 to 7 and none of the
 * boolean capabilities. The rest are text helpers: whole-number parsing, name=value list lookups,
 * placeholder filling, narrowing UTF-8 to single bytes and hex text for the log.
 */
#include "params/NumberedKeys.h"

#include <charconv>
#include <cstdio>

#include "core/Settings.h"
#include "core/TextFile.h"
#include "params/FieldRules.h"

namespace tarq {

namespace {

// An empty name is never a member (its search text "," would match every list).
bool InGroup(const ModelContext& context, std::string_view group, std::string_view name) {
  if (!context.group || name.empty()) return false;
  return InModelList(context.group(group), name);
}

// Same rules as InGroup, but the list comes from the catalog provider under the given key.
bool InCatalog(const ModelContext& context, std::string_view key, std::string_view name) {
  if (!context.catalog || name.empty()) return false;
  return InModelList(context.catalog(key), name);
}

// Only a permission result of exactly 1 counts as supported; a missing provider means unsupported.
bool Supported(const ModelContext& context, std::string_view code) {
  return context.permission && context.permission(code) == 1;
}

// True when either the base name or the listed name belongs to the group.
bool EitherInGroup(const ModelContext& context, std::string_view group) {
  return InGroup(context, group, context.baseName) || InGroup(context, group, context.listedName);
}

}  // namespace

bool ReleasePaperCapable(const ModelContext& context) {
  // The exclusion is checked first and on the listed name only, so it wins even when the base name
  // is in ReleasePaperKeyModels.
  if (InGroup(context, "ReleasePaperExcludedModels", context.listedName)) return false;
  return EitherInGroup(context, "ReleasePaperKeyModels");
}

bool M14BluetoothCapable(const ModelContext& context) {
  // The catalog is matched by base name, the built-in group by listed name.
  return InCatalog(context, "M14_WithBT", context.baseName) ||
         InGroup(context, "M14BluetoothModels", context.listedName);
}

bool M14CodePageSettable(const ModelContext& context) { return Supported(context, "0142020002"); }

int ReleasePaperMaximumFor(const ModelContext& context) {
  // Without a group provider an empty long-range list is passed, so only the feature flag is left
  // to raise the maximum.
  return ReleasePaperMaximum(context.listedName,
                             context.group ? context.group("ReleasePaperLongRangeModels") : "",
                             Supported(context, "0135000052"));
}

SpeedRange M14SpeedRange(const ModelContext& context, const SpeedLimitQuery& askPrinter) {
  SpeedRange range;
  // A minimum of 2 comes from the base name in one group or either name in the other. It only
  // shows once refill is set, because M14SpeedItems ignores low otherwise.
  if (InGroup(context, "M14MinSpeed2Models", context.baseName) ||
      EitherInGroup(context, "M14MinSpeed2ListedModels")) {
    range.low = 2;
  }
  bool byGroup = false;
  // Precedence of the maximum: the listed-name 5 group overrides the 6 group, and the base-name 5
  // group applies only when neither matched. A model in both M14MaxSpeed6Models and
  // M14MaxSpeed5ListedModels gets 5.
  if (EitherInGroup(context, "M14MaxSpeed6Models")) {
    range.high = 6;
    byGroup = true;
  }
  if (InGroup(context, "M14MaxSpeed5ListedModels", context.listedName)) {
    range.high = 5;
    byGroup = true;
  }
  if (!byGroup && InGroup(context, "M14MaxSpeed5Models", context.baseName)) {
    range.high = 5;
    byGroup = true;
  }
  // Any group maximum ends the search here, so the printer is never asked for its limits.
  if (byGroup) {
    range.refill = true;
    return range;
  }
  // Replies are used only when both parse and 0 ≤ low ≤ high ≤ 255. A max of "8" and min of "3"
  // give 3 to 8 and replace any group minimum. A max of "3" and min of "8" are rejected, leaving
  // the defaults without refill.
  if (Supported(context, "0123000053") && askPrinter) {
    const auto [maxText, minText] = askPrinter();
    const std::optional<long long> high = WholeNumber(maxText);
    const std::optional<long long> low = WholeNumber(minText);
    if (high && low && *high >= *low && *low >= 0 && *high <= 255) {
      range.low = static_cast<int>(*low);
      range.high = static_cast<int>(*high);
      range.refill = true;
    }
  }
  return range;
}

std::vector<std::string> M14SpeedItems(const SpeedRange& range) {
  // Without refill the design range 4 to 7 is used, whatever low and high hold.
  const int low = range.refill ? range.low : 4;
  const int high = range.refill ? range.high : 7;
  std::vector<std::string> items;
  for (int speed = low; speed <= high; ++speed) items.push_back(std::to_string(speed));
  return items;
}

// Key values 1 and 2 swap places in the item order, so for 0, 1 and 2 the mapping is its own
// inverse.
std::optional<int> M14DetectItemFromKey(int value) {
  switch (value) {
    case 0: return 0;
    case 1: return 2;
    case 2: return 1;
    default: return std::nullopt;
  }
}

int M14DetectKeyFromItem(int item) {
  // Unknown items fall back to key 0, whereas the read direction rejects unknown keys.
  switch (item) {
    case 1: return 2;
    case 2: return 1;
    default: return 0;
  }
}

// The word is reinterpreted as signed before dividing: 0xFFF0 is −16 dots, giving −2, and 12 dots
// give 1 because division truncates toward zero.
int M14StopMillimetres(std::uint16_t word) { return static_cast<std::int16_t>(word) / 8; }

// Eight dots per millimetre, matching M14StopMillimetres. A round trip drops any remainder: 12
// dots become 1 mm, then 8 dots.
int M14StopDots(int millimetres) { return millimetres * 8; }

M01PStopRules M01PStopRulesFor(const ModelContext& context) {
  M01PStopRules rules;
  // Both flags are looked up by base name only; a model may be in either group, both or neither.
  rules.plain = InGroup(context, "M01PPlainStopModels", context.baseName);
  rules.raw = InGroup(context, "M01PRawStopModels", context.baseName);
  return rules;
}

int M01PStopFromKey(std::uint16_t word, const M01PStopRules& rules) {
  // Plain takes precedence, and the raw flag is not consulted when reading.
  if (rules.plain) return static_cast<std::int16_t>(word);
  const int v = word;
  // Values above 99 are negative positions offset by 65535: 65534 reads as −1. Paired with
  // M01PStopToKey, a typed −1 is written as −2, whose 16-bit two's-complement word is 65534, so
  // the value round-trips.
  return v <= 99 ? v : v - 65535;
}

int M01PStopToKey(int typed, const M01PStopRules& rules) {
  if (rules.plain || typed >= 0) return typed;
  return typed - 1;
}

// Negative values and values at or past count give 0, and so does a count of 0.
int ItemIndexOrFirst(int value, int count) { return value >= 0 && value < count ? value : 0; }

std::vector<std::string> M01PReprintList(const TextLookup& text) {
  // The key value is each entry's name, so ValueOfName and NameOfValue translate between key
  // numbers and the shown texts.
  return {"1=" + text("Lang_All_00210107_11"), "0=" + text("Lang_All_00210108_11")};
}

std::vector<std::string> M01PPaperTypeList(const TextLookup& text) {
  return {"0=" + text("Lang_All_00210094_11"), "1=" + text("Lang_All_00210094_13"),
          "2=" + text("Lang_All_00210094_12")};
}

std::optional<int> BlackMarkHeight(std::string_view text) {
  const std::optional<long long> value = WholeNumber(text);
  // Text that fails WholeNumber or lies outside 8 to 999 gives nullopt; the bounds themselves are
  // accepted.
  if (!value || *value < kBlackMarkLow || *value > kBlackMarkHigh) return std::nullopt;
  return static_cast<int>(*value);
}

std::string BlackMarkSupportText(bool settable, const TextLookup& text) {
  // The range part is built from the constants, and the remark depends on settable alone.
  return std::to_string(kBlackMarkLow) + "~" + std::to_string(kBlackMarkHigh) +
         text("Lang_All_00210105_11") + " (" +
         text(settable ? "Lang_Pos_00010004_11" : "Lang_Pos_00010003_11") + ")";
}

int FindExactItem(const std::vector<std::string>& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i);
  }
  return -1;
}

std::optional<std::string> ValueOfName(const std::vector<std::string>& list,
                                       std::string_view name) {
  for (const std::string& entry : list) {
    // Splits at the first '=', so a value may itself contain '='; entries without '=' are skipped.
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos && std::string_view(entry).substr(0, eq) == name) {
      return entry.substr(eq + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string> NameOfValue(const std::vector<std::string>& list,
                                       std::string_view value) {
  for (const std::string& entry : list) {
    const std::size_t eq = entry.find('=');
    if (eq != std::string::npos && std::string_view(entry).substr(eq + 1) == value) {
      return entry.substr(0, eq);
    }
  }
  return std::nullopt;
}

std::optional<long long> WholeNumber(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  const char* end = text.data() + text.size();
  // from_chars takes a leading minus but no plus sign or 0x prefix, so "+5" is rejected. A number
  // beyond long long reports an error and also gives nullopt.
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // Any character left after the digits, as in "12a", rejects the whole text.
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

std::string FillPlaceholders(std::string text, const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string mark = "{" + std::to_string(i) + "}";
    // The search resumes after the inserted argument, so an argument containing its own mark is
    // not replaced again. Marks of later indices inside an earlier argument are still replaced on
    // their own pass.
    for (std::size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + arguments[i].size())) {
      text.replace(at, mark.size(), arguments[i]);
    }
  }
  return text;
}

std::string SingleByteText(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    // One sequence is decoded per pass. Code 0x100 marks anything unrepresentable, since every
    // keepable value is at most 0xFF.
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int length = 1;
    unsigned code = lead;
    if (lead >= 0xF0) {
      length = 4;
      code = lead & 0x07;
    } else if (lead >= 0xE0) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xC0) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0x80) {
      code = 0x100;  // a stray continuation byte
    }
    for (int k = 1; k < length; ++k) {
      const std::size_t at = i + static_cast<std::size_t>(k);
      // A truncated or broken sequence consumes only the bytes read so far, so the offending byte
      // is examined again as a new lead byte.
      if (at >= utf8.size() || (static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80) {
        length = k;
        code = 0x100;
        break;
      }
      code = (code << 6) | (static_cast<unsigned char>(utf8[at]) & 0x3F);
    }
    // For example, "é" (C3 A9) decodes to 0xE9 and is kept as that byte, while "€" decodes above
    // 0xFF and becomes '?'.
    out += code <= 0xFF ? static_cast<char>(code) : '?';
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string HexText(std::string_view bytes) {
  std::string text;
  char pair[4];
  for (unsigned char c : bytes) {
    // The four-byte buffer holds the two hex digits and the terminating NUL.
    std::snprintf(pair, sizeof pair, "%02X", c);
    if (!text.empty()) text += ' ';
    text += pair;
  }
  return text;
}

}  // namespace tarq
