/*
 * Checks the read rules that InstallLanguageFileRules lays over the two language files. Each test
 * writes a file into the fixture's throw-away folder with WriteLanguageFile, sets the tool type
 * and OEM name on the module state, and reads keys back through ReadCatalog or LookupText. The
 * rules covered are edition-only variant keys, the fallback of the library languages to the [1033]
 * section together with their _FontCharset answer, the extra 1042 entry in the LanguageCollect
 * list, key matching without regard to case, and reading the same texts from every encoding and
 * line end the file may use.
 */
#include "language/LanguageRules.h"

#include <gtest/gtest.h>

#include "LanguageTestSupport.h"

namespace tarq {
namespace {

// Fixture for reads of the label language file under a chosen edition. The base SetUp already sets
// ToolType to Label, so UseEdition is needed only when the OEM name matters or the tool type must
// change.
class LanguageRules : public test::LanguageFixture {
 protected:
  // Reads always go to kLabelLanguageFile; tests that write under another file name call
  // ReadCatalog directly.
  std::string Read(const std::string& section, const std::string& key) {
    return ReadCatalog(kLabelLanguageFile, section, key);
  }
  // Both fields are set on every call, so each call fully replaces the edition set by an earlier
  // one in the same test.
  void UseEdition(const std::string& toolType, const std::string& oemCo) {
    Module().ToolType = toolType;
    Module().OemCo = oemCo;
  }
};

// A language section and the prefix that, put before a key of that section, names the key's
// variant for the Label_Skenla edition.
struct VariantCase {
  const char* section;
  const char* prefix;
};

class VariantKeys : public LanguageRules, public ::testing::WithParamInterface<VariantCase> {};

// The variant is chosen only for tool type Label with OEM Label_Skenla. Changing either one gives
// the plain value again, as the last two reads show.
TEST_P(VariantKeys, VariantWinsOnlyForTheLabelSkenlaEdition) {
  const std::string section = GetParam().section;
  const std::string variant = std::string(GetParam().prefix) + "FormMain_Label_btnQuit";
  WriteLanguageFile("[" + section + "]\nFormMain_Label_btnQuit=plain\n" + variant +
                    "=variant\n_Only=plain only\n");
  UseEdition("Label", "Label_Skenla");
  EXPECT_EQ(Read(section, "FormMain_Label_btnQuit"), "variant");
  EXPECT_EQ(Read(section, "_Only"), "plain only");  // no variant key: the key itself
  UseEdition("Label", "Label_Channel");
  EXPECT_EQ(Read(section, "FormMain_Label_btnQuit"), "plain");
  UseEdition("Mobile", "Label_Skenla");
  EXPECT_EQ(Read(section, "FormMain_Label_btnQuit"), "plain");
}

// The presence of the variant key decides, not its value: an empty variant still hides a non-empty
// plain value.
TEST_P(VariantKeys, AnEmptyVariantStillReplacesTheKey) {
  const std::string section = GetParam().section;
  WriteLanguageFile("[" + section + "]\n_Close=plain\n" + GetParam().prefix + "_Close=\n");
  UseEdition("Label", "Label_Skenla");
  EXPECT_EQ(Read(section, "_Close"), "");
}

// Six sections, each with its own prefix. The same two tests run once per section.
INSTANTIATE_TEST_SUITE_P(Sections, VariantKeys, ::testing::Values(
        VariantCase{"2052", "(简体中文)____________(未知)________________{LWR999} - "},
        VariantCase{"1033", "(英语)________________(未知)________________{LWR999} - "},
        VariantCase{"1028", "(繁体中文)____________(未知)________________{LWR999} - "},
        VariantCase{"1041", "(日语)________________(未知)________________{LWR999} - "},
        VariantCase{"1049", "(俄语)________________(未知)________________{LWR999} - "},
        VariantCase{"1034", "(西班牙语)____________(未知)________________{LWR999} - "}));

// Section 1046 has no prefix of its own. A key carrying the 2052 prefix is therefore only an
// unrelated key there, and the plain text wins.
TEST_F(LanguageRules, OtherSectionsNeverUseVariants) {
  const std::string prefix = "(简体中文)____________(未知)________________{LWR999} - ";
  WriteLanguageFile("[1046]\n_Close=Fechar\n" + prefix + "_Close=variant\n");
  UseEdition("Label", "Label_Skenla");
  EXPECT_EQ(Read("1046", "_Close"), "Fechar");
}

// In section 2052 a key with the 1033 prefix is not a variant, because each section matches only
// its own prefix.
TEST_F(LanguageRules, VariantOfAnotherSectionIsNotBorrowed) {
  const std::string english = "(英语)________________(未知)________________{LWR999} - ";
  WriteLanguageFile("[2052]\n_Close=关闭\n" + english + "_Close=Close (variant)\n");
  UseEdition("Label", "Label_Skenla");
  EXPECT_EQ(Read("2052", "_Close"), "关闭");
}

// The four library languages without the library: "_FontCharset" is "1" in 1042 and "1" for an
// empty value; other keys keep the file's value, or the English text when the file has none.
struct LibraryLanguageCase {
  const char* section;
  // Text put under the case's section header, possibly empty. The [1033] section written before it
  // always holds _Close=Close and _FontCharset=0.
  const char* fileLines;
  const char* key;
  const char* expected;
};

class LibraryLanguagesWithoutLibrary
    : public LanguageRules,
      public ::testing::WithParamInterface<LibraryLanguageCase> {};

// Because the [1033] section gives the fallback texts, a case with empty fileLines shows what a
// missing key turns into.
TEST_P(LibraryLanguagesWithoutLibrary, ReadAsDecided) {
  const auto& c = GetParam();
  WriteLanguageFile(std::string("[1033]\n_Close=Close\n_FontCharset=0\n[") + c.section + "]\n" +
                    c.fileLines);
  EXPECT_EQ(Read(c.section, c.key), c.expected);
}

// Traced cases. 1042 reads 1 even over a stored 129, and also for the lower-case key. 7 keeps its
// stored 0 and 1036 its stored abc. 1040 with no value gets 1. 1036 without _Close takes Close
// from [1033]. A key absent from [1033] too reads empty. 1046 gets no fallback at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryLanguagesWithoutLibrary,
    ::testing::Values(
        LibraryLanguageCase{"1042", "_FontCharset=129\n", "_FontCharset", "1"},
        LibraryLanguageCase{"1042", "", "_fontcharset", "1"},
        LibraryLanguageCase{"7", "_FontCharset=0\n", "_FontCharset", "0"},
        LibraryLanguageCase{"1040", "", "_FontCharset", "1"},
        LibraryLanguageCase{"1036", "_FontCharset=abc\n", "_FontCharset", "abc"},
        LibraryLanguageCase{"7", "_Close=Schließen\n", "_Close", "Schließen"},
        LibraryLanguageCase{"1036", "", "_Close", "Close"},
        LibraryLanguageCase{"1040", "", "_Missing", ""},
        LibraryLanguageCase{"1046", "", "_FontCharset", ""},   // not a library language
        LibraryLanguageCase{"1046", "", "_Close", ""}));

struct ListCase {
  const char* toolType;
  const char* oemCo;
  const char* key;
  const char* expected;
};

class LanguageList : public LanguageRules, public ::testing::WithParamInterface<ListCase> {};

// Only List gains 1042, appended at its end. DefaultLanguageID is read unchanged.
TEST_P(LanguageList, GainsKoreanOnlyInTheLabelSkenlaEdition) {
  WriteLanguageFile("[LanguageCollect]\nList=2052,1033\nDefaultLanguageID=1033\n");
  UseEdition(GetParam().toolType, GetParam().oemCo);
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "LanguageCollect", GetParam().key),
            GetParam().expected);
}

