/*
 * Wraps one ESC-library printer handle for the console and repeats a send on a worker thread.
 * ConsolePort tracks whether its port is open, so Close only closes a port it opened.
 * RepeatSender's thread reads the stop flag under a mutex while waiting on a condition variable,
 * so RequestStop cuts the wait between ticks short.
 */
#include "tools/ConsolePort.h"

#include <chrono>

#include "core/TextFile.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/PrinterSession.h"

namespace tarq {

ConsolePort::~ConsolePort() {
  Close();
  // Close comes first because it needs the handle still alive.
  if (handle_ != nullptr) EscSdk().PrinterDestroy(&handle_);
}

int ConsolePort::Create() {
  // Creating again closes and destroys the earlier printer, so no handle or open port is left
  // behind.
  if (handle_ != nullptr) {
    Close();
    EscSdk().PrinterDestroy(&handle_);
  }
  return EscSdk().PrinterCreator(&handle_, Utf8ToUtf16(kConsoleModel));
}

int ConsolePort::Open(const std::string& port) {
  if (open_) return kResultOk;
  if (handle_ == nullptr) return kErrNoHandle;
  const int result = EscSdk().PortOpen(handle_, Utf8ToUtf16(port));
  // An already-open answer also marks the port open, so Close will close it.
  open_ = result == kResultOk || result == kErrAlreadyOpen;
  return result;
}

void ConsolePort::Close() {
  if (handle_ != nullptr && open_) EscSdk().PortClose(handle_);
  open_ = false;
}

int ConsolePort::Write(std::string_view bytes) {
  if (CancelRequested()) return kErrCancelled;
  if (handle_ == nullptr) return kErrNoHandle;
  return EscSdk().WriteData(handle_, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            static_cast<int>(bytes.size()));
}

std::string ConsolePort::Read(int maximum) {
  if (CancelRequested() || handle_ == nullptr || maximum <= 0) return {};
  std::string reply(static_cast<std::size_t>(maximum), '\0');
  int count = 0;
  const int result =
      EscSdk().ReadData(handle_, reinterpret_cast<std::uint8_t*>(reply.data()), maximum, &count);
  if (result != kResultOk || count <= 0) return {};
  reply.resize(static_cast<std::size_t>(count > maximum ? maximum : count));
  return reply;
}

std::string ConsolePort::ReadFull(int maximum, int waitMs, int attempts) {
  std::string reply;
  for (int attempt = 0; attempt < attempts && static_cast<int>(reply.size()) < maximum; ++attempt) {
    reply += Read(maximum - static_cast<int>(reply.size()));
    // No wait follows the last attempt or a full reply.
    if (static_cast<int>(reply.size()) < maximum && attempt + 1 < attempts) Wait(waitMs);
  }
  return reply;
}

RepeatSender::~RepeatSender() {
  RequestStop();
  Join();
}

void RepeatSender::Start(ConsolePort& port, RepeatPlan plan, SentFn sent, ReceivedFn received,
                         EndedFn ended) {
  // Joins any earlier run first, since assigning to a joinable std::thread terminates the program;
  // the port is held by reference and must outlive the run.
  Join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = false;
  }
  failedCode_ = 0;
  running_ = true;
  thread_ = std::thread(&RepeatSender::Run, this, std::ref(port), std::move(plan), std::move(sent),
                        std::move(received), std::move(ended));
}

void RepeatSender::RequestStop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  // Setting the flag under the mutex before notifying keeps the wait's predicate from missing it.
  wake_.notify_all();
}

void RepeatSender::Join() {
  if (thread_.joinable()) thread_.join();
}

void RepeatSender::Run(ConsolePort& port, RepeatPlan plan, SentFn sent, ReceivedFn received,
                       EndedFn ended) {
  int ticks = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The interval is the timer's: it is waited in real time and ends early on a stop.
      wake_.wait_for(lock, std::chrono::milliseconds(plan.intervalMs), [this] { return stop_; });
      if (stop_) break;
    }
    if (const int written = port.Write(plan.bytes); written != kResultOk) {
      failedCode_ = written;
      break;
    }
    ++ticks;
    if (sent) sent(ticks);
    if (plan.readAfterSend) {
      Wait(100);
      const std::string reply = port.Read(plan.readLength);
      if (!reply.empty() && received) received(reply);
    }
    // With count 3 the loop ends after the third send; count 0 runs until stopped or a send fails.
    if (plan.count > 0 && ticks >= plan.count) break;
  }
  // Cleared before ended runs, so that callback already sees Running false.
  running_ = false;
  if (ended) ended();
}

}  // namespace tarq
