// The threaded transfer against the printer emulator over TCP: the packets the emulator received,
// what the observer heard, every failure row, cancel, the port closed and no thread left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <string>

#include "device/mdlCommands.h"
#include "download/DownloadPacket.h"
#include "DownloadFixture.h"

namespace tarq::test {
namespace {

std::string Patterned(std::size_t size) {
  std::string file(size, '\0');
  // Because 7 is odd, every 256-byte run holds each byte value once, so misplaced bytes do not
  // match by chance.
  for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<char>((i * 7 + 3) % 256);
  return file;
}

// A packet spelt out field by field (no engine code): magic, index, length, payload, padding,
// Sum16.
std::string ExpectedPacket(std::uint32_t index, const std::string& payload, char padding) {
  // Built independently of the engine: the magic bytes first, exactly as in the worked example.
  std::string p("\xDD\xCC\xBB\xAA", 4);
  // The index is written as four bytes, least significant first.
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<char>((index >> (8 * i)) & 0xFF));
  // The payload length is written as two bytes, low then high.
  p.push_back(static_cast<char>(payload.size() & 0xFF));
  p.push_back(static_cast<char>(payload.size() >> 8));
  p += payload;
  // resize fills the gap after the payload with the padding byte up to 1034 bytes.
  p.resize(1034, padding);
  // Sum16 over all 1034 bytes, appended low byte first.
  unsigned sum = 0;
  for (char c : p) sum += static_cast<unsigned char>(c);
  p.push_back(static_cast<char>(sum & 0xFF));
  p.push_back(static_cast<char>((sum >> 8) & 0xFF));
  return p;
}

// The "E_" prefix stores the font in flash. The known room of 1 MiB exceeds every payload used
// here, so the local room check passes.
DownloadJob FontJob(const std::string& name, std::string payload, bool fast = false) {
  DownloadJob job;
  job.kindWord = "fonts";
  job.storedName = "E_" + name;
  job.memory = StorageMemory::Flash;
  job.payload = std::move(payload);
  job.knownRemainingBytes = 1 << 20;
  job.pacing = FontPacing(fast);
  return job;
}

class Transfer : public DownloadFixture {
 protected:
  // Runs a job to its end and checks what every transfer must leave behind.
  void RunToEnd(DownloadJob job) {
    // The thread count is taken before Start, so tests can check that the worker thread is gone
    // afterwards.
    threadsBefore_ = ThreadCount();
    ThreadedTransfer transfer;
    ASSERT_TRUE(transfer.Start(std::move(job), observer_));
    // Wait blocks until the worker has ended. The checks below then require exactly one Ended
    // call, no report after it, no active session and every emulator connection closed.
    transfer.Wait();
    EXPECT_FALSE(transfer.Running());
    EXPECT_EQ(observer_.endedCount_, 1);
    EXPECT_FALSE(observer_.afterEnd_) << "nothing is reported after Ended";
    EXPECT_FALSE(PrinterSession::Active());
    EXPECT_TRUE(AllConnectionsClosed());
  }
  RecordingObserver observer_;
  int threadsBefore_ = 0;
};

struct SizeCase {
  const char* name;
  std::size_t size;
  // An empty list means the file is sent as no packets at all.
  std::vector<std::size_t> payloads;  // payload length of each packet
};

class TransferSizes : public Transfer, public ::testing::WithParamInterface<SizeCase> {};

// The expected packets are rebuilt field by field with zero padding and compared in hex with what
// the emulator journalled.
TEST_P(TransferSizes, EveryPacketArrivesWholeAndTheListAndSpaceAreRefreshed) {
  StartEmulator("M02");
  const std::string file = Patterned(GetParam().size);
  RunToEnd(FontJob("F.TTF", file));

  std::vector<std::string> expected;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < GetParam().payloads.size(); ++i) {
    expected.push_back(HexOf(ExpectedPacket(static_cast<std::uint32_t>(i),
                                            file.substr(offset, GetParam().payloads[i]), '\0')));
    offset += GetParam().payloads[i];
  }
  EXPECT_EQ(PacketsReceived(), expected);
  // The first keyword command must be the download start naming the kind and stored name.
  const auto start = EntriesOf("do");
  ASSERT_FALSE(start.empty());
  EXPECT_EQ(start.front().key, "download");
  EXPECT_EQ(start.front().values, (std::vector<std::string>{"fonts", "E_F.TTF"}));
  auto files = emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Files(); });
  EXPECT_EQ(files.at("E_F.TTF"), file);

  // After success the observer gets one finish, a refreshed list holding the new file, and
  // refreshed free space.
  EXPECT_TRUE(observer_.failures_.empty());
  ASSERT_EQ(observer_.finished_, 1);
  ASSERT_TRUE(observer_.list_);
  ASSERT_EQ(observer_.list_->size(), 1u);
  EXPECT_EQ(observer_.list_->front().StoredName(), "E_F.TTF");
  ASSERT_TRUE(observer_.space_);
  // M02: 4 MiB of flash holding E_logo.GRF (1024 bytes) and the new file.
  EXPECT_EQ(observer_.space_->usedReply, std::to_string(1024 + file.size()));
  EXPECT_EQ(observer_.space_->remainingBytes, 4 * 1024 * 1024 - 1024 - static_cast<long long>(file.size()));
  // The settling wait before the refresh.
  const auto waits = Waits();
  EXPECT_NE(std::find(waits.begin(), waits.end(), 1000), waits.end());
  // The empty file sends no packets and so reports no progress. When there is progress, it must
  // end at (total, total).
  if (!GetParam().payloads.empty()) {
    ASSERT_FALSE(observer_.progress_.empty());
    const int total = static_cast<int>(GetParam().payloads.size());
    EXPECT_EQ(observer_.progress_.back(), std::make_pair(total, total));
  }
}