// The second case shows that the key name matches without regard to case. The last case shows that
// the OEM name must match exactly: label_skenla adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Editions, LanguageList,
    ::testing::Values(ListCase{"Label", "Label_Skenla", "List", "2052,1033,1042"},
                      ListCase{"Label", "Label_Skenla", "list", "2052,1033,1042"},
                      ListCase{"Label", "Label_Skenla", "DefaultLanguageID", "1033"},
                      ListCase{"Label", "", "List", "2052,1033"},
                      ListCase{"Mobile", "Label_Skenla", "List", "2052,1033"},
                      ListCase{"Label", "label_skenla", "List", "2052,1033"}));

// With no LanguageCollect section, the edition still appends 1042 after a comma to the empty list,
// so the read starts with a comma.
TEST_F(LanguageRules, AnEmptyListOfTheEditionBecomesCommaKorean) {
  WriteLanguageFile("[2052]\n_Close=关闭\n");
  UseEdition("Label", "Label_Skenla");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "LanguageCollect", "List"), ",1042");
}

// The same text is written under three names. The mobile file gets both the extra list entry and
// the [1033] fallback for the empty 1036 value, while Other.ini is read exactly as stored.
TEST_F(LanguageRules, RulesApplyToBothLanguageFilesButNoOtherFile) {
  const std::string text = "[LanguageCollect]\nList=2052\n[1036]\n_Close=\n[1033]\n_Close=Close\n";
  WriteLanguageFile(text);
  WriteLanguageFile(text, std::string(kMobileLanguageFile));
  WriteLanguageFile(text, "Other.ini");
  UseEdition("Label", "Label_Skenla");
  EXPECT_EQ(ReadCatalog(kMobileLanguageFile, "LanguageCollect", "List"), "2052,1042");
  EXPECT_EQ(ReadCatalog(kMobileLanguageFile, "1036", "_Close"), "Close");
  EXPECT_EQ(ReadCatalog("Other.ini", "LanguageCollect", "List"), "2052");
  EXPECT_EQ(ReadCatalog("Other.ini", "1036", "_Close"), "");
}

