// The packet format, the acknowledgement checks, the stored-name rule, the list reply and the
// capacity display: the pure pieces of the download layer.
#include <gtest/gtest.h>

#include <string>

#include "download/DownloadPacket.h"
#include "download/StoredFiles.h"
#include "DownloadFixture.h"

namespace tarq {
namespace {

// Each int is cast to char, so values from 0x80 to 0xFF are kept as raw bytes rather than being
// rejected or widened.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Sum16 of the worked example: magic 0xDD+0xCC+0xBB+0xAA = 782, plus the length byte 3 gives 785,
// plus 'A'+'B'+'C' = 198 gives 983 = 0x03D7. It is stored low byte first as D7 03. The packet is
// 10 header bytes, 3 of payload and 1021 of padding, which makes 1034 summed bytes before the two
// checksum bytes.
TEST(DownloadPacket, AbcAtIndexZeroMatchesTheWorkedExample) {
  const std::string expected = Bytes({0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0, 0x03, 0x00, 'A', 'B', 'C'}) +
                               std::string(1021, '\0') + Bytes({0xD7, 0x03});
  EXPECT_EQ(DownloadPacket("ABC", 0, kPaddingThreaded), expected);
}

TEST(DownloadPacket, LastPacketIsPaddedToFullLengthAndTheSumCoversThePadding) {
  // The i % 251 pattern keeps neighbouring bytes different, so an offset slip shows up as a
  // mismatch.
  std::string file(1500, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i % 251);
  // Both padding bytes must produce the same layout; only the fill value and hence the checksum
  // differ.
  for (std::uint8_t padding : {kPaddingThreaded, kPaddingTimerDriven}) {
    // Packet index 1 of a 1500-byte file carries bytes 1024 to 1499, which is 476 bytes.
    const std::string packet = DownloadPacket(file, 1, padding);
    ASSERT_EQ(packet.size(), 1036u);
    // Bytes 4 to 9 hold the index as four little-endian bytes, then the payload length 476 =
    // 0x01DC as DC 01.
    EXPECT_EQ(packet.substr(4, 6), Bytes({1, 0, 0, 0, 476 & 0xFF, 476 >> 8}));
    EXPECT_EQ(packet.substr(10, 476), file.substr(1024));
    // The padding runs from offset 10 + 476 = 486 up to 1034, which is 548 bytes of the chosen
    // fill.
    EXPECT_EQ(packet.substr(486, 548), std::string(548, static_cast<char>(padding)));
    // The checksum covers all 1034 bytes, padding included, and is compared low byte then high
    // byte.
    unsigned sum = 0;
    for (std::size_t i = 0; i < 1034; ++i) sum += static_cast<unsigned char>(packet[i]);
    EXPECT_EQ(static_cast<unsigned char>(packet[1034]), sum & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(packet[1035]), (sum >> 8) & 0xFF);
  }
}

// PacketCount is size / 1024 rounded up, so zero bytes gives zero packets and 1025 to 2048 bytes
// give two.
TEST(DownloadPacket, PacketCountRoundsUp) {
  EXPECT_EQ(PacketCount(0), 0);
  EXPECT_EQ(PacketCount(1), 1);
  EXPECT_EQ(PacketCount(1024), 1);
  EXPECT_EQ(PacketCount(1500), 2);
  EXPECT_EQ(PacketCount(2048), 2);
  EXPECT_EQ(PacketCount(2049), 3);
}

// readSucceeded is whether the port layer reported the acknowledgement read as successful; verdict
// is what CheckPacketAck must answer.
struct AckCase {
  const char* name;
  std::string ack;
  bool readSucceeded;
  AckVerdict verdict;
};

class PacketAckTest : public ::testing::TestWithParam<AckCase> {};

TEST_P(PacketAckTest, IsJudgedAsTheTransferNeeds) {
  // Every case is judged against the "ABC" packet at index 0, so a correct echo is the magic
  // followed by index 0.
  const std::string packet = DownloadPacket("ABC", 0, kPaddingThreaded);
  EXPECT_EQ(CheckPacketAck(packet, GetParam().ack, GetParam().readSucceeded), GetParam().verdict);
}

// kHead is the eight-byte echo a correct acknowledgement of that packet starts with.
const std::string kHead = Bytes({0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0});

// Each acknowledgement is 12 bytes: the echo, a two-byte status and Sum16 of the first 10 bytes.
// With status 00 00 the sum is 782 = 0x030E, sent as 0E 03. With status 01 00 it is 783, sent as
// 0F 03, so "StatusOne" has a right sum and still fails, while "WrongSum" pairs status zero with
// 0F 03. An eleven-byte reply is an I/O error, not a checksum error.
INSTANTIATE_TEST_SUITE_P(
    Cases, PacketAckTest,
    ::testing::Values(
        AckCase{"Accepted", kHead + Bytes({0, 0, 0x0E, 0x03}), true, AckVerdict::Accepted},
        AckCase{"ElevenBytes", kHead + Bytes({0, 0, 0x0E}), true, AckVerdict::IoError},
        AckCase{"WrongEcho", Bytes({0xDD, 0xCC, 0xBB, 0xAA, 1, 0, 0, 0, 0, 0, 0x0F, 0x03}), true,
                AckVerdict::IoError},
        // Status 01 00 with its own checksum right: still refused.
        AckCase{"StatusOne", kHead + Bytes({1, 0, 0x0F, 0x03}), true, AckVerdict::IoError},
        AckCase{"WrongSum", kHead + Bytes({0, 0, 0x0F, 0x03}), true, AckVerdict::ChecksumError},
        // A read the port layer called failed: only the echo is judged.
        AckCase{"FailedReadRightEcho", kHead + Bytes({1, 0, 0, 0}), false, AckVerdict::Accepted},
        AckCase{"FailedReadWrongEcho", Bytes({0xDD, 0xCC, 0xBB, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0}),
                false, AckVerdict::IoError}),
    [](const auto& info) { return std::string(info.param.name); });

// Gives each test a throw-away program folder holding the language file, so the texts
// CheckDownloadFileName answers can be looked up.
class StoredNamesTest : public ::testing::Test {
 protected:
  // The module's files folder, language file name and language id must all be set before any rule
  // text is resolved.
  void SetUp() override {
    folder_ = std::make_unique<test::TempProgramFolder>();
    test::TempProgramFolder::Write(folder_->Files() + "UtilityForLabelLanguage.ini",
                                   test::kDownloadLanguage);
    Module().FilesFolder = folder_->Files();
    Module().LanguageFileName = "UtilityForLabelLanguage.ini";
    Module().LanguageId = "1033";
  }
  // folder_ is removed here, before settings_ goes out of scope with the fixture.
  void TearDown() override { folder_.reset(); }
  std::unique_ptr<test::TempProgramFolder> folder_;
  test::ProcessSettingsScope settings_;
};

struct NameCase {
  const char* label;
  std::string name;
  // An empty expected text means the name is accepted.
  std::string expected;  // the language text the rule answers
};

// Length is counted in decoded UTF-8 characters, not bytes: 28 'a' plus ".TTF" is 32 and passes.
// Sixty-four bytes of "é" is also 32 characters and passes. A 36-character name with a blank gets
// the length text, so length is judged first. Letters are allowed up to U+00FF. An invalid
// sequence, such as a lone 0xFF or the overlong C1 81, counts as a non-Latin-1 letter. Controls
// (including tab, DEL and C1 U+0085), double quotes and both slashes get the separate characters
// text.
TEST_F(StoredNamesTest, NameRuleCountsCharactersAndRefusesBlanksAndWideCharacters) {
  const std::string length = "Stored names end at 32 characters; this one reaches 33";
  const std::string latin = "Stored names take Latin-1 letters without blanks";
  const std::string characters = "Stored names hold no control characters, quotes or separators";
  std::string e32;  // 32 × "é": 64 bytes, 32 characters
  for (int i = 0; i < 32; ++i) e32 += "\xC3\xA9";
  const NameCase cases[] = {
      {"32 characters", std::string(28, 'a') + ".TTF", ""},
      {"33 characters", std::string(29, 'a') + ".TTF", length},
      {"32 two-byte characters", e32, ""},
      {"33 two-byte characters", e32 + "\xC3\xA9", length},
      {"too long and a blank: length first", std::string(30, 'a') + " b.TTF", length},
      {"blank", "my font.TTF", latin},
      {"U+00FF is the last one allowed", "\xC3\xBF.TTF", ""},
      {"U+0100", "\xC4\x80.TTF", latin},
      {"a byte that starts no character", "a\xFF.TTF", latin},
      {"an overlong form of a letter is no character", "a\xC1\x81.TTF", latin},
      {"plain", "ARIAL.TTF", ""},
      // Names that would leave the quotes of the printer's commands or name a folder there.
      {"line end and escape", "a\r\n\x1B!R.TTF", characters},
      {"the update mode after a line end", "b\r\nZZZDFUMODE\r\n.TTF", characters},
      {"double quote", "q\"x.TTF", characters},
      {"tab", "a\tb.TTF", characters},
      {"delete", "a\x7F.TTF", characters},
      {"C1 control U+0085", "a\xC2\x85.TTF", characters},
      {"slash", "fonts/a.TTF", characters},
      {"backslash", "fonts\\a.TTF", characters},
      {"Latin-1 letters pass", "caf\xC3\xA9-\xC3\xBF.TTF", ""},
  };
  // The label is streamed only when the comparison fails, so it names the case that broke.
  for (const auto& c : cases) EXPECT_EQ(CheckDownloadFileName(c.name), c.expected) << c.label;
}

// The reply is comma-separated stored names: an E_ prefix means flash and R_ means RAM. Empty
// fields, as from the trailing commas here, yield no entry. StoredName puts the prefix back in
// front of the bare name.
TEST_F(StoredNamesTest, ListReplyGivesMemoryAndNameAndRebuildsTheStoredName) {
  const auto files = ParseStoredList("E_logo.GRF,R_tmp.GRF,,");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].memory, StorageMemory::Flash);
  EXPECT_EQ(files[0].name, "logo.GRF");
  EXPECT_EQ(files[1].memory, StorageMemory::Ram);
  EXPECT_EQ(files[1].name, "tmp.GRF");
  EXPECT_EQ(files[1].StoredName(), "R_tmp.GRF");
  EXPECT_EQ(MemoryItemText(files[1].memory), "RAM");
  EXPECT_EQ(MemoryFromItemText("RAM"), StorageMemory::Ram);
  EXPECT_EQ(MemoryFromItemText("Flash"), StorageMemory::Flash);
  // Any item text other than "RAM" maps to flash.
  EXPECT_EQ(MemoryFromItemText("anything"), StorageMemory::Flash);
  EXPECT_TRUE(ParseStoredList("").empty());
}

