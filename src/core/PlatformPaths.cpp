/*
 * Finds the program, system-drive and per-user folders from environment variables or
 * /proc/self/exe, decides whether the program folder may be written, and on a first start copies
 * shipped files into the user data folder. WritableFolderFor chooses between the program folder
 * and UserDataFolder. SetUpUserData makes the same choice and copies only when the two differ.
 * SetFolderWritableCheck can replace the write test; the replacement is read under a mutex and
 * called outside it.
 */
#include "core/PlatformPaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unistd.h>

#include "core/TextFile.h"

namespace tarq {

namespace {

// An unset variable reads as empty text, and callers treat a variable set to empty text the same
// way.
std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Falls back to the working folder when /proc/self/exe cannot be read, and to empty text when that
// fails too.
std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return WithTrailingSlash(std::filesystem::current_path(ec).string());
  return WithTrailingSlash(exe.parent_path().string());
}

std::mutex gWritableCheckMutex;
std::function<bool(const std::string&)> gWritableCheck;

// The check is copied under the lock and called after it is released, so a slow check never holds
// the mutex while another thread replaces it.
bool FolderCanBeWritten(const std::string& folder) {
  std::function<bool(const std::string&)> check;
  {
    std::lock_guard lock(gWritableCheckMutex);
    check = gWritableCheck;
  }
  if (check) return check(folder);
  return FolderExists(folder) && ::access(folder.c_str(), W_OK) == 0;
}

// What a first start copies, relative to the program folder; a trailing "/" names a folder whose
// files are copied one by one.
constexpr const char* kShippedUserFiles[] = {"files/PrinterList.txt", "PgmOrCdr/"};

// Copies one file unless the target exists; false with *reason when it fails.
bool CopyIfMissing(const std::filesystem::path& from, const std::filesystem::path& to,
                   bool* copied, std::string* reason) {
  namespace fs = std::filesystem;
  *copied = false;
  std::error_code ec;
  // Uses symlink_status, so a dangling symbolic link at the target counts as an existing file and
  // is not followed.
  if (fs::symlink_status(to, ec).type() != fs::file_type::not_found) return true;
  if (!EnsureFolder(to.parent_path().string())) {
    *reason = "cannot create the folder " + to.parent_path().string();
    return false;
  }
  const std::optional<std::string> bytes = ReadFileBytes(from);
  if (!bytes) {
    *reason = "cannot read " + from.string();
    return false;
  }
  fs::path temp = to;
  // The process id in the temporary name keeps two programs starting together from writing the
  // same temporary file.
  temp += ".new" + std::to_string(::getpid());
  if (!WriteFileAtomic(temp, *bytes, reason)) return false;
  // link() never replaces: a file that appeared meanwhile stays the user's.
  const int linked = ::link(temp.c_str(), to.c_str());
  // errno is saved before remove, which may overwrite it.
  const int error = errno;
  fs::remove(temp, ec);
  if (linked == 0) {
    *copied = true;
    return true;
  }
  // EEXIST means the target appeared after the first check; that counts as success, and *copied
  // stays false.
  if (error == EEXIST) return true;
  *reason = std::strerror(error);
  return false;
}

}  // namespace

std::string UserDataFolder() { return LocalAppDataFolder() + "TarqUtility/"; }

// An empty path is never writable; a missing files/ folder does not count against the program
// folder.
bool ProgramFolderWritable(std::string_view programFolder) {
  const std::string folder = WithTrailingSlash(programFolder);
  if (folder.empty() || !FolderCanBeWritten(folder)) return false;
  const std::string files = folder + "files/";
  return !FolderExists(files) || FolderCanBeWritten(files);
}

std::string WritableFolderFor(std::string_view programFolder) {
  return ProgramFolderWritable(programFolder) ? WithTrailingSlash(programFolder) : UserDataFolder();
}

std::string WritableFolder() { return WritableFolderFor(ProgramFolderPath()); }

void SetFolderWritableCheck(std::function<bool(const std::string& folder)> check) {
  std::lock_guard lock(gWritableCheckMutex);
  gWritableCheck = std::move(check);
}

UserDataSetUp SetUpUserData(std::string_view programFolder) {
  namespace fs = std::filesystem;
  UserDataSetUp result;
  result.folder = WritableFolderFor(programFolder);
  const std::string program = WithTrailingSlash(programFolder);
  // For a writable program folder nothing is created or copied, and folder is the program folder
  // with a trailing "/".
  if (result.folder == program) return result;
  if (!EnsureFolder(result.folder)) {
    result.failures.push_back(result.folder + ": cannot create the folder");
    return result;
  }
  // Records a line with the source, target and reason for each failed copy, and lists a target as
  // copied only when it was created by this call.
  auto copyOne = [&](const fs::path& from, const std::string& relative) {
    bool copied = false;
    std::string reason;
    const std::string to = result.folder + relative;
    if (!CopyIfMissing(from, to, &copied, &reason)) {
      result.failures.push_back(from.string() + " -> " + to + ": " + reason);
    } else if (copied) {
      result.copied.push_back(to);
    }
  };
  for (std::string_view shipped : kShippedUserFiles) {
    const std::string relative(shipped);
    // A plain file entry is copied only when the program folder ships it; a missing one is not a
    // failure.
    if (relative.back() != '/') {
      if (FileExists(program + relative)) copyOne(program + relative, relative);
      continue;
    }
    if (!FolderExists(program + relative)) continue;
    std::error_code ec;
    // Keeps each file's path below the shipped folder: program/PgmOrCdr/a/b.txt goes to folder +
    // "PgmOrCdr/a/b.txt". An error stops the walk and is reported once.
    for (auto it = fs::recursive_directory_iterator(program + relative, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      copyOne(it->path(), relative + fs::relative(it->path(), program + relative).string());
    }
    if (ec) result.failures.push_back(program + relative + ": " + ec.message());
  }
  // files/ as well, so the printer list can be written when none was shipped (a folder that
  // cannot be made here was reported with the list's copy, if one was shipped).
  EnsureFolder(result.folder + "files/");
  return result;
}

std::string WithTrailingSlash(std::string_view folder) {
  std::string out(folder);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string ProgramFolderPath() {
  const std::string overridden = EnvOrEmpty("TARQ_PROGRAM_FOLDER");
  if (!overridden.empty()) return WithTrailingSlash(overridden);
  return ExecutableFolder();
}

std::string SystemDriveFolder() {
  const std::string drive = EnvOrEmpty("TARQ_SYSTEM_DRIVE");
  return WithTrailingSlash(drive.empty() ? "/" : drive);
}

// With none of the variables set, the root is "/tmp/.local/share".
std::string LocalAppDataFolder() {
  std::string folder = EnvOrEmpty("LOCALAPPDATA");
  if (folder.empty()) folder = EnvOrEmpty("XDG_DATA_HOME");
  if (folder.empty()) {
    const std::string home = EnvOrEmpty("HOME");
    folder = (home.empty() ? std::string("/tmp") : home) + "/.local/share";
  }
  return WithTrailingSlash(folder);
}

// Tests is_directory after creating, so an existing folder counts as success, because
// create_directories reports false when it has nothing to create.
bool EnsureFolder(std::string_view folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(folder), ec);
  return std::filesystem::is_directory(std::filesystem::path(folder), ec);
}

bool FileExists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

bool FolderExists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
}

}  // namespace tarq
