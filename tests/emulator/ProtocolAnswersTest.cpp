// The printer's answers to the protocol query, the parameter block, version and mileage,
// keyword commands, numbered key packets and fixed commands, checked byte for byte over TCP.
#include "EmulatorTestSupport.h"

using namespace emutest;
using tarq::emu::JournalEntry;

namespace {

// A model and the one byte it answers to the protocol query.
struct FamilyCase {
  const char* model;
  unsigned family;
};

class ProtocolQueryTest : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(ProtocolQueryTest, AnswersTheModelsFamilyByte) {
  auto emu = StartModel(GetParam().model);
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Connected());
  // Only one byte is read, and ReadQuiet afterwards shows that nothing more was sent.
  std::string reply = client.Exchange(Hex("1b 1b 08"), 1);
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_EQ(Byte(reply, 0), GetParam().family);
  // Exactly one byte: nothing follows.
  EXPECT_EQ(client.ReadQuiet(150), "");
}

// M14 answers 3 but M14 Pro answers 1, so the family byte belongs to each profile, not to the name
// it is built on.
INSTANTIATE_TEST_SUITE_P(Models, ProtocolQueryTest,
                         ::testing::Values(FamilyCase{"M02", 1}, FamilyCase{"M07", 0}, FamilyCase{"M01P", 1},
                                           FamilyCase{"M09", 4}, FamilyCase{"M12", 3}, FamilyCase{"M14", 3},
                                           FamilyCase{"M14 Pro", 1}, FamilyCase{"M11", 0},
                                           FamilyCase{"M08 E", 5}),
                         [](const auto& info) { return NameOf(info.param.model); });

TEST(EmulatorDefaults, WithoutModelPlaysATsplPrinterWithTheM02Layout) {
  auto emu = StartEmulator();
  EXPECT_EQ(emu->Profile().name, "M04");  // the catalog's model of the M02 form (alias M02)
  RawClient client(emu->Port());
  // The default answers family byte 1, as the M02 case of the protocol query does.
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
  std::string block = client.Exchange("ZZZCR\n", 256);
  ASSERT_EQ(block.size(), 256u);
  // M02 layout defaults: density item 2 at 34, paper type label (58 = 1, 59 = 1), 300 mm maximum
  // label length at 70-71 (2400 dots = 60 09), IP 192.168.1.100 at 88.
  EXPECT_EQ(Byte(block, 34), 2u);
  EXPECT_EQ(Byte(block, 58), 1u);
  EXPECT_EQ(Byte(block, 59), 1u);
  EXPECT_EQ(block.substr(70, 2), Hex("60 09"));
  EXPECT_EQ(block.substr(88, 4), Hex("c0 a8 01 64"));
}

// ---- parameter block ------------------------------------------------------------------------

struct LayoutCase {
  // Name of the model to start.
  const char* model;
  // The bytes of one of the two block read framings.
  const char* readCommand;  // hex
};

class BlockReadTest : public ::testing::TestWithParam<LayoutCase> {};

// A block is 256 bytes: byte 0 is the marker x and bytes 254 and 255 hold the 16-bit sum of the
// bytes before them, low byte first.
TEST_P(BlockReadTest, BlockHasMarkerAndSixteenBitSumLowByteFirst) {
  auto emu = StartModel(GetParam().model);
  RawClient client(emu->Port());
  std::string block = client.Exchange(Hex(GetParam().readCommand), 256);
  ASSERT_EQ(block.size(), 256u);
  EXPECT_EQ(block[0], 'x');
  unsigned sum = SumOf(block, 0, 254);
  EXPECT_EQ(Byte(block, 254), sum & 0xFF);
  EXPECT_EQ(Byte(block, 255), sum >> 8);
  // If every byte after the marker were zero the sum would equal the marker's value alone, so a
  // different sum shows the default block carries data.
  EXPECT_NE(sum, 'x') << "a default block carries more than its marker";
  EXPECT_EQ(client.ReadQuiet(150), "");
}