// The sizes cover one short packet, an exact multiple with no short tail, a full packet plus
// remainder, and zero bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, TransferSizes,
                         ::testing::Values(SizeCase{"Abc", 3, {3}},
                                           SizeCase{"Exactly2048", 2048, {1024, 1024}},
                                           SizeCase{"Bytes1500", 1500, {1024, 476}},
                                           SizeCase{"Empty", 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transfer, AbcPacketIsTheWorkedExample) {
  StartEmulator("M02");
  RunToEnd(FontJob("ABC.TTF", "ABC"));
  const std::string example =
      std::string("\xDD\xCC\xBB\xAA\x00\x00\x00\x00\x03\x00" "ABC", 13) + std::string(1021, '\0') + "\xD7\x03";
  EXPECT_EQ(PacketsReceived(), std::vector<std::string>{HexOf(example)});
}

struct FailureCase {
  const char* name;
  std::string fault;
  std::string caption;
  std::string text;
  // A 3000-byte file is three packets, so a count below 3 shows the transfer stopped at the
  // failing acknowledgement.
  int packetsReceived;  // packets the emulator journalled
  bool handshake;       // whether the download start was sent
};

class TransferFailures : public Transfer, public ::testing::WithParamInterface<FailureCase> {};

// Each fault must end with one failure box and no finish, with the handshake either sent or not.
// There is no getval refresh, and the thread count returns to its starting value.
TEST_P(TransferFailures, EndWithTheirBoxThePortClosedAndNoThreadLeft) {
  const FailureCase& c = GetParam();
  StartEmulator("M02", c.fault);
  RunToEnd(FontJob("F.TTF", Patterned(3000)));
  ASSERT_EQ(observer_.failures_.size(), 1u);
  EXPECT_EQ(observer_.failures_[0].captionKey, c.caption);
  EXPECT_EQ(observer_.failures_[0].text, c.text);
  EXPECT_EQ(observer_.finished_, 0);
  EXPECT_EQ(PacketsReceived().size(), static_cast<std::size_t>(c.packetsReceived));
  EXPECT_EQ(EntriesOf("do").size(), c.handshake ? 1u : 0u);
  EXPECT_TRUE(EntriesOf("getval").empty()) << "no refresh after a failure";
  EXPECT_EQ(ThreadCount(), threadsBefore_);
}

// Every fault reports "Download I/O error" except the bad checksum, which reports "Checksum
// error". A refused or silent handshake sends no packet. The counts 1, 2 and 3 show that nothing
// is sent after the packet whose acknowledgement failed.
INSTANTIATE_TEST_SUITE_P(
    Rows, TransferFailures,
    ::testing::Values(
        FailureCase{"HandshakeRefused", "refuse@do:download*1", "_MSG_Title_Error", "Download I/O error", 0, true},
        FailureCase{"HandshakeSilent", "no-reply@do:download*1", "_MSG_Title_Error", "Download I/O error", 0, true},
        FailureCase{"AckMissing", "no-reply@download-packet#1*1", "_MSG_Title_Error", "Download I/O error", 2, true},
        FailureCase{"AckShort", "short=11@download-packet*1", "_MSG_Title_Error", "Download I/O error", 1, true},
        FailureCase{"WrongEcho", "bad-echo@download-packet#1*1", "_MSG_Title_Error", "Download I/O error", 2, true},
        FailureCase{"StatusNotZero", "refuse=1@download-packet*1", "_MSG_Title_Error", "Download I/O error", 1, true},
        FailureCase{"AckChecksumWrong", "bad-checksum@download-packet#2*1", "_MSG_Title_Error", "Checksum error", 3, true},
        FailureCase{"DropMidTransfer", "drop@download-packet#1*1", "_MSG_Title_Error", "Download I/O error", 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Transfer, FullPrinterAnswersNgToTheStart) {
  StartEmulator("M02");
  // The emulator's flash is shrunk while the job still claims 1 MiB of room. The local check
  // therefore passes and the printer's refusal of the start is what fails.
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.SetCapacity('E', 1024); return 0; });
  // The window's figure is out of date: the printer itself refuses.
  RunToEnd(FontJob("F.TTF", "ABC"));
  ASSERT_EQ(observer_.failures_.size(), 1u);
  EXPECT_EQ(observer_.failures_[0].text, "Download I/O error");
  EXPECT_TRUE(PacketsReceived().empty());
}

TEST_F(Transfer, FileLargerThanTheKnownRoomIsRefusedBeforeAnythingIsSent) {
  StartEmulator("M02");
  // Both a known room of zero and one byte short of 3000 are refused locally. Zero is treated as a
  // known figure, not as unknown.
  for (long long room : {0LL, 2999LL}) {
    RecordingObserver observer;
    DownloadJob job = FontJob("F.TTF", Patterned(3000));
    job.knownRemainingBytes = room;
    ThreadedTransfer transfer;
    ASSERT_TRUE(transfer.Start(std::move(job), observer));
    transfer.Wait();
    ASSERT_EQ(observer.failures_.size(), 1u) << room;
    EXPECT_EQ(observer.failures_[0].captionKey, "_MSG_Title_Warn");
    EXPECT_EQ(observer.failures_[0].text, "Not enough room in the printer");
    // Even a refusal before anything is sent ends with exactly one Ended.
    EXPECT_EQ(observer.endedCount_, 1);
  }
  EXPECT_TRUE(EntriesOf("do").empty());
  EXPECT_TRUE(PacketsReceived().empty());
  EXPECT_TRUE(AllConnectionsClosed());
}

// Room equal to the file size passes; only a file larger than the room is refused.
TEST_F(Transfer, RoomExactlyTheFileSizeIsEnough) {
  StartEmulator("M02");
  DownloadJob job = FontJob("F.TTF", Patterned(3000));
  job.knownRemainingBytes = 3000;
  RunToEnd(std::move(job));
  EXPECT_TRUE(observer_.failures_.empty());
  EXPECT_EQ(PacketsReceived().size(), 3u);
}

TEST_F(Transfer, APortThatCannotOpenIsReportedWithItsCode) {
  StartEmulator("M02");
  const int port = emulator_->Port();
  // The emulator is stopped and the port string points at its now-closed port. The open fails
  // inside the worker thread, so Start itself still succeeds.
  emulator_->Stop();
  SetCurrentPortString("NET,127.0.0.1:" + std::to_string(port));
  ThreadedTransfer transfer;
  ASSERT_TRUE(transfer.Start(FontJob("F.TTF", "ABC"), observer_));
  transfer.Wait();
  ASSERT_EQ(observer_.failures_.size(), 1u);
  EXPECT_EQ(observer_.failures_[0].captionKey, "_MSG_Title_Error");
  // rfind with position 0 is a prefix test: the text must begin with "Open port failed:" followed
  // by the code.
  EXPECT_EQ(observer_.failures_[0].text.rfind("Open port failed:", 0), 0u) << observer_.failures_[0].text;
  EXPECT_EQ(observer_.endedCount_, 1);
}

TEST_F(Transfer, PrepareRunsWithThePortOpenAndItsFailureEndsTheJob) {
  StartEmulator("M02");
  DownloadJob job = FontJob("P.GRF", "");
  job.kindWord = "bitmaps";
  std::string dpi;
  // prepare runs on the worker with the port open. It can query the printer (M02 answers dpi 203)
  // and replace the payload, and the replaced payload is what gets stored.
  job.prepare = [&dpi](DownloadJob& j) -> std::optional<DownloadFailure> {
    dpi = GetValue(QuoteKey("dpi"));
    j.payload = "XYZ";
    return std::nullopt;
  };
  RunToEnd(std::move(job));
  EXPECT_EQ(dpi, "203");
  auto files = emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Files(); });
  EXPECT_EQ(files.at("E_P.GRF"), "XYZ");

  // The journal is cleared so the failing job's commands are counted alone.
  emulator_->ClearJournal();
  RecordingObserver observer;
  DownloadJob failing = FontJob("Q.GRF", "XYZ");
  failing.prepare = [](DownloadJob&) -> std::optional<DownloadFailure> {
    // A failure returned by prepare is reported as it is, and no download start is sent.
    return DownloadFailure{"_MSG_Title_Error", "too wide"};
  };
  ThreadedTransfer transfer;
  ASSERT_TRUE(transfer.Start(std::move(failing), observer));
  transfer.Wait();
  ASSERT_EQ(observer.failures_.size(), 1u);
  EXPECT_EQ(observer.failures_[0].text, "too wide");
  EXPECT_TRUE(EntriesOf("do").empty());
}

