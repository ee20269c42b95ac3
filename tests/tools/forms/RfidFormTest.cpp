// The RFID settings window offscreen against the printer emulator: read, write with and without
// read-back, the read-length check, the typing rule of the write box, power and RSSI ranges,
// the parameters read, and a printer that does not answer.
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

#include "device/mdlDevBasePrt.h"
#include "emulator/Faults.h"
#include "PrintToolFormsFixture.h"
#include "tools/forms/FormRfidSet.h"

namespace tarq {
namespace {

// Each test starts with M150 selected in the TSPL family and the RFID window shown. The tests
// check three things: the exact bytes the emulator received, the boxes recorded in between, and
// the texts of the controls.
class RfidForm : public test::PrintToolFormsFixture {
 protected:
  void SetUp() override {
    PrintToolFormsFixture::SetUp();
    // The selection is made before the window is built.
    Select("M150", "M150", kFamilyTspl);
    form_ = std::make_unique<TfrmRfidSet>();
    form_->show();
  }
  void TearDown() override {
    // The window is destroyed before the base tear-down runs, so it never outlives the emulator
    // and program set-up it was built against.
    form_.reset();
    PrintToolFormsFixture::TearDown();
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(form_.get(), name); }
  // Builds the setval line that one tag exchange sends: the kKv prefix, the quoted key rfid_wr,
  // the quoted value and CR LF. For example, Wr("r,h,2,1,6") is the line of a six-byte read.
  static std::string Wr(const std::string& value) {
    return test::kKv + "setval \"rfid_wr\" \"" + value + "\"\r\n";
  }
  // This print action comes first in the expected bytes of every read and write, followed by CLS
  // and the rfid_wr line.
  const std::string doPrint_ = test::kKv + "do \"rfid_print\"\r\n";
  std::unique_ptr<TfrmRfidSet> form_;
};

// A read length of 6 gives the value "r,h,2,1,6", and the tag comes back as 12 hex digits, which
// is 6 bytes. The log gets the same tag with the prefix 001: even though the log stays hidden, and
// the button is enabled again afterwards.
TEST_F(RfidForm, ReadShowsTheTagLogsItAndSaysSo) {
  Edit("edtRfidRLen")->setText("6");
  Click(form_.get(), "btnRfidR");
  EXPECT_EQ(Edit("edtRfidR")->text(), "E20034120123");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"I:Reading finished."});
  EXPECT_EQ(Find<QPlainTextEdit>(form_.get(), "mmoInfo")->toPlainText(), "001:E20034120123");
  EXPECT_FALSE(Find<QPlainTextEdit>(form_.get(), "mmoInfo")->isVisible());
  const std::string expected = doPrint_ + "CLS\r\n" + Wr("r,h,2,1,6");
  EXPECT_EQ(ReceivedOnce(expected), expected);
  EXPECT_TRUE(Find<QPushButton>(form_.get(), "btnRfidR")->isEnabled());
}

TEST_F(RfidForm, WrongReadLengthsAreRefusedBeforeAnythingIsSent) {
  // 0 and 13 lie one step outside 1 to 12, and the empty text is no number. The boxes are cleared
  // in each pass so that exactly one box is expected.
  for (const char* length : {"0", "13", ""}) {
    SCOPED_TRACE(length);
    prompt_->Clear();
    Edit("edtRfidRLen")->setText(length);
    Click(form_.get(), "btnRfidR");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"E:The read length must be 1 to 12 bytes."});
  }
  // The read length still holds the empty text left by the last pass, so the write with read-back
  // must refuse it as well.
  Find<QCheckBox>(form_.get(), "chkWR")->setChecked(true);
  Edit("edtRfidW")->setText("AB12");
  prompt_->Clear();
  Click(form_.get(), "btnRfidW");  // write with read-back checks the length too
  EXPECT_EQ(Boxes(), std::vector<std::string>{"E:The read length must be 1 to 12 bytes."});
  EXPECT_EQ(Received(), "");
}

