// tarq-cli commands run in-process against the printer emulator on 127.0.0.1: the bytes the
// emulator received and what the command printed are the assertions.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliCommands.h"
#include "CliFixture.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/PortEnumeration.h"
#include "device/Transport.h"
#include "device/UsbEnumerator.h"
#include "emulator/Emulator.h"
#include "TempProgramFolder.h"

namespace tarq::test {
namespace {

// Two lowercase hex digits per byte, high nibble first, with no separators. This matches the
// journal's hex form, e.g. "\r\n" becomes "0d0a".
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    // The byte is an unsigned char, so the shift gives 0..15 for every byte; 0xCB gives 'c' then
    // 'b'.
    text += kDigits[c >> 4];
    text += kDigits[c & 0x0F];
  }
  return text;
}

const std::string kPrefixHex = "1b1c2620563120";  // ESC FS "& V1 "

// Adds emulator helpers to CliFixture, which provides Run, StartEmulator, Port, emulator_ and
// folder_.
class CliTest : public CliFixture {
 protected:
  // The same with --port of the emulator in front.
  CliRun RunOnEmulator(std::vector<std::string> args) {
    // The port option goes before the subcommand, in the place where global options such as
    // --model and --family also go.
    args.insert(args.begin(), {"--port", Port()});
    return Run(std::move(args));
  }

  // The entries of a kind, after waiting (bounded) until at least `atLeast` of them arrived:
  // commands without an answer may still be on their way when the command returns.
  std::vector<emu::JournalEntry> Entries(const std::string& kind, std::size_t atLeast = 0) const {
    // With atLeast left at 0, the journal is read as it stands, without waiting.
    if (atLeast > 0) {
      // If the bounded wait gives up, fewer entries come back, and the callers' size assertions
      // report the shortfall.
      emulator_->WaitForJournal([&](const std::vector<emu::JournalEntry>& entries) {
        std::size_t n = 0;
        for (const auto& entry : entries) n += entry.kind == kind ? 1 : 0;
        return n >= atLeast;
      });
    }
    std::vector<emu::JournalEntry> found;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == kind) found.push_back(entry);
    }
    return found;
  }
  // Every journal entry that is not a connection note.
  std::vector<std::string> ReceivedHex() const {
    std::vector<std::string> hex;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (!entry.hex.empty()) hex.push_back(entry.hex);
    }
    return hex;
  }

};

// ---- detect ------------------------------------------------------------------------------------

struct DetectCase {
  // The model the emulator plays, which sets how it answers.
  const char* emulatorModel;
  const char* cliModel;  // empty: no --model
  const char* printed;
  // When this is empty, the test requires that nothing at all reached the emulator.
  const char* askedKind;  // what the printer was asked, empty when the lists decide
};

class CliDetectTest : public CliTest, public ::testing::WithParamInterface<DetectCase> {};

// The case's fields decide both the arguments and what the emulator must or must not have
// received.
TEST_P(CliDetectTest, PrintsFamilyWordAndCode) {
  const DetectCase& c = GetParam();
  StartEmulator(c.emulatorModel);
  std::vector<std::string> args = {"detect"};
  // --model is added in front of "detect", in the options position.
  if (*c.cliModel) args.insert(args.begin(), {"--model", c.cliModel});
  const CliRun run = RunOnEmulator(args);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, c.printed);
  if (*c.askedKind) {
    ASSERT_TRUE(emulator_->WaitForCommand(c.askedKind).has_value());
  } else {
    EXPECT_TRUE(ReceivedHex().empty());
  }
}

