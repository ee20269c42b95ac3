// Recorded printer sessions played back in place of a printer.
//
// A recording is the journal JournalingTransport writes (the debug log, or tarq-cli --record):
//   OPEN <port> result <code>
//   TX <port> <n>: 1B 1C …            bytes the program sent ("**" for a secret byte)
//   RX <port> <n>: …                  bytes the printer answered (0 bytes: a read that got none)
//   CLOSE <port>
// a failed write or read ending in " (result <code>)". The debug log's time prefix
// ("yyyy-mm-dd hh:nn:ss.zzz:") is skipped, and so is every line of another kind.
//
// ReplayTransport plays the printer's side of such a recording, connection after connection (the
// program opens and closes the port for every exchange):
//   - an Open takes the next OPEN and answers its recorded result (a recorded failure fails);
//   - each Write must be the next recorded TX, byte for byte ("**" stands for any byte);
//   - a Read returns the RX bytes recorded next, split or joined as the reader asks, up to a read
//     recorded as empty (the printer was silent there); where no RX comes next it returns no bytes,
//     as a silent printer does. Secret bytes of a reply play as "*", except in a parameter block,
//     where they get values that keep the block's recorded sum right. Reply bytes the program never
//     reads are dropped at its next write, open or close, as a closed connection drops them;
//   - a Close takes the next CLOSE.
// The first call that differs from the recording is a divergence: it is kept (line, what was
// recorded, what the program did), that call fails with a port error, and so does every call
// after it, so the program sees a failure and never waits on a printer that is not there.
// Nothing here sleeps; the program's own waits still happen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/Transport.h"

namespace tarq {

struct JournalEvent {
  enum class Kind { Open, Write, Read, Close };
  Kind kind = Kind::Open;
  int line = 0;                     // line number in the recording, from 1
  std::string port;                 // the port as the journal describes it
  std::vector<std::uint8_t> bytes;  // TX / RX
  std::vector<bool> masked;         // TX / RX: the bytes written as "**"
  int result = 0;                   // OPEN's result; a failed TX / RX's result
};

struct JournalParse {
  std::vector<JournalEvent> events;
  std::string error;  // "line <n>: …" for a journal line that cannot be read; empty when fine
};
// Reads the journal lines of a recording (a debug log or a --record file).
JournalParse ParseJournal(std::string_view text);

// Where the program first did something else than the recording.
struct ReplayDivergence {
  int line = 0;          // the recording's line the program should have matched (0: past its end)
  std::string expected;  // that line as recorded (long byte lists cut), or "the end of the recording"
  std::string got;       // what the program did, in the journal's words
  std::string Text() const;
};

// The recording of one replay and how far it has been played; shared by the transports of the
// replay (one is made per port open).
class ReplayScript {
 public:
  explicit ReplayScript(std::vector<JournalEvent> events);

  std::optional<ReplayDivergence> Divergence() const;
  // Every recorded event has been played.
  bool Finished() const;
  // Empty when the program did exactly what was recorded, from the first event to the last;
  // otherwise the divergence, or the first event the program never came to.
  std::string Verdict() const;

 private:
  friend class ReplayTransport;
  int Open(std::string* port);
  int Write(const std::uint8_t* data, std::size_t length);
  int Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count);
  void Close();
  bool NextIs(JournalEvent::Kind kind) const;
  void DropUnreadReplies();
  int Diverge(std::string got, int code);

  mutable std::mutex mutex_;
  std::vector<JournalEvent> events_;
  std::size_t next_ = 0;      // the next event to play
  std::size_t readAt_ = 0;    // bytes of the next RX event already returned
  std::optional<ReplayDivergence> divergence_;
};

class ReplayTransport : public ITransport {
 public:
  explicit ReplayTransport(std::shared_ptr<ReplayScript> script);
  ~ReplayTransport() override;

  int Open() override;
  int Write(const std::uint8_t* data, std::size_t length) override;
  int Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  // The recorded port of the connection ("replay" before the first open).
  std::string Describe() const override { return port_; }

 private:
  std::shared_ptr<ReplayScript> script_;
  std::string port_ = "replay";
  bool open_ = false;
};

// For the life of the object, every port opened plays the recording instead of a printer.
class ScopedReplay {
 public:
  explicit ScopedReplay(std::shared_ptr<ReplayScript> script);
  ~ScopedReplay();
  ScopedReplay(const ScopedReplay&) = delete;
  ScopedReplay& operator=(const ScopedReplay&) = delete;
  const ReplayScript& Script() const { return *script_; }

 private:
  std::shared_ptr<ReplayScript> script_;
};

// For the life of the object, every port opened is journaled into a file (emptied first), the
// lines as the debug log writes them, secrets masked the same way, debug mode or not.
class ScopedRecording {
 public:
  explicit ScopedRecording(std::string file);
  ~ScopedRecording();
  ScopedRecording(const ScopedRecording&) = delete;
  ScopedRecording& operator=(const ScopedRecording&) = delete;
  // False when the file could not be created (nothing is recorded then).
  bool Ok() const { return ok_; }
  // True once a line could not be written (a full disk, the file gone): the recording is
  // incomplete, and the command that made it must not report success.
  bool WriteFailed() const;

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
  bool ok_ = false;
};

}  // namespace tarq
