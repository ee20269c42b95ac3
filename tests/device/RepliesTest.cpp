// Replies: the parameter block read (with its completion read) and write, the checksum,
// protocol detection and the firmware version test, against a scripted printer on 127.0.0.1
// (and a recording library where the exact read calls matter).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlReplies.h"
#include "DeviceTestSupport.h"
#include "LocalPeers.h"

namespace tarq {
namespace {

using ::testing::ElementsAre;
using test::PeerStep;
using test::TcpPeer;

// The six bytes a TSPL printer receives for a block read; a scripted peer must see exactly these.
const std::string kBlockRequestTspl("ZZZCR\n");

// A valid block whose parameters are a recognisable pattern.
ParameterBlock MakeBlock() {
  // Marker 0x78 at byte 0, then i*7 kept to 8 bits, e.g. byte 2 = 14 and byte 40 = 280 & 0xFF =
  // 24. For i from 1 to 253, i*7 is never a multiple of 256, so bytes 1-253 are never zero.
  ParameterBlock block{};
  block[0] = 0x78;  // the letter "x"
  for (std::size_t i = 1; i < 254; ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 254; ++i) sum += block[i];
  // The checksum is stored low byte first at 254 and high byte at 255.
  block[254] = static_cast<std::uint8_t>(sum & 0xFF);  // computed here, not by the code under test
  block[255] = static_cast<std::uint8_t>((sum >> 8) & 0xFF);
  return block;
}

std::string AsText(const ParameterBlock& block) {
  // The length is given explicitly, so zero bytes in the block are kept.
  return std::string(reinterpret_cast<const char*>(block.data()), block.size());
}

// Every test starts with the TSPL family. Connect drives the real library against a scripted TCP
// printer; Record drives the recording library on "USB".
class Replies : public test::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    Module().ProtocolCode = kFamilyTspl;
  }
  // The real library on a scripted TCP printer.
  void Connect(TcpPeer& printer) {
    UseRealLibraries();
    SetCurrentPortString(printer.PortString());
    ASSERT_EQ(CreateTspl("M30"), 0);
  }
  // The recording library.
  void Record() {
    UseFakeLibraries();
    SetCurrentPortString("USB");
    ASSERT_EQ(CreateTspl("M30"), 0);
    // Drops the calls made by CreateTspl, so each test sees only its own calls.
    tspl_.calls.clear();
  }
};

TEST(ChecksumTest, SumOfTheFirst254BytesKeptTo16Bits) {
  ParameterBlock block{};
  block.fill(0xFF);
  // 254 * 255 = 64770 still fits in 16 bits; bytes 254 and 255 hold 0xFF but are not added.
  EXPECT_EQ(BlockChecksum(block), 254 * 255);  // bytes 254 and 255 are not counted
  block.fill(0);
  block[0] = 0x78;
  block[253] = 2;
  StoreBlockChecksum(block);
  // 0x78 + 2 = 0x7A, with nothing in the high byte.
  EXPECT_EQ(block[254], 0x7A);
  EXPECT_EQ(block[255], 0);
  block.fill(200);
  StoreBlockChecksum(block);  // 254 * 200 = 50800 = 0xC670
  EXPECT_EQ(block[254], 0x70);
  EXPECT_EQ(block[255], 0xC6);
}

TEST_F(Replies, BlockReadOverTcp) {
  const ParameterBlock sent = MakeBlock();
  TcpPeer printer({PeerStep{6, AsText(sent)}});
  Connect(printer);
  ParameterBlock block{};
  EXPECT_EQ(ReadParameterBlock(block), "OK");
  EXPECT_EQ(block, sent);
  EXPECT_EQ(printer.Received(), kBlockRequestTspl);
  // waited_ records each wait the code asked for, in order.
  EXPECT_THAT(waited_, ElementsAre(200, 50));
  // ReadParameterBlock closes the port it opened, so a later write finds no open port.
  EXPECT_EQ(WriteTspl(block.data(), 1), kErrNotOpen);  // closed again
}

