// The firmware runs against the printer emulator over TCP: the BIN update (update mode, packet
// size, packets and acknowledgements), the update package (headers with their status byte, data
// chunks, the final status), the DFU mode command and the update-method query. Every run must
// leave the port closed, whatever its end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "core/IniFile.h"
#include "download/FirmwareUpdate.h"
#include "DownloadFixture.h"

namespace tarq::test {
namespace {

// The engine's texts plus those of the firmware windows.
const std::string kFirmwareLanguage = std::string(kDownloadLanguage) +
                                      "_Err_ReadData=No answer from the printer\r\n"
                                      "_Err_WriteData=Could not send\r\n"
                                      "FormGDL_err_Type=Wrong section type\r\n"
                                      "FormGDL_err_Head=Bad section header\r\n"
                                      "FormGDL_err_Crc=Section checksum wrong\r\n"
                                      "FormGDL_err_Storage =Section does not fit the storage\r\n"
                                      "FormGDL_err_StorageCheck=Storage check failed\r\n"
                                      "FormGDL_err_Name=Section name refused\r\n"
                                      "FormGDL_err_Other=Update package refused with status {0}\r\n";

std::string Patterned(std::size_t size, unsigned salt = 0) {
  std::string file(size, '\0');
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<char>((i * 13 + salt + i / 251) % 256);
  return file;
}

std::string Le32(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string SectionHeader(std::uint32_t length, int type, std::string name, std::string version) {
  name.resize(32, ' ');
  version.resize(32, ' ');
  return std::string("PKG1", 4) + Le32(length) + static_cast<char>(type) + std::string(3, '\0') +
         name + version;
}

// The package of the worked example: sections of 1000 and 3000 data bytes.
std::string TwoSectionPackage() {
  return SectionHeader(1000, 1, "BOOT", "1.0") + Patterned(1000, 1) +
         SectionHeader(3000, 2, "MAIN", "2.4") + Patterned(3000, 2);
}

class RecordingFirmwareObserver : public FirmwareObserver {
 public:
  void StageChanged(Stage stage) override {
    std::lock_guard lock(mutex_);
    stages_.push_back(stage);
  }
  void Progress(const FirmwareProgress& progress) override {
    std::function<void(const FirmwareProgress&)> hook;
    {
      std::lock_guard lock(mutex_);
      progress_.push_back(progress);
      hook = onProgress_;
    }
    if (hook) hook(progress);
  }
  std::vector<FirmwareProgress> Progresses() {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  std::vector<Stage> Stages() {
    std::lock_guard lock(mutex_);
    return stages_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    stages_.clear();
    progress_.clear();
  }
  void OnProgress(std::function<void(const FirmwareProgress&)> hook) {
    std::lock_guard lock(mutex_);
    onProgress_ = std::move(hook);
  }

 private:
  std::mutex mutex_;
  std::vector<Stage> stages_;
  std::vector<FirmwareProgress> progress_;
  std::function<void(const FirmwareProgress&)> onProgress_;
};

using Stage = FirmwareObserver::Stage;

// A printer on 127.0.0.1 that answers getval "pack_length" with four zero bytes (no model of the
// emulator reports a packet size of 0) and takes everything else silently.
class ZeroPacketSizePrinter {
 public:
  ZeroPacketSizePrinter() {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listen_, 4) == 0 &&
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~ZeroPacketSizePrinter() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  int Port() const { return port_; }
  int Connections() const { return connections_; }
  int Answers() const { return answers_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd incoming{listen_, POLLIN, 0};
      if (::poll(&incoming, 1, 20) <= 0) continue;
      const int fd = ::accept(listen_, nullptr, nullptr);
      if (fd < 0) continue;
      ++connections_;
      std::string received;
      while (!stop_) {
        pollfd data{fd, POLLIN, 0};
        if (::poll(&data, 1, 20) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) break;
        received.append(chunk, static_cast<std::size_t>(n));
        if (received.find("\"pack_length\"") != std::string::npos) {
          received.clear();
          ++answers_;
          if (::write(fd, "\0\0\0\0", 4) != 4) break;
        }
      }
      ::close(fd);
    }
  }

  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> answers_{0};
  std::thread thread_;
};

class FirmwareRun : public DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    TempProgramFolder::Write(folder_->Files() + "UtilityForLabelLanguage.ini", kFirmwareLanguage);
    IniClearCache();
  }

