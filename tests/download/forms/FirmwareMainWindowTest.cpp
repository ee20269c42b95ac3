// The main window's firmware buttons against the printer emulator: which exchange the printer
// sees (the update-method query, ZZZDFUMODE, 1D 75 55 AA or nothing), which window opens, and
// whether the outside update tool is started. The windows, the method dialog and the tool start
// are replaced by recorders; the printer traffic is real.
#include <QComboBox>
#include <QTimer>
#include <fstream>
#include <sys/stat.h>

#include "DownloadFormFixture.h"
#include "core/PlatformPaths.h"

namespace tarq {
namespace {

class FirmwareButtonTest : public test::DownloadFormFixture {
 protected:
  // The catalog's model lists may be changed before the program starts.
  void SetCatalogList(const std::string& key, const std::string& value) {
    const std::string path = folder_.Files() + "PrinterTypeList_Label.ini";
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const auto at = text.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const auto end = text.find('\n', at + 1);
    text.replace(at + 1, end - at - 1, key + "=" + value);
    test::TempProgramFolder::Write(path, text);
  }

  // Starts the emulator with a profile and the program on a printer of this listed model, with
  // the firmware windows, the method dialog and the tool start recorded.
  void Start(const std::string& model, const std::string& profile, bool recordTool = true,
             bool recordDialog = true) {
    StartEmulator(profile);
    test::TempProgramFolder::Write(folder_.Files() + "PrinterList.txt",
                                   model + "|NET|" + Address() + "||0\r\n");
    const std::vector<std::string> args = {"tarq-utility", "-EN"};
    InstallProgramModules();
    InitialiseGlobalUnit();
    RunStartUpBeforeWindows(args);
    MainWindowServices services = ProgramMainWindowServices();
    for (const char* form : {"TfrmGDL", "TfrmDFU_M01P"}) {
      services.Forms[form] = [this, form](QWidget*) { opened_.push_back(form); };
    }
    if (recordDialog) {
      services.ChooseFirmwareMethod = [this](QWidget*, const FirmwareMethodChoice& start)
          -> std::optional<std::string> {
        dialogStarts_.push_back(start.Preselected + (start.Locked ? " locked" : " free"));
        return dialogAnswer_;
      };
    }
    if (recordTool) {
      services.StartUpdateTool = [this]() -> std::optional<std::string> {
        ++toolStarts_;
        return std::nullopt;
      };
    }
    services.UsbIdentity = [this] { return usbIdentity_; };
    window_ = std::make_unique<T_frmMain_Label>(args, std::move(services));
    window_->show();
    QApplication::processEvents();
    ASSERT_EQ(Module().PrinterDefName, model);
  }

  // The emulator is on the network: the question before a mode command is answered OK.
  void Press(bool sendWithoutUsb = true) {
    prompt_->QueueAnswer(sendWithoutUsb);
    QPushButton* button = Button("btnDFU");
    ASSERT_TRUE(button->isEnabled());
    button->click();
    QApplication::processEvents();
  }

  // The question asked before a mode command goes to a printer that is not on USB.
  std::string NotUsbQuestion(const std::string& model) {
    std::string text = LookupText("FormMain_Label_DfuNeedsUsb");
    text.replace(text.find("{0}"), 3, model);
    text.replace(text.find("{1}"), 3, Address());
    return LookupText("_MSG_Title_Warn") + "|" + text;
  }

  // The mode commands the printer received, by their emulator names.
  std::vector<std::string> ModeCommands() { return Commands("firmware-mode"); }

