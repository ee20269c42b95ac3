// Command builders byte for byte, the key vocabulary, and the senders' open/release behaviour
// and results (against a recording library, and once over TCP with the real library).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "DeviceTestSupport.h"
#include "LocalPeers.h"

namespace tarq {
namespace {

using ::testing::ElementsAre;

// "1B 1C" → bytes (the test's own parser).
std::string H(const std::string& hex) {
  // Reads two hex digits at a time and skips spaces, so "1B 1C" gives the bytes 0x1B and 0x1C. The
  // digits of each byte must sit together.
  std::string out;
  std::size_t i = 0;
  while (i < hex.size()) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

// The bytes that every do, setval, getval, getkey and setkey command starts with in the
// expectations. CLS, PRINT and the fixed commands have no such prefix.
const std::string kPrefix = H("1B 1C 26 20 56 31 20");

// actual is built when the Values list is made, before any test runs. name only labels the failure
// message.
struct BuildCase {
  const char* name;
  std::string actual;
  std::string expected;
};

class BuilderBytes : public ::testing::TestWithParam<BuildCase> {};

// PrintToString shows control and zero bytes that plain output would hide.
TEST_P(BuilderBytes, AreExact) {
  EXPECT_EQ(GetParam().actual, GetParam().expected)
      << GetParam().name << "\n got: " << ::testing::PrintToString(GetParam().actual);
}

// Keys are passed already quoted and values are quoted by the builder. With two arguments, the
// first stays bare ("1") and the second is quoted. The lower flag lower-cases the value only.
// Instances are named by index because the case names contain spaces.
INSTANTIATE_TEST_SUITE_P(
    KeyValue, BuilderBytes,
    ::testing::Values(
        BuildCase{"do reset_printer", BuildDo("\"reset_printer\""),
                  kPrefix + "do \"reset_printer\"\r\n"},
        BuildCase{"do configguration_page", BuildDo(Key("configguration_page")),
                  kPrefix + "do \"configguration_page\"\r\n"},
        BuildCase{"do with argument", BuildDoArg("\"download\"", "E_LOGO"),
                  kPrefix + "do \"download\" \"E_LOGO\"\r\n"},
        BuildCase{"do with two arguments", BuildDoArgs("\"rfid_print\"", "1", "ABCD"),
                  kPrefix + "do \"rfid_print\" 1 \"ABCD\"\r\n"},
        BuildCase{"setval", BuildSetValue("\"density\"", "8", false),
                  kPrefix + "setval \"density\" \"8\"\r\n"},
        BuildCase{"setval lower", BuildSetValue("\"ppl\"", "TSC", true),
                  kPrefix + "setval \"ppl\" \"tsc\"\r\n"},
        BuildCase{"setval keeps case", BuildSetValue("\"bt_name\"", "Shop-A", false),
                  kPrefix + "setval \"bt_name\" \"Shop-A\"\r\n"},
        BuildCase{"getval", BuildGetValue("\"ppl\""), kPrefix + "getval \"ppl\"\r\n"},
        BuildCase{"viet mode", BuildSetValue(kKeyVietMode, kVietModeValue, false),
                  kPrefix + "setval \"viet_mode\" \"2\"\r\n"},
        BuildCase{"CLS", BuildCls(), "CLS\r\n"},
        BuildCase{"PRINT", BuildPrint(), "PRINT\r\n"}),
    [](const auto& info) { return std::to_string(info.index); });

// After getkey/setkey and CRLF comes a header: the group byte, the key low byte first (0x0203
// gives 03 02), then a length byte. Text is padded with zeros to n ("Ab12", n=12: 0C, then 4
// letters and 8 zeros) or cut to n ("ABCDEF", n=3: "abc"). For -2 the word variant gives FE 00 and
// the signed variant gives FE FF. A length of 256 does not fit the byte, so nothing is built.
INSTANTIATE_TEST_SUITE_P(
    NumericKeys, BuilderBytes,
    ::testing::Values(
        BuildCase{"getkey", BuildGetKey(1, 0x0203, 4),
                  kPrefix + "getkey\r\n" + H("01 03 02 04")},
        BuildCase{"getkey factory group", BuildGetKey(0, 0x0010, 1),
                  kPrefix + "getkey\r\n" + H("00 10 00 01")},
        BuildCase{"setkey text padded", BuildSetKeyText(1, 0x0102, "Ab12", 12, false),
                  kPrefix + "setkey\r\n" + H("01 02 01 0C") + "Ab12" + std::string(8, '\0')},
        BuildCase{"setkey text lower and cut", BuildSetKeyText(1, 0x0007, "ABCDEF", 3, true),
                  kPrefix + "setkey\r\n" + H("01 07 00 03") + "abc"},
        BuildCase{"setkey text empty", BuildSetKeyText(1, 5, "", 2, false),
                  kPrefix + "setkey\r\n" + H("01 05 00 02 00 00")},
        BuildCase{"setkey byte", BuildSetKeyByte(1, 0x1234, 0xAB),
                  kPrefix + "setkey\r\n" + H("01 34 12 01 AB")},
        BuildCase{"setkey word", BuildSetKeyWord(1, 0x0020, 0x0302),
                  kPrefix + "setkey\r\n" + H("01 20 00 02 02 03")},
        BuildCase{"setkey word -2", BuildSetKeyWord(1, 0x0020, -2),
                  kPrefix + "setkey\r\n" + H("01 20 00 02 FE 00")},
        BuildCase{"setkey word -300", BuildSetKeyWord(1, 0x0020, -300),
                  kPrefix + "setkey\r\n" + H("01 20 00 02 D4 FF")},
        BuildCase{"setkey signed -2", BuildSetKeyWordSigned(0, 0x0021, -2),
                  kPrefix + "setkey\r\n" + H("00 21 00 02 FE FF")},
        BuildCase{"setkey signed 500", BuildSetKeyWordSigned(1, 0x0021, 500),
                  kPrefix + "setkey\r\n" + H("01 21 00 02 F4 01")},
        BuildCase{"text n out of range", BuildSetKeyText(1, 1, "x", 256, false), ""}),
    [](const auto& info) { return std::to_string(info.index); });

// Fixed commands are compared as raw bytes. A boolean argument picks one of two byte variants.
INSTANTIATE_TEST_SUITE_P(
    Fixed, BuilderBytes,
    ::testing::Values(
        BuildCase{"block read tspl", std::string(kBlockReadTspl), H("5A 5A 5A 43 52 0A")},
        BuildCase{"block read other", std::string(kBlockReadOther), H("12 62")},
        BuildCase{"block write tspl", std::string(kBlockWriteTspl), H("5A 5A 5A 43 57 20")},
        BuildCase{"block write other", std::string(kBlockWriteOther), H("12 63")},
        BuildCase{"protocol query", std::string(kProtocolQuery), H("1B 1B 08")},
        BuildCase{"version", std::string(kFirmwareVersionQuery), "ZZZGETVERSION\r\n"},
        BuildCase{"mileage", std::string(kMileageQuery), "ZZZGETJOURNEY\r\n"},
        BuildCase{"selftest", std::string(kSelfTestTspl), "SELFTEST\r\n"},
        BuildCase{"esc selftest m07", SelfTestEscCommand(true), H("1D 28 41 02 00 00 01")},
        BuildCase{"esc selftest", SelfTestEscCommand(false), H("1D 28 41 02 00 00 02")},
        BuildCase{"learn", std::string(kLabelLearn), "ZZZLEARN\r\n"},
        BuildCase{"front learn", HexTextToBytes(kFrontLearnHex),
                  H("5A 5A 5A 46 52 4F 4E 54 0D 0A")},
        BuildCase{"module test tspl", std::string(kModuleTestTspl), "ZZZDENSITYTST\r\n"},
        BuildCase{"module test other", ModuleTestOtherCommand(false), H("12 56")},
        BuildCase{"module test other cmd", ModuleTestOtherCommand(true), H("1B 1B 04")},
        BuildCase{"factory esc m07", FactoryResetCommand(true), H("1B 1B 20")},
        BuildCase{"factory", FactoryResetCommand(false), H("1B 21 52")},
        BuildCase{"dfu", DfuModeCommand(false), "ZZZDFUMODE\r\n"},
        BuildCase{"dfu m14", DfuModeCommand(true), H("1D 75 55 AA")},
        BuildCase{"print 1", std::string(kLabelPrintOne), "PRINT 1\r\n"},
        BuildCase{"lead-in", std::string(kTestPrintLeadIn), H("1B 53")}),
    [](const auto& info) { return std::to_string(info.index); });

// The vocabulary holds 163 distinct quoted keys with no quote or space inside. Key looks up a bare
// name and returns its quoted form, or an empty string for a name not in the list, with names
// spelled exactly as listed.
TEST(KeyVocabularyTest, HoldsEveryKeyOnceInOrderWithTheirQuotes) {
  const auto& keys = KeyVocabulary();
  EXPECT_EQ(keys.size(), 163u);
  EXPECT_EQ(keys.front(), "\"calibrate_sensor\"");
  EXPECT_EQ(keys[5], "\"configguration_page\"");
  EXPECT_EQ(keys.back(), "\"stickers_times\"");
  // A set of the same entries has as many members as the list only when no key repeats.
  std::set<std::string_view> unique(keys.begin(), keys.end());
  EXPECT_EQ(unique.size(), keys.size());
  for (std::string_view key : keys) {
    ASSERT_GE(key.size(), 3u);
    EXPECT_EQ(key.front(), '"');
    EXPECT_EQ(key.back(), '"');
    // Checks only the part between the outer quotes.
    EXPECT_EQ(key.substr(1, key.size() - 2).find_first_of("\" "), std::string_view::npos) << key;
  }
  EXPECT_EQ(Key("letf_position"), "\"letf_position\"");
  EXPECT_EQ(Key("mirron"), "\"mirron\"");
  EXPECT_EQ(Key("configuration_page"), "");  // the printers only know the double g
  EXPECT_EQ(Key("scan_trigger"), "\"scan_trigger\"");
  EXPECT_EQ(Key("unlock_para"), "\"unlock_para\"");
}

// Each test starts with fake libraries, the TSPL family, port "USB" and a printer created for
// "M30". The call log is cleared so each test sees only its own calls.
class Senders : public test::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    UseFakeLibraries();
    Module().ProtocolCode = kFamilyTspl;
    SetCurrentPortString("USB");
    ASSERT_EQ(CreateTspl("M30"), 0);
    tspl_.calls.clear();
  }
};

// A plain do command runs the full cycle: open, write, close, destroy.
TEST_F(Senders, DoCommandOpensWritesAndReleases) {
  EXPECT_EQ(DoCommand("\"factory_default\""), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB", "WriteData", "PortClose", "PrinterDestroy"));
  EXPECT_EQ(tspl_.written, kPrefix + "do \"factory_default\"\r\n");
}

// When the open fails, nothing is written, -1 is returned, and exactly one prompt entry reports
// the open error code.
TEST_F(Senders, DoCommandWithAFailedOpenSendsNothingAndSaysSo) {
  tspl_.openResults = {kErrNoSuchDevice};
  EXPECT_EQ(DoCommand("\"factory_default\""), -1);
  EXPECT_EQ(tspl_.CountOf("WriteData"), 0);
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].text, "Open port failed:1002");
}

