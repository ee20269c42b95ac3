// The replay transport: reading a journal, playing the printer's side of it, and catching the
// first place where the program does something else than the recording.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceErrors.h"
#include "device/JournalingTransport.h"
#include "device/ReplayTransport.h"
#include "device/Transport.h"

namespace tarq {
namespace {

// Tests the journal parser, which turns recorded TX, RX, OPEN and CLOSE lines into events, and
// ReplayTransport, which plays the printer's side of a parsed ReplayScript. The shared
// ReplayScript holds all the state. Each transport built on it takes the next events in order, so
// one script can span several transports and reconnects. The script keeps the first divergence and
// builds a verdict from it or from events left unplayed. The helpers below parse a journal and
// wrap byte writes and bounded reads. The last tests run a replay through JournalingTransport and
// through the ScopedReplay factory hook.
std::shared_ptr<ReplayScript> ScriptOf(const std::string& journal) {
  JournalParse parse = ParseJournal(journal);
  // EXPECT is used because ASSERT cannot appear in a function that returns a value, so a parse
  // error is reported but a script of the returned events is still built.
  EXPECT_EQ(parse.error, "");
  return std::make_shared<ReplayScript>(std::move(parse.events));
}

// Hands the string's bytes to the transport as unsigned bytes and returns its result code
// unchanged.
int WriteText(ITransport& transport, const std::string& bytes) {
  return transport.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The result code of one Read together with the bytes it reported.
struct ReadResult {
  int code = -1;
  std::string bytes;
};

ReadResult ReadUpTo(ITransport& transport, std::size_t maximum) {
  // One byte larger than the maximum and filled with 0xEE, so the extra byte shows whether Read
  // wrote past the limit it was given.
  std::vector<std::uint8_t> buffer(maximum + 1, 0xEE);
  std::size_t count = 999;
  ReadResult result;
  result.code = transport.Read(buffer.data(), maximum, &count);
  result.bytes.assign(reinterpret_cast<const char*>(buffer.data()), count);
  // The sentinel byte must still hold 0xEE; any other value means Read ignored its maximum.
  EXPECT_EQ(buffer[maximum], 0xEE) << "read past the maximum";
  return result;
}

// Journal lines may carry a "date time.ms:" prefix or none, end in CRLF or LF, or end with no
// newline at all. Lines that are not journal lines are skipped, but they still count toward line
// numbers.
TEST(JournalParse, ReadsTheJournalLinesOfADebugLogAndSkipsTheRest) {
  const std::string log =
      "2026-12-14 10:00:00.001:Program start\r\n"
      "2026-12-14 10:00:00.002:OPEN tcp 127.0.0.1:9100 result 0\r\n"
      "2026-12-14 10:00:00.003:TX tcp 127.0.0.1:9100 4: 1B ** 26 0a\r\n"
      "some line without a time\r\n"
      "RX tcp 127.0.0.1:9100 0: \r\n"
      "RX tcp 127.0.0.1:9100 0:\n"
      "2026-12-14 10:00:00.004:RX tcp 127.0.0.1:9100 2: 41 42 (result 1012)\r\n"
      "TX serial /dev/ttyS0 9600 1: 7E (result 1010)\n"
      "2026-12-14 10:00:00.005:CLOSE tcp 127.0.0.1:9100\r\n"
      "OPEN usb /dev/usb/lp0 result 1003";
  const JournalParse parse = ParseJournal(log);
  ASSERT_EQ(parse.error, "");
  // Eight journal lines: OPEN, TX, two empty RX, RX with a result, serial TX, CLOSE, and the final
  // OPEN. The two other lines are skipped.
  ASSERT_EQ(parse.events.size(), 8u);
  using K = JournalEvent::Kind;
  const auto& e = parse.events;
  EXPECT_EQ(e[0].kind, K::Open);
  EXPECT_EQ(e[0].port, "tcp 127.0.0.1:9100");
  EXPECT_EQ(e[0].result, 0);
  EXPECT_EQ(e[0].line, 2);
  EXPECT_EQ(e[1].kind, K::Write);
  EXPECT_EQ(e[1].port, "tcp 127.0.0.1:9100");
  // "**" parses as a zero byte, and the matching entry in masked is set instead.
  EXPECT_EQ(e[1].bytes, (std::vector<std::uint8_t>{0x1B, 0, 0x26, 0x0A}));
  EXPECT_EQ(e[1].masked, (std::vector<bool>{false, true, false, false}));
  EXPECT_EQ(e[2].kind, K::Read);
  EXPECT_TRUE(e[2].bytes.empty());
  EXPECT_EQ(e[2].line, 5);
  EXPECT_TRUE(e[3].bytes.empty());  // an editor took the blank after the colon away
  EXPECT_EQ(e[4].bytes, (std::vector<std::uint8_t>{0x41, 0x42}));
  // A "(result N)" suffix sets result; 1012 is read as kErrConnectionClosed, 1010 as
  // kErrWriteTimeout and 1003 as kErrPermissionDenied.
  EXPECT_EQ(e[4].result, kErrConnectionClosed);
  EXPECT_EQ(e[5].port, "serial /dev/ttyS0 9600");
  EXPECT_EQ(e[5].result, kErrWriteTimeout);
  EXPECT_EQ(e[6].kind, K::Close);
  EXPECT_EQ(e[6].port, "tcp 127.0.0.1:9100");
  EXPECT_EQ(e[7].result, kErrPermissionDenied);
  EXPECT_EQ(e[7].line, 10);
}

TEST(JournalParse, AJournalLineThatCannotBeReadIsAnErrorWithItsLineNumber) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"TX tcp 127.0.0.1:9100 3: 1B 1C", "the line has 2 bytes, its count says 3"},
      {"TX tcp 127.0.0.1:9100 2: 1B 1G", "a byte is not two hex digits"},
      {"TX tcp 127.0.0.1:9100 2: 1B1C", "a byte is not two hex digits"},
      {"RX tcp 127.0.0.1:9100 x: 1B", "the byte count is not a number"},
      {"RX tcp 127.0.0.1:9100 1 1B", "no \": \" after the byte count"},
      {"RX 1: 1B", "no port before the byte count"},
      {"TX tcp 127.0.0.1:9100 1: 1B (result 10", "the result is not closed by \")\""},
      {"OPEN tcp 127.0.0.1:9100 result", "an OPEN line ends in \"result <code>\""},
      {"OPEN tcp 127.0.0.1:9100 result x", "an OPEN line ends in \"result <code>\""},
  };
  for (const auto& c : cases) {
    const JournalParse parse = ParseJournal(std::string("OPEN p result 0\n\n") + c.line + "\n");
    EXPECT_EQ(parse.error, std::string("line 3: ") + c.error) << c.line;
    EXPECT_TRUE(parse.events.empty()) << c.line;
  }
}

