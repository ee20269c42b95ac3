/*
 * Drives the program's start-up, message loop and shutdown through replaceable hooks and a
 * recording window system, then checks what they leave behind. RecordEveryHook swaps each start-up
 * hook for a lambda that appends its name to steps_. RunWholeProgram supplies window callbacks
 * that call RunMainWindowCreation, RunFirstShow and RunShutdown where a window system would, so
 * the order of every step can be compared as one list. Other tests run the stages one by one and
 * then inspect Module(), TarqVar(), the prompt's entries, the files written into the temporary
 * folder and the call log kept by a fake command library.
 */
#include "core/StartUp.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/BuiltInGroups.h"
#include "core/CommandLibrary.h"
#include "core/DebugLog.h"
#include "core/GlobalObjects.h"
#include "core/mdlConstLangVar.h"
#include "core/mdlConstVar.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/PlatformPaths.h"
#include "core/PrinterList.h"
#include "core/Prompt.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::ProcessSettingsScope;
using test::TempProgramFolder;

// Runs the whole program with a window system that only records, every hook recording its name.
class StartUpTest : public ::testing::Test {
 protected:
  // As in the roles tests, the recording prompt is installed first so every question and message
  // in the run is captured.
  void SetUp() override {
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
  }
  // Releasing the library singleton and dropping the log variable means a later test neither
  // reuses a loaded library nor writes into this test's log.
  void TearDown() override {
    CommandLibrary::Instance().Release();
    ::unsetenv("TARQ_FAKE_CMDS_LOG");
  }

  void RecordEveryHook() {
    auto& h = StartUpHooks();
    // rec builds a recorder for one hook name; the names are string literals, so the captured
    // pointers stay valid for the whole test.
    auto rec = [this](const char* name) { return [this, name] { steps_.push_back(name); }; };
    h.CreateFeatureObjects = rec("CreateFeatureObjects");
    h.FreeFeatureObjects = rec("FreeFeatureObjects");
    h.BuildModelGroups = rec("BuildModelGroups");
    h.CreateLayoutObjects = rec("CreateLayoutObjects");
    h.LoadLanguageLibrary = rec("LoadLanguageLibrary");
    h.SettleEarlyLanguageFile = rec("SettleEarlyLanguageFile");
    h.RegisterCatalogReader = rec("RegisterCatalogReader");
    // Three hooks also check state at the moment they run, which pins what must already have
    // happened: folders and options before the language choice, the edition's store before the
    // model list, and freed global objects before the language library is unloaded.
    h.ChooseLanguage = [this] {
      steps_.push_back("ChooseLanguage");
      // The option step has computed the folders and read the options before the choice.
      EXPECT_EQ(Module().FilesFolder, folder_.Files());
      EXPECT_TRUE(Module().ModelNameList != nullptr);
    };
    h.SettleLanguage = rec("SettleLanguage");
    h.FillModelList = [this] {
      steps_.push_back("FillModelList");
      // The edition and the store exist before the model list is filled.
      EXPECT_FALSE(TarqVar()->SysPmPath().empty());
    };
    h.LoadWindowIcon = rec("LoadWindowIcon");
    h.ShowInitialProtocol = rec("ShowInitialProtocol");
    h.ReadProtocolLists = rec("ReadProtocolLists");
    h.ReadCatalogFeatureLists = rec("ReadCatalogFeatureLists");
    h.LoadTextTable = rec("LoadTextTable");
    h.LoadCommonWords = rec("LoadCommonWords");
    h.LayoutSystemOptions = rec("LayoutSystemOptions");
    h.LoadMainWindowTexts = rec("LoadMainWindowTexts");
    h.ClearSystemInfoBoxes = rec("ClearSystemInfoBoxes");
    h.LoadPrinterList = rec("LoadPrinterList");
    h.ApplyLanguageFont = rec("ApplyLanguageFont");
    h.ApplyStoredLanguage = rec("ApplyStoredLanguage");
    h.UnloadLanguageLibrary = [this] {
      steps_.push_back("UnloadLanguageLibrary");
      // The global objects are already freed.
      EXPECT_EQ(TarqVar(), nullptr);
      EXPECT_EQ(ConstLangV(), nullptr);
    };
    h.FreeMainWindowLists = rec("FreeMainWindowLists");
  }

