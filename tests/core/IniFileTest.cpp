/*
 * Checks the INI reader and writer against the behaviour of a private profile file.
 * IniDocument::Parse is tested on an in-memory text; IniRead and IniWrite are tested on files in a
 * temporary program folder. The read cases all share one hand-edited file with CR LF line ends.
 * The write cases compare the whole file before and after, so any byte changed outside the target
 * key or section fails them.
 */
#include "core/IniFile.h"

#include <gtest/gtest.h>

#include "TempProgramFolder.h"

namespace tarq {
namespace {

// A file as a Windows program and a person editing it by hand would leave it: CR LF line ends,
// mixed case, comments, blanks, quotes, a repeated section and a repeated key.
const char* const kWindowsFile =
    "; settings written by hand\r\n"
    "orphan=before any section\r\n"
    "[Option]\r\n"
    "ToolType = Label \r\n"
    "OemCo=\"Label_Channel\"\r\n"
    "Quoted='single'\r\n"
    "Inner=a \"quoted\" word\r\n"
    "Comment=value ; not a comment\r\n"
    "  ;Hidden=commented out\r\n"
    "Equals=a=b=c\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Twice=first\r\n"
    "twice=second\r\n"
    "OneQuote=\"open\r\n"
    "[ 2052 ]\r\n"
    "_OK=确定\r\n"
    "[option]\r\n"
    "ToolType=Mobile\r\n"
    "Later=only in the second section\r\n";

// One lookup: the section and key to ask for, and the text expected back, where "<missing>" stands
// for an absent key.
struct ReadCase {
  const char* section;
  const char* key;
  const char* expected;
};

// Each ReadCase becomes its own test, so a failing lookup is reported by itself.
class IniReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, ReadsLikeAPrivateProfile) {
  // The file is parsed again for every case, so no case depends on state left by another.
  const IniDocument doc = IniDocument::Parse(kWindowsFile);
  const ReadCase& c = GetParam();
  // value_or turns an absent key into "<missing>", which tells it apart from a key that is present
  // but empty, such as Empty or NoEquals.
  EXPECT_EQ(doc.Value(c.section, c.key).value_or("<missing>"), c.expected)
      << "[" << c.section << "] " << c.key;
}

// Cases of note: ";Hidden" is missing under either name because the whole indented line is a
// comment, while a ';' after a value stays part of it. "orphan" comes before any section, so no
// section name reaches it. "Later" only exists in the repeated [option] section, which is never
// consulted because the first section wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    ::testing::Values(ReadCase{"Option", "ToolType", "Label"},        // blanks trimmed
                      ReadCase{"OPTION", "tooltype", "Label"},        // names without case
                      ReadCase{"Option", "OemCo", "Label_Channel"},   // quotes removed
                      ReadCase{"Option", "Quoted", "single"},
                      ReadCase{"Option", "Inner", "a \"quoted\" word"},
                      ReadCase{"Option", "Comment", "value ; not a comment"},
                      ReadCase{"Option", "Hidden", "<missing>"},      // comment line
                      ReadCase{"Option", ";Hidden", "<missing>"},
                      ReadCase{"Option", "Equals", "a=b=c"},
                      ReadCase{"Option", "Empty", ""},
                      ReadCase{"Option", "NoEquals", ""},
                      ReadCase{"Option", "Twice", "first"},           // first key wins
                      ReadCase{"Option", "OneQuote", "\"open"},       // one quote kept
                      ReadCase{"2052", "_OK", "确定"},                 // section name trimmed
                      ReadCase{"Option", "Later", "<missing>"},       // first section wins
                      ReadCase{"Option", "orphan", "<missing>"},
                      ReadCase{"Missing", "ToolType", "<missing>"}));

// Each way a lookup can fail (no file, no section, no key, a folder in place of a file) gives an
// empty string rather than an error.
TEST(IniFile, MissingFileSectionOrKeyReadsEmpty) {
  test::TempProgramFolder folder;
  EXPECT_EQ(IniRead(folder.Files() + "absent.ini", "Option", "ToolType"), "");
  test::TempProgramFolder::Write(folder.Files() + "a.ini", "[Option]\nToolType=Label\n");
  EXPECT_EQ(IniRead(folder.Files() + "a.ini", "Other", "ToolType"), "");
  EXPECT_EQ(IniRead(folder.Files() + "a.ini", "Option", "Other"), "");
  // The positive read proves that the empty results above come from the missing name and not from
  // a file that could not be read.
  EXPECT_EQ(IniRead(folder.Files() + "a.ini", "Option", "ToolType"), "Label");
  // A folder where a file is expected reads as empty too.
  EXPECT_EQ(IniRead(folder.Files(), "Option", "ToolType"), "");
}

// Neither a file of raw bytes nor a file of broken section headers may throw or produce a value.
TEST(IniFile, BinaryAndMalformedFilesReadAsEmptyValues) {
  test::TempProgramFolder folder;
  std::string binary;
  // Because 37 is odd, (i * 37) & 0xFF runs through all 256 byte values in every 256 steps, so the
  // 4096 bytes hold each value 16 times, NUL and CR included.
  for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 37) & 0xFF));
  test::TempProgramFolder::Write(folder.Files() + "bin.ini", binary);
  EXPECT_EQ(IniRead(folder.Files() + "bin.ini", "Option", "ToolType"), "");
  // "[Option" has no closing bracket and "=x" has no key, so no line here defines ToolType under
  // Option.
  test::TempProgramFolder::Write(folder.Files() + "bad.ini", "[Option\nToolType\n=x\n]]]\n[\n");
  EXPECT_EQ(IniRead(folder.Files() + "bad.ini", "Option", "ToolType"), "");
}

