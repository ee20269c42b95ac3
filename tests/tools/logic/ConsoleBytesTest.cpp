// The console's byte forms: hexadecimal pages, the text they stand for, field corrections and the
// code page of text sent to a printer.
#include <gtest/gtest.h>

#include "tools/ConsoleBytes.h"

namespace tarq {
namespace {

// Builds a raw byte string from small integers. Values above 127 still keep their byte value in
// the char.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

struct HexCase {
  const char* page;
  std::string bytes;
};

// Spaces, commas, CR and LF all separate items, and a lone "0x" is removed before splitting. An
// item of many digits keeps only its last byte: "1B1C" gives 1C, and the 18 digits of the long
// case give FF. A single digit such as A is one byte 0A. An empty page, or one with only
// separators, parses as valid and gives no bytes.
TEST(ConsoleHex, PagesBecomeTheirBytes) {
  for (const HexCase& c : {
           HexCase{"0x1B,0x40", Bytes({0x1B, 0x40})},
           HexCase{"1B 40", Bytes({0x1B, 0x40})},
           HexCase{"1B1C", Bytes({0x1C})},
           HexCase{"  1b   40  ", Bytes({0x1B, 0x40})},
           HexCase{"1B\r\n40\r\n", Bytes({0x1B, 0x40})},
           // A line break typed in a text box here is a lone LF: it separates items too.
           HexCase{"1B\n40\n", Bytes({0x1B, 0x40})},
           HexCase{"1B\r40", Bytes({0x1B, 0x40})},
           HexCase{"0x1B0x40", Bytes({0x40})},  // "0x" removed first: one item 1B40
           HexCase{"A,,B", Bytes({0x0A, 0x0B})},
           HexCase{"0", Bytes({0x00})},
           HexCase{"123456789ABCDEF0FF", Bytes({0xFF})},
           HexCase{"", ""},
           HexCase{" , ", ""},
       }) {
    const HexParse parse = ParseConsoleHex(c.page);
    EXPECT_TRUE(parse.ok) << c.page;
    EXPECT_EQ(parse.bytes, c.bytes) << c.page;
  }
}

TEST(ConsoleHex, FirstItemThatIsNoNumberStopsTheBuild) {
  struct BadCase {
    const char* page;
    const char* message;
  };
  // The message is the zero-based position of the first bad item and the item itself, as with "-1"
  // at position 0. Items after it, such as ZZ, are not checked, and a failure keeps no bytes.
  for (const BadCase& c : {BadCase{"1B G1", "Command Error!1|G1"},
                           BadCase{"1B G1 ZZ", "Command Error!1|G1"},
                           BadCase{"0x1B,0x4G", "Command Error!1|4G"},
                           BadCase{"-1", "Command Error!0|-1"},
                           BadCase{"1B\nG1", "Command Error!1|G1"}}) {
    const HexParse parse = ParseConsoleHex(c.page);
    EXPECT_FALSE(parse.ok) << c.page;
    EXPECT_TRUE(parse.bytes.empty()) << c.page;
    EXPECT_EQ(HexErrorText(parse), c.message) << c.page;
  }
}

TEST(ConsoleHex, BytesShowAsUpperCaseDigitPairs) {
  // Each byte becomes two upper-case digits followed by a space, trailing space included; no bytes
  // give the empty text.
  EXPECT_EQ(BytesToHexText(Bytes({0x1B, 0x40, 0x00, 0xFF, 0x0a})), "1B 40 00 FF 0A ");
  EXPECT_EQ(BytesToHexText(""), "");
}

TEST(ConsoleHex, HexPageBackToText) {
  EXPECT_EQ(HexTextToBytesOfText("41 42 0D 0A 43 "), "AB\r\nC");
  // 0xD6 is above 126: it takes the next item with it, even when that one is small.
  EXPECT_EQ(HexTextToBytesOfText("D6 D0 41"), Bytes({0xD6, 0xD0, 0x41}));
  EXPECT_EQ(HexTextToBytesOfText("7E 7F 20"), Bytes({0x7E, 0x7F, 0x20}));
  // An item that is no hex number, such as ZZ, is skipped, and a lone LF separates items too.
  EXPECT_EQ(HexTextToBytesOfText("41 ZZ 42"), "AB");
  EXPECT_EQ(HexTextToBytesOfText("41\n42"), "AB");
}

TEST(ConsoleFields, IntervalAndLengthCorrectionsOnLeaving) {
  struct Case {
    const char* typed;
    const char* interval;
    const char* length;
  };
  for (const Case& c : {Case{"", "100", "1"}, Case{"0", "100", "1"}, Case{"50", "100", "50"},
                        Case{"99", "100", "99"}, Case{"100", "100", "100"},
                        Case{"256", "256", "256"}, Case{"257", "257", "256"},
                        Case{"999", "999", "256"}, Case{"999999", "999999", "256"}}) {
    // The interval has a floor of 100 and no ceiling, so 999999 stays. Read length goes to 1 when
    // empty or 0, and is capped at 256.
    EXPECT_EQ(CorrectInterval(c.typed), c.interval) << c.typed;
    EXPECT_EQ(CorrectReadLength(c.typed), c.length) << c.typed;
  }
}

TEST(ConsoleFields, KeyFilters) {
  // A hex page takes hex digits in both cases and the space only. The comma, x, tab and a CJK
  // character are refused, and a digit field takes digits alone.
  for (char32_t c : std::u32string(U"0123456789abcdefABCDEF ")) EXPECT_TRUE(IsHexPageCharacter(c));
  for (char32_t c : std::u32string(U"gGxX,-.;\t中")) EXPECT_FALSE(IsHexPageCharacter(c));
  for (char32_t c : std::u32string(U"0123456789")) EXPECT_TRUE(IsDigitFieldCharacter(c));
  for (char32_t c : std::u32string(U" -a.")) EXPECT_FALSE(IsDigitFieldCharacter(c));
}

TEST(ConsoleText, CodePageOfTheSystemLanguage) {
  // The code page is chosen by the language number: 2052 gives CP936, 1028 BIG5, 1041 CP932 and
  // 1033 CP1252.
  EXPECT_EQ(PrinterCodePage("2052"), "CP936");
  EXPECT_EQ(PrinterCodePage("1028"), "BIG5");
  EXPECT_EQ(PrinterCodePage("1041"), "CP932");
  EXPECT_EQ(PrinterCodePage("1033"), "CP1252");
  EXPECT_EQ(ToPrinterCodePage("中A", "CP936"), Bytes({0xD6, 0xD0, 0x41}));
  EXPECT_EQ(FromPrinterCodePage(Bytes({0xD6, 0xD0, 0x41}), "CP936"), "中A");
  EXPECT_EQ(ToPrinterCodePage("é", "CP1252"), Bytes({0xE9}));
  // A character missing from the code page becomes a question mark, and the neighbouring
  // characters are kept.
  EXPECT_EQ(ToPrinterCodePage("a中b", "CP1252"), "a?b") << "a character the page lacks";
  // A lone LF becomes CR LF, while an existing CR LF is not doubled.
  EXPECT_EQ(WithCrLf("A\nB\r\nC\n"), "A\r\nB\r\nC\r\n");
}

}  // namespace
}  // namespace tarq
