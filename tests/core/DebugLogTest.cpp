/*
 * Checks the debug log against a fake clock and marker files in a temporary program folder.
 * Without the markers nothing is written and the base folder keeps its default. With both markers
 * each line gets a local timestamp and goes to that day's file, in a folder chosen by the module's
 * tool type. Lines written from several threads must stay whole, and constructing TGlobalVar
 * writes its log with only the first marker present.
 */
#include "core/DebugLog.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>

#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;

// A local time as a time point.
TimePoint LocalTime(int year, int month, int day, int hour, int minute, int second, int millis) {
  // Zero-initialised so any field mktime reads but this function does not set starts at 0.
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 lets mktime decide daylight saving itself, so the fields are read as local time in any
  // season.
  tm.tm_isdst = -1;
  // mktime works in whole seconds, so the milliseconds are added afterwards; 7 here prints as
  // ".007" in a log line.
  return WallClock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(millis);
}

class DebugLogTest : public ::testing::Test {
 protected:
  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
};

TEST_F(DebugLogTest, OutsideDebugModeNothingIsCreatedOrWritten) {
  EXPECT_EQ(DebugBaseFolder(), "x/x\\x");
  // Outside debug mode the write is skipped but still reports success, and the checks below
  // confirm that no folder appears.
  EXPECT_TRUE(WriteDebugLog("hello"));
  EXPECT_FALSE(std::filesystem::exists(folder_.Drive() + "xx20190807083000"));
  EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST_F(DebugLogTest, DebugModeWritesTimedLinesToTheFileOfTheDay) {
  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  // One second before midnight, so the later write at 00:00:00.120 falls on the next day.
  SetClockFunction([] { return LocalTime(2026, 3, 4, 23, 59, 59, 7); });
  const std::string expectedFolder =
      folder_.Drive() + "xx20190807083000/Base_Label_20200117_160501/Log/DebugLog/";
  EXPECT_EQ(DebugLogFolder(), expectedFolder);
  EXPECT_EQ(DebugLogFile(), expectedFolder + "logfile20260304.log");
  ASSERT_TRUE(WriteDebugLog("first"));
  ASSERT_TRUE(WriteDebugLog("运行时间"));
  // The file name is taken from the clock at each write, so moving the clock past midnight starts
  // a new file and leaves the earlier one as it was.
  SetClockFunction([] { return LocalTime(2026, 3, 5, 0, 0, 0, 120); });
  ASSERT_TRUE(WriteDebugLog("after midnight"));
  // Each line is the timestamp, a colon, the text as given (non-ASCII included) and CRLF.
  EXPECT_EQ(TempProgramFolder::Read(expectedFolder + "logfile20260304.log"),
            "2026-03-04 23:59:59.007:first\r\n2026-03-04 23:59:59.007:运行时间\r\n");
  EXPECT_EQ(TempProgramFolder::Read(expectedFolder + "logfile20260305.log"),
            "2026-03-05 00:00:00.120:after midnight\r\n");
}

TEST_F(DebugLogTest, MobileToolTypeUsesItsKindFolder) {
  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  Module().ToolType = "Mobile";
  EXPECT_EQ(DebugBaseFolder(), folder_.Drive() + "xx20190807083000/Base_Mobile_20191114_181001/");
}

TEST_F(DebugLogTest, LinesFromSeveralThreadsStayWhole) {
  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // The 100 'x' characters make each line long, so two writes that interleave would show up as
      // lines of the wrong length.
      for (int i = 0; i < kLines; ++i) WriteDebugLog("thread" + std::to_string(t) + std::string(100, 'x'));
    });
  }
  for (auto& thread : threads) thread.join();
  const std::string text = TempProgramFolder::Read(DebugLogFile());
  size_t lines = 0;
  size_t pos = 0;
  // Counting CRLF terminators gives the number of lines written, without the empty piece that
  // follows the last terminator.
  while ((pos = text.find("\r\n", pos)) != std::string::npos) {
    ++lines;
    pos += 2;
  }
  EXPECT_EQ(lines, static_cast<size_t>(kThreads * kLines));
  for (const auto& line : SplitText(text, "\r\n")) {
    // Splitting on CRLF leaves an empty piece after the final terminator, so it is skipped; the 24
    // covers the 23-character timestamp and its colon.
    if (line.empty()) continue;
    ASSERT_EQ(line.size(), 24 + 7 + 100u) << line;  // time, ":", "threadN", 100 x
  }
}

TEST_F(DebugLogTest, GlobalVarLogsOnlyWithTheDebugMarker) {
  {
    TGlobalVar withoutMarker;
    EXPECT_EQ(withoutMarker.BaseFolder(), "x/x\\x");
    EXPECT_FALSE(std::filesystem::exists(folder_.Drive() + "xx20190807083000/Base_Mobile_20191114_181001"));
  }
  folder_.CreateDebugMarker();
  SetClockFunction([] { return LocalTime(2026, 1, 2, 3, 4, 5, 6); });
  // With the marker present, construction alone writes two lines, an empty one and one with the
  // run time, both stamped from the fake clock.
  TGlobalVar withMarker;
  EXPECT_EQ(TempProgramFolder::Read(withMarker.LogFile()),
            "2026-01-02 03:04:05.006:\r\n2026-01-02 03:04:05.006:运行时间:2026-01-02 03:04:05-006\r\n");
  EXPECT_EQ(withMarker.LogFile(), folder_.Drive() +
            "xx20190807083000/Base_Mobile_20191114_181001/Log/DebugLog/logfile20260102.log");
  // The debug marker alone is not debug mode: the main log stays unwritten.
  EXPECT_EQ(DebugBaseFolder(), "x/x\\x");
}

}  // namespace
}  // namespace tarq