TEST_F(Transfer, CancelStopsBeforeTheNextPacketWithoutAFailure) {
  StartEmulator("M02");
  threadsBefore_ = ThreadCount();
  ThreadedTransfer transfer;
  // The wait after the first packet is where the user presses Cancel.
  std::atomic<bool> pressed{false};
  // The hook sees every wait. In paced mode a 200 ms wait follows each packet, so the first one
  // comes right after packet 0. exchange makes Cancel fire only once.
  OnWait([&](int ms) {
    if (ms == 200 && !pressed.exchange(true)) transfer.Cancel();
  });
  ASSERT_TRUE(transfer.Start(FontJob("F.TTF", Patterned(5000)), observer_));
  transfer.Wait();
  OnWait(nullptr);
  EXPECT_TRUE(pressed);
  EXPECT_FALSE(transfer.Running());
  EXPECT_TRUE(AllConnectionsClosed());
  // Waiting for the packet command lets the emulator finish journalling before the count.
  emulator_->WaitForCommand("download-packet");
  EXPECT_EQ(PacketsReceived().size(), 1u);
  // gtest evaluates the streamed front() only when the check fails, which is exactly when
  // failures_ is non-empty.
  EXPECT_TRUE(observer_.failures_.empty()) << observer_.failures_.front().text;
  EXPECT_EQ(observer_.finished_, 0);
  EXPECT_EQ(observer_.endedCount_, 1);
  EXPECT_TRUE(EntriesOf("getval").empty());
  EXPECT_TRUE(AllConnectionsClosed());
  EXPECT_EQ(ThreadCount(), threadsBefore_);
}

