// The desktop program's main window with its real modules (catalog, language, device) against
// the printer emulator on 127.0.0.1: the bytes the emulator received are the assertion.
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QTimer>
#include <QTreeWidget>

#include "WindowStall.h"
#include "core/mdlTarqVar.h"
#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "ProgramEmulatorFixture.h"
#include "ui/LanguageFont.h"

namespace tarq {
namespace {

class MainWindowEmulatorTest : public test::ProgramEmulatorFixture {
 protected:
  // StartProgram with the program's services changed first (a recording form, for example).
  void StartProgramWith(const std::string& printerList,
                        const std::function<void(MainWindowServices&)>& change) {
    test::TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", printerList);
    const std::vector<std::string> args = {"tarq-utility", "-EN"};
    InstallProgramModules();
    InitialiseGlobalUnit();
    RunStartUpBeforeWindows(args);
    MainWindowServices services = ProgramMainWindowServices();
    change(services);
    window_ = std::make_unique<T_frmMain_Label>(args, std::move(services));
    window_->show();
    QApplication::processEvents();
  }
  void Select(int row) {
    auto* list = window_->findChild<QTreeWidget*>("lvPrinterList");
    list->setCurrentItem(list->topLevelItem(row));
    window_->lvPrinterListClick();
  }
  std::string Status() { return window_->findChild<QLabel*>("lblStatus")->text().toStdString(); }
};

TEST_F(MainWindowEmulatorTest, LabelLearnReachesThePrinter) {
  StartEmulator("M02");
  StartProgram("M02|NET|" + Address() + "||0\r\n");
  EXPECT_EQ(Module().PrinterDefName, "M02");
  EXPECT_TRUE(window_->windowTitle().contains("Label"));  // English caption from the shipped file

  Button("btnStartLearn")->click();
  EXPECT_EQ(Received("learn"), std::vector<std::string>{"5a5a5a4c4541524e0d0a"});
  EXPECT_TRUE(prompt_->Entries().empty());
}

TEST_F(MainWindowEmulatorTest, ConnectionTestAgainstTheEmulatorAndAgainstNothing) {
  StartEmulator("M02");
  StartProgram("M02|NET|" + Address() + "||0\r\nM02|NET|NET,127.0.0.1:1||0\r\n");
  Button("btnConnectTest")->click();
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Information);
  // The second printer points at a port where nothing listens: the error box with its code.
  auto* list = window_->findChild<QTreeWidget*>("lvPrinterList");
  list->setCurrentItem(list->topLevelItem(1));
  window_->lvPrinterListClick();
  Button("btnConnectTest")->click();
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_NE(prompt_->Entries().back().text.find(':'), std::string::npos);
}

TEST_F(MainWindowEmulatorTest, FactoryResetAfterTheQuestion) {
  StartEmulator("M02");
  StartProgram("M02|NET|" + Address() + "||0\r\n");
  prompt_->QueueAnswer(true);
  Button("btnFactorySetting")->click();
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Question);
  const bool reset = emulator_->WaitForJournal([](const std::vector<emu::JournalEntry>& entries) {
    for (const auto& entry : entries) {
      if (entry.hex == "1b2152") return true;
    }
    return false;
  });
  EXPECT_TRUE(reset);
}

// A technician presses one button after another: each command reaches the printer, also after
// an action that released the port.
TEST_F(MainWindowEmulatorTest, CommandsOneAfterAnotherAllReachThePrinter) {
  StartEmulator("M08");
  StartProgram("M08|NET|" + Address() + "||0\r\n");
  Button("btnStartLearn")->click();
  Button("btnPrintConfigInfo")->click();
  Button("btnStartLearn")->click();
  const bool all = emulator_->WaitForJournal([](const std::vector<emu::JournalEntry>& entries) {
    int learns = 0, pages = 0;
    for (const auto& entry : entries) {
      learns += entry.kind == "do" && entry.key == "calibrate_sensor";
      pages += entry.kind == "do" && entry.key == "configguration_page";
    }
    return learns == 2 && pages == 1;
  });
  EXPECT_TRUE(all);
  for (const auto& entry : prompt_->Entries()) {
    EXPECT_NE(entry.kind, PromptKind::Error) << entry.text;
  }
}

// One fixed-command button per branch of the main window's table, each against an emulated
// printer of a model that selects that branch.
struct BranchCase {
  const char* name;
  const char* model;        // the listed model (catalog) and the emulator profile
  const char* button;
  bool confirm;             // the button asks a question first (answered OK)
  const char* kind;         // journal kind expected (empty: any kind)
  const char* keyOrHex;     // its key (do/getval) or, for other kinds, the bytes in hex
};

class FixedCommandBranches : public MainWindowEmulatorTest,
                             public ::testing::WithParamInterface<BranchCase> {};

