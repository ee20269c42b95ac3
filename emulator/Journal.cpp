/*
 * Keeps the emulator's command journal in a bounded in-memory vector and can also append each
 * entry as one JSON line to a file under size and rate limits. Add is the single entry point:
 * under one mutex it numbers the entry, tries the file write, stores it in memory and trims, then
 * wakes WaitFor callers. Memory trimming and file dropping are independent of each other, so the
 * file may hold entries memory has let go, and memory may hold entries the file refused.
 */
#include "emulator/Journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tarq::emu {

static std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

std::string ToJsonLine(const JournalEntry& e) {
  std::string out = "{\"seq\":" + std::to_string(e.seq) + ",\"time_ms\":" + std::to_string(e.timeMs) +
                    ",\"kind\":" + JsonString(e.kind) + ",\"key\":" + JsonString(e.key) + ",\"values\":[";
  for (size_t i = 0; i < e.values.size(); ++i) {
    if (i) out += ",";
    out += JsonString(e.values[i]);
  }
  out += "],\"hex\":" + JsonString(e.hex) + ",\"reply\":" + JsonString(e.reply) +
         ",\"fault\":" + JsonString(e.fault) + ",\"note\":" + JsonString(e.note) + "}";
  return out;
}

size_t EntryBytes(const JournalEntry& e) {
  size_t bytes = sizeof(JournalEntry) + e.kind.size() + e.key.size() + e.hex.size() +
                 e.reply.size() + e.fault.size() + e.note.size();
  // Counts string lengths, not capacities, plus a fixed cost per entry and per value.
  for (const auto& v : e.values) bytes += sizeof(std::string) + v.size();
  return bytes;
}

void Journal::SetMemoryBound(size_t maxEntries, size_t maxBytes) {
  std::lock_guard lock(mutex_);
  // A count of zero is raised to one so the newest entry can always stay.
  maxEntries_ = maxEntries == 0 ? 1 : maxEntries;
  maxBytes_ = maxBytes;
  TrimLocked();
}

uint64_t Journal::DroppedEntries() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

// Drops the oldest entries until the bound holds. Entries go in batches (a quarter beyond the
// count is allowed before trimming; bytes are trimmed to three quarters of their bound), so the
// vector is not shifted on every addition.
void Journal::TrimLocked() {
  // With the default 10000 entries the slack is 2500: nothing is trimmed until there are 12501
  // entries, then 2501 go at once, leaving 10000.
  const size_t slack = std::max<size_t>(1, maxEntries_ / 4);
  size_t drop = 0;
  if (entries_.size() > maxEntries_ + slack) drop = entries_.size() - maxEntries_;
  size_t bytes = bytes_;
  for (size_t i = 0; i < drop; ++i) bytes -= EntryBytes(entries_[i]);
  // Over the byte bound: down to three quarters of it.
  const size_t byteTarget = bytes > maxBytes_ ? maxBytes_ - maxBytes_ / 4 : bytes;
  // The drop + 1 < size test keeps the newest entry even when it alone exceeds the byte bound.
  // With the default 16 MiB bound, trimming goes down to 12 MiB.
  while (bytes > byteTarget && drop + 1 < entries_.size()) {
    bytes -= EntryBytes(entries_[drop]);
    ++drop;
  }
  if (drop == 0) return;
  entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(drop));
  bytes_ = bytes;
  dropped_ += drop;
}

bool Journal::OpenFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  file_.open(path, std::ios::out | std::ios::app | std::ios::binary);
  return file_.is_open();
}

void Journal::SetFileBound(uint64_t maxBytes, uint64_t bytesPerSecond) {
  std::lock_guard lock(mutex_);
  fileMaxBytes_ = maxBytes;
  fileBytesPerSecond_ = bytesPerSecond;
}

uint64_t Journal::FileDroppedEntries() const {
  std::lock_guard lock(mutex_);
  return fileDropped_;
}

void Journal::WriteFileLocked(const JournalEntry& entry) {
  const auto now = std::chrono::steady_clock::now();
  // The rate window is a fixed second that restarts at the first write attempt after it ends, not
  // a sliding window.
  if (now - secondStart_ >= std::chrono::seconds(1)) {
    secondStart_ = now;
    secondWritten_ = 0;
  }
  std::string text;
  // The note borrows the current entry's seq and time, and its bytes count against the bounds
  // together with the entry, so both are written or neither is.
  if (fileDroppedUnsaid_ > 0) {
    JournalEntry note;
    note.seq = entry.seq;
    note.timeMs = entry.timeMs;
    note.kind = "dropped";
    note.note = std::to_string(fileDroppedUnsaid_) +
                " journal entries were not written (the journal file's size or rate bound)";
    text = ToJsonLine(note) + '\n';
  }
  text += ToJsonLine(entry) + '\n';
  // fileWritten_ counts only what this object wrote, not what the append-mode file already held
  // when it was opened.
  if (fileWritten_ + text.size() > fileMaxBytes_ || secondWritten_ + text.size() > fileBytesPerSecond_) {
    ++fileDropped_;
    ++fileDroppedUnsaid_;
    return;
  }
  file_ << text;
  file_.flush();
  fileWritten_ += text.size();
  secondWritten_ += text.size();
  // The pending count is reset only after a successful write; fileDropped_ keeps the running
  // total.
  fileDroppedUnsaid_ = 0;
}

void Journal::Add(JournalEntry entry) {
  {
    std::lock_guard lock(mutex_);
    // Sequence numbers keep rising across Clear and across entries that either bound drops.
    entry.seq = nextSeq_++;
    if (file_.is_open()) WriteFileLocked(entry);
    bytes_ += EntryBytes(entry);
    entries_.push_back(std::move(entry));
    TrimLocked();
  }
  // Notified after the lock is released so that woken waiters can take it at once.
  changed_.notify_all();
}

std::vector<JournalEntry> Journal::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void Journal::Clear() {
  std::lock_guard lock(mutex_);
  // Leaves dropped_, the sequence counter and the file untouched.
  entries_.clear();
  bytes_ = 0;
}

bool Journal::WaitFor(const std::function<bool(const std::vector<JournalEntry>&)>& pred,
                      int timeoutMs) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked at once and after each wake-up, always under the lock; at the timeout
  // the call returns its last result.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(entries_); });
}

}  // namespace tarq::emu
