/*
 * Checks the printer list file: loading with a default record, the five-field line form,
 * appending, replacing by index, and saving a whole list. Every change keeps the file's encoding
 * and refuses to touch a list that exists but cannot be read. Saves go through a temporary file
 * beside the real one, so the tests also cover links, stale temporary files and the reasons
 * reported for failed writes. Module() gives the folder and model names, and RecordingPrompt
 * catches the messages.
 */
#include "core/PrinterList.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/TextFile.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;

namespace fs = std::filesystem;

// Each test gets a fresh files folder and a recording prompt. The first model name, "M14 BT", is
// what the default record uses.
class PrinterListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module().FilesFolder = folder_.Files();
    Module().ModelNameList = std::make_unique<std::vector<std::string>>(
        std::vector<std::string>{"M14 BT", "M01"});
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
  }
  std::string Path() const { return folder_.Files() + "PrinterList.txt"; }
  std::string File() const { return TempProgramFolder::Read(Path()); }
  void WriteFile(const std::string& text) const { TempProgramFolder::Write(Path(), text); }

  // Members are destroyed in reverse order, so the process settings are restored only after the
  // folder and the prompt are gone.
  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
};

// A missing file and a file of only blank lines both become the single default USB record, and
// that record is also written to the file.
TEST_F(PrinterListTest, MissingOrEmptyFileBecomesTheDefaultRecord) {
  auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (PrinterRecord{"M14 BT", "USB", "USB", "", ""}));
  EXPECT_EQ(File(), "M14 BT|USB|USB||\r\n");
  WriteFile("  \r\n\r\n");
  rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(File(), "M14 BT|USB|USB||\r\n");
}

// Without any model names the default record falls back to M02.
TEST_F(PrinterListTest, DefaultRecordWithoutModelNamesUsesTheFallbackName) {
  Module().ModelNameList.reset();
  EXPECT_EQ(LoadPrinterList().at(0).Name, "M02");
}

// One line of the list and the record it should split into.
struct LineCase {
  const char* line;
  PrinterRecord expected;
};

class PrinterLineTest : public ::testing::TestWithParam<LineCase> {};

