// The printer entry dialog driven for real (offscreen).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include "app/FormPrinterManage_Label.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "language/TextTable.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"
#include "ui/LanguageFont.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;

// Drives the printer entry dialog with recorded prompts and fake services. ports_, createResult_
// and openResult_ let each test choose which ports exist and whether creating or opening a printer
// fails.
class PrinterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    Module().FilesFolder = folder_.Files();
    Module().LanguageFileName = "UtilityForLabelLanguage.ini";
    Module().LanguageId = "1033";
    // Add mode selects the first model here, which is why a saved new entry starts with "M02". The
    // three names are all that the name combo offers in add mode, as the kept-name test checks by
    // counting 3.
    Module().ModelNameList = std::make_unique<std::vector<std::string>>(
        std::vector<std::string>{"M02", "M14 BT", "M50"});
    TempProgramFolder::Write(folder_.Files() + "UtilityForLabelLanguage.ini",
                             "[1033]\r\n_MSG_Title_Message=Message\r\n_MSG_Title_Error=Error\r\n"
                             "_ConnectOK=Connected\r\n_Err_OpenPort=Cannot open the port\r\n"
                             "_Err_CreatePrinter=Cannot create the printer\r\n"
                             "Lang_All_00010014_11=Please choose {0}\r\n"
                             "Lang_All_00210372_11=Tool version\r\n"
                             "FormPrinterManage_lblPrinterName=Printer model:\r\n"
                             "FormPrinterManage_MSGNoSerialPort=Choose a serial port\r\n"
                             "FormPrinterManage_MSGBadSerialPort=Not a serial port\r\n"
                             "FormPrinterManage_MSGNoParallelPort=Choose a parallel port\r\n"
                             "FormPrinterManage_MSGBadAddress=Bad address\r\n"
                             "FormPrinterManage_MSGBadPort=Bad port\r\n"
                             "_Err_SavePrinterList=Not saved\r\n");
    // The lines of the language file written above are the exact prompt texts that the tests
    // compare against.
    LoadTextTable();
  }

  // Each model gets two tool versions, with captions "<model> first" and "<model> second".
  // PreselectFirstVersion returns false and DefaultToolVersionId is "V2", so the second version is
  // preselected and saved entries end in "V2".
  PrinterDialogServices Services() {
    PrinterDialogServices s;
    s.ToolVersions = [](const std::string& model) {
      return std::vector<ToolVersionEntry>{{"V1", model + " first", "first generation"},
                                           {"V2", model + " second", "second generation"}};
    };
    s.PreselectFirstVersion = [](const std::string&) { return false; };
    s.DefaultToolVersionId = "V2";
    // rfind(prefix, 0) == 0 is a starts-with test. For example, the prefix "COM" applied to
    // {"COM1:", "COM3:", "LPT1:"} yields the first two entries, and "LPT" yields "LPT1:".
    s.Ports = [this](const std::string& prefix, std::string*) {
      std::vector<std::string> out;
      for (const auto& p : ports_) {
        if (p.rfind(prefix, 0) == 0) out.push_back(p);
      }
      return out;
    };
    // The create and open services record their calls and return the fixture's results. A nonzero
    // result shows up after a colon in the prompt, as in "Cannot open the port:5".
    s.CreateLibraryPrinter = [this](const std::string& model) {
      calls_.push_back("create " + model);
      return createResult_;
    };
    s.OpenTspl = [this](const std::string& port) {
      calls_.push_back("open " + port);
      return openResult_;
    };
    s.CloseTspl = [this](const std::string& port) { calls_.push_back("close " + port); };
    return s;
  }

  // A missing control is reported by its name as a failed expectation, and null is returned.
  template <typename T = QPushButton>
  T* Find(T_frmPrinterManage_Label& dialog, const char* name) {
    auto* control = dialog.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // activated is emitted by hand because setCurrentIndex alone does not emit it, so the dialog's
  // handler for a user's choice runs.
  static void Choose(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(combo->findText(text));
    emit combo->activated(combo->currentIndex());
  }
  // The text of the last prompt, or "(none)".
  std::string LastPrompt() const {
    return prompt_->Entries().empty() ? "(none)" : prompt_->Entries().back().text;
  }
  // Reads the saved list so tests can compare its exact bytes, including the \r\n line ends.
  std::string ListFile() const { return TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"); }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  // These are the ports reported as present. Tests clear the list to simulate a machine with no
  // ports.
  std::vector<std::string> ports_ = {"COM1:", "COM3:", "LPT1:"};
  std::vector<std::string> calls_;
  int createResult_ = 0;
  int openResult_ = 0;
};

// Choosing COM fills the serial list from Ports("COM"), preselects its first entry and preselects
// the highest baud rate.
TEST_F(PrinterDialogTest, AddOnASerialPortPreselectsTheFirstPortAndTheFastestRate) {
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "COM");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbSerialList")->currentText(), "COM1:");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbBaudrate")->currentText(), "115200");
  EXPECT_TRUE(Find<QWidget>(dialog, "pnlSerial")->isVisible());
  EXPECT_FALSE(Find<QWidget>(dialog, "pnlUSB")->isVisible());
  // The default tool version is preselected.
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrtVerOfTool")->currentText(), "M02 second");
  EXPECT_EQ(Find<QPlainTextEdit>(dialog, "mmolPrtVerOfTool")->toPlainText(), "second generation");
  // "|" separates the fields of a list line, so the notes are saved with "¦" in its place.
  Find<QLineEdit>(dialog, "edtNotes")->setText("shelf|3");
  Find(dialog, "btnOK")->click();
  EXPECT_TRUE(dialog.Saved());
  // The fields of a list line are model|kind|port string|notes|tool version id. A serial port
  // string is the port without its colon, followed by ",BAUDRATE_" and the rate.
  EXPECT_EQ(ListFile(), "M02|COM|COM1,BAUDRATE_115200|shelf¦3|V2\r\n");
}

