// Our own language library PrtLangDll.so, as built into the program folder, with the shipped
// language file.
#include <gtest/gtest.h>

#include <filesystem>

#include "language/CommonWords.h"
#include "language/LanguageChoice.h"
#include "LanguageTestSupport.h"

namespace tarq {
namespace {

using test::SourceFile;
using test::TempProgramFolder;

// Runs our built library against the shipped language files. SetUp loads it, calls LangInit and
// points it at the label file. TearDown calls LangUnInit before the base fixture releases the
// library.
class OurLanguageLibrary : public test::LanguageFixture {
 protected:
  void SetUp() override {
    test::LanguageFixture::SetUp();
    CopyShippedLanguageFiles();
    std::filesystem::create_directories(folder_.Program() + "PrtDll");
    // Both files are copied from the build folder of OUR_LANGUAGE_LIBRARY into PrtDll, next to
    // each other, so the library finds its own texts file there.
    const std::string built = std::filesystem::path(OUR_LANGUAGE_LIBRARY).parent_path().string();
    for (const char* name : {"PrtLangDll.so", "PrtLangTexts.ini"}) {
      std::filesystem::copy_file(built + "/" + name, folder_.Program() + "PrtDll/" + name);
    }
    auto& library = LanguageLibrary::Instance();
    // A failed load stops the test here, so no test body runs against an unloaded library.
    ASSERT_TRUE(library.Load(folder_.Program()));
    library.LangInit();
    library.SetLanguageFileFullName(folder_.Files() + std::string(kLabelLanguageFile));
    // Tests that read through ApplyLanguage switch away from this starting language.
    Module().LanguageId = "1033";
  }
  void TearDown() override {
    LanguageLibrary::Instance().LangUnInit();
    test::LanguageFixture::TearDown();
  }
};

struct LanguageCase {
  const char* id;
  const char* quit;
  const char* title;
  const char* advanced;
  const char* font;
  const char* charset;
};

class OurLibraryLanguages : public OurLanguageLibrary,
                            public ::testing::WithParamInterface<LanguageCase> {};

// One ApplyLanguage call must reach four stores: LookupText, CommonWords, the text table and
// Module().FontName. Only the two file-based languages read a _FontCharset other than 1.
TEST_P(OurLibraryLanguages, SupplyTheirTexts) {
  const auto& c = GetParam();
  ASSERT_TRUE(ApplyLanguage(c.id));
  EXPECT_EQ(LookupText("FormMain_Label_btnQuit"), c.quit);
  EXPECT_EQ(CommonWords().MSG_Title_Message, c.title);
  EXPECT_EQ(LookupTableText("Lang_All_00210172_14"), c.advanced);
  EXPECT_EQ(Module().FontName, c.font);
  EXPECT_EQ(LookupText("_FontCharset"), c.charset);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, OurLibraryLanguages,
    ::testing::Values(
        LanguageCase{"1042", "종료", "알림", "고급 설정", "Noto Sans CJK KR", "1"},
        LanguageCase{"7", "Beenden", "Hinweis", "Erweiterte Einstellungen", "DejaVu Sans", "1"},
        LanguageCase{"1040", "Esci", "Messaggio", "Impostazioni avanzate", "DejaVu Sans", "1"},
        LanguageCase{"1036", "Quitter", "Message", "Réglages avancés", "DejaVu Sans", "1"},
        // Other languages are answered from the language file.
        LanguageCase{"2052", "退出", "提示", "高级设置", "Noto Sans CJK SC", "134"},
        LanguageCase{"1033", "Quit", "Message", "Advanced settings", "DejaVu Sans", "0"}));

TEST_F(OurLanguageLibrary, IsCompleteForEveryShippedKey) {
  // Every key of the shipped English section has its own text in each library language.
  const IniDocument shipped = IniLoad(SourceFile("files/UtilityForLabelLanguage.ini"));
  const IniDocument own = IniLoad(folder_.Program() + "PrtDll/PrtLangTexts.ini");
  for (const char* id : {"1042", "7", "1040", "1036"}) {
    for (const auto& [key, value] : shipped.SectionEntries("1033")) {
      if (key == "_FontCharset") continue;   // never read from the library
      // value_or("") makes a missing key fail the same way as an empty one. The id and key are
      // printed with the failure.
      EXPECT_FALSE(own.Value(id, key).value_or("").empty()) << id << "/" << key;
    }
  }
}

// For a key the library lacks, the [7] text in the language file is ignored and the [1033] text is
// read instead. A key missing from [1033] too reads empty.
TEST_F(OurLanguageLibrary, KeysItLacksComeFromTheEnglishSection) {
  WriteLanguageFile("[1033]\nFormLater_lblNew=New caption\n[7]\nFormLater_lblNew=ignored\n");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "7", "FormLater_lblNew"), "New caption");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "1042", "FormLater_lblNew"), "New caption");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "1042", "FormLater_lblMissing"), "");
}

TEST_F(OurLanguageLibrary, ReadsAUtf16LanguageFileWithCrLf) {
  WriteLanguageFile(EncodeText("[2052]\r\n_Close=关闭\r\n", TextEncoding::Utf16LeBom));
  EXPECT_EQ(LanguageLibrary::Instance().ReadIni(kLabelLanguageFile, "2052", "_Close"), "关闭");
}

// With no file name set, a file-based language reads empty while a library language still answers
// from the library's own texts.
TEST_F(OurLanguageLibrary, AnswersEmptyWithoutALanguageFileName) {
  auto& library = LanguageLibrary::Instance();
  library.SetLanguageFileFullName("");
  EXPECT_EQ(library.ReadIni(kLabelLanguageFile, "2052", "_Close"), "");
  EXPECT_EQ(library.ReadIni(kLabelLanguageFile, "7", "_Close"), "Schließen");
  // A file name with a folder part is not followed.
  library.SetLanguageFileFullName(folder_.Files() + std::string(kLabelLanguageFile));
  // The relative path leads to the same file, yet the read gives an empty string.
  EXPECT_EQ(library.ReadIni("../files/UtilityForLabelLanguage.ini", "2052", "_Close"), "");
}

}  // namespace
}  // namespace tarq