TEST_F(Transfer, DestroyingARunningTransferCancelsAndJoinsIt) {
  StartEmulator("M02");
  const int before = ThreadCount();
  std::atomic<ThreadedTransfer*> running{nullptr};
  std::atomic<bool> pressed{false};
  // The sender spins inside its first 200 ms wait until CancelRequested turns true, which happens
  // only once the destructor has asked it to stop. Clearing running also ends the spin.
  OnWait([&](int ms) {
    // Blocks the sender in its wait until the destructor has asked it to stop.
    if (ms == 200 && !pressed.exchange(true)) {
      while (running.load() != nullptr && !CancelRequested()) std::this_thread::yield();
    }
  });
  {
    ThreadedTransfer transfer;
    running = &transfer;
    ASSERT_TRUE(transfer.Start(FontJob("F.TTF", Patterned(5000)), observer_));
  }
  running = nullptr;
  OnWait(nullptr);
  EXPECT_EQ(observer_.endedCount_, 1);
  EXPECT_TRUE(observer_.failures_.empty());
  // At most the first packet can have arrived before the cancel.
  EXPECT_LE(PacketsReceived().size(), 1u);
  EXPECT_TRUE(AllConnectionsClosed());
  EXPECT_EQ(ThreadCount(), before);
}

TEST_F(Transfer, SecondStartWhileRunningIsRefused) {
  StartEmulator("M02");
  ThreadedTransfer transfer;
  RecordingObserver other;
  std::atomic<int> secondStart{-1};
  OnWait([&](int ms) {
    // The second Start is called from the worker's own wait while the first job runs. It returns
    // false, and its observer never hears Ended.
    if (ms == 200 && secondStart < 0) secondStart = transfer.Start(FontJob("G.TTF", "X"), other) ? 1 : 0;
  });
  ASSERT_TRUE(transfer.Start(FontJob("F.TTF", Patterned(2000)), observer_));
  transfer.Wait();
  OnWait(nullptr);
  EXPECT_EQ(secondStart, 0);
  EXPECT_EQ(observer_.finished_, 1);
  EXPECT_EQ(other.endedCount_, 0);
  // Once ended, the same object runs the next transfer.
  ASSERT_TRUE(transfer.Start(FontJob("G.TTF", "X"), other));
  transfer.Wait();
  EXPECT_EQ(other.finished_, 1);
}

