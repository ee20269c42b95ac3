// PrtLangDll: our optional language library. It supplies the texts of Korean (1042), German (7),
// Italian (1040) and French (1036) from its data file "PrtLangTexts.ini" beside the library, and
// answers every other section from the program's language file (whose full path the program
// hands over with LangSetLanguageFN_FullName). A key its own languages lack is answered with the
// English (1033) text of the program's language file, so no caption stays empty.
//
// Entry points (C linkage, UTF-16 text):
//   void LangInit(); void LangUnInit();
//   void LangSetLanguageID(const char16_t* languageId);
//   void LangSetLanguageFN_FullName(const char16_t* languageFilePath);
//   int32_t LangReadIni(const char16_t* fileName, const char16_t* section, const char16_t* key,
//                       char16_t* out, int32_t outUnits);
// LangReadIni writes at most outUnits - 1 units and a terminating zero, and returns the number
// of units written (0 for an unknown key).
#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

// extern "C" keeps the entry-point names unmangled so the host finds them by their plain names,
// and default visibility keeps them exported even when the library is built with hidden symbols.
#define LANG_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Section = std::map<std::string, std::string>;  // lower-case key -> value (first wins)
using Document = std::map<std::string, Section>;     // lower-case section -> keys

// Guards every global below; each exported function takes it before it touches any of them.
std::mutex gMutex;
Document gOwnTexts;
bool gInitialised = false;
std::string gLanguageId;
std::string gLanguageFilePath;
// Parsed files, kept until the language-file path changes or LangUnInit clears them; an edited
// file is not read again before then.
std::map<std::string, Document> gFileCache;  // language files read so far, by full path

// Section names are matched against these exactly, before any lower-casing.
constexpr std::string_view kOwnLanguages[] = {"1042", "7", "1040", "1036"};

// ASCII only: bytes of UTF-8 multi-byte sequences are all 0x80 or above and pass unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An all-blank text gives an empty view; "  a b \r" gives "a b".
std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Example: U+00E9 takes the two-byte branch, 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Reads up to limit units or to the first zero unit. A high surrogate followed by a low one inside
// the limit joins into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
// Any other surrogate becomes U+FFFD.
std::string FromUtf16(const char16_t* text, std::size_t limit) {
  std::string out;
  if (text == nullptr) return out;
  for (std::size_t i = 0; i < limit && text[i] != 0; ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < limit && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// The lead byte chooses the sequence length, and continuation bytes are masked to their low six
// bits without a check of their top bits. A stray byte, or a sequence cut short at the end, gives
// U+FFFD and advances one byte.
std::u16string ToUtf16(std::string_view utf8) {
  std::u16string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0xFFFD;
    std::size_t length = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
      cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
      length = 2;
    } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
      cp = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
      length = 3;
    } else if ((c >> 3) == 0x1E && i + 3 < utf8.size()) {
      cp = ((c & 0x07) << 18) | ((utf8[i + 1] & 0x3F) << 12) | ((utf8[i + 2] & 0x3F) << 6) |
           (utf8[i + 3] & 0x3F);
      length = 4;
    }
    i += length;
    // Split into a surrogate pair: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D = D83D and
    // 0xDC00 + 0x200 = DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// File bytes as UTF-8: a UTF-8 mark is dropped, UTF-16LE with its mark is converted.
std::string DecodeFile(const std::string& bytes) {
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return bytes.substr(3);
  // Units are paired little-endian after the FF FE mark, and an odd last byte is dropped. Any
  // other content, including UTF-16 without this mark, is returned unchanged and read as UTF-8.
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    std::u16string wide;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      wide += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                    (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    // FromUtf16 stops at a zero unit, so the text ends at the first NUL in the file.
    return FromUtf16(wide.c_str(), wide.size());
  }
  return bytes;
}

// A file that cannot be opened gives an empty document, so every lookup in it yields an empty
// string. Lines before the first section, lines without "=" and lines starting with ";" are
// skipped. A repeated section header returns to the same section, and a repeated key keeps its
// first value.
Document ParseIni(const std::string& path) {
  Document document;
  std::ifstream in(path, std::ios::binary);
  if (!in) return document;
  const std::string text = DecodeFile(std::string(std::istreambuf_iterator<char>(in), {}));
  Section* current = nullptr;
  std::size_t pos = 0;
  // The loop runs while pos <= size, so a last line without a newline is still read; setting pos
  // to size + 1 ends it.
  while (pos <= text.size()) {
    const auto end = text.find('\n', pos);
    const std::string_view line =
        Trim(std::string_view(text).substr(pos, end == std::string::npos ? std::string::npos
                                                                          : end - pos));
    pos = end == std::string::npos ? text.size() + 1 : end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const auto close = line.find(']');
      if (close == std::string_view::npos) continue;
      // "[1042]" has close = 5, so substr(1, 4) gives "1042". A header without "]" is skipped, and
      // the keys after it go on into the previous section.
      current = &document[Lower(Trim(line.substr(1, close - 1)))];
      continue;
    }
    const auto equals = line.find('=');
    if (current == nullptr || equals == std::string_view::npos) continue;
    std::string_view value = Trim(line.substr(equals + 1));
    // Quotes are removed only when both ends carry the same mark, after trimming, so spaces inside
    // the quotes are kept.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    current->emplace(Lower(Trim(line.substr(0, equals))), std::string(value));
  }
  return document;
}

