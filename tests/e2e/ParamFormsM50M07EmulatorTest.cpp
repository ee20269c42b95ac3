// The block parameter forms of the M50 and M07 layouts against the printer emulator over TCP:
// each form reads the emulator's block, shows it, takes changed values and writes the block back.
// The block the emulator stores afterwards is the assertion: the changed fields, every other
// byte as it was, and a checksum the emulator accepted. The Bluetooth forms' PIN check and the
// restart they ask for are seen in the emulator's journal.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

#include "WindowStall.h"
#include "BlockFormFixture.h"
#include "core/Settings.h"
#include "ui/RadioGroup.h"

namespace tarq {
namespace {

using namespace test;

// Fixture with no members of its own: the single-form tests below use the emulator, the program
// and the journal helpers of BlockFormFixture, and the parameterised PIN, read-failure and button
// suites derive from it.
class ParamFormsM50M07Test : public BlockFormFixture {};

// --- Each form: open, show, change, Set ---

const ContextChanges kNoChanges{};

// Round trip per FormCase: the case name, the form, the emulator profile, the listed model,
// context changes, the values the form should show after reading, the values entered, then {byte
// offset, stored value} pairs and a list of control names. Two-byte fields are stored low byte
// first at 8 dots per millimetre, so 500 mm gives 4000 dots = 0x0FA0, written as A0 0F at bytes
// 70–71. Heat item n stores (n − 10) × 5 as a signed 16-bit value: item 9 gives −5, written FB FF.
INSTANTIATE_TEST_SUITE_P(
    M50M07, BlockFormRoundTrip,
    ::testing::Values(
        FormCase{"M05", "M05", "M05", "M05", kNoChanges,
                 {{"cmbBaudRate", "9600"}, {"cmbParity", "NONE"}, {"cmbStopBits", "1"},
                  {"cmbDensity", "1"}, {"gpbPrintType", "0"}, {"cmbDHCP", "OFF"},
                  {"txtIP1", "192"}, {"txtGateway4", "1"}, {"txtLabelMaxLength", "300"},
                  {"txtMarkMaxLength", "300"}, {"txtLabelMinLength", "10"},
                  {"cmbJudgePaperMode", "Label paper (gap)"}, {"txtStopPrint", "30"},
                  {"gpbReprintWhenError", "1"}, {"gpbPrintReprint", "1"}},
                 {{"cmbBaudRate", "4"}, {"cmbParity", "2"}, {"cmbStopBits", "1"},
                  {"cmbInternationalCharacter", "3"}, {"cmbCodepage", "2"},
                  {"gpbReprintWhenError", "0"}, {"gpbPrintReprint", "0"}, {"cmbDensity", "6"},
                  {"gpbPrintType", "1"}, {"cmbDHCP", "0"}, {"txtIP1", "10"},
                  {"gpbSmallLabel", "1"}, {"gpbAutoPosition", "0"},
                  {"txtLabelMaxLength", "600"}, {"txtMarkMaxLength", ""},
                  {"txtLabelMinLength", "25"}, {"cmbJudgePaperMode", "2"},
                  {"txtStopPrint", "255"}},
                 // 115200 baud, even parity, 2 stop bits, character set 3, Katakana (1), no
                 // reprint, no notice, density item 6, ribbon, DHCP on, first octet 10, small
                 // labels, no positioning, 600 mm held at 500 (4000 dots), empty → 0, 25 mm =
                 // 200 dots, black mark, anti-stick 255
                 {{4, 4}, {105, 2}, {107, 1}, {56, 3}, {55, 1}, {100, 0}, {113, 0}, {34, 6},
                  {76, 1}, {84, 0}, {88, 10}, {101, 1}, {83, 0}, {70, 0xA0}, {71, 0x0F},
                  {68, 0}, {69, 0}, {134, 0xC8}, {135, 0}, {58, 2}, {114, 255}},
                 {"cmbHeatAdj", "cmbPrintSpeed", "txtBTName", "cmbProtocolType"}},
        FormCase{"M05_Deruvuz", "M05_Deruvuz", "M05D", "M05", kNoChanges,
                 {{"cmbDensity", "8"}, {"cmbHeatAdj", "0"}, {"cmbPrintSpeed", "4"}},
                 {{"cmbDensity", "15"}, {"cmbHeatAdj", "9"}, {"cmbPrintSpeed", "1"},
                  {"cmbDHCP", "0"}, {"gpbPrintType", "1"}, {"txtSubnet4", "300"}},
                 // density 15; heat −5 as FB FF; speed 3; DHCP on; ribbon; octet 300 → 255
                 {{34, 15}, {130, 0xFB}, {131, 0xFF}, {132, 3}, {84, 0}, {76, 1}, {95, 255}},
                 {"txtLabelMaxLength", "txtMarkMaxLength", "txtLabelMinLength"}},
        // M06 is an "OnlyChinese" model: its language group is hidden, its bytes still written.
        FormCase{"M06", "M06", "M50", "M06", kNoChanges,
                 {{"cmbDHCP", "Automatic address (DHCP)"}, {"cmbDensity", "8"},
                  {"txtLabelMinLength", "10"}},
                 {{"cmbDHCP", "0"}, {"txtLabelMaxLength", "20"}, {"txtMarkMaxLength", "450"},
                  {"txtLabelMinLength", "5"}, {"cmbHeatAdj", "20"}, {"cmbCodepage", "2"},
                  {"cmbInternationalCharacter", "5"}, {"cmbPrintSpeed", "1"}},
                 // static address; 20 mm held at 38 (304 dots); 450 held at 400 (3200); 5 mm
                 // kept (40 dots, no range); heat +50; Katakana; set 5; speed 3
                 {{84, 0}, {70, 0x30}, {71, 0x01}, {68, 0x80}, {69, 0x0C}, {134, 40}, {135, 0},
                  {130, 50}, {131, 0}, {55, 1}, {56, 5}, {132, 3}},
                 {"gpbPrintType"}},
        FormCase{"M15", "M15", "M150", "M15", kNoChanges,
                 {{"cmbJudgePaperMode", "Label paper (gap)"}, {"cmbPrintSpeed", "4"},
                  {"txtStopPrint", "30"}},
                 {{"cmbInternationalCharacter", "15"}, {"cmbJudgePaperMode", "0"},
                  {"gpbAutoPosition", "0"}, {"gpbPrintReprint", "0"}, {"txtStopPrint", "7"},
                  {"cmbDensity", "3"}, {"cmbHeatAdj", "10"}, {"cmbPrintSpeed", "4"}},
                 {{56, 15}, {58, 0}, {83, 0}, {113, 0}, {114, 7}, {34, 3}, {130, 0}, {131, 0},
                  {132, 6}},
                 {"cmbBaudRate", "cmbDHCP", "txtLabelMaxLength", "gpbSmallLabel", "gpbPrintType"}},
        FormCase{"M16", "M16", "M16", "M16", kNoChanges,
                 {{"txtLabelMaxLength", "300"}, {"cmbPrintSpeed", "4"}},
                 {{"txtLabelMaxLength", "100"}, {"txtMarkMaxLength", "501"},
                  {"txtLabelMinLength", "0"}, {"gpbSmallLabel", "1"},
                  {"gpbReprintWhenError", "0"}, {"cmbDensity", "0"}, {"cmbPrintSpeed", "0"}},
                 {{70, 0x20}, {71, 0x03}, {68, 0xA0}, {69, 0x0F}, {134, 0}, {135, 0}, {101, 1},
                  {100, 0}, {34, 0}, {132, 2}},
                 {"cmbCodepage", "gpbLanguage", "cmbBaudRate", "cmbDHCP"}},
        FormCase{"M18", "M18", "M18", "M18", kNoChanges,
                 {{"cmbDensity", "8"}, {"cmbPrintSpeed", "4"}},
                 {{"cmbJudgePaperMode", "2"}, {"cmbDensity", "12"}, {"cmbHeatAdj", "0"},
                  {"txtStopPrint", ""}},
                 // black mark; density 12; heat −50 as CE FF; empty anti-stick time → 0
                 {{58, 2}, {34, 12}, {130, 0xCE}, {131, 0xFF}, {114, 0}},
                 {"gpbSmallLabel", "cmbCodepage", "txtLabelMaxLength", "gpbPrintType"}},
        FormCase{"M20", "M20", "M20", "M20", kNoChanges,
                 {{"txtLabelMinLength", "10"}},
                 {{"cmbCodepage", "2"}, {"cmbInternationalCharacter", "1"},
                  {"gpbSmallLabel", "1"}, {"txtLabelMaxLength", "40"},
                  {"txtLabelMinLength", "600"}, {"cmbPrintSpeed", "1"}, {"cmbDensity", "1"}},
                 {{55, 1}, {56, 1}, {101, 1}, {70, 0x40}, {71, 0x01}, {134, 0xA0}, {135, 0x0F},
                  {132, 3}, {34, 1}},
                 {"cmbBaudRate", "cmbDHCP", "txtIP1", "gpbPrintType"}},
        FormCase{"M21", "M21", "M21", "M21", kNoChanges,
                 {{"gpbSmallLabel", "0"}},
                 {{"gpbSmallLabel", "1"}, {"gpbAutoPosition", "0"}, {"cmbDensity", "5"},
                  {"txtStopPrint", "300"}, {"cmbPrintSpeed", "1"}},
                 {{101, 1}, {83, 0}, {34, 5}, {114, 255}, {132, 3}},
                 {"txtLabelMaxLength", "cmbCodepage", "cmbBaudRate"}},
        // A model without Bluetooth: no PIN check, the Bluetooth bytes stay as they were.
        FormCase{"M17", "M17", "M17", "M17", kNoChanges,
                 {{"cmbJudgePaperMode", "Label paper (gap)"}, {"cmbPrintSpeed", "4"}},
                 {{"cmbJudgePaperMode", "0"}, {"cmbCodepage", "2"}, {"gpbReprintWhenError", "0"},
                  {"cmbDensity", "2"}, {"txtBTPWD", "12"}, {"txtBTName", "Nobody"}},
                 {{58, 0}, {55, 1}, {100, 0}, {34, 2}},
                 {"cmbBaudRate", "cmbDHCP", "gpbSmallLabel"}},
        FormCase{"M17Bluetooth", "M17", "M17", "M17", {{{"M13WithBT", ",M17,"}}, {}, {}},
                 {{"txtBTName", "M17-BT"}, {"txtBTPWD", ""}, {"chkSimplePairing", "1"}},
                 {{"txtBTName", "Shelf-7"}, {"txtBTPWD", "4321"}, {"chkSimplePairing", "0"}},
                 {{199, 'S'}, {200, 'h'}, {201, 'e'}, {202, 'l'}, {203, 'f'}, {204, '-'},
                  {205, '7'}, {20, '4'}, {21, '3'}, {22, '2'}, {23, '1'}, {162, 0}},
                 {}},
        // Without the command-language feature byte 61 is neither shown nor written.
        FormCase{"M22", "M22", "M22", "M22", kNoChanges,
                 {{"cmbProtocolType", ""}, {"cmbDensity", "8"}},
                 {{"cmbCodepage", "2"}, {"cmbDensity", "0"}, {"gpbPrintReprint", "0"},
                  {"cmbJudgePaperMode", "0"}, {"cmbHeatAdj", "11"}, {"cmbPrintSpeed", "1"}},
                 {{55, 1}, {34, 0}, {113, 0}, {58, 0}, {130, 5}, {131, 0}, {132, 3}},
                 {"cmbInternationalCharacter", "cmbBaudRate", "gpbSmallLabel"}},
        FormCase{"M22BluetoothAndProtocol", "M22", "M22", "M22",
                 {{{"M13WithBT", ",M22,"}}, {}, {"0142030002", "0142031002", "0142031006"}},
                 {{"txtBTName", "M22-BT"}, {"txtBTPWD", "1234"}, {"chkSimplePairing", "1"},
                  {"cmbProtocolType", "ESC/POS"}},
                 // no PIN length check in this form
                 {{"txtBTName", "Dock"}, {"txtBTPWD", "99"}, {"chkSimplePairing", "0"},
                  {"cmbProtocolType", "0"}, {"cmbPrintSpeed", "1"}},
                 {{132, 3}, {9, 'D'}, {10, 'o'}, {11, 'c'}, {12, 'k'}, {13, 0}, {14, 0}, {25, '9'},
                  {26, '9'}, {27, 0}, {28, 0}, {31, 0}, {61, 0}},
                 {}},
        FormCase{"M07", "M07", "M07", "M07", kNoChanges,
                 {{"cmbBaudRate", "9600"}, {"cmbDensity", "8"}, {"cmbJudgePaperMode", "Label"},
                  {"cmbProtocolType", "ESC Protocol"}, {"txtVoltageBetweenLabelGap", "1"},
                  {"txtLabelMinLength", "38"}, {"txtMarkMaxLength", "400"},
                  {"txtValleyThresholdRate", "50"}, {"gpbAutoPosition", "1"}},
                 // "Receipt" stores paper type 0, like "Auto"; the empty voltage stores 0
                 {{"cmbJudgePaperMode", "2"}, {"txtVoltageBetweenLabelGap", ""},
                  {"txtValleyThresholdRate", "150"}, {"txtLabelMinLength", "10"},
                  {"txtLabelMaxLength", "200"}, {"cmbProtocolType", "1"}, {"cmbHeatAdj", "12"},
                  {"cmbDensity", "15"}, {"cmbBaudRate", "2"}, {"gpbAutoPosition", "0"},
                  {"cmbPrintSpeed", "1"}},
                 {{59, 2}, {58, 0}, {62, 0}, {63, 0}, {66, 100}, {64, 0x30}, {65, 0x01},
                  {70, 0x40}, {71, 0x06}, {61, 1}, {90, 10}, {91, 0}, {34, 15}, {4, 2}, {82, 0},
                  {92, 3}},
                 {"txtBTName", "cmbKero"}},
        // "M19 BT": a 9-character name leaves byte 19 zero, so the name reads back alone.
        FormCase{"M19Bluetooth", "M19", "M19", "M19 BT", kNoChanges,
                 {{"txtBTName", "M19BT"}, {"txtBTPWD", "0000"}, {"cmbKero", "Code page"},
                  {"cmbJudgePaperMode", "Label paper (gap)"}, {"cmbPrintSpeed", "4"}},
                 {{"txtBTName", "ABCDEFGHI"}, {"txtBTPWD", "5678"}, {"cmbKero", "0"},
                  {"cmbJudgePaperMode", "2"}, {"cmbProtocolType", "1"}, {"cmbHeatAdj", "9"},
                  {"cmbCodepage", "2"}},
                 {{10, 'A'}, {11, 'B'}, {12, 'C'}, {13, 'D'}, {14, 'E'}, {15, 'F'}, {16, 'G'},
                  {17, 'H'}, {18, 'I'}, {19, 0}, {20, '5'}, {21, '6'}, {22, '7'}, {23, '8'},
                  {67, 0}, {58, 2}, {61, 1}, {90, 0xFB}, {91, 0xFF}, {55, 1}},
                 {"cmbBaudRate", "txtVoltageBetweenLabelGap", "chkSimplePairing"}},
        FormCase{"M19", "M19", "M19", "M19", kNoChanges,
                 {{"cmbDensity", "8"}},
                 {{"txtBTPWD", "1"}, {"cmbDensity", "3"}, {"gpbAutoPosition", "0"}},
                 {{34, 3}, {82, 0}},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Rules of single forms ---

TEST_F(ParamFormsM50M07Test, M05FixedPrintMethodStillWritesTheReadMethod) {
  StartOn("M05", "M05");
  // The stored block is reloaded with the ribbon method at byte 76, so a value of 1 shown and
  // written back must come from the read and not from the form's default.
  Bytes block = StoredBlock();
  block[76] = 1;  // ribbon
  LoadBlock(block);
  // Only the group lookup for "M05FixedPrintMethodModels" is replaced with "M05". Catalog lists
  // and permissions fall through to the program's own, so the listed model M05 gets a print method
  // group that is disabled but still shows and writes byte 76.
  Open("M05", Changed(CurrentModelContext(), {{}, {{"M05FixedPrintMethodModels", "M05"}}, {}}));
  EXPECT_FALSE(Control("gpbPrintType")->isEnabled());
  EXPECT_EQ(Shown(Control("gpbPrintType")), "1");
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  // The disabled group still takes part in the write: byte 76 keeps the 1 that was read.
  EXPECT_EQ(StoredByte(76), 1);
}

TEST_F(ParamFormsM50M07Test, M05PrintMethodIsChangeableForOtherModels) {
  StartOn("M05", "M05");
  // "M05" appears here only inside "M05 S" and "M050". The group is expected to stay enabled, so
  // membership is decided per listed name and not by substring.
  Open("M05", Changed(CurrentModelContext(), {{}, {{"M05FixedPrintMethodModels", "M05 S,M050"}}, {}}));
  EXPECT_TRUE(Control("gpbPrintType")->isEnabled());
}

TEST_F(ParamFormsM50M07Test, M05DhcpOffEnablesTheAddressEditsAndM06StaticDoes) {
  StartOn("M05", "M05");
  Open("M05", CurrentModelContext());
  auto* dhcp = qobject_cast<QComboBox*>(Control("cmbDHCP"));
  // In the M05 form item 1 is "OFF", a fixed address, and it enables the address edits. Item 0,
  // "ON", disables them.
  dhcp->setCurrentIndex(1);  // "OFF"
  EXPECT_TRUE(Control("txtIP1")->isEnabled());
  dhcp->setCurrentIndex(0);  // "ON"
  EXPECT_FALSE(Control("txtGateway4")->isEnabled());
  // The M05 form is destroyed before the M06 form is opened on the same printer, so only one form
  // exists at a time.
  form_.reset();
  Open("M06", CurrentModelContext());
  dhcp = qobject_cast<QComboBox*>(Control("cmbDHCP"));
  // The M06 combo runs the other way round: item 0 is the static address that enables the edits,
  // and item 1 disables them.
  dhcp->setCurrentIndex(0);  // static address
  EXPECT_TRUE(Control("txtSubnet2")->isEnabled());
  dhcp->setCurrentIndex(1);
  EXPECT_FALSE(Control("txtSubnet2")->isEnabled());
}

TEST_F(ParamFormsM50M07Test, OnlyChineseHidesTheLanguageGroupOfM06ButNotOfM05) {
  // The emulator runs the M50 profile while the program lists the printer as M06. This is the
  // model name the "OnlyChinese" catalog list is checked against.
  StartOn("M50", "M06");
  Open("M06", CurrentModelContext());
  EXPECT_FALSE(Control("gpbLanguage")->isVisible());
  // Only the language group is hidden. The serial port group of the same form stays visible.
  EXPECT_TRUE(Control("gpbCOMPortSet")->isVisible());
  form_.reset();
  // The M05 form on a printer listed as M06 also hides the group, because the check is made on the
  // listed model and not on the form.
  Open("M05", CurrentModelContext());  // base name M06 is in "OnlyChinese"
  EXPECT_FALSE(Control("gpbLanguage")->isVisible());
  form_.reset();
  // With the catalog list replaced by ",M10,", M06 is no longer in it and the M05 form shows its
  // language group again.
  Open("M05", Changed(CurrentModelContext(), {{{"OnlyChinese", ",M10,"}}, {}, {}}));
  EXPECT_TRUE(Control("gpbLanguage")->isVisible());
}

TEST_F(ParamFormsM50M07Test, M15NoLanguageModelDisablesTheLanguageGroup) {
  StartOn("M150", "M15");
  // The trailing comma in "M15," is part of the group text. With M15 in the group, the language
  // group and both of its combos are disabled rather than hidden.
  Open("M15", Changed(CurrentModelContext(), {{}, {{"M15NoLanguageModels", "M15,"}}, {}}));
  EXPECT_FALSE(Control("gpbLanguage")->isEnabled());
  EXPECT_FALSE(Control("cmbCodepage")->isEnabled());
  EXPECT_FALSE(Control("cmbInternationalCharacter")->isEnabled());
  form_.reset();
  // Without the change, the program's own group does not disable the code page for M15.
  Open("M15", CurrentModelContext());
  EXPECT_TRUE(Control("cmbCodepage")->isEnabled());
}

TEST_F(ParamFormsM50M07Test, M17WithoutBluetoothDisablesTheBluetoothEdits) {
  StartOn("M17", "M17");
  // No context change: the program's own "M13WithBT" list does not make M17 Bluetooth-capable. The
  // M17Bluetooth round trip above makes it capable by giving ",M17,".
  Open("M17", CurrentModelContext());
  EXPECT_FALSE(static_cast<T_frmParaSet_M17*>(form_.get())->BluetoothCapable());
  EXPECT_FALSE(Control("txtBTName")->isEnabled());
  EXPECT_FALSE(Control("txtBTPWD")->isEnabled());
  EXPECT_FALSE(Control("chkSimplePairing")->isEnabled());
  // The paper judgement combo of this form offers two items, so index 2 would not exist here.
  EXPECT_EQ(qobject_cast<QComboBox*>(Control("cmbJudgePaperMode"))->count(), 2);
}

TEST_F(ParamFormsM50M07Test, M22WithoutFeaturesHidesBluetoothAndDisablesTheProtocol) {
  StartOn("M22", "M22");
  // With neither the Bluetooth list entry nor a command-language feature code, the Bluetooth group
  // is hidden and the protocol combo is disabled with nothing selected.
  Open("M22", CurrentModelContext());
  EXPECT_FALSE(Control("gpbBTSet")->isVisible());
  auto* protocol = qobject_cast<QComboBox*>(Control("cmbProtocolType"));
  EXPECT_FALSE(protocol->isEnabled());
  EXPECT_EQ(protocol->currentIndex(), -1);
  // The read-only support edit carries a language-file text in place of a protocol choice.
  EXPECT_EQ(Edit("txtSupport_ProtocolType")->text().toStdString(), LookupText("Lang_Pos_00010003_11"));
  EXPECT_TRUE(Edit("txtSupport_ProtocolType")->isReadOnly());
  // The label text is built from two language-file entries joined with nothing between them.
  EXPECT_EQ(qobject_cast<QLabel*>(Control("lblProtocolType"))->text().toStdString(),
            LookupText("Lang_All_00210004_12") + LookupText("Lang_All_00010002_11"));
  EXPECT_EQ(qobject_cast<QLabel*>(Control("lblStopPrint1"))->text().toStdString(),
            LookupText("FormParaSet_M02_lblStopPrint1"));
}

TEST_F(ParamFormsM50M07Test, M22FixedListModelOffersItsTwoLanguages) {
  StartOn("M22", "M22");
  // The fixed-list group names M22 and the one feature code is granted. Together they give a
  // protocol combo of exactly two entries.
  Open("M22", Changed(CurrentModelContext(),
                      {{}, {{"M22FixedProtocolListModels", ",M22,"}}, {"0142030002"}}));
  auto* protocol = qobject_cast<QComboBox*>(Control("cmbProtocolType"));
  ASSERT_EQ(protocol->count(), 2);
  // The two entries are offered in this order, 15 before 14, and index 1 is selected because byte
  // 61 reads 1.
  EXPECT_EQ(protocol->itemText(0).toStdString(), LookupText("Lang_All_00010006_15"));
  EXPECT_EQ(protocol->itemText(1).toStdString(), LookupText("Lang_All_00010006_14"));
  EXPECT_TRUE(protocol->isEnabled());
  EXPECT_EQ(protocol->currentIndex(), 1);  // byte 61 = 1
  EXPECT_EQ(Edit("txtSupport_ProtocolType")->text().toStdString(), LookupText("Lang_Pos_00010004_11"));
}

// --- Bluetooth PIN check and the restart after a write (M17, M19) ---

struct PinCase {
  // Test name suffix, taken by the name generator below and by PrintTo.
  const char* name;
  const char* form;
  const char* profile;
  // Model name the program is given for the printer. M19 needs "M19 BT" to be Bluetooth-capable.
  const char* listed;
  // Context changes applied with Changed before the form opens.
  ContextChanges context;
};

// Makes googletest print a failing parameter by its name rather than by the bytes of the struct.
void PrintTo(const PinCase& c, std::ostream* os) { *os << c.name; }

class M50M07BluetoothPin : public ParamFormsM50M07Test, public ::testing::WithParamInterface<PinCase> {};

TEST_P(M50M07BluetoothPin, ShortPinIsRefusedThenAGoodOneIsWrittenAndThePrinterRestarted) {
  const PinCase& c = GetParam();
  StartOn(c.profile, c.listed);
  Open(c.form, Changed(CurrentModelContext(), c.context));
  ASSERT_TRUE(form_->BlockWasRead());
  // Three digits padded with spaces. The form refuses this PIN as too short, so the spaces do not
  // make up the length.
  Edit("txtBTPWD")->setText(" 123 ");
  SetButton()->click();
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries().back().text, LookupText("_Err_BTPWD_Len"));
  // After a refusal the form stays open for a corrected value, and neither a block write nor a
  // printer reset has reached the emulator.
  EXPECT_TRUE(form_->isVisible());
  EXPECT_EQ(CountOf("block-write"), 0u);
  // The test expects Position to return −1 when the journal holds no such entry.
  EXPECT_EQ(Position("do", "reset_printer"), -1);

  // Four digits pass the length check. Set then writes the block and asks for a restart.
  Edit("txtBTPWD")->setText("4321");
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  // The restart is a separate "do" command sent after the write, so the test waits for both before
  // comparing journal positions.
  ASSERT_TRUE(emulator_->WaitForCommand("do").has_value());
  const long written = Position("block-write");
  const long reset = Position("do", "reset_printer");
  EXPECT_GE(reset, 0);
  // The reset must come later in the journal than the block write, so the printer restarts with
  // the new block.
  EXPECT_GT(reset, written);
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Information);
  // After the success prompt the form closes.
  EXPECT_FALSE(form_->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, M50M07BluetoothPin,
    ::testing::Values(PinCase{"M17", "M17", "M17", "M17", {{{"M13WithBT", ",M17,"}}, {}, {}}},
                      PinCase{"M19", "M19", "M19", "M19 BT", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParamFormsM50M07Test, M19BluetoothEditsTakeOnlyTheirCharacters) {
  StartOn("M19", "M19 BT");
  Open("M19", CurrentModelContext());
  auto* name = Edit("txtBTName");
  auto* pin = Edit("txtBTPWD");
  name->clear();
  pin->clear();
  // Each key goes to both edits. The name keeps "A", "b", "~" and "7" and drops the space, while
  // the PIN keeps only the digit "7".
  for (const char* key : {"A", " ", "b", "~", "7"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(name, &press);
    QApplication::sendEvent(pin, &press);
  }
  EXPECT_EQ(name->text(), "Ab~7");
  EXPECT_EQ(pin->text(), "7");
  // Typing stops at nine name characters and four PIN digits.
  for (const char* key : {"C", "D", "E", "F", "G", "H", "I"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(name, &press);
  }
  // The PIN holds "7", so 1, 2 and 3 make four digits and the "4" is dropped.
  for (const char* key : {"1", "2", "3", "4"}) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(pin, &press);
  }
  EXPECT_EQ(name->text(), "Ab~7CDEFG");
  EXPECT_EQ(pin->text(), "7123");
}

TEST_F(ParamFormsM50M07Test, M19ProtocolIsChangeableOnlyForItsList) {
  StartOn("M19", "M19");
  Open("M19", CurrentModelContext());
  // By default M19 may change its protocol, while its Bluetooth edits stay disabled because the
  // model is listed as plain "M19".
  EXPECT_TRUE(Control("cmbProtocolType")->isEnabled());
  EXPECT_FALSE(Control("txtBTName")->isEnabled());
  form_.reset();
  // Replacing the catalog list with ",M39," leaves M19 out of it, and the protocol combo is
  // disabled.
  Open("M19", Changed(CurrentModelContext(), {{{"M19_ParameterSetting_WithProtocol", ",M39,"}}, {}, {}}));
  EXPECT_FALSE(Control("cmbProtocolType")->isEnabled());
}

// --- M07 voltage ---

TEST_F(ParamFormsM50M07Test, M07VoltageAboveTheRangeIsCorrectedTo33AndStoredAs4096) {
  StartOn("M07", "M07");
  Open("M07", CurrentModelContext());
  auto* voltage = Edit("txtVoltageBetweenLabelGap");
  // Four characters are refused as a whole, so the edit keeps "1", the value read from the block.
  UserTypes(voltage, "3.55");  // at most three characters are typed
  EXPECT_EQ(voltage->text(), "1");
  UserTypes(voltage, "3.5");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(voltage, &out);
  // 3.5 is above the range and is held at 3.3 when focus leaves the edit.
  EXPECT_EQ(voltage->text(), "3.3");
  qobject_cast<QComboBox*>(Control("cmbJudgePaperMode"))->setCurrentIndex(0);  // "Auto"
  SetButton()->click();
  // The voltage 3.3 is written as 4096, 0x1000, stored low byte first: 00 at byte 62 and 10 at
  // byte 63.
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  EXPECT_EQ(StoredByte(62), 0x00);
  EXPECT_EQ(StoredByte(63), 0x10);
  // "Auto" stores 0 both at byte 59 and at the paper type at byte 58.
  EXPECT_EQ(StoredByte(59), 0);
  EXPECT_EQ(StoredByte(58), 0);
}

TEST_F(ParamFormsM50M07Test, M07VoltageTypedAboveTheRangeIsHeldAtTheTopWhenSetDirectly) {
  StartOn("M07", "M07");
  Open("M07", CurrentModelContext());
  // The text goes in with setText, so no focus-out correction runs before Set.
  Edit("txtVoltageBetweenLabelGap")->setText("9");  // no focus change before Set
  SetButton()->click();
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  // Even without the edit's correction, the value written is held at the top of the range: 9 is
  // stored as 4096.
  EXPECT_EQ(StoredByte(62) | (StoredByte(63) << 8), 4096);
}

// The printer may have been switched to another command family since it was selected: the M07
// form asks again before it reads (M07 is an ESC model in the protocol lists).
TEST_F(ParamFormsM50M07Test, M07DeterminesTheCommandFamilyAgainBeforeReading) {
  StartOn("M07", "M07");
  // The program's command family is set to 1 before the form opens, so a change back to 0 can only
  // come from the form asking the printer again.
  Module().ProtocolCode = 1;
  Open("M07", CurrentModelContext());
  EXPECT_EQ(Module().ProtocolCode, 0);
  EXPECT_TRUE(form_->BlockWasRead());
  // The same family code is set before the M05 form opens. Here it stays 1, because that form
  // reads with the family it finds.
  Module().ProtocolCode = 1;
  form_.reset();
  Open("M05", CurrentModelContext());  // the M50 forms use the family as it is
  EXPECT_EQ(Module().ProtocolCode, 1);
}

TEST_F(ParamFormsM50M07Test, OnlyChineseHidesTheM07LanguageGroup) {
  StartOn("M07", "M07");
  // With M07 in the "OnlyChinese" list, only the language group is hidden and the printer
  // configuration group remains.
  Open("M07", Changed(CurrentModelContext(), {{{"OnlyChinese", ",M07,"}}, {}, {}}));
  EXPECT_FALSE(Control("gpbLanguage")->isVisible());
  EXPECT_TRUE(Control("gpbPrinterConfig")->isVisible());
}

// --- Read failures: the form closes by its timer and never writes ---

class M50M07ReadFailure : public ParamFormsM50M07Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(M50M07ReadFailure, BadChecksumClosesTheFormWithoutWriting) {
  const std::string form = GetParam();
  // Emulator profile and listed model for each form name. Every value given to the suite below has
  // an entry, so at() finds each one.
  const std::map<std::string, std::pair<std::string, std::string>> printers = {
      {"M05", {"M05", "M05"}}, {"M17", {"M17", "M17"}}, {"M22", {"M22", "M22"}},
      {"M07", {"M07", "M07"}}, {"M19", {"M19", "M19 BT"}}};
  StartOn(printers.at(form).first, printers.at(form).second);
  // The emulator answers the block read with a bad checksum, so the form has no block it could
  // write back.
  emulator_->AddFault(*emu::ParseFault("bad-checksum@block-read"));
  Open(form, CurrentModelContext());
  EXPECT_FALSE(form_->BlockWasRead());
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries().back().text, LookupText("_Err_CheckSum"));
  EXPECT_FALSE(SetButton()->isEnabled());
  // btnSetClick is called directly, passing the disabled button, to show that no write follows
  // even then.
  form_->btnSetClick();
  EXPECT_TRUE(WaitUntilClosed());
  EXPECT_EQ(CountOf("block-write"), 0u);
  // No restart is requested either, including by the Bluetooth forms that restart after a write.
  EXPECT_EQ(Position("do", "reset_printer"), -1);
}

// No name generator is given, so googletest names these cases by their index.
INSTANTIATE_TEST_SUITE_P(Forms, M50M07ReadFailure, ::testing::Values("M05", "M17", "M22", "M07", "M19"));

// --- The main window's parameter button opens the model's form ---

struct ButtonCase {
  const char* profile;
  const char* listed;
  const char* formClass;
  // Offset of the density byte in the block. Both models keep it at 34.
  std::size_t densityByte;
};

class M50M07ParameterButton : public ParamFormsM50M07Test, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(M50M07ParameterButton, OpensTheModelsFormAndSetReachesThePrinter) {
  const ButtonCase& c = GetParam();
  StartOn(c.profile, c.listed);
  std::string opened;
  // Runs when the modal form appears: it records the form's object name, picks density item 3 and
  // presses Set. If a control is not found its step is skipped, and the block-write wait below
  // then fails.
  WhenModalFormReady act([&](QWidget* modal) {
    opened = modal->objectName().toStdString();
    if (auto* density = modal->findChild<QComboBox*>("cmbDensity")) density->setCurrentIndex(3);
    if (auto* set = modal->findChild<QPushButton*>("btnSet")) set->click();
  });
  Button("btnParameterSetting")->click();
  // The object name of the opened form must equal its class name, which shows the button chose the
  // form matching the listed model.
  EXPECT_EQ(opened, c.formClass);
  ASSERT_TRUE(emulator_->WaitForCommand("block-write").has_value());
  // For these forms, density item 3 is stored as the value 3.
  EXPECT_EQ(StoredByte(c.densityByte), 3);
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Information);
}

INSTANTIATE_TEST_SUITE_P(Models, M50M07ParameterButton,
                         ::testing::Values(ButtonCase{"M05", "M05", "T_frmParaSet_M05", 34},
                                           ButtonCase{"M07", "M07", "T_frmParaSet_M07", 34}),
                         [](const auto& info) { return std::string(info.param.listed); });

}  // namespace
}  // namespace tarq