  // What every run must leave behind: no session, every connection closed again.
  void ExpectPortClosed() {
    EXPECT_FALSE(PrinterSession::Active());
    EXPECT_TRUE(AllConnectionsClosed()) << "a connection was left open";
  }
  int Count(const std::string& kind) { return static_cast<int>(EntriesOf(kind).size()); }
  // The kinds the emulator journaled, without the connection entries.
  std::vector<std::string> CommandKinds() {
    std::vector<std::string> kinds;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == "connect" || entry.kind == "disconnect") continue;
      const bool keyword = entry.kind == "do" || entry.kind == "getval";
      kinds.push_back(keyword ? entry.kind + ":" + entry.key : entry.kind);
    }
    return kinds;
  }
  std::string Firmware() {
    return emulator_->WithEngine([](emu::PrinterEngine& engine) { return engine.FirmwareImage(); });
  }
  // A port where nothing listens: the emulator's, after it stopped.
  void SelectDeadPort() {
    StartEmulator("M01P");
    const int port = emulator_->Port();
    emulator_->Stop();
    SetCurrentPortString("NET,127.0.0.1:" + std::to_string(port));
  }

  FirmwareOutcome RunBin(const std::string& file, BinUpdateOptions options = {}) {
    return RunBinUpdate(file, options, observer_, cancel_);
  }
  FirmwareOutcome RunPackage(const std::string& file, PackageUpdateTiming timing = {}) {
    return RunPackageUpdate(file, WalkUpdatePackage(file), timing, observer_, cancel_);
  }

  RecordingFirmwareObserver observer_;
  std::atomic<bool> cancel_{false};
};

// ---- BIN --------------------------------------------------------------------------------------

TEST_F(FirmwareRun, TenThousandBytesGoInThreePacketsOf4096) {
  StartEmulator("M01P");
  const std::string file = Patterned(10000);
  const FirmwareOutcome outcome = RunBin(file);
  ASSERT_EQ(outcome.kind, FirmwareOutcome::Kind::Succeeded) << outcome.failure.text;

  const auto packets = EntriesOf("ota-packet");
  ASSERT_EQ(packets.size(), 3u);
  const char* offsets[] = {"0", "4096", "8192"};
  const char* lengths[] = {"4096", "4096", "1808"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(packets[i].values.at(0), offsets[i]) << i;
    EXPECT_EQ(packets[i].values.at(1), lengths[i]) << i;
    EXPECT_EQ(packets[i].hex, HexOf(OtaPacket(file, i, 4096))) << i;
  }
  EXPECT_EQ(Firmware(), file);

  // The binary mode command, the 4-second wait, the packet size, then the packets.
  const std::vector<std::string> expected = {"firmware-mode", "getval:pack_length", "ota-packet",
                                             "ota-packet", "ota-packet"};
  EXPECT_EQ(CommandKinds(), expected);
  const std::vector<int> waits = Waits();
  EXPECT_GE(std::accumulate(waits.begin(), waits.end(), 0), 4000 + 3 * (10 + 10));

  const auto progress = observer_.Progresses();
  ASSERT_EQ(progress.size(), 3u);
  const int kilobytes[] = {4, 8, 10};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(progress[i].done, i + 1);
    EXPECT_EQ(progress[i].total, 3);
    EXPECT_EQ(progress[i].doneKilobytes, kilobytes[i]);
    EXPECT_EQ(progress[i].totalKilobytes, 10);
  }
  const std::vector<Stage> stages = {Stage::EnteringUpdateMode, Stage::AskingPacketSize,
                                     Stage::Sending, Stage::WaitingForResult};
  EXPECT_EQ(observer_.Stages(), stages);
  ExpectPortClosed();
}

