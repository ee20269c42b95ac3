// A stand-in for the optional command library. Every call appends one line to the file named by
// TARQ_FAKE_CMDS_LOG: the entry name, then "|" and the text argument when there is one. Calls
// that get a result buffer also record whether it arrived zeroed.
//
// Answers: Cmds_TransformPrtName turns "Alias-One" into "M01" (result 1) and writes text but
// answers 0 for "Writes-NoFlag"; Cmds_TransformPrtMapModel turns "M05" into "M05-T";
// Cmds_GetPermissionByNo answers 2 for 0301000001, 1 for 0304000001 and 0 otherwise;
// Cmds_GetAppIsReady answers 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kBufferUnits = 255;

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

void Record(const std::string& line) {
  const char* path = std::getenv("TARQ_FAKE_CMDS_LOG");
  if (path == nullptr) return;
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

bool Zeroed(const char16_t* buffer) {
  for (int i = 0; i < kBufferUnits; ++i) {
    if (buffer[i] != 0) return false;
  }
  return true;
}

void Put(char16_t* buffer, const std::string& text) {
  for (size_t i = 0; i < text.size() && i < kBufferUnits - 1; ++i) buffer[i] = text[i];
}

}  // namespace

extern "C" {

void CmdsInit() { Record("CmdsInit"); }
void CmdsUnInit() { Record("CmdsUnInit"); }
void Cmds_SetIsDebug(std::int32_t value) { Record("Cmds_SetIsDebug|" + std::to_string(value)); }
void Cmds_SetBaseDbgPath(const char16_t* path) { Record("Cmds_SetBaseDbgPath|" + Narrow(path)); }
void Cmds_SetLogFile(const char16_t* path) { Record("Cmds_SetLogFile|" + Narrow(path)); }
void Cmds_SetToolType(const char16_t* text) { Record("Cmds_SetToolType|" + Narrow(text)); }
void Cmds_SetOemCo(const char16_t* text) { Record("Cmds_SetOemCo|" + Narrow(text)); }
void Cmds_TrySetAppToReady() { Record("Cmds_TrySetAppToReady"); }
std::uint8_t Cmds_GetAppIsReady() {
  Record("Cmds_GetAppIsReady");
  return 1;
}
void Cmds_SetPrinterDefName(const char16_t* text) { Record("Cmds_SetPrinterDefName|" + Narrow(text)); }
void Cmds_SetPrinterBasName(const char16_t* text) { Record("Cmds_SetPrinterBasName|" + Narrow(text)); }
void Cmds_DoAfterInitPara_SetPermission() { Record("Cmds_DoAfterInitPara_SetPermission"); }

std::uint8_t Cmds_TransformPrtName(const char16_t* in, char16_t* out) {
  const std::string name = Narrow(in);
  Record("Cmds_TransformPrtName|" + name + "|zeroed=" + (Zeroed(out) ? "1" : "0"));
  if (name == "Alias-One") {
    Put(out, "M01");
    return 1;
  }
  if (name == "Writes-NoFlag") {
    Put(out, "ignored");
    return 0;
  }
  return 0;
}

std::uint8_t Cmds_TransformPrtMapModel(const char16_t* in, char16_t* out) {
  const std::string name = Narrow(in);
  Record("Cmds_TransformPrtMapModel|" + name + "|zeroed=" + (Zeroed(out) ? "1" : "0"));
  if (name == "M05") {
    Put(out, "M05-T");
    return 1;
  }
  return 0;
}

std::int32_t Cmds_GetPermissionByNo(const char16_t* number, std::uint8_t* flag, char16_t* out) {
  const std::string text = Narrow(number);
  Record("Cmds_GetPermissionByNo|" + text + "|zeroed=" + (Zeroed(out) ? "1" : "0"));
  *flag = 1;
  Put(out, "perm");
  if (text == "0301000001") return 2;
  if (text == "0304000001") return 1;
  return 0;
}

std::uint8_t Cmds_ShowForm(const char16_t* form) {
  Record("Cmds_ShowForm|" + Narrow(form));
  return 1;
}

}  // extern "C"