TEST(ReplayTransport, PlaysTheRecordedSessionAndEndsClean) {
  auto script = ScriptOf(
      "OPEN tcp 127.0.0.1:9100 result 0\n"
      "TX tcp 127.0.0.1:9100 3: 41 42 43\n"
      "RX tcp 127.0.0.1:9100 2: 4F 4B\n"
      "CLOSE tcp 127.0.0.1:9100\n");
  ReplayTransport transport(script);
  // Before Open there is no recorded port, so Describe reports only "replay"; after Open it
  // reports the recorded port.
  EXPECT_EQ(transport.Describe(), "replay");
  ASSERT_EQ(transport.Open(), kResultOk);
  EXPECT_TRUE(transport.IsOpen());
  EXPECT_EQ(transport.Describe(), "tcp 127.0.0.1:9100");
  EXPECT_EQ(WriteText(transport, "ABC"), kResultOk);
  const ReadResult read = ReadUpTo(transport, 16);
  EXPECT_EQ(read.code, kResultOk);
  EXPECT_EQ(read.bytes, "OK");
  // The script counts as finished only once the recorded CLOSE has been played, not once the last
  // reply is read.
  EXPECT_FALSE(script->Finished());
  transport.Close();
  EXPECT_FALSE(transport.IsOpen());
  EXPECT_TRUE(script->Finished());
  EXPECT_FALSE(script->Divergence());
  EXPECT_EQ(script->Verdict(), "");
}

TEST(ReplayTransport, MaskedBytesMatchAnyByteSentAndPlayAsStarsWhenReceived) {
  auto script = ScriptOf(
      "OPEN p result 0\n"
      "TX p 4: 70 ** ** 0D\n"
      "RX p 3: 31 ** **\n"
      "CLOSE p\n");
  ReplayTransport transport(script);
  ASSERT_EQ(transport.Open(), kResultOk);
  // "p99\r" is 70 39 39 0D; the two middle bytes fall on "**" and match whatever the program
  // sends.
  EXPECT_EQ(WriteText(transport, "p99\r"), kResultOk);
  // Masked reply bytes are delivered as '*' characters.
  EXPECT_EQ(ReadUpTo(transport, 8).bytes, "1**");
  transport.Close();
  EXPECT_EQ(script->Verdict(), "");
}

TEST(ReplayTransport, AWrongByteIsADivergenceThatFailsThisAndEveryLaterCall) {
  auto script = ScriptOf(
      "# recorded for a test\n"
      "OPEN p result 0\n"
      "TX p 3: 41 ** 43\n"
      "TX p 4: 41 42 43 44\n"
      "RX p 2: 4F 4B\n"
      "CLOSE p\n");
  ReplayTransport transport(script);
  ASSERT_EQ(transport.Open(), kResultOk);
  // "AZC" matches "41 ** 43" because its middle byte is masked.
  ASSERT_EQ(WriteText(transport, "AZC"), kResultOk);
  EXPECT_EQ(WriteText(transport, "ABXD"), kErrWriteFailed);
  const auto divergence = script->Divergence();
  ASSERT_TRUE(divergence);
  EXPECT_EQ(divergence->line, 4);
  EXPECT_EQ(divergence->expected, "TX p 4: 41 42 43 44");
  // "ABXD" first differs at index 2, where X is 0x58 and the recording has 0x43. The report gives
  // the sent bytes, then the first mismatching index with both values.
  EXPECT_EQ(divergence->got, "TX 4: 41 42 58 44 (byte 2 is 58, recorded 43)");
  // The printer is gone for the program: no reply, no further write, no new connection.
  const ReadResult read = ReadUpTo(transport, 4);
  EXPECT_EQ(read.code, kErrReadFailed);
  EXPECT_EQ(read.bytes, "");
  EXPECT_EQ(WriteText(transport, "ABCD"), kErrWriteFailed);
  transport.Close();
  // After a divergence every read, write and open fails, whatever the script holds next.
  EXPECT_EQ(transport.Open(), kErrOpenFailed);
  // The first divergence is the one kept.
  EXPECT_EQ(script->Divergence()->line, 4);
  // The Close above meets a script that has already diverged and does not replace the first
  // divergence.
  EXPECT_EQ(script->Verdict(),
            "the program diverged from the recording at line 4: recorded TX p 4: 41 42 43 44; "
            "the program did TX 4: 41 42 58 44 (byte 2 is 58, recorded 43)");
}

TEST(ReplayTransport, EveryOtherKindOfDifferenceIsADivergenceToo) {
  const std::string journal =
      "OPEN p result 0\n"
      "TX p 2: 41 42\n"
      "CLOSE p\n";
  const struct {
    const char* name;
    // An empty send means nothing is written, so Close meets the recorded TX instead.
    std::string send;  // empty: close right after the open
    bool secondWrite;
    int line;
    std::string got;
  } cases[] = {
      {"shorter", "A", false, 2, "TX 1: 41 (1 bytes, recorded 2)"},
      {"longer", "ABC", false, 2, "TX 3: 41 42 43 (3 bytes, recorded 2)"},
      {"closed early", "", false, 2, "CLOSE"},
      {"written past the recording's close", "AB", true, 3, "TX 2: 41 42"},
  };
  for (const auto& c : cases) {
    auto script = ScriptOf(journal);
    ReplayTransport transport(script);
    ASSERT_EQ(transport.Open(), kResultOk);
    // The return code is not checked here; a short or long write is the divergence being tested.
    if (!c.send.empty()) WriteText(transport, c.send);
    if (c.secondWrite) EXPECT_EQ(WriteText(transport, c.send), kErrWriteFailed) << c.name;
    transport.Close();
    const auto divergence = script->Divergence();
    ASSERT_TRUE(divergence) << c.name;
    EXPECT_EQ(divergence->line, c.line) << c.name;
    EXPECT_EQ(divergence->got, c.got) << c.name;
  }
  // Past the end of the recording.
  auto script = ScriptOf(journal);
  ReplayTransport transport(script);
  ASSERT_EQ(transport.Open(), kResultOk);
  ASSERT_EQ(WriteText(transport, "AB"), kResultOk);
  transport.Close();
  EXPECT_EQ(transport.Open(), kErrOpenFailed);
  ASSERT_TRUE(script->Divergence());
  EXPECT_EQ(script->Divergence()->line, 0);
  EXPECT_EQ(script->Divergence()->expected, "the end of the recording");
  EXPECT_EQ(script->Divergence()->got, "OPEN");
}

