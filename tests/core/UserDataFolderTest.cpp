// Where the program writes its own files: a writable program folder keeps them, a read-only
// (installed) one sends them to the user data folder, which a first start fills with the shipped
// defaults without ever replacing a user's file.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/mdlGlobalVar.h"
#include "core/PlatformPaths.h"
#include "core/PrinterList.h"
#include "core/Prompt.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

// Folders named here count as read-only, whoever runs the test (root writes anywhere).
class ReadOnlyFolders {
 public:
  // Installs a writability check that calls a folder writable only when it exists and its
  // slash-ended form is not in the set. The tests build every path by joining onto these folder
  // strings (for example Files() + "PrinterList.txt"), so the entries already end in a slash and
  // match.
  explicit ReadOnlyFolders(std::set<std::string> folders) : folders_(std::move(folders)) {
    SetFolderWritableCheck([this](const std::string& folder) {
      // The lambda captures this, so the object must outlive every check made while it is
      // installed.
      return FolderExists(folder) && folders_.count(WithTrailingSlash(folder)) == 0;
    });
  }
  // Putting back the default check lets later tests see real permissions again.
  ~ReadOnlyFolders() { SetFolderWritableCheck(nullptr); }
  // A copy would keep a lambda pointing at the original's this, and destroying either one would
  // remove the check for both.
  ReadOnlyFolders(const ReadOnlyFolders&) = delete;
  ReadOnlyFolders& operator=(const ReadOnlyFolders&) = delete;

 private:
  std::set<std::string> folders_;
};

