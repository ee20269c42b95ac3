/*
 * Moves each field of the 256-byte parameter block between its raw bytes and the value its form
 * control shows, choosing the rule by the field's encoding. ResolveItems builds the control's item
 * texts. DecodeField reads bytes into a FieldValue against those items, and EncodeField writes a
 * FieldValue back, so both calls must get the same item list. ShownExactly runs decode then encode
 * on a copy to test whether a list value survives the round trip. ShownText and ParseShownText
 * turn a FieldValue into one line of text and back, checking ranges and lengths; local helpers
 * parse whole numbers, clamp them and convert volts exactly.
 */
#include "params/BlockField.h"

#include "core/Numbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/TextFile.h"
#include "params/ParamVocabulary.h"

namespace tarq {

namespace {

// Little-endian 16-bit read: low byte at offset, high byte at offset + 1. The caller keeps offset
// + 1 inside the block. Bytes 0x40, 0x06 give 0x0640 = 1600.
unsigned Word(ParamBlockView block, std::size_t offset) {
  return block[offset] | (static_cast<unsigned>(block[offset + 1]) << 8);
}

// Only the low 16 bits of value are stored, low byte first; higher bits are dropped.
void PutWord(ParamBlockSpan block, std::size_t offset, unsigned value) {
  block[offset] = static_cast<std::uint8_t>(value & 0xFF);
  block[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A whole number in decimal text (blanks around it allowed, an optional sign); values beyond
// the long long range saturate. nullopt when the text is not a number.
std::optional<long long> ParseWhole(std::string_view text) {
  // Example: "  -12 " is trimmed, its sign is taken, then it parses to -12.
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A lone "+" or "-" is refused here, not read as 0.
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // One more digit past (max - 9) / 10 could overflow, so the value pins at max and stays there
    // for the remaining digits. A saturated negative becomes -max, not the minimum.
    if (value > (std::numeric_limits<long long>::max() - 9) / 10) {
      value = std::numeric_limits<long long>::max();
    } else {
      value = value * 10 + (c - '0');
    }
  }
  return negative ? -value : value;
}

// A decimal number with "." as separator (blanks around it ignored); nullopt otherwise.
std::optional<double> TrimmedDecimal(std::string_view text) { return ParseDecimal(TrimBlanks(text)); }

// What the field's bytes can hold when no range is given.
FieldRange Capacity(const BlockField& field) {
  // Length's two bytes hold dots at 8 per mm, so 65535 / 8 = 8191 mm; Voltage tops at 3.3 V; every
  // other encoding gets one byte's 0..255.
  switch (field.encoding) {
    case FieldEncoding::Length: return {0, 65535 / 8};
    case FieldEncoding::Voltage: return {0, 3.3};
    default: return {0, 255};
  }
}

// A range given in the layout row wins over what the bytes can hold.
FieldRange RangeOf(const BlockField& field) { return field.range.value_or(Capacity(field)); }

// The bounds are cut to whole numbers before clamping, so a {0, 3.3} range clamps to 0..3.
// std::clamp needs low <= high.
long long ClampWhole(long long value, const FieldRange& range) {
  return std::clamp<long long>(value, static_cast<long long>(range.low),
                               static_cast<long long>(range.high));
}

// Exact, case-sensitive match; returns the first matching index, or -1.
int FindText(const std::vector<std::string>& items, std::string_view text) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) return static_cast<int>(i);
  }
  return -1;
}

int FirstOrNone(const std::vector<std::string>& items) { return items.empty() ? -1 : 0; }

bool ValidIndex(int index, const std::vector<std::string>& items) {
  return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

// "5=abc" gives name "5" and value "abc". Without '=', the whole entry is the name and the value
// is empty.
std::string NameOf(std::string_view entry) {
  const std::size_t eq = entry.find('=');
  return std::string(eq == std::string_view::npos ? entry : entry.substr(0, eq));
}

std::string ValueOf(std::string_view entry) {
  const std::size_t eq = entry.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(entry.substr(eq + 1));
}

// Paper type codes derived from the judgement item.
constexpr std::array<std::uint8_t, 3> kM02PaperType = {1, 0, 2};     // label, continuous, mark
// Indexed by the selected judgement item. EncodeField refuses any index past these three (M02) or
// four (M07) codes.
constexpr std::array<std::uint8_t, 4> kM07PaperType = {0, 1, 0, 2};  // auto, label, receipt, mark

// An edit left empty stores 0, as its exit correction would have made it "0".
std::string_view EmptyAsZero(std::string_view text) {
  return TrimBlanks(text).empty() ? std::string_view("0") : text;
}

// Counts UTF-16 code units, so a character outside the Basic Multilingual Plane counts as two.
std::size_t CharCount(std::string_view utf8) { return Utf8ToUtf16(utf8).size(); }

}  // namespace

