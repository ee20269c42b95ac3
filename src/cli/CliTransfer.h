// What tarq-cli's transfers share (downloads and firmware updates): Ctrl-C caught for the span of
// a transfer, the progress display, language texts and whole-file reads.
#pragma once

#include <atomic>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>

namespace tarq::cli {

// Set by Ctrl-C while an InterruptScope is alive; a transfer's cancel flag may be this flag
// itself (a lock-free atomic is safe to set from the signal handler).
std::atomic<bool>& InterruptFlag();

// Catches SIGINT for the span of a transfer (clearing the flag first) and restores the previous
// handler afterwards.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  struct sigaction previous_ {};
};

// Shows how far a transfer is: a bar redrawn in place on a terminal, a line per change
// otherwise ("sent 4 KB / 10 KB"). The unit names what is counted.
class ProgressDisplay {
 public:
  ProgressDisplay(std::ostream& out, bool terminal, std::string unit = "KB");

  void Show(int done, int total);
  // Ends the bar's line before anything else is printed.
  void Finish();

 private:
  std::mutex mutex_;
  std::ostream& out_;
  bool terminal_;
  std::string unit_;
  int last_ = -1;
  bool drawn_ = false;
};

// True when out is the program's standard output and that is a terminal.
bool IsTerminal(const std::ostream& out);

// The language text of a key; the key itself when the language file lacks it, so an error never
// prints as an empty line.
std::string Text(std::string_view key);

}  // namespace tarq::cli