class UserDataFolderTest : public ::testing::Test {
 protected:
  // The trailing slash matters: setUp.folder and WritableFolderFor are compared with this string
  // exactly.
  std::string UserData() const { return folder_.AppData() + "TarqUtility/"; }
  // Two shipped files at different depths: one under files/ and one under PgmOrCdr/Q10/. The
  // read-only cases expect each one copied to the same relative path under the user data folder.
  void ShipDefaults() const {
    TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", "Shipped|NET|NET,127.0.0.1:9100||\r\n");
    TempProgramFolder::Write(folder_.Program() + "PgmOrCdr/Q10/UsbVidPidCheck_Res.ini", "[S]\r\nK=1\r\n");
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
};

// With a writable program folder, set-up returns that folder, copies nothing and does not even
// create the user data folder.
TEST_F(UserDataFolderTest, WritableProgramFolderKeepsEveryPathAndCopiesNothing) {
  ShipDefaults();
  EXPECT_TRUE(ProgramFolderWritable(folder_.Program()));
  EXPECT_EQ(WritableFolder(), folder_.Program());
  const UserDataSetUp setUp = SetUpUserData(folder_.Program());
  EXPECT_EQ(setUp.folder, folder_.Program());
  EXPECT_THAT(setUp.copied, IsEmpty());
  EXPECT_THAT(setUp.failures, IsEmpty());
  EXPECT_FALSE(fs::exists(UserData()));

  // Start-up has settled the folders: the list stays in the program's files/.
  Module().ProgramFolder = folder_.Program();
  // PrinterListPath and LoadPrinterList are checked against these module fields, so both must be
  // set before the two calls below.
  Module().FilesFolder = folder_.Files();
  EXPECT_EQ(PrinterListPath(), folder_.Files() + "PrinterList.txt");
  EXPECT_EQ(LoadPrinterList().at(0).Name, "Shipped");
}

// One row per case: which folders the injected check treats as read-only, whether files/ exists at
// all, and the expected verdict.
struct WritableCase {
  const char* name;
  bool programReadOnly;
  bool filesReadOnly;
  bool filesExists;
  bool writable;
};

class ProgramFolderWritableTest : public UserDataFolderTest,
                                  public ::testing::WithParamInterface<WritableCase> {};

// The program folder counts as writable only when it and its files/ are both writable. A missing
// files/ does not count against it (NoFilesFolder expects true). Otherwise WritableFolderFor falls
// back to the user data folder.
TEST_P(ProgramFolderWritableTest, BothTheFolderAndItsFilesMustBeWritable) {
  const WritableCase& c = GetParam();
  if (!c.filesExists) fs::remove_all(folder_.Files());
  std::set<std::string> readOnly;
  if (c.programReadOnly) readOnly.insert(folder_.Program());
  if (c.filesReadOnly) readOnly.insert(folder_.Files());
  // The check lives until the end of the test body, so both calls below see it.
  ReadOnlyFolders check(readOnly);
  EXPECT_EQ(ProgramFolderWritable(folder_.Program()), c.writable);
  EXPECT_EQ(WritableFolderFor(folder_.Program()), c.writable ? folder_.Program() : UserData());
}

// Naming each instance after its name field shows which case failed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFolderWritableTest,
    ::testing::Values(WritableCase{"AllWritable", false, false, true, true},
                      WritableCase{"NoFilesFolder", false, false, false, true},
                      WritableCase{"ProgramFolderReadOnly", true, false, true, false},
                      WritableCase{"FilesReadOnly", false, true, true, false},
                      WritableCase{"BothReadOnly", true, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserDataFolderTest, MissingProgramFolderIsNotWritable) {
  // A path that runs through a file can never hold the program's files.
  TempProgramFolder::Write(folder_.Program() + "plainfile", "x");
  // A path through a regular file cannot exist, so it is neither writable nor returned.
  EXPECT_FALSE(ProgramFolderWritable(folder_.Program() + "plainfile/bin"));
  EXPECT_EQ(WritableFolderFor(folder_.Program() + "plainfile/bin"), UserData());
}

TEST_F(UserDataFolderTest, ReadOnlyProgramFolderGetsTheShippedDefaultsOnce) {
  ShipDefaults();
  // Both folders are marked read-only, so WritableFolder already points at the user data folder
  // before any set-up has run.
  ReadOnlyFolders check({folder_.Program(), folder_.Files()});
  EXPECT_EQ(WritableFolder(), UserData());

  const UserDataSetUp first = SetUpUserData(folder_.Program());
  EXPECT_EQ(first.folder, UserData());
  EXPECT_THAT(first.failures, IsEmpty());
  // The copies keep each file's path relative to the program folder.
  EXPECT_THAT(first.copied, ::testing::UnorderedElementsAre(
                                UserData() + "files/PrinterList.txt",
                                UserData() + "PgmOrCdr/Q10/UsbVidPidCheck_Res.ini"));
  EXPECT_EQ(TempProgramFolder::Read(UserData() + "files/PrinterList.txt"),
            "Shipped|NET|NET,127.0.0.1:9100||\r\n");
  EXPECT_EQ(TempProgramFolder::Read(UserData() + "PgmOrCdr/Q10/UsbVidPidCheck_Res.ini"),
            "[S]\r\nK=1\r\n");
  // No temporary file is left beside the copies.
  std::vector<std::string> names;
  // Listing files/ shows that the copy left no temporary file beside PrinterList.txt.
  for (const auto& entry : fs::directory_iterator(UserData() + "files")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ElementsAre("PrinterList.txt"));

  // The user changes the list; the next start keeps it and copies nothing.
  TempProgramFolder::Write(UserData() + "files/PrinterList.txt", "Mine|USB|USB||\r\n");
  // Second start: an existing user file blocks the copy, so nothing is copied and nothing fails.
  const UserDataSetUp second = SetUpUserData(folder_.Program());
  EXPECT_THAT(second.copied, IsEmpty());
  EXPECT_THAT(second.failures, IsEmpty());
  EXPECT_EQ(TempProgramFolder::Read(UserData() + "files/PrinterList.txt"), "Mine|USB|USB||\r\n");
  // The shipped list is untouched.
  EXPECT_EQ(TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"),
            "Shipped|NET|NET,127.0.0.1:9100||\r\n");
}

TEST_F(UserDataFolderTest, AFileTheUserHasIsNeverReplacedEvenByALink) {
  ShipDefaults();
  ReadOnlyFolders check({folder_.Program()});
  // A dangling link in the list's place is the user's too: nothing is written through it.
  fs::create_directories(UserData() + "files");
  // A dangling link counts as a file the user has: set-up must neither replace it nor write
  // through it to its target.
  fs::create_symlink(folder_.AppData() + "elsewhere.txt", UserData() + "files/PrinterList.txt");
  const UserDataSetUp setUp = SetUpUserData(folder_.Program());
  EXPECT_THAT(setUp.failures, IsEmpty());
  EXPECT_THAT(setUp.copied, ElementsAre(UserData() + "PgmOrCdr/Q10/UsbVidPidCheck_Res.ini"));
  EXPECT_TRUE(fs::is_symlink(UserData() + "files/PrinterList.txt"));
  // The link's target is still absent, so nothing was written through the link.
  EXPECT_FALSE(fs::exists(folder_.AppData() + "elsewhere.txt"));
}

// Even with nothing shipped, set-up still creates the user data folder.
TEST_F(UserDataFolderTest, NothingShippedMeansNothingCopied) {
  ReadOnlyFolders check({folder_.Program()});
  const UserDataSetUp setUp = SetUpUserData(folder_.Program());
  EXPECT_EQ(setUp.folder, UserData());
  EXPECT_THAT(setUp.copied, IsEmpty());
  EXPECT_THAT(setUp.failures, IsEmpty());
  EXPECT_TRUE(fs::is_directory(UserData()));
}

TEST_F(UserDataFolderTest, ACopyThatFailsIsReportedAndTheShippedFileKept) {
  ShipDefaults();
  ReadOnlyFolders check({folder_.Program()});
  // A file where the user's files/ folder should be: the list cannot be copied; the identity
  // results still are.
  TempProgramFolder::Write(UserData() + "files", "not a folder");
  // One failure does not stop the other copies: the list fails while the PgmOrCdr result is still
  // copied.
  const UserDataSetUp setUp = SetUpUserData(folder_.Program());
  ASSERT_EQ(setUp.failures.size(), 1u);
  // The failure text names the source file and the reason.
  EXPECT_THAT(setUp.failures[0], HasSubstr(folder_.Files() + "PrinterList.txt"));
  EXPECT_THAT(setUp.failures[0], HasSubstr("cannot create the folder"));
  EXPECT_THAT(setUp.copied, ElementsAre(UserData() + "PgmOrCdr/Q10/UsbVidPidCheck_Res.ini"));
  EXPECT_EQ(TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"),
            "Shipped|NET|NET,127.0.0.1:9100||\r\n");
}

// When the user data folder itself cannot be created, nothing is copied and exactly one failure is
// reported.
TEST_F(UserDataFolderTest, AnUncreatableUserDataFolderIsReported) {
  ShipDefaults();
  ReadOnlyFolders check({folder_.Program()});
  TempProgramFolder::Write(folder_.AppData() + "TarqUtility", "not a folder");
  const UserDataSetUp setUp = SetUpUserData(folder_.Program());
  EXPECT_THAT(setUp.copied, IsEmpty());
  ASSERT_EQ(setUp.failures.size(), 1u);
  EXPECT_THAT(setUp.failures[0], HasSubstr("cannot create the folder"));
}

TEST_F(UserDataFolderTest, ReadOnlyProgramFolderKeepsTheListInTheUserDataFolder) {
  ShipDefaults();
  ReadOnlyFolders check({folder_.Program(), folder_.Files()});
  auto& state = Module();
  state.ProgramFolder = folder_.Program();
  state.FilesFolder = folder_.Files();
  // The result is ignored here; what matters is that PrinterListPath now resolves into the user
  // data copy.
  SetUpUserData(folder_.Program());
  EXPECT_EQ(PrinterListPath(), UserData() + "files/PrinterList.txt");
  EXPECT_EQ(LoadPrinterList().at(0).Name, "Shipped");
  // The appended record lands in the user's copy with a CRLF ending, and the shipped list keeps
  // its single line.
  ASSERT_TRUE(AppendPrinterRecord("Added|USB|USB||"));
  EXPECT_EQ(TempProgramFolder::Read(UserData() + "files/PrinterList.txt"),
            "Shipped|NET|NET,127.0.0.1:9100||\r\nAdded|USB|USB||\r\n");
  EXPECT_EQ(TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"),
            "Shipped|NET|NET,127.0.0.1:9100||\r\n");
}

// The real permission check, for a user that folder permissions stop (root is not stopped).
TEST_F(UserDataFolderTest, ModeReadOnlyFolderIsNotWritable) {
  // Root ignores mode 0555, so this check would give the wrong answer for root.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a folder of mode 0555; the cases above "
                                        "cover the rule through an injected check";
  ShipDefaults();
  ::chmod(folder_.Files().c_str(), 0555);
  ::chmod(folder_.Program().c_str(), 0555);
  // Both results are taken before the modes are restored. The restore comes before any
  // expectation, so the folder can still be removed at teardown.
  const bool writable = ProgramFolderWritable(folder_.Program());
  const UserDataSetUp setUp = SetUpUserData(folder_.Program());
  ::chmod(folder_.Program().c_str(), 0755);
  ::chmod(folder_.Files().c_str(), 0755);
  EXPECT_FALSE(writable);
  EXPECT_EQ(setUp.folder, UserData());
  // Only the list copy is required here.
  EXPECT_THAT(setUp.copied, ::testing::Contains(UserData() + "files/PrinterList.txt"));
}

}  // namespace
}  // namespace tarq
