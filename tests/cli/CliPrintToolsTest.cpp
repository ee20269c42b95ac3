// tarq-cli print-text, scan-test and rfid in-process against the printer emulator: the bytes the
// printer received, the output, and the exit status of refused input and silent printers.
#include <gtest/gtest.h>

#include "CliFixture.h"

namespace tarq::test {
namespace {

// Seven-byte lead-in that the scan-test job is expected to send before its scan-trigger command;
// it is compared as raw bytes.
const std::string kKv("\x1b\x1c\x26\x20\x56\x31\x20", 7);

// Adds two ways to read back the bytes the emulator's journal holds after a CLI run.
class CliPrintTools : public CliFixture {
 protected:
  // What the emulator received once it has taken in as many bytes as expected (bounded wait).
  std::string ReceivedOnce(const std::string& expected) const {
    // Blocks until the journal holds at least as many bytes as expected, then returns all of them,
    // so extra bytes still show up as a mismatch rather than being cut off.
    emulator_->WaitForJournal([&](const std::vector<emu::JournalEntry>& entries) {
      return BytesOf(entries).size() >= expected.size();
    });
    return BytesOf(emulator_->JournalEntries());
  }
  // Reads the journal at once, without waiting; meant for checks where nothing should have
  // arrived.
  std::string Received() const { return BytesOf(emulator_->JournalEntries()); }
};

TEST_F(CliPrintTools, PrintTextPrintsTheLabelOfATsplPrinter) {
  // The emulator runs as M02 while the CLI is told M01; the expected job, with font "9" at scale
  // 50,50, follows the model given to the CLI.
  StartEmulator("M02");
  const CliRun run = Run({"--port", Port(), "--family", "tspl", "--model", "M01", "print-text",
                          "A\\nB", "--width", "40", "--height", "30"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "OK\n");
  const std::string expected =
      "CLS\r\nSIZE 40 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"A\"\r\n"
      "TEXT 10,64,\"9\",0,50,50,\"B\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(CliPrintTools, PrintTextUsesTheLanguageOfOtherPrintersAndTheCodePage) {
  StartEmulator("M09");
  // The character is sent as its two code page 936 bytes rather than as UTF-8, inside the ZPL
  // field.
  const CliRun run = Run({"--port", Port(), "--family", "zpl", "--model", "M09", "print-text",
                          "测", "--encoding", "936"});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::string expected =
      "^XA\r\n^LL154\r\n^LH0,0\r\n^FO0,10^CI14^A@N,24,24,E:SIMSUN.TTF^FD\xB2\xE2^FS\r\n^XZ\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

// Without --model no catalog list holds the printer: the job is the family's own, with no lead-in
// and no other family's page (an empty name used to match every list with an empty entry).
TEST_F(CliPrintTools, PrintTextWithoutAModelSpeaksTheFamilysLanguage) {
  StartEmulator("M02");
  CliRun run = Run({"--port", Port(), "--family", "tspl", "print-text", "Hi"});
  ASSERT_EQ(run.code, 0) << run.err;
  // With no --width or --height the label is 30 mm by 30 mm, and the text uses font "0" at scale
  // 1,1 instead of the catalog font.
  const std::string tspl = "CLS\r\nSIZE 30 mm,30 mm\r\nTEXT 10,10,\"0\",0,1,1,\"Hi\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(tspl), tspl);

  StartEmulator("M09");
  run = Run({"--port", Port(), "--family", "zpl", "print-text", "Hi"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string zpl = "^XA\r\n^LL154\r\n^LH0,0\r\n^FO0,10^CI14^A@N,24,24,E:SIMSUN.TTF^FDHi^FS\r\n^XZ\r\n";
  EXPECT_EQ(ReceivedOnce(zpl), zpl);
}

TEST_F(CliPrintTools, PrintTextRefusesBadInputWithoutSending) {
  StartEmulator("M02");
  struct Case {
    std::vector<std::string> args;
  };
  // Each case must end with exit status 2 and an "error: " message: widths too small, too large or
  // negative, a height too large, an unknown code page, text of blanks only, and scan-test sizes
  // that are negative, zero or not a number.
  const Case cases[] = {
      {{"print-text", "A", "--width", "5"}},
      {{"print-text", "A", "--width", "49"}},  // the M02 prints at most 48 mm
      {{"print-text", "A", "--height", "211"}},
      {{"print-text", "A", "--encoding", "424242"}},
      {{"print-text", "   "}},
      {{"print-text", "A", "--width", "-5"}},
      {{"scan-test", "--width", "-5"}},
      {{"scan-test", "--width", "0"}},
      {{"scan-test", "--height", "x"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--port", Port(), "--family", "tspl", "--model", "M02"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Labels any failure with the case's last argument, which is the offending value.
    SCOPED_TRACE(c.args[c.args.size() - 1]);
    const CliRun run = Run(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find("error: "), std::string::npos);
  }
  // After every refused case the journal is still empty, so the checks run before anything is
  // sent.
  EXPECT_EQ(Received(), "");
}

// A size is sent as the number it was checked as: "0030" is 30 mm, as the window's box holds it.
TEST_F(CliPrintTools, PrintTextSendsTheCheckedSizes) {
  StartEmulator("M02");
  // Leading zeros are accepted, and the job carries 30 and 40, not the typed text.
  const CliRun run = Run({"--port", Port(), "--family", "tspl", "--model", "M01", "print-text", "A",
                          "--width", "0030", "--height", "040"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string expected = "CLS\r\nSIZE 30 mm,40 mm\r\nTEXT 10,10,\"9\",0,50,50,\"A\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
}

TEST_F(CliPrintTools, ScanTestPrintsTheScannedTextOrEndsAfterTenCycles) {
  StartEmulator("Zephal M250");
  // The expected job is the lead-in and the scan trigger, then a label with one text line per
  // scanned line, the last of them empty.
  CliRun run = Run({"--port", Port(), "--family", "tspl", "--model", "M19 BT", "scan-test"});
  EXPECT_EQ(run.code, 0) << run.err;
  const std::string expected = kKv + "do \"scan_trigger\"\r\n" +
      "CLS\r\nSIZE 50 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"ABC\"\r\n"
      "TEXT 10,50,\"9\",0,50,50,\"123\"\r\nTEXT 10,90,\"9\",0,50,50,\"\"\r\nPRINT 1\r\n";
  EXPECT_EQ(ReceivedOnce(expected), expected);
  emulator_->Stop();

  StartEmulator("M02");  // no scanner: 10 cycles of 10 reads, each read short here
  // Shortens only the first-byte timeout, so the 10 cycles of 10 reads against a printer with no
  // scanner end quickly; running out of cycles gives exit 1, a failure at run time, not 2.
  ReadTimeouts quick = CurrentReadTimeouts();
  quick.firstByteMs = 10;
  SetReadTimeouts(quick);
  run = Run({"--port", Port(), "--family", "tspl", "scan-test"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "error: the scanner read nothing in 10 cycles\n");
  // A width over 108 is refused with exit 2 before any cycle starts.
  run = Run({"--port", Port(), "--family", "tspl", "scan-test", "--width", "109"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "error: 打印宽度不能超过108mm\n");
}

TEST_F(CliPrintTools, RfidCommandsDriveTheTag) {
  StartEmulator("M150");
  const std::vector<std::string> base = {"--port", Port(), "--family", "tspl", "--model", "M150"};
  // Prepends the shared port, family and model options to each case's arguments.
  auto run = [&](std::vector<std::string> args) {
    std::vector<std::string> all = base;
    all.insert(all.end(), args.begin(), args.end());
    return Run(all);
  };
  struct Case {
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  // Cases run in order against one tag and share its state: the writes of ab12 and then CAFE
  // replace only the first two bytes, which is why the four-byte read-back is CAFE3412, and rssi
  // reads 255 only after it was set to 255; the last five cases are refused with exit 2 and print
  // nothing.
  const Case cases[] = {
      {{"rfid", "read", "--len", "4"}, 0, "E2003412\nReading finished.\n"},
      {{"rfid", "write", "ab12"}, 0, "Written successfully.\n"},
      {{"rfid", "write", "CAFE", "--verify", "--len", "2"}, 0, "CAFE\nWritten successfully.\n"},
      // The read-back differs (four bytes asked, two written): not confirmed, a failure.
      {{"rfid", "write", "CAFE", "--verify", "--len", "4"}, 1, "CAFE3412\n"},
      {{"rfid", "power"}, 0, "100\n"},
      {{"rfid", "power", "150"}, 0, "Written successfully.\n"},
      {{"rfid", "rssi", "255"}, 0, "Written successfully.\n"},
      {{"rfid", "rssi"}, 0, "255\n"},
      {{"rfid", "calibrate"}, 0,
       "The command has been sent. Please wait for the printer to finish it.\n"},
      {{"rfid", "read", "--len", "13"}, 2, ""},
      {{"rfid", "power", "151"}, 2, ""},
      {{"rfid", "rssi", "256"}, 2, ""},
      {{"rfid", "write", "AB-12"}, 2, ""},
      {{"rfid", "write", ""}, 2, ""},
  };
  for (const auto& c : cases) {
    // Labels a failure with the subcommand and its first argument, when there is one.
    SCOPED_TRACE(c.args[1] + " " + (c.args.size() > 2 ? c.args[2] : ""));
    const CliRun result = run(c.args);
    EXPECT_EQ(result.code, c.code) << result.err;
    EXPECT_EQ(result.out, c.out);
  }
  // The tag's first two bytes are those of the last accepted write; the refused writes left it
  // unchanged.
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return e.RfidTag().substr(0, 2); }),
            std::string("\xCA\xFE", 2));
}

TEST_F(CliPrintTools, RfidOnAPrinterWithoutTagUnitOrPortFails) {
  StartEmulator("M02");
  // M02 has no tag unit, so the read fails with exit 1.
  CliRun run = Run({"--port", Port(), "--family", "tspl", "rfid", "read"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "error: Reading the RFID tag failed.\n");
  // The port is kept before the emulator stops, so the next run targets a port where nothing
  // listens; only a non-empty error is required there.
  const std::string closed = Port();
  emulator_->Stop();
  run = Run({"--port", closed, "--family", "tspl", "rfid", "calibrate"});
  EXPECT_EQ(run.code, 1);
  EXPECT_FALSE(run.err.empty());
}

}  // namespace
}  // namespace tarq::test
