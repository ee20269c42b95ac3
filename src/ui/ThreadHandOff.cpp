#include "ui/ThreadHandOff.h"

#include <mutex>

namespace tarq {
namespace {

std::mutex& HandOffMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// Unlocking is the release the other side's lock acquires: everything written before the
// hand-off is seen by the take-over that follows it.
void MarkHandOff() { const std::lock_guard lock(HandOffMutex()); }
void MarkTakeOver() { const std::lock_guard lock(HandOffMutex()); }

}  // namespace tarq