TEST_F(PrinterDialogTest, ModifyPreselectsTheStoredPortsAndKeepsThem) {
  TempProgramFolder::Write(folder_.Files() + "PrinterList.txt",
                           "M02|USB|USB||V1\r\nM50|LPT|LPT1|n|V1\r\nM14 BT|NET|NET,10.0.0.7|x|V2\r\n");
  T_frmPrinterManage_Label dialog(Services());
  // The kind is passed in lower case yet shown as "LPT", and the stored "LPT1" is shown as the
  // listed "LPT1:".
  dialog.SetModifyMode(1, "M50", "lpt", "LPT1", "n", "V1");
  dialog.show();
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPortType")->currentText(), "LPT");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbParallel")->currentText(), "LPT1:");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrtVerOfTool")->currentText(), "M50 first");
  dialog.hide();

  // The same dialog object is used again for another row after hiding.
  dialog.SetModifyMode(2, "M14 BT", "NET", "NET,10.0.0.7", "x", "V2");
  dialog.show();
  EXPECT_EQ(Find<QLineEdit>(dialog, "txtIPAddress")->text(), "10.0.0.7");
  Find(dialog, "btnOK")->click();
  // Saving row 2 unchanged leaves the whole file byte for byte the same, with the other rows
  // untouched.
  EXPECT_EQ(ListFile(), "M02|USB|USB||V1\r\nM50|LPT|LPT1|n|V1\r\nM14 BT|NET|NET,10.0.0.7|x|V2\r\n");
}

TEST_F(PrinterDialogTest, ModifyOfAStoredSerialPortSelectsPortAndRate) {
  T_frmPrinterManage_Label dialog(Services());
  // The lower-case "com3" selects "COM3:". The unknown version "V9" does not stop the dialog from
  // showing.
  dialog.SetModifyMode(0, "Gone Model", "COM", "com3,BAUDRATE_19200", "", "V9");
  dialog.show();
  // A name no longer offered stays the printer's name.
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrinterName")->currentText(), "Gone Model");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbSerialList")->currentText(), "COM3:");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbBaudrate")->currentText(), "19200");
  // The port string is built from the current widgets: port COM3 plus rate 19200 gives
  // "COM3,BAUDRATE_19200".
  EXPECT_EQ(dialog.ComposePortString("COM"), "COM3,BAUDRATE_19200");
}

TEST_F(PrinterDialogTest, NetworkWithAnEmptiedAddressIsRefused) {
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "NET");
  // A new network printer starts with this address filled in. Clearing it must be refused on OK,
  // and no list file is written.
  EXPECT_EQ(Find<QLineEdit>(dialog, "txtIPAddress")->text(), "192.168.1.100");
  Find<QLineEdit>(dialog, "txtIPAddress")->clear();
  Find(dialog, "btnOK")->click();
  EXPECT_FALSE(dialog.Saved());
  EXPECT_EQ(LastPrompt(), "Bad address");
  EXPECT_FALSE(std::filesystem::exists(folder_.Files() + "PrinterList.txt"));
}

