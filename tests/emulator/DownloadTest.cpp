// Downloads into the printer: the start handshake, packets and their acknowledgements, stored
// files and capacities, deletes, the user font, firmware packets and update packages.
#include "EmulatorTestSupport.h"

#include "emulator/Bytes.h"

using namespace emutest;
using tarq::emu::PrinterEngine;

namespace {

// A download packet built by hand: magic, index, length, payload padded to 1024, Sum16.
std::string Packet(uint32_t index, const std::string& payload, char pad = '\0') {
  // Builds the packet byte by byte: four fixed bytes, the index in four bytes low byte first, then
  // the payload length in two bytes low byte first. The payload area is 1024 bytes, so payloads up
  // to 1024 bytes are meant.
  std::string p = Hex("dd cc bb aa");
  for (int i = 0; i < 4; ++i) p.push_back(static_cast<char>((index >> (8 * i)) & 0xFF));
  p.push_back(static_cast<char>(payload.size() & 0xFF));
  p.push_back(static_cast<char>(payload.size() >> 8));
  p += payload;
  // Ten header bytes plus the 1024-byte area; everything after the payload is the pad byte, and
  // the emulator must take the length field, not the padding, as the file's size.
  p.resize(10 + 1024, pad);
  // The checksum covers all 1034 bytes, padding included. For "ABC" at index 0:
  // 0xdd+0xcc+0xbb+0xaa = 782, +3 = 785, +0x41+0x42+0x43 = 983 = 0x03D7, matching the worked
  // packet in the first test.
  unsigned sum = SumOf(p, 0, p.size());
  // Stored low byte first; the char casts keep only the low 16 bits of a sum that can pass 0xFFFF.
  p.push_back(static_cast<char>(sum & 0xFF));
  p.push_back(static_cast<char>(sum >> 8));
  return p;
}

// The acknowledgement the emulator must send back: the packet's first eight bytes (the fixed bytes
// and the index), a two-byte status low byte first, and a 16-bit sum over those ten bytes.
std::string ExpectedAck(const std::string& packet, unsigned status) {
  std::string ack = packet.substr(0, 8);
  ack.push_back(static_cast<char>(status & 0xFF));
  ack.push_back(static_cast<char>(status >> 8));
  unsigned sum = SumOf(ack, 0, 10);
  ack.push_back(static_cast<char>(sum & 0xFF));
  ack.push_back(static_cast<char>(sum >> 8));
  return ack;
}

TEST(Download, PacketForAbcIsAcknowledgedByteForByte) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  // In every Exchange in this file, the count matches the byte length of the expected reply ("OK"
  // is 2, "E_ARIAL.TTF" is 11).
  EXPECT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_ARIAL.TTF\""), 2), "OK");
  // The packet of the worked example: checksum 0x03D7 stored as D7 03.
  std::string packet = Hex("dd cc bb aa 00 00 00 00 03 00 41 42 43") + std::string(1021, '\0') + Hex("d7 03");
  // The hand-written packet and the helper must agree before the helper is trusted by the later
  // tests.
  ASSERT_EQ(packet, Packet(0, "ABC"));
  // Status 0, so the ack sum is only the fixed bytes: 782 = 0x030E, sent as 0e 03.
  EXPECT_EQ(client.Exchange(packet, 12), Hex("dd cc bb aa 00 00 00 00 00 00 0e 03"));
  EXPECT_EQ(client.Exchange(Kv("getval \"fonts\""), 11), "E_ARIAL.TTF");
  auto files = emu->WithEngine([](PrinterEngine& e) { return e.Files(); });
  EXPECT_EQ(files.at("E_ARIAL.TTF"), "ABC");
}

