// The emulator's journal: every command it received, decoded, and what it answered.
// Memory keeps only the recent entries (a bound on their number and on their bytes), so a
// stream of junk cannot grow the emulator without limit; the journal file gets every entry.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarq::emu {

// One received command.
//   kind   : what the printer recognised ("getval", "block-write", "download-packet", "skipped" …)
//   key    : the key word without quotes (getval/setval/do), the key number (getkey/setkey), the
//            command word of fixed commands ("ZZZGETVERSION", "SELFTEST"), or empty
//   values : decoded arguments (setval value; do arguments; getkey: group, length; setkey: group,
//            length, value as hex; packets: index, length, status)
//   hex    : the received bytes as lower-case hex
//   reply  : the bytes sent back as hex (after any fault)
//   fault  : the fault applied to this command, if any ("no-reply", "late=200" …)
//   note   : the printer's remark (refusals, reasons for skipping)
struct JournalEntry {
  uint64_t seq = 0;
  int64_t timeMs = 0;  // milliseconds since the emulator started
  std::string kind;
  std::string key;
  std::vector<std::string> values;
  std::string hex;
  std::string reply;
  std::string fault;
  std::string note;
};

std::string ToJsonLine(const JournalEntry& entry);

// Approximate memory an entry's texts take.
size_t EntryBytes(const JournalEntry& entry);

class Journal {
 public:
  static constexpr size_t kDefaultMaxEntries = 10000;
  static constexpr size_t kDefaultMaxBytes = 16u << 20;
  // How much stays in memory: the newest maxEntries entries, fewer when their texts exceed
  // maxBytes (the newest entry is always kept).
  void SetMemoryBound(size_t maxEntries, size_t maxBytes);
  // Entries are also appended as JSON lines to path when it is not empty.
  bool OpenFile(const std::string& path);
  static constexpr uint64_t kDefaultFileMaxBytes = 256ull << 20;
  static constexpr uint64_t kDefaultFileBytesPerSecond = 4ull << 20;
  // What the file may take: at most maxBytes in all, at most bytesPerSecond in any second. An
  // entry past either bound is not written; the next entry written is preceded by a "dropped"
  // line that counts the ones left out (a flood of junk cannot fill the disk).
  void SetFileBound(uint64_t maxBytes, uint64_t bytesPerSecond);
  // Entries not written to the file for its bounds.
  uint64_t FileDroppedEntries() const;
  void Add(JournalEntry entry);
  // The entries in memory, oldest first.
  std::vector<JournalEntry> Entries() const;
  // Entries given up to keep memory within the bound.
  uint64_t DroppedEntries() const;
  void Clear();
  // Waits (bounded) until pred holds for the entries; returns whether it did.
  bool WaitFor(const std::function<bool(const std::vector<JournalEntry>&)>& pred, int timeoutMs) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  void TrimLocked();
  std::vector<JournalEntry> entries_;
  size_t bytes_ = 0;
  size_t maxEntries_ = kDefaultMaxEntries;
  size_t maxBytes_ = kDefaultMaxBytes;
  uint64_t dropped_ = 0;
  // Writes the line when the file's bounds allow it (see SetFileBound).
  void WriteFileLocked(const JournalEntry& entry);
  std::ofstream file_;
  uint64_t fileMaxBytes_ = kDefaultFileMaxBytes;
  uint64_t fileBytesPerSecond_ = kDefaultFileBytesPerSecond;
  uint64_t fileWritten_ = 0;
  uint64_t secondWritten_ = 0;
  std::chrono::steady_clock::time_point secondStart_ = std::chrono::steady_clock::now();
  uint64_t fileDropped_ = 0;
  uint64_t fileDroppedUnsaid_ = 0;
  uint64_t nextSeq_ = 1;
};

}  // namespace tarq::emu
