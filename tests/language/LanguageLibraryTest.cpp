/*
 * Tests the wrapper around an optional language library and the start-up path that drives it. A
 * fake library is installed into a temporary program folder and records the calls it receives;
 * LibraryCalls() returns that record, so the tests compare exact sequences of entry points and
 * arguments. Without a library every call must do nothing. With one, the texts of the languages it
 * serves come from LangReadIni, and the file is read when that entry point is missing. The
 * start-up tests run every phase in order and take a snapshot after the first show.
 */
#include "language/LanguageLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/mdlConstLangVar.h"
#include "language/CommonWords.h"
#include "language/LanguageChoice.h"
#include "language/LanguageStartUp.h"
#include "LanguageTestSupport.h"

namespace tarq {
namespace {

using test::TempProgramFolder;

class LanguageLibraryTest : public test::LanguageFixture {
 protected:
  // Counts the recorded calls that begin with prefix, such as the reads of one file in one
  // language.
  int CountStartingWith(const std::string& prefix) {
    const auto calls = LibraryCalls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
      return c.rfind(prefix, 0) == 0;
    }));
  }
};

TEST_F(LanguageLibraryTest, AbsentLibraryMakesEveryCallANoOp) {
  auto& library = LanguageLibrary::Instance();
  // There is no library in the program folder, so Load fails. Every later call must then return
  // without effect, and ReadIni must give an empty text.
  EXPECT_FALSE(library.Load(folder_.Program()));
  EXPECT_FALSE(library.IsLoaded());
  EXPECT_FALSE(library.HasReadIni());
  library.LangInit();
  library.SetLanguageId("2052");
  library.SetLanguageFileFullName(folder_.Files() + "x.ini");
  EXPECT_EQ(library.ReadIni("UtilityForLabelLanguage.ini", "1042", "_Close"), "");
  library.LangUnInit();
}

TEST_F(LanguageLibraryTest, EveryEntryPointIsCalledWithItsArguments) {
  InstallLanguageLibrary(FAKE_LANGUAGE_LIBRARY);
  ::setenv("TARQ_FAKE_LANG_LOG_READS", "1", 1);
  auto& library = LanguageLibrary::Instance();
  ASSERT_TRUE(library.Load(folder_.Program()));
  EXPECT_TRUE(library.HasReadIni());
  library.LangInit();
  library.SetLanguageId("1042");
  library.SetLanguageFileFullName("/p/files/UtilityForLabelLanguage.ini");
  EXPECT_EQ(library.ReadIni("UtilityForLabelLanguage.ini", "1042", "_Close"), "lib[1042]_Close");
  library.LangUnInit();
  // The read line records what the wrapper passed: a buffer of 255 units handed over zeroed, and
  // the 6-character key _Close whole.
  EXPECT_EQ(LibraryCalls(),
            (std::vector<std::string>{
                "LangInit", "LangSetLanguageID:1042",
                "LangSetLanguageFN_FullName:/p/files/UtilityForLabelLanguage.ini",
                "LangReadIni:UtilityForLabelLanguage.ini|1042|_Close|units=255|zeroed=1|"
                "keybuffer=ok|keylength=6",
                "LangUnInit"}));
}

TEST_F(LanguageLibraryTest, AKeyLongerThanTheBufferIsCutAndStaysTerminated) {
  InstallLanguageLibrary(FAKE_LANGUAGE_LIBRARY);
  ::setenv("TARQ_FAKE_LANG_LOG_READS", "1", 1);
  ASSERT_TRUE(LanguageLibrary::Instance().Load(folder_.Program()));
  const std::string key(300, 'k');
  const std::string text = LanguageLibrary::Instance().ReadIni("f.ini", "7", key);
  // The library's answer is cut to the 254 units its buffer holds before the closing zero.
  EXPECT_EQ(text.size(), 254u);
  const auto calls = LibraryCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The key of 300 characters reached the library cut to 254, leaving room for the closing zero in
  // 255 units.
  EXPECT_NE(calls[0].find("|keybuffer=ok|keylength=254"), std::string::npos) << calls[0];
}

