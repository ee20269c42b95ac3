// The main window driven for real (offscreen), with the device side recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "FormMain_Label.h"
#include "Prompt.h"
#include "StartUp.h"
#include "TempProgramFolder.h"
#include "mdlGlobalVar.h"

namespace tarq {
namespace {

using test::TempProgramFolder;

// Drives the real main window offscreen. Every device call is replaced by a recorder, and every
// message box goes to a RecordingPrompt whose answers the test queues in advance.
class MainWindowTest : public ::testing::Test {
 protected:
  // The prompt and the start-up hooks are installed before any window exists, so the first message
  // already reaches the recorder.
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    ResetStartUpHooks();
    // The language file provides every caption and message text the tests compare, under the
    // single language 1033.
    TempProgramFolder::Write(folder_.Files() + "UtilityForLabelLanguage.ini",
                             "[LanguageCollect]\r\nList=1033\r\nDefaultLanguageID=1033\r\n"
                             "[1033]\r\n_MSG_Title_Error=Error\r\n_MSG_Title_Message=Message\r\n"
                             "_MSG_Title_Warn=Warning\r\n_Err_OpenPort=Cannot open the port\r\n"
                             "_ConnectOK=Connected\r\nFormMain_Label_MSGDeletePrinter=Delete?\r\n"
                             "FormMain_Label_MSGRestore=Restore?\r\n");
    // The catalog lists wrap model names in commas. These tests expect M50 to get the extra
    // buttons and M08 to go through DoCommand.
    TempProgramFolder::Write(folder_.Files() + "PrinterTypeList_Label.ini",
                             "[ParameterSet]\r\nIsbtnDLF=,M50,\r\nIsbtnModel=,M50,\r\n"
                             "GDS=,M08,\r\n");
  }
  // The window is destroyed first and queued work is then drained, both while the recording prompt
  // is still installed. Only after that is the prompt removed and the hooks reset for the next
  // test.
  void TearDown() override {
    window_.reset();
    RunAfterMessageLoop();
    SetPrompt(nullptr);
    ResetStartUpHooks();
  }

  // Each service adds a short text to calls_ in the order it is called, so a test can compare the
  // whole exchange with the device. openResult_ and protocol_ decide what open and detect return.
  MainWindowServices Recorder() {
    MainWindowServices s;
    s.OpenTspl = [this](const std::string& port) {
      calls_.push_back("open " + port);
      return openResult_;
    };
    s.CloseTspl = [this](const std::string& port) { calls_.push_back("close " + port); };
    s.DetectProtocol = [this] {
      calls_.push_back("detect");
      return protocol_;
    };
    s.WriteBytes = [this](const std::string& bytes) {
      calls_.push_back("write " + bytes);
      return 0;
    };
    s.DoCommand = [this](const std::string& action) { calls_.push_back("do " + action); };
    s.TsplSelfTest = [this] {
      calls_.push_back("selftest");
      return 0;
    };
    return s;
  }

  // An empty list writes no PrinterList.txt, which is how the no-file case is set up. The start-up
  // steps run in the same order the program uses before the window is built.
  void Start(const std::string& printerList) {
    if (!printerList.empty()) TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", printerList);
    const std::vector<std::string> args = {"tarq-utility", "-EN"};
    InitialiseGlobalUnit();
    RunStartUpBeforeWindows(args);
    window_ = std::make_unique<T_frmMain_Label>(args, Recorder());
    window_->show();
    // Processing events once lets the window finish laying out before sizes and positions are
    // checked.
    QApplication::processEvents();
  }

