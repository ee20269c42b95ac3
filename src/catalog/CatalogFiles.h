// The catalog files: the reading rule of "PrinterTypeList_Label.ini" (built-in lists appended
// for a fixed set of ParameterSet keys), model-list membership in both forms, the map name of a
// model ("PrinterMap.ini", the edition's map, the alias table, the tool version, the command
// library) and the protocol lists of "ProtocolType.ini" combined with the edition's.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Settings.h"

namespace tarq {

class TOemClass;

inline constexpr const char* kPrinterTypeListFile = "PrinterTypeList_Label.ini";
inline constexpr const char* kPrinterMapFile = "PrinterMap.ini";
inline constexpr const char* kProtocolTypeFile = "ProtocolType.ini";
inline constexpr const char* kCompanyPrinterListFile = "CompanyPrinterList_Label.txt";
inline constexpr const char* kParameterSetSection = "ParameterSet";

// The ParameterSet keys whose value is extended by the built-in group of the same name.
const std::vector<std::string>& KeysWithBuiltInList();
// The built-in list for a ParameterSet key (key names compare without regard to case); nullopt
// for the keys without one.
std::optional<std::string> BuiltInListForKey(std::string_view key);
// The rewriting step of ReadCatalog for the catalog files: for the ParameterSet keys above of
// "PrinterTypeList_Label.ini" the built-in list is appended to the value read.
std::string RewriteCatalogValue(const CatalogReadContext& context, std::string value);

// The two membership forms: "," + name + "," and name + ",".
enum class ModelListForm { Enclosed, Tail };
bool InModelList(std::string_view list, std::string_view name, ModelListForm form);

// The map name of a model. The edition decides the sources (map mode 0: "PrinterMap.ini",
// 1: the edition's map and the alias table, 2: the file, then the edition and the alias table);
// then the tool-version choice and the command library's transformation; an empty result becomes
// the fallback for the tool types "Label" and "Mobile".
std::string ResolveMapName(std::string_view name, std::string_view fallback);
std::string ResolveMapName(std::string_view name, std::string_view fallback,
                           const TOemClass* edition);

// The printer protocol lists (model lists per command family).
struct ProtocolListTexts {
  std::string Tspl;
  std::string Esc;
  std::string Cpcl;
  std::string Zpl;
};
// Reads the four "Protocol" keys and combines them with the edition (mode 2: the edition's list,
// mode 3: file + "," + edition's list, else the file) and keeps the result.
const ProtocolListTexts& ProtocolLists();
ProtocolListTexts ReadProtocolLists(const TOemClass* edition);
// The lists read by the last ProtocolLists() call.
const ProtocolListTexts& CurrentProtocolLists();

}  // namespace tarq
