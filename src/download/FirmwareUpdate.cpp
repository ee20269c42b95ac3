// The firmware formats and the BIN and update-package runs.
#include "download/FirmwareUpdate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "core/Settings.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/PrinterSession.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"

namespace tarq {

namespace {

constexpr const char* kErrorCaption = "_MSG_Title_Error";
// A long wait is slept in slices of this length so a cancel ends it soon.
constexpr int kWaitSliceMs = 250;
// getval "pack_length": the wait before the 4-byte read, then two reads 100 ms apart.
constexpr int kPackLengthWaitMs = 50;
constexpr int kPackLengthAttempts = 2;
constexpr int kPackLengthRetryMs = 100;
constexpr int kUpdateMethodWaitMs = 200;

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLe32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A header text field: up to the first byte of 0x20 or less (bytes from 0x80 up belong to the
// text), the whole field when there is none.
std::string HeaderField(std::string_view header, std::size_t at, std::size_t size) {
  const std::string_view field = header.substr(at, size);
  const auto end = std::find_if(field.begin(), field.end(),
                                [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
  return std::string(field.begin(), end);
}

std::string SectionLabel(int index, const std::string& name) {
  std::string label = "section " + std::to_string(index + 1);
  if (!name.empty()) label += " (\"" + name + "\")";
  return label;
}

DownloadFailure ErrorWithText(std::string text) { return DownloadFailure{kErrorCaption, std::move(text)}; }
DownloadFailure ErrorWithKey(std::string_view key) { return ErrorWithText(LookupText(key)); }

FirmwareOutcome Failed(DownloadFailure failure) {
  return FirmwareOutcome{FirmwareOutcome::Kind::Failed, std::move(failure)};
}
FirmwareOutcome Succeeded() { return FirmwareOutcome{FirmwareOutcome::Kind::Succeeded, {}}; }
FirmwareOutcome Cancelled() { return FirmwareOutcome{FirmwareOutcome::Kind::Cancelled, {}}; }

// The text of a package status byte; the key of an unknown status names it with "{0}". The
// language file's keys are read without their surrounding blanks, so the key that ends with a
// blank ("FormGDL_err_Storage ") is looked up without it.
std::string StatusText(int status) {
  std::string key = PackageStatusKey(status);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  std::string text = LookupText(key);
  const std::size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(status));
  return text;
}

// The cancel of a run: its own flag, and the port layer's (a window that cancels the exchange
// with RequestCancel makes the read that waits end at once as well).
class RunControl {
 public:
  explicit RunControl(const std::atomic<bool>& cancel) : cancel_(cancel) {}

  bool Stopped() const { return cancel_.load() || CancelRequested(); }

  // Waits the prescribed time in slices, so a cancel never has to sit out a long wait. False
  // when the run was cancelled (before or during the wait).
  bool Pause(int milliseconds) const {
    if (Stopped()) return false;
    for (int left = milliseconds; left > 0; left -= kWaitSliceMs) {
      Wait(std::min(left, kWaitSliceMs));
      if (Stopped()) return false;
    }
    return true;
  }

  // Up to `attempts` reads (TSPL library) of the bytes still missing, with a pause after each
  // read that left them short (none after the last). Stops early on a cancel or a broken
  // connection. Returns how many bytes came.
  int Read(std::uint8_t* buffer, int length, int attempts, int pauseMs) const {
    int total = 0;
    for (int attempt = 0; attempt < attempts && total < length; ++attempt) {
      int got = 0;
      const int result = ReadTspl(buffer + total, length - total, &got);
      total += std::clamp(got, 0, length - total);
      if (total == length || result != kResultOk) break;
      if (attempt + 1 < attempts && !Pause(pauseMs)) break;
    }
    return total;
  }

  // The outcome of a step that failed: the cancel's doing when the run was cancelled.
  FirmwareOutcome Fail(DownloadFailure failure) const {
    return Stopped() ? Cancelled() : Failed(std::move(failure));
  }

 private:
  const std::atomic<bool>& cancel_;
};

bool Written(PrinterSession& session, std::string_view bytes) {
  return session.Request(bytes) == kResultOk;
}

// The walk the package run is given must describe this very file: its sections follow one
// another and end at the file's end, so the run never reads past it.
bool WalkFitsFile(std::string_view file, const PackageWalk& walk) {
  if (walk.error || walk.sections.empty()) return false;
  std::uint64_t offset = 0;
  for (const PackageSection& section : walk.sections) {
    if (section.headerOffset != offset) return false;
    offset += kPackageHeaderSize + static_cast<std::uint64_t>(section.length);
    if (offset > file.size()) return false;
    if (GetLe32(file, section.headerOffset + 4) != section.length) return false;
  }
  return offset == file.size();
}

}  // namespace

// ---- Formats ----------------------------------------------------------------------------------

std::uint32_t FirmwareCrc32(std::string_view bytes) {
  std::uint32_t crc = 0;
  for (char c : bytes) {
    crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

std::uint32_t OtaPacketCount(std::size_t fileSize, std::uint32_t packetSize) {
  if (fileSize == 0 || packetSize == 0) return 0;
  return static_cast<std::uint32_t>((fileSize + packetSize - 1) / packetSize);
}

std::string OtaPacket(std::string_view file, std::uint32_t index, std::uint32_t packetSize) {
  const std::uint64_t offset = static_cast<std::uint64_t>(index) * packetSize;
  if (packetSize == 0 || offset >= file.size()) return {};
  const std::size_t n = std::min<std::size_t>(packetSize, file.size() - offset);
  const std::string_view payload = file.substr(static_cast<std::size_t>(offset), n);
  std::string packet(kOtaPacketPrefix);
  packet.resize(kOtaHeaderSize);
  PutLe32(packet, 17, static_cast<std::uint32_t>(offset));
  PutLe32(packet, 21, static_cast<std::uint32_t>(n));
  PutLe32(packet, 25, FirmwareCrc32(payload));
  packet.append(payload);
  return packet;
}

bool OtaAckAccepted(std::string_view ack) {
  return ack.size() == kOtaAckSize && ack.substr(0, 3) == std::string_view("\x1B\x1C\x26", 3) &&
         ack[7] == '\0';
}

int PackageWalk::Steps() const {
  int steps = 0;
  for (const PackageSection& section : sections) {
    steps += 1 + static_cast<int>((static_cast<std::uint64_t>(section.length) + kPackageChunkSize - 1) /
                                  kPackageChunkSize);
  }
  return steps;
}

PackageWalk WalkUpdatePackage(std::string_view file) {
  PackageWalk walk;
  std::size_t offset = 0;
  while (offset < file.size()) {
    const int index = static_cast<int>(walk.sections.size());
    if (walk.sections.size() == kMaxPackageSections) {
      walk.error = SectionLabel(index, {}) + ": more than " + std::to_string(kMaxPackageSections) +
                   " sections; no update package has as many";
      walk.failedSection = index;
      return walk;
    }
    const std::size_t left = file.size() - offset;
    if (left < kPackageHeaderSize) {
      walk.error = SectionLabel(index, {}) + ": the header is cut short (" + std::to_string(left) +
                   " of " + std::to_string(kPackageHeaderSize) + " bytes)";
      walk.failedSection = index;
      return walk;
    }
    const std::string_view header = file.substr(offset, kPackageHeaderSize);
    PackageSection section;
    section.headerOffset = offset;
    section.length = GetLe32(header, 4);
    section.type = static_cast<unsigned char>(header[8]);
    section.name = HeaderField(header, 12, 32);
    section.version = HeaderField(header, 44, 32);
    const std::size_t dataLeft = left - kPackageHeaderSize;
    if (section.length > dataLeft) {
      walk.error = SectionLabel(index, section.name) + ": " + std::to_string(section.length) +
                   " data bytes declared, only " + std::to_string(dataLeft) +
                   " left in the file";
      walk.failedSection = index;
      return walk;
    }
    offset += kPackageHeaderSize + section.length;
    walk.sections.push_back(std::move(section));
  }
  if (walk.sections.empty()) walk.error = "the package has no sections (the file is empty)";
  return walk;
}

std::string PackageStatusKey(int status) {
  switch (status) {
    case 0:
      return {};
    case 1:
      return "FormGDL_err_Type";
    case 2:
      return "FormGDL_err_Head";
    case 3:
      return "FormGDL_err_Crc";
    case 4:
      return "FormGDL_err_Storage ";
    case 5:
      return "FormGDL_err_StorageCheck";
    case 6:
      return "FormGDL_err_Name";
    default:
      return "FormGDL_err_Other";
  }
}

// ---- The updates ------------------------------------------------------------------------------

FirmwareOutcome RunBinUpdate(std::string_view file, const BinUpdateOptions& options,
                             FirmwareObserver& observer, const std::atomic<bool>& cancel) {
  const RunControl run(cancel);
  const BinUpdateTiming& timing = options.timing;
  // The firmware transfer has its own text: the printer may be left in its update mode.
  const DownloadFailure ioError = ErrorWithKey("FormDFU_ErrIO");
  // Nothing to send: refused before the printer is switched into its update mode.
  if (file.empty()) return Failed(ioError);

  // Every exchange of the run goes through the TSPL library, whatever the printer's family, as
  // the packets and their acknowledgements do.
  std::optional<PrinterSession> session;
  session.emplace(SessionLibrary::Tspl);
  if (!session->IsOpen()) return run.Fail(ErrorWithText(session->Failure().text));
  if (run.Stopped()) return Cancelled();

  if (options.enterByKeyword) {
    if (!Written(*session, BuildDo(QuoteKey("enter_ota")))) return run.Fail(ioError);
    observer.StageChanged(FirmwareObserver::Stage::EnteringUpdateMode);
    // The printer restarts into its update mode: reopen until it answers the open again. The
    // time counts the pauses asked for as well, so the window also ends when waits are shortened.
    const auto commandTime = std::chrono::steady_clock::now();
    long long pausedMs = 0;
    for (;;) {
      if (!run.Pause(timing.reopenPauseMs)) return Cancelled();
      pausedMs += timing.reopenPauseMs;
      session.reset();
      session.emplace(SessionLibrary::Tspl);
      if (session->IsOpen()) break;
      if (run.Stopped()) return Cancelled();
      const long long realMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - commandTime)
                                   .count();
      if (std::max(realMs, pausedMs) >= timing.reopenWindowMs) return Failed(ioError);
    }
  } else {
    if (!Written(*session, kDfuModeM14)) return run.Fail(ioError);
    observer.StageChanged(FirmwareObserver::Stage::EnteringUpdateMode);
    if (!run.Pause(timing.modeSwitchWaitMs)) return Cancelled();
    session.reset();
    session.emplace(SessionLibrary::Tspl);
    if (!session->IsOpen()) return run.Fail(ioError);
  }

  // The packet size, on the connection that found the printer back; closed after the query.
  observer.StageChanged(FirmwareObserver::Stage::AskingPacketSize);
  if (!Written(*session, BuildGetValue(QuoteKey("pack_length")))) return run.Fail(ioError);
  if (!run.Pause(kPackLengthWaitMs)) return Cancelled();
  std::uint8_t sizeBytes[4] = {};
  const int sizeCount = run.Read(sizeBytes, 4, kPackLengthAttempts, kPackLengthRetryMs);
  session.reset();
  if (run.Stopped()) return Cancelled();
  if (sizeCount < 4) return Failed(ioError);
  const std::uint32_t packetSize =
      GetLe32(std::string_view(reinterpret_cast<const char*>(sizeBytes), 4), 0);
  if (packetSize == 0) return Failed(ioError);

  session.emplace(SessionLibrary::Tspl);
  if (!session->IsOpen()) return run.Fail(ioError);

  const std::uint32_t packetCount = OtaPacketCount(file.size(), packetSize);
  FirmwareProgress progress;
  progress.total = static_cast<int>(packetCount);
  progress.totalKilobytes = static_cast<int>((file.size() + 1023) / 1024);
  observer.StageChanged(FirmwareObserver::Stage::Sending);
  for (std::uint32_t index = 0; index < packetCount; ++index) {
    // The pause between packets (the window's timer interval), then the cancel look.
    if (!run.Pause(timing.tickMs)) return Cancelled();
    const std::string packet = OtaPacket(file, index, packetSize);
    if (!Written(*session, packet)) return run.Fail(ioError);
    const std::size_t payload = packet.size() - kOtaHeaderSize;
    progress.done = static_cast<int>(index) + 1;
    progress.doneKilobytes += static_cast<int>((payload + 1023) / 1024);
    observer.Progress(progress);

    const bool last = index + 1 == packetCount;
    // After the last packet the printer checks the whole image before it answers.
    if (last) observer.StageChanged(FirmwareObserver::Stage::WaitingForResult);
    if (!run.Pause(timing.afterPacketMs)) return Cancelled();
    std::uint8_t ack[kOtaAckSize] = {};
    const int ackCount = last ? run.Read(ack, kOtaAckSize, timing.lastAckAttempts, timing.lastAckPauseMs)
                              : run.Read(ack, kOtaAckSize, timing.ackAttempts, timing.ackRetryMs);
    if (run.Stopped()) return Cancelled();
    if (!OtaAckAccepted(std::string_view(reinterpret_cast<const char*>(ack),
                                         static_cast<std::size_t>(ackCount)))) {
      return Failed(ioError);
    }
  }
  session.reset();
  return Succeeded();
}

FirmwareOutcome RunPackageUpdate(std::string_view file, const PackageWalk& walk,
                                 const PackageUpdateTiming& timing, FirmwareObserver& observer,
                                 const std::atomic<bool>& cancel) {
  const RunControl run(cancel);
  const DownloadFailure ioError = ErrorWithKey("FormGDL_ErrIO");
  if (!WalkFitsFile(file, walk)) return Failed(ioError);

  // do "dfu" switches the printer into its package mode; the package follows on a new connection.
  {
    PrinterSession command(SessionLibrary::Tspl);
    if (!command.IsOpen()) return run.Fail(ErrorWithText(command.Failure().text));
    if (!Written(command, BuildDo(QuoteKey("dfu")))) return run.Fail(ioError);
  }
  if (run.Stopped()) return Cancelled();
  PrinterSession session(SessionLibrary::Tspl);
  if (!session.IsOpen()) return run.Fail(ErrorWithText(session.Failure().text));

  FirmwareProgress progress;
  progress.total = walk.Steps();
  observer.StageChanged(FirmwareObserver::Stage::Sending);
  // One step per timer tick as the window paces it: a header (answered by one status byte), the
  // section's data in chunks (not answered), one tick that turns to the next header.
  std::size_t offset = 0;
  std::size_t sectionEnd = 0;
  bool headerDue = true;
  auto stepDone = [&] {
    ++progress.done;
    observer.Progress(progress);
  };
  for (;;) {
    if (!run.Pause(timing.tickMs)) return Cancelled();
    if (offset >= file.size()) break;
    if (headerDue) {
      const std::string_view header = file.substr(offset, kPackageHeaderSize);
      sectionEnd = offset + kPackageHeaderSize + GetLe32(header, 4);
      offset += kPackageHeaderSize;
      headerDue = false;
      if (!Written(session, header)) return run.Fail(ioError);
      if (!run.Pause(timing.headerReplyWaitMs)) return Cancelled();
      std::uint8_t status = 0;
      const int count =
          run.Read(&status, 1, timing.headerReplyAttempts, timing.headerReplyRetryMs);
      if (run.Stopped()) return Cancelled();
      if (count < 1) return Failed(ErrorWithKey("_Err_ReadData"));
      if (status != 0) return Failed(ErrorWithText(StatusText(status)));
      stepDone();
    } else if (offset < sectionEnd) {
      const std::size_t n = std::min(sectionEnd - offset, kPackageChunkSize);
      if (!Written(session, file.substr(offset, n))) return run.Fail(ioError);
      offset += n;
      stepDone();
    } else {
      headerDue = true;
    }
  }

  // The printer checks the package and answers one status byte by itself.
  observer.StageChanged(FirmwareObserver::Stage::WaitingForResult);
  for (int read = 1; read <= timing.finalStatusReads; ++read) {
    if (run.Stopped()) return Cancelled();
    std::uint8_t status = 0;
    int count = 0;
    const int result = ReadTspl(&status, 1, &count);
    if (count >= 1) {
      // A status that comes only at the last read is too late to count.
      if (read == timing.finalStatusReads) break;
      if (status != 0) return Failed(ErrorWithText(StatusText(status)));
      return Succeeded();
    }
    if (result != kResultOk) break;  // the connection is gone: nothing more will come
    if (read < timing.finalStatusReads && !run.Pause(timing.finalStatusPauseMs)) {
      return Cancelled();
    }
  }
  return run.Fail(ErrorWithKey("_Err_ReadData"));
}

std::optional<DownloadFailure> SendDfuModeCommand(bool binaryCommand) {
  PrinterSession session;
  if (!session.IsOpen()) return ErrorWithText(session.Failure().text);
  if (session.Request(binaryCommand ? kDfuModeM14 : kDfuModeText) != kResultOk) {
    return ErrorWithKey("_Err_WriteData");
  }
  return std::nullopt;
}

std::optional<std::string> QueryUpdateMethod(DownloadFailure* failure) {
  PrinterSession session;
  if (!session.IsOpen()) {
    if (failure) *failure = ErrorWithText(session.Failure().text);
    return std::nullopt;
  }
  return GetValueWait(QuoteKey("update_method"), kUpdateMethodWaitMs);
}

}  // namespace tarq