// A failed write returns -1 and records its code, and the printer is still released.
TEST_F(Senders, DoCommandReportsAFailedWrite) {
  tspl_.writeResult = kErrWriteTimeout;
  EXPECT_EQ(DoCommand("\"reset_printer\""), -1);
  EXPECT_EQ(LastErrorCode(), kErrWriteTimeout);
  EXPECT_EQ(tspl_.CountOf("PrinterDestroy"), 1);  // released all the same
}

// With false, the flag variant only writes. With true it opens first and stops if the open fails.
// The keep variant and DoCommandArgs open and write but never release.
TEST_F(Senders, FlagAndKeepVariantsManageThePortAsTold) {
  EXPECT_EQ(DoCommandFlag("\"save_param_zone\"", false), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("WriteData"));
  tspl_.calls.clear();
  tspl_.openResults = {kErrDeviceBusy};
  EXPECT_EQ(DoCommandFlag("\"save_param_zone\"", true), -1);
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB"));
  tspl_.calls.clear();
  EXPECT_EQ(DoCommandKeep("\"unlock_para\""), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB", "WriteData"));
  tspl_.calls.clear();
  tspl_.written.clear();
  EXPECT_EQ(DoCommandArgs("\"rfid_print\"", "2", "0011"), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB", "WriteData"));
  EXPECT_EQ(tspl_.written, kPrefix + "do \"rfid_print\" 2 \"0011\"\r\n");
}

// Values that would end the quoted value or the command: a control byte or a double quote.
// Whatever the caller, the command is not built and nothing reaches the port (not even an open).
TEST_F(Senders, AValueTheQuotesCannotHoldIsNeverSent) {
  // Each value holds a CR, LF, other control byte, DEL, NUL or a double quote.
  const std::string hostile[] = {"a\r\n\x1B!R",  "b\r\nZZZDFUMODE\r\n", "a\"b", "tab\there",
                                 std::string("nul\0x", 5), "del\x7f", "\n", "\""};
  for (const std::string& value : hostile) {
    SCOPED_TRACE(::testing::PrintToString(value));
    // The refusal happens at every layer: the check is false, every builder returns an empty
    // string (even for an argument the caller quoted), and every sender returns -1.
    EXPECT_FALSE(QuotableValue(value));
    EXPECT_EQ(BuildSetValue("\"bt_name\"", value, false), "");
    EXPECT_EQ(BuildSetValue("\"ppl\"", value, true), "");
    EXPECT_EQ(BuildDoArg("\"userfont_download\"", value), "");
    EXPECT_EQ(BuildDoArgs("\"delete\"", "\"fonts\"", value), "");
    EXPECT_EQ(BuildDoArgs("\"delete\"", value, "E_A.TTF"), "");
    EXPECT_EQ(BuildDoArgs("\"delete\"", "\"" + value + "\"", "E_A.TTF"), "");
    EXPECT_EQ(SetValue("\"bt_name\"", value), -1);
    EXPECT_EQ(SetValueLower("\"ppl\"", value), -1);
    EXPECT_EQ(DoCommandArg("\"userfont_download\"", value), -1);
    EXPECT_EQ(DoCommandArgs("\"print\"", "\"bitmaps\"", value), -1);
    // The refusal message quotes the value in its ShownValue form.
    const std::string refusal = QuotedValueRefusal(value);
    EXPECT_NE(refusal, "");
    EXPECT_NE(refusal.find(ShownValue(value)), std::string::npos) << refusal;
  }
  // Across all refused values, the fake library saw no call at all, not even an open.
  EXPECT_THAT(tspl_.calls, ::testing::IsEmpty());
  EXPECT_EQ(tspl_.written, "");
}

// Empty text, spaces and high Latin-1 bytes such as 0xE9 and 0xFF are all accepted. Only control
// bytes, DEL and the double quote are refused.
TEST(QuotedValues, PrintableTextLatin1AndQuotedKeysPass) {
  for (std::string_view value : {"", "Line-3_!~", "E_ARIAL.TTF", "caf\xE9", "a b", "\xFF"}) {
    EXPECT_TRUE(QuotableValue(value)) << value;
    EXPECT_EQ(QuotedValueRefusal(value), "") << value;
  }
  EXPECT_EQ(BuildDoArgs("\"delete\"", "\"fonts\"", "E_A.TTF"),
            kPrefix + "do \"delete\" \"fonts\" \"E_A.TTF\"\r\n");
  // ShownValue wraps the value in quotes and writes CR and LF as \r and \n. Other control bytes
  // and 0x7F become \x with two upper-case hex digits. An inner quote is kept as it is.
  EXPECT_EQ(ShownValue(std::string("a\r\n\x1B\"\x7f", 6)), "\"a\\r\\n\\x1B\"\\x7F\"");
  // 0x01 counts as a control byte; the quote, caret and tilde do not.
  EXPECT_TRUE(HasControlByte("a\x01"));
  EXPECT_FALSE(HasControlByte("a\"^~"));
}

// Sends on the port that is already open. A write failure makes SetValue return -1.
TEST_F(Senders, SetValueLowerSendsTheLowerCaseValueWithoutOpening) {
  EXPECT_EQ(SetValueLower("\"ppl\"", "TSC"), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("WriteData"));
  EXPECT_EQ(tspl_.written, kPrefix + "setval \"ppl\" \"tsc\"\r\n");
  tspl_.writeResult = kErrWriteFailed;
  EXPECT_EQ(SetValue("\"ppl\"", "TSC"), -1);
}

// GetValue writes, then reads up to 512 bytes and drops zero bytes, so 31 00 32 gives "12". Before
// reading it waits 50 by default, or the given time in GetValueWait.
TEST_F(Senders, GetValueSkipsZeroBytesOfTheReply) {
  tspl_.reads = {H("31 00 32")};
  EXPECT_EQ(GetValue("\"ppl\""), "12");
  EXPECT_THAT(tspl_.calls, ElementsAre("WriteData", "ReadDataEOF 0 512 0 0"));
  EXPECT_THAT(waited_, ElementsAre(50));
  waited_.clear();
  tspl_.reads = {"TSC"};
  EXPECT_EQ(GetValueWait("\"ppl\"", 300), "TSC");
  EXPECT_THAT(waited_, ElementsAre(300));
}

// A failed read or a failed write gives an empty string. After a failed write, no read is tried.
TEST_F(Senders, GetValueIsEmptyOnAnyFailure) {
  tspl_.reads = {"TSC"};
  tspl_.readResult = kErrReadFailed;
  EXPECT_EQ(GetValue("\"ppl\""), "");
  tspl_.readResult = 0;
  tspl_.writeResult = kErrWriteFailed;
  tspl_.calls.clear();
  EXPECT_EQ(GetValue("\"ppl\""), "");
  EXPECT_EQ(tspl_.CountOf("ReadDataEOF"), 0);
}

// An empty key skips the write but still reads a reply.
TEST_F(Senders, GetValueWithAnEmptyKeySendsNothingButReads) {
  tspl_.reads = {"OK"};
  EXPECT_EQ(GetValue(""), "OK");
  EXPECT_THAT(tspl_.calls, ElementsAre("ReadDataEOF 0 512 0 0"));
  EXPECT_TRUE(tspl_.written.empty());
}

// GetValueBytes returns the byte count read (4) on success, -1 when the read fails and 0 when the
// open fails. Each call releases the printer, so it is created again before the next one.
TEST_F(Senders, GetValueBytesOpensReadsAndReleases) {
  tspl_.reads = {H("00 01 02 03")};
  std::uint8_t buffer[20] = {};
  EXPECT_EQ(GetValueBytes("\"printer_status\"", buffer, 20), 4);
  EXPECT_EQ(buffer[3], 3);
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB", "WriteData", "ReadDataEOF 0 20 0 20",
                                       "PortClose", "PrinterDestroy"));
  ASSERT_EQ(CreateTspl("M30"), 0);
  tspl_.readResult = kErrReadFailed;
  EXPECT_EQ(GetValueBytes("\"printer_status\"", buffer, 20), -1);
  ASSERT_EQ(CreateTspl("M30"), 0);
  tspl_.openResults = {kErrNoSuchDevice};
  EXPECT_EQ(GetValueBytes("\"printer_status\"", buffer, 20), 0);
}