// Missing fields become empty, and any field after the fifth is dropped.
TEST_P(PrinterLineTest, SplitsIntoFiveFields) {
  EXPECT_EQ(ParsePrinterRecord(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterLineTest,
    ::testing::Values(
        LineCase{"M01|COM|COM1,BAUDRATE_9600|desk|V2", {"M01", "COM", "COM1,BAUDRATE_9600", "desk", "V2"}},
        LineCase{"M01|USB|USB", {"M01", "USB", "USB", "", ""}},
        LineCase{"M01|USB|USB|n", {"M01", "USB", "USB", "n", ""}},
        LineCase{"M01|NET|NET,10.0.0.5|a|b|extra|more", {"M01", "NET", "NET,10.0.0.5", "a", "b"}},
        LineCase{"just a name", {"just a name", "", "", "", ""}},
        LineCase{"|||", {"", "", "", "", ""}}));

// Indexes count loaded records, not file lines: index 1 is B, which is the fourth line of the
// file. Replacing rewrites the whole file without the blank lines.
TEST_F(PrinterListTest, BlankLinesAreSkippedAndDroppedByAModify) {
  WriteFile("A|USB|USB|1|\r\n\r\n   \r\nB|LPT|LPT1|2|\r\nC|NET|NET,10.1.1.1|3|\r\n");
  auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Name, "B");
  ASSERT_TRUE(ReplacePrinterRecord(1, ComposePrinterRecord("B2", "COM", "COM2,BAUDRATE_115200", "x", "v")));
  EXPECT_EQ(File(), "A|USB|USB|1|\r\nB2|COM|COM2,BAUDRATE_115200|x|v\r\nC|NET|NET,10.1.1.1|3|\r\n");
  // Index 3 is past the three records, so nothing is written and the call returns false.
  EXPECT_FALSE(ReplacePrinterRecord(3, "D|USB|USB||"));
  EXPECT_EQ(LoadPrinterList().size(), 3u);
}

TEST_F(PrinterListTest, DeletingTheMiddlePrinterKeepsFiveFieldsEach) {
  // A line with only three fields is written back padded to five, as "A|USB|USB||".
  WriteFile("A|USB|USB\r\nB|USB|USB||\r\nC|LPT|LPT1|n|v\r\n");
  auto rows = LoadPrinterList();
  rows.erase(rows.begin() + 1);
  ASSERT_TRUE(SavePrinterList(rows));
  EXPECT_EQ(File(), "A|USB|USB||\r\nC|LPT|LPT1|n|v\r\n");
}

// The last line has no line end, so an append must add CR LF first, or B would join A's version
// field.
TEST_F(PrinterListTest, AppendNeverGluesOntoALastLineWithoutLineEnd) {
  WriteFile("A|USB|USB||");
  ASSERT_TRUE(AppendPrinterRecord(ComposePrinterRecord("B", "USB", "USB", "", "")));
  EXPECT_EQ(File(), "A|USB|USB||\r\nB|USB|USB||\r\n");
  ASSERT_TRUE(AppendPrinterRecord("C|USB|USB||"));
  EXPECT_EQ(LoadPrinterList().size(), 3u);
}

TEST_F(PrinterListTest, SeparatorsAndLineBreaksInFieldsNeverShiftARecord) {
  const std::string line = ComposePrinterRecord("M01", "USB", "USB", "shelf|2\r\nleft", "v|1");
  // '|' becomes '¦', and CR and LF each become one space, so "\r\n" turns into two spaces and the
  // record stays on one line with five fields.
  EXPECT_EQ(line, "M01|USB|USB|shelf¦2  left|v¦1");
  EXPECT_EQ(ParsePrinterRecord(line).Version, "v¦1");
  // A row shown in the list that somehow holds a separator is saved cleaned too.
  ASSERT_TRUE(SavePrinterList({PrinterRecord{"A", "USB", "USB", "x|y", ""}}));
  EXPECT_EQ(File(), "A|USB|USB|x¦y|\r\n");
}

TEST_F(PrinterListTest, NotesKeepSixtyFourCharactersNotBytes) {
  const std::string notes = std::string(60, 'a') + "中文中文中文";
  // 60 ASCII letters and 6 Chinese characters make 66 characters. Keeping 64 leaves 4 Chinese
  // characters, 12 bytes of UTF-8, so the cut falls on character boundaries.
  const auto record = ParsePrinterRecord(ComposePrinterRecord("M01", "USB", "USB", notes, ""));
  EXPECT_EQ(record.Notes, std::string(60, 'a') + "中文中文");
  // Longer notes already in the file survive a rewrite.
  const std::string stored = std::string(80, 'n');
  // The 64-character limit applies only when composing, so 80 characters already in a saved record
  // survive.
  ASSERT_TRUE(SavePrinterList({PrinterRecord{"A", "USB", "USB", stored, ""}}));
  EXPECT_EQ(LoadPrinterList()[0].Notes, stored);
}

TEST_F(PrinterListTest, BinaryAndLongLinesLoadWithoutHarm) {
  std::string text = "A|USB|USB\r\n";
  text += std::string(100000, 'x') + "|NET|NET,1.2.3.4\r\n";
  // The length 7 is given because the first byte is NUL. The lone 0x80 is the Kind field.
  text += std::string("\x00\xff\xfe|\x80|\x01", 7) + "\r\n";
  WriteFile(text);
  const auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Kind, "NET");
  // The invalid byte is replaced by U+FFFD, whose UTF-8 form is these three bytes.
  EXPECT_EQ(rows[2].Kind, "\xEF\xBF\xBD");  // an invalid byte shows as U+FFFD
}

