// The rules ReadCatalog applies to values read from the two language files, in this order:
//  1. Variant key: with ToolType "Label" and OemCo "Label_Skenla", a key of sections 2052, 1033,
//     1028, 1041, 1049 and 1034 is read under its variant name (the section's prefix followed by
//     the key) when the section has a key of exactly that name.
//  2. The value of the (variant) key is read.
//  3. Library languages 1042, 7, 1040 and 1036: "_FontCharset" reads "1" in 1042 and "1" when the
//     file has no value; every other key reads what the language library's "LangReadIni" returns.
//     Without that entry point the value read from the file is kept, and when the file has none
//     the English (1033) text of the same file stands in, so an installed program without the
//     library never shows empty captions in these languages.
//  4. Language list: "List" of "LanguageCollect" gains ",1042" with ToolType "Label" and OemCo
//     "Label_Skenla".
#pragma once

#include <string>
#include <string_view>

#include "core/Settings.h"

namespace tarq {

inline constexpr std::string_view kVariantEdition = "Label_Skenla";

// The variant-key prefix of a section, or empty when the section has none.
std::string_view VariantKeyPrefix(std::string_view section);

// True for the sections whose texts come from the language library: "1042", "7", "1040", "1036".
bool IsLibraryLanguage(std::string_view section);

// Rules 1, 3 and 4 above; value is what ReadCatalog read for the key (rule 2).
std::string ApplyLanguageFileRules(const CatalogReadContext& context, std::string value);

// Installs ApplyLanguageFileRules as ReadCatalog's language-file rewrite.
void InstallLanguageFileRules();

}  // namespace tarq