// Two-state encodings map to radio or check, typed values to edit, and all others (Index, Speed,
// Heat, CodePage, both judgements, NamedNumber) to combo.
ControlKind KindOf(const BlockField& field) {
  switch (field.encoding) {
    case FieldEncoding::Flag: return ControlKind::Radio;
    case FieldEncoding::Pairing: return ControlKind::Check;
    case FieldEncoding::Number:
    case FieldEncoding::Length:
    case FieldEncoding::Text:
    case FieldEncoding::Voltage: return ControlKind::Edit;
    default: return ControlKind::Combo;
  }
}

// Judgements also list auxOffset, because EncodeField writes the derived paper type there.
std::vector<std::size_t> FieldBytes(const BlockField& field) {
  std::vector<std::size_t> bytes;
  for (std::size_t i = 0; i < field.size; ++i) bytes.push_back(field.offset + i);
  if (field.encoding == FieldEncoding::PaperJudgeM02 ||
      field.encoding == FieldEncoding::PaperJudgeM07) {
    bytes.push_back(field.auxOffset);
  }
  return bytes;
}

const std::vector<std::string>& HeatAdjustItems() {
  // Built once on first use: 21 items, -50 to 50 in steps of 5. Heat decoding searches these
  // texts.
  static const std::vector<std::string> items = [] {
    std::vector<std::string> list;
    for (int v = -50; v <= 50; v += 5) list.push_back(std::to_string(v));
    return list;
  }();
  return items;
}

std::vector<std::string> NameValueTexts(const std::vector<std::string>& list) {
  std::vector<std::string> texts;
  for (const std::string& entry : list) texts.push_back(ValueOf(entry));
  return texts;
}