TEST_F(LanguageLibraryTest, LibraryLanguagesTakeTheLibraryTextExceptTheCharacterSet) {
  InstallLanguageLibrary(FAKE_LANGUAGE_LIBRARY);
  ASSERT_TRUE(LanguageLibrary::Instance().Load(folder_.Program()));
  // The file has texts for 7 and 2052. Languages 7, 1036, 1040 and 1042 are answered by the
  // library, even for keys absent from the file. _FontCharset is the exception: it comes from the
  // file when present and is "1" otherwise. 2052 still reads the file.
  WriteLanguageFile("[7]\n_Close=file text\n_FontCharset=0\n[2052]\n_Close=关闭\n");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "7", "_Close"), "lib[7]_Close");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "1036", "_Missing"), "lib[1036]_Missing");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "7", "_FontCharset"), "0");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "1040", "_FontCharset"), "1");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "1042", "_FontCharset"), "1");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "2052", "_Close"), "关闭");   // not a library language
}

TEST_F(LanguageLibraryTest, TextTableComesFromTheLibraryForEveryKey) {
  InstallLanguageLibrary(FAKE_LANGUAGE_LIBRARY);
  ::setenv("TARQ_FAKE_LANG_LOG_READS", "1", 1);
  ASSERT_TRUE(LanguageLibrary::Instance().Load(folder_.Program()));
  // The file holds this text, yet the table text comes from the library. Loading the table makes
  // 708 reads, every one for this file and language.
  WriteLanguageFile("[2052]\nLang_All_00210172_14=高级设置\n");
  Module().LanguageId = "2052";
  LoadTextTable();
  EXPECT_EQ(LookupTableText("Lang_All_00210172_14"), "lib[2052]Lang_All_00210172_14");
  EXPECT_EQ(CountStartingWith("LangReadIni:UtilityForLabelLanguage.ini|2052|Lang_"), 708);
  EXPECT_EQ(CountStartingWith("LangReadIni:"), 708);
}

TEST_F(LanguageLibraryTest, WithoutLangReadIniTheFileIsRead) {
  InstallLanguageLibrary(FAKE_LANGUAGE_LIBRARY_NO_READINI);
  auto& library = LanguageLibrary::Instance();
  ASSERT_TRUE(library.Load(folder_.Program()));
  EXPECT_FALSE(library.HasReadIni());
  WriteLanguageFile("[2052]\nLang_All_00210172_14=高级设置\n[7]\n_Close=Schließen\n");
  Module().LanguageId = "2052";
  LoadTextTable();
  EXPECT_EQ(LookupTableText("Lang_All_00210172_14"), "高级设置");
  EXPECT_EQ(ReadCatalog(kLabelLanguageFile, "7", "_Close"), "Schließen");
  // Without LangReadIni the file supplies both the table and the catalog texts. The other entry
  // points still reach the library.
  library.LangInit();
  EXPECT_EQ(LibraryCalls(), (std::vector<std::string>{"LangInit"}));
}

// The whole start-up and shutdown with the language hooks: the library hears every call in order.
class LanguageStartUpTest : public test::LanguageFixture {
 protected:
  void TearDown() override {
    test::LanguageFixture::TearDown();
  }
  // Runs the start-up phases in program order. The snapshot is taken after the first show because
  // after shutdown the library is no longer loaded, as the first test below checks.
  void RunProgramOnce(const std::vector<std::string>& args) {
    InstallLanguageHooks();
    InitialiseGlobalUnit();
    RunStartUpBeforeWindows(args);
    RunMainWindowCreation(args);
    RunFirstShow();
    afterShow_ = Module();
    afterShowWords_ = CommonWords();
    afterShowTable_ = LookupTableText("Lang_All_00210172_14");
    RunShutdown();
    RunAfterMessageLoop();
  }
  struct Snapshot {
    std::string LanguageId, LanguageName, FontName;
    int FontSize = 0, FontCharset = 0;
    // Copies only the fields the cases compare out of the module state.
    Snapshot& operator=(const ModuleState& s) {
      LanguageId = s.LanguageId;
      LanguageName = s.LanguageName;
      FontName = s.FontName;
      FontSize = s.FontSize;
      FontCharset = s.FontCharset;
      return *this;
    }
  } afterShow_;
  TCommonWords afterShowWords_;
  std::string afterShowTable_;
};

