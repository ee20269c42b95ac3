/*
 * Exercises the start-up role logic: the debug and factory questions, the programmer switch,
 * reading the options, the identity folder and the permission table. Each test gets a fixture that
 * installs a recording prompt, so queued answers feed the questions and the questions asked can be
 * read back afterwards. The fixture also holds a settings scope and a temporary program folder for
 * the length of the test. Module() state written by RunEarlyStartUp is checked directly.
 */
#include "core/Roles.h"

#include <gtest/gtest.h>

#include "core/BuiltInGroups.h"
#include "core/CommandLibrary.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;

class RolesTest : public ::testing::Test {
 protected:
  // The prompt is installed before any test body runs, so every question RunEarlyStartUp asks goes
  // to it and takes the queued answers in order.
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
  }

  // Joins caption and text with "|", so an empty caption shows up as a leading bar in the expected
  // strings.
  std::vector<std::string> Questions() const {
    std::vector<std::string> texts;
    for (const auto& entry : prompt_->Entries()) {
      if (entry.kind == PromptKind::Question) texts.push_back(entry.caption + "|" + entry.text);
    }
    return texts;
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
};

// One row of the parameterised start-up test: whether the first debug marker exists, the two
// queued answers, and the flags, group byte and question count expected afterwards.
struct QuestionCase {
  const char* name;
  bool debugMarker;
  bool debugAnswer;
  bool factoryAnswer;
  bool expectDebug;
  bool expectFactory;
  // In the rows below this is 0 exactly when factory mode is expected and 1 otherwise.
  int expectGroupByte;
  size_t expectQuestions;
};

class EarlyStartUpQuestions : public RolesTest,
                              public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(EarlyStartUpQuestions, SetModesFromTheAnswers) {
  const QuestionCase& c = GetParam();
  // Both answers are queued even without a marker; the NoMarkers row expects zero questions, so
  // those answers are simply never taken.
  if (c.debugMarker) folder_.CreateDebugMarker();
  prompt_->QueueAnswer(c.debugAnswer);
  prompt_->QueueAnswer(c.factoryAnswer);
  RunEarlyStartUp({"tarq-utility"});
  EXPECT_EQ(Module().IsDebug, c.expectDebug);
  EXPECT_EQ(Module().FactoryMode, c.expectFactory);
  EXPECT_EQ(Module().SetkeyGroupByte, c.expectGroupByte);
  // ASSERT stops the test here so the list comparison below never runs on a list of the wrong
  // size.
  ASSERT_EQ(Questions().size(), c.expectQuestions);
  if (c.expectQuestions == 2) {
    // No language is loaded yet: the captions are empty.
    EXPECT_EQ(Questions(), (std::vector<std::string>{"|Ener DMode?", "|Ener Factory Mode?"}));
  }
}

