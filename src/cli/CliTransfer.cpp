// What tarq-cli's transfers share: Ctrl-C, the progress display, texts and file reads.
#include "cli/CliTransfer.h"

#include <unistd.h>

#include <iostream>

#include "core/Settings.h"

namespace tarq::cli {

namespace {

// One flag for the whole process; InterruptFlag returns this same object, so a transfer using it
// as its cancel flag sees Ctrl-C directly.
std::atomic<bool> interrupted{false};

// Only stores to the atomic; C linkage because sigaction calls it.
extern "C" void OnInterrupt(int) { interrupted = true; }

}  // namespace

std::atomic<bool>& InterruptFlag() { return interrupted; }

// Clears the flag first so an earlier Ctrl-C cannot cancel this transfer. The prior action is
// saved in previous_ for the destructor to restore.
InterruptScope::InterruptScope() {
  interrupted = false;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previous_);
}

InterruptScope::~InterruptScope() { ::sigaction(SIGINT, &previous_, nullptr); }

ProgressDisplay::ProgressDisplay(std::ostream& out, bool terminal, std::string unit)
    : out_(out), terminal_(terminal), unit_(std::move(unit)) {}

void ProgressDisplay::Show(int done, int total) {
  std::lock_guard lock(mutex_);
  // Repeated counts print nothing. last_ starts at -1, so the first call prints even with 0.
  if (done == last_) return;
  last_ = done;
  if (terminal_) {
    constexpr int kWidth = 30;
    // A total of 0 or less draws a full bar. Example: done 4, total 10 gives 4*30/10 = 12 '#' and
    // 18 spaces.
    const int filled = total > 0 ? done * kWidth / total : kWidth;
    out_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << done << " "
         << unit_ << " / " << total << " " << unit_ << std::flush;
    drawn_ = true;
  } else {
    out_ << "sent " << done << " " << unit_ << " / " << total << " " << unit_ << "\n";
  }
}

void ProgressDisplay::Finish() {
  std::lock_guard lock(mutex_);
  // drawn_ is set only in terminal mode, so the newline follows a bar and never the
  // line-per-change output.
  if (drawn_) out_ << "\n";
  drawn_ = false;
}

bool IsTerminal(const std::ostream& out) {
  return &out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
}

std::string Text(std::string_view key) {
  std::string text = LookupText(key);
  return text.empty() ? std::string(key) : text;
}

}  // namespace tarq::cli