// 31 bytes = 7 prefix + 8 for "setkey\r\n" + 4 header + 12 text. The text starts at offset 19 and
// the padding at 23. A length of 300 is refused before anything is written.
TEST_F(Senders, SetKeyTextSendsThirtyOneBytesForTwelveCharacters) {
  EXPECT_EQ(SetKeyText(1, 0x0031, "WXYZ", 12, false), 0);
  ASSERT_EQ(tspl_.written.size(), 31u);
  EXPECT_EQ(tspl_.written.substr(23), std::string(8, '\0'));
  EXPECT_EQ(tspl_.written.substr(19, 4), "WXYZ");
  EXPECT_EQ(SetKeyText(1, 0x0031, "WXYZ", 300, false), -1);
  EXPECT_EQ(tspl_.written.size(), 31u);  // nothing more was sent
}

// A byte command is 20 bytes and a word command 21, so the second value sits at offset 39 and the
// third at 60. This shows -2 as FE 00 from the word setter and FE FF from the signed one.
TEST_F(Senders, NumericSettersWriteOnly) {
  EXPECT_EQ(SetKeyByte(0, 7, 9), 0);
  EXPECT_EQ(SetKeyWord(1, 8, -2), 0);
  EXPECT_EQ(SetKeyWordSigned(1, 8, -2), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("WriteData", "WriteData", "WriteData"));
  EXPECT_EQ(tspl_.written.substr(60), H("FE FF"));
  EXPECT_EQ(tspl_.written.substr(39, 2), H("FE 00"));
}

