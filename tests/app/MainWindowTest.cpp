// The main window driven for real (offscreen), with the device side recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <filesystem>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/FormMain_Label.h"
#include "app/ProgramServices.h"
#include "core/BuiltInGroups.h"
#include "core/CommandLibrary.h"
#include "core/mdlGlobalFTNVar_Mobile.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/StartUp.h"
#include "language/TextTable.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    TempProgramFolder::Write(folder_.Files() + "UtilityForLabelLanguage.ini",
                             "[LanguageCollect]\r\nList=1033\r\nDefaultLanguageID=1033\r\n"
                             "[1033]\r\n_MSG_Title_Error=Error\r\n_MSG_Title_Message=Message\r\n"
                             "_MSG_Title_Warn=Warning\r\n_Err_OpenPort=Cannot open the port\r\n"
                             "_ConnectOK=Connected\r\nFormMain_Label_MSGDeletePrinter=Delete {0}?\r\n"
                             "FormMain_Label_MSGRestore=Restore {0}?\r\n"
                             "_Err_WriteData=Cannot send\r\n"
                             "Lang_All_00210338_11=Paper calibration\r\n"
                             "FormMain_Label_StatusSent={0} sent to {1}\r\n"
                             "FormMain_Label_StatusFailed={0} not sent to {1}: {2}\r\n");
    TempProgramFolder::Write(folder_.Files() + "PrinterTypeList_Label.ini",
                             "[ParameterSet]\r\nIsbtnDLF=,M50,\r\nIsbtnModel=,M50,\r\n"
                             "GDS=,M08,\r\n");
  }
  void TearDown() override {
    window_.reset();
    RunAfterMessageLoop();
    CommandLibrary::Instance().Release();
    ::unsetenv("TARQ_FAKE_CMDS_LOG");
  }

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
      return writeResult_;
    };
    s.DoCommand = [this](const std::string& action) {
      calls_.push_back("do " + action);
      return 0;
    };
    s.TsplSelfTest = [this] {
      calls_.push_back("selftest");
      return 0;
    };
    return s;
  }

  void Start(const std::string& printerList) { StartWith(printerList, Recorder()); }
  void StartWith(const std::string& printerList, MainWindowServices services) {
    if (!printerList.empty()) TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", printerList);
    const std::vector<std::string> args = {"tarq-utility", "-EN"};
    InitialiseGlobalUnit();
    RunStartUpBeforeWindows(args);
    window_ = std::make_unique<T_frmMain_Label>(args, std::move(services));
    window_->show();
    QApplication::processEvents();
  }

  template <typename T = QPushButton>
  T* Find(const char* name) {
    auto* control = window_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  QTreeWidget* List() { return Find<QTreeWidget>("lvPrinterList"); }
  void SelectRow(int row) {
    List()->setCurrentItem(List()->topLevelItem(row));
    window_->lvPrinterListClick();
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::unique_ptr<T_frmMain_Label> window_;
  std::vector<std::string> calls_;
  int openResult_ = 0;
  int writeResult_ = 0;
  int protocol_ = 1;
};

TEST_F(MainWindowTest, NoListFileShowsTheDefaultPrinterAndNoDelete) {
  Start("");
  ASSERT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(List()->topLevelItem(0)->text(1), "USB");
  EXPECT_FALSE(Find("btnDeletePrinter")->isEnabled());
  EXPECT_EQ(Module().PrinterDefName, "M02");
  EXPECT_TRUE(List()->isHeaderHidden());
  EXPECT_EQ(List()->columnWidth(0), 120);
}

TEST_F(MainWindowTest, DeletingKeepsFileAndSelectionRight) {
  Start("A|USB|USB||\r\nB|LPT|LPT1|n|\r\nC|NET|NET,10.0.0.9||\r\n");
  EXPECT_TRUE(Find("btnDeletePrinter")->isEnabled());
  SelectRow(1);
  prompt_->QueueAnswer(true);
  Find("btnDeletePrinter")->click();
  // The question names the printer it is about.
  EXPECT_EQ(prompt_->Entries().back().text, "Delete B (LPT1)?");
  EXPECT_EQ(TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"),
            "A|USB|USB||\r\nC|NET|NET,10.0.0.9||\r\n");
  EXPECT_EQ(Module().PrinterDefName, "C");  // the same index, now the former third row
  // Deleting the last row selects the new last row and leaves delete disabled.
  prompt_->QueueAnswer(true);
  Find("btnDeletePrinter")->click();
  EXPECT_EQ(List()->topLevelItemCount(), 1);
  EXPECT_EQ(Module().PrinterDefName, "A");
  EXPECT_FALSE(Find("btnDeletePrinter")->isEnabled());
  EXPECT_EQ(prompt_->Entries().back().text, "Delete C (NET,10.0.0.9)?");
}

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
  protocol_ = 0;
  Find("btnPrintConfigInfo")->click();
  EXPECT_EQ(calls_.at(2), std::string("write \x1D\x28\x41\x02\x00\x00\x02", 13));
  // The key-value model uses the action.
  SelectRow(1);
  calls_.clear();
  protocol_ = 1;
  Find("btnStartLearn")->click();
  EXPECT_EQ(calls_.at(2), "do calibrate_sensor");
}

