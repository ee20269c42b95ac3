// tarq-cli params get / set / fields for the numbered-key forms (M14, M01P), in-process against
// the printer emulator on 127.0.0.1. The assertions are the getkey and setkey packets the
// emulator received (key, group byte, length, value bytes), the keys it stores afterwards and
// what the command printed. Expected bytes are written out by hand from the key encodings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CliFixture.h"
#include "emulator/Emulator.h"

namespace tarq::test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

using Keys = std::vector<std::pair<int, std::string>>;

class CliKeyParamsTest : public CliFixture {
 protected:
  // The printer with these numbered keys (code → bytes), the rest of its state kept.
  void SetKeys(const Keys& keys) {
    std::string error;
    const bool loaded = emulator_->WithEngine([&](emu::PrinterEngine& e) {
      std::string state = e.SaveState();
      for (const auto& [code, bytes] : keys) {
        state += "key " + std::to_string(code) + " " + HexOf(bytes) + "\n";
      }
      return e.LoadState(state, &error);
    });
    ASSERT_TRUE(loaded) << error;
  }
  std::string StoredKey(int code) const {
    return emulator_->WithEngine([code](emu::PrinterEngine& e) {
      return HexOf(e.KeyValue(code).value_or(std::string("none")));
    });
  }
  CliRun RunOnEmulator(std::vector<std::string> args) {
    args.insert(args.begin(), {"--lang", "1033", "--port", Port()});
    return Run(std::move(args));
  }
  // "key/group" of every getkey, "key/group/length/bytes" of every setkey, the do keys.
  std::vector<std::string> Journal(const std::string& kind) const {
    std::vector<std::string> packets;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind != kind) continue;
      std::string text = entry.key;
      if (kind == "getkey") {
        text += "/" + entry.values.at(0);
      } else {
        for (const std::string& value : entry.values) text += "/" + value;
      }
      packets.push_back(text);
    }
    return packets;
  }
  // The restart ends every write; setkey packets have no answer, so the journal is complete
  // once it arrived (bounded wait: the program may return before the printer read it).
  bool RestartArrives() const {
    return emulator_->WaitForCommand("do", "reset_printer").has_value();
  }
  bool NoSetkeyArrives() const { return !emulator_->WaitForCommand("setkey", "", 300).has_value(); }
};

// ---- M14 ---------------------------------------------------------------------------------------

TEST_F(CliKeyParamsTest, M14GetShowsTheKeysAsTheFormDoesReadWithTheirGroup) {
  StartEmulator("M14");
  SetKeys({{206, "\x02"}, {203, "\x09"}, {202, "\x05"}, {208, std::string("\xb0\xff", 2)}, {416, "\x07"}});
  const CliRun run = RunOnEmulator({"--model", "M14", "params", "get"});
  ASSERT_EQ(run.code, 0) << run.err;
  // Key 206 value 2 is the second detection item; −80 dots are −10 mm.
  EXPECT_EQ(run.out, "DetectMode=Gap labels\nDensity=9\nPrintSpeed=5\nPrintToStop=-10\nReleasePaper=7\n");
  EXPECT_TRUE(Contains(run.err, "form: M14")) << run.err;
  EXPECT_EQ(Journal("getkey"), (std::vector<std::string>{"206/1", "203/1", "202/1", "208/1", "416/1"}));
  EXPECT_TRUE(Journal("setkey").empty());
}

TEST_F(CliKeyParamsTest, M14SetWritesWhatTheFormsSetWouldKeyByKey) {
  StartEmulator("M14");
  SetKeys({{206, "\x02"}, {203, "\x09"}, {202, "\x05"}, {208, std::string("\xb0\xff", 2)}, {416, "\x07"}});
  const CliRun run = RunOnEmulator({"--model", "M14", "params", "set", "DetectMode=Black mark paper",
                                    "Density=12", "PrintToStop=10", "ReleasePaper=Off"});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_TRUE(RestartArrives());
  // The untouched speed goes back as the printer reported it; the writes carry group 1, the
  // release paper the factory-mode group (1 outside factory mode).
  EXPECT_EQ(Journal("setkey"), (std::vector<std::string>{"206/1/1/01", "203/1/1/0c", "202/1/1/05",
                                                         "208/1/2/5000", "416/1/1/00"}));
  EXPECT_EQ(Journal("do"), (std::vector<std::string>{"save_param_zone", "reset_printer"}));
  EXPECT_EQ(StoredKey(206), "01");
  EXPECT_EQ(StoredKey(208), "5000");
  EXPECT_EQ(run.out, "DetectMode=Black mark paper\nDensity=12\nPrintToStop=10\nReleasePaper=Off\n");

  // Read back by the command: the printer holds what was set.
  const CliRun back = RunOnEmulator({"--model", "M14", "params", "get"});
  ASSERT_EQ(back.code, 0) << back.err;
  EXPECT_EQ(back.out, "DetectMode=Black mark paper\nDensity=12\nPrintSpeed=5\nPrintToStop=10\nReleasePaper=Off\n");
}