// Reads exactly two bytes, joins them low byte first (34 12 gives 0x1234), returns the count and
// releases the printer.
TEST_F(Senders, GetKeyWordIsLittleEndianAndReleases) {
  tspl_.reads = {H("34 12")};
  std::uint16_t word = 0;
  EXPECT_EQ(GetKeyWord(1, 0x0040, &word), 2);
  EXPECT_EQ(word, 0x1234);
  EXPECT_EQ(tspl_.written, kPrefix + "getkey\r\n" + H("01 40 00 02"));
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB", "WriteData", "ReadData 2", "PortClose",
                                       "PrinterDestroy"));
  EXPECT_THAT(waited_, ElementsAre(50));
}

// Returns 1 on success, 0 when the open fails and -1 when the read fails. The flag variant with
// false neither opens nor releases.
TEST_F(Senders, GetKeyByteResults) {
  tspl_.reads = {H("07")};
  std::uint8_t byte = 0;
  EXPECT_EQ(GetKeyByte(1, 3, &byte), 1);
  EXPECT_EQ(byte, 7);
  ASSERT_EQ(CreateTspl("M30"), 0);
  tspl_.openResults = {kErrDeviceBusy};
  byte = 0;
  EXPECT_EQ(GetKeyByte(1, 3, &byte), 0);  // the open failed
  ASSERT_EQ(CreateTspl("M30"), 0);
  tspl_.readResult = kErrReadFailed;
  EXPECT_EQ(GetKeyByte(1, 3, &byte), -1);
  tspl_.readResult = 0;
  ASSERT_EQ(CreateTspl("M30"), 0);  // the release above destroyed the printer
  tspl_.calls.clear();
  tspl_.reads = {H("09")};
  EXPECT_EQ(GetKeyByteFlag(0, 3, &byte, false), 1);
  EXPECT_EQ(byte, 9);
  EXPECT_THAT(tspl_.calls, ElementsAre("WriteData", "ReadData 1"));
}

