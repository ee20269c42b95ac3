/*
 * Tests how the interface language is chosen from the locale, a preset ID, the edition and the
 * List value of the language file, and how font values are read from a language's section.
 * ApplyLanguageTest starts every test in English with both languages loaded. It checks that
 * ApplyLanguage switches the text table, the early holder, the window texts, the common words and
 * the font in a fixed order. It also checks that the tool language stored under SysPm/ToolLang is
 * written, read back and applied only when it is in the interface list. Module() holds the shared
 * language state that each call reads or changes.
 */
#include "language/LanguageChoice.h"

#include <gtest/gtest.h>

#include "core/mdlConstLangVar.h"
#include "core/Prompt.h"
#include "language/CommonWords.h"
#include "LanguageTestSupport.h"

namespace tarq {
namespace {

using test::CreateGlobalsOffering;
using test::TempProgramFolder;

// A named suite over test::LanguageFixture, so every test here gets that fixture's setup and
// teardown.
class LanguageChoice : public test::LanguageFixture {};

struct ChoiceCase {
  const char* name;
  const char* locale;
  const char* presetId;   // a command-line switch or the debug-mode language
  // The edition value given to Module().OemCo; it can allow a preset ID that the file's list
  // leaves out.
  const char* oemCo;
  // The List value written into [LanguageCollect]; the file's default is always 1033 with the name
  // "English (default)".
  const char* list;
  const char* expectedId;
  const char* expectedName;
};

class ChooseLanguageCases : public LanguageChoice,
                            public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChooseLanguageCases, PicksTheLanguage) {
  const auto& c = GetParam();
  WriteLanguageFile(std::string("[LanguageCollect]\nList=") + c.list +
                    "\nDefaultLanguageID=1033\nDefaultLanguageName=English (default)\n");
  SetLocale(c.locale);
  Module().LanguageId = c.presetId;
  Module().OemCo = c.oemCo;
  ChooseLanguage();
  EXPECT_EQ(Module().LanguageId, c.expectedId);
  EXPECT_EQ(Module().LanguageName, c.expectedName);
}

// Four cases show how the ID and the name are chosen separately. In SwitchBeatsSystem the ID
// follows the preset while the name stays the Chinese locale's. In KoreanSwitchListedByTheEdition,
// 1042 is accepted only because of the edition value. The list is searched as plain text:
// "205210331028" still contains 1033. In IdAcrossTheBoundaryOfTwoIds, "5210" is found at
// characters 2 to 5, across 2052 and 1033, so it is accepted. A locale that is not known gives
// 1033.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseLanguageCases,
    ::testing::Values(
        ChoiceCase{"SystemChinese", "zh_CN.UTF-8", "", "", "2052,1033,1028", "2052",
                   "中文(简体，中国)"},
        // The name is the one of the mapped language.
        ChoiceCase{"SpanishMexicoSelects1034", "es_MX.UTF-8", "", "", "2052,1033,1034", "1034",
                   "español (España, alfabetización tradicional)"},
        ChoiceCase{"SpanishNotListedGivesDefault", "es_MX.UTF-8", "", "", "2052,1033", "1033",
                   "English (default)"},
        ChoiceCase{"HongKongSelects1028", "zh_HK.UTF-8", "", "", "2052,1033,1028", "1028",
                   "中文(繁體，台灣)"},
        ChoiceCase{"SwitchBeatsSystem", "zh_CN.UTF-8", "1033", "", "2052,1033", "1033",
                   "中文(简体，中国)"},
        ChoiceCase{"DebugLanguageStillTested", "en_US.UTF-8", "1028", "", "2052,1033", "1033",
                   "English (default)"},
        ChoiceCase{"KoreanSwitchNotListed", "en_US.UTF-8", "1042", "", "2052,1033", "1033",
                   "English (default)"},
        ChoiceCase{"KoreanSwitchListedByTheEdition", "en_US.UTF-8", "1042", "Label_Skenla",
                   "2052,1033", "1042", "English (United States)"},
        ChoiceCase{"ListWithoutSeparators", "en_US.UTF-8", "", "", "205210331028", "1033",
                   "English (United States)"},
        ChoiceCase{"IdAcrossTheBoundaryOfTwoIds", "en_US.UTF-8", "5210", "", "205210331028",
                   "5210", "English (United States)"},
        ChoiceCase{"UnknownLocaleIsEnglish", "xx_YY", "", "", "1033", "1033",
                   "English (United States)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a language file the default ID and name stay empty, not 1033, because the defaults come
// only from the file.
TEST_F(LanguageChoice, WithoutAFileTheDefaultIsEmpty) {
  SetLocale("zh_CN.UTF-8");
  ChooseLanguage();
  EXPECT_EQ(Module().LanguageId, "");
  EXPECT_EQ(Module().LanguageName, "");
}

struct FontCase {
  const char* size;
  const char* charset;
  int expectedSize;
  // The charset expected after parsing, or 1 when the text is not accepted.
  int expectedCharset;
};

class LanguageFontValues : public LanguageChoice, public ::testing::WithParamInterface<FontCase> {};

TEST_P(LanguageFontValues, NumbersOrDefaults) {
  WriteLanguageFile(std::string("[2052]\n_FontName=Noto Sans CJK SC\n_FontSize=") +
                    GetParam().size + "\n_FontCharset=" + GetParam().charset + "\n");
  Module().LanguageId = "2052";
  ReadLanguageFont();
  EXPECT_EQ(Module().FontName, "Noto Sans CJK SC");
  EXPECT_EQ(Module().FontSize, GetParam().expectedSize);
  EXPECT_EQ(Module().FontCharset, GetParam().expectedCharset);
}

// Space around a number is trimmed (" 10 " gives 10), and a leading '+' is accepted ("+11" gives
// 11). Trailing text ("12pt"), letters, an empty value, size 0, and charsets -5 or 256 fall back
// to size 9 and charset 1; 0 and 255 are kept as charsets.
INSTANTIATE_TEST_SUITE_P(Values, LanguageFontValues,
                         ::testing::Values(FontCase{"12", "134", 12, 134},
                                           FontCase{" 10 ", "0", 10, 0},
                                           FontCase{"", "", 9, 1},
                                           FontCase{"abc", "x", 9, 1},
                                           FontCase{"12pt", "-5", 9, 1},
                                           FontCase{"0", "256", 9, 1},
                                           FontCase{"+11", "255", 11, 255}));

// ApplyLanguage against a file with two languages and the global objects in place.
class ApplyLanguageTest : public LanguageChoice {
 protected:
  void SetUp() override {
    LanguageChoice::SetUp();
    WriteLanguageFile(
        "[LanguageCollect]\nList=2052,1033\nDefaultLanguageID=1033\n"
        "[2052]\n_MSG_Title_Message=提示\n_OK=确定\n_Cancel=取消\n_FontName=Noto Sans CJK SC\n"
        "_FontSize=10\n_FontCharset=134\nLang_All_00210172_14=高级设置\n"
        "Lang_All_00210379_11=前传感器校准完成。\n"
        "[1033]\n_MSG_Title_Message=Message\n_OK=OK\n_Cancel=Cancel\n_FontName=DejaVu Sans\n"
        "_FontSize=9\n_FontCharset=0\nLang_All_00210172_14=Advanced settings\n"
        "Lang_All_00210379_11=Front sensor calibration finished.\n");
    SetLocale("en_US.UTF-8");
    // Both languages are offered, and the language loads below run in an order where each one
    // reads the ID set just before it.
    CreateGlobalsOffering({"2052", "1033"}, {"tarq-utility", "-EN"});
    Module().LanguageId = "1033";
    LoadTextTable();
    LoadCommonWords();
    ReadLanguageFont();
  }
};

TEST_F(ApplyLanguageTest, SwitchesEveryTextInOrder) {
  std::vector<std::string> seen;
  StartUpHooks().LoadMainWindowTexts = [&] {
    // The text table and the early holder already speak the new language; the common words
    // follow after the window texts.
    seen.push_back("texts:" + LookupTableText("Lang_All_00210172_14") + "|" +
                   ConstLangV()->OkText() + "|" + CommonWords().MSG_Title_Message);
  };
  StartUpHooks().ApplyLanguageFont = [&] {
    seen.push_back("font:" + Module().FontName + "|" + std::to_string(Module().FontCharset) + "|" +
                   CommonWords().MSG_Title_Message);
  };
  EXPECT_TRUE(ApplyLanguage("2052"));
  EXPECT_EQ(Module().LanguageId, "2052");
  // The first hook sees the new table text and the new OK text, but the old English title. The
  // font hook later sees the Chinese title, so the common words are reloaded between the window
  // texts and the font.
  EXPECT_EQ(seen, (std::vector<std::string>{"texts:高级设置|确定|Message",
                                            "font:Noto Sans CJK SC|134|提示"}));
  EXPECT_EQ(CommonWords().FrontLearnDone, "前传感器校准完成。");
  EXPECT_EQ(ConstLangV()->CancelText(), "取消");
  EXPECT_EQ(Module().FontSize, 10);
}

TEST_F(ApplyLanguageTest, EmptyIdChangesNothing) {
  bool called = false;
  StartUpHooks().LoadMainWindowTexts = [&] { called = true; };
  // An empty ID returns false before any hook runs, and the English state from SetUp stays in
  // place.
  EXPECT_FALSE(ApplyLanguage(""));
  EXPECT_FALSE(called);
  EXPECT_EQ(Module().LanguageId, "1033");
  EXPECT_EQ(LookupTableText("Lang_All_00210172_14"), "Advanced settings");
  EXPECT_EQ(ConstLangV()->OkText(), "OK");
}

TEST_F(ApplyLanguageTest, InterfaceLanguageListFollowsTheEditionInOrder) {
  WriteLanguageFile(
      "[1033]\nLang_All_00210181_12=Chinese (Simplified)\nLang_All_00210181_11=English\n"
      "Lang_All_00210181_19=Korean\nLang_All_00210329_11=German\nLang_All_00210330_11=Italian\n"
      "Lang_All_00210181_15=French\n");
  LoadTextTable();
  // The globals are freed and recreated, so each call below sees only the IDs offered by that
  // call.
  FreeGlobalObjects();
  CreateGlobalsOffering({"1036", "7", "2052", "1041"});
  EXPECT_EQ(BuildInterfaceLanguageList(),
            (InterfaceLanguageList{{"", ""}, {"2052", "Chinese (Simplified)"}, {"7", "German"},
                                   {"1036", "French"}}));
  FreeGlobalObjects();
  CreateGlobalsOffering({"2052", "1033", "1042", "7", "1040", "1036"});
  const auto all = BuildInterfaceLanguageList();
  std::vector<std::string> ids;
  for (const auto& entry : all) ids.push_back(entry.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"", "2052", "1033", "1042", "7", "1040", "1036"}));
  FreeGlobalObjects();
  // With nothing offered, only the leading empty entry is left.
  CreateGlobalsOffering({});
  EXPECT_EQ(BuildInterfaceLanguageList(), (InterfaceLanguageList{{"", ""}}));
}

TEST_F(ApplyLanguageTest, SetButtonStoresAndAppliesTheChosenLanguage) {
  const InterfaceLanguageList list{{"", ""}, {"2052", "简体中文"}, {"1033", "English"}};
  // Choosing index 1 stores "2052" in the system parameters and applies it at once, so the table
  // text switches to Chinese.
  EXPECT_EQ(SetToolLanguage(list, 1), "2052");
  EXPECT_EQ(IniRead(SysParamPath(), "SysPm", "ToolLang"), "2052");
  EXPECT_EQ(Module().LanguageId, "2052");
  EXPECT_EQ(LookupTableText("Lang_All_00210172_14"), "高级设置");

  // Nothing chosen, or the empty entry: an empty ID is stored and the language stays.
  EXPECT_EQ(SetToolLanguage(list, std::nullopt), "");
  EXPECT_EQ(IniRead(SysParamPath(), "SysPm", "ToolLang"), "");
  EXPECT_EQ(Module().LanguageId, "2052");
  EXPECT_EQ(SetToolLanguage(list, 0), "");
  // An index past the end is handled like the empty entry: it returns an empty ID and the applied
  // language stays.
  EXPECT_EQ(SetToolLanguage(list, 7), "");   // an index past the list chooses nothing
  EXPECT_EQ(Module().LanguageId, "2052");
}

TEST_F(ApplyLanguageTest, ReadButtonFindsTheStoredLanguageWithoutApplyingIt) {
  const InterfaceLanguageList list{{"", ""}, {"2052", "简体中文"}, {"1033", "English"}};
  WriteSysParam("SysPm", "ToolLang", "2052");
  EXPECT_EQ(ReadToolLanguage(list), std::optional<std::size_t>(1));
  // Reading only looks up the stored ID in the list; the applied language stays 1033.
  EXPECT_EQ(Module().LanguageId, "1033");
  WriteSysParam("SysPm", "ToolLang", "1040");
  // A stored ID that is not in the list gives no index, while an empty stored value matches the
  // leading empty entry at index 0.
  EXPECT_EQ(ReadToolLanguage(list), std::nullopt);
  WriteSysParam("SysPm", "ToolLang", "");
  EXPECT_EQ(ReadToolLanguage(list), std::optional<std::size_t>(0));
}

TEST_F(ApplyLanguageTest, ChooserKeepsItsSelectionByName) {
  const InterfaceLanguageList list{{"", ""}, {"2052", "简体中文"}, {"1033", "English"}};
  EXPECT_EQ(IndexOfLanguageName(list, "English"), std::optional<std::size_t>(2));
  EXPECT_EQ(IndexOfLanguageName(list, "Deutsch"), std::nullopt);
}

TEST_F(ApplyLanguageTest, StoredLanguageIsAppliedOnlyWhenListed) {
  const InterfaceLanguageList list{{"", ""}, {"2052", "简体中文"}};
  auto restart = [&](const std::string& stored) {
    FreeGlobalObjects();
    CreateGlobalsOffering({"2052"});
    // The value is written while globals exist, and the recreation afterwards is what makes it
    // take effect, since it is read only when the globals are created.
    WriteSysParam("SysPm", "ToolLang", stored);
    FreeGlobalObjects();
    CreateGlobalsOffering({"2052"});   // reads "ToolLang" once, as at start-up
    Module().LanguageId = "1033";
  };
  restart("1033");   // stored but not in the list
  // 1033 is the current language, but it is not in this list, so it is not applied and an empty ID
  // is returned.
  EXPECT_EQ(ApplyStoredLanguage(list), "");
  EXPECT_EQ(Module().LanguageId, "1033");
  restart("");
  EXPECT_EQ(ApplyStoredLanguage(list), "");
  EXPECT_EQ(Module().LanguageId, "1033");
  restart("2052");
  EXPECT_EQ(ApplyStoredLanguage(list), "2052");
  EXPECT_EQ(Module().LanguageId, "2052");
  // Applying the stored language also reloads the common words, not only the ID.
  EXPECT_EQ(CommonWords().MSG_Title_Message, "提示");
}

TEST_F(ApplyLanguageTest, OwnMessageGoesToThePrompt) {
  auto prompt = std::make_shared<RecordingPrompt>();
  SetPrompt(prompt);
  ShowOwnMessage("配置信息不一致");
  // The prompt is removed before the checks, so a failed assertion cannot leave the recorder in
  // place for later tests; the shared pointer keeps the entries readable.
  SetPrompt(nullptr);
  ASSERT_EQ(prompt->Entries().size(), 1u);
  EXPECT_EQ(prompt->Entries()[0].kind, PromptKind::OwnMessage);
  EXPECT_EQ(prompt->Entries()[0].text, "配置信息不一致");
}

}  // namespace
}  // namespace tarq
