// tarq-cli console, info, status and send --hex against the printer emulator over TCP.
#include <nlohmann/json.hpp>

#include "CliFixture.h"
#include "emulator/Faults.h"

namespace tarq {
namespace {

using test::CliFixture;
using test::CliRun;

// Adds two helpers on top of CliFixture: one that points every run at this test's emulator, and
// one that filters the emulator's journal by kind.
class CliTools : public CliFixture {
 protected:
  CliRun On(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", Port()});
    return Run(std::move(args));
  }
  // Returns the hex of each journal entry of the given kind, in journal order. Tests compare the
  // whole list, so an extra or a missing send of that kind fails the check.
  std::vector<std::string> Hex(const std::string& kind) const {
    std::vector<std::string> hex;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == kind) hex.push_back(entry.hex);
    }
    return hex;
  }
};

TEST_F(CliTools, ConsoleAndSendTakeTheConsoleHexForms) {
  StartEmulator("M02");
  // Four spellings of the console's hex input, and each must reach the printer as exactly the
  // bytes 1b1b08.
  for (const std::string form : {"0x1B,0x1B,0x08", "1B 1B 08", "1b\r\n1b\r\n08", "1B 1B 1008"}) {
    // Cleared before each command, so Hex sees only the query of the run that follows.
    emulator_->ClearJournal();
    CliRun run = On({"console", "--hex", form, "--read", "1"});
    EXPECT_EQ(run.code, 0) << form << run.err;
    // With --read 1 the console prints the one reply byte as hex, followed by a space and a line
    // break.
    EXPECT_EQ(run.out, "01 \n") << form << " (M02 answers the family query with TSPL)";
    EXPECT_EQ(Hex("protocol-query"), std::vector<std::string>{"1b1b08"}) << form;
    emulator_->ClearJournal();
    // send takes the same forms. Only its exit code and the bytes journaled are checked, not its
    // output.
    run = On({"send", "--hex", form, "--read", "1"});
    EXPECT_EQ(run.code, 0) << form << run.err;
    EXPECT_EQ(Hex("protocol-query"), std::vector<std::string>{"1b1b08"}) << form;
  }
}

