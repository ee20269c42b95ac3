#include "core/PlatformPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace tarq {

namespace {

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return WithTrailingSlash(std::filesystem::current_path(ec).string());
  return WithTrailingSlash(exe.parent_path().string());
}

}  // namespace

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

std::string LocalAppDataFolder() {
  std::string folder = EnvOrEmpty("LOCALAPPDATA");
  if (folder.empty()) folder = EnvOrEmpty("XDG_DATA_HOME");
  if (folder.empty()) {
    const std::string home = EnvOrEmpty("HOME");
    folder = (home.empty() ? std::string("/tmp") : home) + "/.local/share";
  }
  return WithTrailingSlash(folder);
}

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