TEST_F(PrinterDialogTest, NoToolVersionChosenSavesNothing) {
  auto services = Services();
  // "none" matches neither V1 nor V2, and the first version is not preselected, so no version is
  // chosen.
  services.DefaultToolVersionId = "none";
  T_frmPrinterManage_Label dialog(services);
  dialog.SetAddMode();
  dialog.show();
  Find(dialog, "btnOK")->click();
  EXPECT_FALSE(dialog.Saved());
  EXPECT_TRUE(dialog.isVisible());
  // The prompt is "Please choose {0}" with {0} replaced by the "Tool version" text.
  EXPECT_EQ(LastPrompt(), "Please choose Tool version");
  EXPECT_FALSE(std::filesystem::exists(folder_.Files() + "PrinterList.txt"));
}

TEST_F(PrinterDialogTest, NoPortsAtAllIsReported) {
  ports_.clear();
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "LPT");
  // This text is not among the language lines written in SetUp.
  EXPECT_EQ(LastPrompt(), "no ports present !");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbParallel")->count(), 0);
}

// The sequence on success is create, open, close. An open result of 5 is reported as an error,
// just like any other nonzero code. A failed create (-6) stops before any port is opened. The
// connection test never saves the entry.
TEST_F(PrinterDialogTest, ConnectionTestCreatesOpensAndCloses) {
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Find(dialog, "btnConnectTest")->click();
  EXPECT_EQ(calls_, (std::vector<std::string>{"create M30", "open USB", "close USB"}));
  EXPECT_EQ(LastPrompt(), "Connected");
  calls_.clear();
  openResult_ = 5;
  Find(dialog, "btnConnectTest")->click();
  EXPECT_EQ(LastPrompt(), "Cannot open the port:5");
  calls_.clear();
  createResult_ = -6;
  Find(dialog, "btnConnectTest")->click();
  EXPECT_EQ(calls_, std::vector<std::string>{"create M30"});
  EXPECT_EQ(LastPrompt(), "Cannot create the printer:-6");
  EXPECT_FALSE(dialog.Saved());
}

TEST_F(PrinterDialogTest, HiddenConnectionTestSpreadsTheOtherButtons) {
  auto services = Services();
  services.HideConnectionTest = [] { return true; };
  T_frmPrinterManage_Label dialog(services);
  dialog.SetAddMode();
  dialog.show();
  auto* ok = Find(dialog, "btnOK");
  auto* close = Find(dialog, "btnClose");
  EXPECT_FALSE(Find(dialog, "btnConnectTest")->isVisible());
  const int panel = Find<QWidget>(dialog, "pnlTool")->width();
  // The buttons are spread with three equal gaps: before OK, between the two buttons, and after
  // Close. For example, a 300-pixel panel with two 80-pixel buttons gives (300 - 160) / 3 = 46, so
  // OK sits at x 46 and Close at x 172.
  const int gap = (panel - ok->width() - close->width()) / 3;
  EXPECT_EQ(ok->x(), gap);
  EXPECT_EQ(close->x(), ok->x() + ok->width() + gap);
  close->click();
  EXPECT_FALSE(dialog.Saved());
}

TEST_F(PrinterDialogTest, LabelsShowTheirWholeTextAfterTheMainWindowFontPass) {
  // The dialog is a child of the main window, whose font pass sizes every label to its text;
  // at that time the dialog's labels are still empty.
  QWidget owner;
  T_frmPrinterManage_Label dialog(Services(), &owner);
  // The font pass runs before SetAddMode loads the texts. The check below shows that the label is
  // widened to at least its size hint once its text arrives.
  ApplyLanguageFont(&owner);
  dialog.SetAddMode();
  dialog.show();
  auto* label = Find<QLabel>(dialog, "lblPrinterName");
  EXPECT_EQ(label->text(), "Printer model:");
  EXPECT_GE(label->width(), label->sizeHint().width());
}

// --- Stored ports and names that are not offered now are kept ---

struct KeptPortCase {
  // kind is the port type, stored is the port string in the list file, and shown is what the port
  // combo must display.
  const char* kind;
  const char* stored;
  const char* shown;
};

class KeptPortTest : public PrinterDialogTest, public ::testing::WithParamInterface<KeptPortCase> {};

