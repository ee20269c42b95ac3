// Secrets never reach the debug log: tarq-cli in debug mode against the printer emulator on
// 127.0.0.1, and the log files read back. The masked bytes show as "**"; everything else of the
// exchange is still there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "device/JournalingTransport.h"
#include "params/BlockLayouts.h"
#include "params/NumberedKeys.h"

namespace tarq::test {
namespace {

std::string SpacedHex(std::string_view text) { return HexBytes(text); }

class LogSecretsTest : public CliFixture {
 protected:
  void EnableDebugMode() {
    folder_->CreateDebugMarker();
    folder_->CreateSecondDebugMarker();
  }
  // Every debug log line written so far.
  std::string Log() const {
    std::string text;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_->Drive())) {
      if (entry.path().extension() != ".log") continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      text += content.str();
    }
    return text;
  }
  CliRun RunOnEmulator(std::vector<std::string> args) {
    args.insert(args.begin(), {"--lang", "1033", "--port", Port()});
    return Run(std::move(args));
  }
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(LogSecretsTest, KeyValueSecretsAndTheirRepliesAreMasked) {
  EnableDebugMode();
  StartEmulator("M08");
  CliRun run = RunOnEmulator({"setval", "wlan_key", "Tq7Secret"});
  ASSERT_EQ(run.code, 0) << run.err;
  run = RunOnEmulator({"getval", "wlan_key"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "Tq7Secret\n");  // asked for on the command line: printed
  run = RunOnEmulator({"setval", "wifi_sta_password", "Pw4Wifi"});
  ASSERT_EQ(run.code, 0) << run.err;
  run = RunOnEmulator({"setval", "wifi_name", "Shopfloor"});  // not a secret
  ASSERT_EQ(run.code, 0) << run.err;

  const std::string log = Log();
  ASSERT_TRUE(Contains(log, "TX ")) << log;
  EXPECT_FALSE(Contains(log, SpacedHex("Tq7Secret"))) << log;
  EXPECT_FALSE(Contains(log, SpacedHex("Pw4Wifi"))) << log;
  EXPECT_FALSE(Contains(log, "Tq7Secret")) << log;
  // The rest of the exchange stays readable: the key names, the masked value's length.
  EXPECT_TRUE(Contains(log, SpacedHex("setval \"wlan_key\" \"") + " ** ** ** ** ** ** ** ** ** " +
                                SpacedHex("\"\r\n")))
      << log;
  EXPECT_TRUE(Contains(log, SpacedHex("getval \"wlan_key\"\r\n"))) << log;
  EXPECT_TRUE(Contains(log, SpacedHex("wifi_sta_password"))) << log;
  EXPECT_TRUE(Contains(log, SpacedHex("\"Shopfloor\""))) << log;
  EXPECT_TRUE(Contains(log, "RX ")) << log;
}

// A secret typed as raw text (send, the console) is masked as when it is set through setval:
// bare or with the command prefix, several commands in one write, a getval's reply too.
TEST(LogSecrets, RawTextSecretsAreMaskedWhereverTheyStand) {
  struct Case {
    std::string sent;
    std::string secret;
  };
  const std::string prefix = "\x1B\x1C& V1 ";
  const Case cases[] = {
      {"setval \"wlan_key\" \"Tq7Secret\"\r\n", "Tq7Secret"},
      {"CLS\r\n" + prefix + "setval \"bt_pwd\" \"9173\"\r\nPRINT 1\r\n", "9173"},
      {prefix + "setval \"wlan_ssid\" \"Hall\"\r\n" + prefix + "setval \"wifi_ap_password\" \"Pw4\"\r\n",
       "Pw4"},
      {"setval \"lcd_pwd\" 4711\r\nSELFTEST\r\n", "4711"},  // unquoted: the rest of the line
  };
  for (const Case& c : cases) {
    ExchangeMasker masker;
    const std::string hex = masker.Sent(reinterpret_cast<const std::uint8_t*>(c.sent.data()), c.sent.size());
    EXPECT_FALSE(Contains(hex, SpacedHex(c.secret))) << hex;
    const std::string stars = c.secret.size() == 4 ? "** ** ** **" : "**";
    EXPECT_TRUE(Contains(hex, stars)) << hex;
  }
  // What follows a masked value on its line or the next stays readable.
  ExchangeMasker masker;
  const std::string sent = "setval \"lcd_pwd\" 4711\r\nSELFTEST\r\n";
  EXPECT_TRUE(Contains(masker.Sent(reinterpret_cast<const std::uint8_t*>(sent.data()), sent.size()),
                       SpacedHex("\r\nSELFTEST\r\n")));
  const std::string ssid = "setval \"wlan_ssid\" \"Hall\"\r\n";
  EXPECT_TRUE(Contains(masker.Sent(reinterpret_cast<const std::uint8_t*>(ssid.data()), ssid.size()),
                       SpacedHex("Hall")));
  const std::string ask = "getval \"wlan_key\"\r\n";
  masker.Sent(reinterpret_cast<const std::uint8_t*>(ask.data()), ask.size());
  const std::string reply = "Tq7Secret";
  EXPECT_EQ(masker.Received(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()),
            "** ** ** ** ** ** ** ** **");
}

TEST_F(LogSecretsTest, ARawSendOfASecretIsMaskedInTheLog) {
  EnableDebugMode();
  StartEmulator("M08");
  const CliRun run = RunOnEmulator({"send", "--text", "\x1B\x1C& V1 setval \"wlan_key\" \"Tq7Secret\"\r\n"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string log = Log();
  ASSERT_TRUE(Contains(log, "TX ")) << log;
  EXPECT_FALSE(Contains(log, SpacedHex("Tq7Secret"))) << log;
  EXPECT_FALSE(Contains(log, "Tq7Secret")) << log;
}

TEST_F(LogSecretsTest, TheNumberedPinKeyIsMaskedBothWays) {
  EnableDebugMode();
  StartEmulator("M14 BT");
  CliRun run = RunOnEmulator({"setkey", "105", "--text", "9173", "--len", "4"});
  ASSERT_EQ(run.code, 0) << run.err;
  run = RunOnEmulator({"getkey", "105", "4"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "39 31 37 33\n");
  run = RunOnEmulator({"setkey", "104", "--text", "Hall", "--len", "4"});  // the name: shown
  ASSERT_EQ(run.code, 0) << run.err;

  const std::string log = Log();
  EXPECT_FALSE(Contains(log, "39 31 37 33")) << log;
  EXPECT_TRUE(Contains(log, "69 00 04 ** ** ** **")) << log;  // key 105, length 4
  EXPECT_TRUE(Contains(log, "68 00 04 " + SpacedHex("Hall"))) << log;
}

TEST_F(LogSecretsTest, ThePinBytesOfTheParameterBlockAreMasked) {
  EnableDebugMode();
  StartEmulator("M13");
  const CliRun run = RunOnEmulator({"--model", "M13 BT", "params", "set", "BTPWD=9173"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Block().substr(231, 4); }),
            "9173");
  const std::string log = Log();
  EXPECT_FALSE(Contains(log, "39 31 37 33")) << log;
  // The block still shows: its marker starts the 256 bytes read back, the PIN's four bytes are
  // masked in the write.
  EXPECT_TRUE(Contains(log, " 256: 78 ")) << log;
  EXPECT_TRUE(Contains(log, "** ** ** **")) << log;
}

// The log keeps secret what the parameter forms keep as a PIN, in every block layout and in the
// numbered keys.
TEST(LogSecrets, CoverEveryPinFieldOfTheParameterForms) {
  const LogSecrets& secrets = DefaultLogSecrets();
  int pinFields = 0;
  for (BlockLayout layout : {BlockLayout::M01, BlockLayout::M02, BlockLayout::M50, BlockLayout::M07}) {
    for (const BlockField& field : LayoutFields(layout)) {
      if (field.id.substr(0, 5) != "BTPWD") continue;
      ++pinFields;
      for (std::size_t at : FieldBytes(field)) {
        bool covered = false;
        for (const auto& [first, last] : secrets.blockRanges) covered |= at >= first && at <= last;
        EXPECT_TRUE(covered) << LayoutName(layout) << " " << field.id << " byte " << at;
      }
    }
  }
  EXPECT_GE(pinFields, 4);
  EXPECT_NE(std::find(secrets.numberedKeys.begin(), secrets.numberedKeys.end(),
                      numbered_key::kBluetoothPin),
            secrets.numberedKeys.end());
  for (const char* key : {"bt_pwd", "wlan_key", "wifi_password", "wifi_sta_password",
                          "wifi_ap_password"}) {
    EXPECT_TRUE(IsSecretKey(secrets, key)) << key;
  }
  for (const char* key : {"bt_name", "wlan_ssid", "wifi_name", "wifi_sta_name", "password"}) {
    EXPECT_FALSE(IsSecretKey(secrets, key)) << key;
  }
}

// A block read whose reply comes in two pieces is masked at the right offsets in both.
TEST(LogSecrets, ABlockReadInPiecesIsMaskedByItsOffsets) {
  ExchangeMasker masker;
  const std::string request = "\x12\x62";
  masker.Sent(reinterpret_cast<const std::uint8_t*>(request.data()), request.size());
  std::string block(256, '\x11');
  block[0] = 'x';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(block.data());
  const std::string first = masker.Received(bytes, 22);        // 0..21: 20, 21 secret
  const std::string second = masker.Received(bytes + 22, 234);  // 22..255
  EXPECT_EQ(first.substr(0, 3), "78 ");
  EXPECT_EQ(first.substr(first.size() - 5), "** **");
  EXPECT_EQ(second.substr(0, 12), "** ** 11 ** ");  // 22, 23; 24 shown; 25 secret
  // After the block, a reply is shown again.
  const std::string query = "\x1B\x1B\x08";
  masker.Sent(reinterpret_cast<const std::uint8_t*>(query.data()), query.size());
  EXPECT_EQ(masker.Received(bytes, 2), "78 11");
}

}  // namespace
}  // namespace tarq::test