TEST_F(Transfer, FastAndPacedSendIdenticalPacketsAndFastSkipsTheFixedWaits) {
  const std::string file = Patterned(3500);
  std::vector<std::string> packets[2];
  std::vector<int> waits[2];
  // Each pass starts a fresh emulator and clears the waits, so the two runs are recorded
  // separately.
  for (int fast = 0; fast < 2; ++fast) {
    StartEmulator("M02");
    {
      std::lock_guard lock(waitMutex_);
      waits_.clear();
    }
    RecordingObserver observer;
    ThreadedTransfer transfer;
    ASSERT_TRUE(transfer.Start(FontJob("F.TTF", file, fast == 1), observer));
    transfer.Wait();
    EXPECT_TRUE(observer.failures_.empty());
    EXPECT_EQ(observer.finished_, 1);
    packets[fast] = PacketsReceived();
    waits[fast] = Waits();
    emulator_->Stop();
  }
  // 3500 bytes make four packets.
  ASSERT_EQ(packets[0].size(), 4u);
  EXPECT_EQ(packets[0], packets[1]);
  // Paced mode records one 200 ms wait per packet, four in all, and fast mode records none.
  EXPECT_EQ(std::count(waits[0].begin(), waits[0].end(), 200), 4);
  EXPECT_EQ(std::count(waits[1].begin(), waits[1].end(), 200), 0);
}

TEST_F(Transfer, FastTransferStillCatchesAWrongAcknowledgement) {
  // A bad checksum on the second packet's acknowledgement still stops a fast transfer, after two
  // packets.
  StartEmulator("M02", "bad-checksum@download-packet#1*1");
  RunToEnd(FontJob("F.TTF", Patterned(3000), true));
  ASSERT_EQ(observer_.failures_.size(), 1u);
  EXPECT_EQ(observer_.failures_[0].text, "Checksum error");
  EXPECT_EQ(PacketsReceived().size(), 2u);
}

TEST_F(Transfer, FastDownloadSettingIsOffUnlessOptionIniSaysOne) {
  // With no Option.ini, fast transfer is off.
  EXPECT_FALSE(FastTransferEnabled());
  TempProgramFolder::Write(folder_->Files() + "Option.ini", "[Option]\r\nFastDownload=0\r\n");
  // The cache must be cleared, or the rewritten file would not be reread.
  IniClearCache();
  EXPECT_FALSE(FastTransferEnabled());
  TempProgramFolder::Write(folder_->Files() + "Option.ini", "[Option]\r\nFastDownload=1\r\n");
  IniClearCache();
  // Only FastDownload=1 turns fast transfer on; 0 leaves it off.
  EXPECT_TRUE(FastTransferEnabled());
}

}  // namespace
}  // namespace tarq::test
