/*
 * Keeps one process-wide group source behind a mutex. A reader copies the source under the lock
 * and calls the copy after releasing it, so a slow source never holds the lock and a source may be
 * replaced while a lookup runs.
 */
#include "core/BuiltInGroups.h"

#include <mutex>

namespace tarq {

namespace {
std::mutex gMutex;
BuiltInGroupSource gSource;
}  // namespace

void SetBuiltInGroupSource(BuiltInGroupSource source) {
  std::lock_guard lock(gMutex);
  gSource = std::move(source);
}

std::string BuiltInGroupText(std::string_view groupName) {
  BuiltInGroupSource source;
  {
    std::lock_guard lock(gMutex);
    source = gSource;
  }
  return source ? source(groupName) : std::string();
}

}  // namespace tarq
