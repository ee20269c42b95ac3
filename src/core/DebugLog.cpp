/*
 * Builds the debug folder and daily log-file paths and appends timestamped lines to that file
 * under one shared mutex. Outside debug mode nothing is written and the paths fall back to the
 * placeholder folder. A separate tag set, guarded by its own mutex, limits tagged messages to one
 * per run.
 */
#include "core/DebugLog.h"

#include <atomic>
#include <cstdio>
#include <set>

#include "core/mdlGlobalVar.h"
#include "core/PlatformPaths.h"
#include "core/Roles.h"
#include "core/WaitClock.h"

namespace tarq {

namespace {

std::mutex gLogLock;
std::atomic<bool> gLogLockInitialised{false};
std::mutex gOnceMutex;
std::set<std::string, std::less<>> gOnceTags;

std::string KindFolder() {
  // The "Mobile" tool type picks one kind folder; every other tool type, including an empty one,
  // gets the other.
  if (Module().ToolType == "Mobile") return "Base_Mobile_20191114_181001";
  return "Base_Label_20200117_160501";
}

}  // namespace

std::string DebugBaseFolder() {
  if (!IsDebugMode()) return std::string(kNoDebugFolder);
  std::string folder = SystemDriveFolder() + std::string(kDebugRootName) + "/" + KindFolder() + "/";
  EnsureFolder(folder);
  return folder;
}

std::string DebugLogFolder() {
  const std::string base = DebugBaseFolder();
  // Outside debug mode the placeholder path is returned as a string only and is never created on
  // disk.
  if (base == kNoDebugFolder) return base + "Log/DebugLog/";
  std::string folder = base + "Log/DebugLog/";
  EnsureFolder(folder);
  return folder;
}

std::string DebugLogFile() {
  return DebugLogFolder() + "logfile" + FormatTime(Now(), "yyyymmdd") + ".log";
}

std::string FormatLogLine(std::string_view message) {
  return FormatTime(Now(), "yyyy-mm-dd hh:nn:ss.zzz") + ":" + std::string(message);
}

bool AppendLogLine(const std::string& file, std::string_view message, std::mutex& lock) {
  // The timestamp is taken before the lock is acquired, so lines from concurrent threads can land
  // in the file out of time order.
  const std::string line = FormatLogLine(message) + "\r\n";
  std::lock_guard guard(lock);
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (f == nullptr) return false;
  const bool written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}

bool WriteDebugLog(std::string_view message) {
  if (!IsDebugMode()) return true;
  return AppendLogLine(DebugLogFile(), message, gLogLock);
}

void WriteDebugLogOnce(std::string_view tag, std::string_view message) {
  {
    std::lock_guard guard(gOnceMutex);
    // The tag is recorded before the write. A repeat of the tag is skipped even when the first
    // write failed or debug mode was off.
    if (!gOnceTags.emplace(tag).second) return;
  }
  WriteDebugLog(message);
}

// Only this flag is set; the logging functions never read it.
void InitLogLock() { gLogLockInitialised = true; }
void ReleaseLogLock() { gLogLockInitialised = false; }
bool LogLockInitialised() { return gLogLockInitialised; }

}  // namespace tarq
