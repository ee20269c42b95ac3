// dfu-util's output as the tool reads it: device lines, the progress bar redrawn with "\r" and
// arriving in arbitrary pieces, and the error lines that decide what the user is told.
#include <gtest/gtest.h>

#include "fwupdate/DfuOutput.h"

// Failures show texts as text.
static void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace tarq::fwupdate {
namespace {

// ---- Device lines ----------------------------------------------------------------------------

struct FoundCase {
  // The case name: printed by PrintTo in failure messages and streamed into every assertion.
  const char* what;
  // Found by argument-dependent lookup, so gtest shows the case name instead of the struct's raw
  // bytes.
  friend void PrintTo(const FoundCase& c, std::ostream* out) { *out << c.what; }
  const char* line;
  // std::nullopt means the parser must reject the line.
  std::optional<DfuDevice> device;
};

class FoundLineTest : public ::testing::TestWithParam<FoundCase> {};

// Presence is compared first and the contents only when a device exists, so a wrong rejection is
// reported without dereferencing an empty optional.
TEST_P(FoundLineTest, ReadsTheDevice) {
  const FoundCase& c = GetParam();
  const auto device = ParseFoundLine(QString::fromUtf8(c.line));
  ASSERT_EQ(device.has_value(), c.device.has_value()) << c.what;
  if (device) {
    EXPECT_EQ(*device, *c.device) << c.what;
  }
}

// Lines from an older dfu-util without path and serial parse with both left empty. A Runtime line,
// an id with only two hex digits after the colon, the banner and an empty line must all give no
// device.
INSTANTIATE_TEST_SUITE_P(
    Lines, FoundLineTest,
    ::testing::Values(
        FoundCase{"a full line",
                  "Found DFU: [fa57:df01] ver=0100, devnum=7, cfg=1, intf=0, path=\"1-2.4\", "
                  "alt=0, name=\"@Flash /0x08000000/64*002Kg\", serial=\"TQ4100023\"",
                  DfuDevice{0xFA57, 0xDF01, "1-2.4", 0, "@Flash /0x08000000/64*002Kg", "TQ4100023"}},
        FoundCase{"upper-case hex and a later alternate setting",
                  "Found DFU: [FA57:DF1A] ver=0200, devnum=3, cfg=1, intf=0, path=\"3-1\", "
                  "alt=2, name=\"UNKNOWN\", serial=\"UNKNOWN\"",
                  DfuDevice{0xFA57, 0xDF1A, "3-1", 2, "UNKNOWN", "UNKNOWN"}},
        FoundCase{"an older dfu-util without path and serial",
                  "Found DFU: [fa57:df02] devnum=0, cfg=1, intf=0, alt=1, name=\"Firmware\"",
                  DfuDevice{0xFA57, 0xDF02, "", 1, "Firmware", ""}},
        FoundCase{"a device not yet in DFU mode",
                  "Found Runtime: [fa57:4100] ver=0100, devnum=5, cfg=1, intf=1, path=\"1-2\", "
                  "alt=0, name=\"UNKNOWN\", serial=\"TQ4100023\"",
                  std::nullopt},
        FoundCase{"a short id", "Found DFU: [fa57:df] ver=0100", std::nullopt},
        FoundCase{"the banner", "dfu-util 0.11", std::nullopt},
        FoundCase{"an empty line", "", std::nullopt}));

TEST(PrintersInListTest, ListsEachPrinterOnceAndOnlyOurs) {
  const QString output = QStringLiteral(
      "dfu-util 0.11\n\n"
      "Found DFU: [fa57:df01] ver=0100, devnum=7, cfg=1, intf=0, path=\"1-2\", alt=0, "
      "name=\"Flash\", serial=\"A1\"\n"
      "Found DFU: [fa57:df01] ver=0100, devnum=7, cfg=1, intf=0, path=\"1-2\", alt=1, "
      "name=\"Option bytes\", serial=\"A1\"\n"
      "Found DFU: [0483:df11] ver=2200, devnum=9, cfg=1, intf=0, path=\"1-3\", alt=0, "
      "name=\"@Internal Flash\", serial=\"X\"\n"
      "Found Runtime: [fa57:4100] ver=0100, devnum=4, cfg=1, intf=1, path=\"1-4\", alt=0, "
      "name=\"UNKNOWN\", serial=\"B2\"\n"
      "Found DFU: [fa57:df01] ver=0100, devnum=8, cfg=1, intf=0, path=\"1-5\", alt=0, "
      "name=\"Flash\", serial=\"C3\"\n");
  // Of the five lines, the second has the same serial and path as the first and differs only in
  // alt, so it is dropped. The line with another vendor id and the Runtime line are excluded too,
  // leaving A1 and C3.
  const QList<DfuDevice> printers = PrintersInList(output);
  ASSERT_EQ(printers.size(), 2);
  EXPECT_EQ(printers[0].serial, "A1");
  EXPECT_EQ(printers[0].alt, 0);  // the first alternate setting, not the option bytes
  // Id() gives vendor and product as lower-case hex joined by a colon.
  EXPECT_EQ(printers[0].Id(), "fa57:df01");
  EXPECT_EQ(printers[1].serial, "C3");
  EXPECT_EQ(printers[1].path, "1-5");
  // Output without any device line gives an empty list rather than an error.
  EXPECT_TRUE(PrintersInList(QStringLiteral("dfu-util 0.11\n\n")).isEmpty());
}

// ---- Progress --------------------------------------------------------------------------------

struct ProgressCase {
  const char* what;
  friend void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.what; }
  std::vector<const char*> pieces;       // the output as it arrives
  std::vector<int> percentAfterEach;     // -1: the piece shows no progress
  const char* phase;                     // of the last progress seen
  QStringList lines;                     // what the reader holds at the end
};

class ProgressTest : public ::testing::TestWithParam<ProgressCase> {};

// All pieces go to one reader in order, because a progress number or line can be split across
// pieces and only the reader's held state joins them.
TEST_P(ProgressTest, FollowsTheRedrawnBar) {
  const ProgressCase& c = GetParam();
  // Guards the indexing of percentAfterEach in the loop below.
  ASSERT_EQ(c.pieces.size(), c.percentAfterEach.size());
  OutputReader reader;
  QString lastPhase;
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    const auto progress = reader.Feed(QByteArray(c.pieces[i]));
    EXPECT_EQ(progress ? progress->percent : -1, c.percentAfterEach[i])
        << c.what << ", piece " << i;
    // The phase only changes when a piece shows progress, so it stays empty when none ever does,
    // which is why two cases expect "".
    if (progress) lastPhase = progress->phase;
  }
  EXPECT_EQ(lastPhase, QString::fromUtf8(c.phase)) << c.what;
  // A "\r" restarts the line being built, so each finished line keeps only its last drawing.
  EXPECT_EQ(reader.Lines(), c.lines) << c.what;
}