TEST_F(StoredNamesTest, PictureStoredNameEndsInGrf) {
  // The extension is replaced by .GRF whatever it was.
  EXPECT_EQ(GrfStoredName("logo.bmp"), "logo.GRF");
  EXPECT_EQ(GrfStoredName("photo.jpg"), "photo.GRF");
}

TEST_F(StoredNamesTest, FreeSpaceLineFormatsBothReplies) {
  // Both replies are grouped in threes with the given separator inside one line.
  EXPECT_EQ(FreeSpaceLine("4193280", "1024", ","), "Free: 4,193,280 bytes, used: 1,024 bytes");
}

struct CapacityCase {
  std::string reply;
  std::string separator;
  std::string expected;
};

// The reply is parsed as a decimal number and rounded half away from zero, so 1234.5 gives 1235
// and 1234.49 gives 1234. A trailing CR LF is accepted, a sign is kept, and groups of three are
// joined by the separator. Empty text, letters, a second point, a lone point or an exponent give
// an empty result instead of a figure.
TEST(FormatCapacity, ReadsTheReplyAsANumberAndGroupsItInThrees) {
  const CapacityCase cases[] = {
      {"1234567", ",", "1,234,567"}, {"999", ",", "999"},       {"1000", ".", "1.000"},
      {"0", ",", "0"},               {"1234.5", ",", "1,235"},  {"1234.49", ",", "1,234"},
      {"4193280\r\n", " ", "4 193 280"},                        {"-1500", ",", "-1,500"},
      {"", ",", ""},                 {"abc", ",", ""},          {"12a", ",", ""},
      {"1.2.3", ",", ""},            {".", ",", ""},            {"1e6", ",", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCapacity(c.reply, c.separator), c.expected) << "reply \"" << c.reply << "\"";
  }
}

// What the free-space line shows is what a download is checked against: one reading of the reply.
TEST(CapacityBytes, IsTheNumberTheFreeSpaceLineShows) {
  // The same replies read through CapacityBytes. Surrounding blanks and CR LF are ignored, and
  // anything that is not a number is nullopt.
  const std::pair<std::string, std::optional<long long>> cases[] = {
      {"100000\r\n", 100000}, {"100000", 100000}, {" 4193280 ", 4193280}, {"1234.5", 1235},
      {"0", 0},               {"", std::nullopt}, {"abc", std::nullopt}, {"12a", std::nullopt},
  };
  for (const auto& [reply, bytes] : cases) {
    EXPECT_EQ(CapacityBytes(reply), bytes) << "reply \"" << reply << "\"";
    // With an empty separator FormatCapacity prints bare digits, so it must equal to_string of the
    // parsed byte count, or be empty exactly when there is none.
    const std::string shown = FormatCapacity(reply, "");
    EXPECT_EQ(shown, bytes ? std::to_string(*bytes) : "") << "reply \"" << reply << "\"";
  }
}

}  // namespace
}  // namespace tarq
