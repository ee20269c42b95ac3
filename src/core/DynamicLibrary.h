// A shared library loaded at run time, with entry points looked up by name.
#pragma once

#include <string>

namespace tarq {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the file when it exists; false (and nothing loaded) otherwise.
  bool Load(const std::string& path);
  void Release();
  bool IsLoaded() const { return handle_ != nullptr; }

  // The entry point by name, or null when the library or the name is missing.
  void* Symbol(const char* name) const;
  template <typename Fn>
  Fn Entry(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

 private:
  void* handle_ = nullptr;
};

}  // namespace tarq