TEST_P(FixedCommandBranches, SendTheirCommand) {
  const BranchCase& c = GetParam();
  StartOn(c.model);
  if (c.confirm) prompt_->QueueAnswer(true);
  auto* button = Button(c.button);
  ASSERT_TRUE(button->isVisibleTo(window_.get())) << c.button << " is not offered for " << c.model;
  button->click();
  const std::string expected = c.keyOrHex;
  const bool seen = emulator_->WaitForJournal([&](const std::vector<emu::JournalEntry>& entries) {
    for (const auto& entry : entries) {
      const bool kindMatches = std::string(c.kind).empty() || entry.kind == c.kind;
      if (kindMatches && (entry.key == expected || entry.hex == expected)) return true;
    }
    return false;
  });
  std::string journal;
  for (const auto& entry : emulator_->JournalEntries()) {
    journal += "\n  " + entry.kind + " " + entry.key + " " + entry.hex;
  }
  EXPECT_TRUE(seen) << c.kind << " " << expected << "; received:" << journal;
}

// A printer of a model that needs the USB identity check, connected over the network: its
// functions run (the identity of a USB device says nothing about a network printer).
TEST_F(MainWindowEmulatorTest, NetworkPrinterOfAnIdentityCheckedModelRunsItsFunctions) {
  StartEmulator("M16");
  StartProgram("M16|NET|" + Address() + "||0\r\n");
  Button("btnStartLearn")->click();
  EXPECT_EQ(Received("learn"), std::vector<std::string>{"5a5a5a4c4541524e0d0a"});
  Button("btnPrintConfigInfo")->click();
  EXPECT_TRUE(emulator_->WaitForJournal([](const std::vector<emu::JournalEntry>& entries) {
    for (const auto& entry : entries) {
      if (entry.hex == "53454c46544553540d0a") return true;  // SELFTEST
    }
    return false;
  }));
  std::string opened;
  test::WhenModalFormReady act([&](QWidget* modal) {
    opened = modal->objectName().toStdString();
    modal->close();
  });
  Button("btnParameterSetting")->click();
  EXPECT_EQ(opened, "T_frmParaSet_M16");
  for (const auto& entry : prompt_->Entries()) {
    EXPECT_NE(entry.text, LookupText("_Err_PrinterIdentity")) << "refused by the USB check";
  }
}

// After a function on an ESC printer, the parameter button on a key-value printer detects its
// command language from the TSPL family (the language query is framed right) and opens its form.
TEST_F(MainWindowEmulatorTest, ParameterButtonAfterAnEscPrinterDetectsTheKeyValuePrinterRight) {
  StartEmulator("M08");
  emu::EmulatorOptions escOptions;
  escOptions.port = 0;
  escOptions.model = "M07";
  emu::Emulator esc(escOptions);
  std::string error;
  ASSERT_TRUE(esc.Start(&error)) << error;
  int familyAtForm = -1;
  StartProgramWith("M07|NET|NET,127.0.0.1:" + std::to_string(esc.Port()) + "||0\r\nM08|NET|" +
                       Address() + "||0\r\n",
                   [&](MainWindowServices& services) {
                     services.Forms["T_frmParaSet_M08"] = [&](QWidget*) {
                       familyAtForm = Module().ProtocolCode;
                     };
                   });
  Button("btnPrintConfigInfo")->click();
  ASSERT_EQ(Module().ProtocolCode, 0);  // the ESC printer was detected as such
  Select(1);
  Button("btnParameterSetting")->click();
  EXPECT_EQ(familyAtForm, 1);
  EXPECT_TRUE(emulator_->WaitForCommand("getval", "ppl").has_value());
  esc.Stop();
}

// The status line names what was sent to which printer, or the error; a port error box adds
// what the code means.
TEST_F(MainWindowEmulatorTest, StatusLineAndPortErrorsSayWhatHappened) {
  StartEmulator("M01");
  StartProgram("M01|NET|" + Address() + "||0\r\nM01|NET|NET,127.0.0.1:1||0\r\n");
  // The two test-page buttons are named after what they print.
  EXPECT_EQ(Button("btnModelTest")->text().toStdString(), "Density test page");
  EXPECT_EQ(Button("btnPrintConfigInfo")->text().toStdString(), "Self-test (configuration) page");
  Button("btnModelTest")->click();
  EXPECT_FALSE(Received("module-test").empty());
  EXPECT_EQ(Status(), "Density test page: sent to M01 (" + Address() + ").");
  // Nothing listens on the second printer's port: the box keeps text and code and explains it.
  Select(1);
  Button("btnStartLearn")->click();
  ASSERT_FALSE(prompt_->Entries().empty());
  const auto& box = prompt_->Entries().back();
  EXPECT_EQ(box.kind, PromptKind::Error);
  EXPECT_EQ(box.text, "Could not open the port:1005\n" + LookupText("_Err_PortHint_1005"));
  EXPECT_NE(box.text.find("9100"), std::string::npos);  // the hint says what to check
  EXPECT_EQ(Status(), "Paper calibration: not sent to M01 (NET,127.0.0.1:1): "
                      "Could not open the port:1005");

  // The factory-reset question names the printer.
  Select(0);
  prompt_->QueueAnswer(false);
  Button("btnFactorySetting")->click();
  EXPECT_EQ(prompt_->Entries().back().text,
            "Restore the factory settings of the printer M01 (" + Address() + ")?");
}