TEST_F(CliTools, ConsoleBadArgumentsSendNothing) {
  StartEmulator("M02");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Every case must fail with exit code 2 and name its problem on stderr. Together they cover a
  // bad hex token, no input, --read outside 1..256, --repeat below 100, --count 0, and hex with no
  // bytes in it.
  for (const Case& c : {Case{{"console", "--hex", "1B G1"}, "Command Error!1|G1"},
                        Case{{"console"}, "console needs --hex or --text"},
                        Case{{"console", "--hex", "1B", "--read", "257"}, "--read must be between 1 and 256"},
                        Case{{"console", "--hex", "1B", "--read", "0"}, "--read must be between 1 and 256"},
                        Case{{"console", "--hex", "1B", "--repeat", "50", "--count", "2"}, "at least 100"},
                        Case{{"console", "--hex", "1B", "--repeat", "100", "--count", "0"}, "--count must be"},
                        Case{{"console", "--hex", ","}, "nothing to send"}}) {
    const CliRun run = On(c.args);
    EXPECT_EQ(run.code, 2) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  // The journal may hold entries, but none may carry bytes: a rejected argument must send nothing
  // at all.
  EXPECT_TRUE(emulator_->JournalEntries().empty() ||
              std::all_of(emulator_->JournalEntries().begin(), emulator_->JournalEntries().end(),
                          [](const emu::JournalEntry& e) { return e.hex.empty(); }));
}

// The console's text goes out as the window's text page does: a bare line break as CR LF.
TEST_F(CliTools, ConsoleTextSendsLineBreaksAsTheWindowDoes) {
  StartEmulator("M02");
  // The text ends in a bare "\n"; the journal below must show it as "\r\n".
  const CliRun run = On({"console", "--text", "ZZZGETVERSION\n", "--read", "3"});
  ASSERT_EQ(run.code, 0) << run.err;
  // --read 3 prints three reply bytes, each followed by a space.
  EXPECT_EQ(run.out, "01 03 00 \n");
  EXPECT_EQ(Hex("version"), std::vector<std::string>{test::HexOf("ZZZGETVERSION\r\n")});
}

TEST_F(CliTools, ConsoleRepeatSendsCountTimesAndReadsEach) {
  StartEmulator("M02");
  // --count 3 sends the text three times. Each send prints "sent K" and then the reply read after
  // it.
  const CliRun run = On({"console", "--text", "ZZZGETVERSION\r\n", "--read", "3", "--repeat", "100",
                         "--count", "3"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "sent 1\n01 03 00 \nsent 2\n01 03 00 \nsent 3\n01 03 00 \n");
  // Exactly three version commands reached the emulator, one per repeat.
  EXPECT_EQ(Hex("version").size(), 3u);
}

// A printer that went away after the first send is not sent to again and again with "sent K"
// printed for bytes nobody took: the first failed send ends the repeat, with exit 1.
TEST_F(CliTools, ConsoleRepeatStopsAtTheFirstFailedSend) {
  // The fault is applied to the version command. The run must end with exit 1 and never print
  // "sent 6" for the remaining repeats.
  StartEmulator("M02", "drop@version");
  const CliRun run = On({"console", "--text", "ZZZGETVERSION\r\n", "--repeat", "100", "--count", "6"});
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.err.find("the repeat stopped"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("sent 1\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("sent 6\n"), std::string::npos) << run.out;
}

TEST_F(CliTools, ConsoleReadOfASilentPrinterFails) {
  StartEmulator("M02");
  // With no-reply in place the emulator does not answer, so --read 4 has nothing to read.
  emulator_->AddFault(*emu::ParseFault("no-reply"));
  const CliRun run = On({"console", "--hex", "1B 1B 08", "--read", "4"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Could not read data"), std::string::npos) << run.err;
}

TEST_F(CliTools, InfoAsTextAndJson) {
  StartEmulator("M02");
  // The same connection gives the text form first, then the JSON form.
  CliRun run = On({"--model", "M02", "info"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "printed length: 3 (m)\nfirmware version: V 1.3.0\n");
  run = On({"--model", "M02", "info", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  // M02 has no production-date row, so that key is null rather than left out.
  EXPECT_EQ(run.out,
            "{\"productionDate\":null,\"printedLength\":\"3 (m)\",\"firmwareVersion\":\"V 1.3.0\"}\n")
      << "the same keys for every model: null for a row the model does not offer";
}

// Whatever bytes the printer sends, the output is JSON: a production date with a byte above 7F
// (single-byte text) comes out as valid UTF-8.
TEST_F(CliTools, InfoJsonIsValidUtf8WhateverThePrinterSends) {
  StartEmulator("M08");
  // The stored value holds the single byte B0. The JSON below must carry it as the two bytes C2
  // B0.
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.SetValue("factory_produce_time", "20\xB0" "26121"); });
  const CliRun run = On({"--model", "M08", "info", "--json"});
  const nlohmann::json parsed = nlohmann::json::parse(run.out);  // throws on invalid UTF-8
  EXPECT_EQ(parsed.at("productionDate"), "20\xC2\xB0" "26121") << run.out;
  EXPECT_TRUE(parsed.contains("printedLength"));
  EXPECT_TRUE(parsed.contains("firmwareVersion"));
}

TEST_F(CliTools, InfoOfASilentPrinterShowsNullsAndFails) {
  StartEmulator("M02");
  // Only the version query goes unanswered. printedLength still comes out, firmwareVersion is
  // null, and the exit code is 1.
  emulator_->AddFault(*emu::ParseFault("no-reply@version"));
  const CliRun run = On({"--model", "M02", "info", "--json"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "{\"productionDate\":null,\"printedLength\":\"3 (m)\",\"firmwareVersion\":null}\n");
}

// The M14 Pro is asked its version by name ("printer_version"), and answers it.
TEST_F(CliTools, M14ProAnswersItsPrinterVersion) {
  StartEmulator("M14 Pro");
  const CliRun run = On({"--model", "M14 Pro", "info", "--json"});
  const nlohmann::json parsed = nlohmann::json::parse(run.out);
  EXPECT_EQ(parsed.at("firmwareVersion"), "M14 Pro V1.4.2") << run.out << run.err;
}

// Every command has the window's catalog set-up: the M40 reaches the production-date and GDS
// lists only through the built-in model groups, and info shows what the window shows for it.
TEST_F(CliTools, InfoKnowsTheModelsTheBuiltInGroupsAddToTheLists) {
  StartEmulator("M41");
  std::string date;
  // The date is read from the engine rather than written out, so the test follows whatever the
  // emulator holds; it must be 8 characters.
  emulator_->WithEngine([&](emu::PrinterEngine& e) { date = e.Value("factory_produce_time").value_or(""); });
  ASSERT_EQ(date.size(), 8u);
  const CliRun run = On({"--model", "M40", "info", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  const nlohmann::json parsed = nlohmann::json::parse(run.out);
  EXPECT_EQ(parsed.at("productionDate"), date) << run.out;
  // M40 reports mileage in a different format from M02's "3 (m)".
  EXPECT_EQ(parsed.at("printedLength"), "30.48m") << "the mileage key of the GDS models";
}

TEST_F(CliTools, StatusAsTextAndJson) {
  StartEmulator("M02");
  // The three status words below must appear in this order, in both the text and the JSON output.
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.RaiseStatus(0x20, 0x12, -1); });
  CliRun run = On({"--model", "M02", "status"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "StandBy: standing by\nLabelEnd: paper out\nCoverOpen: cover open\n");
  run = On({"--model", "M02", "status", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"words\":[{\"name\":\"StandBy\",\"text\":\"standing by\"},"
            "{\"name\":\"LabelEnd\",\"text\":\"paper out\"},"
            "{\"name\":\"CoverOpen\",\"text\":\"cover open\"}]}\n");
}

TEST_F(CliTools, StatusTooShortOrUnreachable) {
  StartEmulator("M02");
  // The status reply is cut to 19 bytes. The JSON error carries code 1011, while stderr names the
  // 19 bytes received out of 20.
  emulator_->AddFault(*emu::ParseFault("short=19@getval:printer_status"));
  CliRun run = On({"--model", "M02", "status", "--json"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "{\"error\":{\"code\":1011,\"text\":\"Could not read data\"}}\n");
  EXPECT_NE(run.err.find("19 of 20"), std::string::npos) << run.err;
  run = Run({"--port", "NET,127.0.0.1:1", "--model", "M02", "status"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("could not open port"), std::string::npos) << run.err;
  // With --json the same failure is one JSON object on stdout too.
  for (const char* command : {"status", "info"}) {
    // --lang 1033 is given for these runs. Only the error code 1005 is pinned; the text need only
    // be a string.
    run = Run({"--lang", "1033", "--port", "NET,127.0.0.1:1", "--model", "M02", command, "--json"});
    EXPECT_EQ(run.code, 1);
    const nlohmann::json parsed = nlohmann::json::parse(run.out);
    EXPECT_EQ(parsed.at("error").at("code"), 1005) << run.out;
    EXPECT_TRUE(parsed.at("error").at("text").is_string()) << run.out;
  }
}

}  // namespace
}  // namespace tarq