// M02 is listed under both framings, so one model is read either way.
INSTANTIATE_TEST_SUITE_P(
    Layouts, BlockReadTest,
    ::testing::Values(LayoutCase{"M01", "5a 5a 5a 43 52 0a"}, LayoutCase{"M02", "5a 5a 5a 43 52 0a"},
                      LayoutCase{"M50", "5a 5a 5a 43 52 0a"}, LayoutCase{"M07", "12 62"},
                      LayoutCase{"M05", "12 62"}, LayoutCase{"M02", "12 62"}),
    [](const auto& info) { return NameOf(std::string(info.param.model) + " " + info.param.readCommand); });

// The text and binary read commands must answer an identical block from the same model.
TEST(BlockRead, BothFramingsAnswerTheSameBlock) {
  auto emu = StartModel("M50");
  RawClient client(emu->Port());
  std::string a = client.Exchange("ZZZCR\n", 256);
  std::string b = client.Exchange(Hex("12 62"), 256);
  ASSERT_EQ(a.size(), 256u);
  EXPECT_EQ(a, b);
}

TEST(BlockRead, ModelWithoutBlockStaysSilentAndSaysWhy) {
  auto emu = StartModel("M14");
  RawClient client(emu->Port());
  // No answer arrives within the 300 wait; the reason is only in the journal note.
  EXPECT_EQ(client.Exchange("ZZZCR\n", 256, 300), "");
  auto entry = emu->WaitForCommand("block-read");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->note, "this model keeps no parameter block");
}

// Write framing first, then the read framing of the same kind, both as hex.
struct WriteCase {
  const char* header;  // hex
  const char* read;    // hex
};

class BlockWriteTest : public ::testing::TestWithParam<WriteCase> {
 protected:
  // Writes the sum of the first 254 bytes into bytes 254 (low) and 255 (high); a sum of 0x1234 is
  // stored as 34 then 12. The block arrives by value, so the caller's copy is untouched.
  static std::string Sealed(std::string block) {
    unsigned sum = SumOf(block, 0, 254);
    block[254] = static_cast<char>(sum & 0xFF);
    block[255] = static_cast<char>(sum >> 8);
    return block;
  }
};

TEST_P(BlockWriteTest, ValidBlockIsStoredAndReadBack) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  std::string block = client.Exchange(Hex(GetParam().read), 256);
  ASSERT_EQ(block.size(), 256u);
  block[34] = 4;                       // density
  block[128] = static_cast<char>(0xFB);  // heat -5: FB FF
  block[129] = static_cast<char>(0xFF);
  block = Sealed(block);
  // A write is the header bytes immediately followed by the 256-byte block.
  ASSERT_TRUE(client.Send(Hex(GetParam().header) + block));
  auto entry = emu->WaitForCommand("block-write");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->note, "stored");
  EXPECT_EQ(entry->reply, "") << "a block write has no answer";
  // Reading back must give the block exactly as written, checksum included.
  EXPECT_EQ(client.Exchange(Hex(GetParam().read), 256), block);
}

TEST_P(BlockWriteTest, BlockWithWrongChecksumIsRefusedAndNothingChanges) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  std::string before = client.Exchange(Hex(GetParam().read), 256);
  std::string block = Sealed(before);
  block[34] = 4;  // changed after sealing: the sum no longer matches
  ASSERT_TRUE(client.Send(Hex(GetParam().header) + block));
  auto entry = emu->WaitForCommand("block-write");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->note, "refused: block checksum does not match");
  // After the refusal the block still reads as it did before the write.
  EXPECT_EQ(client.Exchange(Hex(GetParam().read), 256), before);
}

TEST_P(BlockWriteTest, BlockWithoutMarkerIsRefused) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  std::string before = client.Exchange(Hex(GetParam().read), 256);
  std::string block = before;
  // The marker is changed before sealing, so the sum is right and only the marker check can refuse
  // the block.
  block[0] = 'y';
  block = Sealed(block);
  ASSERT_TRUE(client.Send(Hex(GetParam().header) + block));
  auto entry = emu->WaitForCommand("block-write");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->note, "refused: marker is not x");
  EXPECT_EQ(client.Exchange(Hex(GetParam().read), 256), before);
}

INSTANTIATE_TEST_SUITE_P(Framings, BlockWriteTest,
                         ::testing::Values(WriteCase{"5a 5a 5a 43 57 20", "5a 5a 5a 43 52 0a"},
                                           WriteCase{"12 63", "12 62"}),
                         [](const auto& info) { return NameOf(info.param.header); });