TEST_F(Replies, BlockReadOfOtherFamiliesUsesTheirRequest) {
  Module().ProtocolCode = kFamilyEsc;
  TcpPeer printer({PeerStep{2, AsText(MakeBlock())}});
  Connect(printer);
  ParameterBlock block{};
  EXPECT_EQ(ReadParameterBlock(block), "OK");
  // The ESC family's two-byte request replaces the TSPL text, which is why the peer step waits on
  // 2.
  EXPECT_EQ(printer.Received(), std::string("\x12\x62"));
}

// The printer sends 200 bytes, pauses beyond both first reads, then the other 56.
TEST_F(Replies, BlockReadCompletesALateTailOverTcp) {
  // The first-byte timeout is raised to 400 ms, while the tail arrives 600 ms after the first 200
  // bytes.
  ReadTimeouts slow = CurrentReadTimeouts();
  slow.firstByteMs = 400;
  SetReadTimeouts(slow);
  const ParameterBlock sent = MakeBlock();
  TcpPeer printer;
  printer.AddStep(PeerStep{6, AsText(sent).substr(0, 200)});
  printer.AddStep(PeerStep{6, AsText(sent).substr(200), 600});
  Connect(printer);
  ParameterBlock block{};
  EXPECT_EQ(ReadParameterBlock(block), "OK");
  EXPECT_EQ(block, sent);
}

TEST_F(Replies, CompletionReadPlacesTheTailAfterTheFirstBytes) {
  Record();
  const std::string sent = AsText(MakeBlock());
  // The first read returns 200 bytes, the next returns nothing, and the one after that returns the
  // remaining 56.
  tspl_.reads = {sent.substr(0, 200), "", sent.substr(200)};
  ParameterBlock block{};
  EXPECT_EQ(ReadParameterBlock(block), "OK");
  EXPECT_EQ(AsText(block), sent);
  // Each completion read asks only for the 56 missing bytes and places them after the first 200.
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB", "WriteData", "ReadData 256", "ReadData 56",
                                       "ReadData 56", "PortClose"));
  EXPECT_THAT(waited_, ElementsAre(200, 100, 100, 50));
}

TEST_F(Replies, BlockThatStaysShortIsAReadErrorNotAZeroFilledBlock) {
  Record();
  tspl_.reads = {AsText(MakeBlock()).substr(0, 100)};
  ParameterBlock block{};
  block.fill(0xAA);
  EXPECT_EQ(ReadParameterBlock(block), "Read failed");
  // The block is filled into the caller's array only on success; a short read leaves 0xAA in
  // place.
  EXPECT_EQ(block[0], 0xAA);  // the caller's block is untouched
  EXPECT_EQ(tspl_.CountOf("PortClose"), 1);
}

TEST_F(Replies, WrongMarkerAndWrongChecksum) {
  Record();
  ParameterBlock bad = MakeBlock();
  // A wrong marker byte is reported as a read failure, not as a checksum error.
  bad[0] = 'y';
  tspl_.reads = {AsText(bad)};
  ParameterBlock block{};
  EXPECT_EQ(ReadParameterBlock(block), "Read failed");
  bad = MakeBlock();
  // Flipping one bit at byte 100 changes the sum by one, so the checksum no longer matches.
  bad[100] ^= 0x01;
  tspl_.reads = {AsText(bad)};
  EXPECT_EQ(ReadParameterBlock(block), "Checksum error");
  // The block the test passed is not filled by the failed reads.
  EXPECT_EQ(block[0], 0);
  EXPECT_TRUE(prompt_->Entries().empty());  // texts only, no boxes
}

TEST_F(Replies, BlockReadOpenAndWriteFailures) {
  Record();
  tspl_.openResults = {kErrDeviceBusy};
  ParameterBlock block{};
  EXPECT_EQ(ReadParameterBlock(block), "Open port failed");
  // A failed open leaves nothing to close.
  EXPECT_EQ(tspl_.CountOf("PortClose"), 0);
  tspl_.writeResult = kErrWriteFailed;
  EXPECT_EQ(ReadParameterBlock(block), "Write failed");
  // After a failed write no read is attempted, but the port is still closed once.
  EXPECT_EQ(tspl_.CountOf("ReadData"), 0);
  EXPECT_EQ(tspl_.CountOf("PortClose"), 1);
  EXPECT_TRUE(prompt_->Entries().empty());
}

