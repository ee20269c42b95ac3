// The settings readers every part of the program uses, and the model-list tests.
//
// ReadCatalog reads "files/" + file name and then applies two rewriting steps in this order:
// the language-file rules (only for the two language files) and the catalog rules (only for the
// catalog files). Each step is a hook that the language and catalog modules install.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

inline constexpr std::string_view kLabelLanguageFile = "UtilityForLabelLanguage.ini";
inline constexpr std::string_view kMobileLanguageFile = "UtilityForMobileLanguage.ini";
inline constexpr std::string_view kOptionFile = "Option.ini";

struct CatalogReadContext {
  std::string path;       // full path of the file read
  std::string fileName;   // the file name as passed
  std::string section;
  std::string key;
};

// A rewriting step: gets the value read so far and returns the value to use.
using CatalogRewriteHook = std::function<std::string(const CatalogReadContext&, std::string value)>;

void SetLanguageFileRewrite(CatalogRewriteHook hook);
void SetCatalogFileRewrite(CatalogRewriteHook hook);

bool IsLanguageFileName(std::string_view fileName);
bool IsCatalogFileName(std::string_view fileName);

// Reads FilesFolder + fileName; empty text when the file, section or key is missing.
std::string ReadCatalog(std::string_view fileName, std::string_view section, std::string_view key);

// Reads Option.ini directly (no rewriting). Uses the files folder of the program folder even
// before the module state has its folders.
std::string ReadOptionValue(std::string_view section, std::string_view key);

// The per-user store PrtConfig_SysPm.ini; both create the file when it is missing.
std::string ReadSysParam(std::string_view section, std::string_view key);
bool WriteSysParam(std::string_view section, std::string_view key, std::string_view value);
// Path of the store (set by TTarqVar); empty until the store is settled.
void SetSysParamPath(std::string path);
const std::string& SysParamPath();

// The lines of a text file that are not blank after trimming (each returned untrimmed);
// an empty list when the file is missing or unreadable.
std::vector<std::string> LoadTextLines(std::string_view path);

// Splits at every separator, keeping empty pieces; the piece after the last separator is always
// added. An empty separator gives the text itself.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);

// Model-list membership, case-sensitive substring test of "," + name + ",".
bool InModelList(std::string_view list, std::string_view name);
// The name + "," form used by some catalog keys.
bool InModelListTail(std::string_view list, std::string_view name);
// InModelList with the base name of the selected printer.
bool IsBaseNameInList(std::string_view list);

// True when the current device model (the base name of the selected printer) is in the built-in
// list answering the feature number; listText receives that list (empty for unknown numbers).
bool IsModelFeatureOn(std::string_view featureNumber, std::string* listText = nullptr);

}  // namespace tarq

namespace tarq {
// A text of the current language: ReadCatalog(LanguageFileName, LanguageId, key) with the
// language rules applied.
std::string LookupText(std::string_view key);
}  // namespace tarq
