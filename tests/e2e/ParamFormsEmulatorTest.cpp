// The block parameter forms against the printer emulator over TCP: each form reads the
// emulator's block, shows it, takes changed values and writes the block back. The block the
// emulator stores afterwards is the assertion: the changed fields, every other byte as it was,
// and a checksum the emulator accepted.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

#include "WindowStall.h"
#include "BlockFormFixture.h"
#include "core/Settings.h"
#include "params/forms/FormParaSet_M13.h"
#include "ui/RadioGroup.h"

namespace tarq {
namespace {

using namespace test;

class ParamFormsEmulatorTest : public BlockFormFixture {};

// --- Each form: open, show, change, Set ---

INSTANTIATE_TEST_SUITE_P(
    M01M02, BlockFormRoundTrip,
    ::testing::Values(
        FormCase{"M02", "M02", "M02", "M04", {},
                 {{"cmbDensity", "2"}, {"gpbPrintType", "0"}, {"cmbDHCP", "Automatic address (DHCP)"},
                  {"txtIP1", "192"}, {"txtSubnet4", "0"}, {"txtLabelMaxLength", "300"},
                  {"txtStopPrint", "30"}, {"cmbCodepage", "Default"}},
                 {{"cmbDensity", "4"}, {"gpbPrintType", "1"}, {"cmbDHCP", "0"},
                  {"txtIP1", "10"}, {"txtGateway4", "300"}, {"txtLabelMaxLength", "600"},
                  {"txtStopPrint", "45"}, {"cmbCodepage", "2"}, {"cmbJudgePaperMode", "2"},
                  {"gpbSmallLabel", "1"}},
                 // density, print method, static address, first octet, last gateway octet held
                 // at 255, 600 mm held at 500 mm (4000 dots), anti-stick, Katakana (1), black
                 // mark judgement (59 = 3) with its paper type (58 = 2), small labels.
                 {{34, 4}, {76, 1}, {84, 0}, {88, 10}, {99, 255}, {70, 0xA0}, {71, 0x0F},
                  {104, 45}, {55, 1}, {59, 3}, {58, 2}, {101, 1}},
                 {"cmbHeatAdj", "cmbPrintSpeed"}},
        FormCase{"M02_Deruvuz", "M02_Deruvuz", "M02D", "M04", {},
                 {{"cmbHeatAdj", "0"}, {"cmbPrintSpeed", "4"}},
                 {{"cmbDensity", "12"}, {"cmbHeatAdj", "8"}, {"cmbPrintSpeed", "1"},
                  {"gpbAutoPosition", "0"}},
                 // density 12; heat −10 as F6 FF; speed 3; no positioning at power-on
                 {{34, 12}, {128, 0xF6}, {129, 0xFF}, {126, 3}, {83, 0}},
                 {"txtLabelMaxLength"}},
        FormCase{"M02_M03", "M02_M03", "M03", "M03", {},
                 {{"cmbDensity", "2"}, {"txtLabelMaxLength", "300"}},
                 {{"txtLabelMaxLength", "120"}, {"cmbHeatAdj", "20"}, {"cmbPrintSpeed", "2"},
                  {"gpbReprintWhenError", "0"}},
                 // 120 mm = 960 dots; heat +50; speed 4; no reprint after an error
                 {{70, 0xC0}, {71, 0x03}, {128, 50}, {129, 0}, {126, 4}, {100, 0}},
                 {"cmbDHCP", "txtIP1", "gpbEthernetSetting"}},
        FormCase{"M01", "M01", "M01", "M01", {},
                 {{"cmbBaudRate", "9600"}, {"cmbDensity", "3"}, {"txtPrintToStop", "10"},
                  {"txtStopPrint", "30"}, {"gpbReprintWhenError", "1"}},
                 {{"cmbBaudRate", "4"}, {"cmbDensity", "4"}, {"cmbBuzzerSound", "3"},
                  {"cmbSenserLoaction", "1"}, {"txtVOrigin", "95"}, {"txtHOrigin", ""},
                  {"gpbPrintReprint", "0"}, {"txtStopPrint", "255"}},
                 // 115200 baud; density item 4; buzzer 3; centre sensor; 95 held at 89; empty
                 // → 0; no reprint notice; anti-stick 255
                 {{52, 4}, {57, 4}, {68, 3}, {79, 1}, {14, 89}, {12, 0}, {80, 0}, {82, 255}},
                 {"cmbHeatAdj", "cmbPrintSpeed", "RadioGroup1"}},
        FormCase{"M01_Deruvuz", "M01_Deruvuz", "M01D", "M01", {},
                 {{"cmbDensity", "2"}, {"cmbPrintSpeed", "4"}, {"cmbHeatAdj", "0"}},
                 {{"RadioGroup1", "1"}, {"cmbHeatAdj", "0"}, {"cmbPrintSpeed", "0"},
                  {"cmbDensity", "15"}, {"txtPrintToStop", "7"}},
                 // power protection; heat −50 as CE FF; speed 2; density 15; stop position 7
                 {{81, 1}, {84, 0xCE}, {85, 0xFF}, {78, 2}, {57, 15}, {8, 7}},
                 {}},
        FormCase{"M13", "M13", "M13", "M13", {},
                 {{"cmbDensity", "2"}, {"txtStopPrint", "30"}, {"txtPrintToStop", "10"}},
                 {{"cmbDetectMode", "2"}, {"gpbReprintWhenError", "0"}, {"cmbDensity", "9"},
                  {"txtStopPrint", "300"}, {"txtPrintToStop", "20"}, {"cmbCodepage", "2"}},
                 // black-mark detection; no reprint; density 9; 300 held at 255; stop 20;
                 // Katakana. Bytes 215–236 (Bluetooth) are not this model's and stay patterned.
                 {{60, 2}, {76, 0}, {57, 9}, {82, 255}, {8, 20}, {58, 1}},
                 {}},
        FormCase{"M13Bluetooth", "M13", "M13", "M13 BT", {},
                 {{"txtBTName", "M13-BT"}, {"txtBTPWD", "0000"}, {"chkSimplePairing", "1"}},
                 {{"txtBTName", "Shelf-7"}, {"txtBTPWD", "4321"}, {"chkSimplePairing", "0"}},
                 {{215, 'S'}, {216, 'h'}, {217, 'e'}, {218, 'l'}, {219, 'f'}, {220, '-'},
                  {221, '7'}, {222, 0}, {223, 0}, {231, '4'}, {232, '3'}, {233, '2'}, {234, '1'},
                  {236, 0}},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Read failures: the form never writes a block it did not read ---

TEST_F(ParamFormsEmulatorTest, BadChecksumClosesTheM02FormWithoutWriting) {
  StartOn("M02", "M04");
  emulator_->AddFault(*emu::ParseFault("bad-checksum@block-read"));
  Open("M02", CurrentModelContext());
  EXPECT_FALSE(form_->BlockWasRead());
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries().back().text, LookupText("_Err_CheckSum"));
  EXPECT_FALSE(form_->findChild<QPushButton*>("btnSet")->isEnabled());
  form_->btnSetClick();  // even when called, nothing is written
  EXPECT_TRUE(WaitUntilClosed());
  EXPECT_EQ(CountOf("block-write"), 0u);
}

TEST_F(ParamFormsEmulatorTest, NoReplyKeepsTheM13FormOpenWithSetDisabled) {
  StartOn("M13", "M13");
  emulator_->AddFault(*emu::ParseFault("no-reply@block-read"));
  Open("M13", CurrentModelContext());
  EXPECT_FALSE(form_->BlockWasRead());
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_FALSE(form_->findChild<QPushButton*>("btnSet")->isEnabled());
  EXPECT_FALSE(WaitUntilClosed());  // still open after the close timer's interval
  form_->btnSetClick();
  EXPECT_EQ(CountOf("block-write"), 0u);
}

TEST_F(ParamFormsEmulatorTest, PrinterThatIsNotThereClosesTheForm) {
  StartEmulator("M02");
  StartProgram("M04|NET|NET,127.0.0.1:1||0\r\n");
  Open("M02_Deruvuz", CurrentModelContext());
  EXPECT_FALSE(form_->BlockWasRead());
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_TRUE(WaitUntilClosed());
}

TEST_F(ParamFormsEmulatorTest, FailedWriteShowsTheSettingErrorAndCloses) {
  StartOn("M02", "M04");
  BlockExchange exchange = DeviceBlockExchange();
  int writes = 0;
  exchange.Write = [&](ParamBlock&) {
    ++writes;
    return false;
  };
  form_ = std::make_unique<T_frmParaSet_M02>(CurrentModelContext(), exchange, window_.get());
  form_->show();
  ASSERT_TRUE(form_->BlockWasRead());
  SetButton()->click();
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries().back().text, LookupText("_Err_ParaSet"));
  EXPECT_FALSE(form_->isVisible());
}

// --- Rules of single forms ---

TEST_F(ParamFormsEmulatorTest, AutomaticAddressDisablesTheAddressEditsButTheirValuesAreWritten) {
  StartOn("M02", "M04");
  Open("M02", CurrentModelContext());
  auto* dhcp = qobject_cast<QComboBox*>(Control("cmbDHCP"));
  dhcp->setCurrentIndex(0);
  EXPECT_TRUE(Control("txtIP1")->isEnabled());
  qobject_cast<QLineEdit*>(Control("txtIP2"))->setText("77");
  dhcp->setCurrentIndex(1);
  for (const char* name : {"txtIP1", "txtIP4", "txtSubnet1", "txtSubnet4", "txtGateway1", "txtGateway4"}) {
    EXPECT_FALSE(Control(name)->isEnabled()) << name;
  }
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(static_cast<unsigned char>(StoredBlock()[89]), 77);
  EXPECT_EQ(static_cast<unsigned char>(StoredBlock()[84]), 1);
}

TEST_F(ParamFormsEmulatorTest, M13DetectionModeZeroDisablesTheReprintGroupsWhichAreStillWritten) {
  StartOn("M13", "M13");
  Open("M13", CurrentModelContext());
  auto* mode = qobject_cast<QComboBox*>(Control("cmbDetectMode"));
  mode->setCurrentIndex(1);
  EXPECT_TRUE(Control("gpbReprintWhenError")->isEnabled());
  EXPECT_TRUE(Control("gpbPrintReprint")->isEnabled());
  qobject_cast<RadioGroup*>(Control("gpbPrintReprint"))->SetItemIndex(0);
  mode->setCurrentIndex(0);
  EXPECT_FALSE(Control("gpbReprintWhenError")->isEnabled());
  EXPECT_FALSE(Control("gpbPrintReprint")->isEnabled());
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(static_cast<unsigned char>(StoredBlock()[60]), 0);
  EXPECT_EQ(static_cast<unsigned char>(StoredBlock()[80]), 0);  // was 1
}

// The row placed first (smallest top) among the shown rows of the M13 form.
std::string FirstRow(QWidget* form) {
  QWidget* first = nullptr;
  for (QWidget* row : form->findChildren<QWidget*>(QRegularExpression("^pnlRow"))) {
    if (row->isVisible() && (first == nullptr || row->y() < first->y())) first = row;
  }
  return first != nullptr ? first->objectName().toStdString() : std::string();
}

TEST_F(ParamFormsEmulatorTest, M13BluetoothModelShowsTheBluetoothRowFirst) {
  StartOn("M13", "M13 BT");
  Open("M13", CurrentModelContext());
  auto* form = static_cast<T_frmParaSet_M13*>(form_.get());
  EXPECT_TRUE(form->BluetoothCapable());
  EXPECT_TRUE(Control("gpbBTSet")->isVisible());
  EXPECT_TRUE(Control("txtBTName")->isEnabled());
  EXPECT_EQ(FirstRow(form_.get()), "pnlRowBT");
  // "M13 BT" prints no reprint notice (built-in group M13NoReprintNoticeModels): that row is
  // not placed, and its byte is neither shown nor written.
  EXPECT_FALSE(Control("pnlRowPrintReprint")->isVisible());
  EXPECT_EQ(form->Rows().Placed(), 11);
  // "M13 BT" is in the catalog list that disables the reprint groups.
  EXPECT_FALSE(Control("gpbReprintWhenError")->isEnabled());
}

TEST_F(ParamFormsEmulatorTest, M13WithoutBluetoothStartsWithTheDensityRow) {
  StartOn("M13", "M13");
  Open("M13", CurrentModelContext());
  auto* form = static_cast<T_frmParaSet_M13*>(form_.get());
  EXPECT_FALSE(form->BluetoothCapable());
  EXPECT_FALSE(Control("gpbBTSet")->isVisible());
  EXPECT_EQ(FirstRow(form_.get()), "pnlRowDensity");
  EXPECT_EQ(form->Rows().Placed(), 11);
  // Rows follow each other without gaps: each starts 6 pixels below the one above it.
  const QWidget* density = Control("pnlRowDensity");
  const QWidget* heat = Control("pnlRowHeatAdj");
  EXPECT_EQ(heat->y(), density->y() + density->height() + 6);
}

TEST_F(ParamFormsEmulatorTest, M01DensityFiveSelectsTheEmptySixthItemAndWritesFiveBack) {
  StartOn("M01", "M01");
  Bytes block = StoredBlock();
  block[57] = 5;
  LoadBlock(block);
  Open("M01", CurrentModelContext());
  auto* density = qobject_cast<QComboBox*>(Control("cmbDensity"));
  EXPECT_EQ(density->currentIndex(), 5);
  EXPECT_EQ(density->currentText(), "");
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(static_cast<unsigned char>(StoredBlock()[57]), 5);
}

TEST_F(ParamFormsEmulatorTest, OnlyChineseModelHidesTheLanguageGroupAndKeepsTheCodePage) {
  StartOn("M02", "M04");
  Bytes block = StoredBlock();
  block[55] = 3;  // PC860
  LoadBlock(block);
  const Bytes initial = StoredBlock();
  ModelContext context = CurrentModelContext();
  auto catalog = context.catalog;
  context.catalog = [catalog](std::string_view key) {
    return key == "OnlyChinese" ? std::string(",M04,") : catalog(key);
  };
  Open("M02", context);
  EXPECT_FALSE(Control("gpbLanguage")->isVisible());
  EXPECT_EQ(Shown(Control("cmbCodepage")), "PC860(Portuguese)");
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(StoredBlock(), initial);  // nothing changed: every byte as read
}

TEST_F(ParamFormsEmulatorTest, M01DeruvuzOnlyChineseDisablesTheCodePage) {
  StartOn("M01D", "M01");
  ModelContext context = CurrentModelContext();
  auto catalog = context.catalog;
  context.catalog = [catalog](std::string_view key) {
    return key == "OnlyChinese" ? std::string(",M01,") : catalog(key);
  };
  Open("M01_Deruvuz", context);
  EXPECT_TRUE(Control("cmbCodepage")->isVisible());
  EXPECT_FALSE(Control("cmbCodepage")->isEnabled());
  EXPECT_FALSE(Control("lblCodepage")->isEnabled());
}

TEST_F(ParamFormsEmulatorTest, NumberEditsDiscardOtherKeysAndAreCorrectedOnLeaving) {
  StartOn("M02", "M04");
  Open("M02", CurrentModelContext());
  auto* edit = qobject_cast<QLineEdit*>(Control("txtStopPrint"));
  edit->clear();
  for (const char* key : {"1", "a", " ", "2", "-", "9"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(edit, &press);
  }
  EXPECT_EQ(edit->text(), "129");
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  QApplication::sendEvent(edit, &back);
  EXPECT_EQ(edit->text(), "12");
  UserTypes(edit, "700");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), "255");
  UserTypes(edit, "  ");
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(edit->text(), "0");
  // Address octets have no range: only an empty one is corrected.
  auto* octet = qobject_cast<QLineEdit*>(Control("txtIP3"));
  UserTypes(octet, "");
  QApplication::sendEvent(octet, &out);
  EXPECT_EQ(octet->text(), "0");
  // A value the program put there is the printer's: leaving the edit does not correct it.
  auto* stored = qobject_cast<QLineEdit*>(Control("txtLabelMaxLength"));
  stored->setText("900");
  QApplication::sendEvent(stored, &out);
  EXPECT_EQ(stored->text(), "900");
}

TEST_F(ParamFormsEmulatorTest, TextsComeFromTheLanguageFile) {
  StartOn("M02", "M04");
  Open("M02", CurrentModelContext());
  EXPECT_EQ(form_->windowTitle().toStdString(), LookupText("_ParaSet"));
  EXPECT_EQ(qobject_cast<QGroupBox*>(Control("gpbEthernetSetting"))->title().toStdString(),
            LookupText("FormParaSet_M02_gpbEthernetSetting"));
  EXPECT_EQ(qobject_cast<QLabel*>(Control("lblStopPrint1"))->text().toStdString(),
            LookupText("FormParaSet_M02_lblStopPrint1"));
  EXPECT_EQ(qobject_cast<RadioGroup*>(Control("gpbPrintType"))->Button(1)->text().toStdString(),
            LookupText("_PrintType2"));
  form_.reset();
  Open("M01", CurrentModelContext());
  EXPECT_EQ(form_->windowTitle().toStdString(), LookupText("TARQ_ParaSet"));
}

// --- The whole road: the main window's parameter button opens the model's form ---

TEST_F(ParamFormsEmulatorTest, ParameterButtonOpensTheModelsFormAndSetReachesThePrinter) {
  StartOn("M02", "M04");
  std::string opened;
  WhenModalFormReady act([&](QWidget* modal) {
    opened = modal->objectName().toStdString();
    if (auto* density = modal->findChild<QComboBox*>("cmbDensity")) density->setCurrentIndex(3);
    if (auto* set = modal->findChild<QPushButton*>("btnSet")) set->click();
  });
  Button("btnParameterSetting")->click();
  EXPECT_EQ(opened, "T_frmParaSet_M02");
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(static_cast<unsigned char>(StoredBlock()[34]), 3);
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Information);
}

}  // namespace
}  // namespace tarq