TEST_F(Replies, BlockReadFromASilentPrinterEndsWithAReadError) {
  TcpPeer printer;
  Connect(printer);
  ParameterBlock block{};
  EXPECT_EQ(ReadParameterBlock(block), "Read failed");
}

TEST_F(Replies, BlockWriteSendsHeaderThenTheBlockWithAFreshChecksum) {
  TcpPeer printer;
  Connect(printer);
  ParameterBlock block = MakeBlock();
  const ParameterBlock expected = block;
  // Zeroed checksum bytes must be recomputed, and the result written back into the caller's block.
  block[254] = 0;
  block[255] = 0;
  EXPECT_TRUE(WriteParameterBlock(block));
  EXPECT_EQ(block, expected);
  // The header "ZZZCW " is 6 bytes, followed by the 256-byte block, 262 bytes in all.
  EXPECT_EQ(printer.WaitForBytes(262), "ZZZCW " + AsText(expected));
  EXPECT_THAT(waited_, ElementsAre(20));
}

TEST_F(Replies, BlockWriteOfOtherFamiliesAndFailures) {
  Record();
  Module().ProtocolCode = kFamilyCpcl;
  ParameterBlock block = MakeBlock();
  EXPECT_TRUE(WriteParameterBlock(block));
  EXPECT_EQ(tspl_.written.substr(0, 2), std::string("\x12\x63"));
  // The CPCL header is 2 bytes, followed by the 256-byte block, 258 bytes in all.
  EXPECT_EQ(tspl_.written.size(), 258u);

  tspl_.openResults = {kErrConnectRefused};
  EXPECT_FALSE(WriteParameterBlock(block));
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].caption, "Error");
  // Unlike a block read, a failed block write shows an error box, with the error code in front of
  // the text.
  EXPECT_EQ(prompt_->Entries()[0].text, "1005:Open port failed");

  tspl_.calls.clear();
  tspl_.writeResult = kErrWriteFailed;
  EXPECT_FALSE(WriteParameterBlock(block));
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB", "WriteData", "PortClose"));
}

TEST_F(Replies, ReadFullStopsWhenCompleteAndWaitsBetweenShortReads) {
  Record();
  tspl_.reads = {"abc", "de"};
  std::uint8_t buffer[5] = {};
  int count = 0;
  // Five bytes at most four reads, waiting 30 ms after each short read. "abc" leaves 2 bytes, so
  // the second read asks for 2 and completes the buffer with no further wait.
  EXPECT_EQ(ReadFull(buffer, 5, &count, 30, 4), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "abcde");
  EXPECT_THAT(tspl_.calls, ElementsAre("ReadData 5", "ReadData 2"));
  EXPECT_THAT(waited_, ElementsAre(30));
  tspl_.calls.clear();
  waited_.clear();
  // With three reads allowed and no data, each read is followed by a wait. The result is still 0,
  // with a count of 0.
  EXPECT_EQ(ReadFull(buffer, 5, &count, 30, 3), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tspl_.CountOf("ReadData"), 3);
  EXPECT_THAT(waited_, ElementsAre(30, 30, 30));
}

struct DetectCase {
  std::string name;
  ProtocolFamilyLists lists;
  // Empty means the peer is given no step and never answers.
  std::string reply;       // printer's answer to the query (empty: silent)
  int expected;
  std::string request;     // what the printer must have received
};

class DetectProtocolTest : public Replies, public ::testing::WithParamInterface<DetectCase> {};

