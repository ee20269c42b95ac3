/*
 * Holds the one module-state struct and the debug logger. The logger's folder, and whether it
 * writes anything at all, are fixed by whether the debug marker exists when it is constructed.
 */
#include "core/mdlGlobalVar.h"

#include "core/DebugLog.h"
#include "core/PlatformPaths.h"
#include "core/Prompt.h"
#include "core/Roles.h"
#include "core/WaitClock.h"

namespace tarq {

namespace {
ModuleState gState;
}  // namespace

ModuleState& Module() { return gState; }

// Assigning a fresh struct also destroys any ModelNameList created at first show.
void ResetModuleState() { gState = ModuleState{}; }

TGlobalVar::TGlobalVar() {
  hasDebugMarker_ = tarq::HasDebugMarker();
  programFolder_ = ProgramFolderPath();
  baseFolder_ = hasDebugMarker_ ? SystemDriveFolder() + std::string(kDebugRootName) +
                                      "/Base_Mobile_20191114_181001/"
                                : std::string(kNoDebugFolder);
  WriteLog("");
  WriteLog("运行时间:" + FormatTime(Now(), "yyyy-mm-dd hh:nn:ss-zzz"));
}

// The date is taken on every call, so a run that passes midnight writes its later lines to a new
// file.
std::string TGlobalVar::LogFile() const {
  return baseFolder_ + "Log/DebugLog/logfile" + FormatTime(Now(), "yyyymmdd") + ".log";
}

void TGlobalVar::WriteLog(const std::string& message) {
  if (!hasDebugMarker_) return;
  EnsureFolder(baseFolder_ + "Log/DebugLog/");
  AppendLogLine(LogFile(), message, lock_);
}

void TGlobalVar::ShowOwnMessage(const std::string& text) { Prompt().OwnMessage(text); }

}  // namespace tarq
