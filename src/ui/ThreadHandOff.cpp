/*
 * Posts calls through Qt's queued invocation while holding a shared mutex, and builds a blocking
 * call on top of that with a condition variable.
 */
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

void PostToThreadOf(QObject* receiver, std::function<void()> call) {
  const std::lock_guard handOff(HandOffMutex());  // held across the post
  QMetaObject::invokeMethod(
      receiver,
      [call = std::move(call)] {
        { const std::lock_guard takeOver(HandOffMutex()); }  // the post has ended
        call();
      },
      Qt::QueuedConnection);
}

void CallAndWait(QObject* receiver, const std::function<void()>& call) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  PostToThreadOf(receiver, [&] {
    call();
    const std::lock_guard lock(mutex);
    done = true;
    finished.notify_one();
  });
  std::unique_lock lock(mutex);
  // The predicate guards against spurious wakeups. The stack variables the posted lambda refers to
  // stay alive because this wait outlasts it.
  finished.wait(lock, [&] { return done; });
}

}  // namespace tarq