TEST_F(FirmwareRun, EnterOtaReopensThePortBeforeThePackets) {
  StartEmulator("M01P");
  const std::string file = Patterned(5000, 3);
  BinUpdateOptions options;
  options.enterByKeyword = true;
  const int opensBefore = PrinterSession::OpenCount();
  const FirmwareOutcome outcome = RunBin(file, options);
  ASSERT_EQ(outcome.kind, FirmwareOutcome::Kind::Succeeded) << outcome.failure.text;
  const std::vector<std::string> expected = {"do:enter_ota", "getval:pack_length", "ota-packet",
                                             "ota-packet"};
  EXPECT_EQ(CommandKinds(), expected);
  EXPECT_EQ(Firmware(), file);
  // The command's connection, the reopened one (packet size), the one for the packets.
  EXPECT_EQ(PrinterSession::OpenCount() - opensBefore, 3);
  // One pause of a second before the reopen; no fixed 4-second wait on this path.
  const std::vector<int> waits = Waits();
  EXPECT_EQ(std::accumulate(waits.begin(), waits.end(), 0) - (2 * 20 + 50), 1000);
  ExpectPortClosed();
}

// Each way the printer can spoil the transfer gives the I/O error, stops, closes the port.
TEST_F(FirmwareRun, BinFaultsStopWithTheIoError) {
  struct Case {
    const char* what;
    const char* fault;
    int packetsSent;  // what the emulator received before the run stopped
  };
  const Case cases[] = {
      {"refused packet", "refuse=1@ota-packet*1", 1},
      {"wrong acknowledgement magic", "bad-echo@ota-packet#1*1", 2},
      {"no acknowledgement", "no-reply@ota-packet*1", 1},
      {"short acknowledgement", "short=7@ota-packet#1*1", 2},
      {"short packet size reply", "short=2@getval:pack_length", 0},
      {"no packet size reply", "no-reply@getval:pack_length", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartEmulator("M01P", c.fault);
    const FirmwareOutcome outcome = RunBin(Patterned(10000));
    EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
    EXPECT_EQ(outcome.failure.captionKey, "_MSG_Title_Error");
    EXPECT_EQ(outcome.failure.text, "Firmware I/O error");
    EXPECT_EQ(Count("ota-packet"), c.packetsSent);
    ExpectPortClosed();
    emulator_->Stop();
  }
}

TEST_F(FirmwareRun, TheLastAcknowledgementIsAwaitedLonger) {
  StartEmulator("M01P", "no-reply@ota-packet#2*1");
  BinUpdateOptions options;
  options.timing.lastAckAttempts = 3;
  options.timing.modeSwitchWaitMs = 0;
  const FirmwareOutcome outcome = RunBin(Patterned(10000), options);
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
  EXPECT_EQ(Count("ota-packet"), 3);
  // Three reads of the last acknowledgement with the long pause between them; the ordinary
  // retry pause never came (the first two were answered at once).
  const std::vector<int> waits = Waits();
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 250), 2 * 2);  // 500 ms in two slices, twice
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 150), 0);
  ExpectPortClosed();
}

TEST_F(FirmwareRun, AnEmptyBinFileIsRefusedBeforeThePortOpens) {
  StartEmulator("M01P");
  const FirmwareOutcome outcome = RunBin("");
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
  EXPECT_EQ(outcome.failure.text, "Firmware I/O error");
  EXPECT_EQ(Count("connect"), 0);
  EXPECT_FALSE(PrinterSession::Active());
}

TEST_F(FirmwareRun, APortThatDoesNotOpenIsReportedWithItsCode) {
  SelectDeadPort();
  FirmwareOutcome outcome = RunBin(Patterned(100));
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
  EXPECT_EQ(outcome.failure.text.rfind("Open port failed:", 0), 0u) << outcome.failure.text;
  outcome = RunPackage(TwoSectionPackage());
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
  EXPECT_EQ(outcome.failure.text.rfind("Open port failed:", 0), 0u) << outcome.failure.text;
  EXPECT_TRUE(observer_.Progresses().empty());
  EXPECT_FALSE(PrinterSession::Active());
}

// The printer takes enter_ota and never answers an open again: the reopen loop gives up once
// its window has passed, with the I/O error.
TEST_F(FirmwareRun, APrinterThatNeverComesBackEndsTheReopenLoop) {
  StartEmulator("M01P");
  std::atomic<bool> stopped{false};
  OnWait([&](int) {
    if (!stopped.exchange(true)) {
      ASSERT_TRUE(emulator_->WaitForCommand("do", "enter_ota"));
      emulator_->Stop();
    }
  });
  BinUpdateOptions options;
  options.enterByKeyword = true;
  options.timing.reopenPauseMs = 400;  // waited in slices of 250 and 150 ms
  options.timing.reopenWindowMs = 4000;
  const int opensBefore = PrinterSession::OpenCount();
  const FirmwareOutcome outcome = RunBin(Patterned(10000), options);
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
  EXPECT_EQ(outcome.failure.text, "Firmware I/O error");
  // Ten pauses of 400 ms make up the window: ten reopen attempts, none of them succeeded.
  const std::vector<int> waits = Waits();
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 150), 10);
  EXPECT_EQ(PrinterSession::OpenCount() - opensBefore, 1);
  EXPECT_EQ(Count("ota-packet"), 0);
  EXPECT_FALSE(PrinterSession::Active());
}

