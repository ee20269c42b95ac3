/*
 * Tests CommandLibrary, the process-wide loader of PrtDll/PrtCommandsDll.so from a program folder.
 * The fixture installs a recording fake library that appends one line per call to the file named
 * by TARQ_FAKE_CMDS_LOG, and the tests read those lines back in order. Other cases cover a folder
 * with no library and a shared library lacking every entry point; both turn calls into no-ops with
 * empty or zero results. Because the instance outlives each test, the fixture's TearDown and the
 * partial test call Release, so a later Load starts over.
 */
#include "core/CommandLibrary.h"

#include <gtest/gtest.h>

#include <array>

#include "core/mdlGlobalVar.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::TempProgramFolder;

// Installs the recording stand-in as PrtDll/PrtCommandsDll.so of a temporary program folder.
class CommandLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.Program() + "PrtDll");
    // The fake is copied in and the log variable is set before any Load, so the fake writes its
    // calls to this test's log.
    std::filesystem::copy_file(FAKE_COMMANDS_LIBRARY, folder_.Program() + "PrtDll/PrtCommandsDll.so");
    logPath_ = folder_.Program() + "calls.log";
    ::setenv("TARQ_FAKE_CMDS_LOG", logPath_.c_str(), 1);
  }
  void TearDown() override {
    CommandLibrary::Instance().Release();
    ::unsetenv("TARQ_FAKE_CMDS_LOG");
  }
  // The log ends with a line break, so splitting it leaves an empty last piece, which is dropped
  // here.
  std::vector<std::string> Calls() const {
    auto calls = SplitText(TempProgramFolder::Read(logPath_), "\n");
    calls.pop_back();
    return calls;
  }

  TempProgramFolder folder_;
  std::string logPath_;
};

TEST_F(CommandLibraryTest, PassesTextsAndReadsZeroedBuffers) {
  auto& library = CommandLibrary::Instance();
  ASSERT_TRUE(library.Load(folder_.Program()));
  library.CmdsInit();
  library.SetIsDebug(true);
  library.SetToolType("Label");
  // The name holds a non-ASCII character. Only the log prefix up to "Desk " is compared below, so
  // the character's encoding is not pinned.
  library.SetPrinterDefName("Desk 中");
  EXPECT_EQ(library.TransformPrtName("Alias-One").value_or("<none>"), "M01");
  EXPECT_FALSE(library.TransformPrtName("Writes-NoFlag").has_value());  // text without the flag
  EXPECT_FALSE(library.TransformPrtName("M02").has_value());
  EXPECT_EQ(library.TransformPrtMapModel("M05").value_or("<none>"), "M05-T");
  EXPECT_EQ(library.GetPermissionByNo("0301000001"), 2);
  EXPECT_EQ(library.GetAppIsReady(), 1);
  library.ShowForm("UltSetIDSN");
  library.CmdsUnInit();
  const auto calls = Calls();
  // Twelve calls were logged. calls[6] is the TransformPrtName call for M02, whose result is
  // checked above but whose log line is not.
  ASSERT_EQ(calls.size(), 12u);
  EXPECT_EQ(calls[0], "CmdsInit");
  EXPECT_EQ(calls[1], "Cmds_SetIsDebug|1");
  EXPECT_EQ(calls[2], "Cmds_SetToolType|Label");
  EXPECT_EQ(calls[3].substr(0, 28), "Cmds_SetPrinterDefName|Desk ");
  EXPECT_EQ(calls[4], "Cmds_TransformPrtName|Alias-One|zeroed=1");
  EXPECT_EQ(calls[5], "Cmds_TransformPrtName|Writes-NoFlag|zeroed=1");
  EXPECT_EQ(calls[7], "Cmds_TransformPrtMapModel|M05|zeroed=1");
  EXPECT_EQ(calls[8], "Cmds_GetPermissionByNo|0301000001|zeroed=1");
  EXPECT_EQ(calls[9], "Cmds_GetAppIsReady");
  EXPECT_EQ(calls[10], "Cmds_ShowForm|UltSetIDSN");
  EXPECT_EQ(calls[11], "CmdsUnInit");
}

TEST_F(CommandLibraryTest, PermissionsAreAskedInOrderAfterASelection) {
  ASSERT_TRUE(CommandLibrary::Instance().Load(folder_.Program()));
  // Each entry of PermissionNumbers is asked once, in order. Permission then answers from those
  // results: 2, 1 and 0 for the three numbers checked.
  RefreshPermissions();
  const auto calls = Calls();
  ASSERT_EQ(calls.size(), PermissionNumbers().size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i], "Cmds_GetPermissionByNo|" + PermissionNumbers()[i] + "|zeroed=1");
  }
  EXPECT_EQ(Permission("0301000001"), 2);
  EXPECT_EQ(Permission("0304000001"), 1);
  EXPECT_EQ(Permission("0302000001"), 0);
}

TEST(CommandLibraryAbsent, EveryCallIsANoOpWithEmptyResults) {
  TempProgramFolder folder;
  auto& library = CommandLibrary::Instance();
  // No library file means Load fails. Every call after it must return without effect: no value, or
  // 0.
  EXPECT_FALSE(library.Load(folder.Program()));
  library.CmdsInit();
  library.SetBaseDbgPath("/tmp");
  EXPECT_FALSE(library.TransformPrtName("Alias-One").has_value());
  EXPECT_FALSE(library.TransformPrtMapModel("M05").has_value());
  EXPECT_EQ(library.GetPermissionByNo("0301000001"), 0);
  EXPECT_EQ(library.GetAppIsReady(), 0);
  library.ShowForm("UltSetIDSN");
  library.CmdsUnInit();
}

TEST(CommandLibraryPartial, AMissingEntryPointIsANoOp) {
  TempProgramFolder folder;
  // A library that is not a command library at all: every entry point is missing.
  std::filesystem::create_directories(folder.Program() + "PrtDll");
  std::filesystem::copy_file(TARQ_PLAIN_SHARED_LIBRARY, folder.Program() + "PrtDll/PrtCommandsDll.so");
  auto& library = CommandLibrary::Instance();
  // A plain shared library loads, but it has none of the entry points, so the calls after it
  // behave as if nothing were loaded.
  ASSERT_TRUE(library.Load(folder.Program()));
  library.CmdsInit();
  EXPECT_FALSE(library.TransformPrtName("Alias-One").has_value());
  EXPECT_EQ(library.GetPermissionByNo("0301000001"), 0);
  EXPECT_EQ(library.GetAppIsReady(), 0);
  library.Release();
}

TEST(LibraryBuffer, ReadsUpToTheFirstZeroAndNeverPastTheBuffer) {
  // The buffer has kLibraryTextBufferUnits units. Filled with no zero, reading stops at the
  // buffer's end and returns every unit.
  std::array<char16_t, kLibraryTextBufferUnits> buffer{};
  buffer.fill(u'A');  // no zero at all
  EXPECT_EQ(ReadLibraryBuffer(buffer.data()).size(), kLibraryTextBufferUnits);
  // A zero at index 3 ends the text after three units, giving "AAA".
  buffer[3] = 0;
  EXPECT_EQ(ReadLibraryBuffer(buffer.data()), "AAA");
}

}  // namespace
}  // namespace tarq
