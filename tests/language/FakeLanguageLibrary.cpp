// A stand-in for the optional language library that records every call in the file named by
// TARQ_FAKE_LANG_LOG and answers LangReadIni with "lib[section]key". Built twice: once complete,
// once without LangReadIni (FAKE_LANG_NO_READINI).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Narrow(const char16_t* text, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; text != nullptr && i < limit && text[i] != 0; ++i) {
    out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  }
  return out;
}

void Log(const std::string& line) {
  const char* path = std::getenv("TARQ_FAKE_LANG_LOG");
  if (path == nullptr) return;
  std::ofstream(path, std::ios::app) << line << "\n";
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void LangInit() { Log("LangInit"); }
__attribute__((visibility("default"))) void LangUnInit() { Log("LangUnInit"); }

__attribute__((visibility("default"))) void LangSetLanguageID(const char16_t* id) {
  Log("LangSetLanguageID:" + Narrow(id, 255));
}

__attribute__((visibility("default"))) void LangSetLanguageFN_FullName(const char16_t* path) {
  Log("LangSetLanguageFN_FullName:" + Narrow(path, 4096));
}

#ifndef FAKE_LANG_NO_READINI
// Checks the buffer contract: the key buffer has 255 units with zeros after the key (reading all
// of them would trip the address sanitizer if it were shorter), the output buffer is zeroed.
__attribute__((visibility("default"))) std::int32_t LangReadIni(const char16_t* file,
                                                                const char16_t* section,
                                                                const char16_t* key,
                                                                char16_t* out, std::int32_t units) {
  bool keyBufferOk = true;
  std::size_t keyLength = 0;
  while (keyLength < 255 && key[keyLength] != 0) ++keyLength;
  if (keyLength >= 255) keyBufferOk = false;
  for (std::size_t i = keyLength; i < 255; ++i) {
    if (key[i] != 0) keyBufferOk = false;
  }
  bool zeroed = true;
  for (std::int32_t i = 0; i < units; ++i) {
    if (out[i] != 0) zeroed = false;
  }
  const std::string answer = "lib[" + Narrow(section, 255) + "]" + Narrow(key, 255);
  const char* logAll = std::getenv("TARQ_FAKE_LANG_LOG_READS");
  if (logAll != nullptr) {
    Log("LangReadIni:" + Narrow(file, 255) + "|" + Narrow(section, 255) + "|" + Narrow(key, 255) +
        "|units=" + std::to_string(units) + "|zeroed=" + (zeroed ? "1" : "0") +
        "|keybuffer=" + (keyBufferOk ? "ok" : "bad") + "|keylength=" + std::to_string(keyLength));
  }
  std::int32_t i = 0;
  for (; i + 1 < units && static_cast<std::size_t>(i) < answer.size(); ++i) out[i] = answer[i];
  return i;
}
#endif
}
