/*
 * Parses a journal text into events and plays them back as the printer's side of the connection.
 * ParseJournal turns OPEN, TX, RX and CLOSE lines into JournalEvents and skips other lines; at the
 * first malformed line it returns an error and no events. ReplayScript first fills in masked
 * parameter-block bytes. Then, under one mutex, it moves next_ and readAt_ forward as transports
 * call Open, Write, Read and Close, and it keeps the first mismatch as a divergence that fails
 * every later call. Each ReplayTransport tracks the open state of one connection and forwards to
 * the shared script. ScopedReplay and ScopedRecording install a transport factory for their
 * lifetime and set it back to empty afterwards.
 */
#include "device/ReplayTransport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <mutex>
#include <utility>

#include "core/DebugLog.h"
#include "device/DeviceErrors.h"
#include "device/JournalingTransport.h"

namespace tarq {

namespace {

// What a secret byte of a reply plays as.
constexpr std::uint8_t kMaskedReplyByte = '*';
// Byte lists longer than this are cut in divergence texts.
constexpr std::size_t kShownBytes = 24;

bool StartsWith(std::string_view text, std::string_view prefix) {
  // substr clamps to the text's length, so a text shorter than the prefix simply compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// The debug log's "yyyy-mm-dd hh:nn:ss.zzz:" in front of a line.
std::string_view WithoutTimePrefix(std::string_view line) {
  // A '0' in the shape stands for any digit, and every other character must match exactly; on any
  // mismatch the line comes back unchanged.
  static constexpr std::string_view kShape = "0000-00-00 00:00:00.000:";
  if (line.size() < kShape.size()) return line;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(line[i])) != 0;
    if (kShape[i] == '0' ? !digit : line[i] != kShape[i]) return line;
  }
  return line.substr(kShape.size());
}

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters are rejected, so "12x" gives nullopt; from_chars also refuses a leading
  // '+' or space.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "TX <port> <n>: <hex>[ (result <code>)]" without the "TX "; the error text when it is not one.
std::string ParseBytesLine(std::string_view rest, JournalEvent* event) {
  std::size_t colon = rest.find(": ");
  // A zero-byte line such as "COM1 0:" has no ": ", so the final ':' is taken as the separator and
  // the byte list is empty.
  if (colon == std::string_view::npos && !rest.empty() && rest.back() == ':') colon = rest.size() - 1;
  if (colon == std::string_view::npos) return "no \": \" after the byte count";
  const std::string_view head = rest.substr(0, colon);
  // rfind keeps spaces inside the port: "usb /dev/usb/lp0 3" gives port "usb /dev/usb/lp0" and
  // count 3.
  const std::size_t space = head.rfind(' ');
  if (space == std::string_view::npos) return "no port before the byte count";
  event->port = std::string(head.substr(0, space));
  const std::optional<int> count = ParseInt(head.substr(space + 1));
  if (!count || *count < 0) return "the byte count is not a number";

  std::string_view tail = colon + 2 <= rest.size() ? rest.substr(colon + 2) : std::string_view();
  const std::size_t resultAt = tail.find(" (result ");
  // The result marker follows the bytes, or stands alone at the start of a zero-byte failed line.
  // from+8 skips the 8 characters of "(result ", and resultAt+1 first skips the space in front of
  // it.
  if (resultAt != std::string_view::npos || StartsWith(tail, "(result ")) {
    const std::size_t from = resultAt == std::string_view::npos ? 0 : resultAt + 1;
    std::string_view code = tail.substr(from + 8);
    if (code.empty() || code.back() != ')') return "the result is not closed by \")\"";
    code.remove_suffix(1);
    const std::optional<int> result = ParseInt(code);
    if (!result) return "the result is not a number";
    event->result = *result;
    // The bytes end where the marker starts; a marker at the start leaves no bytes.
    tail = tail.substr(0, resultAt == std::string_view::npos ? 0 : resultAt);
  }
  while (!tail.empty()) {
    if (tail.front() == ' ') {
      tail.remove_prefix(1);
      continue;
    }
    // Each byte is exactly two characters followed by a space or the end, so "1B1C" is rejected.
    if (tail.size() < 2 || (tail.size() > 2 && tail[2] != ' ')) return "a byte is not two hex digits";
    if (tail[0] == '*' && tail[1] == '*') {
      // A masked byte is stored as 0 with its flag set. A TX byte flagged this way matches
      // anything, and an RX byte plays as '*' unless a parameter block refills it.
      event->bytes.push_back(0);
      event->masked.push_back(true);
    } else {
      const int high = HexDigit(tail[0]);
      const int low = HexDigit(tail[1]);
      if (high < 0 || low < 0) return "a byte is not two hex digits";
      event->bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
      event->masked.push_back(false);
    }
    tail.remove_prefix(2);
  }
  // The count check catches a line that was cut off or had bytes added.
  if (event->bytes.size() != static_cast<std::size_t>(*count)) {
    return "the line has " + std::to_string(event->bytes.size()) + " bytes, its count says " +
           std::to_string(*count);
  }
  return {};
}

// Hex text of a byte list, cut after kShownBytes bytes ("… (300 bytes)").
std::string ShownBytes(const std::vector<std::uint8_t>& bytes, const std::vector<bool>& masked) {
  // For example, 300 bytes show as the first 24 in hex, followed by " … (300 bytes)".
  const std::size_t shown = std::min(bytes.size(), kShownBytes);
  std::string text = HexBytesMasked(bytes.data(), shown, masked);
  if (shown < bytes.size()) text += " … (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

std::string ShownBytes(const std::uint8_t* data, std::size_t length) {
  return ShownBytes(std::vector<std::uint8_t>(data, data + length), {});
}

std::string EventText(const JournalEvent& event) {
  // Gives the journal form of an event for divergence and verdict texts; long byte lists are cut,
  // so the text is for reading, not re-parsing.
  switch (event.kind) {
    case JournalEvent::Kind::Open:
      return "OPEN " + event.port + " result " + std::to_string(event.result);
    case JournalEvent::Kind::Close:
      return "CLOSE " + event.port;
    case JournalEvent::Kind::Write:
    case JournalEvent::Kind::Read: {
      std::string text = (event.kind == JournalEvent::Kind::Write ? "TX " : "RX ") + event.port +
                         " " + std::to_string(event.bytes.size()) + ": " +
                         ShownBytes(event.bytes, event.masked);
      if (event.result != 0) text += " (result " + std::to_string(event.result) + ")";
      return text;
    }
  }
  return {};
}

// The parameter block: its read commands, its size, the place of its sum.
constexpr std::string_view kBlockReadTspl = "ZZZCR\n";
constexpr std::string_view kBlockReadOther = "\x12\x62";
constexpr std::size_t kBlockSize = 256;
constexpr std::size_t kBlockSumAt = 254;

bool IsBlockRead(const JournalEvent& event) {
  const std::string_view sent(reinterpret_cast<const char*>(event.bytes.data()), event.bytes.size());
  // Only a write whose bytes equal one of the two read commands exactly counts as a block read.
  return event.kind == JournalEvent::Kind::Write && (sent == kBlockReadTspl || sent == kBlockReadOther);
}

// A parameter block read in a recording has its PIN bytes masked, but its sum (bytes 254/255,
// low byte first, over bytes 0–253) was taken over the real ones. Played as "*" they would make
// the block fail its check, so they get values that keep the sum right instead: the program reads
// a block as sound as the recorded one, and a block it writes back carries the recorded sum.
void FillMaskedBlockBytes(std::vector<JournalEvent>* events) {
  for (std::size_t i = 0; i < events->size(); ++i) {
    if (!IsBlockRead((*events)[i])) continue;
    std::vector<std::pair<JournalEvent*, std::size_t>> at;  // where each block byte is
    // Positions of the first 256 reply bytes are gathered across the consecutive RX events that
    // follow the read, stopping at the first event of another kind.
    for (std::size_t j = i + 1; j < events->size() && at.size() < kBlockSize; ++j) {
      JournalEvent& reply = (*events)[j];
      if (reply.kind != JournalEvent::Kind::Read) break;
      for (std::size_t k = 0; k < reply.bytes.size() && at.size() < kBlockSize; ++k) {
        at.emplace_back(&reply, k);
      }
    }
    // Fewer than 256 recorded bytes is not a whole block, so its masked bytes stay "*".
    if (at.size() < kBlockSize) continue;
    const auto masked = [&](std::size_t n) { return at[n].first->masked[at[n].second]; };
    const auto byte = [&](std::size_t n) -> std::uint8_t& { return at[n].first->bytes[at[n].second]; };
    // With either sum byte masked there is no target to match.
    if (masked(kBlockSumAt) || masked(kBlockSumAt + 1)) continue;
    unsigned known = 0;
    std::vector<std::size_t> hidden;
    for (std::size_t n = 0; n < kBlockSumAt; ++n) {
      if (masked(n)) {
        hidden.push_back(n);
      } else {
        known += byte(n);
      }
    }
    if (hidden.empty()) continue;
    const unsigned sum = byte(kBlockSumAt) | (byte(kBlockSumAt + 1) << 8);
    // The remainder is taken modulo 65536. For example, sum 0x1234 (4660) with known bytes
    // totalling 4000 and two hidden bytes leaves 660, which is more than 2×255, so the block is
    // skipped.
    unsigned left = (sum - known) & 0xFFFF;
    if (left > hidden.size() * 0xFF) continue;  // not a sum these bytes can make: left as "*"
    for (std::size_t h = 0; h < hidden.size(); ++h) {
      const std::size_t still = hidden.size() - h;
      // Rounding up keeps each value at or below 255. For example, 301 over two bytes gives 151
      // and then 150.
      const unsigned value = (left + still - 1) / still;  // spread evenly
      byte(hidden[h]) = static_cast<std::uint8_t>(value);
      // The flag is cleared, so Read returns the filled value instead of '*'.
      at[hidden[h]].first->masked[at[hidden[h]].second] = false;
      left -= value;
    }
  }
}

}  // namespace

JournalParse ParseJournal(std::string_view text) {
  JournalParse parse;
  int number = 0;
  // The number==0 test runs one pass even on empty text. A trailing newline ends the loop without
  // adding an empty last line.
  while (!text.empty() || number == 0) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // CRLF line ends are accepted.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = WithoutTimePrefix(line);

    JournalEvent event;
    event.line = number;
    std::string error;
    if (StartsWith(line, "OPEN ")) {
      event.kind = JournalEvent::Kind::Open;
      const std::string_view rest = line.substr(5);
      // rfind lets the port itself contain spaces.
      const std::size_t at = rest.rfind(" result ");
      const std::optional<int> result =
          at == std::string_view::npos ? std::nullopt : ParseInt(rest.substr(at + 8));
      if (!result) {
        error = "an OPEN line ends in \"result <code>\"";
      } else {
        event.port = std::string(rest.substr(0, at));
        event.result = *result;
      }
    } else if (StartsWith(line, "CLOSE ")) {
      event.kind = JournalEvent::Kind::Close;
      event.port = std::string(line.substr(6));
    } else if (StartsWith(line, "TX ") || StartsWith(line, "RX ")) {
      event.kind = line[0] == 'T' ? JournalEvent::Kind::Write : JournalEvent::Kind::Read;
      error = ParseBytesLine(line.substr(3), &event);
    } else {
      // Skipped lines still advance number, so event line numbers match the file.
      continue;  // a log line of another kind
    }
    if (!error.empty()) {
      parse.error = "line " + std::to_string(number) + ": " + error;
      // The caller gets either every event or an error, never a partial list.
      parse.events.clear();
      return parse;
    }
    parse.events.push_back(std::move(event));
  }
  return parse;
}

