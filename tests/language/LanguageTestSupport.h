// Shared helpers of the language tests: a throw-away program folder with a language file, the
// module state of a running program, and the shipped files of the source tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/GlobalObjects.h"
#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/Settings.h"
#include "core/StartUp.h"
#include "language/LanguageLibrary.h"
#include "language/LanguageRules.h"
#include "language/TextTable.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {

inline std::string SourceFile(const std::string& relative) {
  return std::string(TARQ_SOURCE_DIR) + "/" + relative;
}

// An edition that offers the interface languages it is given.
class OfferingEdition : public TEditionObject {
 public:
  explicit OfferingEdition(std::vector<std::string> ids) : ids_(std::move(ids)) {}
  bool OffersInterfaceLanguage(std::string_view id) const override {
    for (const auto& offered : ids_) {
      if (offered == id) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> ids_;
};

// Creates the global objects with an edition offering these languages and settles the store.
inline void CreateGlobalsOffering(std::vector<std::string> ids,
                                  const std::vector<std::string>& args = {"tarq-utility"}) {
  TTarqVar::SetEditionFactory([ids](const std::string&, const std::string&) {
    return std::make_unique<OfferingEdition>(ids);
  });
  CreateGlobalObjects(args);
  TarqVar()->SettleEditionAndStore();
}

// A program folder whose module state looks like a running label program after the option step.
class LanguageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageLibrary::Instance().Release();
    ClearTextTable();
    InstallLanguageFileRules();
    auto& state = Module();
    state.ProgramFolder = folder_.Program();
    state.FilesFolder = folder_.Files();
    state.LanguageFileName = std::string(kLabelLanguageFile);
    state.ToolType = "Label";
  }
  void TearDown() override {
    FreeGlobalObjects();
    LanguageLibrary::Instance().Release();
    ClearTextTable();
    TTarqVar::SetEditionFactory(nullptr);
    for (const char* name : {"LANG", "LC_ALL", "LC_MESSAGES", "TARQ_FAKE_LANG_LOG",
                             "TARQ_FAKE_LANG_LOG_READS"}) {
      ::unsetenv(name);
    }
  }
  void WriteLanguageFile(const std::string& text,
                         const std::string& name = std::string(kLabelLanguageFile)) {
    TempProgramFolder::Write(folder_.Files() + name, text);
    IniClearCache();
  }
  void CopyShippedLanguageFiles() {
    for (auto name : {kLabelLanguageFile, kMobileLanguageFile}) {
      std::filesystem::copy_file(SourceFile("files/" + std::string(name)),
                                 folder_.Files() + std::string(name),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    IniClearCache();
  }
  void SetLocale(const std::string& locale) { ::setenv("LANG", locale.c_str(), 1); }

  std::string LogPath() const { return folder_.Program() + "lang-calls.log"; }
  std::vector<std::string> LibraryCalls() const {
    auto calls = SplitText(TempProgramFolder::Read(LogPath()), "\n");
    if (!calls.empty()) calls.pop_back();
    return calls;
  }
  // Installs a library file as the program's PrtDll/PrtLangDll.so, logging its calls.
  void InstallLanguageLibrary(const std::string& libraryFile) {
    std::filesystem::create_directories(folder_.Program() + "PrtDll");
    std::filesystem::copy_file(libraryFile, folder_.Program() + kLanguageLibraryPath,
                               std::filesystem::copy_options::overwrite_existing);
    ::setenv("TARQ_FAKE_LANG_LOG", LogPath().c_str(), 1);
  }

  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
};

}  // namespace tarq::test