// Always asks the library for 128 bytes, while the header still carries the requested 16 (0x10).
// Zero bytes in the reply are dropped.
TEST_F(Senders, GetKeyTextReadsUpTo128BytesWithoutOpening) {
  tspl_.reads = {std::string("V1") + '\0' + ".2"};
  EXPECT_EQ(GetKeyText(1, 0x0050, 16), "V1.2");
  EXPECT_THAT(tspl_.calls, ElementsAre("WriteData", "ReadDataEOF 0 128 0 0"));
  EXPECT_EQ(tspl_.written, kPrefix + "getkey\r\n" + H("01 50 00 10"));
}

TEST_F(Senders, FrontLearnWritesItsBytesWithoutOpening) {
  EXPECT_EQ(SendFrontLearn(), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("WriteData"));
  EXPECT_EQ(tspl_.written, H("5A 5A 5A 46 52 4F 4E 54 0D 0A"));
}

// With the ESC family chosen, sends go only to the ESC library. While no ESC printer exists,
// nothing is sent and the no-handle code is recorded.
TEST_F(Senders, WritesGoToTheCurrentFamilysLibrary) {
  Module().ProtocolCode = kFamilyEsc;
  EXPECT_EQ(SetValue("\"speed\"", "4"), -1);  // no ESC printer: -6, nothing sent anywhere
  EXPECT_EQ(LastErrorCode(), kErrNoHandle);
  ASSERT_EQ(CreateForFamily("M30"), 0);
  EXPECT_EQ(SetValue("\"speed\"", "4"), 0);
  EXPECT_EQ(esc_.written, kPrefix + "setval \"speed\" \"4\"\r\n");
  EXPECT_TRUE(tspl_.written.empty());
}

// The group byte used by setkey comes from Module().SetkeyGroupByte.
TEST_F(Senders, GroupByteFollowsTheFactoryMode) {
  Module().SetkeyGroupByte = 0;
  EXPECT_EQ(CurrentSetkeyGroup(), 0);
  Module().SetkeyGroupByte = 1;
  EXPECT_EQ(CurrentSetkeyGroup(), 1);
}

// The real library over TCP: a get-value exchange as the printer sees it.
TEST_F(Senders, GetValueOverTcpWithTheRealLibrary) {
  // Uses the real libraries against a local TCP peer, not the recording fakes.
  UseRealLibraries();
  const std::string request = kPrefix + "getval \"ppl\"\r\n";
  // The peer replies "TSC" once it has received as many bytes as the request holds.
  test::TcpPeer printer({test::PeerStep{request.size(), "TSC"}});
  SetCurrentPortString(printer.PortString());
  ASSERT_EQ(CreateTspl("M30"), 0);
  // GetValue does not open the port itself, so the port is opened here first.
  ASSERT_TRUE(OpenCurrent());
  EXPECT_EQ(GetValue(Key("ppl")), "TSC");
  EXPECT_EQ(printer.Received(), request);
  EXPECT_EQ(DoCommandKeep(Key("configguration_page")), 0);
  // 33 = 7 prefix bytes + 26 bytes of do "configguration_page" with CRLF. The second command
  // follows the first on the same connection.
  EXPECT_EQ(printer.WaitForBytes(request.size() + 33).substr(request.size()),
            kPrefix + "do \"configguration_page\"\r\n");
  // DoCommandKeep left the port open; Release closes it.
  Release();
}

}  // namespace
}  // namespace tarq