// ---- version, mileage ----------------------------------------------------------------------

TEST(Version, ThreeOrFourVersionBytesByModel) {
  // M02 answers three version bytes with nothing after them, M03 four.
  auto m02 = StartModel("M02");
  RawClient a(m02->Port());
  EXPECT_EQ(a.Exchange("ZZZGETVERSION\r\n", 3), Hex("01 03 00"));
  EXPECT_EQ(a.ReadQuiet(150), "");
  auto m03 = StartModel("M03");
  RawClient b(m03->Port());
  EXPECT_EQ(b.Exchange("ZZZGETVERSION\r\n", 4), Hex("01 02 03 05"));
}

TEST(Mileage, JourneyIsFourBytesBigEndian) {
  auto emu = StartModel("M02");  // journey 1000
  RawClient client(emu->Port());
  // The journey is sent big-endian: 1000 is 0x03E8, giving 00 00 03 e8.
  EXPECT_EQ(client.Exchange("ZZZGETJOURNEY\r\n", 4), Hex("00 00 03 e8"));
  EXPECT_EQ(client.Exchange(Kv("getval \"mileage\""), 4), "3937");
}

TEST(Mileage, PrintedPagesAddToTheJourney) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  // A label start followed by PRINT 1 prints one page; the test waits until PRINT is journaled
  // before asking for the journey.
  ASSERT_TRUE(client.Send("CLS\r\nPRINT 1\r\n"));
  ASSERT_TRUE(emu->WaitForCommand("print", "PRINT"));
  // 0x0514 is 1300.
  EXPECT_EQ(client.Exchange("ZZZGETJOURNEY\r\n", 4), Hex("00 00 05 14"));  // 1000 + 300
}

// ---- keyword commands -----------------------------------------------------------------------

TEST(Keyword, GetvalAnswersTheValueTextOnly) {
  auto emu = StartModel("M09");
  RawClient client(emu->Port());
  // The value text comes back without quotes or a line end; ReadQuiet confirms nothing follows it.
  EXPECT_EQ(client.Exchange(Kv("getval \"ppl\""), 3), "zpl");
  EXPECT_EQ(client.ReadQuiet(150), "") << "no terminator follows the value";
  EXPECT_EQ(client.Exchange(Kv("getval \"factory_produce_time\""), 8), "20240730");
  auto entry = emu->WaitForCommand("getval", "factory_produce_time");
  ASSERT_TRUE(entry);
  // The entry keeps the full request bytes exactly as received, and the reply as hex of the answer
  // bytes.
  EXPECT_EQ(entry->hex, "1b1c262056312067657476616c2022666163746f72795f70726f647563655f74696d65220d0a");
  EXPECT_EQ(entry->reply, "3230323430373330");
}

TEST(Keyword, SetvalStoresAndGetvalReadsBack) {
  auto emu = StartModel("M08");
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("setval \"density\" \"12\"")));
  // The value with its trailing dot comes back unchanged, so setval stores the text as sent.
  ASSERT_TRUE(client.Send(Kv("setval \"eth_ip\" \"10.0.0.7.\"")));
  // Neither setval answers.
  EXPECT_EQ(client.ReadQuiet(150), "") << "setval has no answer";
  EXPECT_EQ(client.Exchange(Kv("getval \"density\""), 2), "12");
  EXPECT_EQ(client.Exchange(Kv("getval \"eth_ip\""), 9), "10.0.0.7.");
  auto entry = emu->WaitForCommand("setval", "density");
  ASSERT_TRUE(entry);
  // The entry keeps the key apart, so values holds only the stored value.
  EXPECT_EQ(entry->values, std::vector<std::string>{"12"});
}

// The Bluetooth module announces the stored name with "-" and the last four hexadecimal digits
// of its address; setval stores the name alone, so writing back the shown name keeps it.
TEST(Keyword, BluetoothNameIsAnnouncedWithTheEndOfTheAddress) {
  auto emu = StartModel("M08");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"bt_name\""), 11), "M08-BT-7113");
  ASSERT_TRUE(client.Send(Kv("setval \"bt_mac\" \"00:1a:7d:da:7a:3f\"")));
  ASSERT_TRUE(client.Send(Kv("setval \"bt_name\" \"Shelf\"")));
  // The address ends in 7a:3f, so the answer becomes "Shelf-7A3F": the stored name, a dash and
  // those four digits in upper case.
  EXPECT_EQ(client.Exchange(Kv("getval \"bt_name\""), 10), "Shelf-7A3F");
  // Reading the engine directly shows that the stored name has no suffix; the suffix is added only
  // to the answer.
  EXPECT_EQ(emu->WithEngine([](tarq::emu::PrinterEngine& e) { return e.Value("bt_name"); }),
            std::optional<std::string>("Shelf"));
  // Without an address (no Bluetooth module) the name is answered as stored.
  ASSERT_TRUE(client.Send(Kv("setval \"bt_mac\" \"\"")));
  EXPECT_EQ(client.Exchange(Kv("getval \"bt_name\""), 5), "Shelf");
}

TEST(Keyword, UnknownKeyGetsNoAnswerAndIsNoted) {
  auto emu = StartModel("M08");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"no_such_key\""), 1, 300), "");
  auto entry = emu->WaitForCommand("getval", "no_such_key");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->note, "unknown key");
  // The misspelt key of the vocabulary is the one the printer knows.
  ASSERT_TRUE(client.Send(Kv("do \"configguration_page\"")));
  auto page = emu->WaitForCommand("do", "configguration_page");
  ASSERT_TRUE(page);
  // An empty note means the printer took the key as known.
  EXPECT_EQ(page->note, "");
}

TEST(Keyword, StatusReplyIsTwentyBytesWithBytes17And18) {
  auto emu = StartModel("M02");
  // The status bytes are set in the engine before connecting, so the first query already sees
  // them.
  emu->WithEngine([](tarq::emu::PrinterEngine& e) { e.SetStatusBytes(0x20, 0x12); });
  RawClient client(emu->Port());
  std::string reply = client.Exchange(Kv("getval \"printer_status\""), 20);
  // The reply is 20 bytes; only bytes 17 and 18 carry the set status.
  ASSERT_EQ(reply.size(), 20u);
  EXPECT_EQ(Byte(reply, 17), 0x20u);  // cover open
  EXPECT_EQ(Byte(reply, 18), 0x12u);  // stand-by, label end
  EXPECT_EQ(client.ReadQuiet(150), "");
}

// ---- numbered keys --------------------------------------------------------------------------

TEST(NumberedKeys, GetkeyPacketIsNineteenBytesAndAnswersTheExpectedLength) {
  auto emu = StartModel("M14");
  RawClient client(emu->Port());
  // The packet is kPrefix, "getkey" with CR LF, then group byte, key byte and a two-byte length
  // high byte first; since the total is 19, kPrefix holds 7 bytes.
  std::string packet = kPrefix + "getkey\r\n" + Hex("01 cb 00 01");  // group 1, key 203, 1 byte
  ASSERT_EQ(packet.size(), 19u);
  // Key 203 answers its one-byte default, 8.
  EXPECT_EQ(client.Exchange(packet, 1), std::string(1, '\x08'));
  std::string stop = kPrefix + "getkey\r\n" + Hex("01 d0 00 02");  // key 208, 2 bytes: -80 dots
  // The reply is little-endian: b0 ff is 0xFFB0, which read as a signed 16-bit value is -80.
  EXPECT_EQ(client.Exchange(stop, 2), Hex("b0 ff"));
  auto entry = emu->WaitForCommand("getkey", "203");
  ASSERT_TRUE(entry);
  // A getkey entry records the group and the requested length as text.
  EXPECT_EQ(entry->values, (std::vector<std::string>{"1", "1"}));
}

TEST(NumberedKeys, SetkeyTextOfTwelveIsThirtyOneBytesAndReadsBack) {
  auto emu = StartModel("M14 BT");
  RawClient client(emu->Port());
  std::string value = std::string("ABCD") + std::string(8, '\0');
  std::string packet = kPrefix + "setkey\r\n" + Hex("01 68 00 0c") + value;  // key 104
  // 31 is 19 header bytes plus the 12-byte value.
  ASSERT_EQ(packet.size(), 31u);
  ASSERT_TRUE(client.Send(packet));
  EXPECT_EQ(client.ReadQuiet(150), "") << "setkey has no answer";
  EXPECT_EQ(client.Exchange(kPrefix + "getkey\r\n" + Hex("01 68 00 0c"), 12), value);
  auto entry = emu->WaitForCommand("setkey", "104");
  ASSERT_TRUE(entry);
  // A setkey entry records group, length and the value bytes as hex.
  EXPECT_EQ(entry->values, (std::vector<std::string>{"1", "12", "414243440000000000000000"}));
}

TEST(NumberedKeys, GroupByteZeroIsRecordedAndWordValuesAreLittleEndian) {
  auto emu = StartModel("M14");
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(kPrefix + "setkey\r\n" + Hex("00 d0 00 02 50 00")));  // 208 := 80
  // The value written as 50 00 reads back the same, low byte first.
  EXPECT_EQ(client.Exchange(kPrefix + "getkey\r\n" + Hex("00 d0 00 02"), 2), Hex("50 00"));
  auto entry = emu->WaitForCommand("setkey", "208");
  ASSERT_TRUE(entry);
  // Group 0 is not refused; the entry records it as "0".
  EXPECT_EQ(entry->values.at(0), "0");
}

TEST(NumberedKeys, UnknownKeyNumberIsNotAnswered) {
  auto emu = StartModel("M14");  // no Bluetooth keys
  RawClient client(emu->Port());
  // Key 104 is known to M14 BT in the test above but not to M14, so the read gets no answer.
  EXPECT_EQ(client.Exchange(kPrefix + "getkey\r\n" + Hex("01 68 00 0c"), 1, 300), "");
  auto entry = emu->WaitForCommand("getkey", "104");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->note, "unknown key number");
}

// ---- fixed commands -------------------------------------------------------------------------

struct FixedCase {
  // The test name, the bytes sent, and the kind and key the journal must record.
  const char* name;
  std::string bytes;
  const char* kind;
  const char* key;
};

class FixedCommandTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedCommandTest, IsRecordedWithItsBytesAndGetsNoAnswer) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(GetParam().bytes));
  auto entry = emu->WaitForCommand(GetParam().kind);
  ASSERT_TRUE(entry) << GetParam().name;
  EXPECT_EQ(entry->key, GetParam().key);
  std::string hex;
  // Builds lower-case hex, two digits per byte, to compare with the entry's hex.
  for (unsigned char c : GetParam().bytes) {
    static const char* d = "0123456789abcdef";
    hex += d[c >> 4];
    hex += d[c & 15];
  }
  EXPECT_EQ(entry->hex, hex);
  EXPECT_EQ(client.ReadQuiet(100), "");
}

