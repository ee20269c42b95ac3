// Answers behind the diagnostic tools: scan trigger, RFID read, write and settings.
#include "EmulatorTestSupport.h"

using namespace emutest;

namespace {

// The reply is read as exactly 10 bytes: two scanned lines, each ending in CR LF.
TEST(Scan, TriggerAnswersTheScannedTextWithLineEnds) {
  auto emu = StartModel("Zephal M250");
  RawClient client(emu->Port());
  std::string trigger = Kv("do \"scan_trigger\"");
  // Pins the framed length that Kv produces, so a change in its framing fails here before the
  // exchange is even tried.
  ASSERT_EQ(trigger.size(), 26u);
  EXPECT_EQ(client.Exchange(trigger, 10), "ABC\r\n123\r\n");
}

TEST(Scan, PrinterWithoutScannerStaysSilent) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  // A one-byte read bounded at 300 ms returns empty when nothing answers; the journal then shows
  // that the command was still recorded, with its note.
  EXPECT_EQ(client.Exchange(Kv("do \"scan_trigger\""), 1, 300), "");
  auto entry = emu->WaitForCommand("do", "scan_trigger");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->note, "no scanner");
}

// Each test gets a fresh emulator and client. SetUp sends the rfid_print keyword command followed
// by a CLS line, and reads nothing back.
class RfidTest : public ::testing::Test {
 protected:
  void SetUp() override {
    emu = StartModel("M150");
    client = std::make_unique<RawClient>(emu->Port());
    ASSERT_TRUE(client->Send(Kv("do \"rfid_print\"") + "CLS\r\n"));
  }
  std::unique_ptr<tarq::emu::Emulator> emu;
  std::unique_ptr<RawClient> client;
};

TEST_F(RfidTest, ReadAnswersTheTagAsHexText) {
  // The last field is a count: 12 gives 24 hex characters and 2 gives 4, so each counted unit is
  // two characters. Twelve units are the whole tag, matching the profile check below.
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_wr\" \"r,h,2,1,12\""), 24), "E20034120123456789ABCDEF");
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_wr\" \"r,h,2,1,2\""), 4), "E200");
}

TEST_F(RfidTest, WriteAnswersOkTwiceAndTheTagChanges) {
  // Written as std::string with an explicit length because the answer carries zero bytes, "ok" and
  // a zero twice, which a plain literal would cut at the first zero.
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_wr\" \"w,h,2,1,AB12\""), 6), std::string("ok\0ok\0", 6));
  // The first three units were E2 00 34. The write put AB12 over the first two, and the third, 34,
  // is unchanged.
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_wr\" \"r,h,2,1,3\""), 6), "AB1234");
}

TEST_F(RfidTest, WriteWithReadBackAnswersTheReadData) {
  // The "s" request writes and then reads back, answering with the data only, not the ok pair.
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_wr\" \"s,h,2,1,2,CAFE\""), 4), "CAFE");
}

TEST_F(RfidTest, MalformedRequestAnswersError) {
  // A count of 13 is one past the 12-unit tag, and XYZ is not hex; both answer with the word
  // error.
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_wr\" \"r,h,2,1,13\""), 5), "error");
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_wr\" \"w,h,2,1,XYZ\""), 5), "error");
}

// 150 is accepted and 151 refused, so 150 is the top of the power range; accepted values read back
// as text.
TEST_F(RfidTest, PowerAndRssiAcceptTheirRangesOnly) {
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_power_level\" \"150\""), 2), "ok");
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_power_level\" \"151\""), 5), "error");
  EXPECT_EQ(client->Exchange(Kv("setval \"rfid_rssi_level\" \"255\""), 2), "ok");
  EXPECT_EQ(client->Exchange(Kv("getval \"rfid_power_level\""), 3), "150");
  EXPECT_EQ(client->Exchange(Kv("getval \"rfid_rssi_level\""), 3), "255");
  EXPECT_EQ(client->Exchange(Kv("getval \"rfid_version\""), 6), "RF 2.1");
}

TEST(Rfid, PrinterWithoutRfidAnswersNgAndZero) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  // "NG" followed by a zero byte, three bytes in all, read with an explicit length so the zero is
  // kept.
  EXPECT_EQ(client.Exchange(Kv("setval \"rfid_wr\" \"r,h,2,1,12\""), 3), std::string("NG\0", 3));
}

TEST(Information, ProductionDateAndPrinterVersion) {
  auto emu = StartModel("Zephal M250");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"factory_produce_time\""), 8), "20250301");
  EXPECT_EQ(client.Exchange(Kv("getval \"printer_version\""), 18), "Zephal M250 V2.5.0");
  EXPECT_EQ(client.Exchange(Kv("getval \"version\""), 5), "2.5.0");
}

// Checks invariants that every built-in profile must keep. Comparing FindProfile's result with the
// element's own address proves that a lookup by name finds no earlier profile of the same name.
TEST(Information, EveryProfileIsConsistent) {
  for (const auto& p : tarq::emu::AllProfiles()) {
    SCOPED_TRACE(p.name);
    EXPECT_TRUE(p.versionBytes.size() == 3 || p.versionBytes.size() == 4);
    EXPECT_EQ(p.productionDate.size(), 8u);
    EXPECT_TRUE(p.family == 0 || p.family == 1 || p.family == 3 || p.family == 4 || p.family == 5);
    EXPECT_TRUE(p.ppl == "tsc" || p.ppl == "zpl" || p.ppl == "epl");
    if (p.style == tarq::emu::SettingsStyle::Block) {
      EXPECT_TRUE(tarq::emu::BlockIsValid(tarq::emu::PowerOnBlock(p))) << p.name;
    } else {
      EXPECT_TRUE(p.blockLayout.empty());
    }
    if (p.style == tarq::emu::SettingsStyle::Named) {
      EXPECT_FALSE(p.values.empty());
    }
    if (p.style == tarq::emu::SettingsStyle::Numbered) {
      EXPECT_FALSE(p.keys.empty());
    }
    if (p.rfid) {
      EXPECT_EQ(p.rfidTag.size(), 12u);
    }
    // rfind with a start position of 0 only matches at the start, so this is a prefix test.
    for (const auto& name : p.storedFiles) EXPECT_TRUE(name.rfind("E_", 0) == 0 || name.rfind("R_", 0) == 0);
    EXPECT_EQ(tarq::emu::FindProfile(p.name), &p) << "names are unique";
  }
}

}  // namespace