std::string ReplayDivergence::Text() const {
  std::string text = "the program diverged from the recording";
  text += line > 0 ? " at line " + std::to_string(line) : std::string(" after its end");
  text += ": recorded " + expected + "; the program did " + got;
  return text;
}

ReplayScript::ReplayScript(std::vector<JournalEvent> events) : events_(std::move(events)) {
  // Masked block bytes are filled once, before anything is played.
  FillMaskedBlockBytes(&events_);
}

std::optional<ReplayDivergence> ReplayScript::Divergence() const {
  std::lock_guard lock(mutex_);
  return divergence_;
}

bool ReplayScript::Finished() const {
  std::lock_guard lock(mutex_);
  return next_ >= events_.size();
}

std::string ReplayScript::Verdict() const {
  std::lock_guard lock(mutex_);
  if (divergence_) return divergence_->Text();
  // Replies recorded at the very end that nobody read change nothing the program did.
  std::size_t at = next_;
  while (at < events_.size() && events_[at].kind == JournalEvent::Kind::Read) ++at;
  if (at >= events_.size()) return {};
  return "the program stopped before the end of the recording: line " +
         std::to_string(events_[at].line) + " (" + EventText(events_[at]) + ") was never played";
}

bool ReplayScript::NextIs(JournalEvent::Kind kind) const {
  return next_ < events_.size() && events_[next_].kind == kind;
}

