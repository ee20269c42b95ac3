// A program folder with the catalog wired in: module state pointing at it, the catalog hooks
// installed, and helpers to write catalog files or copy the shipped ones. The process-wide
// settings a test changes are put back when it ends.
#pragma once

#include <filesystem>
#include <string>

#include "catalog/CatalogStartUp.h"
#include "catalog/mdlFtnA_Base.h"
#include "core/BuiltInGroups.h"
#include "core/CommandLibrary.h"
#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/StartUp.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {

// Matches text against a pattern where 'A' is an upper-case letter, '9' a digit, 'H' an
// upper-case hexadecimal digit; other pattern characters stand for themselves.
inline bool MatchesShape(const std::string& text, const std::string& shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (shape[i]) {
      case 'A': if (c < 'A' || c > 'Z') return false; break;
      case '9': if (c < '0' || c > '9') return false; break;
      case 'H': if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false; break;
      default: if (c != shape[i]) return false;
    }
  }
  return true;
}

class CatalogFolder {
 public:
  CatalogFolder() {
    folder_.UseAsLabelProgram();
    InstallCatalogHooks();
  }
  ~CatalogFolder() {
    FreeFeatureObjects();
    CommandLibrary::Instance().Release();
    TTarqVar::SetEditionFactory(nullptr);
  }

  const TempProgramFolder& Folder() const { return folder_; }

  void WriteFile(const std::string& name, const std::string& text) const {
    TempProgramFolder::Write(folder_.Files() + name, text);
    IniClearCache();
  }

  void CopyShippedFiles() const {
    for (const char* name : {"PrinterTypeList_Label.ini", "PrinterMap.ini", "ProtocolType.ini",
                             "CompanyPrinterList_Label.txt", "Option.ini"}) {
      std::filesystem::copy_file(std::string(TARQ_SHIPPED_FILES_DIR) + name, folder_.Files() + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    IniClearCache();
  }

  void LoadFakeCommandLibrary() const {
    std::filesystem::create_directories(folder_.Program() + "PrtDll");
    std::filesystem::copy_file(FAKE_COMMANDS_LIBRARY, folder_.Program() + "PrtDll/PrtCommandsDll.so");
    CommandLibrary::Instance().Load(folder_.Program());
  }

 private:
  ProcessSettingsScope settings_;  // first: it ends after everything else
  TempProgramFolder folder_;
};

}  // namespace tarq::test