std::vector<std::string> ResolveItems(const BlockField& field, const ItemEnvironment& env) {
  switch (field.source) {
    case ItemSource::None: return {};
    case ItemSource::Fixed: return {field.items.begin(), field.items.end()};
    case ItemSource::LanguageKeys: {
      std::vector<std::string> texts;
      for (std::string_view key : field.items) {
        // With no lookup function, the key itself is shown.
        texts.push_back(env.text ? env.text(key) : std::string(key));
      }
      return texts;
    }
    case ItemSource::DefaultCodePages: return DefaultCodePageList();
    case ItemSource::InternationalCharSets: return InternationalCharSetList();
    case ItemSource::SpeedList: return env.speeds;
    case ItemSource::HeatList: return HeatAdjustItems();
    case ItemSource::ProtocolList: return env.protocols;
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

std::string DecodeBlockText(ParamBlockView block, std::size_t offset, std::size_t size) {
  std::u16string text;
  for (std::size_t i = offset; i < offset + size && i < kParamBlockSize; ++i) {
    // Reading stops at the first byte below 33, which covers the zero padding, a space or a
    // control byte; a space inside the text ends it too. Each byte becomes the character of that
    // code.
    if (block[i] < 33) break;
    text.push_back(static_cast<char16_t>(block[i]));
  }
  return Utf16ToUtf8(text);
}

void EncodeBlockText(ParamBlockSpan block, std::size_t offset, std::size_t size,
                     std::string_view text) {
  const std::u16string chars = Utf8ToUtf16(TrimBlanks(text));
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char16_t c = chars[i];
    // A high surrogate followed by another unit skips its low half, so the pair yields one '?'
    // byte instead of two.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < chars.size()) ++i;  // one character, one byte
    bytes.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?'));
  }
  // Bytes past size are dropped, shorter text is zero-padded to the full width, and nothing is
  // written past byte 255.
  for (std::size_t i = 0; i < size && offset + i < kParamBlockSize; ++i) {
    block[offset + i] = i < bytes.size() ? bytes[i] : 0;
  }
}

std::string VoltageText(unsigned raw) {
  // raw 2048 gives 16.5, which lround turns into 17 (halves away from zero), shown as "1.7". raw
  // 4096 gives "3.3", and raw 0 gives "0", with no ".0".
  const long tenths = std::lround(raw * 33.0 / 4096.0);
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
  return text;
}

unsigned VoltageRaw(double volts) {
  const double raw = std::nearbyint(volts * 4096.0 / 3.3);  // default mode: halves to even
  // Clamped before the unsigned cast, so negative or huge volts do not wrap.
  return static_cast<unsigned>(std::clamp(raw, 0.0, 65535.0));
}

std::optional<unsigned> VoltageRawFromText(std::string_view text) {
  text = TrimBlanks(text);
  // Validation uses the floating parse; the digits are then read again as exact integers below.
  if (!TrimmedDecimal(text)) return std::nullopt;
  // value = n / 10^k exactly; raw = value × 4096 / 3.3 = n × 40960 / (33 × 10^k).
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  __int128 n = 0;
  __int128 scale = 1;
  bool fraction = false;
  int decimals = 0;
  for (char c : text) {
    if (c == '.') {
      fraction = true;
      continue;
    }
    // Digits are stopped after 18 decimals. n stops growing at 2^100, so n × 40960 stays within
    // __int128.
    if (fraction && ++decimals > 18) break;  // further digits cannot change the result
    if (n < (static_cast<__int128>(1) << 100)) n = n * 10 + (c - '0');
    if (fraction) scale *= 10;
  }
  // Any negative text, and zero, stores raw 0.
  if (negative || n == 0) return 0u;
  const __int128 num = n * 40960;
  const __int128 den = 33 * scale;
  __int128 q = num / den;
  const __int128 r = num % den;
  // Example "1.65": n = 165, scale = 100, num = 6758400, den = 3300, giving q = 2048 and r = 0, so
  // raw is 2048.
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;  // nearest, halves to even
  return static_cast<unsigned>(q > 65535 ? 65535 : q);
}

FieldValue DecodeField(const BlockField& field, ParamBlockView block,
                       const std::vector<std::string>& items) {
  const std::uint8_t byte = block[field.offset];
  switch (field.encoding) {
    case FieldEncoding::Index:
    case FieldEncoding::PaperJudgeM07:
      return FieldValue::Item(byte < items.size() ? byte : FirstOrNone(items));
    case FieldEncoding::Flag: return FieldValue::Item(byte != 0 ? 1 : 0);
    case FieldEncoding::Pairing: return FieldValue::Item(byte == 1 ? 1 : 0);
    case FieldEncoding::Number: return FieldValue::Edit(std::to_string(byte));
    case FieldEncoding::Length: return FieldValue::Edit(std::to_string(Word(block, field.offset) / 8));
    case FieldEncoding::Speed:
      if (byte >= 2 && byte < items.size() + 2) return FieldValue::Item(byte - 2);
      return FieldValue::Item(FirstOrNone(items));
    case FieldEncoding::Heat: {
      // Both bytes read as a signed 16-bit value. Bytes 0xF6, 0xFF give -10, which matches "-10"
      // at index 8.
      const auto value = static_cast<std::int16_t>(Word(block, field.offset));
      const int found = FindText(items, std::to_string(value));
      return FieldValue::Item(found >= 0 ? found : FirstOrNone(items));
    }
    case FieldEncoding::CodePage: {
      const std::string number = std::to_string(byte);
      // The table's name is matched without regard to case before the number fallback below.
      const std::string name = CodePageName(number);
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (EqualsNoCase(items[i], name)) return FieldValue::Item(static_cast<int>(i));
      }
      // The table's first name for a shared number may be missing from the list (67 is "CP790"
      // there, "ABICOMP" in the list): select the list's item of the same number, so a page the
      // list offers is shown as itself and written back unchanged instead of as "Default".
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (CodePageNumber(items[i]) == number) return FieldValue::Item(static_cast<int>(i));
      }
      return FieldValue::Item(FirstOrNone(items));
    }
    case FieldEncoding::Text: return FieldValue::Edit(DecodeBlockText(block, field.offset, field.size));
    case FieldEncoding::PaperJudgeM02:
      // 0 selects nothing; v - 1 below the count selects that item; larger values item 0.
      if (byte == 0) return FieldValue::Item(-1);
      if (static_cast<std::size_t>(byte - 1) < items.size()) return FieldValue::Item(byte - 1);
      return FieldValue::Item(FirstOrNone(items));
    case FieldEncoding::Voltage: return FieldValue::Edit(VoltageText(Word(block, field.offset)));
    case FieldEncoding::NamedNumber: {
      const std::string number = std::to_string(byte);
      for (const std::string& entry : items) {
        if (NameOf(entry) == number) {
          // The entry named by the byte is located first. The first entry with the same shown text
          // is then selected, so duplicate texts resolve to the earliest one.
          return FieldValue::Item(FindText(NameValueTexts(items), ValueOf(entry)));
        }
      }
      // A byte that no entry names selects nothing.
      return FieldValue::Item(-1);
    }
  }
  // Reached only for a value outside the listed enumerators.
  return {};
}

