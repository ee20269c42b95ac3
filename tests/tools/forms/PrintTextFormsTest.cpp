// The three print-text windows driven offscreen against the printer emulator: what the printer
// receives for the typed text and box values, the encoding choice, and the error boxes.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "device/mdlDevBasePrt.h"
#include "PrintToolFormsFixture.h"
#include "tools/forms/FormPrintText.h"

namespace tarq {
namespace {

class PrintTextForms : public test::PrintToolFormsFixture {};

// With M01 selected the label window writes font "9" scaled 50,50, and each line of the text gets
// its own TEXT command, the second 54 dots below the first (y 10, then 64).
TEST_F(PrintTextForms, LabelWindowPrintsTheVectorFontExample) {
  Select("M02", "M01", kFamilyTspl);
  T_frmPrintTextLabel form(56);
  form.show();
  // The 56 given to the constructor is the upper end of the width range shown beside the boxes;
  // the lower end is 10.
  EXPECT_EQ(Find<QLabel>(&form, "lblMultiple1")->text(), "(10-56)mm");
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("A\nB");
  Find<QLineEdit>(&form, "txtPrintableWidth")->setText("40");
  Find<QLineEdit>(&form, "txtPrintableHeigh")->setText("30");
  Click(&form, "btnPrint");
  const std::string expected =
      "CLS\r\nSIZE 40 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"A\"\r\n"
      "TEXT 10,64,\"9\",0,50,50,\"B\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(PrintTextForms, LabelWindowHoldsTheTypedSizesWithinTheirRanges) {
  Select("M02", "M02", kFamilyTspl);
  T_frmPrintTextLabel form(56);
  form.show();
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("X");
  auto* width = Find<QLineEdit>(&form, "txtPrintableWidth");
  auto* height = Find<QLineEdit>(&form, "txtPrintableHeigh");
  width->clear();
  Type(width, "9a9");  // the letter is not typed; 99 is more than the printer's 56 mm
  height->clear();
  Type(height, "5");
  Click(&form, "btnPrint");
  // Clicking print corrects both boxes into the (10-56) range first: 99 drops to the maximum 56
  // and 5 rises to the minimum 10, and those corrected values are what SIZE carries.
  EXPECT_EQ(width->text(), "56");
  EXPECT_EQ(height->text(), "10");
  // With M02 selected instead of M01, the TEXT command uses font "0" at scale 1,1 rather than the
  // vector font.
  const std::string expected =
      "CLS\r\nSIZE 56 mm,10 mm\r\nTEXT 10,10,\"0\",0,1,1,\"X\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PrintTextForms, LabelWindowRefusesABlankText) {
  Select("M02", "M02", kFamilyTspl);
  T_frmPrintTextLabel form(48);
  form.show();
  // A text made only of blanks counts as empty: one error box, and no bytes reach the emulator.
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("   ");
  Click(&form, "btnPrint");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], "E:" + LookupText("_Err_ImportNull"));
  EXPECT_EQ(Received(), "");
}

TEST_F(PrintTextForms, LabelWindowReportsAPortThatDoesNotOpen) {
  SelectSilentPort("M02");
  T_frmPrintTextLabel form(48);
  form.show();
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("A");
  Click(&form, "btnPrint");
  ASSERT_EQ(Boxes().size(), 1u);
  // rfind at 0 is a starts-with test, so the box must begin with the open-port message and a
  // colon, whatever follows.
  EXPECT_EQ(Boxes()[0].rfind("E:" + LookupText("_Err_OpenPort") + ":", 0), 0u) << Boxes()[0];
}