TEST_P(DetectProtocolTest, FamilyFromListsOrPrinter) {
  const DetectCase& c = GetParam();
  Module().PrinterBasName = c.name;
  TcpPeer printer;
  // Silent cases get no step, so the printer never replies.
  if (!c.reply.empty()) printer.AddStep(PeerStep{1, c.reply});
  Connect(printer);
  // DetectProtocol works on a port that is already open.
  ASSERT_EQ(OpenTspl(CurrentPortString()), 0);
  EXPECT_EQ(DetectProtocol(c.lists), c.expected);
  // Cases decided from the lists alone send nothing, so an empty request is expected.
  EXPECT_EQ(printer.WaitForBytes(c.request.size(), 500), c.request);
}

const std::string kPpl = std::string("\x1B\x1C& V1 getval \"ppl\"\r\n");

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectProtocolTest,
    ::testing::Values(
        DetectCase{"M20", {",M20,", ",M20,", "", "", "", ""}, "", 3, ""},  // CPCL wins
        DetectCase{"M20", {",M20,", "", ",M20,", "", "", ""}, "", 1, ""},
        DetectCase{"M21", {"", "", ",M21,", "", "", ""}, "", 0, ""},
        DetectCase{"M22", {"", "", "", ",M22,", "", ""}, "", 4, ""},
        DetectCase{"M23", {",M2,", "", "", "", "", ""}, "", 1, ""},  // in no list
        DetectCase{"M30", {"", "", "", "", ",M30,", ",M30,"}, "tsc", 1, kPpl},
        DetectCase{"M30", {"", "", "", "", ",M30,", ",M30,"}, "ZPL", 4, kPpl},
        DetectCase{"M30", {"", "", "", "", ",M30,", ",M30,"}, "EPL", 5, kPpl},
        DetectCase{"M30", {"", "", "", "", ",M30,", ",M30,"}, "", 4, kPpl},  // silent
        DetectCase{"M31", {",M31,", "", "", "", ",M31,", ""}, "\x03", 3, "\x1B\x1B\x08"},
        DetectCase{"M31", {"", "", "", "", ",M31,", ""}, std::string(1, '\0'), 0,
                   "\x1B\x1B\x08"},
        DetectCase{"M31", {"", "", "", "", ",M31,", ""}, "", 0, "\x1B\x1B\x08"}));  // silent

TEST_F(Replies, DetectionListsComeFromTheCatalogFiles) {
  // The lists are read from ProtocolType.ini and PrinterTypeList_Label.ini in the program folder.
  test::TempProgramFolder::Write(folder_->Files() + "ProtocolType.ini",
                                 "[Protocol]\r\nTSPL=,M30,\r\nCPCL=,M150,\r\nESC=,M07,\r\n"
                                 "ZPL=,M40,\r\n");
  test::TempProgramFolder::Write(folder_->Files() + "PrinterTypeList_Label.ini",
                                 "[ParameterSet]\r\nHaveTwoProtocol=,M08,\r\nGDS=,M09,\r\n");
  const ProtocolFamilyLists lists = ReadProtocolListsFromCatalog();
  EXPECT_EQ(lists.tspl, ",M30,");
  EXPECT_EQ(lists.cpcl, ",M150,");
  EXPECT_EQ(lists.esc, ",M07,");
  EXPECT_EQ(lists.zpl, ",M40,");
  // These two are checked only by substring, so the lists may hold more than the file's entry.
  EXPECT_THAT(lists.haveTwoProtocol, ::testing::HasSubstr(",M08,"));
  EXPECT_THAT(lists.gds, ::testing::HasSubstr(",M09,"));
}

struct VersionCase {
  std::string reply;
  std::string required;
  bool expected;
};

class FirmwareTest : public Replies, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FirmwareTest, ComparesPartByPart) {
  TcpPeer printer;
  // The peer replies only after the 15-byte version query has arrived.
  if (!GetParam().reply.empty()) printer.AddStep(PeerStep{15, GetParam().reply});
  Connect(printer);
  EXPECT_EQ(FirmwareAtLeast(GetParam().required), GetParam().expected);
  EXPECT_EQ(printer.WaitForBytes(15), "ZZZGETVERSION\r\n");
  EXPECT_THAT(waited_, ElementsAre(100));
  EXPECT_EQ(WriteTspl(nullptr, 0), kErrNotOpen);  // closed again
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirmwareTest,
    ::testing::Values(VersionCase{test::Bytes({1, 3, 0}), "1.03.0", true},
                      VersionCase{test::Bytes({1, 2, 9}), "1.03.0", false},
                      VersionCase{test::Bytes({2, 0, 0}), "1.03.0", true},
                      VersionCase{test::Bytes({1, 3, 1}), "1.03.0", true},
                      VersionCase{test::Bytes({1, 0, 0}), "1.0.0", true},
                      VersionCase{test::Bytes({0, 9, 9}), "1.0.0", false},
                      VersionCase{test::Bytes({1, 0}), "1.0.0", false},  // short answer
                      VersionCase{"", "1.0.0", false}));                 // no answer

