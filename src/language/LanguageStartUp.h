// The language module's part of the start-up: main() calls InstallLanguageHooks once before the
// program runs.
#pragma once

namespace tarq {

// Installs the language-file rules of ReadCatalog and fills the language hooks of StartUpHooks():
// LoadLanguageLibrary, SettleEarlyLanguageFile, ChooseLanguage, SettleLanguage, LoadTextTable,
// LoadCommonWords (with the font values), ApplyStoredLanguage and UnloadLanguageLibrary.
void InstallLanguageHooks();

}  // namespace tarq