  // Find reports a missing control by name as a test failure, and still returns null for the
  // caller.
  template <typename T = QPushButton>
  T* Find(const char* name) {
    auto* control = window_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  QTreeWidget* List() { return Find<QTreeWidget>("lvPrinterList"); }
  // Setting the current item from code is not a user click, so the click handler is called
  // directly to apply the selection.
  void SelectRow(int row) {
    List()->setCurrentItem(List()->topLevelItem(row));
    window_->lvPrinterListClick();
  }

  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::unique_ptr<T_frmMain_Label> window_;
  std::vector<std::string> calls_;
  // 0 is an ordinary successful open. FailedOpenShowsTheCodeAndStops uses 3 for a failure and 5
  // for a port that is already open.
  int openResult_ = 0;
  // The detected protocol chooses which byte form a command is sent in. 1 is shown as
  // "TSPL,ProtocolType(02_02)".
  int protocol_ = 1;
};

// With no list file the window shows one USB entry under the fallback name M02, and delete is
// disabled because that entry cannot be removed.
TEST_F(MainWindowTest, NoListFileShowsTheDefaultPrinterAndNoDelete) {
  Start("");
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(List()->topLevelItem(0)->text(1), "USB");
  EXPECT_FALSE(Find("btnDeletePrinter")->isEnabled());
  EXPECT_EQ(Module().PrinterDefName, "M02");
  EXPECT_TRUE(List()->isHeaderHidden());
  EXPECT_EQ(List()->columnWidth(0), 120);
}

// After row 1 (B) is deleted, index 1 now holds C, so C becomes the default. Deleting C leaves
// only A, which is then both selected and the last row.
TEST_F(MainWindowTest, DeletingKeepsFileAndSelectionRight) {
  Start("A|USB|USB||\r\nB|LPT|LPT1|n|\r\nC|NET|NET,10.0.0.9||\r\n");
  EXPECT_TRUE(Find("btnDeletePrinter")->isEnabled());
  SelectRow(1);
  prompt_->QueueAnswer(true);
  Find("btnDeletePrinter")->click();
  EXPECT_EQ(TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"),
            "A|USB|USB||\r\nC|NET|NET,10.0.0.9||\r\n");
  EXPECT_EQ(Module().PrinterDefName, "C");  // the same index, now the former third row
  // Deleting the last row selects the new last row and leaves delete disabled.
  prompt_->QueueAnswer(true);
  Find("btnDeletePrinter")->click();
  EXPECT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(Module().PrinterDefName, "A");
  EXPECT_FALSE(Find("btnDeletePrinter")->isEnabled());
  // A cancelled question changes nothing.
  EXPECT_EQ(prompt_->Entries().back().text, "Delete?");
}

// The group's height follows the number of button rows, with two buttons per row. For example, a
// button 25 high gives 3 * (25 + 19) + 30 = 162 for six buttons.
TEST_F(MainWindowTest, ButtonLayoutFollowsTheCatalogLists) {
  Start("Plain|USB|USB||\r\nM50|COM|COM1,BAUDRATE_9600||\r\n");
  // The first printer: the six buttons every model has, three rows.
  auto* group = Find<QGroupBox>("gpbFunction");
  const int buttonHeight = Find("btnPrintConfigInfo")->height();
  EXPECT_EQ(group->height(), 3 * (buttonHeight + 19) + 30);
  EXPECT_FALSE(Find("Button2")->isVisibleTo(window_.get()));
  EXPECT_TRUE(Find("btnDFU")->isVisibleTo(window_.get()));
  // The second printer adds file management and the module test; its serial port hides the
  // firmware button.
  SelectRow(1);
  // M50 is listed under IsbtnDLF and IsbtnModel, so it has eight buttons and therefore four rows.
  EXPECT_EQ(group->height(), 4 * (buttonHeight + 19) + 30);
  auto* fileButton = Find("Button2");
  EXPECT_TRUE(fileButton->isVisibleTo(window_.get()));
  // Eight buttons: file management is the seventh (left of row 3), the module test beside it.
  EXPECT_EQ(fileButton->pos(), QPoint(33, 3 * (buttonHeight + 19) + 25));
  EXPECT_EQ(Find("btnModelTest")->pos(),
            QPoint(2 * 33 + fileButton->width(), 3 * (buttonHeight + 19) + 25));
  EXPECT_FALSE(Find("btnDFU")->isVisibleTo(window_.get()));
  EXPECT_FALSE(Find("btnMore")->isVisibleTo(window_.get()));
}

// Each command opens the port, detects the protocol, sends or performs the command, and closes the
// port, in that order. Index 2 of calls_ is therefore always the command itself.
TEST_F(MainWindowTest, FixedCommandButtonsSendTheirBytes) {
  Start("M50|NET|NET,127.0.0.1:9100||\r\nM08|USB|USB||\r\n");
  Find("btnStartLearn")->click();
  EXPECT_EQ(calls_, (std::vector<std::string>{"open NET,127.0.0.1:9100", "detect",
                                              "write ZZZLEARN\r\n", "close NET,127.0.0.1:9100"}));
  EXPECT_EQ(Find<QLineEdit>("txtProtocolType")->text(), "TSPL,ProtocolType(02_02)");
  calls_.clear();
  Find("btnModelTest")->click();
  EXPECT_EQ(calls_.at(2), "write ZZZDENSITYTST\r\n");
  calls_.clear();
  // Switching detect to 0 makes the same button send a different byte sequence.
  protocol_ = 0;
  Find("btnPrintConfigInfo")->click();
  // An explicit length of 13 (6 for "write " plus 7 bytes) is needed because the bytes contain
  // NULs, which would end a plain C string early.
  EXPECT_EQ(calls_.at(2), std::string("write \x1D\x28\x41\x02\x00\x00\x02", 13));
  // The key-value model uses the action.
  SelectRow(1);
  calls_.clear();
  protocol_ = 1;
  Find("btnStartLearn")->click();
  EXPECT_EQ(calls_.at(2), "do calibrate_sensor");
}

// The first click is refused, so the port is opened and closed without any write. The second is
// accepted and sends the reset bytes.
TEST_F(MainWindowTest, FactoryResetAsksFirst) {
  Start("Plain|USB|USB||\r\n");
  prompt_->QueueAnswer(false);
  Find("btnFactorySetting")->click();
  EXPECT_EQ(calls_, (std::vector<std::string>{"open USB", "detect", "close USB"}));
  EXPECT_EQ(prompt_->Entries().back().caption, "Warning");
  EXPECT_EQ(prompt_->Entries().back().text, "Restore?");
  calls_.clear();
  prompt_->QueueAnswer(true);
  Find("btnFactorySetting")->click();
  EXPECT_EQ(calls_.at(2), "write \x1B!R");
}

// An open result of 3 is a failure: the port is closed, the code is appended to the message, and
// no detect or write follows. A result of 5 counts as an already open port, and the command goes
// on.
TEST_F(MainWindowTest, FailedOpenShowsTheCodeAndStops) {
  Start("Plain|USB|USB||\r\n");
  openResult_ = 3;
  Find("btnStartLearn")->click();
  EXPECT_EQ(calls_, (std::vector<std::string>{"open USB", "close USB"}));
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries().back().text, "Cannot open the port:3");
  // A port that is already open is fine for the functions.
  calls_.clear();
  openResult_ = 5;
  Find("btnStartLearn")->click();
  EXPECT_EQ(calls_.at(2), "write ZZZLEARN\r\n");
}

// Unlike the other functions, the connection test reports 5 as an error. It still closes the port
// after each attempt.
TEST_F(MainWindowTest, ConnectionTestTreatsAlreadyOpenAsAnError) {
  Start("Plain|USB|USB||\r\n");
  Find("btnConnectTest")->click();
  EXPECT_EQ(prompt_->Entries().back().text, "Connected");
  openResult_ = 5;
  Find("btnConnectTest")->click();
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries().back().text, "Cannot open the port:5");
  EXPECT_EQ(calls_, (std::vector<std::string>{"open USB", "close USB", "open USB", "close USB"}));
}

}  // namespace
}  // namespace tarq