TEST_F(MainWindowTest, FactoryResetAsksFirst) {
  Start("Plain|USB|USB||\r\n");
  prompt_->QueueAnswer(false);
  Find("btnFactorySetting")->click();
  EXPECT_EQ(calls_, (std::vector<std::string>{"open USB", "detect", "close USB"}));
  EXPECT_EQ(prompt_->Entries().back().caption, "Warning");
  EXPECT_EQ(prompt_->Entries().back().text, "Restore Plain (USB)?");
  calls_.clear();
  prompt_->QueueAnswer(true);
  Find("btnFactorySetting")->click();
  EXPECT_EQ(calls_.at(2), "write \x1B!R");
}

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

// A USB identity can be compared only for a printer attached over USB: a network, serial or
// parallel printer of a model that needs the check runs its functions. The check runs on the
// base name the selection resolved, not on the listed name.
TEST_F(MainWindowTest, IdentityPreCheckRunsOnlyForUsbPrintersAndOnTheBaseName) {
  SetBuiltInGroupSource([](std::string_view group) {
    return group == kReadPrtBasicInfoGroup ? std::string("M16,M17") : std::string();
  });
  MainWindowServices services = Recorder();
  services.ResolveNames = [](const PrinterRecord&, const std::string& name, const std::string&) {
    ResolvedNames names;
    names.BasName = name == "M16" ? "M17" : name;  // a later generation of the listed model
    return names;
  };
  services.IdentityPreCheck = [this](const std::string& basName) -> std::optional<std::string> {
    calls_.push_back("identity " + basName);
    return std::string("No USB printer of this model");
  };
  StartWith("M16|USB|USB||\r\nM16|NET|NET,127.0.0.1:9100||\r\nM16|COM|COM1,BAUDRATE_9600||\r\n"
            "M16|LPT|LPT1||\r\n",
            services);
  Find("btnStartLearn")->click();
  EXPECT_EQ(calls_, std::vector<std::string>{"identity M17"});
  EXPECT_EQ(prompt_->Entries().back().text, "No USB printer of this model");
  for (const auto& [row, port] : {std::pair{1, "NET,127.0.0.1:9100"},
                                  std::pair{2, "COM1,BAUDRATE_9600"}, std::pair{3, "LPT1"}}) {
    SelectRow(row);
    calls_.clear();
    Find("btnStartLearn")->click();
    EXPECT_EQ(calls_, (std::vector<std::string>{"open " + std::string(port), "detect",
                                                "write ZZZLEARN\r\n", "close " + std::string(port)}))
        << port;
  }
}

// The parameter button detects the command family starting from TSPL, as every other function
// does: after an ESC printer the family left behind would frame the detection wrongly.
TEST_F(MainWindowTest, ParameterButtonDetectsStartingFromTheTsplFamily) {
  MainWindowServices services = Recorder();
  services.DetectProtocol = [this] {
    calls_.push_back("detect from " + std::to_string(Module().ProtocolCode));
    return 1;
  };
  services.Forms["T_frmParaSet_M07"] = [this](QWidget*) { calls_.push_back("form M07"); };
  StartWith("Plain|NET|NET,127.0.0.1:9100||\r\n", services);
  Module().ProtocolCode = 0;  // what a function on an ESC printer leaves behind
  Find("btnParameterSetting")->click();
  EXPECT_EQ(calls_, (std::vector<std::string>{"open NET,127.0.0.1:9100", "detect from 1", "form M07"}));
}

