// The printer session: one open for a whole exchange, the per-call steps of the senders folded
// into it, the late-answer drop before each request, Cancel, failures without a box, and the
// close on scope exit.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "device/PrinterSession.h"
#include "DeviceTestSupport.h"
#include "LocalPeers.h"

namespace tarq {
namespace {

using test::FakeSdk;

class Session : public test::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    UseFakeLibraries();
    Module().ProtocolCode = kFamilyTspl;
    Module().PrinterMapName = "M07";
    SetCurrentPortString("NET,10.1.1.1");
    ASSERT_EQ(CreateTspl("M30"), 0);
    tspl_.calls.clear();
  }
  void TearDown() override {
    ClearCancel();
    DeviceFixture::TearDown();
  }
};

TEST_F(Session, OneOpenServesEverySenderAndTheLibraryPrinterStays) {
  const int before = PrinterSession::OpenCount();
  {
    PrinterSession session;
    ASSERT_TRUE(session.IsOpen());
    EXPECT_TRUE(PrinterSession::Active());
    tspl_.reads = {"\x07"};
    std::uint8_t value = 0;
    EXPECT_EQ(GetKeyByte(0x01, 0x0203, &value), 1);  // opens and releases on its own
    EXPECT_EQ(value, 0x07);
    EXPECT_EQ(DoCommand(kKeySaveParamZone), 0);      // so does this
    EXPECT_TRUE(OpenHeld());
    CloseHeld();
    EXPECT_TRUE(OpenCurrent());
    Release();
    EXPECT_EQ(CreateForFamily("M07"), 0);
    EXPECT_EQ(DestroyForFamily(), 0);
    EXPECT_EQ(CloseForFamily(), 0);
    EXPECT_EQ(tspl_.CountOf("PortOpen"), 1);
    EXPECT_EQ(tspl_.CountOf("PortClose"), 0);
    EXPECT_EQ(tspl_.CountOf("PrinterDestroy"), 0);
    EXPECT_EQ(tspl_.CountOf("PrinterCreator"), 0);
    EXPECT_NE(TsplHandle(), nullptr);
    EXPECT_EQ(tspl_.CountOf("WriteData"), 2);
  }
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_EQ(tspl_.CountOf("PortClose"), 1);
  EXPECT_EQ(tspl_.CountOf("PrinterDestroy"), 0);
  EXPECT_NE(TsplHandle(), nullptr);
  EXPECT_EQ(PrinterSession::OpenCount() - before, 1);
  EXPECT_TRUE(prompt_->Entries().empty());
}

TEST_F(Session, WithoutASessionEverySenderOpensAndReleasesAsBefore) {
  EXPECT_EQ(DoCommand(kKeySaveParamZone), 0);
  ASSERT_EQ(CreateTspl("M30"), 0);
  EXPECT_EQ(DoCommand(kKeySaveParamZone), 0);
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 2);
  EXPECT_EQ(tspl_.CountOf("PortClose"), 2);
  EXPECT_EQ(tspl_.CountOf("PrinterDestroy"), 2);
  EXPECT_EQ(TsplHandle(), nullptr);
}

TEST_F(Session, AnInnerSessionJoinsAndOnlyTheOuterOneCloses) {
  const int before = PrinterSession::OpenCount();
  {
    PrinterSession outer;
    {
      PrinterSession inner(SessionLibrary::Tspl);
      EXPECT_TRUE(inner.IsOpen());
    }
    EXPECT_TRUE(PrinterSession::Active());
    EXPECT_EQ(tspl_.CountOf("PortClose"), 0);
    EXPECT_EQ(outer.Request("A"), 0);
  }
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 1);
  EXPECT_EQ(tspl_.CountOf("PortClose"), 1);
  EXPECT_EQ(PrinterSession::OpenCount() - before, 1);
  EXPECT_EQ(tspl_.written, "A");
}

TEST_F(Session, TheBlockExchangeOpensOnceInsideASession) {
  ParameterBlock block{};
  block[0] = kParameterBlockMarker;
  StoreBlockChecksum(block);
  {
    PrinterSession session(SessionLibrary::Tspl);
    tspl_.reads = {std::string(block.begin(), block.end())};
    ParameterBlock read{};
    EXPECT_EQ(ReadParameterBlock(read), kBlockReadOk);
    EXPECT_TRUE(WriteParameterBlock(read));
  }
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 1);
  EXPECT_EQ(tspl_.CountOf("PortClose"), 1);
}

TEST_F(Session, ALateAnswerIsDroppedBeforeTheNextRequest) {
  PrinterSession session;
  // Nothing comes within the bounds: the answer is outstanding.
  EXPECT_EQ(session.Exchange("Q1", 0, 8), "");
  tspl_.reads = {"late", "ok"};
  EXPECT_EQ(session.Exchange("Q2", 0, 8), "ok");
  EXPECT_EQ(tspl_.written, "Q1Q2");
  // A complete answer leaves nothing to drop: the next request reads only its own answer.
  tspl_.reads = {"r3"};
  tspl_.calls.clear();
  EXPECT_EQ(session.Exchange("Q3", 0, 8), "r3");
  EXPECT_EQ(tspl_.CountOf("ReadData"), 1);
}

TEST_F(Session, AFailedOpenIsACodeAndTheOpenTextWithoutABox) {
  tspl_.openResults = {kErrConnectRefused};
  const int before = PrinterSession::OpenCount();
  PrinterSession session;
  EXPECT_FALSE(session.IsOpen());
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_EQ(session.Failure().code, kErrConnectRefused);
  EXPECT_EQ(session.Failure().text, "Open port failed:1005");
  EXPECT_TRUE(prompt_->Entries().empty());
  EXPECT_EQ(PrinterSession::OpenCount(), before);
  EXPECT_NE(session.Request("X"), 0);
  EXPECT_EQ(tspl_.CountOf("WriteData"), 0);
}