// In the case that splits 100, the first piece ends in "10" with no percent sign, so the reader
// must report nothing until "0%" arrives. A value of 250% gives no progress, but its line is still
// kept.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ProgressTest,
    ::testing::Values(
        ProgressCase{"one drawing",
                     {"\rDownload\t[=========          ]  45%         4608 bytes"},
                     {45},
                     "Download",
                     {"Download\t[=========          ]  45%         4608 bytes"}},
        ProgressCase{"several drawings in one piece: the last counts, the line keeps only it",
                     {"\rDownload\t[==    ]  10%\rDownload\t[====  ]  62%\rDownload\t[===== ]  80%"},
                     {80},
                     "Download",
                     {"Download\t[===== ]  80%"}},
        ProgressCase{"a number cut in two waits for its percent sign",
                     {"\rDownload\t[==========]  4", "5%      4608 bytes"},
                     {-1, 45},
                     "Download",
                     {"Download\t[==========]  45%      4608 bytes"}},
        ProgressCase{"100 cut after 10 is not read as 10",
                     {"\rDownload\t[==========] 10", "0%   8192 bytes\nDownload done.\n"},
                     {-1, 100},
                     "Download",
                     {"Download\t[==========] 100%   8192 bytes", "Download done."}},
        ProgressCase{"the whole run of a DfuSe device: erase, then download, then messages",
                     {"Opening DFU capable USB device...\n",
                      "\rErase   \t[=====     ]  50%\rErase   \t[==========] 100%\nErase    done.\n",
                      "\rDownload\t[          ]   0%            0 bytes",
                      "\rDownload\t[=====     ]  50%         4096 bytes",
                      "\rDownload\t[==========] 100%         8192 bytes\nDownload done.\n"
                      "File downloaded successfully\n"},
                     {-1, 100, 0, 50, 100},
                     "Download",
                     {"Opening DFU capable USB device...", "Erase   \t[==========] 100%",
                      "Erase    done.", "Download\t[==========] 100%         8192 bytes",
                      "Download done.", "File downloaded successfully"}},
        ProgressCase{"lines without a bar show no progress",
                     {"dfu-util: Warning: File too short for DFU suffix\n",
                      "Download done.\n[=] not a bar\n"},
                     {-1, -1},
                     "",
                     {"dfu-util: Warning: File too short for DFU suffix", "Download done.",
                      "[=] not a bar"}},
        ProgressCase{"a percentage over 100 is no progress",
                     {"\rDownload\t[==========] 250%"},
                     {-1},
                     "",
                     {"Download\t[==========] 250%"}}));

