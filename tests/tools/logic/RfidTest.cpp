// The RFID actions against the printer emulator: the read-length and reply rules, the preface
// and page trailer by model group, write with and without read-back, power and RSSI ranges, and
// printers that answer nothing, "NG" or "error".
#include <gtest/gtest.h>

#include "core/mdlGlobalVar.h"
#include "device/mdlDevBasePrt.h"
#include "emulator/Faults.h"
#include "PrintToolsEmulator.h"
#include "tools/Rfid.h"

namespace tarq {
namespace {

using test::kKv;

// Both ends of the range are checked: 1 and 12 are accepted, and 0 and 13 are refused. Spaces
// around the number are trimmed. Empty text, a trailing letter and a sign all give nullopt rather
// than a value pushed into range.
TEST(RfidRules, ReadLengthIsAnIntegerFromOneToTwelve) {
  struct Case {
    const char* text;
    std::optional<int> length;
  };
  const Case cases[] = {{"1", 1},  {" 12 ", 12},      {"0", std::nullopt}, {"13", std::nullopt},
                        {"", std::nullopt}, {"1a", std::nullopt}, {"-1", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RfidReadLength(c.text), c.length);
  }
}

// Anything that is not a digit or a letter is dropped, and letters are upper-cased. The result is
// then cut to 24 characters, so the 26-character input ends at "01234567".
TEST(RfidRules, WriteBoxKeepsDigitsAndLettersInUpperCase) {
  EXPECT_EQ(RfidFilterData("ab12"), "AB12");
  EXPECT_EQ(RfidFilterData("a-b 1_2"), "AB12");
  EXPECT_EQ(RfidFilterData("0123456789abcdef0123456789"), "0123456789ABCDEF01234567");
}

// A read failure is only "NG" in either case followed by a zero byte, or exactly lowercase
// "error". The three-byte std::string form is needed because a plain literal would stop at the
// zero byte. Bare "NG", "NG0", "ERROR" and tag data starting with E are all ordinary replies.
TEST(RfidRules, ReadFailureRepliesAreNgWithZeroAndError) {
  EXPECT_TRUE(RfidIsReadFailure(std::string("NG\0", 3)));
  EXPECT_TRUE(RfidIsReadFailure(std::string("ng\0", 3)));
  EXPECT_TRUE(RfidIsReadFailure("error"));
  EXPECT_FALSE(RfidIsReadFailure("NG"));
  EXPECT_FALSE(RfidIsReadFailure("NG0"));
  EXPECT_FALSE(RfidIsReadFailure("ERROR"));
  EXPECT_FALSE(RfidIsReadFailure("E200"));
}

// Six-byte replies are two zero-ended acknowledgements whose letters may be in either case.
// Replies of two to five bytes must match exactly: "ok" and "ok\0" pass, "NG" is refused, and "OK"
// and "ng" are Unknown. Replies of one byte, no bytes, or six bytes without the zero ends are
// Unknown.
TEST(RfidRules, WriteRepliesAreComparedAsTheyCome) {
  struct Case {
    std::string reply;
    RfidWriteReply kind;
  };
  const Case cases[] = {
      {std::string("ok\0ok\0", 6), RfidWriteReply::Ok},
      {std::string("OK\0Ok\0", 6), RfidWriteReply::Ok},
      {std::string("NG\0NG\0", 6), RfidWriteReply::Refused},
      {std::string("ng\0ng\0", 6), RfidWriteReply::Refused},
      {"ok", RfidWriteReply::Ok},
      {std::string("ok\0", 3), RfidWriteReply::Ok},
      {"OK", RfidWriteReply::Unknown},  // two to five bytes: exact
      {"NG", RfidWriteReply::Refused},
      {"ng", RfidWriteReply::Unknown},
      {"o", RfidWriteReply::Unknown},
      {"", RfidWriteReply::Unknown},
      {"okokok", RfidWriteReply::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(RfidClassifyWriteReply(c.reply), c.kind);
  }
}

// Wr builds the kKv-prefixed setval line that carries an RFID request. doPrint_ is the line that
// opens each read and write exchange in the expected streams below.
class Rfid : public test::PrintToolsEmulator {
 protected:
  static std::string Wr(const std::string& value) {
    return kKv + "setval \"rfid_wr\" \"" + value + "\"\r\n";
  }
  const std::string doPrint_ = kKv + "do \"rfid_print\"\r\n";
};

// An odd count gives empty text, since it cannot be halved into whole bytes. Zero characters is an
// even count, so it still reports 0 bytes.
TEST_F(Rfid, ByteCountTextNamesHalfTheCharactersOfAnEvenCount) {
  EXPECT_EQ(RfidByteCountText("AB12"), "The data has 2 bytes");
  EXPECT_EQ(RfidByteCountText("AB1"), "");
  EXPECT_EQ(RfidByteCountText(""), "The data has 0 bytes");
}

// This model gets a CLS preface before the request. The read length 12 travels as the last field
// of the request.
TEST_F(Rfid, ReadSendsTheTagCommandAfterTheClsPrefaceAndShowsTheReply) {
  Select("M150", "M150", kFamilyTspl);
  const RfidOutcome outcome = RfidRead(12);
  EXPECT_EQ(outcome.key, "Lang00010003");
  EXPECT_FALSE(outcome.error);
  // Twelve bytes read come back as 24 hex characters.
  EXPECT_EQ(outcome.data, "E20034120123456789ABCDEF");
  const std::string expected = doPrint_ + "CLS\r\n" + Wr("r,h,2,1,12");
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

// The second model name alone chooses the framing. One group sends PRINT before the request. The
// other sends nothing first and puts a "! 0 200 200 240 1" block and PRINT after the request.
TEST_F(Rfid, PrefaceAndTrailerFollowTheModelGroups) {
  struct Case {
    const char* model;
    std::string expected;
  };
  const Case cases[] = {
      {"M08 Pro", doPrint_ + "PRINT\r\n" + Wr("r,h,2,1,4")},
      {"M41(03)", doPrint_ + Wr("r,h,2,1,4") + "! 0 200 200 240 1\r\nPRINT\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    Select("M150", c.model, kFamilyTspl);
    const RfidOutcome outcome = RfidRead(4);
    // A 4-byte read returns the first eight hex characters of the same tag read in full above.
    EXPECT_EQ(outcome.data, "E2003412");
    EXPECT_EQ(ReceivedOnce(c.expected), c.expected);
    // Stopping here lets the next case's Select start a fresh emulator, so each expected stream is
    // checked on its own.
    emulator_->Stop();
  }
}

// The M02 profile has no tag unit. Its "NG" reply ends the read as an error, with a failure text
// and no data.
TEST_F(Rfid, PrinterWithoutTagUnitAnswersNgAndTheReadFails) {
  Select("M02", "M150", kFamilyTspl);
  const RfidOutcome outcome = RfidRead(12);
  EXPECT_EQ(outcome.key, "Lang00010002");
  EXPECT_TRUE(outcome.error);
  EXPECT_EQ(outcome.text, "Reading the RFID tag failed.");
  EXPECT_EQ(outcome.data, "");
}

TEST_F(Rfid, MalformedRequestAnswersErrorAndTheReadFails) {
  Select("M150", "M150", kFamilyTspl);
  // The key is the same as in the NG case, so an "error" reply ends the read the same way.
  EXPECT_EQ(RfidRead(13).key, "Lang00010002");  // the printer itself refuses 13 with "error"
}

TEST_F(Rfid, SilentPrinterEndsTheReadWithinItsBound) {
  Select("M150", "M150", kFamilyTspl);
  // The fault leaves every setval unanswered. The read must end on its own bound and report the
  // same failure key as a refusal.
  emulator_->AddFault(*emu::ParseFault("no-reply@setval"));
  const RfidOutcome outcome = RfidRead(12);
  EXPECT_EQ(outcome.key, "Lang00010002");
  EXPECT_TRUE(outcome.error);
}

// With no printer behind the port, no language key is set. The error text comes from the port
// layer and carries a colon.
TEST_F(Rfid, PortThatDoesNotOpenEndsTheActionWithThePortText) {
  SelectSilentPort("M150");
  const RfidOutcome outcome = RfidRead(12);
  EXPECT_TRUE(outcome.key.empty());
  EXPECT_TRUE(outcome.error);
  EXPECT_NE(outcome.text.find(':'), std::string::npos);
}

TEST_F(Rfid, WriteOnlyStoresTheDataAndReportsSuccess) {
  Select("M150", "M150", kFamilyTspl);
  const RfidOutcome outcome = RfidWrite("AB12");
  EXPECT_EQ(outcome.key, "Lang00010005");
  EXPECT_FALSE(outcome.error);
  const std::string expected = doPrint_ + "CLS\r\n" + Wr("w,h,2,1,AB12");
  EXPECT_EQ(ReceivedOnce(expected), expected);
  // The engine stores the hex text as raw bytes, so "AB12" becomes the two bytes 0xAB 0x12 at the
  // start of the tag.
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return e.RfidTag().substr(0, 2); }),
            std::string("\xAB\x12", 2));
}

TEST_F(Rfid, WriteOnlyRefusedByThePrinterIsShownAsInformation) {
  Select("M02", "M150", kFamilyTspl);  // no RFID unit: "NG" and a zero byte
  const RfidOutcome outcome = RfidWrite("AB12");
  EXPECT_EQ(outcome.key, "Lang00010004");  // three bytes starting with "NG"
  EXPECT_EQ(outcome.text, "Writing the RFID tag failed.");
  // A refused write is information, not an error: error stays false while the text says the write
  // failed.
  EXPECT_FALSE(outcome.error);
}

TEST_F(Rfid, WriteOnlyWithoutAnswerSaysTheCommandWasSent) {
  Select("M150", "M150", kFamilyTspl);
  emulator_->AddFault(*emu::ParseFault("no-reply@setval"));
  // No answer at all gives its own key, separate from both success and refusal.
  EXPECT_EQ(RfidWrite("AB12").key, "Lang00010006");
}

TEST_F(Rfid, WriteWithReadBackComparesTheDataRead) {
  Select("M150", "M150", kFamilyTspl);
  const RfidOutcome outcome = RfidWriteVerify("CAFE", 2);
  EXPECT_EQ(outcome.key, "Lang00010005");
  EXPECT_EQ(outcome.data, "CAFE");
  // This model writes and reads back with one "s" request, which carries the read length 2 before
  // the data.
  const std::string expected = doPrint_ + "CLS\r\n" + Wr("s,h,2,1,2,CAFE");
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(Rfid, WriteWithReadBackOfSeparateWriteModelsSendsTwoCommands) {
  Select("M150", "M08 Pro", kFamilyTspl);
  // This printer acknowledges the write ("ok\0ok\0") before the read answers: the acknowledgement
  // is taken first, and the data read back after it is what is compared.
  const RfidOutcome outcome = RfidWriteVerify("cafe", 2);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.key, "Lang00010005");
  EXPECT_EQ(outcome.data, "CAFE");
  // The data goes out as typed in lower case. The upper-case read-back still counts as a match.
  const std::string expected = doPrint_ + "PRINT\r\n" + Wr("w,h,2,1,cafe") + Wr("r,h,2,1,2");
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(Rfid, WriteWithReadBackThatReadsOtherDataSaysTheCommandWasSent) {
  Select("M150", "M150", kFamilyTspl);
  const RfidOutcome outcome = RfidWriteVerify("CAFE", 4);  // reads back CAFE and two more bytes
  EXPECT_EQ(outcome.key, "Lang00010006");
  // Four bytes are read back where two were written. The extra "3412" makes the comparison fail,
  // and the data shows everything that was read.
  EXPECT_EQ(outcome.data, "CAFE3412");
}

TEST_F(Rfid, WriteWithReadBackComparesWithoutRegardToCase) {
  Select("M150", "M150", kFamilyTspl);
  EXPECT_EQ(RfidWriteVerify("cafe", 2).key, "Lang00010005");
}

TEST_F(Rfid, WriteWithReadBackRefusedWithErrorIsInformation) {
  Select("M150", "M150", kFamilyTspl);
  const RfidOutcome outcome = RfidWriteVerify("XYZ", 2);
  // "XYZ" is odd and not hex. The printer answers "error", which is reported as a refusal with
  // error false, not as a failure.
  EXPECT_EQ(outcome.key, "Lang00010004");
  EXPECT_FALSE(outcome.error);
}

// Power runs from 0 to 150 and RSSI from 0 to 255. Values outside these ranges, and non-numbers,
// get a range text and are never sent: the journal holds only the two in-range setval lines, and
// the engine stores exactly those values. None of the outcomes is an error.
TEST_F(Rfid, PowerAndRssiAcceptTheirRangesAndRefuseBeyondWithoutSending) {
  Select("M150", "M150", kFamilyTspl);
  struct Case {
    // Both writers share this signature, so one table drives both.
    RfidOutcome (*write)(std::string_view);
    const char* value;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {RfidWritePower, "150", "Lang00010005", "Written successfully."},
      {RfidWritePower, "151", "Lang00010011", "Transmit power must be 0 to 150."},
      {RfidWritePower, "x", "Lang00010011", "Transmit power must be 0 to 150."},
      {RfidWriteRssi, "255", "Lang00010005", "Written successfully."},
      {RfidWriteRssi, "256", "Lang00010012", "RSSI threshold must be 0 to 255."},
      {RfidWriteRssi, "", "Lang00010012", "RSSI threshold must be 0 to 255."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const RfidOutcome outcome = c.write(c.value);
    EXPECT_EQ(outcome.key, c.key);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_FALSE(outcome.error);
  }
  const std::string expected = kKv + "setval \"rfid_power_level\" \"150\"\r\n" + kKv +
                               "setval \"rfid_rssi_level\" \"255\"\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
  const auto stored = emulator_->WithEngine([](emu::PrinterEngine& e) {
    return *e.Value("rfid_power_level") + "/" + *e.Value("rfid_rssi_level");
  });
  EXPECT_EQ(stored, "150/255");
}

TEST_F(Rfid, PowerAnswerOtherThanOkSaysTheCommandWasSent) {
  Select("M02", "M150", kFamilyTspl);  // without RFID the printer answers "error"
  // Any power answer other than OK gives this key, which differs from the one other writes use for
  // a missing answer.
  EXPECT_EQ(RfidWritePower("10").key, "Lang00010009");
}

TEST_F(Rfid, CalibrateSendsTheCommandAndAsksToWait) {
  Select("M150", "M150", kFamilyTspl);
  // Calibrate sends a bare do command with no preface and returns a key asking the user to wait.
  const RfidOutcome outcome = RfidCalibrate();
  EXPECT_EQ(outcome.key, "Lang00010010");
  const std::string expected = kKv + "do \"rfid_calibrate\"\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(Rfid, ReadParametersReadsPowerRssiAndForVersionModelsTheVersion) {
  Select("M150", "M08 Pro", kFamilyTspl);
  EXPECT_TRUE(RfidIsVersionModel());
  // Passing true also reads the version, which is done only for version models such as this one.
  const RfidParameters parameters = RfidReadParameters(true);
  EXPECT_TRUE(parameters.opened);
  EXPECT_EQ(parameters.power, "100");
  EXPECT_EQ(parameters.rssi, "60");
  EXPECT_EQ(parameters.version, "RF 2.1");
  // Clearing the journal makes the next check see only the commands of the call that passes false:
  // two getval lines and no version request.
  emulator_->ClearJournal();
  EXPECT_EQ(RfidReadParameters(false).version, "");
  const std::string expected =
      kKv + "getval \"rfid_power_level\"\r\n" + kKv + "getval \"rfid_rssi_level\"\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

}  // namespace
}  // namespace tarq