  // CreateWindows stands for creating the main window and running its first show, and logs the
  // printer dialog and first show steps itself, since those have no hooks. The message loop
  // returns 7 at once so RunProgram's exit code can be checked, and DestroyWindows runs the
  // shutdown.
  int RunWholeProgram(const std::vector<std::string>& args) {
    ProgramWindowSystem windows;
    windows.Initialise = [this] { steps_.push_back("InitialiseWindowSystem"); };
    windows.CreateWindows = [this, args] {
      steps_.push_back("CreateMainWindow");
      RunMainWindowCreation(args);
      steps_.push_back("CreatePrinterDialog");
      steps_.push_back("FirstShow");
      RunFirstShow();
    };
    windows.RunMessageLoop = [this] {
      steps_.push_back("MessageLoop");
      return 7;
    };
    windows.DestroyWindows = [this] {
      steps_.push_back("DestroyMainWindow");
      RunShutdown();
    };
    return RunProgram(args, windows);
  }

  // Copies the fake library into PrtDll/ under the program folder and points TARQ_FAKE_CMDS_LOG at
  // calls.log, which LibraryCalls reads back afterwards.
  void InstallCommandLibrary() {
    std::filesystem::create_directories(folder_.Program() + "PrtDll");
    std::filesystem::copy_file(FAKE_COMMANDS_LIBRARY,
                               folder_.Program() + "PrtDll/PrtCommandsDll.so");
    logPath_ = folder_.Program() + "calls.log";
    ::setenv("TARQ_FAKE_CMDS_LOG", logPath_.c_str(), 1);
  }

  // Each call is logged as a line ending in "\n", so splitting leaves one empty last piece, which
  // is dropped; an empty log gives no calls.
  std::vector<std::string> LibraryCalls() const {
    auto calls = SplitText(TempProgramFolder::Read(logPath_), "\n");
    if (!calls.empty()) calls.pop_back();
    return calls;
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::vector<std::string> steps_;
  std::string logPath_;
};

// The 7 is the stub message loop's value passed out by RunProgram. After shutdown the model list
// is freed, the log lock is gone and no prompt was shown.
TEST_F(StartUpTest, RunsEveryStepInOrder) {
  RecordEveryHook();
  EXPECT_EQ(RunWholeProgram({"tarq-utility"}), 7);
  // The language library loads during main-window creation, but the early language file and the
  // catalog reader are settled only once the first show starts. Unloading follows the main
  // window's destruction, and the feature objects are freed last.
  const std::vector<std::string> expected = {
      "InitialiseWindowSystem", "CreateFeatureObjects", "BuildModelGroups", "CreateMainWindow",
      "CreateLayoutObjects", "LoadLanguageLibrary", "CreatePrinterDialog", "FirstShow",
      "SettleEarlyLanguageFile", "RegisterCatalogReader", "ChooseLanguage", "SettleLanguage",
      "FillModelList", "LoadWindowIcon", "ShowInitialProtocol", "ReadProtocolLists",
      "ReadCatalogFeatureLists", "LoadTextTable", "LoadCommonWords", "LayoutSystemOptions",
      "LoadMainWindowTexts", "ClearSystemInfoBoxes", "LoadPrinterList", "ApplyLanguageFont",
      "ApplyStoredLanguage", "MessageLoop", "DestroyMainWindow", "UnloadLanguageLibrary",
      "FreeMainWindowLists", "FreeFeatureObjects"};
  EXPECT_EQ(steps_, expected);
  EXPECT_EQ(Module().ModelNameList, nullptr);
  EXPECT_FALSE(LogLockInitialised());
  EXPECT_TRUE(prompt_->Entries().empty());
}

// With no Option.ini, ToolType falls back to Label, which picks every Label file name. The general
// edition's store is created with an empty ToolLang key, so the stored language reads empty.
TEST_F(StartUpTest, FirstShowSetsNamesFoldersAndDefaults) {
  RunStartUpBeforeWindows({"tarq-utility"});
  RunMainWindowCreation({"tarq-utility"});
  RunFirstShow();
  const auto& state = Module();
  EXPECT_EQ(state.LanguageFileName, "UtilityForLabelLanguage.ini");
  EXPECT_EQ(state.PrinterTypeListFile, "PrinterTypeList_Label.ini");
  EXPECT_EQ(state.PrinterMapFile, "PrinterMap.ini");
  EXPECT_EQ(state.ProtocolTypeFile, "ProtocolType.ini");
  EXPECT_EQ(state.CompanyPrinterListFile, "CompanyPrinterList_Label.txt");
  EXPECT_EQ(state.ProgramFolder, folder_.Program());
  EXPECT_EQ(state.IconsFolder, folder_.Program() + "icons/");
  EXPECT_EQ(state.ToolType, "Label");  // no Option.ini
  EXPECT_EQ(state.OemCo, "");
  EXPECT_EQ(state.ScratchImagePath, folder_.Program() + "CBT.bmp");
  EXPECT_EQ(state.ProtocolCode, 1);
  EXPECT_EQ(state.SetkeyGroupByte, 1);
  // The general edition keeps its store in the fallback folder.
  EXPECT_EQ(TarqVar()->SysPmPath(), folder_.AppData() + "TarqUtility/PrtConfig_SysPm.ini");
  EXPECT_EQ(TempProgramFolder::Read(TarqVar()->SysPmPath()), "[SysPm]\r\nToolLang=\r\n");
  EXPECT_EQ(TarqVar()->StoredLanguageId(), "");
  RunShutdown();
  // RunAfterMessageLoop follows RunShutdown, in the same order RunProgram uses around the message
  // loop.
  RunAfterMessageLoop();
}

// An installed program folder is read-only (decided through an injected check: tests may run as
// root, whom folder permissions do not stop).
class ReadOnlyProgramFolder {
 public:
  // While this object lives, a folder counts as writable only if it exists and is not the given
  // one. The comparison is against WithTrailingSlash(f), so the folder passed in must carry its
  // trailing slash. The destructor restores the default check, and copying is deleted so the check
  // is cleared exactly once.
  explicit ReadOnlyProgramFolder(std::string folder) : folder_(std::move(folder)) {
    SetFolderWritableCheck([this](const std::string& f) {
      return FolderExists(f) && WithTrailingSlash(f) != folder_;
    });
  }
  ~ReadOnlyProgramFolder() { SetFolderWritableCheck(nullptr); }
  ReadOnlyProgramFolder(const ReadOnlyProgramFolder&) = delete;
  ReadOnlyProgramFolder& operator=(const ReadOnlyProgramFolder&) = delete;

 private:
  std::string folder_;
};

// With a read-only program folder the catalog is still read where it was shipped. The scratch
// image, identity folder and printer list move under the user data folder, and the shipped list is
// copied there without any prompt.
TEST_F(StartUpTest, FirstShowOfAnInstalledProgramWritesIntoTheUserDataFolder) {
  TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", "Shipped|USB|USB||\r\n");
  ReadOnlyProgramFolder readOnly(folder_.Program());
  RunStartUpBeforeWindows({"tarq-utility"});
  RunMainWindowCreation({"tarq-utility"});
  RunFirstShow();
  const std::string user = folder_.AppData() + "TarqUtility/";
  const auto& state = Module();
  EXPECT_EQ(state.ProgramFolder, folder_.Program());
  EXPECT_EQ(state.FilesFolder, folder_.Files());  // the catalog is read where it was shipped
  EXPECT_EQ(state.ScratchImagePath, user + "CBT.bmp");
  EXPECT_EQ(IdentityNames().Folder, user + "PgmOrCdr/");
  EXPECT_EQ(PrinterListPath(), user + "files/PrinterList.txt");
  EXPECT_EQ(TempProgramFolder::Read(user + "files/PrinterList.txt"), "Shipped|USB|USB||\r\n");
  EXPECT_TRUE(prompt_->Entries().empty());
  RunShutdown();
  RunAfterMessageLoop();
}

// A writable program folder keeps every file in place, and no files/ folder appears under the user
// data folder.
TEST_F(StartUpTest, FirstShowOfAWritableProgramFolderKeepsItsFilesThere) {
  TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", "Shipped|USB|USB||\r\n");
  RunStartUpBeforeWindows({"tarq-utility"});
  RunMainWindowCreation({"tarq-utility"});
  RunFirstShow();
  EXPECT_EQ(Module().ScratchImagePath, folder_.Program() + "CBT.bmp");
  EXPECT_EQ(IdentityNames().Folder, folder_.Program() + "PgmOrCdr/");
  EXPECT_EQ(PrinterListPath(), folder_.Files() + "PrinterList.txt");
  EXPECT_FALSE(std::filesystem::exists(folder_.AppData() + "TarqUtility/files"));
  RunShutdown();
  RunAfterMessageLoop();
}

// The copy cannot happen because a file sits where the files/ folder would go. The result is one
// error whose text names the shipped list's path, and the shipped file is left unchanged.
TEST_F(StartUpTest, AShippedListThatCannotBeCopiedIsShownAndKept) {
  TempProgramFolder::Write(folder_.Files() + "PrinterList.txt", "Shipped|USB|USB||\r\n");
  // A file where the user's files/ folder should be.
  TempProgramFolder::Write(folder_.AppData() + "TarqUtility/files", "not a folder");
  ReadOnlyProgramFolder readOnly(folder_.Program());
  RunStartUpBeforeWindows({"tarq-utility"});
  RunMainWindowCreation({"tarq-utility"});
  RunFirstShow();
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].kind, PromptKind::Error);
  EXPECT_NE(prompt_->Entries()[0].text.find(folder_.Files() + "PrinterList.txt"), std::string::npos);
  EXPECT_EQ(TempProgramFolder::Read(folder_.Files() + "PrinterList.txt"), "Shipped|USB|USB||\r\n");
  RunShutdown();
  RunAfterMessageLoop();
}

// ToolLang is added at the end of the existing [SysPm] section, before the next section header;
// the comment line and the other keys and sections stay as written. RunMainWindowCreation is
// skipped here, but RunFirstShow still settles the store.
TEST_F(StartUpTest, StoreWithoutToolLangGainsTheKeyAndKeepsTheRest) {
  const std::string store = folder_.AppData() + "TarqUtility/PrtConfig_SysPm.ini";
  TempProgramFolder::Write(store, "; mine\r\n[SysPm]\r\nOther=1\r\n[Else]\r\nx=y\r\n");
  RunStartUpBeforeWindows({"tarq-utility"});
  RunFirstShow();
  EXPECT_EQ(TempProgramFolder::Read(store),
            "; mine\r\n[SysPm]\r\nOther=1\r\nToolLang=\r\n[Else]\r\nx=y\r\n");
  EXPECT_EQ(TarqVar()->StoredLanguageId(), "");
  RunShutdown();
}

// A stored ToolLang of 1033 is read at first show and handed out by StoredLanguageId.
TEST_F(StartUpTest, StoredLanguageIsReadOnce) {
  TempProgramFolder::Write(folder_.AppData() + "TarqUtility/PrtConfig_SysPm.ini",
                           "[SysPm]\r\nToolLang=1033\r\n");
  RunStartUpBeforeWindows({"tarq-utility"});
  RunFirstShow();
  EXPECT_EQ(TarqVar()->StoredLanguageId(), "1033");
  RunShutdown();
}

// The edition factory receives ToolType and OemCo as read from Option.ini, and the folder its
// edition returns decides where the store file is created. The factory is process-wide, so it is
// cleared at the end.
TEST_F(StartUpTest, EditionFolderHoldsTheStore) {
  class Edition : public TEditionObject {
   public:
    explicit Edition(std::string folder) : folder_(std::move(folder)) {}
    std::string UserDataFolder() const override { return folder_; }
    std::string folder_;
  };
  std::string seenToolType, seenOemCo;
  TempProgramFolder::Write(folder_.Files() + "Option.ini",
                           "[Option]\r\nToolType=Label\r\nOemCo=Label_Channel\r\n");
  TTarqVar::SetEditionFactory([&](const std::string& toolType, const std::string& oemCo) {
    seenToolType = toolType;
    seenOemCo = oemCo;
    return std::make_unique<Edition>(folder_.AppData() + "AB12345CDE/OcUserData");
  });
  RunStartUpBeforeWindows({"tarq-utility"});
  RunFirstShow();
  EXPECT_EQ(seenToolType, "Label");
  EXPECT_EQ(seenOemCo, "Label_Channel");
  EXPECT_EQ(TarqVar()->SysPmPath(), folder_.AppData() + "AB12345CDE/OcUserData/PrtConfig_SysPm.ini");
  EXPECT_TRUE(std::filesystem::exists(TarqVar()->SysPmPath()));
  RunShutdown();
  TTarqVar::SetEditionFactory(nullptr);
}

// Both markers plus two cancelled answers turn debug mode on. The fake library's log then shows
// the hand-over in a fixed order: initialisation, the debug flag, the base debug path, the log
// file, tool type and OEM, the readiness handshake, and CmdsUnInit at shutdown.
TEST_F(StartUpTest, CommandLibraryGetsTheDebugHandOverInOrder) {
  InstallCommandLibrary();
  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  TempProgramFolder::Write(folder_.Files() + "Option.ini", "[Option]\r\nOemCo=Label_Zephal\r\n");
  prompt_->QueueAnswer(false);
  prompt_->QueueAnswer(false);
  RunWholeProgram({"tarq-utility"});
  // A fixed folder under folder_.Drive(), which the debug run creates and passes as the base debug
  // path.
  const std::string logFolder =
      folder_.Drive() + "xx20190807083000/Base_Label_20200117_160501/Log/DebugLog/";
  const auto calls = LibraryCalls();
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[0], "CmdsInit");
  EXPECT_EQ(calls[1], "Cmds_SetIsDebug|1");
  EXPECT_EQ(calls[2], "Cmds_SetBaseDbgPath|" + logFolder);
  // The log file's name is not fixed, so only its folder is compared: everything up to and
  // including the last slash.
  EXPECT_EQ(calls[3].substr(0, calls[3].rfind('/') + 1), "Cmds_SetLogFile|" + logFolder);
  EXPECT_EQ(calls[4], "Cmds_SetToolType|Label");
  EXPECT_EQ(calls[5], "Cmds_SetOemCo|Label_Zephal");
  EXPECT_EQ(calls[6], "Cmds_TrySetAppToReady");
  EXPECT_EQ(calls[7], "Cmds_GetAppIsReady");
  EXPECT_EQ(calls[8], "CmdsUnInit");
  // The handshake's answer is stored in the module state as 1.
  EXPECT_EQ(Module().AppIsReady, 1);
  // The debug log holds the creation lines and the option lines.
  const std::string log = TempProgramFolder::Read(DebugLogFile());
  EXPECT_NE(log.find(":\r\n"), std::string::npos);
  EXPECT_NE(log.find(":运行时间:"), std::string::npos);
  EXPECT_NE(log.find(":ToolType:Label\r\n"), std::string::npos);
  EXPECT_NE(log.find(":OemCo:Label_Zephal\r\n"), std::string::npos);
  // Debug mode chose Traditional Chinese at creation.
  EXPECT_EQ(Module().LanguageId, "1028");
}

// Without debug mode the library gets 0 and a fixed placeholder path, and no debug folder is
// created on the drive.
TEST_F(StartUpTest, WithoutDebugModeTheLibraryHearsZeroAndThePlaceholder) {
  InstallCommandLibrary();
  RunWholeProgram({"tarq-utility"});
  const auto calls = LibraryCalls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[1], "Cmds_SetIsDebug|0");
  EXPECT_EQ(calls[2], "Cmds_SetBaseDbgPath|x/x\\xLog/DebugLog/");
  EXPECT_FALSE(std::filesystem::exists(folder_.Drive() + "xx20190807083000"));
}

// -KR directly after the program name selects language 1042. A switch in a later position is
// ignored, leaving LanguageId empty after ResetModuleState; this second run skips
// RunStartUpBeforeWindows.
TEST_F(StartUpTest, CommandLineLanguageSwitchIsTheFirstArgumentOnly) {
  RunStartUpBeforeWindows({"tarq-utility", "-KR"});
  RunMainWindowCreation({"tarq-utility", "-KR"});
  EXPECT_EQ(Module().LanguageId, "1042");
  ResetModuleState();
  RunMainWindowCreation({"tarq-utility", "-x", "-EN"});
  EXPECT_EQ(Module().LanguageId, "");
  RunShutdown();
}

// One map-check row. creationResult is what the creation hook returns, withLibrary installs the
// fake command library, and expectMessage asks for exactly one Information prompt.
struct MapCheckCase {
  const char* name;
  const char* mapFile;    // nullptr: no file
  int creationResult;
  bool withLibrary;
  const char* expectedCreatedName;  // nullptr: not created
  bool expectMessage;
};

class MapFileCheck : public StartUpTest, public ::testing::WithParamInterface<MapCheckCase> {};

// A printer is created only when the [Map] section holds a value of exactly M05. The section
// header's case does not matter ("[map]" counts), but the value's case does. A nonzero result,
// such as 5, shows one message, and with the fake library the name reaching the hook becomes
// M05-T.
TEST_P(MapFileCheck, CreatesTheTsplPrinterOnceForM05) {
  const MapCheckCase& c = GetParam();
  if (c.mapFile != nullptr) TempProgramFolder::Write(folder_.Files() + "PrinterMap.ini", c.mapFile);
  if (c.withLibrary) InstallCommandLibrary();
  std::vector<std::string> created;
  StartUpHooks().CreateTsplPrinterOnce = [&](const std::string& name) {
    created.push_back(name);
    return c.creationResult;
  };
  RunWholeProgram({"tarq-utility"});
  if (c.expectedCreatedName == nullptr) {
    EXPECT_TRUE(created.empty());
  } else {
    EXPECT_EQ(created, std::vector<std::string>{c.expectedCreatedName});
  }
  const auto& entries = prompt_->Entries();
  if (c.expectMessage) {
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, PromptKind::Information);
    EXPECT_EQ(entries[0].text, "TSPL ERR(CRT ERR)(ERRNO:20200628_101601)");
  } else {
    EXPECT_TRUE(entries.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MapFileCheck,
    ::testing::Values(
        MapCheckCase{"NoFile", nullptr, 3, false, nullptr, false},
        MapCheckCase{"NoM05", "[Map]\r\nDesk=M01\r\n", 3, false, nullptr, false},
        MapCheckCase{"LowerCaseDoesNotCount", "[Map]\r\nDesk=m05\r\n", 3, false, nullptr, false},
        MapCheckCase{"M05InOtherSection", "[Other]\r\nDesk=M05\r\n", 3, false, nullptr, false},
        MapCheckCase{"CreatedFine", "[map]\r\nA=M01\r\nB=M05\r\n", 0, false, "M05", false},
        MapCheckCase{"CreationFails", "[Map]\r\nB=M05\r\n", 5, false, "M05", true},
        MapCheckCase{"LibraryTransformsName", "[Map]\r\nB=M05\r\n", 0, true, "M05-T", false}),
    [](const auto& info) { return std::string(info.param.name); });

// An exception from the creation hook is caught. Without debug mode nothing is shown. In the
// second, debug run the message comes after the two start-up questions. Clear only drops the first
// run's entries; the answers queued just before it still serve the second run.
TEST_F(StartUpTest, MapCheckErrorIsSwallowedAndShownOnlyInDebugMode) {
  TempProgramFolder::Write(folder_.Files() + "PrinterMap.ini", "[Map]\r\nB=M05\r\n");
  StartUpHooks().CreateTsplPrinterOnce = [](const std::string&) -> int {
    throw std::runtime_error("library failure");
  };
  RunWholeProgram({"tarq-utility"});
  EXPECT_TRUE(prompt_->Entries().empty());

  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  prompt_->QueueAnswer(false);
  prompt_->QueueAnswer(false);
  prompt_->Clear();
  RunWholeProgram({"tarq-utility"});
  ASSERT_EQ(prompt_->Entries().size(), 3u);  // the two start-up questions, then the message
  EXPECT_EQ(prompt_->Entries()[2].text, "ERRNO:20200628_090601");
}

// With this OemCo the catalog's keys are compared with the built-in groups. IsbtnSetArabic and
// M26_ParameterSetting match, IsbtnDownloadImages differs (",X," against ",B2,") and
// M27_ParameterSetting is missing from the file, giving exactly two messages in this order.
TEST_F(StartUpTest, BravikEditionReportsEachCatalogKeyThatDiffers) {
  TempProgramFolder::Write(folder_.Files() + "Option.ini",
                           "[Option]\r\nToolType=Mobile\r\nOemCo=Mobile_Bravik\r\n");
  TempProgramFolder::Write(folder_.Files() + "PrinterTypeList_Label.ini",
                           "[ParameterSet]\r\nIsbtnSetArabic=,B1,\r\nIsbtnDownloadImages=,X,\r\n"
                           "M26_ParameterSetting=,B26,\r\n");
  SetBuiltInGroupSource([](std::string_view group) -> std::string {
    if (group == "IsbtnSetArabic") return ",B1,";
    if (group == "IsbtnDownloadImages") return ",B2,";
    if (group == "M26_ParameterSetting") return ",B26,";
    if (group == "M27_ParameterSetting") return ",B27,";
    return {};
  });
  RunWholeProgram({"tarq-utility"});
  std::vector<std::string> messages;
  for (const auto& entry : prompt_->Entries()) {
    if (entry.kind == PromptKind::OwnMessage) messages.push_back(entry.text);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"配置信息不一致:图片下载(ERRNO:20191101_102602)",
                                                "配置信息不一致:参数设置(ERRNO:20191101_104401)"}));
}

// Another OemCo skips the comparison entirely, even though every built-in group differs from the
// catalog.
TEST_F(StartUpTest, OtherEditionsDoNotCompare) {
  TempProgramFolder::Write(folder_.Files() + "Option.ini",
                           "[Option]\r\nToolType=Mobile\r\nOemCo=Mobile_Printer\r\n");
  SetBuiltInGroupSource([](std::string_view) { return std::string(",B,"); });
  RunWholeProgram({"tarq-utility"});
  EXPECT_TRUE(prompt_->Entries().empty());
}

// Debug mode is on so the debug log exists. With the settings folder blocked by a file, the stored
// language is empty, writes return false and reads are empty. Matching find and rfind show the
// failure is logged exactly once, even after SettleEditionAndStore runs again.
TEST_F(StartUpTest, UncreatableSettingsFolderLeavesWritesWithoutEffectAndIsLoggedOnce) {
  folder_.CreateDebugMarker();
  folder_.CreateSecondDebugMarker();
  prompt_->QueueAnswer(false);
  prompt_->QueueAnswer(false);
  // A file where the folder should be: the folder can never be created.
  TempProgramFolder::Write(folder_.AppData() + "TarqUtility", "not a folder");
  RunStartUpBeforeWindows({"tarq-utility"});
  RunFirstShow();
  EXPECT_EQ(TarqVar()->StoredLanguageId(), "");
  EXPECT_FALSE(WriteSysParam("SysPm", "ToolLang", "1033"));
  EXPECT_EQ(ReadSysParam("SysPm", "ToolLang"), "");
  TarqVar()->SettleEditionAndStore();  // a second attempt is not logged again
  const std::string log = TempProgramFolder::Read(DebugLogFile());
  const std::string report = "Cannot create the settings folder";
  ASSERT_NE(log.find(report), std::string::npos);
  EXPECT_EQ(log.find(report), log.rfind(report));
  RunShutdown();
}

// Before any window exists, the global objects already hold the options path, the option values
// and the language file name that follows from the Mobile tool type; FreeGlobalObjects sets
// TarqVar() back to null.
TEST_F(StartUpTest, GlobalObjectsHoldTheirValues) {
  TempProgramFolder::Write(folder_.Files() + "Option.ini",
                           "[Option]\r\nToolType=Mobile\r\nOemCo=Mobile_Printer\r\n");
  RunStartUpBeforeWindows({"tarq-utility"});
  EXPECT_EQ(TarqVar()->OptionPath(), folder_.Files() + "Option.ini");
  EXPECT_EQ(TarqVar()->ToolType(), "Mobile");
  EXPECT_EQ(TarqVar()->OemCo(), "Mobile_Printer");
  EXPECT_EQ(ConstLangV()->LanguageFileName(), "UtilityForMobileLanguage.ini");
  EXPECT_NE(ConstVar(), nullptr);
  EXPECT_NE(GlobalVar(), nullptr);
  FreeGlobalObjects();
  EXPECT_EQ(TarqVar(), nullptr);
}

}  // namespace
}  // namespace tarq