// The list's bytes parse the same in every encoding, without a file: blank lines skipped, no
// default record made up, and nothing written.
TEST_F(PrinterListTest, ParseTakesTheBytesOfEveryEncodingAndWritesNothing) {
  // A blank line, a line of only blanks and a tab, a line that ends in LF alone, and a last line
  // with no line end.
  const std::string text = "A|USB|USB|1|\r\n\r\n \t \nB|NET|NET,10.1.1.1|\xC3\xBC|v\nC";
  const std::vector<PrinterRecord> expected = {{"A", "USB", "USB", "1", ""},
                                               {"B", "NET", "NET,10.1.1.1", "\xC3\xBC", "v"},
                                               {"C", "", "", "", ""}};
  // The encoding number is printed so a failure names its case. UTF-16 LE must decode to the same
  // records.
  for (TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16LeBom}) {
    EXPECT_EQ(ParsePrinterList(EncodeText(text, encoding)), expected) << static_cast<int>(encoding);
  }
  EXPECT_TRUE(ParsePrinterList("").empty());
  EXPECT_TRUE(ParsePrinterList("\r\n  \r\n").empty());
  EXPECT_FALSE(fs::exists(Path()));
}

// A UTF-8 list without a mark may hold a first record that begins with U+FEFF after a blank
// line; a rewrite drops the blank line, and the character must stay the record's, not turn into
// a byte-order mark that is stripped on the next read.
TEST_F(PrinterListTest, RecordBeginningWithTheMarksCharacterKeepsItWhenItMovesToTheStart) {
  // The mark's bytes come after a blank line, not at the start of the file, so they belong to the
  // first record's name.
  WriteFile("\r\n\xEF\xBB\xBF" "A|USB|USB||\r\nB|USB|USB||\r\n");
  ASSERT_EQ(LoadPrinterList()[0].Name, "\xEF\xBB\xBF" "A");
  // The rewrite drops the blank line, which puts those bytes at the very start of the file. The
  // next load must still keep them in the name.
  ASSERT_TRUE(ReplacePrinterRecord(1, "C|USB|USB||"));
  const auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].Name, "\xEF\xBB\xBF" "A");
  EXPECT_EQ(rows[1].Name, "C");
  ASSERT_TRUE(SavePrinterList(rows));
  EXPECT_EQ(LoadPrinterList(), rows);
}

TEST_F(PrinterListTest, UnwritableFolderStillShowsTheDefaultAndReportsWriteFailures) {
  // A folder under /proc that does not exist: the default record is still returned for display,
  // but every write reports false.
  Module().FilesFolder = "/proc/no-such-folder/";
  const auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Name, "M14 BT");
  EXPECT_FALSE(AppendPrinterRecord("A|USB|USB||"));
  EXPECT_FALSE(SavePrinterList(rows));
}

// --- The file's own encoding is kept by every change ---

struct EncodingCase {
  const char* name;
  TextEncoding encoding;
};

// Reruns the change tests once per encoding. Encoded writes both the starting file and the
// expected file in that encoding.
class PrinterListEncodingTest : public PrinterListTest,
                                public ::testing::WithParamInterface<EncodingCase> {
 protected:
  std::string Encoded(const std::string& utf8) const { return EncodeText(utf8, GetParam().encoding); }
};

TEST_P(PrinterListEncodingTest, AppendAddsTheLineInTheFilesEncoding) {
  WriteFile(Encoded("A|USB|USB|中|\r\n"));
  ASSERT_TRUE(AppendPrinterRecord(ComposePrinterRecord("B", "COM", "COM1,BAUDRATE_9600", "文字", "V1")));
  EXPECT_EQ(File(), Encoded("A|USB|USB|中|\r\nB|COM|COM1,BAUDRATE_9600|文字|V1\r\n"));
  const auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], (PrinterRecord{"B", "COM", "COM1,BAUDRATE_9600", "文字", "V1"}));
}

TEST_P(PrinterListEncodingTest, AppendAfterALastLineWithoutLineEnd) {
  WriteFile(Encoded("A|USB|USB||"));
  ASSERT_TRUE(AppendPrinterRecord("B|USB|USB||"));
  EXPECT_EQ(File(), Encoded("A|USB|USB||\r\nB|USB|USB||\r\n"));
}

