// The optional language library "PrtDll/PrtLangDll.so".
//
// Loaded at main window creation when the file exists, released at shutdown. Every entry point is
// looked up by name; a missing library or entry point makes its call do nothing (a text result is
// then empty). Text arguments are zero-terminated UTF-16.
//
// Entry point types (C linkage):
//   void LangInit(); void LangUnInit();
//   void LangSetLanguageID(const char16_t* languageId);
//   void LangSetLanguageFN_FullName(const char16_t* languageFilePath);
//   int32_t LangReadIni(const char16_t* fileName, const char16_t* section, const char16_t* key255,
//                       char16_t* out255, int32_t outUnits);
// LangReadIni gets the key copied into a buffer of 255 units and an output buffer of 255 units,
// zeroed before the call; its text is read up to the first zero unit. Its result is not used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/DynamicLibrary.h"

namespace tarq {

inline constexpr const char* kLanguageLibraryPath = "PrtDll/PrtLangDll.so";

class LanguageLibrary {
 public:
  static LanguageLibrary& Instance();

  // Loads programFolder + "PrtDll/PrtLangDll.so" when it exists; false when absent.
  bool Load(const std::string& programFolder);
  // Loads a library from a full path (tests).
  bool LoadFile(const std::string& path);
  void Release();
  bool IsLoaded() const { return library_.IsLoaded(); }
  // True when the library is loaded and provides "LangReadIni".
  bool HasReadIni() const;

  void LangInit();
  void LangUnInit();
  void SetLanguageId(std::string_view languageId);
  void SetLanguageFileFullName(std::string_view path);
  // The library's text for (file name, section, key); empty without the entry point.
  std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key);

 private:
  void CallVoid(const char* entry);
  void CallText(const char* entry, std::string_view text);

  DynamicLibrary library_;
};

}  // namespace tarq
