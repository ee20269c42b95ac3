// Firmware updates the program sends itself: a firmware image in checksummed "ota" packets (BIN)
// and an update package made of sections with 76-byte headers. No Qt: the firmware windows run
// these on a worker thread, tarq-cli on its own thread.
//
// The formats (CRC, packet, acknowledgement, package walk) are plain functions. The two updates
// are blocking runs that open and close the printer's port themselves (printer sessions) as the
// printer's update mode demands: the BIN update enters update mode, waits for the printer to come
// back, asks its packet size and then sends; the package update sends do "dfu" and then the
// package over a second connection. A run reports progress to an observer, stops before its next
// step when its cancel flag is set, and always ends with the port closed. Nothing here shows a
// message box: a failure comes back as a DownloadFailure for the caller to show.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/DownloadEngine.h"

namespace tarq {

// ---- Formats ----------------------------------------------------------------------------------

// The firmware checksum: the reflected CRC-32 table (polynomial 0xEDB88320), the register
// starting at 0 (not at FFFFFFFF), the result inverted. "abc" → 0x359A672F.
std::uint32_t FirmwareCrc32(std::string_view bytes);

// The fixed start of every BIN packet: the keyword command do "ota".
inline constexpr std::string_view kOtaPacketPrefix{
    "\x1B\x1C\x26\x20\x56\x31\x20\x64\x6F\x20\x22\x6F\x74\x61\x22\x0D\x0A", 17};
inline constexpr int kOtaHeaderSize = 29;  // prefix, offset, length, CRC
inline constexpr int kOtaAckSize = 8;

// How many packets of packetSize carry fileSize bytes (rounded up; 0 for an empty file or a
// packet size of 0).
std::uint32_t OtaPacketCount(std::size_t fileSize, std::uint32_t packetSize);
// The packet of this index: prefix, offset = index × packetSize, n = min(packetSize, bytes left)
// and the CRC of the payload (little-endian), then the payload. Empty when the index is past the
// file's end.
std::string OtaPacket(std::string_view file, std::uint32_t index, std::uint32_t packetSize);
// An acknowledgement is accepted when it has 8 bytes, starts 1B 1C 26 and its byte 7 is 0.
bool OtaAckAccepted(std::string_view ack);

inline constexpr std::size_t kPackageHeaderSize = 76;
inline constexpr std::size_t kPackageChunkSize = 1024;  // data bytes per step

// One section of an update package as its header describes it.
struct PackageSection {
  std::size_t headerOffset = 0;  // where the 76-byte header starts in the file
  std::uint32_t length = 0;      // L: data bytes after the header
  int type = 0;                  // header byte 8
  std::string name;              // bytes 12..43 up to the first byte ≤ 0x20 (the whole field
  std::string version;           // when none); bytes 44..75 likewise
};

// No update package has more sections than this; the walk stops at the next one, so a file of
// thousands of empty sections costs neither memory nor an hours-long run.
inline constexpr std::size_t kMaxPackageSections = 256;

// The walk of a whole package. A package that cannot be sent as it is (no sections, a header cut
// short, a section longer than the rest of the file, more than kMaxPackageSections sections) has
// an error naming the section; the sections read before it are kept for display.
struct PackageWalk {
  std::vector<PackageSection> sections;
  std::optional<std::string> error;  // English, for logs and tarq-cli; the windows show their own
  int failedSection = -1;            // 0-based index of the section the error names, or -1
  // Steps of the transfer: one per header plus L ÷ 1024 rounded up per section.
  int Steps() const;
};
PackageWalk WalkUpdatePackage(std::string_view file);

// The language key of a package status byte: 1 "FormGDL_err_Type", 2 "FormGDL_err_Head",
// 3 "FormGDL_err_Crc", 4 "FormGDL_err_Storage " (the key ends with a blank), 5
// "FormGDL_err_StorageCheck", 6 "FormGDL_err_Name"; any other non-zero status
// "FormGDL_err_Other" (its text names the status with "{0}"). Empty for 0.
std::string PackageStatusKey(int status);

// ---- The updates ------------------------------------------------------------------------------

// Where a run is: BIN counts packets (the progress bar) and kilobytes (the label); a package
// counts steps for both and leaves the kilobytes at 0.
struct FirmwareProgress {
  int done = 0;
  int total = 0;
  int doneKilobytes = 0;
  int totalKilobytes = 0;
};

// What a run reports while it works. Called on the run's own thread; the windows post each call
// to the window thread.
class FirmwareObserver {
 public:
  virtual ~FirmwareObserver() = default;
  enum class Stage {
    EnteringUpdateMode,  // the mode command is out; waiting for the printer to come back
    AskingPacketSize,    // getval "pack_length"
    Sending,             // packets or package steps go out
    WaitingForResult,    // after the last step: the last acknowledgement or the final status
  };
  virtual void StageChanged(Stage stage) = 0;
  // After each packet or counted step.
  virtual void Progress(const FirmwareProgress& progress) = 0;
};

// How a run ended. A failure has its box (caption key and text, as the window shows it).
struct FirmwareOutcome {
  enum class Kind { Succeeded, Failed, Cancelled };
  Kind kind = Kind::Failed;
  DownloadFailure failure;  // Failed only
};

// The prescribed waits; tests of the fault paths may shorten them, nothing else does.
struct BinUpdateTiming {
  int reopenPauseMs = 1000;       // enter_ota: wait before each close and reopen
  int reopenWindowMs = 15001;     // enter_ota: give up reopening after this long
  int modeSwitchWaitMs = 4000;    // 1D 75 55 AA: wait before reopening
  int tickMs = 10;                // pause between packets
  int afterPacketMs = 10;         // wait after writing a packet, before its acknowledgement
  int ackAttempts = 5;            // reads of the 8-byte acknowledgement
  int ackRetryMs = 150;
  int lastAckAttempts = 30;       // after the last packet the printer answers later
  int lastAckPauseMs = 500;
};

struct BinUpdateOptions {
  // Update mode is entered with do "enter_ota" and the reopen loop (feature
  // FTNNo_Dfu_Head_BinType1); otherwise with 1D 75 55 AA and the fixed wait.
  bool enterByKeyword = false;
  BinUpdateTiming timing;
};

// The whole BIN update of a file already read: update mode, "pack_length" (4 bytes,
// little-endian), then every packet with its acknowledgement. Failures: the port not opening
// ("_Err_OpenPort" with its code), an empty file or a packet size of 0, anything that stops the
// transfer ("FormDownloadFont_ErrIO"). Progress counts packets, and kilobytes (each packet adds
// n ÷ 1024 rounded up; the total is the file size ÷ 1024 rounded up). Cancel is looked at before every packet and in every wait.
FirmwareOutcome RunBinUpdate(std::string_view file, const BinUpdateOptions& options,
                             FirmwareObserver& observer, const std::atomic<bool>& cancel);

struct PackageUpdateTiming {
  int tickMs = 10;                // pause between steps
  int headerReplyWaitMs = 100;    // after a header, before its status byte
  int headerReplyAttempts = 5;
  int headerReplyRetryMs = 150;
  int finalStatusReads = 101;     // after the last step; a 0 counts only within the first 100
  int finalStatusPauseMs = 1000;  // after each read that returned nothing
};

// The whole package update of a file already read and walked without error: do "dfu" on a
// connection of its own, then the sections over a second one (a header, its status byte, its data
// in steps of 1024 bytes), then the final status. Failures: the port not opening
// ("_Err_OpenPort"), a header not written ("FormGDL_ErrIO"), a non-zero status byte (its
// PackageStatusKey text), no status byte ("_Err_ReadData"). Progress counts steps.
FirmwareOutcome RunPackageUpdate(std::string_view file, const PackageWalk& walk,
                                 const PackageUpdateTiming& timing, FirmwareObserver& observer,
                                 const std::atomic<bool>& cancel);

// The DFU mode command alone (the update tool does the rest): the port is opened, the command
// written ("ZZZDFUMODE\r\n", or 1D 75 55 AA for the models that take the binary command), the
// port closed. Empty on success, else the failure ("_Err_OpenPort" with its code, or
// "_Err_WriteData").
std::optional<DownloadFailure> SendDfuModeCommand(bool binaryCommand);

// getval "update_method" with a 200 ms wait before the read, on a connection of its own.
// nullopt when the port did not open (the failure is filled); otherwise the reply (possibly
// empty).
std::optional<std::string> QueryUpdateMethod(DownloadFailure* failure);

}  // namespace tarq