// The emulator and --model can differ: in the M07/"M14 Pro" case the CLI picks the query from
// --model, and the M07 emulator gives the answer printed.
INSTANTIATE_TEST_SUITE_P(
    Families, CliDetectTest,
    ::testing::Values(
        // GDS models ask getval "ppl".
        DetectCase{"M08", "M08", "TSPL 1\n", "getval"},
        DetectCase{"M09", "M09", "ZPL 4\n", "getval"},
        // Two-protocol models outside GDS ask 1B 1B 08 and take the byte answered.
        DetectCase{"M07", "M14 Pro", "ESC 0\n", "protocol-query"},
        // Other models: the catalog lists decide.
        DetectCase{"M02", "M12", "CPCL 3\n", ""}, DetectCase{"M02", "M06", "ESC 0\n", ""},
        // No model: TSPL.
        DetectCase{"M02", "", "TSPL 1\n", ""}));

// Pins the exact bytes of the detect query: the prefix, then getval "ppl" with CR LF.
TEST_F(CliTest, DetectOfGdsModelSendsTheQuotedPplQuery) {
  StartEmulator("M09");
  ASSERT_EQ(RunOnEmulator({"--model", "M09", "detect"}).code, 0);
  const auto asked = Entries("getval");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].hex, kPrefixHex + Hex("getval \"ppl\"\r\n"));
}

// ---- key-value commands ------------------------------------------------------------------------

TEST_F(CliTest, GetvalSendsTheKeyInQuotesAndPrintsTheReply) {
  StartEmulator("M08");
  // --family tspl names the family outright instead of leaving it to detection.
  const CliRun run = RunOnEmulator({"--family", "tspl", "getval", "ppl"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "tsc\n");
  const auto asked = Entries("getval");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].hex, kPrefixHex + Hex("getval \"ppl\"\r\n"));
}

TEST_F(CliTest, GetvalWithoutAnswerFails) {
  // Requires a non-zero exit, empty stdout, and the key named in the error.
  StartEmulator("M02");  // a block model keeps no named "wifi_name"
  const CliRun run = RunOnEmulator({"getval", "wifi_name"});
  EXPECT_NE(run.code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no reply to getval wifi_name"), std::string::npos) << run.err;
}

// The first run sends "Shelf-A" as given; the second run, with --lower, sends "shelf-b". The
// engine must hold the lowercased value afterwards.
TEST_F(CliTest, SetvalSendsTheValueAndLowerConvertsIt) {
  StartEmulator("M08");
  CliRun run = RunOnEmulator({"setval", "bt_name", "Shelf-A"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "OK\n");
  run = RunOnEmulator({"setval", "bt_name", "Shelf-B", "--lower"});
  EXPECT_EQ(run.code, 0) << run.err;
  // Waits for two entries because a setval has no reply to wait on and may still be on its way.
  const auto sent = Entries("setval", 2);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].hex, kPrefixHex + Hex("setval \"bt_name\" \"Shelf-A\"\r\n"));
  EXPECT_EQ(sent[1].hex, kPrefixHex + Hex("setval \"bt_name\" \"shelf-b\"\r\n"));
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Value("bt_name"); }),
            std::optional<std::string>("shelf-b"));
}

// One do case: the arguments after "do", and the line expected after the prefix.
struct DoCase {
  std::vector<std::string> args;
  const char* line;  // the text after the prefix
};

class CliDoTest : public CliTest, public ::testing::WithParamInterface<DoCase> {};

TEST_P(CliDoTest, SendsTheDoLine) {
  StartEmulator("M08");
  std::vector<std::string> args = {"do"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const CliRun run = RunOnEmulator(args);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "OK\n");
  const auto sent = Entries("do", 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].hex, kPrefixHex + Hex(GetParam().line));
}

// Each argument is quoted except the second one of download, which the expected line shows
// unquoted.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliDoTest,
    ::testing::Values(DoCase{{"paper_learn"}, "do \"paper_learn\"\r\n"},
                      DoCase{{"delete", "E_ARIAL.TTF"}, "do \"delete\" \"E_ARIAL.TTF\"\r\n"},
                      DoCase{{"download", "fonts", "E_a.TTF"},
                             "do \"download\" fonts \"E_a.TTF\"\r\n"}));