void ReplayScript::DropUnreadReplies() {
  while (NextIs(JournalEvent::Kind::Read)) ++next_;
  readAt_ = 0;
}

int ReplayScript::Diverge(std::string got, int code) {
  // Only the first divergence is kept; later calls just return their failure code.
  if (!divergence_) {
    ReplayDivergence divergence;
    if (next_ < events_.size()) {
      divergence.line = events_[next_].line;
      divergence.expected = EventText(events_[next_]);
    } else {
      divergence.expected = "the end of the recording";
    }
    divergence.got = std::move(got);
    divergence_ = std::move(divergence);
  }
  return code;
}

int ReplayScript::Open(std::string* port) {
  std::lock_guard lock(mutex_);
  // After a divergence nothing advances, and every call fails.
  if (divergence_) return kErrOpenFailed;
  DropUnreadReplies();
  if (!NextIs(JournalEvent::Kind::Open)) return Diverge("OPEN", kErrOpenFailed);
  const JournalEvent& event = events_[next_++];
  *port = event.port;
  // The recorded result is returned even when it is a failure. ReplayTransport counts itself open
  // only on kResultOk, so a failed OPEN is consumed without opening.
  return event.result;
}

int ReplayScript::Write(const std::uint8_t* data, std::size_t length) {
  std::lock_guard lock(mutex_);
  if (divergence_) return kErrWriteFailed;
  DropUnreadReplies();
  const std::string got = "TX " + std::to_string(length) + ": " + ShownBytes(data, length);
  if (!NextIs(JournalEvent::Kind::Write)) return Diverge(got, kErrWriteFailed);
  const JournalEvent& event = events_[next_];
  // Only the common prefix is compared, and masked recorded bytes match any byte.
  const std::size_t common = std::min(length, event.bytes.size());
  std::size_t differs = common;
  for (std::size_t i = 0; i < common; ++i) {
    if (!event.masked[i] && event.bytes[i] != data[i]) {
      differs = i;
      break;
    }
  }
  if (differs < common) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto hex = [](std::uint8_t b) { return std::string{kDigits[b >> 4], kDigits[b & 0x0F]}; };
    // Names the first byte that differs, for example "byte 3 is 1C, recorded 1B".
    return Diverge(got + " (byte " + std::to_string(differs) + " is " + hex(data[differs]) +
                       ", recorded " + hex(event.bytes[differs]) + ")",
                   kErrWriteFailed);
  }
  // A length difference is reported only after the shared prefix matched.
  if (length != event.bytes.size()) {
    return Diverge(got + " (" + std::to_string(length) + " bytes, recorded " +
                       std::to_string(event.bytes.size()) + ")",
                   kErrWriteFailed);
  }
  ++next_;
  // The event is consumed only on a full match; a recorded failed TX returns its nonzero result
  // here.
  return event.result;
}