TEST(Download, FileOfTwoPacketsIsStoredWholeAndCapacitiesChange) {
  auto emu = StartModel("M02");  // flash 4 MiB holding E_logo.GRF of 1024 bytes
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"use_capacity\""), 4), "1024");
  // 4 MiB is 4194304 bytes; less the stored 1024-byte picture leaves 4193280.
  EXPECT_EQ(client.Exchange(Kv("getval \"remain_capacity\""), 7), "4193280");
  std::string file;
  // Bytes vary with i, so a packet stored out of order or cut short would not compare equal at the
  // end.
  for (int i = 0; i < 1500; ++i) file.push_back(static_cast<char>(i * 7 + 3));
  ASSERT_EQ(client.Exchange(Kv("do \"download\" \"bitmaps\" \"E_big.BMP\""), 2), "OK");
  std::string p0 = Packet(0, file.substr(0, 1024));
  // 1500 bytes split as 1024 in packet 0 and the remaining 476 in packet 1.
  std::string p1 = Packet(1, file.substr(1024));
  EXPECT_EQ(client.Exchange(p0, 12), ExpectedAck(p0, 0));
  EXPECT_EQ(client.Exchange(p1, 12), ExpectedAck(p1, 0));
  // Used grows by 1500 (1024 + 1500 = 2524) and remaining falls by the same amount (4193280 − 1500
  // = 4191780), not by whole packets.
  EXPECT_EQ(client.Exchange(Kv("getval \"use_capacity\""), 4), "2524");
  EXPECT_EQ(client.Exchange(Kv("getval \"remain_capacity\""), 7), "4191780");
  EXPECT_EQ(client.Exchange(Kv("getval \"bitmaps\""), 20), "E_big.BMP,E_logo.GRF");
  auto files = emu->WithEngine([](PrinterEngine& e) { return e.Files(); });
  EXPECT_EQ(files.at("E_big.BMP"), file);
}

// The handshake alone creates the file, with no packet sent.
TEST(Download, EmptyFileIsStoredAfterTheHandshake) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  ASSERT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_empty.TTF\""), 2), "OK");
  EXPECT_EQ(client.Exchange(Kv("getval \"fonts\""), 11), "E_empty.TTF");
}

// One refused-packet case: whether the handshake runs first, the packet index to send, whether to
// corrupt the checksum, and the status the ack must carry.
struct BadPacketCase {
  const char* name;
  bool handshake;
  uint32_t index;
  bool spoilChecksum;
  unsigned status;
};

class BadPacketTest : public ::testing::TestWithParam<BadPacketCase> {};

TEST_P(BadPacketTest, IsAnsweredWithNonZeroStatusAndValidAckChecksum) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  if (GetParam().handshake) {
    ASSERT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_f.TTF\""), 2), "OK");
  }
  std::string packet = Packet(GetParam().index, "XYZ");
  // Flipping one bit of the checksum's high byte spoils the sum while leaving the first eight
  // bytes, and so the expected ack, as they were.
  if (GetParam().spoilChecksum) packet.back() = static_cast<char>(packet.back() ^ 0x40);
  std::string ack = client.Exchange(packet, 12);
  EXPECT_EQ(ack, ExpectedAck(packet, GetParam().status));
  auto files = emu->WithEngine([](PrinterEngine& e) { return e.Files(); });
  // Without a handshake no file exists, so the stored-content check only runs when one was
  // started.
  if (GetParam().handshake) {
    EXPECT_EQ(files.at("E_f.TTF"), "") << "a refused packet stores nothing";
  }
}