TEST_F(MainWindowTest, StatusLineSaysWhatWasSentToWhichPrinterOrTheError) {
  Start("Plain|NET|NET,127.0.0.1:9100||\r\n");
  LoadTextTable();  // the button captions of the text table
  window_->LoadTexts();
  auto* status = Find<QLabel>("lblStatus");
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().isEmpty());
  EXPECT_TRUE(status->isVisibleTo(window_.get()));
  Find("btnStartLearn")->click();
  EXPECT_EQ(status->text().toStdString(), "Paper calibration sent to Plain (NET,127.0.0.1:9100)");
  writeResult_ = 1009;
  Find("btnStartLearn")->click();
  EXPECT_EQ(status->text().toStdString(),
            "Paper calibration not sent to Plain (NET,127.0.0.1:9100): Cannot send:1009");
  writeResult_ = 0;
  openResult_ = 1005;
  Find("btnStartLearn")->click();
  EXPECT_EQ(status->text().toStdString(),
            "Paper calibration not sent to Plain (NET,127.0.0.1:9100): Cannot open the port:1005");
  // A cancelled factory reset sends nothing and says nothing.
  openResult_ = 0;
  prompt_->QueueAnswer(false);
  Find("btnFactorySetting")->click();
  EXPECT_TRUE(status->text().isEmpty());
}

TEST_F(MainWindowTest, WindowKeepsQuitInSightAndGivesTheRoomToThePrinterList) {
  Start("Plain|USB|USB||\r\nM50|COM|COM1,BAUDRATE_9600||\r\n");
  const QSize natural = window_->size();
  EXPECT_EQ(window_->minimumSize(), natural);
  auto* quit = Find("btnQuit");
  auto* status = Find<QLabel>("lblStatus");
  auto inWindow = [this](QWidget* control) {
    return QRect(control->mapTo(window_.get(), QPoint(0, 0)), control->size());
  };
  // It cannot be made smaller than the size that shows everything.
  window_->resize(200, 150);
  QApplication::processEvents();
  EXPECT_EQ(window_->size(), natural);
  EXPECT_TRUE(window_->rect().contains(inWindow(quit)));
  EXPECT_TRUE(window_->rect().contains(inWindow(status)));
  // Room added goes to the list; Quit follows the right edge, the status line the bottom row.
  const QSize list = List()->size();
  window_->resize(natural + QSize(200, 150));
  QApplication::processEvents();
  EXPECT_EQ(List()->size(), list + QSize(200, 150));
  EXPECT_EQ(inWindow(quit).right() + 1, window_->width() - T_frmMain_Label::kMargin);
  EXPECT_TRUE(window_->rect().contains(inWindow(status)));
  EXPECT_GT(Find("btnAddPrinter")->x(), List()->geometry().right());
  // Another printer with more buttons keeps the added room and grows the minimum.
  SelectRow(1);
  EXPECT_GT(window_->minimumHeight(), natural.height());
  EXPECT_EQ(window_->height() - window_->minimumHeight(), 150);
  EXPECT_EQ(List()->size(), list + QSize(200, 150));
  EXPECT_TRUE(window_->rect().contains(inWindow(quit)));
}

// The selection gives the command library both names before the map name is resolved, since
// the map resolution asks the library to transform the map model.
TEST_F(MainWindowTest, MapNameIsResolvedAfterTheCommandLibraryHasTheNewNames) {
  std::filesystem::create_directories(folder_.Program() + "PrtDll");
  std::filesystem::copy_file(FAKE_COMMANDS_LIBRARY, folder_.Program() + "PrtDll/PrtCommandsDll.so");
  const std::string log = folder_.Program() + "calls.log";
  ::setenv("TARQ_FAKE_CMDS_LOG", log.c_str(), 1);
  TempProgramFolder::Write(folder_.Files() + "PrinterMap.ini", "[Map]\r\nM05=M05\r\nM06=M06\r\n");
  StartWith("M06|NET|NET,127.0.0.1:9100||\r\nM05|NET|NET,127.0.0.1:9101||\r\n",
            ProgramMainWindowServices());
  TempProgramFolder::Write(log, "");
  SelectRow(1);
  const std::string calls = TempProgramFolder::Read(log);
  const auto names = calls.find("Cmds_SetPrinterBasName|M05\n");
  const auto permission = calls.find("Cmds_DoAfterInitPara_SetPermission\n");
  const auto map = calls.find("Cmds_TransformPrtMapModel|M05|");
  ASSERT_NE(names, std::string::npos) << calls;
  ASSERT_NE(map, std::string::npos) << calls;
  EXPECT_LT(names, map) << calls;
  EXPECT_LT(permission, map) << calls;
  EXPECT_EQ(Module().PrinterMapName, "M05-T");
  EXPECT_EQ(Find<QLineEdit>("txtMap")->text(), "M05-T");
}

}  // namespace
}  // namespace tarq
