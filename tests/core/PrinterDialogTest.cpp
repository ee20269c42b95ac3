// The printer entry dialog driven for real (offscreen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "FormPrinterManage_Label.h"
#include "LanguageFont.h"
#include "Prompt.h"
#include "TempProgramFolder.h"
#include "TextTable.h"
#include "mdlGlobalVar.h"

namespace tarq {
namespace {

using test::TempProgramFolder;

// Drives the real printer dialog offscreen with stubbed services: two tool versions per model, a
// fixed port list, and recorded create, open and close calls. The prompt is a recorder and the
// language texts come from a temporary file.
class PrinterDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    // The dialog reads its texts and the list file through Module(), so these settings must be in
    // place before LoadTextTable and before any dialog is built.
    Module().FilesFolder = folder_.Files();
    Module().LanguageFileName = "UtilityForLabelLanguage.ini";
    Module().LanguageId = "1033";
    // Offered model names in order. The first, M02, is what the add mode and an unknown stored
    // name select.
    Module().ModelNameList = std::make_unique<std::vector<std::string>>(
        std::vector<std::string>{"M02", "M14 BT", "M50"});
    TempProgramFolder::Write(folder_.Files() + "UtilityForLabelLanguage.ini",
                             "[1033]\r\n_MSG_Title_Message=Message\r\n_MSG_Title_Error=Error\r\n"
                             "_ConnectOK=Connected\r\n_Err_OpenPort=Cannot open the port\r\n"
                             "_Err_CreatePrinter=Cannot create the printer\r\n"
                             "Lang_All_00010014_11=Please choose {0}\r\n"
                             "Lang_All_00210372_11=Tool version\r\n"
                             "FormPrinterManage_lblPrinterName=Printer model:\r\n");
    // Loads the language file written above, so the labels and messages below compare against
    // these texts.
    LoadTextTable();
  }
  void TearDown() override { SetPrompt(nullptr); }

  PrinterDialogServices Services() {
    PrinterDialogServices s;
    // Every model gets V1 and V2, with the model name in the shown text, so the tests can see
    // which model the versions were built for.
    s.ToolVersions = [](const std::string& model) {
      return std::vector<ToolVersionEntry>{{"V1", model + " first", "first generation"},
                                           {"V2", model + " second", "second generation"}};
    };
    s.PreselectFirstVersion = [](const std::string&) { return false; };
    // In add mode the entry whose id is V2 is preselected. An id that matches no entry leaves
    // nothing chosen.
    s.DefaultToolVersionId = "V2";
    s.Ports = [this](const std::string& prefix, std::string*) {
      std::vector<std::string> out;
      for (const auto& p : ports_) {
        // rfind(prefix, 0) == 0 is a starts-with test, so "COM" yields COM1: and COM3: but not
        // LPT1:.
        if (p.rfind(prefix, 0) == 0) out.push_back(p);
      }
      return out;
    };
    // createResult_ and openResult_ let a test choose the failure codes the dialog has to report.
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

  template <typename T = QPushButton>
  T* Find(T_frmPrinterManage_Label& dialog, const char* name) {
    auto* control = dialog.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // setCurrentIndex alone does not emit activated, which Qt only sends on user choice, so the
  // signal is emitted by hand to run the dialog's handler.
  static void Choose(QComboBox* combo, const QString& text) {
    combo->setCurrentIndex(combo->findText(text));
    emit combo->activated(combo->currentIndex());
  }
  std::string ListFile() const { return TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"); }

  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::vector<std::string> ports_ = {"COM1:", "COM3:", "LPT1:"};
  std::vector<std::string> calls_;
  int createResult_ = 0;
  int openResult_ = 0;
};

// Choosing COM fills the serial list, selects its first port and the highest rate, and shows only
// the serial panel.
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
  // The separator in the notes must not split the record.
  Find<QLineEdit>(dialog, "edtNotes")->setText("shelf|3");
  Find(dialog, "btnOK")->click();
  EXPECT_TRUE(dialog.Saved());
  // The stored line has five fields: the port loses its colon and gains the rate, and the '|' in
  // the notes is saved as '¦'.
  EXPECT_EQ(ListFile(), "M02|COM|COM1,BAUDRATE_115200|shelf¦3|V2\r\n");
}

// Each modify selects the stored port type, port and version, and OK with no edits rewrites the
// list unchanged.
TEST_F(PrinterDialogTest, ModifyPreselectsTheStoredPortsAndKeepsThem) {
  TempProgramFolder::Write(folder_.Files() + "PrinterList.txt",
                           "M02|USB|USB||V1\r\nM50|LPT|LPT1|n|V1\r\nM14 BT|NET|NET,10.0.0.7|x|V2\r\n");
  T_frmPrinterManage_Label dialog(Services());
  // The stored type "lpt" is given in lower case and still selects LPT. The stored "LPT1" selects
  // the listed "LPT1:".
  dialog.SetModifyMode(1, "M50", "lpt", "LPT1", "n", "V1");
  dialog.show();
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPortType")->currentText(), "LPT");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbParallel")->currentText(), "LPT1:");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrtVerOfTool")->currentText(), "M50 first");
  dialog.hide();

