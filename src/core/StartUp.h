// The program's start-up and shutdown, in one place and in their order.
//
// Steps that belong to other modules (language, catalog, device, the window toolkit) are hooks
// those modules fill through StartUpHooks(); an empty hook does nothing. The sequence itself
// lives in StartUp.cpp so the order can be read top to bottom.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarq {

struct StartUpHookTable {
  // Early start-up, its last step: the global feature object and the feature assigner.
  std::function<void()> CreateFeatureObjects;
  // After the message loop: frees them again.
  std::function<void()> FreeFeatureObjects;
  // The built-in model groups, built once before the main window is created.
  std::function<void()> BuildModelGroups;

  // Main window creation.
  std::function<void()> CreateLayoutObjects;       // the window's layout objects
  std::function<void()> LoadLanguageLibrary;       // load "PrtDll/PrtLangDll.so", "LangInit"

  // First show of the main window.
  std::function<void()> SettleEarlyLanguageFile;   // the early holder's language file
  std::function<void()> RegisterCatalogReader;     // catalog units read through ReadCatalog
  std::function<void()> ChooseLanguage;            // the start-up language choice
  std::function<void()> SettleLanguage;            // early holder + language library hand-over
  std::function<void()> FillModelList;             // ModelNameList from the edition
  std::function<void()> LoadWindowIcon;            // "icons/icon.ico"
  std::function<void()> ShowInitialProtocol;       // protocol box: name + ",InitProtocolType"
  std::function<void()> ReadProtocolLists;
  std::function<void()> ReadCatalogFeatureLists;
  std::function<void()> LoadTextTable;
  std::function<void()> LoadCommonWords;
  std::function<void()> LayoutSystemOptions;
  std::function<void()> LoadMainWindowTexts;
  std::function<void()> ClearSystemInfoBoxes;      // read-only and emptied
  std::function<void()> LoadPrinterList;           // list shown; delete enabled for > 1 printer
  std::function<void()> ApplyLanguageFont;
  std::function<void()> ApplyStoredLanguage;       // "ToolLang" selected and applied when listed
  // Creates the TSPL library printer for a map name and destroys it again; the creation result.
  std::function<int(const std::string& mapName)> CreateTsplPrinterOnce;

  // Shutdown.
  std::function<void()> UnloadLanguageLibrary;     // "LangUnInit", release
  std::function<void()> FreeMainWindowLists;
};

// The one hook table of the program.
StartUpHookTable& StartUpHooks();
// Clears every hook (tests).
void ResetStartUpHooks();

// The window-toolkit side of the program run.
struct ProgramWindowSystem {
  std::function<void()> Initialise;            // step 2
  std::function<void()> CreateWindows;         // step 5: main window first (its creation runs
                                               // RunMainWindowCreation), then the printer dialog
  std::function<int()> RunMessageLoop;         // step 6
  std::function<void()> DestroyWindows;        // main window destruction runs RunShutdown
};

// The whole run, steps 1 to 7. Returns the message loop's result.
int RunProgram(const std::vector<std::string>& args, const ProgramWindowSystem& windows);

// Step 1: initial values of the global unit, label build.
void InitialiseGlobalUnit();
// Steps 3 and 4 (with the model groups before the main window).
void RunStartUpBeforeWindows(const std::vector<std::string>& args);
// Step 8: main window creation, before it is shown.
void RunMainWindowCreation(const std::vector<std::string>& args);
// Step 9: the main window's first show.
void RunFirstShow();
// Main window destruction.
void RunShutdown();
// Step 7: after the message loop.
void RunAfterMessageLoop();

// Messages of the start-up.
inline constexpr const char* kMapCheckProblem = "TSPL ERR(CRT ERR)";
inline constexpr const char* kMapCheckErrno = "(ERRNO:20200628_101601)";
inline constexpr const char* kMapCheckFailedErrno = "ERRNO:20200628_090601";

}  // namespace tarq
