/*
 * Wraps a loaded command library. Each method looks up a named entry point in what Load loaded,
 * converts UTF-8 arguments to UTF-16 for the call, and converts UTF-16 output back to UTF-8. A
 * missing entry makes the call do nothing, or return nullopt or 0. Instance gives one shared
 * object, so Load, the calls and Release all act on the same library.
 */
#include "core/CommandLibrary.h"

#include <array>

#include "core/TextFile.h"

namespace tarq {

namespace {

using VoidFn = void (*)();
using TextFn = void (*)(const char16_t*);
using IntFn = void (*)(std::int32_t);
using ByteFn = std::uint8_t (*)();
using TransformFn = std::uint8_t (*)(const char16_t*, char16_t*);
using PermissionFn = std::int32_t (*)(const char16_t*, std::uint8_t*, char16_t*);
using ShowFormFn = std::uint8_t (*)(const char16_t*);

using TextBuffer = std::array<char16_t, kLibraryTextBufferUnits>;

}  // namespace

// Scans for the first zero unit but stops at kLibraryTextBufferUnits, so an output without a
// terminator is cut at the buffer size instead of being read past the array.
std::string ReadLibraryBuffer(const char16_t* buffer) {
  std::size_t length = 0;
  while (length < kLibraryTextBufferUnits && buffer[length] != 0) ++length;
  return Utf16ToUtf8(std::u16string_view(buffer, length));
}

CommandLibrary& CommandLibrary::Instance() {
  static CommandLibrary instance;
  return instance;
}

bool CommandLibrary::Load(const std::string& programFolder) {
  return library_.Load(programFolder + kCommandLibraryPath);
}

void CommandLibrary::Release() { library_.Release(); }

void CommandLibrary::CallVoid(const char* entry) {
  if (auto fn = library_.Entry<VoidFn>(entry)) fn();
}

void CommandLibrary::CallText(const char* entry, std::string_view text) {
  if (auto fn = library_.Entry<TextFn>(entry)) {
    // wide must outlive the call, since the entry receives only its c_str pointer.
    const std::u16string wide = Utf8ToUtf16(text);
    fn(wide.c_str());
  }
}

std::optional<std::string> CommandLibrary::CallTransform(const char* entry, std::string_view text) {
  auto fn = library_.Entry<TransformFn>(entry);
  if (!fn) return std::nullopt;
  const std::u16string wide = Utf8ToUtf16(text);
  TextBuffer out{};
  // A zero return from the entry yields nullopt, the same result as a missing entry, so callers
  // cannot tell the two apart.
  if (fn(wide.c_str(), out.data()) == 0) return std::nullopt;
  return ReadLibraryBuffer(out.data());
}

void CommandLibrary::CmdsInit() { CallVoid("CmdsInit"); }
void CommandLibrary::CmdsUnInit() { CallVoid("CmdsUnInit"); }

void CommandLibrary::SetIsDebug(bool isDebug) {
  if (auto fn = library_.Entry<IntFn>("Cmds_SetIsDebug")) fn(isDebug ? 1 : 0);
}

void CommandLibrary::SetBaseDbgPath(std::string_view path) { CallText("Cmds_SetBaseDbgPath", path); }
void CommandLibrary::SetLogFile(std::string_view path) { CallText("Cmds_SetLogFile", path); }
void CommandLibrary::SetToolType(std::string_view toolType) { CallText("Cmds_SetToolType", toolType); }
void CommandLibrary::SetOemCo(std::string_view oemCo) { CallText("Cmds_SetOemCo", oemCo); }
void CommandLibrary::TrySetAppToReady() { CallVoid("Cmds_TrySetAppToReady"); }

std::uint8_t CommandLibrary::GetAppIsReady() {
  auto fn = library_.Entry<ByteFn>("Cmds_GetAppIsReady");
  // A missing entry reads as 0.
  return fn ? fn() : 0;
}

void CommandLibrary::SetPrinterDefName(std::string_view name) {
  CallText("Cmds_SetPrinterDefName", name);
}
void CommandLibrary::SetPrinterBasName(std::string_view name) {
  CallText("Cmds_SetPrinterBasName", name);
}
void CommandLibrary::DoAfterInitParaSetPermission() {
  CallVoid("Cmds_DoAfterInitPara_SetPermission");
}

std::optional<std::string> CommandLibrary::TransformPrtName(std::string_view name) {
  return CallTransform("Cmds_TransformPrtName", name);
}

std::optional<std::string> CommandLibrary::TransformPrtMapModel(std::string_view mapName) {
  return CallTransform("Cmds_TransformPrtMapModel", mapName);
}

int CommandLibrary::GetPermissionByNo(std::string_view number) {
  auto fn = library_.Entry<PermissionFn>("Cmds_GetPermissionByNo");
  if (!fn) return 0;
  const std::u16string wide = Utf8ToUtf16(number);
  // The flag and the text buffer are written by the entry but discarded; only its return value
  // reaches the caller, and that is 0 when the entry is missing.
  std::uint8_t flag = 0;
  TextBuffer out{};
  return fn(wide.c_str(), &flag, out.data());
}

void CommandLibrary::ShowForm(std::string_view formName) {
  if (auto fn = library_.Entry<ShowFormFn>("Cmds_ShowForm")) {
    const std::u16string wide = Utf8ToUtf16(formName);
    fn(wide.c_str());
  }
}

}  // namespace tarq