// Trailing blank lines are dropped before the last n are taken; asking for more than exist returns
// all of them; text not yet ended by a line feed counts as a line.
TEST(OutputReaderTest, LastLinesSkipTrailingBlanksAndKeepTheEnd) {
  OutputReader reader;
  reader.Feed("one\ntwo\nthree\nfour\n\n");
  EXPECT_EQ(reader.LastLines(2), (QStringList{"three", "four"}));
  EXPECT_EQ(reader.LastLines(10), (QStringList{"one", "two", "three", "four"}));
  reader.Feed("unfinished");
  EXPECT_EQ(reader.LastLines(1), QStringList{"unfinished"});
}

// ---- Outcome ---------------------------------------------------------------------------------

struct OutcomeCase {
  const char* what;
  friend void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.what; }
  // False when the process did not exit normally, for example when it was killed.
  bool exitedNormally;
  int exitCode;
  // The output lines as the reader holds them at the end of the run.
  QStringList lines;
  DfuOutcome outcome;
};

class OutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeTest, TellsWhatHappened) {
  const OutcomeCase& c = GetParam();
  EXPECT_EQ(OutcomeOf(c.exitedNormally, c.exitCode, c.lines), c.outcome) << c.what;
}

// The same exit code 74 gives NoDevice, PermissionDenied or Failed depending on the lines, so the
// lines decide, not the code alone. Exit 0 succeeds even with a warning, and a killed run fails
// whatever exitCode holds.
INSTANTIATE_TEST_SUITE_P(
    Runs, OutcomeTest,
    ::testing::Values(
        OutcomeCase{"exit 0", true, 0, {"Download done.", "File downloaded successfully"},
                    DfuOutcome::Success},
        OutcomeCase{"exit 0 despite a warning", true, 0,
                    {"dfu-util: Warning: File too short for DFU suffix", "Download done."},
                    DfuOutcome::Success},
        OutcomeCase{"no device", true, 74, {"dfu-util: No DFU capable USB device available"},
                    DfuOutcome::NoDevice},
        OutcomeCase{"the device may not be opened", true, 74,
                    {"dfu-util: Cannot open DFU device fa57:df01 found on devnum 7 "
                     "(LIBUSB_ERROR_ACCESS)",
                     "dfu-util: No DFU capable USB device available"},
                    DfuOutcome::PermissionDenied},
        OutcomeCase{"the file may not be read", true, 66,
                    {"dfu-util: Could not open file /root/fw.bin for reading: Permission denied"},
                    DfuOutcome::FileUnreadable},
        OutcomeCase{"an error during the transfer", true, 74,
                    {"Download\t[====      ]  40%", "dfu-util: Error during download get_status"},
                    DfuOutcome::Failed},
        OutcomeCase{"killed with nothing said", false, 0, {"Download\t[====      ]  40%"},
                    DfuOutcome::Failed},
        OutcomeCase{"a non-zero exit with no words", true, 1, {}, DfuOutcome::Failed}));

// A refusal only counts when it names the fa57 vendor id; a refused device with another vendor id,
// or output without any refusal, gives false.
TEST(ListPermissionTest, OnlyOurDevicesRefusedCount) {
  EXPECT_TRUE(ListShowsPermissionProblem(QStringLiteral(
      "dfu-util 0.11\n"
      "dfu-util: Cannot open DFU device fa57:df01 found on devnum 7 (LIBUSB_ERROR_ACCESS)\n")));
  EXPECT_FALSE(ListShowsPermissionProblem(QStringLiteral(
      "dfu-util: Cannot open DFU device 0483:df11 found on devnum 9 (LIBUSB_ERROR_ACCESS)\n")));
  EXPECT_FALSE(ListShowsPermissionProblem(QStringLiteral("dfu-util 0.11\n")));
}

}  // namespace
}  // namespace tarq::fwupdate