  std::vector<std::string> opened_;
  std::vector<std::string> dialogStarts_;
  std::optional<std::string> dialogAnswer_;
  int toolStarts_ = 0;
  std::string usbIdentity_;
};

TEST_F(FirmwareButtonTest, BinAnswerLocksTheMethodAndOpensTheBinWindow) {
  dialogAnswer_ = "BIN 01";
  Start("M01P", "M01P");  // "FTN_Dfu_UpdateMethod1"; the printer answers "bin"
  Press();
  EXPECT_EQ(Commands("getval"), std::vector<std::string>{"update_method"});
  EXPECT_EQ(dialogStarts_, std::vector<std::string>{"BIN 01 locked"});
  EXPECT_EQ(opened_, std::vector<std::string>{"TfrmDFU_M01P"});
  EXPECT_TRUE(ModeCommands().empty());
  EXPECT_EQ(toolStarts_, 0);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(FirmwareButtonTest, TheProgramsMethodDialogShowsThePrintersLockedAnswer) {
  Start("M01P", "M01P", /*recordTool=*/true, /*recordDialog=*/false);
  // The dialog opens modally: a timer looks at it once and presses OK.
  std::string seen;
  QTimer presser;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal->objectName() != "TfrmDownFirmwareSelType" || !seen.empty()) return;
    auto* combo = modal->findChild<QComboBox*>("cmbDownFirmwareType");
    seen = combo->currentText().toStdString() + (combo->isEnabled() ? " free" : " locked");
    modal->findChild<QPushButton*>("btnOk")->click();
  });
  presser.start(20);
  Press();
  presser.stop();
  EXPECT_EQ(seen, LookupText("Lang_All_00010009_12") + " locked");
  EXPECT_EQ(opened_, std::vector<std::string>{"TfrmDFU_M01P"});
}

TEST_F(FirmwareButtonTest, DfuChoiceGoesOnToThePackageWindowOfItsModel) {
  dialogAnswer_ = "DFU 01";
  Start("M01P BT", "M14");  // the M14 printer answers "dfu"; "M01P BT" is in "IsbtnGDL"
  Press();
  EXPECT_EQ(dialogStarts_, std::vector<std::string>{"DFU 01 locked"});
  EXPECT_EQ(opened_, std::vector<std::string>{"TfrmGDL"});
  EXPECT_EQ(toolStarts_, 0);
}

TEST_F(FirmwareButtonTest, CancelInTheMethodDialogDoesNothingMore) {
  dialogAnswer_ = std::nullopt;
  Start("M01P", "M01P");
  Press();
  EXPECT_EQ(dialogStarts_.size(), 1u);
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(ModeCommands().empty());
  EXPECT_EQ(toolStarts_, 0);
}

TEST_F(FirmwareButtonTest, PortFailureOfTheQueryShowsTheOpenErrorAndStops) {
  Start("M01P", "M01P");
  emulator_->Stop();  // nothing listens any more
  Press();
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].rfind(LookupText("_MSG_Title_Error") + "|" + LookupText("_Err_OpenPort") + ":", 0), 0u)
      << Boxes()[0];
  EXPECT_TRUE(dialogStarts_.empty());
  EXPECT_TRUE(opened_.empty());
}

TEST_F(FirmwareButtonTest, PlainModelGetsTheTextModeCommandThenTheTool) {
  Start("M02", "M02");
  Press();
  ASSERT_TRUE(emulator_->WaitForCommand("firmware-mode"));
  EXPECT_EQ(ModeCommands(), std::vector<std::string>{"ZZZDFUMODE"});
  EXPECT_TRUE(Commands("getval").empty()) << "no update-method query without the feature";
  EXPECT_TRUE(dialogStarts_.empty());
  EXPECT_EQ(toolStarts_, 1);
  EXPECT_TRUE(opened_.empty());
}

// The update tool finds a printer in update mode on USB only: for a network printer the window
// asks before it sends the mode command, and Cancel (the default) sends nothing at all.
TEST_F(FirmwareButtonTest, ANetworkPrinterIsAskedAboutFirstAndCancelSendsNothing) {
  Start("M02", "M02");
  Press(/*sendWithoutUsb=*/false);
  EXPECT_EQ(Boxes(), std::vector<std::string>{NotUsbQuestion("M02")});
  EXPECT_EQ(prompt_->Entries().front().kind, PromptKind::Question);
  EXPECT_EQ(CountOf("firmware-mode"), 0u);
  EXPECT_EQ(toolStarts_, 0);
}