// The printer restarts after enter_ota and takes two reopens to come back: the run goes on with
// the connection that succeeded.
TEST_F(FirmwareRun, EnterOtaReopensUntilThePrinterIsBack) {
  StartEmulator("M01P");
  const int port = emulator_->Port();
  int pauses = 0;
  OnWait([&](int ms) {
    if (ms == 250 && pauses == 0) {  // the first pause after the command: the printer goes away
      ASSERT_TRUE(emulator_->WaitForCommand("do", "enter_ota"));
      emulator_->Stop();
    }
    if (ms != 150) return;  // the end of each 400 ms pause
    if (++pauses == 3) {    // back in time for the third reopen
      emu::EmulatorOptions options;
      options.port = port;
      options.model = "M01P";
      emulator_ = std::make_unique<emu::Emulator>(options);
      std::string error;
      ASSERT_TRUE(emulator_->Start(&error)) << error;
    }
  });
  BinUpdateOptions options;
  options.enterByKeyword = true;
  options.timing.reopenPauseMs = 400;
  options.timing.reopenWindowMs = 4000;
  const std::string file = Patterned(6000, 5);
  const FirmwareOutcome outcome = RunBin(file, options);
  ASSERT_EQ(outcome.kind, FirmwareOutcome::Kind::Succeeded) << outcome.failure.text;
  EXPECT_EQ(pauses, 3);
  const std::vector<std::string> expected = {"getval:pack_length", "ota-packet", "ota-packet"};
  EXPECT_EQ(CommandKinds(), expected);
  EXPECT_EQ(Firmware(), file);
  ExpectPortClosed();
}

// A packet size of 0 is refused as an I/O error before any packet: no third connection.
TEST_F(FirmwareRun, APacketSizeOfZeroIsAnIoError) {
  ZeroPacketSizePrinter printer;
  ASSERT_NE(printer.Port(), 0);
  Module().ProtocolCode = kFamilyTspl;
  Module().PrinterMapName = "M30";
  SetCurrentPortString("NET,127.0.0.1:" + std::to_string(printer.Port()));
  const FirmwareOutcome outcome = RunBin(Patterned(10000));
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
  EXPECT_EQ(outcome.failure.text, "Firmware I/O error");
  EXPECT_EQ(printer.Answers(), 1);
  EXPECT_EQ(printer.Connections(), 2);  // the mode command's and the packet size's
  EXPECT_TRUE(observer_.Progresses().empty());
  EXPECT_FALSE(PrinterSession::Active());
}

TEST_F(FirmwareRun, CancelBetweenPacketsClosesThePort) {
  StartEmulator("M01P");
  observer_.OnProgress([this](const FirmwareProgress& progress) {
    if (progress.done == 3) cancel_ = true;
  });
  const FirmwareOutcome outcome = RunBin(Patterned(40000));
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Cancelled);
  // The third packet was out when the cancel came (its acknowledgement is not waited for); no
  // fourth followed.
  ExpectPortClosed();
  EXPECT_EQ(Count("ota-packet"), 3);
  EXPECT_EQ(observer_.Progresses().size(), 3u);
}

// A cancel during the 4-second mode switch ends the wait at its next slice, not after it.
TEST_F(FirmwareRun, CancelWakesTheModeSwitchWait) {
  StartEmulator("M01P");
  int waitedMs = 0;
  OnWait([&](int ms) {
    waitedMs += ms;
    cancel_ = true;
  });
  const FirmwareOutcome outcome = RunBin(Patterned(10000));
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Cancelled);
  EXPECT_LE(waitedMs, 250);
  EXPECT_EQ(Count("getval"), 0);
  ExpectPortClosed();
}

// ---- Update package ----------------------------------------------------------------------------

