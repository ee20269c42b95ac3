// The printer's side of the wire protocol: recognises commands in the received byte stream,
// keeps the printer's state (settings, stored files, keys) and forms the answers.
// No sockets here: the server feeds bytes in and sends the answers out.
#pragma once

#include "emulator/Bytes.h"
#include "emulator/ModelProfile.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq::emu {

// One recognised command (or one run of skipped bytes).
struct Command {
  std::string kind;                 // journal kind, see Journal.h
  std::string key;
  std::vector<std::string> values;
  Bytes raw;                        // every byte consumed for it
};

// An answer, with the places a fault may spoil.
struct Reply {
  Bytes bytes;
  int checksumAt = -1;   // offset of a 16-bit little-endian checksum in bytes, or -1
  int statusAt = -1;     // offset of the status field, or -1
  int statusWidth = 1;   // 1 or 2 bytes (little-endian)
};

struct Exchange {
  Command command;
  std::optional<Reply> reply;  // empty: the printer says nothing
  std::string note;
  // The printer restarts after this command (into its update mode): every connection drops and
  // none is accepted for this many milliseconds; -1: it never comes back.
  std::optional<int> restartMs;
};

struct EngineTiming {
  int truncateAfterMs = 400;        // an incomplete command idle this long is dropped
  int packageEndAfterMs = 300;      // idle time after a complete package section that ends it
  int packageAbandonAfterMs = 3000; // idle time inside a package section that abandons it
  // do "enter_ota" and 1D 75 55 AA restart the printer into its update mode: this long without
  // accepting connections; -1: the printer never comes back; 0: no restart at all (the
  // connection stays), which in-process tests get unless they ask for the restart. The emulator
  // program restarts for kProgramUpdateRestartMs unless told otherwise.
  int updateRestartMs = 0;
};

// The emulator program's restart time: inside the program's 15 s of reopening after enter_ota,
// below its single reopen 4 s after 1D 75 55 AA, and longer than the first 1 s pause, so the
// program sees at least one refused open.
inline constexpr int kProgramUpdateRestartMs = 2500;

class PrinterEngine {
 public:
  explicit PrinterEngine(const ModelProfile& profile, EngineTiming timing = {});

  const ModelProfile& Profile() const { return profile_; }

  // Received bytes join the input buffer.
  void Append(std::string_view bytes);
  // The next command of the buffer, handled; empty when the buffer holds no complete command.
  // idleMs is how long no bytes arrived: an incomplete command idle long enough is given up
  // (recorded as skipped), and a firmware package ends.
  std::optional<Exchange> Next(int idleMs = 0);
  // The connection ended: leftover bytes are recorded and a download session ends. An update
  // package mode stays (it ends with its final status or after packageAbandonAfterMs of silence).
  std::optional<Exchange> ConnectionClosed();
  size_t PendingBytes() const { return input_.size(); }
  // A package header was answered with a refusal the engine did not choose (a fault): the
  // printer leaves its package mode as it does after its own refusals.
  void PackageRefused();

  // State, as a printer keeps it while powered.
  void FactoryReset();
  const Bytes& Block() const { return block_; }
  std::optional<std::string> Value(const std::string& key) const;
  std::optional<Bytes> KeyValue(int code) const;
  const std::map<std::string, Bytes>& Files() const { return files_; }
  const std::map<std::string, Bytes>& UserFonts() const { return userFonts_; }
  const Bytes& FirmwareImage() const { return firmware_; }
  const Bytes& RfidTag() const { return rfidTag_; }
  uint32_t Journey() const { return journey_; }
  bool InFirmwareMode() const { return firmwareMode_; }
  // In the update mode entered by do "enter_ota" or 1D 75 55 AA (firmware packets expected).
  bool InOtaMode() const { return otaMode_; }

  // Test and set-up helpers.
  void SetValue(const std::string& key, const std::string& value) { values_[key] = value; }
  void SetStatusBytes(uint8_t byte17, uint8_t byte18) { status17_ = byte17; status18_ = byte18; }
  // The size of a memory ('E' flash, 'R' RAM) instead of the model's, so a test can fill it.
  void SetCapacity(char memory, uint32_t bytes) {
    (memory == 'R' ? ramCapacity_ : flashCapacity_) = bytes;
  }
  // Raises a condition (StatusWords.h): the status bytes as given until clearAfter status answers
  // have gone out (-1: for good); then the model's usual status again.
  void RaiseStatus(uint8_t byte17, uint8_t byte18, int clearAfter);
  uint8_t StatusByte17() const { return status17_; }
  uint8_t StatusByte18() const { return status18_; }
  // Stores the parameter block exactly as given (no marker or checksum check; a block-read
  // reply still carries a fresh checksum), so a test can give the printer any settings, also a
  // block with a wrong marker.
  void SetBlock(const Bytes& block) {
    block_ = block;
    dirty_ = true;
  }

  // The state as text lines and back (the --state file).
  std::string SaveState() const;
  bool LoadState(const std::string& text, std::string* error = nullptr);
  bool Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }

 private:
  enum class ParseStatus { Complete, NeedMore, Skip };
  struct Parsed {
    ParseStatus status = ParseStatus::NeedMore;
    size_t length = 0;
    Command command;
    std::string note;
  };

  Parsed Parse(std::string_view buf) const;
  Parsed ParseKeyword(std::string_view buf) const;
  Parsed ParseText(std::string_view buf) const;
  Parsed ParsePackage(std::string_view buf) const;
  size_t GarbageLength(std::string_view buf) const;

  Exchange Handle(Command command);
  Exchange HandleGetval(Command c);
  Exchange HandleSetval(Command c);
  Exchange HandleDo(Command c);
  Exchange HandleGetkey(Command c);
  Exchange HandleSetkey(Command c);
  Exchange HandleDownloadPacket(Command c);
  Exchange HandleOtaPacket(Command c);
  Exchange HandlePackageHeader(Command c);
  void StatusAnswered();
  std::string RestartNote() const;

  std::string BluetoothNameAnswer() const;
  uint32_t UsedCapacity(char memory) const;
  uint32_t TotalCapacity(char memory) const;
  std::string FileList(const std::string& kind) const;
  static std::string KindOfFile(const std::string& storedName);

  const ModelProfile& profile_;
  EngineTiming timing_;
  Bytes input_;

  // Stored settings.
  Bytes block_;
  std::map<std::string, std::string> values_;
  std::map<int, Bytes> keys_;
  std::map<std::string, Bytes> files_;  // stored name ("E_logo.GRF") -> contents
  std::map<std::string, std::string> fileKinds_;  // stored name -> "fonts" / "bitmaps"
  std::map<std::string, Bytes> userFonts_;        // encoding -> contents
  Bytes firmware_;
  Bytes rfidTag_;
  uint32_t journey_ = 0;
  uint8_t status17_ = 0, status18_ = 0;
  std::optional<uint32_t> flashCapacity_, ramCapacity_;  // set by SetCapacity
  int statusClearAfter_ = -1;  // status answers left until a raised condition clears
  bool dirty_ = false;

  // Per-connection modes.
  struct Download {
    bool active = false;
    bool userFont = false;
    std::string kind, name;
    uint32_t nextIndex = 0;
  } download_;
  bool packageMode_ = false;
  uint32_t packageRemaining_ = 0;  // data bytes still due in the current section
  uint32_t packageSections_ = 0;
  uint64_t packageBytes_ = 0;
  bool firmwareMode_ = false;
  bool otaMode_ = false;
  bool rfidArmed_ = false;
};

}  // namespace tarq::emu