TEST_F(LanguageStartUpTest, LibraryHearsTheStartUpCallsInOrder) {
  CopyShippedLanguageFiles();
  InstallLanguageLibrary(FAKE_LANGUAGE_LIBRARY);
  SetLocale("en_US.UTF-8");
  RunProgramOnce({"tarq-utility", "-CN"});
  auto calls = LibraryCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "LangInit");
  EXPECT_EQ(calls[1], "LangSetLanguageID:2052");
  // Between init and uninit the library receives the language id and the full path of the label
  // file.
  EXPECT_EQ(calls[2], "LangSetLanguageFN_FullName:" + folder_.Files() + "UtilityForLabelLanguage.ini");
  EXPECT_EQ(calls[3], "LangUnInit");
  EXPECT_EQ(afterShowTable_, "lib[2052]Lang_All_00210172_14");
  EXPECT_FALSE(LanguageLibrary::Instance().IsLoaded());
}

TEST_F(LanguageStartUpTest, NoFileNameIsHandedOverWhenTheFileIsMissing) {
  // No language files are copied, so there is no label file. The id call still comes, with an
  // empty id, and the file-name call is left out.
  InstallLanguageLibrary(FAKE_LANGUAGE_LIBRARY);
  SetLocale("en_US.UTF-8");
  RunProgramOnce({"tarq-utility", "-EN"});
  // Without a file the default language is empty.
  EXPECT_EQ(LibraryCalls(),
            (std::vector<std::string>{"LangInit", "LangSetLanguageID:", "LangUnInit"}));
}

// name labels the case, and an empty argument means no switch is passed. The remaining fields are
// the values expected after the first show.
struct StartCase {
  const char* name;
  const char* argument;
  const char* locale;
  const char* languageId;
  const char* title;
  const char* advanced;
  const char* font;
  int charset;
};

class ShippedStartUp : public LanguageStartUpTest,
                       public ::testing::WithParamInterface<StartCase> {};

TEST_P(ShippedStartUp, StartsInTheChosenLanguage) {
  const auto& c = GetParam();
  CopyShippedLanguageFiles();
  SetLocale(c.locale);
  std::vector<std::string> args{"tarq-utility"};
  // With no switch, the locale alone chooses the language.
  if (*c.argument != '\0') args.push_back(c.argument);
  RunProgramOnce(args);
  EXPECT_EQ(afterShow_.LanguageId, c.languageId);
  EXPECT_EQ(afterShowWords_.MSG_Title_Message, c.title);
  EXPECT_EQ(afterShowTable_, c.advanced);
  EXPECT_EQ(afterShow_.FontName, c.font);
  EXPECT_EQ(afterShow_.FontSize, 9);
  EXPECT_EQ(afterShow_.FontCharset, c.charset);
}

