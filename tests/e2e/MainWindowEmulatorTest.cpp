// The desktop program's main window with its real modules (catalog, language, device) against
// the printer emulator on 127.0.0.1: the bytes the emulator received are the assertion.
#include <QTreeWidget>

#include "ProgramEmulatorFixture.h"

namespace tarq {
namespace {

class MainWindowEmulatorTest : public test::ProgramEmulatorFixture {};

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
  StartEmulator(c.model);
  StartProgram(std::string(c.model) + "|NET|" + Address() + "||0\r\n");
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