// A value the form cannot show exactly is not printed and not written back unless given.
TEST_F(CliKeyParamsTest, M14ValueOffItsListIsLeftOutOfTheSet) {
  StartEmulator("M14");
  SetKeys({{206, "\x00"}, {203, "\x14"}, {202, "\x05"}, {208, std::string("\x00\x00", 2)}, {416, "\x00"}});
  const CliRun get = RunOnEmulator({"--model", "M14", "params", "get"});
  ASSERT_EQ(get.code, 0) << get.err;
  EXPECT_TRUE(Contains(get.out, "\nDensity=\n")) << get.out;  // 20 is not on the list 0–15
  EXPECT_TRUE(Contains(get.err, "Density")) << get.err;

  const CliRun set = RunOnEmulator({"--model", "M14", "params", "set", "PrintSpeed=7"});
  ASSERT_EQ(set.code, 0) << set.err;
  ASSERT_TRUE(RestartArrives());
  EXPECT_EQ(Journal("setkey"), (std::vector<std::string>{"206/1/1/00", "202/1/1/07", "208/1/2/0000",
                                                         "416/1/1/00"}));
  EXPECT_EQ(StoredKey(203), "14");
}

TEST_F(CliKeyParamsTest, M14BluetoothModelReadsAndWritesItsBluetoothKeysFirst) {
  StartEmulator("M14");
  SetKeys({{104, std::string("Shop\0\0\0\0\0\0\0\0", 12)}, {105, std::string("4321\0\0", 6)},
           {106, "\x01"}, {206, "\x00"}, {203, "\x03"}, {202, "\x04"},
           {208, std::string("\x00\x00", 2)}, {416, "\x00"}});
  const CliRun get = RunOnEmulator({"--model", "M14 BT", "params", "get"});
  ASSERT_EQ(get.code, 0) << get.err;
  EXPECT_EQ(get.out, "BTName=Shop\nBTPWD=4321\nSimplePairing=0\nDetectMode=Continuous paper\n"
                     "Density=3\nPrintSpeed=4\nPrintToStop=0\nReleasePaper=Off\n");
  EXPECT_EQ(Journal("getkey"), (std::vector<std::string>{"104/1", "105/1", "106/1", "206/1", "203/1",
                                                         "202/1", "208/1", "416/1"}));

  emulator_->ClearJournal();
  const CliRun set = RunOnEmulator({"--model", "M14 BT", "params", "set", "BTPWD=9876", "SimplePairing=1"});
  ASSERT_EQ(set.code, 0) << set.err;
  ASSERT_TRUE(RestartArrives());
  const std::vector<std::string> written = Journal("setkey");
  ASSERT_EQ(written.size(), 8u);
  EXPECT_EQ(written[1], "105/1/4/" + HexOf("9876"));
  EXPECT_EQ(written[2], "106/1/1/00");  // ticked: 0
  EXPECT_EQ(StoredKey(105).substr(0, 8), HexOf("9876"));
  EXPECT_FALSE(Contains(set.out + set.err, "9876"));  // the PIN is not echoed
}

// ---- M01P --------------------------------------------------------------------------------------

TEST_F(CliKeyParamsTest, M01PRoundTripWithTheFixedGroupAndTheRestartOnly) {
  StartEmulator("M01P");
  SetKeys({{203, "\x03"}, {202, "\x07"}, {108, "\x02"}, {404, "\x01"}, {414, "\x03"},
           {208, std::string("\x0c\x00", 2)}});
  const CliRun get = RunOnEmulator({"--form", "M01P", "params", "get"});
  ASSERT_EQ(get.code, 0) << get.err;
  EXPECT_TRUE(Contains(get.out, "Density=3\nPrintSpeed=7\nBaudRate=19200\nBuzzerSound=1\n"
                                "BackLight=3\nPrintToStop=12\n")) << get.out;
  const std::vector<std::string> read = Journal("getkey");
  ASSERT_GE(read.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(read.begin(), read.begin() + 6),
            (std::vector<std::string>{"203/1", "202/1", "108/1", "404/1", "414/1", "208/1"}));

  emulator_->ClearJournal();
  const CliRun set = RunOnEmulator({"--form", "M01P", "params", "set", "Density=15", "PrintToStop=-5"});
  ASSERT_EQ(set.code, 0) << set.err;
  ASSERT_TRUE(RestartArrives());
  const std::vector<std::string> written = Journal("setkey");
  ASSERT_GE(written.size(), 6u);
  // −5 goes out in the plain form as −6: low byte 0xFA, then −6 / 256 = 0.
  EXPECT_EQ(std::vector<std::string>(written.begin(), written.begin() + 6),
            (std::vector<std::string>{"203/1/1/0f", "202/1/1/07", "108/1/1/02", "404/1/1/01",
                                      "414/1/1/03", "208/1/2/fa00"}));
  EXPECT_EQ(Journal("do"), (std::vector<std::string>{"reset_printer"}));
  EXPECT_TRUE(Contains(set.out, "Density=15\nPrintToStop=-5\n")) << set.out;
}

// ---- refusals and failures ---------------------------------------------------------------------

struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CliKeyParamsRefusal : public CliKeyParamsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliKeyParamsRefusal, ExitsWithTwoBeforeThePrinterIsAsked) {
  StartEmulator(GetParam().name[0] == 'P' ? "M01P" : "M14");
  std::vector<std::string> args = GetParam().args;
  const CliRun run = RunOnEmulator(args);
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_TRUE(Contains(run.err, GetParam().message)) << run.err;
  EXPECT_TRUE(Journal("getkey").empty());
  EXPECT_TRUE(NoSetkeyArrives());
}

INSTANTIATE_TEST_SUITE_P(
    Values, CliKeyParamsRefusal,
    ::testing::Values(
        RefusalCase{"UnknownName", {"--model", "M14", "params", "set", "Speed=5"}, "unknown setting Speed"},
        RefusalCase{"DensityOffList", {"--model", "M14", "params", "set", "Density=16"}, "Density: \"16\""},
        RefusalCase{"StopOutOfRange", {"--form", "M14", "params", "set", "PrintToStop=11"}, "PrintToStop"},
        RefusalCase{"BluetoothOnPlainModel", {"--model", "M14", "params", "set", "BTName=Shop"},
                    "does not offer this setting"},
        RefusalCase{"ShortPin", {"--model", "M14 BT", "params", "set", "BTPWD=12"}, "exactly 4 digits"},
        RefusalCase{"PStopOutOfRange", {"--form", "M01P", "params", "set", "PrintToStop=-100"}, "PrintToStop"},
        RefusalCase{"PBlackMarkWithoutFeature",
                    {"--form", "M01P", "params", "set", "MinStudyPaperLength=20"},
                    "does not offer this setting"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(CliKeyParamsTest, ReadFailureExitsWithOneAndWritesNothing) {
  StartEmulator("M14");
  emulator_->AddFault(*emu::ParseFault("no-reply@getkey:203"));
  const CliRun run = RunOnEmulator({"--model", "M14", "params", "set", "Density=3"});
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "nothing was written")) << run.err;
  EXPECT_TRUE(NoSetkeyArrives());
  EXPECT_TRUE(Journal("do").empty());
}

// The printer closes the connection on the last key: the keys went out, but nothing after them
// reached it, so the settings were not saved and the command must not say they were.
TEST_F(CliKeyParamsTest, PrinterGoneBeforeSavingExitsWithOne) {
  StartEmulator("M14");
  SetKeys({{206, "\x02"}, {203, "\x09"}, {202, "\x05"}, {208, std::string("\xb0\xff", 2)}, {416, "\x07"}});
  emulator_->AddFault(*emu::ParseFault("drop@setkey:416"));
  const CliRun run = RunOnEmulator({"--model", "M14", "params", "set", "Density=3"});
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, "before the settings were saved")) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(CliKeyParamsTest, FieldsNameEveryKeyWithItsValues) {
  const CliRun run = Run({"--lang", "1033", "--form", "M14", "params", "fields"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "DetectMode\tone of \"Continuous paper\", \"Gap labels\", \"Black mark paper\"\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "PrintToStop\twhole number -10-10 (mm)")) << run.out;
  EXPECT_FALSE(Contains(run.out, "BTName"));  // no model: no Bluetooth
}

}  // namespace
}  // namespace tarq::test