// Status 1 for a bad sum, 2 for a first packet numbered 1 instead of 0, 3 for a packet with no
// download started; each case's name becomes the test name.
INSTANTIATE_TEST_SUITE_P(Cases, BadPacketTest,
                         ::testing::Values(BadPacketCase{"WrongChecksum", true, 0, true, 1},
                                           BadPacketCase{"WrongIndex", true, 1, false, 2},
                                           BadPacketCase{"NoHandshake", false, 0, false, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Download, FullMemoryRefusesThePacket) {
  // The R_ prefix stores into RAM, so 512 packets of 1024 bytes fill it exactly.
  auto emu = StartModel("M02");  // RAM 512 KiB
  RawClient client(emu->Port());
  ASSERT_EQ(client.Exchange(Kv("do \"download\" \"bitmaps\" \"R_huge.BMP\""), 2), "OK");
  std::string chunk(1024, 'a');
  uint32_t i = 0;
  for (; i < 512; ++i) {
    std::string p = Packet(i, chunk);
    ASSERT_EQ(client.Exchange(p, 12), ExpectedAck(p, 0)) << i;
  }
  std::string over = Packet(i, chunk);
  // Packet 512 is the first one that no longer fits and gets status 5.
  EXPECT_EQ(client.Exchange(over, 12), ExpectedAck(over, 5));
  EXPECT_EQ(client.Exchange(Kv("getval \"remain_capacity_ram\""), 1), "0");
}

TEST(Download, CapacityFollowsTheFilesAndAFullMemoryRefusesTheHandshake) {
  auto emu = StartModel("M02");  // E_logo.GRF of 1024 bytes in flash
  // With flash at 2048 and the 1024-byte picture already in it, 1024 bytes remain.
  emu->WithEngine([](PrinterEngine& e) { e.SetCapacity('E', 2048); return 0; });
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"remain_capacity\""), 4), "1024");
  ASSERT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_a.TTF\""), 2), "OK");
  std::string p = Packet(0, std::string(1024, 'a'));
  ASSERT_EQ(client.Exchange(p, 12), ExpectedAck(p, 0));
  EXPECT_EQ(client.Exchange(Kv("getval \"remain_capacity\""), 1), "0");
  // Full: a new file is refused at the start.
  EXPECT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_b.TTF\""), 2), "NG");
  // Replacing a stored file frees its room first.
  EXPECT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"E_a.TTF\""), 2), "OK");
  // Deleting frees the room.
  EXPECT_EQ(client.Exchange(Kv("do \"delete\" \"bitmaps\" \"E_logo.GRF\""), 2), "OK");
  // Both 1024-byte files are gone from the count: the re-started E_a.TTF holds nothing yet and the
  // picture was deleted, so all 2048 are free.
  EXPECT_EQ(client.Exchange(Kv("getval \"remain_capacity\""), 4), "2048");
}

TEST(Download, HandshakeWithoutStoragePrefixIsRefused) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  // A name without a storage prefix, or an unknown file kind, is answered NG.
  EXPECT_EQ(client.Exchange(Kv("do \"download\" \"fonts\" \"ARIAL.TTF\""), 2), "NG");
  EXPECT_EQ(client.Exchange(Kv("do \"download\" \"pictures\" \"E_a.TTF\""), 2), "NG");
}

TEST(Download, DeleteAnswersOkAndListsFollow) {
  auto emu = StartModel("Zephal M250");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"bitmaps\""), 21), "E_logo.GRF,R_tmp.GRF");
  EXPECT_EQ(client.Exchange(Kv("do \"delete\" \"bitmaps\" \"R_tmp.GRF\""), 2), "OK");
  EXPECT_EQ(client.Exchange(Kv("getval \"bitmaps\""), 10), "E_logo.GRF");
  // Nothing may follow the list reply, so the 150 ms read must come back empty.
  EXPECT_EQ(client.ReadQuiet(150), "");
  // The file is already gone, so a second delete is refused.
  EXPECT_EQ(client.Exchange(Kv("do \"delete\" \"bitmaps\" \"R_tmp.GRF\""), 2), "NG");
  // Print sends no reply, so its effect is checked in the emulator's command log instead.
  ASSERT_TRUE(client.Send(Kv("do \"print\" \"bitmaps\" \"logo.GRF\"")));
  auto entry = emu->WaitForCommand("do", "print");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->values, (std::vector<std::string>{"bitmaps", "logo.GRF"}));
  EXPECT_EQ(entry->note, "printing the stored picture");
}

TEST(Download, UserFontTakesPacketsPaddedWithFF) {
  auto emu = StartModel("M02");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("do \"userfont_download\" \"gbk\""), 2), "OK");
  // User-font packets pad with 0xFF; the stored font must still be just the four payload bytes.
  std::string p = Packet(0, "font", '\xff');
  EXPECT_EQ(client.Exchange(p, 12), ExpectedAck(p, 0));
  auto fonts = emu->WithEngine([](PrinterEngine& e) { return e.UserFonts(); });
  EXPECT_EQ(fonts.at("gbk"), "font");
  // A font name the emulator does not know is refused at the handshake.
  EXPECT_EQ(client.Exchange(Kv("do \"userfont_download\" \"klingon\""), 2), "NG");
}