TEST(ReplayTransport, ReadsSplitAndJoinTheRecordedRepliesUpToASilence) {
  auto script = ScriptOf(
      "OPEN p result 0\n"
      "TX p 1: 51\n"
      "RX p 3: 31 32 33\n"
      "RX p 2: 34 35\n"
      "RX p 0: \n"
      "RX p 2: 36 37\n"
      "TX p 1: 52\n"
      "CLOSE p\n");
  ReplayTransport transport(script);
  ASSERT_EQ(transport.Open(), kResultOk);
  // Nothing recorded to read yet: a silent printer.
  ReadResult read = ReadUpTo(transport, 4);
  EXPECT_EQ(read.code, kResultOk);
  EXPECT_EQ(read.bytes, "");
  ASSERT_EQ(WriteText(transport, "Q"), kResultOk);
  EXPECT_EQ(ReadUpTo(transport, 2).bytes, "12");   // split
  // Read takes "3", the rest of the first RX line, and joins "45" from the next RX line. It stops
  // at "RX p 0:", which marks the printer going silent.
  EXPECT_EQ(ReadUpTo(transport, 10).bytes, "345");  // joined, up to the silence
  read = ReadUpTo(transport, 10);                   // the silence itself
  EXPECT_EQ(read.code, kResultOk);
  EXPECT_EQ(read.bytes, "");
  EXPECT_EQ(ReadUpTo(transport, 10).bytes, "67");
  EXPECT_EQ(ReadUpTo(transport, 10).bytes, "");  // the program's turn to write
  // A zero maximum returns nothing and must not touch the sentinel byte.
  EXPECT_EQ(ReadUpTo(transport, 0).bytes, "");
  ASSERT_EQ(WriteText(transport, "R"), kResultOk);
  transport.Close();
  EXPECT_EQ(script->Verdict(), "");
}

TEST(ReplayTransport, RepliesNobodyReadsAreDroppedAtTheNextWrite) {
  auto script = ScriptOf(
      "OPEN p result 0\n"
      "TX p 1: 51\n"
      "RX p 3: 31 32 33\n"
      "RX p 2: 34 35\n"
      "TX p 1: 52\n"
      "RX p 1: 39\n"
      "CLOSE p\n");
  ReplayTransport transport(script);
  ASSERT_EQ(transport.Open(), kResultOk);
  ASSERT_EQ(WriteText(transport, "Q"), kResultOk);
  EXPECT_EQ(ReadUpTo(transport, 1).bytes, "1");
  ASSERT_EQ(WriteText(transport, "R"), kResultOk);
  EXPECT_EQ(ReadUpTo(transport, 8).bytes, "9");
  transport.Close();
  EXPECT_EQ(script->Verdict(), "");
}

TEST(ReplayTransport, RecordedFailuresAreReplayed) {
  auto script = ScriptOf(
      "OPEN p result 0\n"
      "TX p 1: 51 (result 1010)\n"
      "TX p 1: 52\n"
      "RX p 4: 31 32 33 34\n"
      "RX p 2: 35 36 (result 1012)\n"
      "RX p 0:  (result 1011)\n"
      "CLOSE p\n");
  ReplayTransport transport(script);
  ASSERT_EQ(transport.Open(), kResultOk);
  // A TX with a recorded failure still has to match the bytes sent; only its return code is
  // replayed.
  EXPECT_EQ(WriteText(transport, "Q"), kErrWriteTimeout);
  EXPECT_EQ(WriteText(transport, "R"), kResultOk);
  // The RX carrying result 1012 is not joined onto the successful "1234". It comes back on the
  // next read, together with its own code.
  ReadResult read = ReadUpTo(transport, 10);  // the failed read's bytes are not joined on
  EXPECT_EQ(read.code, kResultOk);
  EXPECT_EQ(read.bytes, "1234");
  read = ReadUpTo(transport, 10);
  EXPECT_EQ(read.code, kErrConnectionClosed);
  EXPECT_EQ(read.bytes, "56");
  read = ReadUpTo(transport, 10);
  // Result 1011 on an empty RX comes back as kErrReadFailed.
  EXPECT_EQ(read.code, kErrReadFailed);
  EXPECT_EQ(read.bytes, "");
  transport.Close();
  EXPECT_EQ(script->Verdict(), "");
}