TEST_F(Session, TheFamilysPrinterIsCreatedWithTheMapNameWhenNoneExists) {
  Module().ProtocolCode = kFamilyEsc;
  {
    PrinterSession session;
    ASSERT_TRUE(session.IsOpen());
    EXPECT_EQ(session.Request("E"), 0);
  }
  EXPECT_THAT(esc_.calls, ::testing::ElementsAre("PrinterCreator M07", "PortOpen NET,10.1.1.1",
                                                 "WriteData", "PortClose"));
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 0);
}

TEST_F(Session, TheSessionClosesWhenAnExceptionLeavesItsScope) {
  try {
    PrinterSession session;
    throw std::runtime_error("form failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_EQ(HeldPortLibrary(), -1);
  EXPECT_EQ(tspl_.CountOf("PortClose"), 1);
  // Nothing is held any more: a sender opens and closes again.
  EXPECT_EQ(DoCommand(kKeySaveParamZone), 0);
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 2);
  EXPECT_EQ(tspl_.CountOf("PortClose"), 2);
}

// A library whose read is where the user presses Cancel.
class CancelDuringRead : public FakeSdk {
 public:
  int ReadData(SdkHandle handle, std::uint8_t* buffer, int maximum, int* count) override {
    RequestCancel();
    return FakeSdk::ReadData(handle, buffer, maximum, count);
  }
};

TEST_F(Session, CancelEndsTheReadAndEveryLaterCallFailsAtOnce) {
  CancelDuringRead library;
  ResetPortLayer();
  SetSdk(SdkFamily::Tspl, &library);
  SetCurrentPortString("NET,10.1.1.1");
  ASSERT_EQ(CreateTspl("M30"), 0);
  ParameterBlock block{};
  {
    PrinterSession session(SessionLibrary::Tspl);
    ASSERT_TRUE(session.IsOpen());
    EXPECT_EQ(ReadParameterBlock(block), "Read failed");
    // The block request went out, one read waited; the second read attempt and the completion
    // reads never reached the library.
    EXPECT_EQ(library.CountOf("WriteData"), 1);
    EXPECT_EQ(library.CountOf("ReadData"), 1);
    std::uint8_t buffer[4];
    int count = 0;
    struct Call {
      const char* name;
      std::function<int()> call;
    };
    const std::vector<Call> calls = {
        {"WriteForFamily", [] { return WriteForFamily("x"); }},
        {"WriteTspl", [] { return WriteTspl(reinterpret_cast<const std::uint8_t*>("x"), 1); }},
        {"ReadForFamily", [&] { return ReadForFamily(buffer, 4, &count); }},
        {"ReadEofForFamily", [&] { return ReadEofForFamily(buffer, 0, 4, 0, 4, &count); }},
        {"ReadTspl", [&] { return ReadTspl(buffer, 4, &count); }},
        {"ReadEsc", [&] { return ReadEsc(buffer, 4, &count); }},
        {"Request", [&] { return session.Request("x"); }},
    };
    for (const Call& c : calls) {
      EXPECT_EQ(c.call(), kErrCancelled) << c.name;
      EXPECT_EQ(LastErrorCode(), kErrCancelled) << c.name;
    }
    EXPECT_EQ(library.CountOf("WriteData"), 1);
    EXPECT_EQ(library.CountOf("ReadData"), 1);
    EXPECT_EQ(session.Failure().code, kErrCancelled);
  }
  EXPECT_EQ(library.CountOf("PortClose"), 1);
  EXPECT_TRUE(prompt_->Entries().empty());
  SetSdk(SdkFamily::Tspl, &tspl_);
}

TEST_F(Session, ACancelHoldsForTheWholeScopeAndTheNextOutermostSessionClearsIt) {
  {
    CancelScope scope;
    {
      PrinterSession first;
      RequestCancel();
    }
    PrinterSession second;  // a later step of the cancelled exchange
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.Failure().code, kErrCancelled);
    EXPECT_EQ(second.Failure().text, "Open port failed:1016");
    EXPECT_EQ(tspl_.CountOf("PortOpen"), 1);
  }
  EXPECT_FALSE(CancelRequested());
  RequestCancel();
  PrinterSession next;  // outside an exchange scope a new session starts clean
  EXPECT_TRUE(next.IsOpen());
  EXPECT_FALSE(CancelRequested());
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 2);
}

// The real library against a printer that accepts the connection and never answers: a Cancel
// from another thread while a read waits ends the exchange at that read's bound; nothing more is
// sent and the port ends closed.
TEST_F(Session, CancelFromAnotherThreadEndsASilentExchange) {
  test::TcpPeer peer;  // never answers
  UseRealLibraries();
  ResetPortLayer();
  SetCurrentPortString(peer.PortString());
  ASSERT_EQ(CreateTspl("M30"), 0);
  std::string result = "not run";
  int failure = 0;
  std::thread worker([&] {
    PrinterSession session(SessionLibrary::Tspl);
    if (!session.IsOpen()) return;
    ParameterBlock block{};
    result = ReadParameterBlock(block);
    failure = session.Request("AFTER");
  });
  peer.WaitForBytes(kBlockReadTspl.size());
  RequestCancel();
  worker.join();
  EXPECT_EQ(result, "Read failed");
  EXPECT_EQ(failure, kErrCancelled);
  EXPECT_EQ(peer.Received(), std::string(kBlockReadTspl));
  EXPECT_EQ(peer.Connections(), 1);
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_TRUE(prompt_->Entries().empty());
}

}  // namespace
}  // namespace tarq
