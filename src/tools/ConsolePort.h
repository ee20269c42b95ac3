// The command console's line to the printer: its own printer of the ESC port library (model
// M151), whatever the selected printer's command family, and a port that stays open between
// sends. Repeat sending runs on a thread of its own and ends when asked.
//
// The console holds the port itself rather than through a PrinterSession: a session holds the
// current family's library (or TSPL), while the console always speaks through the ESC library,
// and its port stays open across many separate user actions, not one exchange. The port closes
// at a read, at the stop of repeat sending and when the console goes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "device/PrinterSdk.h"

namespace tarq {

inline constexpr const char* kConsoleModel = "M151";

class ConsolePort {
 public:
  ConsolePort() = default;
  // Closes the port and destroys the printer.
  ~ConsolePort();
  ConsolePort(const ConsolePort&) = delete;
  ConsolePort& operator=(const ConsolePort&) = delete;

  // Creates the ESC library printer; the library's result (0 = created).
  int Create();
  bool IsOpen() const { return open_; }
  // Opens the port when it is not open yet; 0 and 5 (already open) count as open.
  int Open(const std::string& port);
  void Close();
  // 0 = written; the library's code otherwise. Fails at once while a Cancel is pending.
  int Write(std::string_view bytes);
  // One bounded read of up to maximum bytes; empty when nothing came or the read failed.
  std::string Read(int maximum);
  // Up to attempts reads of what is still missing, waitMs after each short one.
  std::string ReadFull(int maximum, int waitMs, int attempts);

 private:
  SdkHandle handle_ = nullptr;
  bool open_ = false;
};

// What repeat sending does on each tick.
struct RepeatPlan {
  std::string bytes;
  int intervalMs = 1000;
  bool readAfterSend = false;
  int readLength = 256;
  int count = 0;  // ticks to run; 0 = until stopped
};

// Sends the plan's bytes once per interval (the first after one interval, as a timer ticks) on a
// thread of its own. The callbacks run on that thread. Read failures are silent; a send that
// fails ends the run (FailedCode tells why), since a printer that took nothing is not sent to
// again and again.
class RepeatSender {
 public:
  using SentFn = std::function<void(int sent)>;
  using ReceivedFn = std::function<void(const std::string& bytes)>;
  using EndedFn = std::function<void()>;

  ~RepeatSender();  // stops and waits
  void Start(ConsolePort& port, RepeatPlan plan, SentFn sent, ReceivedFn received, EndedFn ended);
  // Asks the thread to stop; returns at once. The current tick finishes its bounded read.
  void RequestStop();
  // Waits for the thread (after RequestStop, or for a plan with a count).
  void Join();
  bool Running() const { return running_; }
  // The port library's code of the send that ended the run; 0 when every send went out.
  int FailedCode() const { return failedCode_; }

 private:
  void Run(ConsolePort& port, RepeatPlan plan, SentFn sent, ReceivedFn received, EndedFn ended);

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::atomic<bool> running_{false};
  std::atomic<int> failedCode_{0};
};

}  // namespace tarq
