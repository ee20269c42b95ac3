// Values that would break out of their quotes: a name or text holding a line end, an escape, a
// double quote or another control byte, given to every tarq-cli command that puts a value between
// quotes (or into a printer-language line). Each is refused before the printer is asked anything:
// the exit code is 2, the message names the value, and the emulator's journal stays empty.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CliFixture.h"
#include "emulator/Emulator.h"

namespace tarq::test {
namespace {

// Each would, sent as it stands, end the value early and run commands of its own: a factory
// reset (ESC ! R), the update mode, a second value, or a truncated one.
const std::vector<std::string> kHostile = {
    "a\r\n\x1B!R.TTF", "b\r\nZZZDFUMODE\r\n.TTF", "q\"x.TTF", "tab\tname", "del\x7Fname",
    "x\r\nZZZDFUMODE\r\n"};

struct CommandCase {
  const char* name;
  // The command line; "@" in an argument stands for the hostile value.
  std::vector<std::string> args;
};

class CliHostileValues : public CliFixture, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CliHostileValues, AreRefusedBeforeAnythingIsSent) {
  StartEmulator("M08");
  for (const std::string& value : kHostile) {
    SCOPED_TRACE(::testing::PrintToString(value));
    std::vector<std::string> args = {"--lang", "1033", "--port", Port(), "--family", "tspl"};
    for (std::string arg : GetParam().args) {
      const std::size_t at = arg.find('@');
      if (at != std::string::npos) arg.replace(at, 1, value);
      args.push_back(arg);
    }
    const CliRun run = Run(args);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("error"), std::string::npos) << run.err;
    // The message shows the value with its control bytes spelt out, never raw.
    EXPECT_EQ(run.err.find('\x1B'), std::string::npos);
    EXPECT_EQ(run.err.find("_Err"), std::string::npos) << "a raw language key: " << run.err;
    EXPECT_EQ(run.err.find("msg"), std::string::npos) << "a raw language key: " << run.err;
    EXPECT_TRUE(emulator_->JournalEntries().empty())
        << "first entry: " << emulator_->JournalEntries().front().kind;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryQuotingCommand, CliHostileValues,
    ::testing::Values(
        CommandCase{"Setval", {"setval", "bt_name", "@"}},
        CommandCase{"SetvalLower", {"setval", "ppl", "@", "--lower"}},
        CommandCase{"DoArgument", {"do", "userfont_download", "@"}},
        CommandCase{"DoSecondArgument", {"do", "delete", "fonts", "@"}},
        CommandCase{"DoFirstArgument", {"do", "delete", "@", "E_A.TTF"}},
        CommandCase{"FontDelete", {"font", "delete", "@"}},
        CommandCase{"FontDeleteWithPrefix", {"font", "delete", "E_@"}},
        CommandCase{"FontTestName", {"font", "test", "@", "Hi"}},
        CommandCase{"FontTestText", {"font", "test", "ARIAL.TTF", "@"}},
        CommandCase{"ImagePrintName", {"image", "print", "@"}},
        CommandCase{"ImagePrintPosition", {"image", "print", "logo.GRF", "--position", "@"}},
        CommandCase{"ImageDelete", {"image", "delete", "@"}},
        CommandCase{"NamedBluetoothName", {"--model", "M08", "params", "set", "BTName=@"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file whose own name would break out of the download command's quotes is refused with the
// name rule's text, before the printer is asked for room.
class CliHostileText : public CliFixture {};

TEST_F(CliHostileText, FontFileWithAHostileNameIsRefusedBeforeAnythingIsSent) {
  StartEmulator("M02");
  for (const std::string& name : {std::string("a\r\n\x1B!R.TTF"), std::string("q\"x.TTF")}) {
    const std::string path = folder_->Drive() + name;
    TempProgramFolder::Write(path, std::string(100, 'x'));
    const CliRun run = Run({"--lang", "1033", "--port", Port(), "font", "download", path});
    EXPECT_EQ(run.code, 4) << run.err;
    EXPECT_NE(run.err.find("control characters, double quotes"), std::string::npos) << run.err;
    EXPECT_TRUE(emulator_->JournalEntries().empty());
  }
}

// The ZPL field runs up to "^FS": "^" and "~" start ZPL commands, so a test print in a ZPL font
// refuses them in the text; TSPL takes them between its quotes.
TEST_F(CliHostileText, FontTestOnZplRefusesCaretAndTildeWhereTsplTakesThem) {
  StartEmulator("M02");
  CliRun run = Run({"--lang", "1033", "--port", Port(), "--family", "zpl", "font", "test", "A.TTF",
                    "x^XA^IDE:*.*^FS"});
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_NE(run.err.find("\"x^XA^IDE:*.*^FS\""), std::string::npos) << run.err;
  EXPECT_TRUE(EntriesOf(*emulator_, "print").empty());
  run = Run({"--lang", "1033", "--port", Port(), "--family", "tspl", "font", "test", "A.TTF",
             "x^y~z", "--width", "40"});
  EXPECT_EQ(run.code, 0) << run.err;
}

// The test print puts each line of the text into its own TEXT command: a line break starts a new
// one, but a quote, an escape or (in ZPL) a "^" would leave the line's field.
TEST_F(CliHostileText, PrintTextRefusesWhatWouldLeaveItsField) {
  struct Case {
    const char* emulated;
    const char* family;
    const char* model;
    std::string text;
  };
  const Case cases[] = {{"M02", "tspl", "M01", "say \"hi\""},
                        {"M02", "tspl", "M01", "a\x1B!R"},
                        {"M09", "zpl", "M09", "x^XA^IDE:*.*^FS"},
                        {"M09", "zpl", "M09", "a~JR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    StartEmulator(c.emulated);
    const CliRun run = Run({"--lang", "1033", "--port", Port(), "--family", c.family, "--model",
                            c.model, "print-text", c.text});
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("The value \""), std::string::npos) << run.err;
    // The plain-text job opens the port before it knows its print type: nothing is sent on it.
    for (const auto& entry : emulator_->JournalEntries()) EXPECT_EQ(entry.hex, "") << entry.kind;
  }
}

}  // namespace
}  // namespace tarq::test
