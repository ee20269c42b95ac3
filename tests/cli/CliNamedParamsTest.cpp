// tarq-cli params get / set / fields for the named-parameter forms (M08, M09), in-process against
// the printer emulator on 127.0.0.1. The assertions are the getval and setval commands the
// emulator received, in order, the values it stores afterwards and what the command printed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CliFixture.h"
#include "emulator/Emulator.h"

namespace tarq::test {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Substring test behind every output assertion here; an empty part always matches.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Each helper reads the journal or engine of the fixture's emulator_, so it is only valid after
// StartEmulator has run in the test.
class CliNamedParamsTest : public CliFixture {
 protected:
  CliRun RunOnEmulator(std::vector<std::string> args) {
    // Puts the English texts (1033) and the emulator's port in front of the test's own arguments,
    // so the expected lines like "Parity=NONE" hold whatever the environment's language is.
    args.insert(args.begin(), {"--lang", "1033", "--port", Port()});
    return Run(std::move(args));
  }
  // Keys of every getval the emulator journaled, in arrival order; this includes the "ppl" asked
  // while choosing the command family, which is why the M08 test compares only the tail.
  std::vector<std::string> Read() const {
    std::vector<std::string> keys;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == "getval") keys.push_back(entry.key);
    }
    return keys;
  }
  // Each setval as key and first value; a setval without values maps to an empty string instead of
  // reading past the end of values.
  Pairs Written() const {
    Pairs written;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == "setval") written.emplace_back(entry.key, entry.values.empty() ? "" : entry.values[0]);
    }
    return written;
  }
  // "?" stands for a variable the engine does not hold, so a missing variable fails an equality
  // check instead of matching an empty value.
  std::string PrinterValue(const std::string& name) const {
    return emulator_->WithEngine([&](emu::PrinterEngine& e) { return e.Value(name).value_or("?"); });
  }
  // Waits, with the emulator's default bound, for the restart command; the set tests read the
  // setval journal only once it has arrived.
  bool RestartArrives() const {
    return emulator_->WaitForCommand("do", "reset_printer").has_value();
  }
  // An empty key waits for any setval for 300 ms; the check passes only if none arrives in that
  // window.
  bool NoSetvalArrives() const { return !emulator_->WaitForCommand("setval", "", 300).has_value(); }
};

// The form reads these, in this order, from an M08 printer with a Bluetooth address and a
// firmware whose cover variable is "platenin_locat".
const std::vector<std::string> kM08Reads = {
    "ppl", "version", "bt_mac", "bt_name", "bt_pwd", "media_power_up", "sw_ribbon",
    "reprint_after_error", "media_sensor", "density", "eth_dhcp", "eth_ip", "eth_mask",
    "eth_gateway", "heat_adj", "speed", "ppl", "code_page", "com_baud", "com_wordlength",
    "com_stopbits", "com_parity", "print_mode", "tear_off", "sensor_select", "platenin_locat"};

TEST_F(CliNamedParamsTest, M08GetReadsInTheFormsOrderAndPrintsWhatItShows) {
  StartEmulator("M08");
  const CliRun run = RunOnEmulator({"--model", "M08", "params", "get"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, "form: M08")) << run.err;
  // Before the form's reading, choosing the command family for the model asked "ppl" once.
  const std::vector<std::string> read = Read();
  ASSERT_GE(read.size(), kM08Reads.size());
  // kM08Reads has 26 keys; with 27 journaled reads (the leading family "ppl"), the slice starts at
  // index 1 and must equal the list exactly, order included.
  EXPECT_EQ(std::vector<std::string>(read.end() - static_cast<long>(kM08Reads.size()), read.end()), kM08Reads);
  // Each expected line ends in "\n", so "IP1=192" cannot match as the prefix of a longer value.
  for (const char* line : {"Protocol=TSC\n", "BTName=M08-BT\n", "Density=8\n", "DHCP=ON\n",
                           "IP1=192\n", "IP4=120\n", "Subnet1=255\n", "Gateway4=1\n",
                           "PrintSpeed=4\n", "Codepage=Multilingual(850)\n", "Parity=NONE\n",
                           "TearOff=0\n", "ReprintWhenError=1\n", "SensorSelect=1\n",
                           "CoverPosition=1\n"}) {
    EXPECT_TRUE(Contains(run.out, line)) << line << run.out;
  }
  // get only reads: not one setval may reach the printer.
  EXPECT_TRUE(Written().empty());
}

// The same changes as a user makes in the form's end-to-end test give the same setval commands:
// the changed values and every untouched one that gives the printer back what it reported.
TEST_F(CliNamedParamsTest, M08SetSendsTheFormsSetvalSequence) {
  StartEmulator("M08");
  const CliRun run = RunOnEmulator(
      {"--model", "M08", "params", "set", "BTName=Shop", "BTPWD=1234", "PrintType=1",
       "AutoPosition=1", "Density=12", "DHCP=OFF", "IP1=10", "Subnet2=255", "Parity=EVEN",
       "PrintMode=Cut", "TearOff=-120", "CoverPosition=0"});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(RestartArrives());
  EXPECT_EQ(Written(), (Pairs{{"ppl", "tsc"},
                              {"bt_name", "Shop"},
                              {"bt_pwd", "1234"},
                              {"media_power_up", "calibation"},
                              {"sw_ribbon", "on"},
                              {"reprint_after_error", "on"},
                              {"code_page", "850"},
                              {"media_sensor", "gap"},
                              {"density", "12"},
                              {"eth_dhcp", "off"},
                              {"eth_ip", "10.168.1.120."},
                              {"eth_mask", "255.255.255.0."},
                              {"eth_gateway", "192.168.1.1."},
                              {"heat_adj", "0"},
                              {"speed", "4"},
                              {"com_baud", "9600"},
                              {"com_wordlength", "8"},
                              {"com_stopbits", "1"},
                              {"com_parity", "even"},
                              {"sensor_select", "transmissive"},
                              {"platenin_locat", "off"},
                              {"print_mode", "cutter"},
                              {"tear_off", "-120"}}));
  EXPECT_EQ(PrinterValue("com_parity"), "even");
  // Stdout and stderr are checked together, so the PIN may appear in neither stream.
  EXPECT_FALSE(Contains(run.out + run.err, "1234"));  // the PIN is not echoed
  EXPECT_TRUE(Contains(run.out, "Density=12\n")) << run.out;
}