TEST_F(FirmwareRun, TwoSectionPackageGoesAsHeaderDataHeaderAndThreeChunks) {
  StartEmulator("M01P");
  const std::string file = TwoSectionPackage();
  // A chunk gets no answer: before each pause, wait until the emulator has taken in every byte
  // the steps counted so far, so each chunk is journaled as it was written.
  const int stepBytes[] = {76, 1000, 76, 1024, 1024, 952};
  OnWait([&](int) {
    const auto progress = observer_.Progresses();
    const int done = progress.empty() ? 0 : progress.back().done;
    const int sent = std::accumulate(stepBytes, stepBytes + done, 0);
    emulator_->WaitForJournal([sent](const std::vector<emu::JournalEntry>& entries) {
      int taken = 0;
      for (const auto& e : entries) {
        if (e.kind == "package-header") taken += 76;
        if (e.kind == "package-data") taken += std::stoi(e.values.at(0));
      }
      return taken >= sent;
    });
  });
  const FirmwareOutcome outcome = RunPackage(file);
  ASSERT_EQ(outcome.kind, FirmwareOutcome::Kind::Succeeded) << outcome.failure.text;

  std::vector<std::string> sequence;
  for (const auto& entry : emulator_->JournalEntries()) {
    if (entry.kind == "package-header") sequence.push_back("header " + entry.key);
    if (entry.kind == "package-data") sequence.push_back(entry.values.at(0));
    // Only the headers are answered.
    if (entry.kind == "package-data") {
      EXPECT_EQ(entry.reply, "");
    }
  }
  const std::vector<std::string> expected = {"header BOOT", "1000", "header MAIN",
                                             "1024",        "1024", "952"};
  EXPECT_EQ(sequence, expected);
  EXPECT_EQ(Count("do"), 1);
  EXPECT_EQ(Count("package-end"), 1);

  const auto progress = observer_.Progresses();
  ASSERT_EQ(progress.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(progress[i].done, i + 1);
    EXPECT_EQ(progress[i].total, 6);
    EXPECT_EQ(progress[i].doneKilobytes, 0);
  }
  // The 100 ms wait before each status byte, for the two headers only.
  const std::vector<int> waits = Waits();
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 100), 2);
  const std::vector<Stage> stages = {Stage::Sending, Stage::WaitingForResult};
  EXPECT_EQ(observer_.Stages(), stages);
  // do "dfu" on its own connection, the package on a second one.
  EXPECT_EQ(Count("connect"), 2);
  ExpectPortClosed();
}

// Each status byte of the first header stops the transfer with its text; nothing more is sent.
TEST_F(FirmwareRun, EveryHeaderStatusHasItsText) {
  const std::pair<int, const char*> cases[] = {
      {1, "Wrong section type"},
      {2, "Bad section header"},
      {3, "Section checksum wrong"},
      {4, "Section does not fit the storage"},
      {5, "Storage check failed"},
      {6, "Section name refused"},
      {7, "Update package refused with status 7"},
  };
  for (const auto& [status, text] : cases) {
    SCOPED_TRACE(status);
    StartEmulator("M01P", "refuse=" + std::to_string(status) + "@package-header*1");
    observer_.Clear();
    const FirmwareOutcome outcome = RunPackage(TwoSectionPackage());
    EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
    EXPECT_EQ(outcome.failure.captionKey, "_MSG_Title_Error");
    EXPECT_EQ(outcome.failure.text, text);
    EXPECT_EQ(Count("package-header"), 1);
    EXPECT_EQ(Count("package-data"), 0);
    EXPECT_TRUE(observer_.Progresses().empty());
    ExpectPortClosed();
    emulator_->Stop();
  }
}

TEST_F(FirmwareRun, TheFinalStatusDecides) {
  struct Case {
    const char* fault;
    FirmwareOutcome::Kind kind;
    const char* text;
  };
  const Case cases[] = {
      {"refuse=3@package-end", FirmwareOutcome::Kind::Failed, "Section checksum wrong"},
      {"refuse=9@package-end", FirmwareOutcome::Kind::Failed, "Update package refused with status 9"},
      {"no-reply@package-end", FirmwareOutcome::Kind::Failed, "No answer from the printer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    StartEmulator("M01P", c.fault);
    observer_.Clear();
    PackageUpdateTiming timing;
    timing.finalStatusReads = 5;  // five reads of the first-byte bound, instead of 101
    const FirmwareOutcome outcome = RunPackage(TwoSectionPackage(), timing);
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.failure.text, c.text);
    EXPECT_EQ(observer_.Progresses().size(), 6u);
    ExpectPortClosed();
    emulator_->Stop();
  }
}