// The lambda turns each row's name into the test-name suffix. In CancelThenOk the first answer
// (false) leaves IsDebug off while the second (true) turns factory mode on and drops the group
// byte from 1 to 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EarlyStartUpQuestions,
    ::testing::Values(QuestionCase{"NoMarkers", false, true, true, false, false, 1, 0},
                      QuestionCase{"CancelThenOk", true, false, true, false, true, 0, 2},
                      QuestionCase{"OkThenCancel", true, true, false, true, false, 1, 2},
                      QuestionCase{"BothOk", true, true, true, true, true, 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// With both markers IsDebugMode() reports true even though the cancelled question left
// Module().IsDebug false, so the two are checked separately.
TEST_F(RolesTest, BothDebugMarkersTurnDebugModeOnEvenAfterCancel) {
  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  prompt_->QueueAnswer(false);
  prompt_->QueueAnswer(false);
  RunEarlyStartUp({"tarq-utility"});
  EXPECT_FALSE(Module().IsDebug);
  EXPECT_TRUE(IsDebugMode());
  // Once on, debug mode stays on for the run even when a marker goes away.
  std::filesystem::remove(SecondDebugMarkerPath());
  EXPECT_TRUE(IsDebugMode());
}

// The markers are consulted after start-up too: creating both once RunEarlyStartUp has finished
// makes IsDebugMode() return true.
TEST_F(RolesTest, DebugModeCanStartDuringTheRun) {
  RunEarlyStartUp({"tarq-utility"});
  EXPECT_FALSE(IsDebugMode());
  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  EXPECT_TRUE(IsDebugMode());
}

// The switch is looked for in every argument, including position 0, and must match exactly: an
// all-lower-case copy or one with an extra trailing character does not count. ResetModuleState
// between runs keeps a true from one run out of the next.
TEST_F(RolesTest, ProgrammerSwitchAnywhereButOnlyInExactCase) {
  RunEarlyStartUp({"tarq-utility", "-EN", "-EcfkpbAluxuqgajm"});
  EXPECT_TRUE(Module().ProgrammerSwitch);
  ResetModuleState();
  RunEarlyStartUp({"tarq-utility", "-ecfkpbaluxuqgajm", "-EcfkpbAluxuqgajmX"});
  EXPECT_FALSE(Module().ProgrammerSwitch);
  ResetModuleState();
  RunEarlyStartUp({"-EcfkpbAluxuqgajm"});  // position 0 counts too
  EXPECT_TRUE(Module().ProgrammerSwitch);
}

TEST_F(RolesTest, EarlyStartUpReadsOptionsAndCreatesTheIdentityFolder) {
  // Option.ini gives only OemCo, so ToolType is left to its default.
  TempProgramFolder::Write(folder_.Files() + "Option.ini", "[Option]\r\nOemCo=Label_Channel\r\n");
  RunEarlyStartUp({"tarq-utility"});
  EXPECT_EQ(Module().ToolType, "Label");  // empty ToolType takes the build's default
  EXPECT_EQ(Module().OemCo, "Label_Channel");
  EXPECT_TRUE(std::filesystem::is_directory(folder_.Program() + "PgmOrCdr"));
  EXPECT_EQ(IdentityNames().Folder, folder_.Program() + "PgmOrCdr/");
  // Nothing below the folder is made at start-up: no per-printer folder is built from a name.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Program() + "PgmOrCdr"));
  EXPECT_EQ(IdentityNames().Section, "Section_PgmOrCdr__PrtName_UsbVidPidCheck_Res");
}

// Without the command library every permission reads 0. The table's size and a few fixed entries
// are pinned, so adding, dropping or reordering numbers is caught.
TEST_F(RolesTest, PermissionsAreZeroWithoutTheLibrary) {
  RunEarlyStartUp({"tarq-utility"});
  RefreshPermissions();
  // Streaming the number names the failing entry in the gtest message.
  for (const auto& number : PermissionNumbers()) EXPECT_EQ(Permission(number), 0) << number;
  EXPECT_EQ(PermissionNumbers().size(), 42u);
  EXPECT_EQ(PermissionNumbers().front(), "0102010001");
  EXPECT_EQ(PermissionNumbers()[22], "0142031001");
  EXPECT_EQ(PermissionNumbers()[27], "0142031006");
  EXPECT_EQ(PermissionNumbers().back(), "9999010401");
}

// The lambda stands in for the built-in groups. M14 is in both groups, so both permissions are
// forced to 1. M01 is in neither ("M01P" does not count as M01), so the next refresh drops both
// back to 0.
TEST_F(RolesTest, BuiltInGroupsForceTwoPermissions) {
  SetBuiltInGroupSource([](std::string_view group) -> std::string {
    if (group == kFrontLearnConfirmFlagGroup) return ",M14,";
    if (group == kCodePageSettableGroup) return "M01P,M14";
    return {};
  });
  Module().PrinterBasName = "M14";
  RefreshPermissions();
  EXPECT_EQ(Permission("0302000001"), 1);
  EXPECT_EQ(Permission("0142020002"), 1);
  Module().PrinterBasName = "M01";
  RefreshPermissions();
  EXPECT_EQ(Permission("0302000001"), 0);
  EXPECT_EQ(Permission("0142020002"), 0);
}

}  // namespace
}  // namespace tarq
