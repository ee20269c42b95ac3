// A scratch file per fuzz process for the code that reads pictures by path: in /dev/shm when it
// exists (no disk traffic at millions of runs), else in the temporary folder.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarq::fuzz {

inline std::string ScratchPath(std::string_view name) {
  std::error_code ec;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                    : std::filesystem::temp_directory_path();
  return (base / ("tarq-fuzz-" + std::to_string(::getpid()) + "-" + std::string(name))).string();
}

inline bool WriteScratch(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

}  // namespace tarq::fuzz
