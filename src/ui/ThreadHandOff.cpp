#include "ui/ThreadHandOff.h"

#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <mutex>

namespace tarq {
namespace {

std::mutex& HandOffMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

HandOff::HandOff() { HandOffMutex().lock(); }
HandOff::~HandOff() { HandOffMutex().unlock(); }

void MarkTakeOver() { const std::lock_guard lock(HandOffMutex()); }

void CallAndWait(QObject* receiver, const std::function<void()>& call) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  {
    const HandOff handOff;
    QMetaObject::invokeMethod(
        receiver,
        [&] {
          MarkTakeOver();
          call();
          const std::lock_guard lock(mutex);
          done = true;
          finished.notify_one();
        },
        Qt::QueuedConnection);
  }
  std::unique_lock lock(mutex);
  finished.wait(lock, [&] { return done; });
}

void PostToThreadOf(QObject* receiver, std::function<void()> call) {
  const HandOff handOff;
  QMetaObject::invokeMethod(
      receiver,
      [call = std::move(call)] {
        MarkTakeOver();
        call();
      },
      Qt::QueuedConnection);
}

}  // namespace tarq