// LookupText reads the section named by Module().LanguageId. A missing file, a missing section and
// a missing key each give an empty string, and the key match ignores case.
TEST_F(LanguageRules, MissingFileSectionOrKeyReadsEmpty) {
  Module().LanguageId = "2052";
  EXPECT_EQ(LookupText("_Close"), "");
  WriteLanguageFile("[1033]\n_Close=Close\n");
  EXPECT_EQ(LookupText("_Close"), "");
  Module().LanguageId = "1033";
  EXPECT_EQ(LookupText("_Missing"), "");
  EXPECT_EQ(LookupText("_CLOSE"), "Close");
}

// The same texts in every file form the language file may come in.
struct EncodingCase {
  // Used as the generated test name.
  const char* name;
  TextEncoding encoding;
  // Written in place of each newline before the text is encoded.
  const char* lineEnd;
};

class LanguageFileForms : public LanguageRules, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(LanguageFileForms, ReadTheSame) {
  std::string text = "[LanguageCollect]|List=2052,1033|[2052]|_Close=关闭|_FontSize=9|";
  // Turns the | marks into newlines. The next loop then swaps each newline for the case's line
  // end, so the CRLF cases get \r\n after every line.
  for (auto& c : text) {
    if (c == '|') c = '\n';
  }
  std::string withEnds;
  for (char c : text) {
    if (c == '\n') withEnds += GetParam().lineEnd;
    else withEnds += c;
  }
  // The reads below expect bare values. Neither a BOM nor a trailing CR may reach the section
  // names or the values, or _FontSize would not read as 9.
  WriteLanguageFile(EncodeText(withEnds, GetParam().encoding));
  Module().LanguageId = "2052";
  EXPECT_EQ(LookupText("_Close"), "关闭");
  EXPECT_EQ(LookupText("_FontSize"), "9");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "LanguageCollect", "List"), "2052,1033");
}

// The lambda names each instance after its case, so a failure reports e.g. Utf16CrLf.
INSTANTIATE_TEST_SUITE_P(
    Forms, LanguageFileForms,
    ::testing::Values(EncodingCase{"Utf8Lf", TextEncoding::Utf8, "\n"},
                      EncodingCase{"Utf8CrLf", TextEncoding::Utf8, "\r\n"},
                      EncodingCase{"Utf8BomCrLf", TextEncoding::Utf8Bom, "\r\n"},
                      EncodingCase{"Utf8BomLf", TextEncoding::Utf8Bom, "\n"},
                      EncodingCase{"Utf16CrLf", TextEncoding::Utf16LeBom, "\r\n"},
                      EncodingCase{"Utf16Lf", TextEncoding::Utf16LeBom, "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarq
