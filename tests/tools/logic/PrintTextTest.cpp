// The test print: the texts of every print type, the code-page conversion, and the bytes the
// printer emulator receives from the label and plain-text prints of the selected printer.
#include <gtest/gtest.h>

#include "core/mdlGlobalVar.h"
#include "device/mdlDevBasePrt.h"
#include "PrintToolsEmulator.h"
#include "tools/TestPrintCommands.h"

namespace tarq {
namespace {

using test::kKv;

// Lines split on "\r\n" or "\n" only, so a lone "\r" stays inside its line. A break at the very
// end yields a trailing empty line instead of being dropped.
TEST(PrintTextLines, CrLfAndLfBothEndALineAndAnEmptyLastLineStays) {
  EXPECT_EQ(PrintTextLines("A\r\nB\nC"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(PrintTextLines("A\r\n"), (std::vector<std::string>{"A", ""}));
  EXPECT_EQ(PrintTextLines("A\rB"), (std::vector<std::string>{"A\rB"}));
}

TEST(FillTemplate, ReplacesEveryOccurrenceWithoutRegardToCase) {
  EXPECT_EQ(FillTemplate("{0}-{1}-{2}-{0}", "a", "b", "c"), "a-b-c-a");
  // Placeholders are filled in one pass, so the "{0}" inserted for {2} survives in the output.
  EXPECT_EQ(FillTemplate("x{2}y", "", "", "{0}"), "x{0}y");  // a value is not filled again
}

TEST(ConvertToCodePage, ConvertsThroughIconvAndMarksMissingCharacters) {
  struct Case {
    const char* text;
    int codePage;
    std::optional<std::string> bytes;
  };
  // Each case pairs UTF-8 input with the bytes expected in that code page. A character the page
  // lacks becomes "?", 65001 passes the UTF-8 bytes through, and a code page iconv cannot open
  // gives no result at all.
  const Case cases[] = {
      {"测试", 936, std::string("\xB2\xE2\xCA\xD4")},
      {"設置", 950, std::string("\xB3\x5D\xB8\x6D")},
      {"café", 1252, std::string("caf\xE9")},
      {"Việt", 1258, std::string("Vi\xEA\xF2t")},  // ê and the combining dot below
      {"a测b", 1252, std::string("a?b")},
      {"测试", 65001, std::string("测试")},
      {"abc", 424242, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.codePage));
    EXPECT_EQ(ConvertToCodePage(c.text, c.codePage), c.bytes);
  }
}

TEST(ComposeTextPrint, EveryPrintTypeComposesItsLanguage) {
  TextPrintOptions plain;
  TextPrintOptions m10;
  m10.m10Utf8 = true;
  TextPrintOptions lines;
  // Setting all three model flags makes type 6 lay out one TEXT command per line using the height
  // and row boxes. With plain options, type 6 sends the whole text in one TEXT command under an 80
  // height.
  lines.heightModel = lines.lineModel = lines.rowHeightModel = true;
  struct Case {
    int type;
    const char* text;
    TextPrintOptions options;
    std::string expected;
  };
  // In the ZPL cases each line sits 54 dots below the previous one, starting at 10, and ^LL is 100
  // plus 54 per line: 154 for one line, 208 for two, 262 for three. Type 2 ends every line with
  // "\r\n", while type 5 joins lines with "\r\n" but ends with a single "\n".
  const Case cases[] = {
      {1, "a\r\nb", plain,
       "^XA\r\n^LL208^FO0,10^A@N,50,50,E:SIMSUN.TTF^FDa^FS^FO0,64^A@N,50,50,E:SIMSUN.TTF^FDb^FS"
       "\r\n^XZ\r\n"},
      {2, "a\r\nb", plain, "a\r\nb\r\n"},
      {3, "one\r\ntwo\r\nthree", plain,
       "^XA\r\n^LL262\r\n^LH0,0\r\n^FO0,10^CI14^A@N,24,24,E:SIMSUN.TTF^FDone^FS\r\n"
       "^FO0,64^CI14^A@N,24,24,E:SIMSUN.TTF^FDtwo^FS\r\n"
       "^FO0,118^CI14^A@N,24,24,E:SIMSUN.TTF^FDthree^FS\r\n^XZ\r\n"},
      {3, "x", m10,
       kKv + "setval \"viet_mode\" \"2\"\r\n^XA\r\n^CI32\r\n^LL154\r\n^LH0,0\r\n"
             "^FO0,10^AZN,24,12^FDx^FS\r\n^XZ\r\n"},
      {4, "first\r\nsecond", plain,
       "N\r\nA10,10,0,1,2,2,N,\"first\"\r\nA10,64,0,1,2,2,N,\"second\"\r\nP1\r\n"},
      {5, "a\r\nb", plain, "a\r\nb\n"},
      {6, "a\r\nb", plain, "! 0 200 200 80 1\r\nTEXT 5 0 30 40 a\r\nb\r\nPRINT\r\n"},
      {6, "a\r\nb", lines, "! 0 200 200 160 1\r\nTEXT 5 0 30 40 a\r\nTEXT 5 0 30 70 b\r\nPRINT\r\n"},
  };
  // height and row are reset to "160" and "30" for each case because type 6 can write back into
  // them.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
    std::string height = "160";
    std::string row = "30";
    EXPECT_EQ(ComposeTextPrint(c.type, c.text, c.options, &height, &row), c.expected);
  }
}

TEST(ComposeTextPrint, TypeSixPutsDefaultsIntoBoxesThatHoldNoNumber) {
  TextPrintOptions options;
  options.heightModel = options.lineModel = options.rowHeightModel = true;
  // A box without a number is replaced by its default, 80 for the height and 30 for the row step,
  // and that default is written back into the box.
  std::string height = "tall";
  std::string row = "";
  EXPECT_EQ(ComposeTextPrint(6, "a\nb", options, &height, &row),
            "! 0 200 200 80 1\r\nTEXT 5 0 30 40 a\r\nTEXT 5 0 30 70 b\r\nPRINT\r\n");
  EXPECT_EQ(height, "80");
  EXPECT_EQ(row, "30");
  // Numeric values are used as they stand: rows start at 40 and step by 45, giving 40 and 85,
  // under a 120 height.
  height = "120";
  row = "45";
  EXPECT_EQ(ComposeTextPrint(6, "a\nb", options, &height, &row),
            "! 0 200 200 120 1\r\nTEXT 5 0 30 40 a\r\nTEXT 5 0 30 85 b\r\nPRINT\r\n");
}

// Only the first case passes true, and it gets type 1 even for ZPL. With false, the family
// decides: CPCL gives 6, ZPL 3, EPL 4, and both TSPL and ESC give 5.
TEST(TextPrintType, FollowsTheModelListAndTheCommandFamily) {
  EXPECT_EQ(TextPrintTypeForFamily(true, kFamilyZpl, 2), 1);
  EXPECT_EQ(TextPrintTypeForFamily(false, kFamilyCpcl, 6), 6);
  EXPECT_EQ(TextPrintTypeForFamily(false, kFamilyZpl, 2), 3);
  EXPECT_EQ(TextPrintTypeForFamily(false, kFamilyEpl, 2), 4);
  EXPECT_EQ(TextPrintTypeForFamily(false, kFamilyTspl, 2), 5);
  EXPECT_EQ(TextPrintTypeForFamily(false, kFamilyEsc, 2), 5);
}

class LabelPrint : public test::PrintToolsEmulator {};

TEST_F(LabelPrint, VectorFontModelPrintsTheTwoLineExample) {
  Select("M02", "M01", kFamilyTspl);  // "M01," is in UseVectorFont
  LabelPrintRequest request;
  request.text = "A\r\nB";
  request.widthText = "40";
  request.heightText = "30";
  EXPECT_TRUE(PrintLabelText(request).Ok());
  const std::string expected =
      "CLS\r\nSIZE 40 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"A\"\r\n"
      "TEXT 10,64,\"9\",0,50,50,\"B\"\r\nPRINT 1\r\n";
  // ReceivedOnce waits until at least as many bytes as expected have arrived and then returns
  // everything received, so any extra bytes sent before or after would make the comparison fail.
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(LabelPrint, OtherModelsUseFontZeroAndTheTrimmedBoxTexts) {
  Select("M02", "M02", kFamilyTspl);
  LabelPrintRequest request;
  request.text = "Hello";
  request.widthText = " 50 ";
  // The spaces around the width are trimmed before it enters SIZE, giving "50 mm".
  request.heightText = "25";
  EXPECT_TRUE(PrintLabelText(request).Ok());
  const std::string expected =
      "CLS\r\nSIZE 50 mm,25 mm\r\nTEXT 10,10,\"0\",0,1,1,\"Hello\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(LabelPrint, M10ModelWithUtf8SwitchesTheVietnameseModeAndUsesFontZ) {
  Select("M02", "M10", kFamilyTspl);
  LabelPrintRequest request;
  request.text = "Việt";
  request.encoding = {true, 65001};
  EXPECT_TRUE(PrintLabelText(request).Ok());
  // No size was given, so SIZE falls back to 30 mm by 30 mm. The text goes out as its UTF-8 bytes
  // under font Z, after the mode switch.
  const std::string expected = kKv + "setval \"viet_mode\" \"2\"\r\nCLS\r\nSIZE 30 mm,30 mm\r\n" +
                               "TEXT 10,10,\"Z\",0,1,1,\"Việt\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(LabelPrint, BlankTextIsRefusedAndNothingIsSent) {
  Select("M02", "M02", kFamilyTspl);
  LabelPrintRequest request;
  // The text holds only spaces and a line break, so it counts as blank and nothing reaches the
  // port.
  request.text = "  \r\n ";
  const PrintOutcome outcome = PrintLabelText(request);
  EXPECT_EQ(outcome.errorKey, "_Err_ImportNull");
  EXPECT_FALSE(outcome.errorText.empty());
  EXPECT_EQ(Received(), "");
}

TEST_F(LabelPrint, CpclLabelWindowPrintsOneLabelPerLineAlsoForBlanks) {
  Select("M01P", "M14", kFamilyTspl);  // M14 prints text in CPCL
  LabelPrintRequest request;
  request.form = 2;
  // The blank first line is not skipped in this form: it prints its own label, whose TEXT ends in
  // the space.
  request.text = " \r\nB";
  EXPECT_TRUE(PrintLabelText(request).Ok());
  const std::string expected =
      "! 0 200 200 80 1\r\nTEXT 5 0 30 40  \r\nPRINT\r\n! 0 200 200 80 1\r\nTEXT 5 0 30 40 B\r\nPRINT\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(LabelPrint, CpclPageWithEmptyBoxesTakesTheFullPage) {
  Select("M01P", "M14", kFamilyTspl);
  LabelPrintRequest request;
  request.form = 1;
  request.text = "A\nB";
  request.widthText = "";
  request.heightText = "";
  EXPECT_TRUE(PrintLabelText(request).Ok());
  // With both boxes empty, the page takes 1680 for its height and 576 for PW.
  const std::string expected =
      "! 0 200 200 1680 1\r\n PW 576\r\nTEXT 5 0 10 10 A\r\nTEXT 5 0 10 64 B\r\nPRINT\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(LabelPrint, CpclPageAsksThePaperModeAndFeedsToTheFormWhenItIsSet) {
  Select("M01P", "M14 BT", kFamilyTspl);  // reads key 206; the M01P printer answers 1
  LabelPrintRequest request;
  request.form = 1;
  request.text = "A";
  request.widthText = "40";
  request.heightText = "20";
  EXPECT_TRUE(PrintLabelText(request).Ok());
  const std::string getkey = kKv + "getkey\r\n" + std::string("\x01\xCE\x00\x01", 4);
  // The boxes map at eight per millimetre, so 40 mm becomes PW 320 and 20 mm a height of 160. The
  // key query goes out ahead of the label, and the reply of 1 adds FORM before PRINT.
  const std::string expected =
      getkey + "! 0 200 200 160 1\r\n PW 320\r\nTEXT 5 0 10 10 A\r\nFORM\r\nPRINT\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(LabelPrint, APortThatDoesNotOpenIsReportedWithItsCode) {
  SelectSilentPort("M02");
  LabelPrintRequest request;
  request.text = "A";
  const PrintOutcome outcome = PrintLabelText(request);
  EXPECT_EQ(outcome.errorKey, "_Err_OpenPort");
  // The error text carries the open code after a colon.
  EXPECT_NE(outcome.errorText.find(':'), std::string::npos);
}

class PlainPrint : public test::PrintToolsEmulator {};

TEST_F(PlainPrint, ZplPrinterGetsTheZplFormat) {
  Select("M09", "M09", kFamilyZpl);
  TextPrintRequest request;
  request.text = "one\r\ntwo\r\nthree";
  const PrintOutcome outcome = PrintPlainText(request);
  EXPECT_TRUE(outcome.Ok());
  // printType reports which composer was chosen; 3 is the ZPL layout also checked in
  // ComposeTextPrint.
  EXPECT_EQ(outcome.printType, 3);
  const std::string expected =
      "^XA\r\n^LL262\r\n^LH0,0\r\n^FO0,10^CI14^A@N,24,24,E:SIMSUN.TTF^FDone^FS\r\n"
      "^FO0,64^CI14^A@N,24,24,E:SIMSUN.TTF^FDtwo^FS\r\n"
      "^FO0,118^CI14^A@N,24,24,E:SIMSUN.TTF^FDthree^FS\r\n^XZ\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PlainPrint, EplPrinterGetsTheEplLines) {
  Select("M12", "M11", kFamilyEpl);
  TextPrintRequest request;
  request.text = "first\r\nsecond";
  EXPECT_EQ(PrintPlainText(request).printType, 4);
  const std::string expected =
      "N\r\nA10,10,0,1,2,2,N,\"first\"\r\nA10,64,0,1,2,2,N,\"second\"\r\nP1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PlainPrint, Send1B53ModelsGetTheLeadInBeforeTheText) {
  Select("M02", "M06", kFamilyTspl);  // "M06," is in Send1B53First
  TextPrintRequest request;
  request.text = "abc";
  EXPECT_EQ(PrintPlainText(request).printType, 5);
  // The literal is split so that the hex escape does not swallow the "abc" that follows it.
  const std::string expected = "\x1B\x53" "abc\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PlainPrint, TickedEncodingConvertsTheTextToTheChosenCodePage) {
  Select("M02", "M02", kFamilyTspl);
  TextPrintRequest request;
  request.text = "测试";
  request.encoding = {true, 936};
  EXPECT_TRUE(PrintPlainText(request).Ok());
  // Type 5 output is the converted bytes followed by a single "\n".
  const std::string expected = "\xB2\xE2\xCA\xD4\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PlainPrint, KeyQueryReplyOneGivesTheCpclPage) {
  Select("M01P", "M14", kFamilyCpcl);  // key 312 answers 1; M14 is a reply-one, height model
  TextPrintRequest request;
  request.text = "Hi";
  const PrintOutcome outcome = PrintPlainText(request);
  EXPECT_EQ(outcome.printType, 6);
  EXPECT_TRUE(outcome.notice.empty());
  // The key query is written before the text. Reply 1 matches what M14 expects, so the text goes
  // out as a CPCL page with the default 160 height.
  const std::string getkey = kKv + "getkey\r\n" + std::string("\x01\x38\x01\x01", 4);
  const std::string expected = getkey + "! 0 200 200 160 1\r\nTEXT 5 0 30 40 Hi\r\nPRINT\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PlainPrint, KeyQueryInFactoryModeUsesGroupZero) {
  Select("M01P", "M14", kFamilyCpcl);
  Module().FactoryMode = true;
  TextPrintRequest request;
  request.text = "Hi";
  PrintPlainText(request);
  const std::string getkey = kKv + "getkey\r\n" + std::string("\x00\x38\x01\x01", 4);
  // Only the start of the traffic is compared, because factory mode changes just the first byte of
  // the key query.
  EXPECT_EQ(ReceivedOnce(getkey).substr(0, getkey.size()), getkey);
}

TEST_F(PlainPrint, KeyQueryOtherReplyOfAReplyZeroModelPrintsTextAndFeedsThreeLines) {
  Select("M01P", "M14 BT", kFamilyCpcl);  // answers 1; M14 BT expects 0 for CPCL
  TextPrintRequest request;
  request.text = "Hi";
  EXPECT_EQ(PrintPlainText(request).printType, 2);
  const std::string getkey = kKv + "getkey\r\n" + std::string("\x01\x38\x01\x01", 4);
  // Type 2 ends the text with "\r\n", and the three extra "\r\n" are the feed lines.
  const std::string expected = getkey + "Hi\r\n\r\n\r\n\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PlainPrint, KeyQueryWithoutAnswerTellsTheUserAndPrintsPlainText) {
  Select("M02", "M14", kFamilyCpcl);  // this printer has no key 312: no answer
  TextPrintRequest request;
  request.text = "Hi";
  const PrintOutcome outcome = PrintPlainText(request);
  EXPECT_EQ(outcome.printType, 2);
  // With no answer, the outcome carries a notice for the user and the text still prints as type 2,
  // without the three feed lines.
  EXPECT_EQ(outcome.notice, "Could not read Protocol type");
  const std::string getkey = kKv + "getkey\r\n" + std::string("\x01\x38\x01\x01", 4);
  const std::string expected = getkey + "Hi\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PlainPrint, BlankTextIsRefusedOutsideDebugModeAndPrintedInIt) {
  Select("M02", "M02", kFamilyTspl);
  TextPrintRequest request;
  request.text = "   ";
  EXPECT_EQ(PrintPlainText(request).errorKey, "_Err_ImportNull");
  EXPECT_EQ(Received(), "");
  request.debugMode = true;
  // In debug mode the print type is asked through the prompt. The queued "5" answers it, and the
  // blank text is then printed instead of refused.
  prompt_->QueueInput(std::string("5"));
  EXPECT_TRUE(PrintPlainText(request).Ok());
  EXPECT_EQ(ReceivedOnce("   \n"), "   \n");
}

TEST_F(PlainPrint, DebugModeMayChangeThePrintType) {
  Select("M02", "M02", kFamilyTspl);
  TextPrintRequest request;
  request.text = "first\r\nsecond";
  request.debugMode = true;
  // The queued "4" overrides the type the TSPL family would give, so EPL lines are sent.
  prompt_->QueueInput(std::string("4"));
  EXPECT_EQ(PrintPlainText(request).printType, 4);
  const std::string expected =
      "N\r\nA10,10,0,1,2,2,N,\"first\"\r\nA10,64,0,1,2,2,N,\"second\"\r\nP1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

}  // namespace
}  // namespace tarq