TEST_P(PrinterListEncodingTest, ReplaceSaveAndTheDefaultRecordKeepTheEncoding) {
  WriteFile(Encoded("A|USB|USB||\r\nB|LPT|LPT1|n|\r\n"));
  ASSERT_TRUE(ReplacePrinterRecord(1, "B|LPT|LPT2|ü|"));
  EXPECT_EQ(File(), Encoded("A|USB|USB||\r\nB|LPT|LPT2|ü|\r\n"));
  ASSERT_TRUE(SavePrinterList({PrinterRecord{"C", "USB", "USB", "", ""}}));
  EXPECT_EQ(File(), Encoded("C|USB|USB||\r\n"));
  WriteFile(Encoded("\r\n"));
  ASSERT_EQ(LoadPrinterList().size(), 1u);
  EXPECT_EQ(File(), Encoded("M14 BT|USB|USB||\r\n"));
}

// The last argument names each case after its field, so the test names read Utf8, Utf8Bom and
// Utf16Le.
INSTANTIATE_TEST_SUITE_P(Encodings, PrinterListEncodingTest,
                         ::testing::Values(EncodingCase{"Utf8", TextEncoding::Utf8},
                                           EncodingCase{"Utf8Bom", TextEncoding::Utf8Bom},
                                           EncodingCase{"Utf16Le", TextEncoding::Utf16LeBom}),
                         [](const auto& info) { return std::string(info.param.name); });

// The file ends with one extra byte after whole UTF-16 units. The expected result has that byte
// gone and the new line written in whole units.
TEST_F(PrinterListTest, AppendToUtf16KeepsEveryOtherByteOfTheFile) {
  // A stray odd byte at the end is never read as text; the new line starts on a whole unit.
  WriteFile(EncodeText("A|USB|USB||\r\n", TextEncoding::Utf16LeBom) + "\x41");
  ASSERT_TRUE(AppendPrinterRecord("B|USB|USB||"));
  EXPECT_EQ(File(), EncodeText("A|USB|USB||\r\nB|USB|USB||\r\n", TextEncoding::Utf16LeBom));
}

// --- A list that exists but cannot be read is never replaced ---

struct UnreadableCase {
  // Used as the test-name suffix.
  const char* name;
  // Puts something unreadable where the list is; returns a description of it to compare after.
  std::function<void(const std::string& path)> make;
  // Text expected in the error message after the path and ": ".
  const char* reason;
};

// What is at a path, described so that a change shows.
std::string Describe(const std::string& path) {
  // lstat describes the link itself, so a change to a link or its target shows up as a change of
  // description.
  struct stat info {};
  // Only the permission bits of the mode are kept, so a chmod shows up as well.
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link to " + fs::read_symlink(path).string();
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  return "file of " + std::to_string(info.st_size) + " bytes, mode " + std::to_string(info.st_mode & 0777);
}

// Each case puts a different non-file or unreadable thing at the list path, and the same checks
// run on each.
class UnreadablePrinterListTest : public PrinterListTest,
                                  public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadablePrinterListTest, IsReportedAndNeverReplaced) {
  GetParam().make(Path());
  // Taken before any call, so the later comparisons prove that neither the load nor the refused
  // changes touched the path.
  const std::string before = Describe(Path());

  const auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Name, "M14 BT");  // shown, not stored
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  // The message names the path and the reason, such as "...PrinterList.txt: Is a directory".
  EXPECT_THAT(prompt_->Entries().back().text, ::testing::HasSubstr(Path() + ": " + GetParam().reason));
  EXPECT_EQ(Describe(Path()), before);

  // Every change is refused and says why.
  EXPECT_FALSE(AppendPrinterRecord("B|USB|USB||"));
  // A refused change stores why it was refused, and PrinterListFailureText returns that text.
  EXPECT_THAT(PrinterListFailureText(), ::testing::HasSubstr(GetParam().reason));
  EXPECT_FALSE(ReplacePrinterRecord(0, "B|USB|USB||"));
  EXPECT_FALSE(SavePrinterList(rows));
  EXPECT_EQ(Describe(Path()), before);
}

