/*
 * Applies the catalog files' reading rules and combines their values with the current edition.
 * RewriteCatalogValue is installed as the hook of ReadCatalog and appends a built-in model group
 * to certain ParameterSet values of the type-list file. ResolveMapName passes a model name through
 * up to five sources in a fixed order, where each step may overwrite the result of the one before.
 * ProtocolLists reads the four protocol lists, merges them with the edition's lists, and stores
 * the result in one shared copy that CurrentProtocolLists returns later.
 */
#include "catalog/CatalogFiles.h"

#include <mutex>

#include "catalog/BuiltInNames.h"
#include "catalog/mdlFtnA_Base.h"
#include "catalog/mdlOemClass.h"
#include "core/CommandLibrary.h"
#include "core/mdlGlobalVar.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

// Guards gProtocolLists, which holds the result of the last ProtocolLists call.
std::mutex gProtocolMutex;
ProtocolListTexts gProtocolLists;

// An empty file name configured in Module() falls back to the built-in default name.
std::string FileOr(const std::string& name, const char* fallback) {
  return name.empty() ? std::string(fallback) : name;
}

// Mode 2 replaces the file value, and mode 3 appends the edition's list after a comma: file "A,B"
// with list "C" gives "A,B,C", and an empty file value gives ",C". Any other mode keeps the file
// value.
std::string Combine(const std::string& fileValue, const ProtocolSource& source) {
  if (source.Mode == 2) return source.List;
  if (source.Mode == 3) return fileValue + "," + source.List;
  return fileValue;
}

}  // namespace

// A function-local static, so the list is built on the first call only.
const std::vector<std::string>& KeysWithBuiltInList() {
  static const std::vector<std::string> keys = {
      "M13WithBT", "M13_ParameterSetting", "GetProduceDateByGDS", "M08_ParameterSetting", "IPS5",
      "PaperWidth108", "GDS", "HaveTwoProtocol", "x1", "UseVectorFont", "IsbtnDLF", "IsbtnGDL",
      "IsbtnPrinterStatus", "HaveEPL", "FTN_PaperWidth_1", "IsbtnCommandTest", "IsbtnFrontLearn",
      "M14_ParameterSetting", "M14_Mileage", "M14_AutoLearn", "M14_DfuMode", "M14_PrintSelf",
      "M14_FactorySetting", "M14_PrintTextLanguageDisable", "FTN_PrintTextLanguage_NotVisible",
      "FTN_Dfu_Head_BinType1", "FTN_Dfu_UpdateMethod1", "M14_WithBT", "FTN_PrintText_Type1",
      "FTN_GetProduceDate_Type1", "FTN_GetFirmwareVer_Type1", "FTN_btnPrintText_Form1",
      "FTN_PrintText_GetPaperMode", "M10_PrintText", "M15_ParameterSetting", "NotHaveBT", "IPS6",
      "IPS4"};
  return keys;
}

// The key is compared without regard to case, but the group is looked up under the table's
// spelling. For example, "gds" asks ModelGroupText("GDS"). A listed key whose group is unknown
// yields an empty string rather than nullopt.
std::optional<std::string> BuiltInListForKey(std::string_view key) {
  for (const auto& known : KeysWithBuiltInList()) {
    if (EqualsNoCase(known, key)) return ModelGroupText(known);
  }
  return std::nullopt;
}

// The group text is in ",A,B," form and is appended directly, so a value "X" becomes "X,A,B,". Any
// other file or section is returned unchanged.
std::string RewriteCatalogValue(const CatalogReadContext& context, std::string value) {
  const std::string listFile = FileOr(Module().PrinterTypeListFile, kPrinterTypeListFile);
  if (!EqualsNoCase(context.fileName, listFile)) return value;
  if (!EqualsNoCase(context.section, kParameterSetSection)) return value;
  if (auto builtIn = BuiltInListForKey(context.key)) value += *builtIn;
  return value;
}

bool InModelList(std::string_view list, std::string_view name, ModelListForm form) {
  return form == ModelListForm::Tail ? InModelListTail(list, name) : InModelList(list, name);
}

// CurrentEdition() may be null, which the three-argument form treats as map mode 0.
std::string ResolveMapName(std::string_view name, std::string_view fallback) {
  return ResolveMapName(name, fallback, CurrentEdition());
}

std::string ResolveMapName(std::string_view name, std::string_view fallback,
                           const TOemClass* edition) {
  // Without an edition the mode is 0, so only the file is consulted. Modes other than 1 and 2 also
  // read the file but never the edition.
  const int mode = edition != nullptr ? edition->MapMode : 0;
  const bool useEdition = edition != nullptr && (mode == 1 || mode == 2);
  std::string result;
  bool found = false;
  // 1. The map file (every mode but 1).
  if (mode != 1) {
    std::string value = ReadCatalog(FileOr(Module().PrinterMapFile, kPrinterMapFile), "Map", name);
    if (!value.empty()) {
      result = std::move(value);
      found = true;
    }
  }
  // 2. The edition's map, then the alias table.
  if (!found && useEdition) {
    const NameAnswer answer = edition->MapName(name);
    if (answer.found) {
      result = answer.name;
      found = true;
    } else {
      result = std::string(name);
      const AliasResult alias = ResolveAlias(name);
      if (alias.found) {
        result = alias.name;
        found = true;
      }
    }
  }
  // 3. The tool-version choice of the selected printer.
  if (!found) {
    if (const TASetFtnA* assigner = FeatureAssigner()) {
      if (auto mapped = assigner->MapByToolVersion(result)) result = *mapped;
    }
  }
  // 4. The command library.
  if (auto transformed = CommandLibrary::Instance().TransformPrtMapModel(result)) {
    result = *transformed;
  }
  // 5. The fallback.
  const std::string& toolType = Module().ToolType;
  // For example, in mode 0 with no map entry, the result stays empty. It becomes the fallback only
  // for Label and Mobile; other tool types get the empty string.
  if (result.empty() && (toolType == "Label" || toolType == "Mobile")) {
    result = std::string(fallback);
  }
  return result;
}

ProtocolListTexts ReadProtocolLists(const TOemClass* edition) {
  const std::string file = FileOr(Module().ProtocolTypeFile, kProtocolTypeFile);
  ProtocolListTexts lists;
  lists.Tspl = ReadCatalog(file, "Protocol", "TSPL");
  lists.Esc = ReadCatalog(file, "Protocol", "ESC");
  lists.Cpcl = ReadCatalog(file, "Protocol", "CPCL");
  lists.Zpl = ReadCatalog(file, "Protocol", "ZPL");
  // Without an edition, the four file values are returned as read.
  if (edition != nullptr) {
    lists.Tspl = Combine(lists.Tspl, edition->ProtocolTspl);
    lists.Esc = Combine(lists.Esc, edition->ProtocolEsc);
    lists.Cpcl = Combine(lists.Cpcl, edition->ProtocolCpcl);
    lists.Zpl = Combine(lists.Zpl, edition->ProtocolZpl);
  }
  return lists;
}

const ProtocolListTexts& ProtocolLists() {
  // The files are read before the lock is taken, so file I/O does not hold the mutex. The returned
  // reference is to the shared copy.
  ProtocolListTexts lists = ReadProtocolLists(CurrentEdition());
  std::lock_guard lock(gProtocolMutex);
  gProtocolLists = std::move(lists);
  return gProtocolLists;
}

const ProtocolListTexts& CurrentProtocolLists() {
  // Before the first ProtocolLists call, all four lists are empty strings.
  std::lock_guard lock(gProtocolMutex);
  return gProtocolLists;
}

}  // namespace tarq