// ---- firmware ----------------------------------------------------------------------------

TEST(Firmware, CrcStartsAtZeroAndIsInverted) {
  EXPECT_EQ(tarq::emu::FirmwareCrc32("abc"), 0x359A672Fu);
}

// A fixed command prefix, then offset, payload length and CRC, each in four bytes low byte first,
// then the payload.
std::string OtaPacket(uint32_t offset, const std::string& payload, uint32_t crc) {
  std::string p = Hex("1B 1C 26 20 56 31 20 64 6F 20 22 6F 74 61 22 0D 0A");
  for (uint32_t v : {offset, static_cast<uint32_t>(payload.size()), crc})
    for (int i = 0; i < 4; ++i) p.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return p + payload;
}

TEST(Firmware, PackLengthAndOtaPacketWithItsAcknowledgement) {
  auto emu = StartModel("M01P");
  RawClient client(emu->Port());
  EXPECT_EQ(client.Exchange(Kv("getval \"update_method\""), 3), "bin");
  // The reply is four bytes low byte first, 4096, the packet size the next test uses.
  EXPECT_EQ(client.Exchange(Kv("getval \"pack_length\""), 4), Hex("00 10 00 00"));
  ASSERT_TRUE(client.Send(Kv("do \"enter_ota\"")));
  std::string ack = client.Exchange(OtaPacket(0, "abc", 0x359A672F), 8);
  ASSERT_EQ(ack.size(), 8u);
  EXPECT_EQ(ack.substr(0, 3), Hex("1b 1c 26"));
  // Byte 7 of the eight-byte ack carries the status; 0 means accepted.
  EXPECT_EQ(Byte(ack, 7), 0u);
  auto entry = emu->WaitForCommand("ota-packet");
  ASSERT_TRUE(entry);
  // Logged as offset, length, the CRC in lowercase hex and the status.
  EXPECT_EQ(entry->values, (std::vector<std::string>{"0", "3", "2f679a35", "0"}));
}

TEST(Firmware, BinFileInPacketsOfTheReportedLength) {
  auto emu = StartModel("M01P");
  RawClient client(emu->Port());
  std::string file;
  for (int i = 0; i < 10000; ++i) file.push_back(static_cast<char>(i % 251));
  // 10000 bytes go out as 4096, 4096 and 1808; substr clamps the last part to the file's end.
  for (uint32_t offset : {0u, 4096u, 8192u}) {
    std::string part = file.substr(offset, 4096);
    std::string ack = client.Exchange(OtaPacket(offset, part, tarq::emu::FirmwareCrc32(part)), 8);
    ASSERT_EQ(ack.size(), 8u);
    EXPECT_EQ(Byte(ack, 7), 0u) << offset;
  }
  // The emulator joins the packets by offset into one image that must equal the sent file.
  EXPECT_EQ(emu->WithEngine([](PrinterEngine& e) { return e.FirmwareImage(); }), file);
}

TEST(Firmware, OtaPacketWithWrongCrcOrOffsetIsRefused) {
  auto emu = StartModel("M01P");
  RawClient client(emu->Port());
  std::string ack = client.Exchange(OtaPacket(0, "abc", 0x352441C2), 8);  // the common CRC-32: wrong here
  ASSERT_EQ(ack.size(), 8u);
  EXPECT_EQ(ack.substr(0, 3), Hex("1b 1c 26"));
  EXPECT_NE(Byte(ack, 7), 0u);
  // Offset 4096 with no earlier bytes stored leaves a gap, so it is refused.
  ack = client.Exchange(OtaPacket(4096, "abc", 0x359A672F), 8);  // nothing before it
  ASSERT_EQ(ack.size(), 8u);
  EXPECT_NE(Byte(ack, 7), 0u);
}