// Several transports share one script: each Open takes the next recorded OPEN and its result.
TEST(ReplayTransport, SeveralConnectionsArePlayedInOrderAFailedOpenFails) {
  auto script = ScriptOf(
      "OPEN tcp 10.0.0.5:9100 result 0\n"
      "TX tcp 10.0.0.5:9100 1: 41\n"
      "CLOSE tcp 10.0.0.5:9100\n"
      "OPEN tcp 10.0.0.5:9100 result 1006\n"
      "OPEN tcp 10.0.0.5:9100 result 0\n"
      "TX tcp 10.0.0.5:9100 1: 42\n"
      "RX tcp 10.0.0.5:9100 1: 43\n"
      "CLOSE tcp 10.0.0.5:9100\n"
      "OPEN tcp 10.0.0.5:9100 result 0\n"
      "CLOSE tcp 10.0.0.5:9100\n");
  // The port layer makes a transport for each open; one transport may also be opened again.
  {
    ReplayTransport first(script);
    ASSERT_EQ(first.Open(), kResultOk);
    ASSERT_EQ(WriteText(first, "A"), kResultOk);
    first.Close();
  }
  {
    ReplayTransport failed(script);
    // The recorded OPEN result 1006 is returned as the open's result, and the transport stays
    // closed.
    EXPECT_EQ(failed.Open(), kErrConnectTimeout);
    EXPECT_FALSE(failed.IsOpen());
    // Closing a transport that never opened plays no event, which matches the recording having no
    // CLOSE after the failed OPEN.
    failed.Close();  // not open: nothing to play
  }
  ReplayTransport third(script);
  ASSERT_EQ(third.Open(), kResultOk);
  ASSERT_EQ(WriteText(third, "B"), kResultOk);
  EXPECT_EQ(ReadUpTo(third, 4).bytes, "C");
  third.Close();
  EXPECT_EQ(script->Verdict(),
            "the program stopped before the end of the recording: line 9 (OPEN tcp 10.0.0.5:9100 "
            "result 0) was never played");
  // A transport that has been closed may open again and take the next recorded connection, which
  // brings the verdict back to "".
  ASSERT_EQ(third.Open(), kResultOk);
  third.Close();
  EXPECT_EQ(script->Verdict(), "");
}

// A block read in a recording has its PIN bytes masked; played back, the block must still pass
// its check (bytes 254/255: the sum of bytes 0-253, low byte first), read in pieces or whole.
TEST(ReplayTransport, AMaskedParameterBlockPlaysWithItsRecordedSum) {
  // Hex text for the 256-byte block: marker 0x78 at byte 0, 0x41 at byte 9, zeros elsewhere.
  std::vector<std::string> hex(256, "00");
  hex[0] = "78";
  hex[9] = "41";
  // 0x78 + 0x41 + 4*0x37 + 3*0x30 = 120 + 65 + 220 + 144 = 549 = 0x0225, so the stored bytes are
  // 25 then 02. The seven masked bytes must be filled so that bytes 0-253 add up to 549 again.
  unsigned sum = 0x78 + 0x41 + 4 * 0x37 + 3 * 0x30;  // PIN "7777" at 20-23 and "000" at 25-27
  for (std::size_t i : {20, 21, 22, 23, 25, 26, 27}) hex[i] = "**";
  char low[3], high[3];
  std::snprintf(low, sizeof low, "%02X", sum & 0xFF);
  std::snprintf(high, sizeof high, "%02X", sum >> 8);
  hex[254] = low;
  hex[255] = high;
  // The block reply is split over two RX lines of 100 and 156 bytes, so it crosses an event
  // boundary.
  std::string first = "RX p 100:", second = "RX p 156:";
  for (std::size_t i = 0; i < 256; ++i) (i < 100 ? first : second) += " " + hex[i];
  // Two block requests, written as hex with three characters per byte. "5A 5A 5A 43 52 0A" is 17
  // characters, 17/3 + 1 = 6 bytes; "12 62" is 5 characters, 5/3 + 1 = 2 bytes.
  for (const std::string read : {"5A 5A 5A 43 52 0A", "12 62"}) {
    auto script = ScriptOf("OPEN p result 0\nTX p " + std::to_string(read.size() / 3 + 1) + ": " +
                           read + "\n" + first + "\n" + second + "\nCLOSE p\n");
    ReplayTransport transport(script);
    ASSERT_EQ(transport.Open(), kResultOk);
    std::string sent;
    // Turns the hex request back into the raw bytes the program sends.
    for (std::size_t i = 0; i < read.size(); i += 3) {
      sent += static_cast<char>(std::stoi(read.substr(i, 2), nullptr, 16));
    }
    ASSERT_EQ(WriteText(transport, sent), kResultOk);
    // A single 256-byte read joins both RX lines into the whole block.
    const std::string block = ReadUpTo(transport, 256).bytes;
    ASSERT_EQ(block.size(), 256u);
    unsigned got = 0;
    for (std::size_t i = 0; i < 254; ++i) got += static_cast<unsigned char>(block[i]);
    // Only the low 16 bits of the sum are compared, as in the block's two checksum bytes.
    EXPECT_EQ(got & 0xFFFF, sum) << read;
    EXPECT_EQ(block[9], 'A');
    EXPECT_EQ(static_cast<unsigned char>(block[254]) | static_cast<unsigned char>(block[255]) << 8, sum);
    transport.Close();
    EXPECT_EQ(script->Verdict(), "");
  }
  // Outside a block read, secret reply bytes play as "*" (no sum to keep).
  auto script = ScriptOf("OPEN p result 0\nTX p 1: 51\n" + first + "\n" + second + "\nCLOSE p\n");
  ReplayTransport transport(script);
  ASSERT_EQ(transport.Open(), kResultOk);
  ASSERT_EQ(WriteText(transport, "Q"), kResultOk);
  EXPECT_EQ(ReadUpTo(transport, 256).bytes.substr(20, 4), "****");
}