bool EncodeField(const BlockField& field, ParamBlockSpan block, const FieldValue& value,
                 const std::vector<std::string>& items) {
  const std::size_t at = field.offset;
  switch (field.encoding) {
    case FieldEncoding::Index:
      if (!ValidIndex(value.index, items)) return false;
      block[at] = static_cast<std::uint8_t>(value.index);
      return true;
    case FieldEncoding::Flag:
    case FieldEncoding::Pairing:
      if (value.index != 0 && value.index != 1) return false;
      block[at] = static_cast<std::uint8_t>(value.index);
      return true;
    case FieldEncoding::Number: {
      const auto number = ParseWhole(EmptyAsZero(value.text));
      if (!number) return false;
      // "300" against 0..255 stores 255, and "-5" stores 0.
      block[at] = static_cast<std::uint8_t>(ClampWhole(*number, RangeOf(field)));
      return true;
    }
    case FieldEncoding::Length: {
      const auto mm = ParseWhole(EmptyAsZero(value.text));
      if (!mm) return false;
      // "100" mm becomes 800 dots, stored as 0x20, 0x03.
      PutWord(block, at, static_cast<unsigned>(ClampWhole(*mm, RangeOf(field)) * 8));
      return true;
    }
    case FieldEncoding::Speed: {
      if (!ValidIndex(value.index, items)) return false;
      // The stored byte is the item's number, not its index. An item that is not a whole number is
      // refused.
      const auto speed = ParseWhole(items[value.index]);
      if (!speed) return false;
      block[at] = static_cast<std::uint8_t>(ClampWhole(*speed, {0, 255}));
      return true;
    }
    case FieldEncoding::Heat: {
      if (!ValidIndex(value.index, items)) return false;
      const auto heat = ParseWhole(items[value.index]);
      if (!heat) return false;
      // -10 stores 0xF6 then 0xFF, which DecodeField reads back as -10.
      const long long v = ClampWhole(*heat, {-256, 255});
      block[at] = static_cast<std::uint8_t>(v & 0xFF);
      block[at + 1] = v < 0 ? 255 : 0;
      return true;
    }
    case FieldEncoding::CodePage: {
      if (!ValidIndex(value.index, items)) return false;
      const auto number = ParseWhole(CodePageNumber(items[value.index]));
      // An item whose number cannot be parsed stores 0.
      block[at] = static_cast<std::uint8_t>(number.value_or(0));
      return true;
    }
    case FieldEncoding::Text:
      // Only the field's width bounds what is stored (EncodeBlockText stops there).
      EncodeBlockText(block, at, field.size, value.text);
      return true;
    case FieldEncoding::PaperJudgeM02:
      if (value.index == -1) {  // nothing selected: 59 := 0, 58 keeps its value
        block[at] = 0;
        return true;
      }
      if (!ValidIndex(value.index, items) ||
          static_cast<std::size_t>(value.index) >= kM02PaperType.size()) {
        return false;
      }
      block[at] = static_cast<std::uint8_t>(value.index + 1);
      // The derived paper type goes to auxOffset, the one byte outside offset..offset+size that
      // any encoding writes.
      block[field.auxOffset] = kM02PaperType[value.index];
      return true;
    case FieldEncoding::PaperJudgeM07:
      if (!ValidIndex(value.index, items) ||
          static_cast<std::size_t>(value.index) >= kM07PaperType.size()) {
        return false;
      }
      block[at] = static_cast<std::uint8_t>(value.index);
      block[field.auxOffset] = kM07PaperType[value.index];
      return true;
    case FieldEncoding::Voltage: {
      const auto volts = TrimmedDecimal(EmptyAsZero(value.text));
      if (!volts) return false;
      const FieldRange range = RangeOf(field);
      // Out-of-range volts are clamped and converted by floating point, so "5" with the default
      // range stores VoltageRaw(3.3). Text within the range is converted exactly from its digits.
      if (*volts < range.low || *volts > range.high) {
        PutWord(block, at, VoltageRaw(std::clamp(*volts, range.low, range.high)));
      } else {
        PutWord(block, at, VoltageRawFromText(EmptyAsZero(value.text)).value_or(0));
      }
      return true;
    }
    case FieldEncoding::NamedNumber: {
      if (!ValidIndex(value.index, items)) return false;
      // Numbers are found by shown text, so entries that share a text store the first entry's
      // number.
      const std::string shown = ValueOf(items[value.index]);
      for (const std::string& entry : items) {
        if (ValueOf(entry) == shown) {
          const auto number = ParseWhole(NameOf(entry));
          if (!number) return false;
          block[at] = static_cast<std::uint8_t>(ClampWhole(*number, {0, 255}));
          return true;
        }
      }
      return false;
    }
  }
  return false;
}

