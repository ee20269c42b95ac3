#include "PrinterList.h"

#include <gtest/gtest.h>

#include "TempProgramFolder.h"
#include "mdlGlobalVar.h"

namespace tarq {
namespace {

using test::TempProgramFolder;

class PrinterListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module().FilesFolder = folder_.Files();
    Module().ModelNameList = std::make_unique<std::vector<std::string>>(
        std::vector<std::string>{"M14 BT", "M01"});
  }
  std::string File() const { return TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"); }
  void WriteFile(const std::string& text) const {
    TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", text);
  }

  TempProgramFolder folder_;
};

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

TEST_F(PrinterListTest, DefaultRecordWithoutModelNamesUsesTheFallbackName) {
  Module().ModelNameList.reset();
  EXPECT_EQ(LoadPrinterList().at(0).Name, "M02");
}

struct LineCase {
  const char* line;
  PrinterRecord expected;
};

class PrinterLineTest : public ::testing::TestWithParam<LineCase> {};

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

TEST_F(PrinterListTest, BlankLinesAreSkippedAndDroppedByAModify) {
  WriteFile("A|USB|USB|1|\r\n\r\n   \r\nB|LPT|LPT1|2|\r\nC|NET|NET,10.1.1.1|3|\r\n");
  auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Name, "B");
  ASSERT_TRUE(ReplacePrinterRecord(1, ComposePrinterRecord("B2", "COM", "COM2,BAUDRATE_115200", "x", "v")));
  EXPECT_EQ(File(), "A|USB|USB|1|\r\nB2|COM|COM2,BAUDRATE_115200|x|v\r\nC|NET|NET,10.1.1.1|3|\r\n");
  EXPECT_FALSE(ReplacePrinterRecord(3, "D|USB|USB||"));
  EXPECT_EQ(LoadPrinterList().size(), 3u);
}

TEST_F(PrinterListTest, DeletingTheMiddlePrinterKeepsFiveFieldsEach) {
  WriteFile("A|USB|USB\r\nB|USB|USB||\r\nC|LPT|LPT1|n|v\r\n");
  auto rows = LoadPrinterList();
  rows.erase(rows.begin() + 1);
  ASSERT_TRUE(SavePrinterList(rows));
  EXPECT_EQ(File(), "A|USB|USB||\r\nC|LPT|LPT1|n|v\r\n");
}

TEST_F(PrinterListTest, AppendNeverGluesOntoALastLineWithoutLineEnd) {
  WriteFile("A|USB|USB||");
  ASSERT_TRUE(AppendPrinterRecord(ComposePrinterRecord("B", "USB", "USB", "", "")));
  EXPECT_EQ(File(), "A|USB|USB||\r\nB|USB|USB||\r\n");
  ASSERT_TRUE(AppendPrinterRecord("C|USB|USB||"));
  EXPECT_EQ(LoadPrinterList().size(), 3u);
}

TEST_F(PrinterListTest, SeparatorsAndLineBreaksInFieldsNeverShiftARecord) {
  const std::string line = ComposePrinterRecord("M01", "USB", "USB", "shelf|2\r\nleft", "v|1");
  EXPECT_EQ(line, "M01|USB|USB|shelf¦2  left|v¦1");
  EXPECT_EQ(ParsePrinterRecord(line).Version, "v¦1");
  // A row shown in the list that somehow holds a separator is saved cleaned too.
  ASSERT_TRUE(SavePrinterList({PrinterRecord{"A", "USB", "USB", "x|y", ""}}));
  EXPECT_EQ(File(), "A|USB|USB|x¦y|\r\n");
}

TEST_F(PrinterListTest, NotesKeepSixtyFourCharactersNotBytes) {
  const std::string notes = std::string(60, 'a') + "中文中文中文";
  const auto record = ParsePrinterRecord(ComposePrinterRecord("M01", "USB", "USB", notes, ""));
  EXPECT_EQ(record.Notes, std::string(60, 'a') + "中文中文");
  // Longer notes already in the file survive a rewrite.
  const std::string stored = std::string(80, 'n');
  ASSERT_TRUE(SavePrinterList({PrinterRecord{"A", "USB", "USB", stored, ""}}));
  EXPECT_EQ(LoadPrinterList()[0].Notes, stored);
}

TEST_F(PrinterListTest, BinaryAndLongLinesLoadWithoutHarm) {
  std::string text = "A|USB|USB\r\n";
  text += std::string(100000, 'x') + "|NET|NET,1.2.3.4\r\n";
  text += std::string("\x00\xff\xfe|\x80|\x01", 7) + "\r\n";
  WriteFile(text);
  const auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].Kind, "NET");
  EXPECT_EQ(rows[2].Kind, "\xEF\xBF\xBD");  // an invalid byte shows as U+FFFD
}

TEST_F(PrinterListTest, UnwritableFolderStillShowsTheDefaultAndReportsWriteFailures) {
  Module().FilesFolder = "/proc/no-such-folder/";
  const auto rows = LoadPrinterList();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Name, "M14 BT");
  EXPECT_FALSE(AppendPrinterRecord("A|USB|USB||"));
  EXPECT_FALSE(SavePrinterList(rows));
}

}  // namespace
}  // namespace tarq