TEST_F(PrintTextForms, CpclLabelWindowWithEmptyBoxesPrintsTheFullPage) {
  Select("M01P", "M14", kFamilyTspl);
  T_frmPrintTextLabelCpclM14bt form(56);
  form.show();
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("A\nB");
  Find<QLineEdit>(&form, "txtPrintableWidth")->clear();
  Find<QLineEdit>(&form, "txtPrintableHeigh")->clear();
  form.btnPrintClick();  // straight from the cleared boxes, before any leaving correction
  // With both boxes empty, the CPCL page header carries height 1680 and PW 576, and the lines step
  // 54 dots as in the TSPL window.
  const std::string expected =
      "! 0 200 200 1680 1\r\n PW 576\r\nTEXT 5 0 10 10 A\r\nTEXT 5 0 10 64 B\r\nPRINT\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PrintTextForms, EncodingComboFollowsTheCheckBoxAndConvertsTheText) {
  Select("M02", "M02", kFamilyTspl);
  T_frmPrintText form;
  form.show();
  auto* check = Find<QCheckBox>(&form, "chkLanguage");
  auto* combo = Find<QComboBox>(&form, "cmbInternationalCharacter");
  // The combo stays disabled until the check box is ticked, and then it starts on its first entry.
  EXPECT_FALSE(combo->isEnabled());
  check->setChecked(true);
  EXPECT_TRUE(combo->isEnabled());
  EXPECT_EQ(combo->currentIndex(), 0);
  combo->setCurrentIndex(combo->findText("Simplified Chinese (GBK)"));
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText(QString::fromUtf8("测试"));
  Click(&form, "btnPrint");
  // The expected bytes are the two characters in the chosen two-byte encoding, ending in a bare LF
  // rather than the CRLF of the label commands.
  const std::string expected = "\xB2\xE2\xCA\xD4\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(PrintTextForms, TextWindowPrintsZplForAZplPrinter) {
  Select("M09", "M09", kFamilyZpl);
  T_frmPrintText form;
  form.show();
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("one\ntwo\nthree");
  Click(&form, "btnPrint");
  // A ZPL printer gets one ^FO field per line, at y 10, 64 and 118, each with the same font and
  // size, wrapped in ^XA and ^XZ.
  const std::string expected =
      "^XA\r\n^LL262\r\n^LH0,0\r\n^FO0,10^CI14^A@N,24,24,E:SIMSUN.TTF^FDone^FS\r\n"
      "^FO0,64^CI14^A@N,24,24,E:SIMSUN.TTF^FDtwo^FS\r\n"
      "^FO0,118^CI14^A@N,24,24,E:SIMSUN.TTF^FDthree^FS\r\n^XZ\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

// A line that would leave its TEXT quotes or its ZPL field is refused with a box naming it, and
// nothing reaches the printer; each line of a multi-line text stays in its own command.
TEST_F(PrintTextForms, BothWindowsRefuseATextThatWouldLeaveItsField) {
  Select("M02", "M01", kFamilyTspl);
  const std::string refusal = LookupText("_Err_QuotedValue");
  // This is the part of the refusal text before its {0} placeholder. Asserting it is not empty
  // keeps the prefix check below testing the message's own words, not only the quoted line.
  const std::string before = refusal.substr(0, refusal.find("{0}"));
  ASSERT_FALSE(before.empty());
  {
    T_frmPrintTextLabel form(56);
    form.show();
    Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("A\nsay \"hi\"");
    Click(&form, "btnPrint");
    ASSERT_EQ(Boxes().size(), 1u);
    // The box quotes the whole offending line with its inner quotes untouched, and the clean first
    // line A does not prevent the refusal.
    EXPECT_EQ(Boxes()[0].rfind("E:" + before + "\"say \"hi\"\"", 0), 0u) << Boxes()[0];
    EXPECT_EQ(Received(), "");
  }
  Select("M09", "M09", kFamilyZpl);
  T_frmPrintText form;
  form.show();
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("one\nx^XA^IDE:*.*^FS");
  Click(&form, "btnPrint");
  // The label window's box is still recorded, so the ZPL refusal is the second entry; it names
  // only the line holding the ^ commands.
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_NE(Boxes()[1].find("\"x^XA^IDE:*.*^FS\""), std::string::npos) << Boxes()[1];
  EXPECT_EQ(Received(), "");
}

TEST_F(PrintTextForms, TextWindowShowsTheHeightRowForHeightModelsAndUsesIt) {
  Select("M01P", "M14", kFamilyCpcl);  // key 312 answers 1: the CPCL page
  T_frmPrintText form;
  form.show();
  auto* height = Find<QComboBox>(&form, "cmbPrintableHeight");
  EXPECT_TRUE(height->isVisible());
  EXPECT_FALSE(Find<QComboBox>(&form, "cmbRowHeight")->isVisible());
  height->setCurrentText("high");
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("Hi");
  Click(&form, "btnPrint");
  // A height that is not a number is replaced by 80 and written back into the combo before the
  // page is built, so the header carries 80.
  EXPECT_EQ(height->currentText(), "80");  // not a number: 80, written back
  const std::string page = "! 0 200 200 80 1\r\nTEXT 5 0 30 40 Hi\r\nPRINT\r\n";
  // Only the tail of what arrived is compared with the page, so the 19 bytes before it are left
  // unchecked.
  const std::string received = ReceivedOnce(std::string(19, 'k') + page);
  ASSERT_GE(received.size(), page.size());
  EXPECT_EQ(received.substr(received.size() - page.size()), page);
}

TEST_F(PrintTextForms, TextWindowTellsWhenThePrintModeCannotBeRead) {
  Select("M02", "M14", kFamilyCpcl);  // no key 312 on this printer
  T_frmPrintText form;
  form.show();
  Find<QPlainTextEdit>(&form, "txtPrintText")->setPlainText("Hi");
  Click(&form, "btnPrint");
  // When the print mode cannot be read, the window shows one information box and still sends the
  // text as a plain CRLF line, without a page header.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"I:Could not read Protocol type"});
  const std::string text = "Hi\r\n";
  const std::string received = ReceivedOnce(std::string(19, 'k') + text);
  EXPECT_EQ(received.substr(received.size() - text.size()), text);
}

}  // namespace
}  // namespace tarq