// Text commands are keyed by their leading word without the line end, cut at a blank or comma
// ("A10", "^XA^FO50", "!"); binary commands by their leading bytes in upper-case hex, such as "1D
// 28 41" for a seven-byte command. ZPL is recognized even without a line end.
INSTANTIATE_TEST_SUITE_P(
    Commands, FixedCommandTest,
    ::testing::Values(
        FixedCase{"SelfTestTspl", "SELFTEST\r\n", "selftest", "SELFTEST"},
        FixedCase{"SelfTestEsc", Hex("1d 28 41 02 00 00 01"), "selftest", "1D 28 41"},
        FixedCase{"AutoLearn", "ZZZLEARN\r\n", "learn", "ZZZLEARN"},
        FixedCase{"FrontLearn", Hex("5A 5A 5A 46 52 4F 4E 54 0d 0a"), "front-learn", "ZZZFRONT"},
        FixedCase{"ModuleTestTspl", "ZZZDENSITYTST\r\n", "module-test", "ZZZDENSITYTST"},
        FixedCase{"ModuleTestOther", Hex("12 56"), "module-test", "12 56"},
        FixedCase{"ModuleTestOtherCmd", Hex("1b 1b 04"), "module-test", "1B 1B 04"},
        FixedCase{"FirmwareModeText", "ZZZDFUMODE\r\n", "firmware-mode", "ZZZDFUMODE"},
        FixedCase{"FirmwareModeBinary", Hex("1d 75 55 aa"), "firmware-mode", "1D 75 55 AA"},
        FixedCase{"TestPrintLeadIn", Hex("1b 53"), "test-print-lead-in", "1B 53"},
        FixedCase{"TsplLabelStart", "CLS\r\n", "print", "CLS"},
        FixedCase{"ZplFormatWithoutLineEnd", "^XA^FO50,50^FDHi^FS^XZ", "print", "^XA^FO50"},
        FixedCase{"EplLine", "A10,10,0,1,2,2,N,\"first\"\r\n", "print", "A10"},
        FixedCase{"CpclPage", "! 0 200 200 80 1\r\n", "print", "!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each line of a job becomes its own print entry, in arrival order, with the whole line but no CR
// LF as its first value.
TEST(FixedCommands, PrintJobLinesArriveInOrderWithTheirText) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send("CLS\r\nSIZE 40 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"A\"\r\nPRINT 1\r\n"));
  ASSERT_TRUE(emu->WaitForCommand("print", "PRINT"));
  std::vector<std::string> lines;
  for (const auto& e : emu->JournalEntries())
    if (e.kind == "print") lines.push_back(e.values.at(0));
  EXPECT_EQ(lines, (std::vector<std::string>{"CLS", "SIZE 40 mm,30 mm", "TEXT 10,10,\"9\",0,50,50,\"A\"",
                                             "PRINT 1"}));
}

// The parameter is one raw reset command.
class FactoryResetTest : public ::testing::TestWithParam<std::string> {};

TEST_P(FactoryResetTest, RestoresTheDefaultBlock) {
  auto emu = StartModel("M07");
  RawClient client(emu->Port());
  std::string original = client.Exchange(Hex("12 62"), 256);
  std::string changed = original;
  // Density 15 is written and the block sealed again so the write is accepted.
  changed[34] = 15;
  unsigned sum = SumOf(changed, 0, 254);
  changed[254] = static_cast<char>(sum & 0xFF);
  changed[255] = static_cast<char>(sum >> 8);
  ASSERT_TRUE(client.Send(Hex("12 63") + changed));
  // Confirms the change took before resetting, so the final comparison proves the reset restored
  // it.
  ASSERT_EQ(client.Exchange(Hex("12 62"), 256), changed);
  ASSERT_TRUE(client.Send(GetParam()));
  // Reset commands have no answer, so the test waits for the journal note instead.
  ASSERT_TRUE(emu->WaitForJournal([](const std::vector<JournalEntry>& es) {
    for (const auto& e : es)
      if (e.note == "settings restored to the model's defaults") return true;
    return false;
  }));
  EXPECT_EQ(client.Exchange(Hex("12 62"), 256), original);
}

// Three ways to reset: two binary commands and one keyword command.
INSTANTIATE_TEST_SUITE_P(Commands, FactoryResetTest,
                         ::testing::Values(Hex("1b 1b 20"), Hex("1b 21 52"), Kv("do \"factory_default\"")),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(FactoryReset, RestoresNamedValuesAndNumberedKeys) {
  auto named = StartModel("M08");
  RawClient a(named->Port());
  ASSERT_TRUE(a.Send(Kv("setval \"density\" \"3\"")));
  ASSERT_EQ(a.Exchange(Kv("getval \"density\""), 1), "3");
  ASSERT_TRUE(a.Send(Kv("do \"factory_default\"")));
  // M08's default density is 8.
  EXPECT_EQ(a.Exchange(Kv("getval \"density\""), 1), "8");

  auto numbered = StartModel("M14");
  RawClient b(numbered->Port());
  // Key 203 is set to 0x0f; after the binary reset it reads its default 8 again.
  ASSERT_TRUE(b.Send(kPrefix + "setkey\r\n" + Hex("01 cb 00 01 0f")));
  ASSERT_EQ(b.Exchange(kPrefix + "getkey\r\n" + Hex("01 cb 00 01"), 1), std::string(1, '\x0f'));
  ASSERT_TRUE(b.Send(Hex("1b 21 52")));
  EXPECT_EQ(b.Exchange(kPrefix + "getkey\r\n" + Hex("01 cb 00 01"), 1), std::string(1, '\x08'));
}

}  // namespace