// A 76-byte section header: length in bytes 4 to 7 low byte first, type at byte 8, name from byte
// 12, version from byte 44, all else zero.
std::string SectionHeader(uint32_t length, uint8_t type, const std::string& name, const std::string& version) {
  std::string h(76, '\0');
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  h[8] = static_cast<char>(type);
  h.replace(12, name.size(), name);
  h.replace(44, version.size(), version);
  return h;
}

TEST(Firmware, UpdatePackageSectionsGetStatusBytesAndAFinalStatus) {
  tarq::emu::EmulatorOptions options;
  // The final status comes once no data has arrived for this long.
  options.timing.packageEndAfterMs = 500;
  auto emu = StartEmulator(options);
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("do \"dfu\"")));
  EXPECT_EQ(client.Exchange(SectionHeader(1000, 1, "MAIN", "V1.0"), 1), std::string(1, '\0'));
  ASSERT_TRUE(client.Send(std::string(1000, '\x11')));
  EXPECT_EQ(client.Exchange(SectionHeader(3000, 2, "FONT", "V2.0"), 1), std::string(1, '\0'));
  // The 3000 data bytes go out in three sends; none of them is answered.
  for (size_t n : {1024u, 1024u, 952u}) ASSERT_TRUE(client.Send(std::string(n, '\x22')));
  // Only the headers were answered so far; the final status follows once the data stops.
  EXPECT_EQ(client.ReadExactly(1, 3000), std::string(1, '\0'));
  auto end = emu->WaitForCommand("package-end");
  ASSERT_TRUE(end);
  // Two sections, and the byte count includes both headers: 2 × 76 + 1000 + 3000 = 4152.
  EXPECT_EQ(end->values, (std::vector<std::string>{"2", std::to_string(2 * 76 + 1000 + 3000)}));
  auto header = emu->WaitForCommand("package-header", "FONT");
  ASSERT_TRUE(header);
  EXPECT_EQ(header->values, (std::vector<std::string>{"3000", "2", "V2.0"}));
  // Back to normal commands afterwards.
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
}

TEST(Firmware, UpdateModeOutlivesTheConnectionThatStartedIt) {
  tarq::emu::EmulatorOptions options;
  options.timing.packageEndAfterMs = 500;
  auto emu = StartEmulator(options);
  {
    RawClient first(emu->Port());
    ASSERT_TRUE(first.Send(Kv("do \"dfu\"")));
    // The dfu command must be logged before the first connection closes, or update mode might
    // never start.
    ASSERT_TRUE(emu->WaitForCommand("do", "dfu"));
  }
  ASSERT_TRUE(emu->WaitForCommand("disconnect"));
  RawClient second(emu->Port());
  // The new connection sends a section header straight away, with no dfu command of its own.
  EXPECT_EQ(second.Exchange(SectionHeader(4, 1, "MAIN", "V1"), 1), std::string(1, '\0'));
  ASSERT_TRUE(second.Send("DATA"));
  EXPECT_EQ(second.ReadExactly(1, 3000), std::string(1, '\0'));
  ASSERT_TRUE(emu->WaitForCommand("package-end"));
}

TEST(Firmware, UpdateModeWithoutPackageIsAbandonedAfterSilence) {
  tarq::emu::EmulatorOptions options;
  options.timing.packageAbandonAfterMs = 200;
  auto emu = StartEmulator(options);
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("do \"dfu\"")));
  // With no header within 200 ms of dfu, update mode is dropped; the 3000 ms is only how long the
  // test waits for the log entry.
  ASSERT_TRUE(emu->WaitForCommand("package-abandoned", "", 3000));
  EXPECT_EQ(client.Exchange(Hex("1b 1b 08"), 1), std::string(1, '\x01'));
}

TEST(Firmware, SectionWithoutNameIsRefusedWithStatusSix) {
  auto emu = StartEmulator();
  RawClient client(emu->Port());
  ASSERT_TRUE(client.Send(Kv("do \"dfu\"")));
  // An empty section name is refused at its header with status 6.
  EXPECT_EQ(client.Exchange(SectionHeader(10, 1, "", "V1"), 1), std::string(1, '\x06'));
}

}  // namespace