int ReplayScript::Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count) {
  std::lock_guard lock(mutex_);
  std::size_t got = 0;
  if (count) *count = 0;
  if (divergence_) return kErrReadFailed;
  // Consecutive RX events are joined or split to fit the reader. For example, RX events of 3 and 5
  // bytes read with maximum 4 give 3+1 bytes and leave readAt_ at 1; the next read then takes the
  // remaining 4.
  while (got < maximum && NextIs(JournalEvent::Kind::Read)) {
    const JournalEvent& event = events_[next_];
    if (event.bytes.empty()) {
      // The printer was silent here: a read that has bytes ends, one that has none takes it.
      if (got == 0) {
        ++next_;
        readAt_ = 0;
        return event.result;
      }
      break;
    }
    // A failed read's bytes come alone, with its result.
    if (event.result != 0 && got > 0) break;
    const std::size_t take = std::min(maximum - got, event.bytes.size() - readAt_);
    for (std::size_t i = 0; i < take; ++i) {
      buffer[got + i] = event.masked[readAt_ + i] ? kMaskedReplyByte : event.bytes[readAt_ + i];
    }
    got += take;
    readAt_ += take;
    if (count) *count = got;
    // A partly taken event stays next, and readAt_ marks where to resume.
    if (readAt_ < event.bytes.size()) break;
    ++next_;
    readAt_ = 0;
    if (event.result != 0) return event.result;
  }
  // With no RX next this returns success and zero bytes, as a silent printer would.
  return kResultOk;
}