TEST_F(FirmwareButtonTest, BinaryModeCommandForItsModels) {
  Start("M14 Pro", "M14");  // "M14_DfuMode"
  Press();
  ASSERT_TRUE(emulator_->WaitForCommand("firmware-mode"));
  EXPECT_EQ(ModeCommands(), std::vector<std::string>{"1D 75 55 AA"});
  EXPECT_EQ(toolStarts_, 1);
}

TEST_F(FirmwareButtonTest, ModelListedWithoutCommandGetsOnlyTheTool) {
  SetCatalogList("DFUWithoutCMD", ",M01P BT,M02,");
  Start("M02", "M02");
  Press();
  EXPECT_EQ(toolStarts_, 1);
  EXPECT_EQ(CountOf("firmware-mode"), 0u);
  EXPECT_EQ(CountOf("connect"), CountOf("disconnect"));
}

TEST_F(FirmwareButtonTest, SwitchModelAlreadyInDfuModeOpensTheBinWindowWithoutCommand) {
  usbIdentity_ = "USB\\VID_FA57&PID_DF01\\5&1A";
  Start("M42", "M02");
  Press();
  EXPECT_EQ(opened_, std::vector<std::string>{"TfrmDFU_M01P"});
  EXPECT_EQ(CountOf("firmware-mode"), 0u);
  EXPECT_EQ(toolStarts_, 0);
  EXPECT_TRUE(dialogStarts_.empty());
}

TEST_F(FirmwareButtonTest, SwitchModelInNormalModeGetsTheTextCommandAndTheTool) {
  usbIdentity_ = "USB\\VID_FA57&PID_4201\\5&1A";
  Start("M42", "M02");
  Press();
  ASSERT_TRUE(emulator_->WaitForCommand("firmware-mode"));
  EXPECT_EQ(ModeCommands(), std::vector<std::string>{"ZZZDFUMODE"});
  EXPECT_EQ(toolStarts_, 1);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(FirmwareButtonTest, SecondButtonOpensTheBinWindowDirectly) {
  Start("M01P", "M01P");  // "FTN_DfuBin_Visible"
  QPushButton* button = Button("btnDFU2");
  ASSERT_TRUE(button->isVisibleTo(window_.get()));
  button->click();
  EXPECT_EQ(opened_, std::vector<std::string>{"TfrmDFU_M01P"});
  EXPECT_EQ(emulator_->JournalEntries().empty() ? 0u : CountOf("getval"), 0u);
}

// The program's own tool start: the tool in "FWUpdate" under the program folder, detached and
// without arguments; a missing tool is named in a box.
TEST_F(FirmwareButtonTest, MissingToolIsNamedInAnErrorBox) {
  Start("M02", "M02", /*recordTool=*/false);
  Press();
  const std::string tool = ProgramFolderPath() + "FWUpdate/Dfu Update Tool";
  std::string text = LookupText("FormMain_Label_ErrUpdateTool");
  ASSERT_NE(text.find("{0}"), std::string::npos);
  text.replace(text.find("{0}"), 3, tool);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{NotUsbQuestion("M02"), LookupText("_MSG_Title_Error") + "|" + text}));
}

TEST_F(FirmwareButtonTest, ToolStartsDetachedWithoutArguments) {
  const std::string folder = folder_.Program() + "FWUpdate/";
  const std::string marker = folder + "started";
  test::TempProgramFolder::Write(folder + "Dfu Update Tool",
                                 "#!/bin/sh\necho \"$#\" > \"" + marker + ".tmp\"\nmv \"" + marker +
                                     ".tmp\" \"" + marker + "\"\n");
  ::chmod((folder + "Dfu Update Tool").c_str(), 0755);
  Start("M02", "M02", /*recordTool=*/false);
  Press();
  EXPECT_EQ(Boxes(), std::vector<std::string>{NotUsbQuestion("M02")});
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(marker); }));
  EXPECT_EQ(test::TempProgramFolder::Read(marker), "0\n") << "the tool gets no arguments";
}

}  // namespace
}  // namespace tarq