// Choosing the command language changes the density range as the form does: ZPL offers 0–30.
TEST_F(CliNamedParamsTest, M08ProtocolChoiceOpensTheWiderDensityRange) {
  StartEmulator("M08");
  // Under the printer's present protocol 25 is outside the density range: exit 2, and the 300 ms
  // window must pass without a setval.
  const CliRun refused = RunOnEmulator({"--model", "M08", "params", "set", "Density=25"});
  EXPECT_EQ(refused.code, 2) << refused.err;
  EXPECT_TRUE(NoSetvalArrives());
  // With Protocol=ZPL on the same command line, Density=25 is checked against the ZPL range, and
  // "ppl" is the first key written.
  const CliRun run = RunOnEmulator({"--model", "M08", "params", "set", "Protocol=ZPL", "Density=25"});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(RestartArrives());
  const Pairs written = Written();
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written.front(), (std::pair<std::string, std::string>{"ppl", "zpl"}));
  EXPECT_NE(std::find(written.begin(), written.end(), std::pair<std::string, std::string>{"density", "25"}),
            written.end());
}

// One refused set: the name becomes the test name, args are the whole command line, and message is
// a substring that stderr must contain.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};
// Makes gtest print the case name in failure messages instead of the struct's bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CliNamedParamsRefusal : public CliNamedParamsTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

// A refusal must exit with 2, write no setval within 300 ms, and send no restart within 100 ms.
TEST_P(CliNamedParamsRefusal, ExitsWithTwoAndWritesNothing) {
  StartEmulator("M08");
  const CliRun run = RunOnEmulator(GetParam().args);
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_TRUE(Contains(run.err, GetParam().message)) << run.err;
  EXPECT_TRUE(NoSetvalArrives());
  EXPECT_FALSE(emulator_->WaitForCommand("do", "reset_printer", 100).has_value());
}

// The lambda turns each case's name into its test name, so a failure names the rule that was
// broken.
INSTANTIATE_TEST_SUITE_P(
    Values, CliNamedParamsRefusal,
    ::testing::Values(
        RefusalCase{"UnknownName", {"--model", "M08", "params", "set", "Darkness=3"}, "unknown setting Darkness"},
        RefusalCase{"ParityOffList", {"--model", "M08", "params", "set", "Parity=MARK"}, "Parity"},
        RefusalCase{"RadioNotBinary", {"--model", "M08", "params", "set", "AutoPosition=2"}, "AutoPosition"},
        RefusalCase{"TearOffOutOfRange", {"--model", "M08", "params", "set", "TearOff=121"}, "TearOff"},
        RefusalCase{"ShortPin", {"--model", "M08", "params", "set", "BTPWD=12"}, "exactly 4 digits"},
        RefusalCase{"AddressWhileDhcpOn", {"--model", "M08", "params", "set", "IP1=10"}, "DHCP=OFF"},
        RefusalCase{"PrintTypeOnM09", {"--form", "M09", "params", "set", "PrintType=1"}, "unknown setting PrintType"},
        // The form hides the code page of an "OnlyChinese" model: the command line cannot change it either.
        RefusalCase{"CodePageOfOnlyChineseModel", {"--model", "M10", "--form", "M08", "params", "set", "Codepage=437"},
                    "code page of this model cannot be changed"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CliNamedParamsTest, SilentPrinterExitsWithOneAndWritesNothing) {
  StartEmulator("M08");
  // With the no-reply fault the printer never answers, so the command must fail with 1 before any
  // setval is sent.
  emulator_->AddFault(*emu::ParseFault("no-reply"));
  const CliRun run = RunOnEmulator({"--form", "M08", "params", "set", "Density=3"});
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "nothing was written")) << run.err;
  EXPECT_TRUE(NoSetvalArrives());
}

TEST_F(CliNamedParamsTest, FieldsNameTheSettingsOfEachForm) {
  // fields needs no printer: Run is called without a port and no emulator is started.
  const CliRun m08 = Run({"--lang", "1033", "--form", "M08", "params", "fields"});
  ASSERT_EQ(m08.code, 0) << m08.err;
  EXPECT_TRUE(Contains(m08.out, "Parity\tone of \"NONE\", \"ODD\", \"EVEN\"\n")) << m08.out;
  EXPECT_TRUE(Contains(m08.out, "PrintType\t0 or 1")) << m08.out;
  EXPECT_TRUE(Contains(m08.out, "IP4\twhole number 0-255\n")) << m08.out;
  const CliRun m09 = Run({"--lang", "1033", "--form", "M09", "params", "fields"});
  ASSERT_EQ(m09.code, 0) << m09.err;
  // The M09 form has no PrintType field, which matches the PrintTypeOnM09 refusal case.
  EXPECT_FALSE(Contains(m09.out, "PrintType"));
}

}  // namespace
}  // namespace tarq::test