// None of these stored ports is among ports_, so the combo must show an entry for the stored port.
// OK must then save the line unchanged.
TEST_P(KeptPortTest, ModifyKeepsAPortThatIsNotDetectedNow) {
  const auto& c = GetParam();
  TempProgramFolder::Write(folder_.Files() + "PrinterList.txt",
                           std::string("M50|") + c.kind + "|" + c.stored + "|n|V1\r\n");
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetModifyMode(0, "M50", c.kind, c.stored, "n", "V1");
  dialog.show();
  // COM cases check the serial list and the LPT case checks the parallel list.
  const char* list = std::string(c.kind) == "COM" ? "cmbSerialList" : "cmbParallel";
  EXPECT_EQ(Find<QComboBox>(dialog, list)->currentText(), c.shown);
  Find(dialog, "btnOK")->click();
  EXPECT_TRUE(dialog.Saved());
  EXPECT_EQ(ListFile(), std::string("M50|") + c.kind + "|" + c.stored + "|n|V1\r\n");
}

// Device names other than COMn keep their "COM-" form, and the shown form only adds a colon.
// "COM7" and "LPT3" are kept even though only COM1, COM3 and LPT1 are present.
INSTANTIATE_TEST_SUITE_P(
    Ports, KeptPortTest,
    ::testing::Values(KeptPortCase{"COM", "COM-ttyUSB5,BAUDRATE_9600", "COM-ttyUSB5:"},
                      KeptPortCase{"COM", "COM-ttyAMA0,BAUDRATE_115200", "COM-ttyAMA0:"},
                      KeptPortCase{"COM", "COM-rfcomm0,BAUDRATE_9600", "COM-rfcomm0:"},
                      KeptPortCase{"COM", "COM-/dev/pts/7,BAUDRATE_19200", "COM-/dev/pts/7:"},
                      KeptPortCase{"COM", "COM7,BAUDRATE_4800", "COM7:"},
                      KeptPortCase{"LPT", "LPT3", "LPT3:"}));

// After SetAddMode the name combo holds exactly the three listed models, so the kept "Old M9" is
// offered only for its own printer.
TEST_F(PrinterDialogTest, ModifyOfAModelNoLongerOfferedKeepsTheName) {
  TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", "Old M9|USB|USB|n|V1\r\n");
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetModifyMode(0, "Old M9", "USB", "USB", "n", "V1");
  dialog.show();
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrinterName")->currentText(), "Old M9");
  Find(dialog, "btnOK")->click();
  EXPECT_EQ(ListFile(), "Old M9|USB|USB|n|V1\r\n");
  // The kept name is only for that printer: adding offers the model list alone.
  dialog.SetAddMode();
  dialog.show();
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrinterName")->count(), 3);
}

TEST_F(PrinterDialogTest, WithoutPortsASerialPrinterNeedsATypedDevice) {
  ports_.clear();
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "COM");
  EXPECT_EQ(LastPrompt(), "no ports present !");
  Find(dialog, "btnOK")->click();
  EXPECT_FALSE(dialog.Saved());
  EXPECT_EQ(LastPrompt(), "Choose a serial port");
  EXPECT_FALSE(std::filesystem::exists(folder_.Files() + "PrinterList.txt"));

  auto* serial = Find<QComboBox>(dialog, "cmbSerialList");
  // With no ports found, the serial combo is editable, so a device can be typed. A typed
  // "/dev/ttyAMA0" is saved as "COM-/dev/ttyAMA0".
  ASSERT_TRUE(serial->isEditable());
  serial->setEditText("/dev/ttyAMA0");
  Choose(Find<QComboBox>(dialog, "cmbBaudrate"), "115200");
  Find(dialog, "btnOK")->click();
  EXPECT_TRUE(dialog.Saved());
  EXPECT_EQ(ListFile(), "M02|COM|COM-/dev/ttyAMA0,BAUDRATE_115200||V2\r\n");
}

struct TypedPortCase {
  const char* typed;
  // A case is refused when portString is empty.
  const char* portString;  // empty: refused
};

class TypedPortTest : public PrinterDialogTest, public ::testing::WithParamInterface<TypedPortCase> {};

