// The exchanges of downloads and printer storage, and the transfer that sends a file packet by
// packet. No Qt: the download windows and tarq-cli both drive it.
//
// Every function here works on a port that is open already: the caller holds a printer session
// (device/PrinterSession.h, for the printer's command family) for the span of its exchange. One
// printer, one connection: the keyword commands (do, getval), the two-byte handshake reply, the
// packets and their acknowledgements all go through the device of the printer's command family,
// so a printer on the network hears and answers on the one connection it has (ESC and CPCL
// printers included). Nothing here shows a message box: a failure is returned as a
// DownloadFailure (caption key and text) for the caller to show.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/StoredFiles.h"

namespace tarq {

// A failure as the window shows it: the caption's language key ("_MSG_Title_Error" or
// "_MSG_Title_Warn") and the text.
struct DownloadFailure {
  std::string captionKey;
  std::string text;
};

// ---- Storage exchanges ----------------------------------------------------------------------

// getval of the memory's used and remaining capacity. Empty (nullopt) when either reply is empty.
struct FreeSpace {
  std::string usedReply;
  std::string remainingReply;
  long long remainingBytes = 0;  // the remaining reply as a decimal integer (0 when not a number)
};
std::optional<FreeSpace> QueryFreeSpace(StorageMemory memory);

// getval of a kind word; nullopt when the reply is empty (the list on screen then stays).
std::optional<std::vector<StoredFile>> ReadStoredList(std::string_view kindWord);

// do "download" <kind word> "<stored name>", wait 100 ms, read exactly 2 bytes (2 attempts,
// 100 ms apart); true only for "OK". fast: the two bytes are taken as soon as they are in, the
// wait and the reads being the upper bound.
bool StartHandshake(std::string_view kindWord, std::string_view storedName, bool fast = false);
// The user-font start: do "userfont_download" "<encoding in lower case>", then the same wait and
// two-byte read; true only for "OK".
bool StartUserFontHandshake(std::string_view encoding, bool fast = false);

// Up to 11 times: wait 50 ms, read a reply without sending; stops at a reply that is exactly
// "OK". Returns whether it came (callers go on either way).
bool WaitForOk();

// do "delete" <kind word> "<stored name>", then WaitForOk. True when the command went out and the
// printer answered "OK" (the windows go on either way; tarq-cli reports it).
bool DeleteStored(std::string_view kindWord, std::string_view storedName);
// do "print" "bitmaps" "<picture name without prefix>". 0 when written.
int PrintStoredPicture(std::string_view pictureName);

// ---- The transfer ---------------------------------------------------------------------------

// How a transfer waits for each acknowledgement.
struct Pacing {
  int afterFirstPacketMs = 200;  // wait after writing the first packet
  int afterPacketMs = 200;       // after every later packet
  int ackAttempts = 5;           // fixed-length read of the 12 acknowledgement bytes
  int ackRetryMs = 300;          // wait between those reads
  // Take the acknowledgement as soon as it arrives; the waits above stay upper bounds.
  bool fast = false;
};
Pacing FontPacing(bool fast = false);      // 200 ms, 5 reads 300 ms apart
Pacing PicturePacing(bool fast = false);   // 200 ms, 5 reads 150 ms apart
Pacing UserFontPacing(bool fast = false);  // 1000 ms after the first, 30 ms after later packets,
                                           // 5 reads 150 ms apart

// The fast transfer is off unless Option.ini says "FastDownload=1" in section "Option".
bool FastTransferEnabled();

// One running transfer; shared by its driver, the sender and the progress display.
class TransferState {
 public:
  explicit TransferState(std::string bytes, int packetSize = 1024);

  const std::string& Bytes() const { return bytes_; }
  int Size() const { return static_cast<int>(bytes_.size()); }
  int PacketSize() const { return packetSize_; }
  int KilobytesPerPacket() const { return packetSize_ / 1024; }
  int PacketCount() const { return packetCount_; }
  int TotalKilobytes() const { return packetCount_ * KilobytesPerPacket(); }