// ---- numbered keys -----------------------------------------------------------------------------

TEST_F(CliTest, GetkeyPrintsTheReplyBytesInHex) {
  // 208 is 0xD0, giving code bytes "d000", low byte first, with length "02". Group 01 is sent even
  // without --group.
  StartEmulator("M14");
  CliRun run = RunOnEmulator({"getkey", "208", "2"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "B0 FF\n");  // -80, little-endian
  // The code may be written in hex: 0xCB is 203, which gives "cb00".
  run = RunOnEmulator({"getkey", "0xCB", "1", "--group", "1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "08\n");
  const auto asked = Entries("getkey");
  ASSERT_EQ(asked.size(), 2u);
  // prefix, "getkey", CR LF, group, code low, code high, length
  EXPECT_EQ(asked[0].hex, kPrefixHex + Hex("getkey\r\n") + "01" + "d000" + "02");
  EXPECT_EQ(asked[1].hex, kPrefixHex + Hex("getkey\r\n") + "01" + "cb00" + "01");
}

// One setkey case: the CLI arguments, the key code, the value bytes, and the packet expected after
// the prefix.
struct SetKeyCase {
  std::vector<std::string> args;
  int code;
  std::string valueHex;   // the value bytes sent and stored
  std::string packetHex;  // the whole packet after the prefix
};

class CliSetKeyTest : public CliTest, public ::testing::WithParamInterface<SetKeyCase> {};

TEST_P(CliSetKeyTest, SendsThePacketAndThePrinterStoresTheValue) {
  const SetKeyCase& c = GetParam();
  StartEmulator("M14 BT");
  std::vector<std::string> args = {"setkey"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CliRun run = RunOnEmulator(args);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "OK\n");
  const auto sent = Entries("setkey", 1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].hex, kPrefixHex + c.packetHex);
  const auto stored =
      emulator_->WithEngine([&](emu::PrinterEngine& e) { return e.KeyValue(c.code); });
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(Hex(*stored), c.valueHex);
}

// Worked values: 203 is 0xCB and 12 is 0x0c; 322 is 0x0142 ("4201") and 936 is 0x03A8 ("a803"); -2
// as a 16-bit value is 0xFFFE ("feff"); "Dock7" with --len 8 is padded with three zero bytes to
// the length "08".
INSTANTIATE_TEST_SUITE_P(
    Values, CliSetKeyTest,
    ::testing::Values(
        SetKeyCase{{"203", "--byte", "12"}, 203, "0c",
                   Hex("setkey\r\n") + "01cb00010c"},
        SetKeyCase{{"322", "--word", "936"}, 322, "a803",
                   Hex("setkey\r\n") + "014201" "02a803"},
        SetKeyCase{{"208", "--sword", "-2"}, 208, "feff",
                   Hex("setkey\r\n") + "01d000" "02feff"},
        SetKeyCase{{"104", "--text", "Dock7", "--len", "8"}, 104, Hex("Dock7") + "000000",
                   Hex("setkey\r\n") + "016800" "08" + Hex("Dock7") + "000000"}));

// ---- raw bytes, version ------------------------------------------------------------------------

TEST_F(CliTest, SendHexWritesTheBytesAndPrintsTheReply) {
  StartEmulator("M07");
  // Raw bytes are sent without the prefix. The output shows only the single byte the M07 emulator
  // answered, although --read 4 was given.
  const CliRun run = RunOnEmulator({"send", "--hex", "1B 1B 08", "--read", "4"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "00\n");
  EXPECT_EQ(ReceivedHex(), std::vector<std::string>{"1b1b08"});
}

// Without --read, the CLI prints OK; the journal must hold the text itself with no prefix.
TEST_F(CliTest, SendTextWithoutReadPrintsOk) {
  StartEmulator("M02");
  const CliRun run = RunOnEmulator({"send", "--text", "ZZZLEARN\r\n"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "OK\n");
  ASSERT_TRUE(emulator_->WaitForCommand("learn").has_value());
  EXPECT_EQ(Entries("learn")[0].hex, Hex("ZZZLEARN\r\n"));
}

// With --read and no answer, the exit code is still 0 and the output is an empty line.
TEST_F(CliTest, SendToSilentPrinterPrintsAnEmptyReply) {
  StartEmulator("M02");
  const CliRun run = RunOnEmulator({"send", "--text", "ZZZLEARN\r\n", "--read", "8"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "\n");
}

// ZZZGETVERSION is sent; the M02 emulator's version bytes are printed dotted after "V".
TEST_F(CliTest, VersionPrintsTheThreeVersionBytes) {
  StartEmulator("M02");
  CliRun run = RunOnEmulator({"version"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "V 1.3.0\n");
  EXPECT_EQ(Entries("version").at(0).hex, Hex("ZZZGETVERSION\r\n"));
}

// The M03 emulator answers four bytes, and only the first three are printed.
TEST_F(CliTest, VersionOfAFourByteAnswerUsesTheFirstThree) {
  StartEmulator("M03");
  const CliRun run = RunOnEmulator({"version"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "V 1.2.3\n");
}

// Uses a pseudo-terminal instead of TCP. The port string is "COM-" plus the link path plus a baud
// rate, and Run is called directly because there is no TCP port to add.
TEST_F(CliTest, SerialPortOverAPseudoTerminal) {
  emu::EmulatorOptions options;
  options.model = "M14";
  options.ptyLink = folder_->Program() + "printer-tty";
  emulator_ = std::make_unique<emu::Emulator>(options);
  std::string error;
  ASSERT_TRUE(emulator_->Start(&error)) << error;
  const std::string port = "COM-" + options.ptyLink + ",BAUDRATE_115200";
  CliRun run = Run({"--port", port, "version"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "V 1.4.0\n");
  run = Run({"--port", port, "getkey", "322", "2"});
  EXPECT_EQ(run.code, 0) << run.err;
  // 437 is 0x01B5, printed low byte first as "B5 01".
  EXPECT_EQ(run.out, "B5 01\n");  // 437
}

// ---- other families, silent printers ----------------------------------------------------------

TEST_F(CliTest, EscAndCpclFamiliesGoThroughTheirOwnLibraries) {
  // Forcing cpcl still gives the getval reply. The second run, with M06 on the ESC list, sends no
  // query, so the journal holds only the first run's getval and the raw bytes.
  StartEmulator("M08");
  CliRun run = RunOnEmulator({"--family", "cpcl", "getval", "ppl"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "tsc\n");
  // Auto with a model of the ESC list.
  run = RunOnEmulator({"--model", "M06", "send", "--hex", "1B 1B 08", "--read", "1"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "01\n");
  EXPECT_EQ(ReceivedHex(),
            (std::vector<std::string>{kPrefixHex + Hex("getval \"ppl\"\r\n"), "1b1b08"}));
}

// With the no-reply fault, each command must end with kExitFailed, empty stdout and an error line,
// rather than block.
TEST_F(CliTest, SilentPrinterGivesAnErrorNotAHang) {
  StartEmulator("M08");
  emulator_->AddFault(*emu::ParseFault("no-reply"));
  for (std::vector<std::string> args : {std::vector<std::string>{"version"},
                                        std::vector<std::string>{"getval", "ppl"},
                                        std::vector<std::string>{"getkey", "203", "1"}}) {
    const CliRun run = RunOnEmulator(args);
    EXPECT_EQ(run.code, cli::kExitFailed) << args[0];
    EXPECT_EQ(run.out, "") << args[0];
    EXPECT_NE(run.err.find("error: "), std::string::npos) << args[0];
  }
}

// ---- parameter block ---------------------------------------------------------------------------

TEST_F(CliTest, BlockReadPrintsTheBlockAsHexDump) {
  StartEmulator("M02");
  // Reads the emulator's current block so the output can be compared with it.
  const std::string block =
      emulator_->WithEngine([](emu::PrinterEngine& e) { return std::string(e.Block()); });
  const CliRun run = RunOnEmulator({"block-read"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, cli::HexDump(block));
  // The block read is requested with ZZZCR followed by a bare LF.
  EXPECT_EQ(Entries("block-read").at(0).hex, Hex("ZZZCR\n"));
}

// --out writes the raw block bytes to the file instead of printing a hex dump.
TEST_F(CliTest, BlockReadOutWritesTheRawBytes) {
  StartEmulator("M02");
  const std::string block =
      emulator_->WithEngine([](emu::PrinterEngine& e) { return std::string(e.Block()); });
  const std::string file = folder_->Program() + "block.bin";
  const CliRun run = RunOnEmulator({"block-read", "--out", file});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(TempProgramFolder::Read(file), block);
}

TEST_F(CliTest, BlockWriteSendsTheFileWithAFreshChecksum) {
  StartEmulator("M02");
  std::string block =
      emulator_->WithEngine([](emu::PrinterEngine& e) { return std::string(e.Block()); });
  ASSERT_EQ(block.size(), 256u);
  // Byte 57 is changed, and the checksum bytes are zeroed so the CLI must compute the checksum
  // again.
  block[57] = 9;                    // a changed setting
  block[254] = block[255] = '\0';   // and a stale checksum
  const std::string file = folder_->Program() + "block.bin";
  TempProgramFolder::Write(file, block);
  const CliRun run = RunOnEmulator({"block-write", file});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "OK\n");
  unsigned sum = 0;
  // The sum of bytes 0..253 is at most 254 × 255 = 64770, which fits in 16 bits. It is stored low
  // byte at 254 and high byte at 255, e.g. 0x1234 is stored as 0x34 then 0x12.
  for (int i = 0; i < 254; ++i) sum += static_cast<unsigned char>(block[i]);
  std::string sealed = block;
  sealed[254] = static_cast<char>(sum & 0xFF);
  sealed[255] = static_cast<char>((sum >> 8) & 0xFF);
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  // The written bytes must be "ZZZCW " followed by the resealed block, and the engine must then
  // hold that block.
  EXPECT_EQ(Entries("block-write").at(0).hex, Hex("ZZZCW ") + Hex(sealed));
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return std::string(e.Block()); }),
            sealed);
}

// ---- errors ------------------------------------------------------------------------------------

TEST_F(CliTest, UnparsablePortFailsWithItsCode) {
  // No emulator is needed: the port string fails to parse before any connection, giving code 1001.
  const CliRun run = Run({"--port", "PRINTER9", "getval", "ppl"});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("could not open port PRINTER9 (1001 unknown port string)"),
            std::string::npos)
      << run.err;
}

TEST_F(CliTest, RefusedConnectionFailsWithItsCode) {
  // The emulator is stopped after its port is taken, so connecting to that port fails with code
  // 1005.
  StartEmulator("M02");
  const std::string closedPort = Port();
  emulator_->Stop();
  for (const char* command : {"version", "detect", "block-read"}) {
    const CliRun run = Run({"--port", closedPort, command});
    EXPECT_EQ(run.code, cli::kExitFailed) << command;
    EXPECT_EQ(run.out, "") << command;
    EXPECT_NE(run.err.find("1005"), std::string::npos) << command << ": " << run.err;
  }
  // The key-value senders show the port layer's error box on stderr as well.
  const CliRun run = Run({"--port", closedPort, "setval", "density", "8"});
  EXPECT_EQ(run.code, cli::kExitFailed);
  EXPECT_NE(run.err.find("[error] Error: Could not open the port:1005"), std::string::npos)
      << run.err;
}

struct BadArgumentsCase {
  std::vector<std::string> args;
  const char* errorPart;
};

class CliBadArgumentsTest : public CliTest,
                            public ::testing::WithParamInterface<BadArgumentsCase> {};

// The emulator runs only so the test can show that nothing reached it; every case must end with
// kExitUsage.
TEST_P(CliBadArgumentsTest, RefusedBeforeAnythingIsSent) {
  StartEmulator("M14");
  const CliRun run = RunOnEmulator(GetParam().args);
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(GetParam().errorPart), std::string::npos) << run.err;
  EXPECT_TRUE(ReceivedHex().empty());
}

// Range cases: a LEN of 0 or 129 is outside 1..128; 70000 does not fit the two code bytes of the
// packet; --byte 256 does not fit one byte; 40000 does not fit a signed 16-bit --sword.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliBadArgumentsTest,
    ::testing::Values(
        BadArgumentsCase{{}, "subcommand"},
        BadArgumentsCase{{"getval"}, "KEY"},
        BadArgumentsCase{{"getval", "no_such_key"}, "unknown key: no_such_key"},
        BadArgumentsCase{{"setval", "bt_name", "a\" \"b"}, "holds a control character or a double quote"},
        // The message shows the value with its line end spelt out.
        BadArgumentsCase{{"do", "delete", "x\r\nZZZDFUMODE"}, "ARG: The value \"x\\r\\nZZZDFUMODE\""},
        BadArgumentsCase{{"setval", "bt_name", "tab\there"}, "\"tab\\there\""},
        BadArgumentsCase{{"getkey", "203", "0"}, "LEN must be between 1 and 128"},
        // Only 128 reply bytes are read: a longer reply would be printed cut.
        BadArgumentsCase{{"getkey", "203", "129"}, "LEN must be between 1 and 128"},
        BadArgumentsCase{{"getkey", "70000", "1"}, "CODE must be between"},
        BadArgumentsCase{{"getkey", "12ab", "1"}, "CODE is not a number"},
        BadArgumentsCase{{"setkey", "203"}, "exactly one of"},
        BadArgumentsCase{{"setkey", "203", "--byte", "1", "--word", "2"}, "exactly one of"},
        BadArgumentsCase{{"setkey", "203", "--byte", "256"}, "--byte must be between"},
        BadArgumentsCase{{"setkey", "208", "--sword", "40000"}, "--sword must be between"},
        BadArgumentsCase{{"setkey", "104", "--text", "abc"}, "--text needs --len"},
        BadArgumentsCase{{"send", "--hex", "1B G4"}, "Command Error!1|G4"},
        BadArgumentsCase{{"send", "--hex", "1B 4G"}, "Command Error!1|4G"},
        BadArgumentsCase{{"send", "--hex", " , "}, "nothing to send"},
        BadArgumentsCase{{"send"}, "send needs --hex or --text"},
        BadArgumentsCase{{"send", "--hex", "1B", "--read", "0"}, "--read must be between"},
        BadArgumentsCase{{"--family", "star", "detect"}, "--family"},
        BadArgumentsCase{{"block-write", "/nonexistent/block.bin"}, "could not read"}));

// A block without the marker byte is refused by the printer without a word; tarq-cli refuses
// to send it unless --force is given.
TEST_F(CliTest, BlockWriteRefusesABlockWithoutTheMarkerUnlessForced) {
  StartEmulator("M02");
  std::string block =
      emulator_->WithEngine([](emu::PrinterEngine& e) { return std::string(e.Block()); });
  // 'y' is 0x79, which is why the message below reads "starts with 79".
  block[0] = 'y';
  block[57] = 9;
  const std::string file = folder_->Program() + "nomarker.bin";
  TempProgramFolder::Write(file, block);
  CliRun run = RunOnEmulator({"block-write", file});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("starts with 79, not 78"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("--force"), std::string::npos) << run.err;
  EXPECT_TRUE(ReceivedHex().empty());

  // With --force, the block is sent with a warning on stderr.
  run = RunOnEmulator({"block-write", "--force", file});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("warning"), std::string::npos) << run.err;
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  // The first 14 hex digits are the 12 for "ZZZCW " followed by the block's first byte, "79".
  EXPECT_EQ(Entries("block-write").at(0).hex.substr(0, 14), Hex("ZZZCW ") + "79");
}

// The size is looked at before the file is read: a device that never ends, a folder or a file of
// another size is refused at once.
TEST_F(CliTest, BlockWriteTakesOnlyAPlainFileOf256Bytes) {
  StartEmulator("M02");
  const std::string big = folder_->Program() + "big.bin";
  TempProgramFolder::Write(big, std::string(4096, 'x'));
  // A character device, a folder, and a 4096-byte file must each be refused with kExitUsage before
  // anything is sent.
  for (const auto& [file, says] :
       std::vector<std::pair<std::string, std::string>>{{"/dev/zero", "not a plain file"},
                                                        {folder_->Program(), "not a plain file"},
                                                        {big, "holds 4096 bytes"}}) {
    const CliRun run = RunOnEmulator({"block-write", file});
    EXPECT_EQ(run.code, cli::kExitUsage) << file;
    EXPECT_NE(run.err.find(says), std::string::npos) << run.err;
  }
  EXPECT_TRUE(ReceivedHex().empty());
}

// One byte short of 256 is enough to be refused with kExitUsage.
TEST_F(CliTest, BlockWriteRefusesAFileOfTheWrongSize) {
  StartEmulator("M02");
  const std::string file = folder_->Program() + "short.bin";
  TempProgramFolder::Write(file, std::string(255, 'x'));
  const CliRun run = RunOnEmulator({"block-write", file});
  EXPECT_EQ(run.code, cli::kExitUsage);
  EXPECT_NE(run.err.find("holds 255 bytes"), std::string::npos) << run.err;
  EXPECT_TRUE(ReceivedHex().empty());
}

// ---- ports -------------------------------------------------------------------------------------

class FixedUsb : public IUsbEnumerator {
 public:
  std::vector<UsbDeviceInfo> Devices() override {
    UsbDeviceInfo printer;
    printer.vendorId = "1A2B";
    printer.productId = "0301";
    printer.serial = "SN7113";
    printer.printerClass = true;
    printer.printerNode = "/dev/usb/lp0";
    return {printer};
  }
};

// Device files are empty placeholders under a temporary root. ttyS0 (type 4) is listed as COM1,
// ttyS1 (type 0) is skipped, ttyUSB0 keeps its name as COM-ttyUSB0, lp0 is listed as LPT1, and the
// fake USB device gives both a usb line and an identity line.
TEST_F(CliTest, PortsListsDeviceNamesAndUsbIdentities) {
  const std::string root = folder_->Program() + "dev/";
  for (const char* device : {"ttyS0", "ttyS1", "ttyUSB0", "lp0", "usb/lp0"}) {
    TempProgramFolder::Write(root + device, "");
  }
  const std::string ttyClass = folder_->Program() + "tty/";
  TempProgramFolder::Write(ttyClass + "ttyS0/type", "4\n");
  TempProgramFolder::Write(ttyClass + "ttyS1/type", "0\n");  // no UART: not listed
  SetDeviceRoot(root);
  SetTtyClassFolder(ttyClass);
  SetUsbEnumerator(std::make_shared<FixedUsb>());

  const CliRun run = Run({"ports"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "serial\tCOM1:\n"
            "serial\tCOM-ttyUSB0:\n"
            "parallel\tLPT1:\n"
            "usb\tUSB\t" + root + "usb/lp0\n"
            "identity\tUSB\\VID_1A2B&PID_0301\\SN7113\n");
}

}  // namespace
}  // namespace tarq::test
