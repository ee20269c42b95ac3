// Decoding of the information and status replies.
#include <gtest/gtest.h>

#include "tools/PrinterReplies.h"

namespace tarq {
namespace {

// Each int is cut to a char, so values above 127 such as 0xE8 pass through as raw bytes.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

TEST(Version, ThreeOrFourBytes) {
  EXPECT_EQ(VersionText(Bytes({1, 2, 3})), "V 1.2.3");
  // A fourth nonzero byte adds ".Beta" and its number, while a fourth byte of 0 is dropped.
  EXPECT_EQ(VersionText(Bytes({1, 2, 3, 5})), "V 1.2.3.Beta5");
  EXPECT_EQ(VersionText(Bytes({1, 2, 3, 0})), "V 1.2.3");
  EXPECT_EQ(VersionText(Bytes({200, 0, 255})), "V 200.0.255");
  // Zero, one, two or five bytes give no version.
  for (const std::string& bad : {std::string(), Bytes({1}), Bytes({1, 2}), Bytes({1, 2, 3, 4, 5})}) {
    EXPECT_FALSE(VersionText(bad)) << bad.size();
  }
}

TEST(Journey, MillimetreModelsAndOthers) {
  // 0x3E8 is 1000 counts: read in millimetres it is 1 m, otherwise 3 m, since each count of a
  // non-millimetre model is 0.003 m.
  EXPECT_EQ(JourneyText(Bytes({0, 0, 3, 0xE8}), true), "1 (m)");
  EXPECT_EQ(JourneyText(Bytes({0, 0, 3, 0xE8}), false), "3 (m)");
  EXPECT_EQ(JourneyText(Bytes({0, 0, 0x63, 0x38}), false), "76.2 (m)");  // 25400
  EXPECT_EQ(JourneyText(Bytes({0, 0, 0x05, 0xDC}), true), "1.5 (m)");    // 1500
  EXPECT_EQ(JourneyText(Bytes({0, 0, 0, 1}), false), "0.003 (m)");
  // 0xFFFFFFFF is 4294967295 counts, which would be -1 if read as signed.
  EXPECT_EQ(JourneyText(Bytes({0xFF, 0xFF, 0xFF, 0xFF}), true), "4294967.295 (m)")
      << "the counter is unsigned";
  EXPECT_FALSE(JourneyText("", true));
  // A counter cut short is no counter: its missing bytes would make any value.
  EXPECT_FALSE(JourneyText(Bytes({0, 0, 3}), false));
  EXPECT_FALSE(JourneyText(Bytes({0x56}), false));
}

TEST(Mileage, HundredthsOfAnInchAsMetres) {
  struct Case {
    const char* reply;
    const char* shown;
  };
  // Each reply is multiplied by 0.0254 and shown to two decimals with trailing zeros dropped. For
  // example, 1 gives 0.0254, shown as 0.03; 4 gives 0.1016, shown as 0.1; and 7874 gives 199.9996,
  // shown as 200.
  for (const Case& c : {Case{"3937", "100m"}, Case{"100000", "2540m"}, Case{"0", "0m"},
                        Case{"1", "0.03m"}, Case{"2", "0.05m"}, Case{"254", "6.45m"},
                        Case{"7874", "200m"}, Case{"50", "1.27m"}, Case{"4", "0.1m"},
                        // The largest replies taken: exact, not overflowed (18 digits crashed).
                        Case{"99999999999999999", "2539999999999999.97m"},
                        Case{"999999999999999999", "25399999999999999.97m"},
                        Case{"-99999999999999999", "-2539999999999999.97m"}}) {
    EXPECT_EQ(MileageText(c.reply), c.shown) << c.reply;
  }
  // Accepted replies are plain decimal integers of at most 18 digits with an optional minus sign,
  // so the 19-digit value is refused.
  for (const char* bad : {"", "NG", "12a", "1.5", "-", "1000000000000000000"}) {
    EXPECT_FALSE(MileageText(bad)) << bad;
  }
}

TEST(ProduceDate, EightCharactersOrNothing) {
  EXPECT_EQ(ProduceDateText("20240315"), "20240315");
  EXPECT_FALSE(ProduceDateText("2024031"));
  EXPECT_FALSE(ProduceDateText("NG"));
  // NonZeroText drops the zero bytes and keeps the rest in order.
  EXPECT_EQ(NonZeroText(Bytes({'2', 0, '0', '2', '4', 0})), "2024");
}

TEST(Status, WordsInTableOrder) {
  std::string reply(20, '\0');
  // Status bits are read from bytes 17 and 18 of the twenty.
  reply[18] = 0x12;
  reply[17] = 0x20;
  auto words = DecodeStatus(reply);
  ASSERT_TRUE(words);
  ASSERT_EQ(words->size(), 3u);
  EXPECT_STREQ((*words)[0].key, "FormPrinterStatus_StandBy");
  EXPECT_STREQ((*words)[1].key, "FormPrinterStatus_LabelEnd");
  EXPECT_STREQ((*words)[2].key, "FormPrinterStatus_CoverOpen");

  reply[18] = static_cast<char>(0xFF);
  // 0x3F sets six bits and 0xFF eight, fourteen in all, and each of them maps to one table entry,
  // in table order.
  reply[17] = 0x3F;
  words = DecodeStatus(reply);
  ASSERT_TRUE(words);
  ASSERT_EQ(words->size(), 14u) << "every bit of the table";
  for (std::size_t i = 0; i < 14; ++i) EXPECT_STREQ((*words)[i].key, StatusWords()[i].key);

  reply[18] = 0;
  // 0xC0 sets the two high bits of byte 17, which no entry covers, so the reply decodes to a
  // present but empty list.
  reply[17] = static_cast<char>(0xC0);  // bits outside the table
  words = DecodeStatus(reply);
  ASSERT_TRUE(words);
  EXPECT_TRUE(words->empty());
}

TEST(Status, OnlyATwentyByteReplyCounts) {
  // Replies of 19 and 21 bytes are both refused.
  EXPECT_FALSE(DecodeStatus(std::string(19, '\x12')));
  EXPECT_FALSE(DecodeStatus(std::string(21, '\x12')));
  EXPECT_FALSE(DecodeStatus("NG"));
  EXPECT_FALSE(DecodeStatus(""));
}

}  // namespace
}  // namespace tarq
