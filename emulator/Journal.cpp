#include "Journal.h"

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

bool Journal::OpenFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  file_.open(path, std::ios::out | std::ios::app | std::ios::binary);
  return file_.is_open();
}

void Journal::Add(JournalEntry entry) {
  {
    std::lock_guard lock(mutex_);
    entry.seq = nextSeq_++;
    if (file_.is_open()) {
      file_ << ToJsonLine(entry) << '\n';
      file_.flush();
    }
    entries_.push_back(std::move(entry));
  }
  changed_.notify_all();
}

std::vector<JournalEntry> Journal::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void Journal::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

bool Journal::WaitFor(const std::function<bool(const std::vector<JournalEntry>&)>& pred,
                      int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return pred(entries_); });
}

}  // namespace tarq::emu