// A missing section, a missing key and an empty value all return an empty string; LangReadIni
// treats all three as "no text".
std::string Lookup(const Document& document, std::string_view section, std::string_view key) {
  const auto s = document.find(Lower(section));
  if (s == document.end()) return {};
  const auto k = s->second.find(Lower(key));
  return k == s->second.end() ? std::string() : k->second;
}

// dladdr on a function of this library gives the path of the loaded library file; the folder keeps
// its trailing slash. On failure the result is empty, and the data file is then opened by its bare
// name from the working folder.
std::string LibraryFolder() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  const std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool IsOwnLanguage(std::string_view section) {
  for (auto id : kOwnLanguages) {
    if (section == id) return true;
  }
  return false;
}

// The program's language file named fileName, in the folder of the file handed over.
const Document& LanguageFile(const std::string& fileName) {
  static const Document kEmpty;
  if (gLanguageFilePath.empty() || fileName.empty() || fileName.find('/') != std::string::npos) {
    return kEmpty;
  }
  const auto slash = gLanguageFilePath.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : gLanguageFilePath.substr(0, slash + 1);
  const std::string path = folder + fileName;
  auto it = gFileCache.find(path);
  // A file that is missing is cached as an empty document too, and is not tried again until the
  // cache is cleared.
  if (it == gFileCache.end()) it = gFileCache.emplace(path, ParseIni(path)).first;
  return it->second;
}

// LangReadIni calls this as well, so texts can be read even if LangInit was never called.
void EnsureInitialised() {
  if (gInitialised) return;
  gOwnTexts = ParseIni(LibraryFolder() + "PrtLangTexts.ini");
  gInitialised = true;
}

}  // namespace

LANG_EXPORT void LangInit() {
  std::lock_guard lock(gMutex);
  // Clearing the flag makes LangInit read the data file again and replace the old texts.
  gInitialised = false;
  EnsureInitialised();
}

LANG_EXPORT void LangUnInit() {
  std::lock_guard lock(gMutex);
  gOwnTexts.clear();
  gFileCache.clear();
  gInitialised = false;
}

LANG_EXPORT void LangSetLanguageID(const char16_t* languageId) {
  std::lock_guard lock(gMutex);
  gLanguageId = FromUtf16(languageId, 255);
}

LANG_EXPORT void LangSetLanguageFN_FullName(const char16_t* languageFilePath) {
  std::lock_guard lock(gMutex);
  gLanguageFilePath = FromUtf16(languageFilePath, 4096);
  gFileCache.clear();
}

LANG_EXPORT std::int32_t LangReadIni(const char16_t* fileName, const char16_t* section,
                                     const char16_t* key, char16_t* out, std::int32_t outUnits) {
  // This returns before taking the lock, and on every later path out[0] has been set, so the
  // caller always gets a terminated string.
  if (out == nullptr || outUnits <= 0) return 0;
  out[0] = 0;
  std::lock_guard lock(gMutex);
  EnsureInitialised();
  const std::string file = FromUtf16(fileName, 255);
  const std::string sectionText = FromUtf16(section, 255);
  const std::string keyText = FromUtf16(key, 255);
  std::string value;
  // Own languages take the data file's text and fall back to section 1033 of the program's file;
  // every other section is read from the program's file as it stands.
  if (IsOwnLanguage(sectionText)) {
    value = Lookup(gOwnTexts, sectionText, keyText);
    if (value.empty()) value = Lookup(LanguageFile(file), "1033", keyText);
  } else {
    value = Lookup(LanguageFile(file), sectionText, keyText);
  }
  const std::u16string wide = ToUtf16(value);
  std::int32_t written = 0;
  // Example: outUnits = 4 and "abcdef" write "abc", put the zero at out[3] and return 3. A cut can
  // fall between the two halves of a surrogate pair.
  while (written + 1 < outUnits && static_cast<std::size_t>(written) < wide.size()) {
    out[written] = wide[static_cast<std::size_t>(written)];
    ++written;
  }
  out[written] = 0;
  return written;
}
