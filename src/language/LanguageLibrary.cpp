/*
 * Wraps the optional language library in one instance created on first use. Each call looks its
 * entry point up by name at call time, so calls made before Load or after Release do nothing. Text
 * arguments arrive as UTF-8 and are converted to UTF-16 for the library, and ReadIni converts the
 * library's fixed output buffer back to a string.
 */
#include "language/LanguageLibrary.h"

#include <algorithm>
#include <array>

#include "core/CommandLibrary.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

using VoidFn = void (*)();
using TextFn = void (*)(const char16_t*);
using ReadIniFn = std::int32_t (*)(const char16_t*, const char16_t*, const char16_t*, char16_t*,
                                   std::int32_t);
using TextBuffer = std::array<char16_t, kLibraryTextBufferUnits>;

}  // namespace

LanguageLibrary& LanguageLibrary::Instance() {
  static LanguageLibrary instance;
  return instance;
}

bool LanguageLibrary::Load(const std::string& programFolder) {
  // Joined without a separator, so programFolder is expected to end with one.
  return library_.Load(programFolder + kLanguageLibraryPath);
}

bool LanguageLibrary::LoadFile(const std::string& path) { return library_.Load(path); }

void LanguageLibrary::Release() { library_.Release(); }

bool LanguageLibrary::HasReadIni() const { return library_.Symbol("LangReadIni") != nullptr; }

void LanguageLibrary::CallVoid(const char* entry) {
  // Looked up on every call rather than cached, so a library loaded or released in between is
  // picked up.
  if (auto fn = library_.Entry<VoidFn>(entry)) fn();
}

void LanguageLibrary::CallText(const char* entry, std::string_view text) {
  if (auto fn = library_.Entry<TextFn>(entry)) {
    // The converted string lives until fn returns, keeping the pointer valid for the whole call.
    const std::u16string wide = Utf8ToUtf16(text);
    fn(wide.c_str());
  }
}

void LanguageLibrary::LangInit() { CallVoid("LangInit"); }
void LanguageLibrary::LangUnInit() { CallVoid("LangUnInit"); }

void LanguageLibrary::SetLanguageId(std::string_view languageId) {
  CallText("LangSetLanguageID", languageId);
}

void LanguageLibrary::SetLanguageFileFullName(std::string_view path) {
  CallText("LangSetLanguageFN_FullName", path);
}

std::string LanguageLibrary::ReadIni(std::string_view fileName, std::string_view section,
                                     std::string_view key) {
  auto fn = library_.Entry<ReadIniFn>("LangReadIni");
  if (!fn) return {};
  const std::u16string wideFile = Utf8ToUtf16(fileName);
  const std::u16string wideSection = Utf8ToUtf16(section);
  // The key travels in a 255-unit buffer; a longer key is cut so the buffer stays terminated.
  TextBuffer keyBuffer{};
  const std::u16string wideKey = Utf8ToUtf16(key);
  // Copies at most size-1 units, so a 300-unit key keeps its first 254 units and the
  // zero-initialised last unit terminates it.
  std::copy_n(wideKey.begin(), std::min(wideKey.size(), keyBuffer.size() - 1), keyBuffer.begin());
  // Zeroed so that a library writing nothing yields empty text.
  TextBuffer out{};
  fn(wideFile.c_str(), wideSection.c_str(), keyBuffer.data(), out.data(),
     static_cast<std::int32_t>(out.size()));
  // The library's int32 result is discarded; the text is read from the buffer up to its first zero
  // unit.
  return ReadLibraryBuffer(out.data());
}

}  // namespace tarq