// An edition that offers the language chooser: the rows of the options page exist once however
// often the pages are switched, the chooser lists only languages, and Set stores and applies the
// choice, with Qt's own button texts in the same language.
TEST_F(MainWindowEmulatorTest, LanguageChooserWorksAfterPageSwitchesBothWays) {
  test::TempProgramFolder::Write(folder_.Files() + "Option.ini",
                           "[Option]\r\nToolType=Label\r\nOemCo=Label_Cundor\r\n");
  StartProgram("M02|NET|NET,127.0.0.1:1||0\r\n");
  for (int i = 0; i < 2; ++i) {
    Button("sbtnSysPara")->click();
    Button("sbtnFunction")->click();
  }
  Button("sbtnSysPara")->click();
  EXPECT_EQ(window_->findChildren<QComboBox*>("cmbToolLang").size(), 1);
  EXPECT_EQ(window_->findChildren<QPushButton*>("btnSetToolLangOrOther").size(), 1);
  auto* chooser = window_->findChild<QComboBox*>("cmbToolLang");
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(chooser->isVisibleTo(window_.get()));
  ASSERT_EQ(chooser->count(), 2);  // the edition offers Simplified Chinese and English
  for (int i = 0; i < chooser->count(); ++i) EXPECT_FALSE(chooser->itemText(i).isEmpty()) << i;
  EXPECT_GE(chooser->width(), chooser->sizeHint().width());

  const QString zhFile = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm";
  EXPECT_TRUE(QFileInfo::exists(zhFile)) << "Qt's translations are missing (scripts/setup.sh)";
  chooser->setCurrentIndex(chooser->findData("2052"));
  Button("btnSetToolLangOrOther")->click();
  EXPECT_EQ(ReadSysParam(TTarqVar::kSysPmSection, TTarqVar::kToolLangKey), "2052");
  EXPECT_EQ(Module().LanguageId, "2052");
  EXPECT_EQ(Button("btnQuit")->text().toStdString(), "退出");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
  // The status line still spans the window after the new language's font sized the labels.
  EXPECT_EQ(window_->findChild<QLabel*>("lblStatus")->width(),
            Button("btnQuit")->geometry().right() - T_frmMain_Label::kMargin + 1);
  // The chooser still shows the choice after its names were re-read in the new language.
  EXPECT_EQ(chooser->currentData().toString(), "2052");
  EXPECT_EQ(window_->findChildren<QComboBox*>("cmbToolLang").size(), 1);

  Button("sbtnFunction")->click();
  Button("sbtnSysPara")->click();
  chooser->setCurrentIndex(chooser->findData("1033"));
  Button("btnSetToolLangOrOther")->click();
  EXPECT_EQ(ReadSysParam(TTarqVar::kSysPmSection, TTarqVar::kToolLangKey), "1033");
  EXPECT_EQ(Button("btnQuit")->text().toStdString(), "Quit");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "Cancel");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FixedCommandBranches,
    ::testing::Values(
        // TSPL printer: the learn text, the density test text.
        BranchCase{"TsplLearn", "M01", "btnStartLearn", false, "learn", "5a5a5a4c4541524e0d0a"},
        BranchCase{"TsplModuleTest", "M01", "btnModelTest", false, "module-test",
                   "5a5a5a44454e534954595453540d0a"},
        // Key-value printer: the actions.
        BranchCase{"KeyValueLearn", "M08", "btnStartLearn", false, "do", "calibrate_sensor"},
        BranchCase{"KeyValueConfigPage", "M08", "btnPrintConfigInfo", false, "do",
                   "configguration_page"},
        BranchCase{"KeyValueFactoryReset", "M08", "btnFactorySetting", true, "do", "factory_default"},
        // ESC printer of the M07 family: its own configuration page and reset bytes.
        BranchCase{"EscConfigPage", "M07", "btnPrintConfigInfo", false, "", "1d284102000001"},
        BranchCase{"EscFactoryReset", "M07", "btnFactorySetting", true, "", "1b1b20"},
        BranchCase{"EscModuleTest", "M07", "btnModelTest", false, "", "1256"},
        // TSPL printer without a command of its own: the library's self-test call.
        BranchCase{"TsplSelfTestCall", "M01", "btnPrintConfigInfo", false, "", "53454c46544553540d0a"},
        // Front sensor learn: the learn bytes for an M13, the sensor value query otherwise.
        BranchCase{"FrontLearnBytes", "M13", "btnFrontLearn", false, "front-learn",
                   "5a5a5a46524f4e540d0a"},
        BranchCase{"FrontLearnQuery", "M01P", "btnFrontLearn", false, "getval", "front_ad"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarq
