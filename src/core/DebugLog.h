// The debug log: one plain-text file per day, written only in debug mode.
//
// Line: "yyyy-mm-dd hh:nn:ss.zzz" + ":" + message + CR LF, UTF-8. Every append (open, append,
// close) happens under one process-wide lock, so several threads may log.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace tarq {

// The placeholder folder outside debug mode; never created or written.
inline constexpr std::string_view kNoDebugFolder = "x/x\\x";
inline constexpr std::string_view kDebugRootName = "xx20190807083000";

// Debug base folder: system drive + "xx20190807083000/" + kind folder + "/", created in debug mode;
// the placeholder otherwise.
std::string DebugBaseFolder();
// Base folder + "Log/DebugLog/", created in debug mode.
std::string DebugLogFolder();
// Log folder + "logfile" + yyyymmdd + ".log".
std::string DebugLogFile();

// Appends one line in debug mode; does nothing otherwise. Returns false when the line could not
// be written (the caller may ignore it: a log failure never stops the program).
bool WriteDebugLog(std::string_view message);

// Like WriteDebugLog, but each tag is logged only once per run.
void WriteDebugLogOnce(std::string_view tag, std::string_view message);

// The log lock's life: initialised once (early start-up or main window creation), released at
// shutdown. Logging works before and after; these mark the life for the start-up order.
void InitLogLock();
void ReleaseLogLock();
bool LogLockInitialised();

// Formats a log line for the given message at the current time (without the line end).
std::string FormatLogLine(std::string_view message);
// Appends message as one log line to a file under the given lock, creating the file when missing.
bool AppendLogLine(const std::string& file, std::string_view message, std::mutex& lock);

}  // namespace tarq
