// The main window's steps around the test print and scan test buttons, offscreen with the device
// side recorded: the choice among the print-text windows with the paper width handed to the label
// windows, and the port check before the scan test window opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVariant>

#include "app/FormMain_Label.h"
#include "app/ProgramServices.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/StartUp.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"
#include "tools/forms/PrintToolFormsRegistry.h"

namespace tarq {
namespace {

class PrintToolButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    // The language file supplies the error and message titles and the open-port text that the scan
    // test case matches; 1033 is both the only language and the default.
    test::TempProgramFolder::Write(
        folder_.Files() + "UtilityForLabelLanguage.ini",
        "[LanguageCollect]\r\nList=1033\r\nDefaultLanguageID=1033\r\n"
        "[1033]\r\n_MSG_Title_Error=Error\r\n_MSG_Title_Message=Message\r\n"
        "_Err_OpenPort=Cannot open the port\r\n");
    // M12 is listed under PaperWidth56, which gives the 56 the first case expects. M19 BT is
    // listed under HaveScanTest, and it is the model the scan test case starts with.
    test::TempProgramFolder::Write(folder_.Files() + "PrinterTypeList_Label.ini",
                                   "[ParameterSet]\r\nPaperWidth56=,M12,\r\nHaveScanTest=,M19 BT,\r\n");
  }
  void TearDown() override {
    // The window is destroyed before the folder, prompt and settings scope, and
    // RunAfterMessageLoop runs while they still exist.
    window_.reset();
    RunAfterMessageLoop();
  }

  void Start(const std::string& printerList) {
    MainWindowServices s;
    // The device calls and form openers are replaced by recorders. The lambdas read openResult_
    // and protocol_ when they are called, so a test may change them after Start.
    s.OpenTspl = [this](const std::string& port) {
      calls_.push_back("open " + port);
      return openResult_;
    };
    s.CloseTspl = [this](const std::string& port) { calls_.push_back("close " + port); };
    s.DetectProtocol = [this] { return protocol_; };
    for (const char* form : {"T_frmPrintTextLabelCpclM14bt", "T_frmPrintTextLabel",
                             "T_frmPrintText", "T_frmScanTest"}) {
      s.Forms[form] = [this, form](QWidget* parent) {
        // Each opener records its form name, followed by the paper width property of the widget
        // passed as parent when that property is set.
        const QVariant width = parent->property(kPrintTextPaperWidthProperty);
        calls_.push_back(std::string("form ") + form +
                         (width.isValid() ? " " + width.toString().toStdString() : ""));
      };
    }
    // The printer list is written before InitialiseGlobalUnit and RunStartUpBeforeWindows, so it
    // is in place for the whole start-up.
    test::TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", printerList);
    const std::vector<std::string> args = {"tarq-utility", "-EN"};
    InitialiseGlobalUnit();
    RunStartUpBeforeWindows(args);
    window_ = std::make_unique<T_frmMain_Label>(args, std::move(s));
    window_->show();
    QApplication::processEvents();
  }

  void Press(const char* name) {
    auto* button = window_->findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    // Clearing calls_ before the click leaves only this press's calls, and processEvents lets work
    // queued by the click run before the checks.
    calls_.clear();
    button->click();
    QApplication::processEvents();
  }

  std::vector<std::string> Forms() const {
    std::vector<std::string> forms;
    for (const auto& call : calls_) {
      // rfind at 0 keeps only the entries that start with "form ".
      if (call.rfind("form ", 0) == 0) forms.push_back(call);
    }
    return forms;
  }

  test::ProcessSettingsScope settings_;  // first: it ends after everything else
  test::TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::unique_ptr<T_frmMain_Label> window_;
  std::vector<std::string> calls_;
  int openResult_ = 0;
  int protocol_ = 1;
};

TEST_F(PrintToolButtons, TsplPrinterGetsTheLabelWindowWithItsPaperWidth) {
  Start("M12|NET|NET,127.0.0.1:9100||\r\n");
  Press("btnPrintText");
  EXPECT_EQ(Forms(), std::vector<std::string>{"form T_frmPrintTextLabel 56"});
}

TEST_F(PrintToolButtons, OtherLanguagesGetTheTextWindow) {
  protocol_ = 4;
  Start("M12|NET|NET,127.0.0.1:9100||\r\n");
  // The protocol is set in both places, in the recorded DetectProtocol answer and in the module
  // state.
  Module().ProtocolCode = 4;
  Press("btnPrintText");
  ASSERT_EQ(Forms().size(), 1u);
  EXPECT_EQ(Forms()[0].rfind("form T_frmPrintText", 0), 0u);
  // No Label in the recorded name rules out both label windows.
  EXPECT_EQ(Forms()[0].find("Label"), std::string::npos);
}

TEST_F(PrintToolButtons, ScanTestOpensOnlyWhenThePortOpens) {
  Start("M19 BT|NET|NET,127.0.0.1:9100||\r\n");
  // 1005 is returned by the recorded open. The prompt then begins with the port text, a colon and
  // that code, and no form opens.
  openResult_ = 1005;
  Press("btnScanTest");
  EXPECT_TRUE(Forms().empty());
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().text.rfind("Cannot open the port:1005", 0), 0u)
      << prompt_->Entries().back().text;
  openResult_ = 5;  // already open counts as open
  Press("btnScanTest");
  EXPECT_EQ(Forms(), std::vector<std::string>{"form T_frmScanTest"});
  // The open is called with the port string taken from the printer list line.
  EXPECT_EQ(calls_.front(), "open NET,127.0.0.1:9100");
}

}  // namespace
}  // namespace tarq