TEST(ReplayTransport, TheJournalOfAReplayIsTheRecordingAgain) {
  // The journal's own lines read back: whatever JournalingTransport writes, the parser takes.
  const std::string recording =
      "OPEN tcp 127.0.0.1:9100 result 0\n"
      "TX tcp 127.0.0.1:9100 26: 1B 1C 26 20 56 31 20 67 65 74 76 61 6C 20 22 62 74 5F 70 77 64 "
      "22 0D 0A 0D 0A\n"
      "RX tcp 127.0.0.1:9100 6: ** ** ** ** ** **\n"
      "RX tcp 127.0.0.1:9100 0: \n"
      "TX tcp 127.0.0.1:9100 2: 1B 40 (result 1010)\n"
      "CLOSE tcp 127.0.0.1:9100\n";
  auto script = ScriptOf(recording);
  std::string journal;
  // JournalingTransport wraps the replay and passes each journal line it produces to the callback,
  // which collects them with newlines.
  JournalingTransport transport(std::make_unique<ReplayTransport>(script),
                                [&journal](std::string_view line) {
                                  journal += std::string(line) + "\n";
                                });
  ASSERT_EQ(transport.Open(), kResultOk);
  ASSERT_EQ(WriteText(transport, std::string("\x1B\x1C& V1 getval \"bt_pwd\"\r\n\r\n")), kResultOk);
  EXPECT_EQ(ReadUpTo(transport, 64).bytes, "******");
  EXPECT_EQ(ReadUpTo(transport, 64).bytes, "");
  EXPECT_EQ(WriteText(transport, "\x1B@"), kErrWriteTimeout);
  transport.Close();
  EXPECT_EQ(script->Verdict(), "");
  // The collected journal must equal the recording byte for byte: the masked reply, the empty RX
  // with its blank after "0:", and the result suffix all have to survive the round trip.
  EXPECT_EQ(journal, recording);
}

TEST(ReplayTransport, TheFactoryHookPlaysTheRecordingForEveryPortOpenedAndIsRestored) {
  auto script = ScriptOf(
      "OPEN serial /dev/ttyS0 9600 result 0\n"
      "CLOSE serial /dev/ttyS0 9600\n");
  const auto target = ParsePortString("NET,127.0.0.1:1");
  ASSERT_TRUE(target);
  {
    ScopedReplay replay(script);
    // While the ScopedReplay lives, MakeTransport returns a replay on its script whatever the
    // target, so the port described is the recorded serial line.
    auto transport = MakeTransport(*target);
    ASSERT_EQ(transport->Open(), kResultOk);
    EXPECT_EQ(transport->Describe(), "serial /dev/ttyS0 9600");
    transport->Close();
    EXPECT_EQ(replay.Script().Verdict(), "");
  }
  // Leaving the scope restores the real factory, so the target is described as its own TCP port
  // again.
  EXPECT_EQ(MakeTransport(*target)->Describe(), "tcp 127.0.0.1:1");
}

}  // namespace
}  // namespace tarq
