/*
 * Parses INI text into a list of lines that keeps each raw line, so look-ups answer from the
 * parsed names and values while a write changes one line and Serialize rebuilds every other line
 * as it was read. The read helpers go through LoadCached, which reuses a parsed document while the
 * file's size, inode and modification time stay the same. IniWrite instead parses the file fresh,
 * calls Set, writes through WriteFileAtomic and drops the cache entry so the next read parses
 * again. One mutex guards the cache; reading and parsing happen outside it.
 */
#include "core/IniFile.h"

#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>

namespace tarq {

namespace {

// Removes only a matching pair: 'abc' gives abc, but 'abc" and a lone ' stay as they are.
std::string StripQuotes(std::string_view value) {
  if (value.size() >= 2) {
    const char first = value.front();
    if ((first == '"' || first == '\'') && value.back() == first) {
      return std::string(value.substr(1, value.size() - 2));
    }
  }
  return std::string(value);
}

// Parsed files are cached by path and file identity (size, modification time, inode), so the
// many look-ups of language and catalog texts do not reparse a file each time.
struct CacheEntry {
  off_t size = 0;
  timespec mtime{};
  ino_t inode = 0;
  std::shared_ptr<const IniDocument> document;
};

std::mutex gCacheMutex;
std::map<std::string, CacheEntry> gCache;

// Returns null for a path that is missing, is not a regular file, or whose text cannot be read.
// Two threads that miss at the same time both parse, and the entry stored last is the one kept.
std::shared_ptr<const IniDocument> LoadCached(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return nullptr;
  }
  const std::string key = file.string();
  {
    std::lock_guard lock(gCacheMutex);
    auto it = gCache.find(key);
    // A hit needs size, inode and the nanosecond modification time to agree; a replaced file with
    // another inode misses even when size and time match.
    if (it != gCache.end() && it->second.size == st.st_size && it->second.inode == st.st_ino &&
        it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
      return it->second.document;
    }
  }
  auto decoded = ReadTextFile(file);
  if (!decoded) return nullptr;
  // Decoding and parsing run without the lock, so other look-ups are not held up by a large file.
  auto doc = std::make_shared<const IniDocument>(IniDocument::Parse(decoded->utf8, decoded->encoding));
  std::lock_guard lock(gCacheMutex);
  gCache[key] = CacheEntry{st.st_size, st.st_mtim, st.st_ino, doc};
  return doc;
}

}  // namespace

// Classifies by the trimmed text: "  [ Fonts ]" is a Section named Fonts, and ' size = "12" ' is
// an Entry size with value 12. A line without "=" is an Entry with an empty value, and a "["
// without "]" takes the rest of the line as its name.
IniDocument::Line IniDocument::ParseLine(std::string raw) {
  Line line;
  line.raw = std::move(raw);
  const std::string_view trimmed = TrimBlanks(line.raw);
  if (trimmed.empty()) {
    line.kind = LineKind::Other;
  } else if (trimmed.front() == ';') {
    line.kind = LineKind::Comment;
  } else if (trimmed.front() == '[') {
    const auto close = trimmed.find(']');
    line.kind = LineKind::Section;
    line.name = std::string(TrimBlanks(
        close == std::string_view::npos ? trimmed.substr(1) : trimmed.substr(1, close - 1)));
  } else {
    const auto eq = trimmed.find('=');
    line.kind = LineKind::Entry;
    if (eq == std::string_view::npos) {
      line.name = std::string(trimmed);
    } else {
      line.name = std::string(TrimBlanks(trimmed.substr(0, eq)));
      line.value = StripQuotes(TrimBlanks(trimmed.substr(eq + 1)));
    }
  }
  return line;
}

IniDocument IniDocument::Parse(std::string_view text, TextEncoding encoding) {
  IniDocument doc;
  doc.encoding_ = encoding;
  // The line-end style comes from the first line only; text without any newline keeps the default
  // "\r\n".
  const auto firstLf = text.find('\n');
  if (firstLf != std::string_view::npos) {
    doc.eol_ = (firstLf > 0 && text[firstLf - 1] == '\r') ? "\r\n" : "\n";
  }
  // Remembers whether the text ended with a newline, so Serialize neither adds nor drops one.
  doc.finalEol_ = text.empty() || text.back() == '\n';
  size_t pos = 0;
  // Text that ends in "\n" gives no empty last line: "a=1\n" yields one line, because pos then
  // reaches the end.
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    std::string_view raw =
        end == std::string_view::npos ? text.substr(pos) : text.substr(pos, end - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    doc.lines_.push_back(ParseLine(std::string(raw)));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return doc;
}

size_t IniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::Section && EqualsNoCase(lines_[i].name, section)) return i;
  }
  return std::string::npos;
}