TEST_F(FirmwareRun, AHeaderWithoutAnAnswerIsAReadError) {
  StartEmulator("M01P", "no-reply@package-header#1*1");
  const FirmwareOutcome outcome = RunPackage(TwoSectionPackage());
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
  EXPECT_EQ(outcome.failure.text, "No answer from the printer");
  EXPECT_EQ(Count("package-header"), 2);
  // The header's wait and five reads with four pauses of 150 ms between them.
  const std::vector<int> waits = Waits();
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 150), 4);
  EXPECT_EQ(observer_.Progresses().size(), 2u);
  ExpectPortClosed();
}

// A package the walk refused is never sent: the run stops before the port opens.
TEST_F(FirmwareRun, APackageThatDoesNotWalkIsNotSent) {
  StartEmulator("M01P");
  const std::string good = TwoSectionPackage();
  const std::string cases[] = {
      "",                                       // zero sections
      good.substr(0, good.size() - 1),          // the last section one byte short
      good + SectionHeader(0, 1, "X", "1").substr(0, 30),  // a header cut short
  };
  for (const std::string& file : cases) {
    const FirmwareOutcome outcome = RunPackage(file);
    EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
    EXPECT_EQ(outcome.failure.text, "Download I/O error");
  }
  // Nor is a file the walk does not describe.
  const FirmwareOutcome outcome = RunPackageUpdate(good + good.substr(0, 100),
                                                   WalkUpdatePackage(good), {}, observer_, cancel_);
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Failed);
  EXPECT_EQ(Count("connect"), 0);
}

TEST_F(FirmwareRun, CancelMidPackageClosesThePort) {
  StartEmulator("M01P");
  observer_.OnProgress([this](const FirmwareProgress& progress) {
    if (progress.done == 3) cancel_ = true;
  });
  const FirmwareOutcome outcome = RunPackage(TwoSectionPackage());
  EXPECT_EQ(outcome.kind, FirmwareOutcome::Kind::Cancelled);
  EXPECT_EQ(observer_.Progresses().size(), 3u);
  EXPECT_EQ(Count("package-end"), 0);
  ExpectPortClosed();
}

// ---- DFU mode and the update method -------------------------------------------------------------

TEST_F(FirmwareRun, DfuModeCommandTextOrBinary) {
  StartEmulator("M14");
  EXPECT_FALSE(SendDfuModeCommand(false));
  EXPECT_FALSE(SendDfuModeCommand(true));
  // Nothing answers these commands: wait until the emulator has taken both in.
  EXPECT_TRUE(emulator_->WaitForJournal([](const std::vector<emu::JournalEntry>& entries) {
    return std::count_if(entries.begin(), entries.end(),
                         [](const emu::JournalEntry& e) { return e.kind == "firmware-mode"; }) == 2;
  }));
  const auto modes = EntriesOf("firmware-mode");
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].hex, HexOf("ZZZDFUMODE\r\n"));
  EXPECT_EQ(modes[1].hex, "1d7555aa");
  ExpectPortClosed();
}

TEST_F(FirmwareRun, UpdateMethodIsAskedWithItsWait) {
  StartEmulator("M01P");
  DownloadFailure failure;
  EXPECT_EQ(QueryUpdateMethod(&failure), std::optional<std::string>("bin"));
  const std::vector<int> waits = Waits();
  EXPECT_EQ(std::count(waits.begin(), waits.end(), 200), 1);
  ExpectPortClosed();
}

TEST_F(FirmwareRun, DfuCommandAndQueryReportAPortThatDoesNotOpen) {
  SelectDeadPort();
  const std::optional<DownloadFailure> failure = SendDfuModeCommand(false);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text.rfind("Open port failed:", 0), 0u) << failure->text;
  DownloadFailure queryFailure;
  EXPECT_EQ(QueryUpdateMethod(&queryFailure), std::nullopt);
  EXPECT_EQ(queryFailure.text.rfind("Open port failed:", 0), 0u) << queryFailure.text;
}

}  // namespace
}  // namespace tarq::test
