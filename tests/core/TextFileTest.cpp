#include "core/TextFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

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

// A folder of its own under the system's temporary folder, removed at the end.
class UserFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarq-userfile-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    ::umask(previousMask_);
    std::filesystem::remove_all(folder_);
  }
  static unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 01000;
  }
  std::string folder_;
  mode_t previousMask_ = ::umask(022);
};

// What the user names as the file must be a regular file or nothing: anything else in its place
// is refused and left exactly as it was (as root, a rename would have replaced a device node).
TEST_F(UserFileTest, OnlyARegularFileOrNothingIsReplaced) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    bool written;
  };
  const Case cases[] = {
      {"nothing", [](const std::string&) {}, true},
      {"regular", [](const std::string& p) { std::ofstream(p) << "old"; }, true},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
      {"link", [this](const std::string& p) {
         std::ofstream(folder_ + "/target") << "old";
         std::filesystem::create_symlink(folder_ + "/target", p);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + "/" + c.name + ".ini";
    c.make(path);
    const auto before = std::filesystem::symlink_status(path).type();
    std::string reason;
    EXPECT_EQ(WriteUserFileAtomic(path, "new", 0666, &reason), c.written) << reason;
    if (c.written) {
      EXPECT_EQ(ReadFileBytes(path).value_or(""), "new");
    } else {
      EXPECT_NE(reason, "");
      EXPECT_EQ(std::filesystem::symlink_status(path).type(), before);
    }
  }
  EXPECT_EQ(ReadFileBytes(folder_ + "/target").value_or(""), "old");
  // No temporary file is left beside any of them.
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(UserFileTest, ModeFollowsTheUmaskAndASecretStaysTheOwnersAlone) {
  const std::string plain = folder_ + "/plain.ini";
  const std::string secret = folder_ + "/secret.ini";
  ::umask(022);
  ASSERT_TRUE(WriteUserFileAtomic(plain, "a", 0666, nullptr));
  ASSERT_TRUE(WriteUserFileAtomic(secret, "b", 0600, nullptr));
  EXPECT_EQ(ModeOf(plain), 0644u);
  EXPECT_EQ(ModeOf(secret), 0600u);
  ::umask(077);
  ASSERT_TRUE(WriteUserFileAtomic(plain, "c", 0666, nullptr));
  EXPECT_EQ(ModeOf(plain), 0600u);
  ::umask(002);
  ASSERT_TRUE(WriteUserFileAtomic(secret, "d", 0600, nullptr));
  EXPECT_EQ(ModeOf(secret), 0600u);
}

// A temporary file that a killed save left behind (named after a process that no longer runs) is
// removed by the next save of the same file.
TEST_F(UserFileTest, ALeftOverTemporaryFileIsRemovedByTheNextSave) {
  const std::string path = folder_ + "/p.ini";
  const std::string leftOver = path + ".tmp999999999";
  std::ofstream(leftOver) << "half";
  ASSERT_TRUE(WriteUserFileAtomic(path, "whole", 0666, nullptr));
  EXPECT_FALSE(std::filesystem::exists(leftOver));
  EXPECT_EQ(ReadFileBytes(path).value_or(""), "whole");
}

}  // namespace
}  // namespace tarq