// Lower-case letters come out in upper case and the minus sign is dropped. Three digits are an odd
// count and show no byte count; four digits show 2 bytes.
TEST_F(RfidForm, WriteBoxTakesDigitsAndLettersInUpperCaseAndCountsBytes) {
  auto* edit = Edit("edtRfidW");
  auto* count = Find<QLabel>(form_.get(), "lblRfidIpnutLen");
  Type(edit, "ab-1");
  EXPECT_EQ(edit->text(), "AB1");
  EXPECT_EQ(count->text(), "");
  Type(edit, "2");
  EXPECT_EQ(edit->text(), "AB12");
  EXPECT_EQ(count->text(), "The data has 2 bytes");
}

// With read-back unticked, the value starts with w and carries the typed data in upper case.
TEST_F(RfidForm, WriteOnlyStoresTheTypedData) {
  Type(Edit("edtRfidW"), "ab12");
  Click(form_.get(), "btnRfidW");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"I:Written successfully."});
  const std::string expected = doPrint_ + "CLS\r\n" + Wr("w,h,2,1,AB12");
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

// With read-back, the value starts with s and the read length 2 sits before the data. The stale
// "old" in the read box is replaced by the data read back.
TEST_F(RfidForm, WriteWithReadBackShowsTheDataReadBack) {
  Type(Edit("edtRfidW"), "cafe");
  Edit("edtRfidRLen")->setText("2");
  Edit("edtRfidR")->setText("old");
  Find<QCheckBox>(form_.get(), "chkWR")->setChecked(true);
  Click(form_.get(), "btnRfidW");
  EXPECT_EQ(Edit("edtRfidR")->text(), "CAFE");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"I:Written successfully."});
  const std::string expected = doPrint_ + "CLS\r\n" + Wr("s,h,2,1,2,CAFE");
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

// 151 and 256 are each one past their upper bound, so both clicks send nothing. 150 is exactly at
// the bound and is written. The range messages are information boxes, not error boxes.
TEST_F(RfidForm, PowerAndRssiOutOfRangeAreRefusedAndInRangeWritten) {
  Edit("edtTranPower")->setText("151");
  Click(form_.get(), "btnWTranPower");
  Edit("edtRssiStrength")->setText("256");
  Click(form_.get(), "btnWRssiStrength");
  EXPECT_EQ(Received(), "");
  Edit("edtTranPower")->setText("150");
  Click(form_.get(), "btnWTranPower");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"I:Transmit power must be 0 to 150.",
                                               "I:RSSI threshold must be 0 to 255.",
                                               "I:Written successfully."}));
  const std::string expected = test::kKv + "setval \"rfid_power_level\" \"150\"\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(RfidForm, ReadParametersFillsPowerAndRssi) {
  Click(form_.get(), "btnReadPara");
  EXPECT_EQ(Edit("edtTranPower")->text(), "100");
  EXPECT_EQ(Edit("edtRssiStrength")->text(), "60");
  EXPECT_EQ(Edit("edtRfidVersion")->text(), "");  // M150 is not a version model
  EXPECT_TRUE(Edit("edtRfidVersion")->isReadOnly());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(RfidForm, CalibrateAsksToWaitForThePrinter) {
  Click(form_.get(), "btnRfidLearn");
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "I:The command has been sent. Please wait for the printer to finish it."});
  const std::string expected = test::kKv + "do \"rfid_calibrate\"\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

// The fault makes the emulator leave setval unanswered. The read box stays empty and the button is
// usable again after the failure.
TEST_F(RfidForm, PrinterThatDoesNotAnswerTheReadGivesTheFailureBox) {
  emulator_->AddFault(*emu::ParseFault("no-reply@setval"));
  Click(form_.get(), "btnRfidR");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"E:Reading the RFID tag failed."});
  EXPECT_EQ(Edit("edtRfidR")->text(), "");
  EXPECT_TRUE(Find<QPushButton>(form_.get(), "btnRfidR")->isEnabled());
}

}  // namespace
}  // namespace tarq
