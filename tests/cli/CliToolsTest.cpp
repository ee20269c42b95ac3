// tarq-cli console, info, status and send --hex against the printer emulator over TCP.
#include "CliFixture.h"
#include "emulator/Faults.h"

namespace tarq {
namespace {

using test::CliFixture;
using test::CliRun;

class CliTools : public CliFixture {
 protected:
  CliRun On(std::vector<std::string> args) {
    args.insert(args.begin(), {"--port", Port()});
    return Run(std::move(args));
  }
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
  for (const std::string form : {"0x1B,0x1B,0x08", "1B 1B 08", "1b\r\n1b\r\n08", "1B 1B 1008"}) {
    emulator_->ClearJournal();
    CliRun run = On({"console", "--hex", form, "--read", "1"});
    EXPECT_EQ(run.code, 0) << form << run.err;
    EXPECT_EQ(run.out, "01 \n") << form << " (M02 answers the family query with TSPL)";
    EXPECT_EQ(Hex("protocol-query"), std::vector<std::string>{"1b1b08"}) << form;
    emulator_->ClearJournal();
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
  EXPECT_TRUE(emulator_->JournalEntries().empty() ||
              std::all_of(emulator_->JournalEntries().begin(), emulator_->JournalEntries().end(),
                          [](const emu::JournalEntry& e) { return e.hex.empty(); }));
}

TEST_F(CliTools, ConsoleRepeatSendsCountTimesAndReadsEach) {
  StartEmulator("M02");
  const CliRun run = On({"console", "--text", "ZZZGETVERSION\r\n", "--read", "3", "--repeat", "100",
                         "--count", "3"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "sent 1\n01 03 00 \nsent 2\n01 03 00 \nsent 3\n01 03 00 \n");
  EXPECT_EQ(Hex("version").size(), 3u);
}

TEST_F(CliTools, ConsoleReadOfASilentPrinterFails) {
  StartEmulator("M02");
  emulator_->AddFault(*emu::ParseFault("no-reply"));
  const CliRun run = On({"console", "--hex", "1B 1B 08", "--read", "4"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("Could not read data"), std::string::npos) << run.err;
}

TEST_F(CliTools, InfoAsTextAndJson) {
  StartEmulator("M02");
  CliRun run = On({"--model", "M02", "info"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "printed length: 3 (m)\nfirmware version: V 1.3.0\n");
  run = On({"--model", "M02", "info", "--json"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "{\"printedLength\":\"3 (m)\",\"firmwareVersion\":\"V 1.3.0\"}\n");
}

TEST_F(CliTools, InfoOfASilentPrinterShowsNullsAndFails) {
  StartEmulator("M02");
  emulator_->AddFault(*emu::ParseFault("no-reply@version"));
  const CliRun run = On({"--model", "M02", "info", "--json"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "{\"printedLength\":\"3 (m)\",\"firmwareVersion\":null}\n");
}

TEST_F(CliTools, StatusAsTextAndJson) {
  StartEmulator("M02");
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
  emulator_->AddFault(*emu::ParseFault("short=19@getval:printer_status"));
  CliRun run = On({"--model", "M02", "status", "--json"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "{\"error\":\"Could not read data\"}\n");
  EXPECT_NE(run.err.find("19 of 20"), std::string::npos) << run.err;
  run = Run({"--port", "NET,127.0.0.1:1", "--model", "M02", "status"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("could not open port"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tarq
