/*
 * Wraps dlopen, dlsym and dlclose around one handle. Load releases any earlier library first, so a
 * failed Load leaves nothing loaded. The destructor releases the handle too.
 */
#include "core/DynamicLibrary.h"

#include <dlfcn.h>

#include "core/PlatformPaths.h"

namespace tarq {

DynamicLibrary::~DynamicLibrary() { Release(); }

bool DynamicLibrary::Load(const std::string& path) {
  Release();
  if (!FileExists(path)) return false;
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void DynamicLibrary::Release() {
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
}

void* DynamicLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, name);
}

}  // namespace tarq