TEST(IniFile, ReadsUtf8MarkAndUtf16Le) {
  test::TempProgramFolder folder;
  // The three leading bytes are the UTF-8 byte-order mark; it must be removed, or the first
  // section name would not be "2052".
  test::TempProgramFolder::Write(folder.Files() + "bom.ini", "\xEF\xBB\xBF[2052]\r\n_OK=确定\r\n");
  EXPECT_EQ(IniRead(folder.Files() + "bom.ini", "2052", "_OK"), "确定");
  // EncodeText produces UTF-16 LE with its mark, so the reader has to detect the encoding and
  // decode it before it can match the ASCII names.
  const std::string utf16 = EncodeText("[2052]\r\n_OK=确定\r\n", TextEncoding::Utf16LeBom);
  test::TempProgramFolder::Write(folder.Files() + "wide.ini", utf16);
  EXPECT_EQ(IniRead(folder.Files() + "wide.ini", "2052", "_OK"), "确定");
}

TEST(IniFile, WriteChangesOnlyTheKeyAndKeepsEverythingElse) {
  test::TempProgramFolder folder;
  const std::string path = folder.Files() + "w.ini";
  test::TempProgramFolder::Write(path, kWindowsFile);
  // The section and key are given in a different case from the file, yet the first match is still
  // found. The repeated "[option]" section is left alone.
  ASSERT_TRUE(IniWrite(path, "OPTION", "twice", "changed"));
  std::string expected = kWindowsFile;
  // "Twice=first" is 11 characters. The expected line takes its key spelling from the caller
  // ("twice"), and the CR LF ends and every other line stay byte for byte.
  expected.replace(expected.find("Twice=first"), 11, "twice=changed");
  EXPECT_EQ(test::TempProgramFolder::Read(path), expected);
  EXPECT_EQ(IniRead(path, "Option", "Twice"), "changed");
}

// A new key goes right after the section's last entry and before the blank line that separates it
// from the next section. A new section is added at the end, after a blank line.
TEST(IniFile, WriteAddsKeyAfterTheSectionsLastEntry) {
  test::TempProgramFolder folder;
  const std::string path = folder.Files() + "w.ini";
  test::TempProgramFolder::Write(path, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  // The section is named in lower case here, yet [A] is still found.
  ASSERT_TRUE(IniWrite(path, "a", "z", "3"));
  EXPECT_EQ(test::TempProgramFolder::Read(path), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n");
  // The file already ends with CR LF, so the expected text shows one blank line, then [C] and its
  // key.
  ASSERT_TRUE(IniWrite(path, "C", "k", "v"));
  EXPECT_EQ(test::TempProgramFolder::Read(path), "[A]\r\nx=1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nk=v\r\n");
}

// A file that does not exist is created with CR LF ends. An LF file keeps its LF and its missing
// final line end, and a UTF-16 file stays UTF-16.
TEST(IniFile, WriteCreatesFileAndKeepsLfFilesAndEncodings) {
  test::TempProgramFolder folder;
  const std::string created = folder.Files() + "new.ini";
  // An empty value is still written as a "key=" line.
  ASSERT_TRUE(IniWrite(created, "SysPm", "ToolLang", ""));
  EXPECT_EQ(test::TempProgramFolder::Read(created), "[SysPm]\r\nToolLang=\r\n");

  const std::string lf = folder.Files() + "lf.ini";
  test::TempProgramFolder::Write(lf, "[S]\nk=1");  // no final line end
  ASSERT_TRUE(IniWrite(lf, "S", "k", "2"));
  // Only the value changes: the writer adds no CR and no final line end.
  EXPECT_EQ(test::TempProgramFolder::Read(lf), "[S]\nk=2");

  const std::string wide = folder.Files() + "wide.ini";
  test::TempProgramFolder::Write(wide, EncodeText("[S]\r\nk=中\r\n", TextEncoding::Utf16LeBom));
  ASSERT_TRUE(IniWrite(wide, "S", "j", "文"));
  EXPECT_EQ(test::TempProgramFolder::Read(wide),
            EncodeText("[S]\r\nk=中\r\nj=文\r\n", TextEncoding::Utf16LeBom));
}

// A path whose folders do not exist makes IniWrite return false instead of throwing.
TEST(IniFile, WriteIntoMissingFolderFailsWithoutThrowing) {
  test::TempProgramFolder folder;
  EXPECT_FALSE(IniWrite(folder.Files() + "no/such/folder/x.ini", "S", "k", "v"));
}

// The file changes between two reads and the second read must show the new content, so no result
// of the first read may be reused.
TEST(IniFile, ReadSeesAFileRewrittenByAnotherWriter) {
  test::TempProgramFolder folder;
  const std::string path = folder.Files() + "r.ini";
  test::TempProgramFolder::Write(path, "[S]\nk=old\n");
  EXPECT_EQ(IniRead(path, "S", "k"), "old");
  test::TempProgramFolder::Write(path, "[S]\nk=new value\n");  // same second, different size
  EXPECT_EQ(IniRead(path, "S", "k"), "new value");
}

// SectionEntries returns keys in file order with blanks trimmed, skips comment lines, and looks up
// section names without regard to case.
TEST(IniFile, SectionEntriesListKeysInOrder) {
  const IniDocument doc = IniDocument::Parse("[Map]\nA=M05\nb = M01\n;c=M05\n[Other]\nd=M05\n");
  // "map" matches "[Map]", and the entries of [Other] are not included.
  const auto entries = doc.SectionEntries("map");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"A", "M05"}));
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"b", "M01"}));
  EXPECT_TRUE(doc.HasSection("OTHER"));
  EXPECT_FALSE(doc.HasKey("Map", "c"));
}

}  // namespace
}  // namespace tarq