  // The same dialog is reused for a second record, so every field must be reset from the new
  // values.
  dialog.SetModifyMode(2, "M14 BT", "NET", "NET,10.0.0.7", "x", "V2");
  dialog.show();
  EXPECT_EQ(Find<QLineEdit>(dialog, "txtIPAddress")->text(), "10.0.0.7");
  Find(dialog, "btnOK")->click();
  EXPECT_EQ(ListFile(), "M02|USB|USB||V1\r\nM50|LPT|LPT1|n|V1\r\nM14 BT|NET|NET,10.0.0.7|x|V2\r\n");
}

TEST_F(PrinterDialogTest, ModifyOfAStoredSerialPortSelectsPortAndRate) {
  T_frmPrinterManage_Label dialog(Services());
  // The stored port "com3" matches the listed "COM3:" without regard to case, and the rate is
  // taken from the text after "BAUDRATE_".
  dialog.SetModifyMode(0, "Gone Model", "COM", "com3,BAUDRATE_19200", "", "V9");
  dialog.show();
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrinterName")->currentText(), "M02");  // name no longer offered
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbSerialList")->currentText(), "COM3:");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbBaudrate")->currentText(), "19200");
  // Composing the port string turns the choice back into the stored form, upper case and without
  // the colon.
  EXPECT_EQ(dialog.ComposePortString("COM"), "COM3,BAUDRATE_19200");
}

TEST_F(PrinterDialogTest, NetworkWithAnEmptiedAddressSavesTheBarePrefix) {
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "NET");
  // A new NET entry starts with this default address.
  EXPECT_EQ(Find<QLineEdit>(dialog, "txtIPAddress")->text(), "192.168.1.100");
  Find<QLineEdit>(dialog, "txtIPAddress")->clear();
  Find(dialog, "btnOK")->click();
  // With the address emptied, the port field is saved as the bare "NET," rather than refused.
  EXPECT_EQ(ListFile(), "M02|NET|NET,||V2\r\n");
}

TEST_F(PrinterDialogTest, NoToolVersionChosenSavesNothing) {
  auto services = Services();
  // No version has the id "none", so none is preselected.
  services.DefaultToolVersionId = "none";
  T_frmPrinterManage_Label dialog(services);
  dialog.SetAddMode();
  dialog.show();
  // OK is refused: the dialog stays open, shows the message that fills {0} with the version label
  // text, and writes no file.
  Find(dialog, "btnOK")->click();
  EXPECT_FALSE(dialog.Saved());
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(prompt_->Entries().back().text, "Please choose Tool version");
  EXPECT_FALSE(std::filesystem::exists(folder_.Files() + "PrinterList.txt"));
}

// When no port of the chosen type is present, the dialog reports it and leaves the list empty.
TEST_F(PrinterDialogTest, NoPortsAtAllIsReported) {
  ports_.clear();
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Choose(Find<QComboBox>(dialog, "cmbPortType"), "LPT");
  EXPECT_EQ(prompt_->Entries().back().text, "no ports present !");
  EXPECT_EQ(Find<QComboBox>(dialog, "cmbParallel")->count(), 0);
}

// A connection test creates the library printer, then opens and closes the port, and saves
// nothing. The recorded model is M30 in every case here.
TEST_F(PrinterDialogTest, ConnectionTestCreatesOpensAndCloses) {
  T_frmPrinterManage_Label dialog(Services());
  dialog.SetAddMode();
  dialog.show();
  Find(dialog, "btnConnectTest")->click();
  EXPECT_EQ(calls_, (std::vector<std::string>{"create M30", "open USB", "close USB"}));
  EXPECT_EQ(prompt_->Entries().back().text, "Connected");
  calls_.clear();
  openResult_ = 5;
  Find(dialog, "btnConnectTest")->click();
  EXPECT_EQ(prompt_->Entries().back().text, "Cannot open the port:5");
  calls_.clear();
  // When create fails, the code is appended to the message and the port is never opened.
  createResult_ = -6;
  Find(dialog, "btnConnectTest")->click();
  EXPECT_EQ(calls_, std::vector<std::string>{"create M30"});
  EXPECT_EQ(prompt_->Entries().back().text, "Cannot create the printer:-6");
  EXPECT_FALSE(dialog.Saved());
}

// With the connection test hidden, OK and Close share the panel width in three equal gaps. For
// example, a panel of 300 with two buttons of 80 gives (300 - 160) / 3 = 46, so OK sits at 46 and
// Close at 172.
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
  const int gap = (panel - ok->width() - close->width()) / 3;
  EXPECT_EQ(ok->x(), gap);
  EXPECT_EQ(close->x(), ok->x() + ok->width() + gap);
  close->click();
  EXPECT_FALSE(dialog.Saved());
}

// The font pass runs on the owner before SetAddMode fills the label texts. The test then expects
// each label to be wide enough for its text.
TEST_F(PrinterDialogTest, LabelsShowTheirWholeTextAfterTheMainWindowFontPass) {
  // The dialog is a child of the main window, whose font pass sizes every label to its text;
  // at that time the dialog's labels are still empty.
  QWidget owner;
  // The dialog gets the owner as its parent, so the font pass applied to the owner also reaches
  // the dialog's labels.
  T_frmPrinterManage_Label dialog(Services(), &owner);
  ApplyLanguageFont(&owner);
  dialog.SetAddMode();
  dialog.show();
  auto* label = Find<QLabel>(dialog, "lblPrinterName");
  EXPECT_EQ(label->text(), "Printer model:");
  EXPECT_GE(label->width(), label->sizeHint().width());
}

}  // namespace
}  // namespace tarq