// Whatever is typed in the serial combo is turned into a port string on OK, or refused with "Not a
// serial port".
TEST_P(TypedPortTest, TypedSerialDeviceBecomesAPortString) {
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "COM");
  Find<QComboBox>(dialog, "cmbSerialList")->setEditText(GetParam().typed);
  Find(dialog, "btnOK")->click();
  const std::string expected = GetParam().portString;
  if (expected.empty()) {
    EXPECT_FALSE(dialog.Saved());
    EXPECT_EQ(LastPrompt(), "Not a serial port");
  } else {
    EXPECT_EQ(ListFile(), "M02|COM|" + expected + ",BAUDRATE_115200||V2\r\n");
  }
}

// Surrounding spaces are trimmed and a trailing colon is dropped. A bare device name gets "COM-"
// in front. "COMX" and a text that already carries a baud rate are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedPortTest,
    ::testing::Values(TypedPortCase{"ttyUSB3", "COM-ttyUSB3"}, TypedPortCase{" rfcomm0 ", "COM-rfcomm0"},
                      TypedPortCase{"COM3:", "COM3"}, TypedPortCase{"COM-ttyACM1:", "COM-ttyACM1"},
                      // a path of its own colons keeps them
                      TypedPortCase{"/dev/serial/by-path/pci-0:1.0", "COM-/dev/serial/by-path/pci-0:1.0"},
                      TypedPortCase{"COMX", ""}, TypedPortCase{"ttyUSB0,BAUDRATE_9600", ""}));

TEST_F(PrinterDialogTest, WithoutParallelPortsNothingIsSaved) {
  ports_.clear();
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "LPT");
  Find(dialog, "btnOK")->click();
  EXPECT_FALSE(dialog.Saved());
  EXPECT_EQ(LastPrompt(), "Choose a parallel port");
  EXPECT_FALSE(std::filesystem::exists(folder_.Files() + "PrinterList.txt"));
}

// --- Showing again does not wipe what was typed ---

TEST_F(PrinterDialogTest, RestoringTheWindowKeepsWhatWasTyped) {
  // Neither a show event nor hide-and-show clears what was typed. Only reject ends the opening,
  // after which the dialog starts afresh: USB and empty notes.
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "NET");
  Find<QLineEdit>(dialog, "txtIPAddress")->setText("10.0.0.9");
  Find<QLineEdit>(dialog, "edtNotes")->setText("typed");
  Choose(Find<QComboBox>(dialog, "cmbPrinterName"), "M50");

  // The show event of a window restored from minimised, and a hide and show.
  QShowEvent restored;
  // The show event is sent directly, as a restore from minimised delivers it, without a hide
  // first.
  QApplication::sendEvent(&dialog, &restored);
  dialog.hide();
  dialog.show();
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPortType")->currentText(), "NET");
  EXPECT_EQ(Find<QLineEdit>(dialog, "txtIPAddress")->text(), "10.0.0.9");
  EXPECT_EQ(Find<QLineEdit>(dialog, "edtNotes")->text(), "typed");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrinterName")->currentText(), "M50");

  // A new opening (the dialog lives for the whole run) starts afresh.
  dialog.reject();
  dialog.SetAddMode();
  dialog.show();
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPortType")->currentText(), "USB");
  EXPECT_EQ(Find<QLineEdit>(dialog, "edtNotes")->text(), "");
  // Closing alone also ends the opening.
  Find<QLineEdit>(dialog, "edtNotes")->setText("again");
  // Here the dialog is shown again without SetAddMode, yet the notes are still cleared. So the
  // reset is tied to the rejected opening and not only to SetAddMode.
  dialog.reject();
  dialog.show();
  EXPECT_EQ(Find<QLineEdit>(dialog, "edtNotes")->text(), "");
}

// --- The network address is checked before saving ---

struct AddressCase {
  const char* address;
  NetworkAddressProblem problem;
};

// CheckNetworkAddress is a free function, so these cases need no dialog or fixture.
class NetworkAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(NetworkAddressTest, IsCheckedAsIPv4OrHostNameWithAnOptionalPort) {
  EXPECT_EQ(CheckNetworkAddress(GetParam().address), GetParam().problem) << GetParam().address;
}