void ReplayScript::Close() {
  std::lock_guard lock(mutex_);
  if (divergence_) return;
  DropUnreadReplies();
  if (!NextIs(JournalEvent::Kind::Close)) {
    // The code is unused here because Close returns nothing; only the divergence is recorded.
    Diverge("CLOSE", 0);
    return;
  }
  ++next_;
}

ReplayTransport::ReplayTransport(std::shared_ptr<ReplayScript> script)
    : script_(std::move(script)) {}

// A transport dropped without a Close journals no CLOSE either.
ReplayTransport::~ReplayTransport() = default;

int ReplayTransport::Open() {
  // A second Open never reaches the script, so it consumes no OPEN.
  if (open_) return kErrAlreadyOpen;
  const int result = script_->Open(&port_);
  open_ = result == kResultOk;
  return result;
}

int ReplayTransport::Write(const std::uint8_t* data, std::size_t length) {
  // A closed transport fails without touching the script, so no divergence is recorded for it.
  if (!open_) return kErrNotOpen;
  return script_->Write(data, length);
}

int ReplayTransport::Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count) {
  if (count) *count = 0;
  if (!open_) return kErrNotOpen;
  return script_->Read(buffer, maximum, count);
}

void ReplayTransport::Close() {
  // Only an open transport plays a CLOSE. Dropping one without Close leaves the recorded CLOSE
  // unplayed, and Verdict then reports it.
  if (!open_) return;
  open_ = false;
  script_->Close();
}

ScopedReplay::ScopedReplay(std::shared_ptr<ReplayScript> script) : script_(std::move(script)) {
  // Every transport made by the factory shares the one script, and therefore one playback
  // position, whatever target it was asked for.
  SetTransportFactory([script = script_](const PortTarget&) -> std::unique_ptr<ITransport> {
    return std::make_unique<ReplayTransport>(script);
  });
}

// An empty factory makes MakeTransport fall back to the system transports.
ScopedReplay::~ScopedReplay() { SetTransportFactory({}); }

struct ScopedRecording::Sink {
  std::string file;
  std::mutex lock;
  std::atomic<bool> failed{false};
};

ScopedRecording::ScopedRecording(std::string file) : sink_(std::make_shared<Sink>()) {
  sink_->file = std::move(file);
  // "wb" creates the file or empties it; it is closed at once, and lines are appended later by
  // AppendLogLine.
  std::FILE* f = std::fopen(sink_->file.c_str(), "wb");
  ok_ = f != nullptr && std::fclose(f) == 0;
  if (!ok_) return;
  // The sink is shared with every journaling transport, so its file name and lock outlive this
  // object if a transport does.
  SetTransportFactory([sink = sink_](const PortTarget& target) -> std::unique_ptr<ITransport> {
    return std::make_unique<JournalingTransport>(
        MakeSystemTransport(target),
        [sink](std::string_view line) {
          // Any failed append sets the flag for good; nothing clears it.
          if (!AppendLogLine(sink->file, line, sink->lock)) sink->failed = true;
        });
  });
}

// When the file could not be created, no write was tried, so this reports false.
bool ScopedRecording::WriteFailed() const { return ok_ && sink_->failed; }

ScopedRecording::~ScopedRecording() {
  // The factory is reset only if this object installed one.
  if (ok_) SetTransportFactory({});
}

}  // namespace tarq
