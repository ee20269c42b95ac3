/*
 * Runs the program's start-up and shutdown in order. RunProgram performs steps 1 to 7, and the
 * window system's callbacks call RunMainWindowCreation, RunFirstShow and RunShutdown at the
 * matching points. Steps owned by other modules come from the single file-scope hook table; Run
 * skips any hook left empty. Every step reads or fills the shared Module() state and the
 * CommandLibrary singleton, so the order matters. For example, RunFirstShow must set the file
 * names and FilesFolder before any ReadCatalog call, because ReadCatalog builds its path from
 * them.
 */
#include "core/StartUp.h"

#include <exception>
#include <memory>

#include "core/BuiltInGroups.h"
#include "core/CommandLibrary.h"
#include "core/DebugLog.h"
#include "core/GlobalObjects.h"
#include "core/IniFile.h"
#include "core/mdlConstLangVar.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/MessageBoxes.h"
#include "core/PlatformPaths.h"
#include "core/Prompt.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "core/SystemLanguage.h"
#include "core/WaitClock.h"

namespace tarq {

namespace {

// The single hook table; modules fill it through StartUpHooks() before the steps that call the
// hooks run.
StartUpHookTable gHooks;

void Run(const std::function<void()>& hook) {
  if (hook) hook();
}

// The configuration messages of the "Mobile_Bravik" edition: a catalog key whose value differs
// from the built-in list of the same name.
void CheckBravikConsistency() {
  // Other editions skip the checks. OemCo is only set in the option step of RunFirstShow, so this
  // must run after it.
  if (Module().OemCo != "Mobile_Bravik") return;
  struct Check {
    const char* key;
    const char* message;
  };
  static constexpr Check kChecks[] = {
      {"IsbtnSetArabic", "配置信息不一致:设置阿拉伯字符变形(ERRNO:20191101_102601)"},
      {"IsbtnDownloadImages", "配置信息不一致:图片下载(ERRNO:20191101_102602)"},
      {"M26_ParameterSetting", "配置信息不一致:参数设置(ERRNO:20191101_103801)"},
      {"M27_ParameterSetting", "配置信息不一致:参数设置(ERRNO:20191101_104401)"},
  };
  for (const auto& check : kChecks) {
    const std::string fileValue =
        ReadCatalog(Module().PrinterTypeListFile, "ParameterSet", check.key);
    // Each key is checked on its own, so several mismatches show several messages in turn.
    if (fileValue != BuiltInGroupText(check.key)) Prompt().OwnMessage(check.message);
  }
}

// The map-file library check: a "Map" value of exactly M05 makes the TSPL library create and
// destroy a printer once; a failed creation is reported.
void RunMapFileLibraryCheck() {
  try {
    const std::string mapFile = Module().FilesFolder + Module().PrinterMapFile;
    if (!FileExists(mapFile)) return;
    bool listed = false;
    // The keys are ignored. Any entry whose value is exactly "M05" (case-sensitive) enables the
    // check, however many entries match.
    for (const auto& [key, value] : IniLoad(mapFile).SectionEntries("Map")) {
      if (value == "M05") listed = true;
    }
    if (!listed) return;
    std::string mapName = "M05";
    // When the library returns no transformed name, "M05" is passed on unchanged.
    if (auto transformed = CommandLibrary::Instance().TransformPrtMapModel(mapName)) {
      mapName = *transformed;
    }
    // With no hook installed the result is 0, which counts as success, so no message is shown.
    const int result = gHooks.CreateTsplPrinterOnce ? gHooks.CreateTsplPrinterOnce(mapName) : 0;
    if (result != 0) {
      Prompt().Information(LookupText("_MSG_Title_Message"),
                           std::string(kMapCheckProblem) + kMapCheckErrno);
    }
  } catch (const std::exception&) {
    // Any exception ends the check quietly; only debug mode shows the failure.
    if (IsDebugMode()) Prompt().Information(LookupText("_MSG_Title_Message"), kMapCheckFailedErrno);
  }
}

}  // namespace

StartUpHookTable& StartUpHooks() { return gHooks; }
// Every member becomes an empty std::function, so later Run calls on the table do nothing.
void ResetStartUpHooks() { gHooks = StartUpHookTable{}; }

void InitialiseGlobalUnit() {
  ResetModuleState();  // line break, SetkeyGroupByte 1, IsDebug false, the two edit colours
  Module().Build = BuildKind::Label;
}

void RunStartUpBeforeWindows(const std::vector<std::string>& args) {
  // Step 3: the early start-up; its last step creates the feature object and assigner.
  RunEarlyStartUp(args);
  Run(gHooks.CreateFeatureObjects);
  Run(gHooks.BuildModelGroups);
  // Step 4: the global objects.
  CreateGlobalObjects(args);
}

int RunProgram(const std::vector<std::string>& args, const ProgramWindowSystem& windows) {
  InitialiseGlobalUnit();                  // 1
  Run(windows.Initialise);                 // 2
  RunStartUpBeforeWindows(args);           // 3, 4
  Run(windows.CreateWindows);              // 5 (main window creation: step 8)
  // Without a message loop the program returns 0. DestroyWindows, and with it RunShutdown, runs
  // before RunAfterMessageLoop frees the feature objects.
  const int result = windows.RunMessageLoop ? windows.RunMessageLoop() : 0;  // 6
  Run(windows.DestroyWindows);             // main window destruction: shutdown
  RunAfterMessageLoop();                   // 7
  return result;
}

void RunMainWindowCreation(const std::vector<std::string>& args) {
  auto& state = Module();
  Run(gHooks.CreateLayoutObjects);                                    // 8.1
  // The lock is created only once here. Both RunShutdown and RunAfterMessageLoop release it.
  if (!LogLockInitialised()) InitLogLock();                           // 8.2
  WriteDebugLog("");                                                  // 8.3
  WriteDebugLog("运行时间:" + FormatTime(Now(), "yyyy-mm-dd hh:nn:ss-zzz"));
  Run(gHooks.LoadLanguageLibrary);                                    // 8.4
  CommandLibrary::Instance().Load(ProgramFolderPath());               // 8.5
  CommandLibrary::Instance().CmdsInit();
  // Only the first argument after the program path is read. An unrecognised switch leaves the
  // current LanguageId unchanged.
  if (args.size() > 1) {                                              // 8.6
    const std::string id = LanguageIdOfSwitch(args[1]);
    if (!id.empty()) state.LanguageId = id;
  }
  // Debug mode overrides any switch: "-CN" first sets 2052, and this line then replaces it with
  // 1028.
  if (IsDebugMode()) state.LanguageId = "1028";                       // 8.7
}

namespace {

// An installed (read-only) program folder: the program's own files go to the user data folder,
// which a user's first start fills with the shipped defaults. A failed copy is shown; the shipped
// file stays as it is.
void SetUpUserDataFolder(const ModuleState& state) {
  // All failures are joined into one text that is logged and shown. Start-up then continues with
  // whatever was copied.
  const UserDataSetUp setUp = SetUpUserData(state.ProgramFolder);
  for (const std::string& path : setUp.copied) WriteDebugLog("Copied the shipped file to " + path);
  if (setUp.failures.empty()) return;
  std::string text = "The user data folder could not be set up completely:";
  for (const std::string& line : setUp.failures) text += "\n" + line;
  WriteDebugLog(text);
  ErrorBox(text);
}

}  // namespace

void RunFirstShow() {
  auto& state = Module();
  auto& library = CommandLibrary::Instance();

  // 9.1
  state.LanguageFileName = std::string(kLabelLanguageFile);
  Run(gHooks.SettleEarlyLanguageFile);
  // 9.2
  state.PrinterTypeListFile = "PrinterTypeList_Label.ini";
  state.PrinterMapFile = "PrinterMap.ini";
  state.ProtocolTypeFile = "ProtocolType.ini";
  state.CompanyPrinterListFile = "CompanyPrinterList_Label.txt";
  Run(gHooks.RegisterCatalogReader);
  // 9.3 the option step
  state.ProgramFolder = ProgramFolderPath();
  state.FilesFolder = state.ProgramFolder + "files/";
  state.IconsFolder = state.ProgramFolder + "icons/";
  SetUpUserDataFolder(state);
  state.ToolType = ReadCatalog(kOptionFile, "Option", "ToolType");
  // A missing or empty ToolType falls back to "Label".
  if (state.ToolType.empty()) state.ToolType = "Label";
  state.OemCo = ReadCatalog(kOptionFile, "Option", "OemCo");
  WriteDebugLog("ToolType:" + state.ToolType);
  WriteDebugLog("OemCo:" + state.OemCo);
  // A fresh, empty list for the FillModelList hook; RunShutdown frees it.
  state.ModelNameList = std::make_unique<std::vector<std::string>>();
  Run(gHooks.ChooseLanguage);
  state.ScratchImagePath = WritableFolderFor(state.ProgramFolder) + "CBT.bmp";
  // 9.4
  if (TarqVar() != nullptr) TarqVar()->FtnVar()->Build();
  // 9.5
  if (ConstLangV() != nullptr) ConstLangV()->Settle(state.ProgramFolder, state.LanguageId);
  Run(gHooks.SettleLanguage);
  // 9.6
  if (TarqVar() != nullptr) TarqVar()->SettleEditionAndStore();
  // 9.7
  Run(gHooks.FillModelList);
  // Runs here because it needs both OemCo and PrinterTypeListFile, which are set above.
  CheckBravikConsistency();
  // 9.8
  Run(gHooks.LoadWindowIcon);
  // 9.9
  state.ProtocolCode = 1;
  Run(gHooks.ShowInitialProtocol);
  // 9.10
  Run(gHooks.ReadProtocolLists);
  Run(gHooks.ReadCatalogFeatureLists);
  Run(gHooks.LoadTextTable);
  Run(gHooks.LoadCommonWords);
  Run(gHooks.LayoutSystemOptions);
  Run(gHooks.LoadMainWindowTexts);
  // 9.11 debug settings and library hand-over
  library.SetIsDebug(IsDebugMode());
  library.SetBaseDbgPath(DebugLogFolder());
  library.SetLogFile(DebugLogFile());
  library.SetToolType(state.ToolType);
  library.SetOemCo(state.OemCo);
  library.TrySetAppToReady();
  state.AppIsReady = library.GetAppIsReady();
  Run(gHooks.ClearSystemInfoBoxes);
  // 9.12
  Run(gHooks.LoadPrinterList);
  // 9.13
  Run(gHooks.ApplyLanguageFont);
  // 9.14
  Run(gHooks.ApplyStoredLanguage);
  // 9.15
  RunMapFileLibraryCheck();
}

void RunShutdown() {
  // The global objects go first, then the language and command libraries, then the log lock; the
  // model list and the window lists are freed last.
  FreeGlobalObjects();  // TTarqVar, TGlobalVar, TConstLangV, TConstVar
  Run(gHooks.UnloadLanguageLibrary);
  CommandLibrary::Instance().CmdsUnInit();
  CommandLibrary::Instance().Release();
  ReleaseLogLock();
  Module().ModelNameList.reset();
  Run(gHooks.FreeMainWindowLists);
}

void RunAfterMessageLoop() {
  // Runs after main window destruction, so it frees the feature objects after RunShutdown has
  // freed the global objects.
  Run(gHooks.FreeFeatureObjects);
  ReleaseLogLock();
}

}  // namespace tarq