// -EN and -CN override the locale. With no switch, zh_TW gives 1028 and zh_CN gives 2052. ja_JP
// and -KR both fall back to 1033.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShippedStartUp,
    ::testing::Values(
        StartCase{"SwitchEN", "-EN", "zh_CN.UTF-8", "1033", "Message", "Advanced settings",
                  "DejaVu Sans", 0},
        StartCase{"SwitchCN", "-CN", "en_US.UTF-8", "2052", "提示", "高级设置",
                  "Noto Sans CJK SC", 134},
        StartCase{"LocaleTW", "", "zh_TW.UTF-8", "1028", "提示", "進階設定", "Noto Sans CJK TC", 136},
        StartCase{"LocaleCN", "", "zh_CN.UTF-8", "2052", "提示", "高级设置", "Noto Sans CJK SC", 134},
        StartCase{"LocaleJapaneseNotShipped", "", "ja_JP.UTF-8", "1033", "Message",
                  "Advanced settings", "DejaVu Sans", 0},
        StartCase{"SwitchKRNotListed", "-KR", "zh_CN.UTF-8", "1033", "Message",
                  "Advanced settings", "DejaVu Sans", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LanguageStartUpTest, StoredLanguageIsAppliedAtStartWhenTheEditionOffersIt) {
  CopyShippedLanguageFiles();
  SetLocale("en_US.UTF-8");
  // An edition offering 2052 and 1033, together with a stored ToolLang=2052, wins over the -EN
  // switch.
  TTarqVar::SetEditionFactory([](const std::string&, const std::string&) {
    return std::make_unique<test::OfferingEdition>(std::vector<std::string>{"2052", "1033"});
  });
  // A store that already holds the user's choice.
  TempProgramFolder::Write(folder_.AppData() + "TarqUtility/PrtConfig_SysPm.ini",
                           "[SysPm]\nToolLang=2052\n");
  RunProgramOnce({"tarq-utility", "-EN"});
  EXPECT_EQ(afterShow_.LanguageId, "2052");
  EXPECT_EQ(afterShowWords_.MSG_Title_Message, "提示");
  EXPECT_EQ(afterShowTable_, "高级设置");
}

TEST_F(LanguageStartUpTest, EarlyHolderUsesTheMobileFileForTheMobileToolKind) {
  CopyShippedLanguageFiles();
  WriteLanguageFile("[2052]\n_OK=label file\n[LanguageCollect]\nList=2052\n");
  // ToolType=Mobile sends the early holder to the mobile file. Its _OK differs from the label file
  // written above, so the test can tell which file was read.
  TempProgramFolder::Write(folder_.Files() + "Option.ini", "[Option]\nToolType=Mobile\n");
  SetLocale("zh_CN.UTF-8");
  CreateGlobalObjects({"tarq-utility"});
  EXPECT_EQ(ConstLangV()->LanguageFileName(), "UtilityForMobileLanguage.ini");
  EXPECT_EQ(ConstLangV()->OkText(), "确定");
  // Settling again after Option.ini changed picks the label file and re-reads the texts.
  TempProgramFolder::Write(folder_.Files() + "Option.ini", "[Option]\nToolType=Label\n");
  // The INI cache is cleared so that the changed Option.ini is read again.
  IniClearCache();
  ConstLangV()->SettleLanguageFile();
  EXPECT_EQ(ConstLangV()->LanguageFileName(), "UtilityForLabelLanguage.ini");
  EXPECT_EQ(ConstLangV()->OkText(), "label file");
}

TEST_F(LanguageStartUpTest, EarlyHolderIgnoresTheKoreanSwitch) {
  WriteLanguageFile(
      "[LanguageCollect]\nList=2052,1033,1042\nDefaultLanguageID=1033\n"
      "[1042]\n_OK=확인\n[2052]\n_OK=确定\n[1033]\n_OK=OK\n");
  SetLocale("zh_CN.UTF-8");
  // The early holder ignores -KR, so the zh_CN locale picks 2052 although 1042 is listed. After
  // the objects are recreated, -EN gives 1033.
  CreateGlobalObjects({"tarq-utility", "-KR"});
  EXPECT_EQ(ConstLangV()->LanguageId(), "2052");
  EXPECT_EQ(ConstLangV()->OkText(), "确定");
  FreeGlobalObjects();
  CreateGlobalObjects({"tarq-utility", "-EN"});
  EXPECT_EQ(ConstLangV()->OkText(), "OK");
}

}  // namespace
}  // namespace tarq