// A leading-zero octet, a trailing dot after IPv4, and an all-digit last label are refused, but a
// trailing dot after a name is allowed. A label may start with a digit. Underscores, spaces,
// leading or trailing hyphens, empty labels and IPv6 are refused. A port must be digits only, from
// 1 to 65535.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkAddressTest,
    ::testing::Values(
        AddressCase{"192.168.1.100", NetworkAddressProblem::None},
        AddressCase{"127.0.0.1:9101", NetworkAddressProblem::None},
        AddressCase{"0.0.0.0", NetworkAddressProblem::None},
        AddressCase{"printer-1.shop.example", NetworkAddressProblem::None},
        AddressCase{"printer-1.shop.example.", NetworkAddressProblem::None},
        AddressCase{"Label3:65535", NetworkAddressProblem::None},
        AddressCase{"3com.example", NetworkAddressProblem::None},
        AddressCase{"", NetworkAddressProblem::BadHost},
        AddressCase{"999.1.1.1", NetworkAddressProblem::BadHost},
        AddressCase{"10.0.0", NetworkAddressProblem::BadHost},
        AddressCase{"10.0.0.1.", NetworkAddressProblem::BadHost},
        AddressCase{"010.0.0.1", NetworkAddressProblem::BadHost},
        AddressCase{"-printer.example", NetworkAddressProblem::BadHost},
        AddressCase{"printer-.example", NetworkAddressProblem::BadHost},
        AddressCase{"a..b", NetworkAddressProblem::BadHost},
        AddressCase{"host_name", NetworkAddressProblem::BadHost},
        AddressCase{"two words", NetworkAddressProblem::BadHost},
        AddressCase{"example.123", NetworkAddressProblem::BadHost},
        AddressCase{"::1", NetworkAddressProblem::BadHost},
        AddressCase{":9100", NetworkAddressProblem::BadHost},
        AddressCase{"10.0.0.5:99999", NetworkAddressProblem::BadPort},
        AddressCase{"10.0.0.5:0", NetworkAddressProblem::BadPort},
        AddressCase{"10.0.0.5:", NetworkAddressProblem::BadPort},
        AddressCase{"10.0.0.5:91a", NetworkAddressProblem::BadPort},
        AddressCase{"10.0.0.5:-1", NetworkAddressProblem::BadPort}));

// A label may be at most 63 characters and a whole name at most 253. A 64-character label or a
// 254-character name gives BadHost.
TEST(NetworkAddressLimitsTest, LabelAndNameLengths) {
  const std::string label63(63, 'a');
  EXPECT_EQ(CheckNetworkAddress(label63 + ".example"), NetworkAddressProblem::None);
  EXPECT_EQ(CheckNetworkAddress(label63 + "a.example"), NetworkAddressProblem::BadHost);
  // 3 × 63 letters + 3 dots + 61 letters = 253 characters.
  std::string name = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');  // 253
  EXPECT_EQ(CheckNetworkAddress(name), NetworkAddressProblem::None);
  EXPECT_EQ(CheckNetworkAddress(name + "b"), NetworkAddressProblem::BadHost);
}

TEST_F(PrinterDialogTest, InvalidAddressOrPortIsRefusedBeforeSaving) {
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "NET");
  auto* address = Find<QLineEdit>(dialog, "txtIPAddress");
  // Each bad address must be refused on OK with its own message. The connection test must not call
  // any service for it either, which leaves calls_ empty.
  for (auto [typed, message] : {std::pair{"999.1.1.1", "Bad address"}, {"10.0.0.5:99999", "Bad port"}}) {
    address->setText(typed);
    Find(dialog, "btnOK")->click();
    EXPECT_FALSE(dialog.Saved()) << typed;
    EXPECT_EQ(LastPrompt(), message) << typed;
    // The connection test is not tried with it either.
    Find(dialog, "btnConnectTest")->click();
    EXPECT_TRUE(calls_.empty()) << typed;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.Files() + "PrinterList.txt"));
  // A valid host name with a port is saved after the "NET," prefix.
  address->setText("printer-2.example:9101");
  Find(dialog, "btnOK")->click();
  EXPECT_TRUE(dialog.Saved());
  EXPECT_EQ(ListFile(), "M02|NET|NET,printer-2.example:9101||V2\r\n");
}

// --- A failed write names the reason ---

TEST_F(PrinterDialogTest, FailedWriteShowsTheReason) {
  std::filesystem::create_directories(folder_.Files() + "PrinterList.txt");  // a folder in its place
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  // The save must fail because a directory occupies the file's path. The error prompt ends with
  // the path and the system's message for that failure.
  Find(dialog, "btnOK")->click();
  EXPECT_FALSE(dialog.Saved());
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  // Only the end of the prompt text is fixed by this check.
  EXPECT_THAT(LastPrompt(),
              ::testing::EndsWith(folder_.Files() + "PrinterList.txt: Is a directory"));
}

}  // namespace
}  // namespace tarq
