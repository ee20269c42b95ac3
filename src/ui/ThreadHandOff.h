// Work handed from one thread to another through Qt's event queue (QMetaObject::invokeMethod) is
// ordered by Qt's own locks, futexes that ThreadSanitizer cannot see, so it would take what the
// sender wrote before posting, and the call Qt copies for the queue, for a race with the posted
// call reading them. Every hand-off goes through PostToThreadOf, which adds an order it can see:
// a mutex of ours held by the sender across the post and taken once by the posted call before it
// runs, so everything up to the end of the post comes before the call. Held for the post only:
// never across a blocking call.
#pragma once

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace tarq {

// Queues `call` to run on the thread of `receiver` and returns at once. The caller makes sure
// the receiver still lives when the call runs.
void PostToThreadOf(QObject* receiver, std::function<void()> call);

// Runs `call` on the thread of `receiver` and returns when it has run: a blocking queued call
// whose order both ways ThreadSanitizer sees. Not for the receiver's own thread.
void CallAndWait(QObject* receiver, const std::function<void()>& call);

// Runs f on the window thread and returns its result: directly when called there (or when there
// is no application), otherwise the calling thread waits for the window thread to run it.
template <class F>
auto CallOnWindowThread(F f) -> decltype(f()) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) return f();
  using Result = decltype(f());
  if constexpr (std::is_void_v<Result>) {
    CallAndWait(app, f);
  } else {
    std::optional<Result> result;
    CallAndWait(app, [&] { result.emplace(f()); });
    return std::move(*result);
  }
}

}  // namespace tarq
