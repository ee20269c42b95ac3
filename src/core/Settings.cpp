/*
 * Reads and writes the program's INI stores and offers text helpers built on them. ReadCatalog
 * reads a key from a file in the files folder and passes the value through optional rewrite hooks
 * for language and catalog files. The system parameter store needs SetSysParamPath before
 * ReadSysParam or WriteSysParam can succeed.
 */
#include "core/Settings.h"

#include <mutex>

#include "core/IniFile.h"
#include "core/mdlGlobalFTNVar_Mobile.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/PlatformPaths.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

std::mutex gHookMutex;
CatalogRewriteHook gLanguageRewrite;
CatalogRewriteHook gCatalogRewrite;
std::string gSysParamPath;

std::string FilesFolderNow() {
  const auto& state = Module();
  if (!state.FilesFolder.empty()) return state.FilesFolder;
  return ProgramFolderPath() + "files/";
}

// Creates the store file when it does not exist; false when there is no store path or the file
// cannot be created.
bool EnsureSysParamFile() {
  const std::string& path = gSysParamPath;
  if (path.empty()) return false;
  // An existing file is left as it is; only a missing one is created, empty.
  if (FileExists(path)) return true;
  return WriteFileAtomic(path, "");
}

}  // namespace

void SetLanguageFileRewrite(CatalogRewriteHook hook) {
  std::lock_guard lock(gHookMutex);
  gLanguageRewrite = std::move(hook);
}

void SetCatalogFileRewrite(CatalogRewriteHook hook) {
  std::lock_guard lock(gHookMutex);
  gCatalogRewrite = std::move(hook);
}

bool IsLanguageFileName(std::string_view fileName) {
  return EqualsNoCase(fileName, kLabelLanguageFile) || EqualsNoCase(fileName, kMobileLanguageFile);
}

bool IsCatalogFileName(std::string_view fileName) {
  const auto& state = Module();
  for (const std::string* name : {&state.PrinterTypeListFile, &state.PrinterMapFile,
                                  &state.ProtocolTypeFile, &state.CompanyPrinterListFile}) {
    // Unset names are skipped, so no file counts as a catalog because a name is empty.
    if (!name->empty() && EqualsNoCase(fileName, *name)) return true;
  }
  return false;
}

std::string ReadCatalog(std::string_view fileName, std::string_view section, std::string_view key) {
  CatalogReadContext context{FilesFolderNow() + std::string(fileName), std::string(fileName),
                             std::string(section), std::string(key)};
  std::string value = IniRead(context.path, section, key);
  CatalogRewriteHook languageRewrite, catalogRewrite;
  {
    std::lock_guard lock(gHookMutex);
    languageRewrite = gLanguageRewrite;
    catalogRewrite = gCatalogRewrite;
  }
  // The language rewrite runs first; a name matching both kinds passes through both, in this
  // order.
  if (languageRewrite && IsLanguageFileName(fileName)) {
    value = languageRewrite(context, std::move(value));
  }
  if (catalogRewrite && IsCatalogFileName(fileName)) {
    value = catalogRewrite(context, std::move(value));
  }
  return value;
}

std::string ReadOptionValue(std::string_view section, std::string_view key) {
  return IniRead(FilesFolderNow() + std::string(kOptionFile), section, key);
}

void SetSysParamPath(std::string path) { gSysParamPath = std::move(path); }
const std::string& SysParamPath() { return gSysParamPath; }

std::string ReadSysParam(std::string_view section, std::string_view key) {
  // Even a read creates the store file when missing; with no path set the result is empty.
  if (!EnsureSysParamFile()) return {};
  return IniRead(gSysParamPath, section, key);
}

bool WriteSysParam(std::string_view section, std::string_view key, std::string_view value) {
  if (!EnsureSysParamFile()) return false;
  return IniWrite(gSysParamPath, section, key, value);
}

std::vector<std::string> LoadTextLines(std::string_view path) {
  std::vector<std::string> lines;
  auto decoded = ReadTextFile(std::string(path));
  if (!decoded) return lines;
  const std::string& text = decoded->utf8;
  // Splits on LF, drops a CR before it, and keeps lines that are not blank after trimming.
  size_t pos = 0;
  while (pos <= text.size()) {
    auto end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!TrimBlanks(line).empty()) lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return lines;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  // An empty separator cannot be searched for, so the whole text is one piece.
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  // There is always at least one piece: "a||b" gives "a", "", "b", and a trailing separator gives
  // an empty last piece.
  size_t pos = 0;
  while (true) {
    const auto found = text.find(separator, pos);
    if (found == std::string_view::npos) {
      pieces.emplace_back(text.substr(pos));
      break;
    }
    pieces.emplace_back(text.substr(pos, found - pos));
    pos = found + separator.size();
  }
  return pieces;
}

// An empty name is no model: it is in no list (",," or "," would otherwise be found in many).
bool InModelList(std::string_view list, std::string_view name) {
  if (name.empty()) return false;
  // Both commas are needed, so a list must start and end with a comma for its first and last
  // names: ",M02,M03," holds "M03".
  const std::string needle = "," + std::string(name) + ",";
  return list.find(needle) != std::string_view::npos;
}

bool InModelListTail(std::string_view list, std::string_view name) {
  if (name.empty()) return false;
  // Only the trailing comma is needed, so "XM02," also holds "M02".
  const std::string needle = std::string(name) + ",";
  return list.find(needle) != std::string_view::npos;
}

bool IsBaseNameInList(std::string_view list) {
  return InModelList(list, Module().PrinterBasName);
}

bool IsModelFeatureOn(std::string_view featureNumber, std::string* listText) {
  std::string list;
  if (TarqVar() != nullptr && TarqVar()->FtnVar() != nullptr) {
    list = TarqVar()->FtnVar()->ListForFeature(featureNumber);
  }
  // The list is handed back even when empty; with no feature variables it is empty and the result
  // false.
  if (listText != nullptr) *listText = list;
  if (list.empty()) return false;
  return InModelList(list, Module().PrinterBasName);
}

}  // namespace tarq

namespace tarq {
std::string LookupText(std::string_view key) {
  return ReadCatalog(Module().LanguageFileName, Module().LanguageId, key);
}
}  // namespace tarq