bool ShownExactly(const BlockField& field, ParamBlockView block,
                  const std::vector<std::string>& items) {
  if (KindOf(field) != ControlKind::Combo) return true;
  // The round trip runs on a copy, so the caller's block is never touched.
  ParamBlock copy;
  std::copy(block.begin(), block.end(), copy.begin());
  // A value that cannot be written back, such as -1 from an empty list, counts as not shown.
  if (!EncodeField(field, copy, DecodeField(field, block, items), items)) return false;
  // The field's own bytes; a judgement's derived paper type is not what the combo shows.
  for (std::size_t i = field.offset; i < field.offset + field.size && i < kParamBlockSize; ++i) {
    if (copy[i] != block[i]) return false;
  }
  return true;
}

std::string ShownText(const BlockField& field, const FieldValue& value,
                      const std::vector<std::string>& items) {
  switch (KindOf(field)) {
    case ControlKind::Edit: return value.text;
    case ControlKind::Radio:
    // An unset radio or check (-1) shows as empty text.
    case ControlKind::Check: return value.index < 0 ? std::string() : std::to_string(value.index);
    case ControlKind::Combo: break;
  }
  const std::vector<std::string> shown =
      field.encoding == FieldEncoding::NamedNumber ? NameValueTexts(items) : items;
  return ValidIndex(value.index, shown) ? shown[value.index] : std::string();
}

std::optional<FieldValue> ParseShownText(const BlockField& field, std::string_view text,
                                         const std::vector<std::string>& items,
                                         std::string* error) {
  auto refuse = [&](std::string reason) -> std::optional<FieldValue> {
    // The reason is written only when the caller passed somewhere to put it.
    if (error != nullptr) *error = std::move(reason);
    return std::nullopt;
  };
  switch (KindOf(field)) {
    case ControlKind::Radio:
    case ControlKind::Check:
      // Only exact "0" or "1"; blanks around them are refused.
      if (text == "0" || text == "1") return FieldValue::Item(text == "1" ? 1 : 0);
      return refuse("expected 0 or 1");
    case ControlKind::Combo: {
      const std::vector<std::string> shown =
          field.encoding == FieldEncoding::NamedNumber ? NameValueTexts(items) : items;
      int found = FindText(shown, text);
      if (found < 0) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
          if (EqualsNoCase(shown[i], text)) {
            found = static_cast<int>(i);
            break;
          }
        }
      }
      if (found >= 0) return FieldValue::Item(found);
      std::string list;
      // The error lists every item quoted and comma-separated, e.g. expected one of "a", "b".
      for (const std::string& item : shown) list += (list.empty() ? "\"" : ", \"") + item + "\"";
      return refuse("expected one of " + list);
    }
    case ControlKind::Edit: break;
  }
  const FieldRange range = RangeOf(field);
  auto rangeText = [&] {
    auto format = [](double v) {
      // Whole bounds print as integers and others with one decimal, so the default voltage range
      // reads "0-3.3".
      return v == std::floor(v) ? std::to_string(static_cast<long long>(v)) : VoltageText(VoltageRaw(v));
    };
    return format(range.low) + "-" + format(range.high);
  };
  switch (field.encoding) {
    case FieldEncoding::Number:
    case FieldEncoding::Length: {
      // No EmptyAsZero here, so empty typed text is refused. A valid number is normalised, so "
      // +007 " becomes "7".
      const auto number = ParseWhole(text);
      if (!number) return refuse("expected a whole number");
      if (*number < range.low || *number > range.high) return refuse("expected " + rangeText());
      return FieldValue::Edit(std::to_string(*number));
    }
    case FieldEncoding::Voltage: {
      const auto volts = TrimmedDecimal(text);
      if (!volts) return refuse("expected a decimal number");
      if (*volts < range.low || *volts > range.high) return refuse("expected " + rangeText());
      // The trimmed typed text is kept, so EncodeField can convert it exactly with
      // VoltageRawFromText.
      return FieldValue::Edit(std::string(TrimBlanks(text)));
    }
    default: {
      std::size_t limit = field.size;
      // The limit is the smaller of the field width and maxChars. It is counted in UTF-16 units
      // after trimming.
      if (field.maxChars != 0) limit = std::min(limit, field.maxChars);
      if (CharCount(TrimBlanks(text)) > limit) {
        return refuse("at most " + std::to_string(limit) + " characters");
      }
      return FieldValue::Edit(std::string(TrimBlanks(text)));
    }
  }
}

}  // namespace tarq
