// What the printer stores: memories and prefixes, the list reply, the stored-name rule and the
// free-space line.
#include "download/StoredFiles.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "core/Latin1.h"
#include "core/Settings.h"

namespace tarq {

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The code points of a UTF-8 name; a byte that starts no valid sequence counts as one
// character that no stored name may hold.
std::vector<char32_t> CodePoints(std::string_view text) {
  constexpr char32_t kInvalid = 0xFFFD;
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
      points.push_back(kInvalid);
      ++i;
      continue;
    }
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) valid = false;
      point = (point << 6) | (next & 0x3F);
    }
    // An overlong form ("C1 81" for "A"), a surrogate or a point past U+10FFFF is no character.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (point < kLeast[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF)) {
      valid = false;
    }
    if (!valid) {
      points.push_back(kInvalid);
      ++i;
      continue;
    }
    points.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

// The reply text as a number rounded to a whole one; nullopt when it is not a number.
std::optional<long long> WholeNumber(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n' || text.back() == '\0')) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Digits with at most one decimal point, and at least one digit; no exponents or words.
  bool digit = false;
  int points = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.') {
      ++points;
    } else if (!(c == '-' && i == 0)) {
      return std::nullopt;
    }
  }
  if (!digit || points > 1) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (std::fabs(value) > 9.0e18) return std::nullopt;
  return std::llround(value);
}

}  // namespace

std::string_view StoragePrefix(StorageMemory memory) {
  return memory == StorageMemory::Ram ? kRamPrefix : kFlashPrefix;
}

std::string MemoryItemText(StorageMemory memory) {
  return LookupText(memory == StorageMemory::Ram ? "FormDLFile_cmbLakeBoart1"
                                                 : "FormDLFile_cmbLakeBoart2");
}

std::string_view UsedCapacityKey(StorageMemory memory) {
  return memory == StorageMemory::Ram ? "use_capacity_ram" : "use_capacity";
}

std::string_view RemainingCapacityKey(StorageMemory memory) {
  return memory == StorageMemory::Ram ? "remain_capacity_ram" : "remain_capacity";
}

std::string StoredFile::StoredName() const { return std::string(StoragePrefix(memory)) + name; }

std::vector<StoredFile> ParseStoredList(std::string_view reply) {
  std::vector<StoredFile> files;
  for (const std::string& entry : SplitText(reply, ",")) {
    if (entry.empty()) continue;
    StoredFile file;
    file.memory = entry.front() == 'R' ? StorageMemory::Ram : StorageMemory::Flash;
    file.name = entry.size() > 2 ? entry.substr(2) : std::string();
    files.push_back(std::move(file));
  }
  return files;
}

StorageMemory MemoryFromItemText(std::string_view itemText) {
  return itemText == MemoryItemText(StorageMemory::Ram) ? StorageMemory::Ram
                                                        : StorageMemory::Flash;
}

std::string CheckDownloadFileName(std::string_view fileName) {
  const std::vector<char32_t> points = CodePoints(fileName);
  // A refusal is never empty, also when the language file lacks its text.
  auto refusal = [](std::string_view key) {
    std::string text = LookupText(key);
    return text.empty() ? std::string(key) : text;
  };
  if (points.size() > 32) {
    std::string text = refusal("_Err_FileNameLength");
    ReplaceAll(text, "{0}", "33");
    return text;
  }
  for (char32_t point : points) {
    if (point == U' ' || point > 0xFF) return refusal("msgASCIIFileName");
  }
  // The name goes between double quotes in the printer's commands and is a file name there:
  // a control character or a quote would end the command, a separator would name a folder.
  for (char32_t point : points) {
    const bool control = point < 0x20 || (point >= 0x7F && point <= 0x9F);
    if (control || point == U'"' || point == U'/' || point == U'\\') {
      return refusal("msgFileNameCharacters");
    }
  }
  return {};
}

std::string StoredNameBytes(std::string_view utf8Name) {
  std::string bytes;
  for (char32_t point : CodePoints(utf8Name)) bytes += point <= 0xFF ? static_cast<char>(point) : '?';
  return bytes;
}

std::string StoredNameText(std::string_view latin1Bytes) { return Latin1ToUtf8(latin1Bytes); }

std::string GrfStoredName(std::string_view fileName) {
  const std::size_t keep = fileName.size() >= 3 ? fileName.size() - 3 : 0;
  return std::string(fileName.substr(0, keep)) + "GRF";
}

std::optional<long long> CapacityBytes(std::string_view replyText) { return WholeNumber(replyText); }

std::string FormatCapacity(std::string_view replyText, std::string_view groupSeparator) {
  const std::optional<long long> value = CapacityBytes(replyText);
  if (!value) return {};
  const bool negative = *value < 0;
  const std::string digits = std::to_string(negative ? -*value : *value);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += groupSeparator;
    text += digits[i];
  }
  return negative ? "-" + text : text;
}

std::string FreeSpaceLine(std::string_view remainingReply, std::string_view usedReply,
                          std::string_view groupSeparator) {
  std::string line = LookupText("FormDLF_SpaceInfo");
  ReplaceAll(line, "{0}", FormatCapacity(remainingReply, groupSeparator));
  ReplaceAll(line, "{1}", FormatCapacity(usedReply, groupSeparator));
  return line;
}

}  // namespace tarq