// Returns the index of the next section line, or the line count, so the lines between belong to
// this section.
size_t IniDocument::SectionEnd(size_t sectionLine) const {
  size_t i = sectionLine + 1;
  while (i < lines_.size() && lines_[i].kind != LineKind::Section) ++i;
  return i;
}

// Searches only the first section with that name; a key that appears only in a later duplicate
// section is not found.
std::optional<std::string> IniDocument::Value(std::string_view section, std::string_view key) const {
  const size_t start = FindSection(section);
  if (start == std::string::npos) return std::nullopt;
  const size_t end = SectionEnd(start);
  for (size_t i = start + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::Entry && EqualsNoCase(lines_[i].name, key)) {
      return lines_[i].value;
    }
  }
  return std::nullopt;
}

bool IniDocument::HasSection(std::string_view section) const {
  return FindSection(section) != std::string::npos;
}

bool IniDocument::HasKey(std::string_view section, std::string_view key) const {
  return Value(section, key).has_value();
}

std::vector<std::pair<std::string, std::string>> IniDocument::SectionEntries(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const size_t start = FindSection(section);
  if (start == std::string::npos) return entries;
  const size_t end = SectionEnd(start);
  for (size_t i = start + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::Entry) entries.emplace_back(lines_[i].name, lines_[i].value);
  }
  return entries;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& line : lines_) {
    if (line.kind == LineKind::Section) names.push_back(line.name);
  }
  return names;
}

// The new line is written as key=value with no blanks or quotes added; a value with enclosing
// quotes or outer blanks reads back with them stripped.
void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string raw = std::string(key) + "=" + std::string(value);
  const size_t start = FindSection(section);
  if (start == std::string::npos) {
    // A new section goes at the end, separated from the text above it by one blank line.
    if (!lines_.empty() && !TrimBlanks(lines_.back().raw).empty()) {
      lines_.push_back(ParseLine(""));
    }
    lines_.push_back(ParseLine("[" + std::string(section) + "]"));
    lines_.push_back(ParseLine(raw));
    finalEol_ = true;
    return;
  }
  const size_t end = SectionEnd(start);
  // Comments count as well as entries, so trailing blank lines stay after the new key: with [A],
  // x=1, blank, [B], setting y in A inserts y=2 right after x=1.
  size_t lastEntry = start;
  for (size_t i = start + 1; i < end; ++i) {
    if (lines_[i].kind == LineKind::Entry) {
      if (EqualsNoCase(lines_[i].name, key)) {
        lines_[i] = ParseLine(raw);
        return;
      }
      lastEntry = i;
    } else if (lines_[i].kind == LineKind::Comment) {
      lastEntry = i;
    }
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastEntry + 1), ParseLine(raw));
  // When the key becomes the last line, the file is made to end with a line end: "[S]\r\nx=1" with
  // y set becomes "[S]\r\nx=1\r\ny=2\r\n".
  if (lastEntry + 2 == lines_.size()) finalEol_ = true;
}

// Puts eol_ between lines and after the last one only when finalEol_ is set, then re-encodes the
// text into the document's encoding.
std::string IniDocument::Serialize() const {
  std::string text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    text += lines_[i].raw;
    if (i + 1 < lines_.size() || finalEol_) text += eol_;
  }
  return EncodeText(text, encoding_);
}

// Returns a copy, so a caller can call Set without changing the document shared in the cache.
IniDocument IniLoad(const std::filesystem::path& file) {
  auto doc = LoadCached(file);
  return doc ? *doc : IniDocument{};
}

std::string IniRead(const std::filesystem::path& file, std::string_view section,
                    std::string_view key) {
  auto doc = LoadCached(file);
  if (!doc) return {};
  return doc->Value(section, key).value_or(std::string{});
}

bool IniHasKey(const std::filesystem::path& file, std::string_view section, std::string_view key) {
  auto doc = LoadCached(file);
  return doc != nullptr && doc->HasKey(section, key);
}

// Reads the file directly instead of through the cache, so the edit starts from the current
// contents; a missing or unreadable file starts from an empty document.
bool IniWrite(const std::filesystem::path& file, std::string_view section, std::string_view key,
              std::string_view value) {
  IniDocument doc;
  if (auto decoded = ReadTextFile(file)) {
    doc = IniDocument::Parse(decoded->utf8, decoded->encoding);
  }
  doc.Set(section, key, value);
  const bool ok = WriteFileAtomic(file, doc.Serialize());
  if (ok) {
    std::lock_guard lock(gCacheMutex);
    // Only a successful write drops the entry; after a failure the cached document still matches
    // the unchanged file.
    gCache.erase(file.string());
  }
  return ok;
}

void IniClearCache() {
  std::lock_guard lock(gCacheMutex);
  gCache.clear();
}

}  // namespace tarq
