// INI files with the semantics of Windows private-profile files.
//
// - "[name]" starts a section; "key=value" lines belong to the section above them.
// - Section and key names are compared without regard to (ASCII) case; the first match wins,
//   both for a section that appears twice and for a key that appears twice in a section.
// - A line whose first non-blank character is ";" is a comment.
// - A value is everything after the first "=", blanks around it trimmed, one pair of enclosing
//   quotes ('' or "") removed; nothing inside a value is treated as a comment.
// - A missing file, section or key reads as empty text; a file that cannot be read is no error.
// - Writing a key changes only that key's line (or adds one); every other line stays as it was,
//   and the file keeps its encoding and line ends.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/TextFile.h"

namespace tarq {

class IniDocument {
 public:
  IniDocument() = default;

  // Parses decoded file text (UTF-8).
  static IniDocument Parse(std::string_view utf8Text, TextEncoding encoding = TextEncoding::Utf8);

  std::optional<std::string> Value(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  bool HasKey(std::string_view section, std::string_view key) const;
  // Key/value pairs of the first section with that name, in file order (duplicates included).
  std::vector<std::pair<std::string, std::string>> SectionEntries(std::string_view section) const;
  std::vector<std::string> SectionNames() const;

  // Sets a key: replaces the first matching key line of the first matching section, or appends a
  // key line after the section's last entry, or appends a new section at the end.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The document as file bytes, in its encoding and line-end style.
  std::string Serialize() const;

 private:
  enum class LineKind { Other, Comment, Section, Entry };
  struct Line {
    std::string raw;     // the line as read, without its line end
    LineKind kind = LineKind::Other;
    std::string name;    // section name or key name (trimmed)
    std::string value;   // entry value (trimmed, quotes removed)
  };

  static Line ParseLine(std::string raw);
  // Index of the first line of the first section named so; npos when none.
  size_t FindSection(std::string_view section) const;
  size_t SectionEnd(size_t sectionLine) const;

  std::vector<Line> lines_;
  TextEncoding encoding_ = TextEncoding::Utf8;
  std::string eol_ = "\r\n";
  bool finalEol_ = true;
};

// Reads one value; empty text when the file, section or key is missing.
std::string IniRead(const std::filesystem::path& file, std::string_view section,
                    std::string_view key);

// True when the file has the section and the section has the key (even with an empty value).
bool IniHasKey(const std::filesystem::path& file, std::string_view section, std::string_view key);

// Loads a file as a document (an empty document when it is missing or unreadable).
IniDocument IniLoad(const std::filesystem::path& file);

// Writes one value, keeping the rest of the file; creates the file when missing.
// Returns false when the file cannot be written (the old file is then unchanged).
bool IniWrite(const std::filesystem::path& file, std::string_view section, std::string_view key,
              std::string_view value);

// Drops cached parsed files (tests that rewrite files under the same second use it).
void IniClearCache();

}  // namespace tarq