  // Packets sent (written only by the sender).
  std::atomic<int> sent{0};
  // Set by a cancel press and by every failure; read by every thread of the transfer.
  std::atomic<bool> cancel{false};

 private:
  std::string bytes_;
  int packetSize_;
  int packetCount_;
};

enum class PacketOutcome { Accepted, IoError, ChecksumError, Cancelled };

// One packet: build it for index state.sent with the padding, write it (family library), wait,
// read and check the acknowledgement; on Accepted, state.sent goes up by one. A failure sets the
// cancel flag. Cancelled when the flag was set before the write.
PacketOutcome SendNextPacket(TransferState& state, std::uint8_t padding, const Pacing& pacing);

// The failure box of an outcome: IoError → ioTextKey ("FormGDL_ErrIO", user fonts
// "FormDownloadFont_ErrIO"), ChecksumError → "_Err_CheckSum"; nullopt for Accepted and Cancelled.
std::optional<DownloadFailure> PacketFailure(PacketOutcome outcome, std::string_view ioTextKey);

// What a threaded transfer reports. Progress comes from the progress thread, the others from
// the sender; the window hands each to its own thread (nothing here touches a widget).
class TransferObserver {
 public:
  virtual ~TransferObserver() = default;
  // Every 20 ms while packets go out, and once more at the end.
  virtual void Progress(int sentKilobytes, int totalKilobytes) = 0;
  // The transfer stopped on a failure (never after a cancel).
  virtual void Failed(const DownloadFailure& failure) = 0;
  // All packets accepted: after the 1000 ms settling wait, the refreshed list (nullopt when the
  // reply was empty) and free space (nullopt when it could not be read).
  virtual void Finished(std::optional<std::vector<StoredFile>> list,
                        std::optional<FreeSpace> space) = 0;
  // The transfer ended (after Failed, Finished or a cancel); the port is closed.
  virtual void Ended() = 0;
};

// What a threaded download needs. The payload is known before it starts (fonts), or made on the
// sender once the port is open (pictures: the "dpi" query decides the width check).
struct DownloadJob {
  std::string kindWord;    // "fonts" or "bitmaps"
  std::string storedName;  // with its memory prefix ("E_ARIAL.TTF")
  StorageMemory memory = StorageMemory::Flash;
  std::string payload;
  // The remaining capacity the window last saw (0 until a free-space query succeeded): a
  // larger payload is refused with "mNoSP" before anything is sent.
  long long knownRemainingBytes = 0;
  Pacing pacing;
  // Runs on the sender with the port open, before the capacity check; may fill payload. A
  // failure ends the job with that box.
  std::function<std::optional<DownloadFailure>(DownloadJob& job)> prepare;
};

// The threaded transfer: a sender thread opens a printer session, runs prepare, the capacity
// check ("mNoSP", caption "_MSG_Title_Warn"), the handshake ("FormGDL_ErrIO") and the packets
// (padding 00), then the completion (1000 ms, list and free-space refresh; the fast transfer
// reads the list as soon as it names the stored file, within those 1000 ms); a progress thread
// reports the kilobytes sent every 20 ms. A failed open is reported as "_Err_OpenPort" with its
// code (the port layer's text). Only one transfer runs at a time per instance.
class ThreadedTransfer {
 public:
  ThreadedTransfer();
  // Cancels a running transfer and waits for both threads.
  ~ThreadedTransfer();
  ThreadedTransfer(const ThreadedTransfer&) = delete;
  ThreadedTransfer& operator=(const ThreadedTransfer&) = delete;

  // Starts the two threads; false when a transfer still runs. The observer must outlive the
  // transfer (until Ended).
  bool Start(DownloadJob job, TransferObserver& observer);
  bool Running() const;
  // Sets the cancel flag: the sender stops before its next packet and closes the port. A read
  // already waiting ends at its own bound.
  void Cancel();
  // Waits until both threads have ended (they never wait for the observer).
  void Wait();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarq
