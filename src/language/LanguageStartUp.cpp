/*
 * Connects the language module to start-up by storing lambdas in StartUpHooks. Installing runs
 * nothing but the ReadCatalog rule registration; the start-up code calls the hooks later.
 * SettleLanguage uses the LanguageId that ChooseLanguage has set. UnloadLanguageLibrary calls
 * LangUnInit before Release, while the library's entry point can still be found.
 */
#include "language/LanguageStartUp.h"

#include "core/mdlConstLangVar.h"
#include "core/mdlGlobalVar.h"
#include "core/PlatformPaths.h"
#include "core/StartUp.h"
#include "language/CommonWords.h"
#include "language/LanguageChoice.h"
#include "language/LanguageLibrary.h"
#include "language/LanguageRules.h"
#include "language/TextTable.h"

namespace tarq {

void InstallLanguageHooks() {
  InstallLanguageFileRules();
  auto& hooks = StartUpHooks();
  hooks.LoadLanguageLibrary = [] {
    LanguageLibrary& library = LanguageLibrary::Instance();
    // Load's result is ignored; when the file is absent, LangInit simply finds no entry point and
    // does nothing.
    library.Load(ProgramFolderPath());
    library.LangInit();
  };
  hooks.SettleEarlyLanguageFile = [] {
    if (ConstLangV() != nullptr) ConstLangV()->SettleLanguageFile();
  };
  hooks.ChooseLanguage = [] { ChooseLanguage(); };
  hooks.SettleLanguage = [] {
    const auto& state = Module();
    LanguageLibrary& library = LanguageLibrary::Instance();
    library.SetLanguageId(state.LanguageId);
    const std::string path = state.FilesFolder + state.LanguageFileName;
    // The full path is passed only when the file exists, so the library otherwise keeps whatever
    // file it had.
    if (FileExists(path)) library.SetLanguageFileFullName(path);
  };
  hooks.LoadTextTable = [] { LoadTextTable(); };
  hooks.LoadCommonWords = [] {
    LoadCommonWords();
    // Follows LoadCommonWords so the font values come from the same language the words were just
    // read from.
    ReadLanguageFont();
  };
  hooks.ApplyStoredLanguage = [] { ApplyStoredLanguage(BuildInterfaceLanguageList()); };
  hooks.UnloadLanguageLibrary = [] {
    LanguageLibrary& library = LanguageLibrary::Instance();
    library.LangUnInit();
    library.Release();
  };
}

}  // namespace tarq