// The link loop is a relative link to its own file name. The FIFO case only passes if the check
// comes before any open. The size case writes lines until the file is strictly larger than
// kMaxPrinterListBytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadablePrinterListTest,
    ::testing::Values(
        UnreadableCase{"Folder", [](const std::string& path) { fs::create_directories(path); },
                       "Is a directory"},
        UnreadableCase{"DanglingLink",
                       [](const std::string& path) { fs::create_symlink("gone/PrinterList.txt", path); },
                       "a symbolic link to a missing file"},
        UnreadableCase{"LinkLoop",
                       [](const std::string& path) { fs::create_symlink(fs::path(path).filename(), path); },
                       "Too many levels of symbolic links"},
        // Opening a FIFO for reading would wait for a writer: the check must come first.
        UnreadableCase{"Fifo", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
                       "not a regular file (a FIFO)"},
        UnreadableCase{"LargerThanTenMegabytes",
                       [](const std::string& path) {
                         std::string text;
                         while (text.size() <= kMaxPrinterListBytes) text += "A|USB|USB||\r\n";
                         // The loop stops only once the size is above the limit, so the file is
                         // over the limit by at most one line.
                         TempProgramFolder::Write(path, text);
                       },
                       "larger than 10 MB"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file is made unreadable with mode 000, and the load must show the default while the append
// is refused.
TEST_F(PrinterListTest, ListWithoutReadPermissionIsReportedAndKept) {
  // For root, mode 000 does not block reading, so the refusal could not be seen and the test is
  // skipped.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000; the folder case covers the refusal";
  WriteFile("A|USB|USB||\r\nB|USB|USB||\r\n");
  fs::permissions(Path(), fs::perms::none);
  EXPECT_EQ(LoadPrinterList().size(), 1u);
  EXPECT_THAT(prompt_->Entries().back().text, ::testing::HasSubstr("Permission denied"));
  EXPECT_FALSE(AppendPrinterRecord("C|USB|USB||"));
  // Read permission is given back so the test can check that the content did not change.
  fs::permissions(Path(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(File(), "A|USB|USB||\r\nB|USB|USB||\r\n");
}

// A readable list raises no message, which shows the messages above come only from the failures.
TEST_F(PrinterListTest, ReadableListShowsNoMessage) {
  WriteFile("A|USB|USB||\r\n");
  EXPECT_EQ(LoadPrinterList().size(), 1u);
  EXPECT_TRUE(prompt_->Entries().empty());
}

// --- A list that is a symbolic link stays one ---

TEST_F(PrinterListTest, SymbolicLinkIsWrittenThroughToItsTarget) {
  // The target lies outside the files folder. The relative link below reaches it through "..".
  const std::string target = folder_.Program() + "shared/lists/printers.txt";
  TempProgramFolder::Write(target, "");
  // A relative link is resolved from the link's own folder.
  fs::create_symlink("../shared/lists/printers.txt", Path());  // relative, as users make them

  ASSERT_EQ(LoadPrinterList().size(), 1u);  // empty target: the default record, through the link
  EXPECT_TRUE(fs::is_symlink(Path()));
  // The default record is written through the link into the target, and the link itself stays a
  // link.
  EXPECT_EQ(TempProgramFolder::Read(target), "M14 BT|USB|USB||\r\n");

  ASSERT_TRUE(AppendPrinterRecord("B|USB|USB||"));
  ASSERT_TRUE(ReplacePrinterRecord(0, "A|USB|USB||"));
  ASSERT_TRUE(SavePrinterList(LoadPrinterList()));
  EXPECT_TRUE(fs::is_symlink(Path()));
  EXPECT_EQ(TempProgramFolder::Read(target), "A|USB|USB||\r\nB|USB|USB||\r\n");
  // No temporary file is left in either folder.
  for (const auto& folder : {fs::path(folder_.Files()), fs::path(target).parent_path()}) {
    // The save's temporary files, named with ".tmp", must be gone from both the link's folder and
    // the target's folder.
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
  }
}

// --- Temporary files of an interrupted save ---

TEST_F(PrinterListTest, StaleTemporaryFilesAreRemovedAtTheNextSave) {
  // Only a temporary file whose number is not a running process is removed. ".tmp1" stays because
  // process 1 is running, and ".tmpnotes" stays because it has no number.
  WriteFile("A|USB|USB||\r\n");
  const std::string dead = Path() + ".tmp999999999";  // above any process number
  const std::string alive = Path() + ".tmp1";          // init runs: its save may be under way
  const std::string other = Path() + ".tmpnotes";      // not one of ours
  for (const auto& name : {dead, alive, other}) TempProgramFolder::Write(name, "half a list");
  // The stale files are cleared during the save, and the save itself still succeeds.
  ASSERT_TRUE(AppendPrinterRecord("B|USB|USB||"));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(alive));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_EQ(File(), "A|USB|USB||\r\nB|USB|USB||\r\n");
}

// When the list is a link, the stale file beside the target is the one removed.
TEST_F(PrinterListTest, StaleTemporaryFilesBesideALinksTargetAreRemoved) {
  const std::string target = folder_.Program() + "elsewhere/list.txt";
  TempProgramFolder::Write(target, "A|USB|USB||\r\n");
  TempProgramFolder::Write(target + ".tmp999999998", "half");
  fs::create_symlink(target, Path());
  ASSERT_TRUE(SavePrinterList({PrinterRecord{"A", "USB", "USB", "", ""}}));
  EXPECT_FALSE(fs::exists(target + ".tmp999999998"));
}

// --- A failed write says why ---

TEST_F(PrinterListTest, FailedWriteNamesTheFileAndTheReason) {
  // Supplies the caption text that the failure message starts with.
  TempProgramFolder::Write(folder_.Files() + "UtilityForLabelLanguage.ini",
                           "[1033]\r\n_Err_SavePrinterList=The printer list could not be saved.\r\n");
  Module().LanguageFileName = "UtilityForLabelLanguage.ini";
  Module().LanguageId = "1033";
  WriteFile("A|USB|USB||\r\n");
  // A folder (not empty, so it is not taken for a stale file) where the save's temporary file goes.
  TempProgramFolder::Write(Path() + ".tmp" + std::to_string(::getpid()) + "/inside", "x");
  // The temporary file would go where a folder already stands, so the save fails. The folder is
  // not empty, so it is not removed as a stale file.
  EXPECT_FALSE(AppendPrinterRecord("B|USB|USB||"));
  // The failure text is the language message, a line break, then the path and the system's reason.
  EXPECT_EQ(PrinterListFailureText(), "The printer list could not be saved.\n" + Path() + ": Is a directory");
  EXPECT_EQ(File(), "A|USB|USB||\r\n");
}

// With a file size limit of 16 bytes, writing the temporary file (over 100 bytes) fails with
// EFBIG, whose text is "File too large". The list itself is untouched.
TEST_F(PrinterListTest, FullDiskReasonReachesTheMessage) {
  // A file size limit makes the write fail the way a full disk does, with the system's reason.
  WriteFile("A|USB|USB||\r\n");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the limit raises SIGXFSZ, which would end the process. Ignoring the signal turns the
  // failure into an error from the write.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is stored so that the limit and the signal handler are put back before any
  // expectation runs.
  const bool written = AppendPrinterRecord("B|USB|USB|" + std::string(100, 'n') + "|");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_THAT(PrinterListFailureText(), ::testing::EndsWith("PrinterList.txt: File too large"));
  EXPECT_EQ(File(), "A|USB|USB||\r\n");
}

}  // namespace
}  // namespace tarq
