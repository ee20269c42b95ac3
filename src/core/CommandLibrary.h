// The optional command library "PrtDll/PrtCommandsDll.so".
//
// Loaded at main window creation when the file exists. Every entry point is looked up by name;
// a missing library or entry point makes the call do nothing, with an empty, false or 0 result.
// Text arguments are zero-terminated UTF-16; text results come back in a caller buffer of 255
// UTF-16 units, zeroed before the call and read up to its first zero.
//
// Entry point types (C linkage):
//   void CmdsInit(); void CmdsUnInit();
//   void Cmds_SetIsDebug(int32_t);
//   void Cmds_SetBaseDbgPath(const char16_t*); void Cmds_SetLogFile(const char16_t*);
//   void Cmds_SetToolType(const char16_t*); void Cmds_SetOemCo(const char16_t*);
//   void Cmds_TrySetAppToReady(); uint8_t Cmds_GetAppIsReady();
//   void Cmds_SetPrinterDefName(const char16_t*); void Cmds_SetPrinterBasName(const char16_t*);
//   void Cmds_DoAfterInitPara_SetPermission();
//   uint8_t Cmds_TransformPrtName(const char16_t* in, char16_t* out255);
//   uint8_t Cmds_TransformPrtMapModel(const char16_t* in, char16_t* out255);
//   int32_t Cmds_GetPermissionByNo(const char16_t* number, uint8_t* flag, char16_t* out255);
//   uint8_t Cmds_ShowForm(const char16_t* formName);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/DynamicLibrary.h"

namespace tarq {

inline constexpr const char* kCommandLibraryPath = "PrtDll/PrtCommandsDll.so";
inline constexpr std::size_t kLibraryTextBufferUnits = 255;

class CommandLibrary {
 public:
  static CommandLibrary& Instance();

  // Loads ProgramFolder + "PrtDll/PrtCommandsDll.so" when it exists.
  bool Load(const std::string& programFolder);
  void Release();
  bool IsLoaded() const { return library_.IsLoaded(); }

  void CmdsInit();
  void CmdsUnInit();
  void SetIsDebug(bool isDebug);
  void SetBaseDbgPath(std::string_view path);
  void SetLogFile(std::string_view path);
  void SetToolType(std::string_view toolType);
  void SetOemCo(std::string_view oemCo);
  void TrySetAppToReady();
  std::uint8_t GetAppIsReady();
  void SetPrinterDefName(std::string_view name);
  void SetPrinterBasName(std::string_view name);
  void DoAfterInitParaSetPermission();
  // The transformed name when the library says it transformed it; nullopt otherwise.
  std::optional<std::string> TransformPrtName(std::string_view name);
  std::optional<std::string> TransformPrtMapModel(std::string_view mapName);
  // The permission value; 0 when absent.
  int GetPermissionByNo(std::string_view number);
  void ShowForm(std::string_view formName);

 private:
  void CallText(const char* entry, std::string_view text);
  void CallVoid(const char* entry);
  std::optional<std::string> CallTransform(const char* entry, std::string_view text);

  DynamicLibrary library_;
};

// Reads a 255-unit result buffer up to its first zero unit.
std::string ReadLibraryBuffer(const char16_t* buffer);

}  // namespace tarq
