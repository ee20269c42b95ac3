#include "core/TextFile.h"

#include <gtest/gtest.h>

namespace tarq {
namespace {

TEST(TextFile, DecodesUtf8WithAndWithoutMark) {
  const auto plain = DecodeTextBytes("a=中");
  EXPECT_EQ(plain.encoding, TextEncoding::Utf8);
  EXPECT_EQ(plain.utf8, "a=中");
  const auto marked = DecodeTextBytes("\xEF\xBB\xBF" "a=中");
  EXPECT_EQ(marked.encoding, TextEncoding::Utf8Bom);
  EXPECT_EQ(marked.utf8, "a=中");
}

TEST(TextFile, DecodesUtf16LeWithMarkIncludingSurrogates) {
  // "a=中😀" in UTF-16LE with its mark.
  const std::string bytes("\xFF\xFE" "a\0=\0\x2D\x4E\x3D\xD8\x00\xDE", 12);
  const auto decoded = DecodeTextBytes(bytes);
  EXPECT_EQ(decoded.encoding, TextEncoding::Utf16LeBom);
  EXPECT_EQ(decoded.utf8, "a=中😀");
  EXPECT_EQ(EncodeText(decoded.utf8, TextEncoding::Utf16LeBom), bytes);
}

TEST(TextFile, InvalidBytesBecomeReplacementCharacters) {
  // A lone continuation byte, a truncated sequence and an overlong encoding.
  EXPECT_EQ(SanitizeUtf8("a\x80" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(SanitizeUtf8("x\xE4\xB8"), "x\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(SanitizeUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  // A genuine replacement character and other valid text pass unchanged.
  EXPECT_EQ(SanitizeUtf8("\xEF\xBF\xBD中"), "\xEF\xBF\xBD中");
}

TEST(TextFile, AtomicWriteReplacesAndFailsCleanly) {
  const std::string path = "/tmp/tarq-textfile-test.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "one"));
  ASSERT_TRUE(WriteFileAtomic(path, "two"));
  EXPECT_EQ(ReadFileBytes(path).value_or(""), "two");
  std::remove(path.c_str());
  EXPECT_FALSE(WriteFileAtomic("/nonexistent-folder/x/y.txt", "data"));
  EXPECT_FALSE(ReadFileBytes("/nonexistent-folder/x/y.txt").has_value());
}

}  // namespace
}  // namespace tarq