namespace tarq {
namespace {

// Unlike GetKeyText, zero bytes are kept, and exactly n bytes are asked for. A failed read gives
// an empty optional.
TEST_F(Senders, GetKeyReplyBytesKeepsZeroBytes) {
  tspl_.reads = {H("00 41 00 42")};
  auto reply = GetKeyReplyBytes(1, 0x0050, 4);
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, H("00 41 00 42"));
  EXPECT_THAT(tspl_.calls, ElementsAre("WriteData", "ReadDataEOF 0 4 0 0"));
  tspl_.readResult = kErrReadFailed;
  EXPECT_FALSE(GetKeyReplyBytes(1, 0x0050, 4));
}

// Family words match in any letter case. "auto" and the empty word give no family.
TEST(FamilyFromWordTest, WordsOfTheCommandLine) {
  EXPECT_EQ(FamilyFromWord("tspl"), 1);
  EXPECT_EQ(FamilyFromWord("ESC"), 0);
  EXPECT_EQ(FamilyFromWord("cpcl"), 3);
  EXPECT_EQ(FamilyFromWord("Zpl"), 4);
  EXPECT_EQ(FamilyFromWord("epl"), 5);
  EXPECT_FALSE(FamilyFromWord("auto"));
  EXPECT_FALSE(FamilyFromWord(""));
}

}  // namespace
}  // namespace tarq