TEST_F(Replies, FirmwareTestWithAFailedOpenShowsTheCodeFirst) {
  Record();
  tspl_.openResults = {kErrNoSuchDevice};
  // With a failed open the code is shown before any query is written, and the result is false.
  EXPECT_FALSE(FirmwareAtLeast("1.0.0"));
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].text, "1002:Open port failed");
  EXPECT_EQ(tspl_.CountOf("WriteData"), 0);
}

}  // namespace
}  // namespace tarq

namespace tarq {
namespace {

// The whole block round trip with the real fixed waits (no fast wait installed).
TEST_F(Replies, BlockReadThenWriteWithRealWaits) {
  // Removes the fast wait, so the code's own fixed waits run for real.
  SetWaitFunction(nullptr);
  const ParameterBlock sent = MakeBlock();
  TcpPeer printer({PeerStep{6, AsText(sent)}});
  Connect(printer);
  ParameterBlock block{};
  ASSERT_EQ(ReadParameterBlock(block), "OK");
  EXPECT_EQ(block, sent);
  block[10] = 0x55;
  ASSERT_TRUE(WriteParameterBlock(block));
  // 6 request bytes + the 6-byte write header + 256 block bytes = 268; the written block starts at
  // offset 12.
  const std::string received = printer.WaitForBytes(6 + 6 + 256);
  ASSERT_EQ(received.size(), 268u);
  EXPECT_EQ(received.substr(6, 6), "ZZZCW ");
  ParameterBlock written{};
  std::copy(received.begin() + 12, received.end(), written.begin());
  EXPECT_EQ(written[10], 0x55);
  // The changed byte 10 must be reflected in the freshly computed checksum.
  EXPECT_EQ(BlockChecksum(written), written[254] | (written[255] << 8));
}

}  // namespace
}  // namespace tarq

namespace tarq {
namespace {

// The same exchange on a serial line (a pseudo-terminal), where the port stays open between
// commands until CloseTspl.
TEST_F(Replies, BlockReadAndDetectionOverASerialLine) {
  UseRealLibraries();
  const ParameterBlock sent = MakeBlock();
  // The second step fires once 9 bytes have arrived in all: the 6-byte block request and then the
  // 3-byte detection query. Its reply 0x03 selects CPCL.
  test::PtyPeer printer({PeerStep{6, AsText(sent)}, PeerStep{6 + 3, test::Bytes({0x03})}});
  SetCurrentPortString(printer.PortString(115200));
  ASSERT_EQ(CreateTspl("M30"), 0);
  ParameterBlock block{};
  EXPECT_EQ(ReadParameterBlock(block), "OK");
  EXPECT_EQ(block, sent);
  // The serial port is closed again after the block read and reopened for detection.
  EXPECT_FALSE(SerialPortOpen());  // ReadParameterBlock closed it again
  ASSERT_EQ(OpenTspl(CurrentPortString()), 0);
  Module().PrinterBasName = "M31";
  ProtocolFamilyLists lists;
  lists.haveTwoProtocol = ",M31,";
  EXPECT_EQ(DetectProtocol(lists), kFamilyCpcl);
  EXPECT_EQ(printer.WaitForBytes(9), kBlockRequestTspl + "\x1B\x1B\x08");
  // An explicit CloseTspl closes the serial line that detection left open.
  EXPECT_EQ(CloseTspl(), 0);
}

}  // namespace
}  // namespace tarq
