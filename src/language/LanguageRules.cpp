/*
 * Post-processes each value ReadCatalog reads from a language file. Once installed,
 * ApplyLanguageFileRules receives the read context and the value already read. It may replace that
 * value with a variant key's value, the library's text or the English text, or extend the language
 * list. The variant and list rules test the module's ToolType and OemCo on every call, so changes
 * to them apply to the next read.
 */
#include "language/LanguageRules.h"

#include <array>
#include <utility>

#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "core/TextFile.h"
#include "language/LanguageLibrary.h"

namespace tarq {

namespace {

// Section IDs paired with the text placed before a key to form its variant name; only these
// sections take part in the variant rule.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kVariantPrefixes = {{
    {"2052", "(简体中文)____________(未知)________________{LWR999} - "},
    {"1033", "(英语)________________(未知)________________{LWR999} - "},
    {"1028", "(繁体中文)____________(未知)________________{LWR999} - "},
    {"1041", "(日语)________________(未知)________________{LWR999} - "},
    {"1049", "(俄语)________________(未知)________________{LWR999} - "},
    {"1034", "(西班牙语)____________(未知)________________{LWR999} - "},
}};

constexpr std::array<std::string_view, 4> kLibraryLanguages = {"1042", "7", "1040", "1036"};

bool VariantRuleActive() {
  const auto& state = Module();
  return state.ToolType == "Label" && state.OemCo == kVariantEdition;
}

}  // namespace

std::string_view VariantKeyPrefix(std::string_view section) {
  for (const auto& [id, prefix] : kVariantPrefixes) {
    if (section == id) return prefix;
  }
  return {};
}

bool IsLibraryLanguage(std::string_view section) {
  for (auto id : kLibraryLanguages) {
    if (section == id) return true;
  }
  return false;
}

std::string ApplyLanguageFileRules(const CatalogReadContext& context, std::string value) {
  // 1 and 2: the variant key replaces the key when the section has it.
  if (VariantRuleActive()) {
    const std::string_view prefix = VariantKeyPrefix(context.section);
    if (!prefix.empty()) {
      std::string variant(prefix);
      variant += context.key;
      // The variant is checked by presence, not content, so a variant key with an empty value
      // replaces a non-empty ordinary value.
      if (IniHasKey(context.path, context.section, variant)) {
        value = IniRead(context.path, context.section, variant);
      }
    }
  }
  // 3: the library languages.
  if (IsLibraryLanguage(context.section)) {
    // The key is compared without regard to case, while the section must match exactly, so "1042"
    // and "_fontcharset" both qualify.
    if (EqualsNoCase(context.key, "_FontCharset")) {
      if (context.section == "1042" || value.empty()) value.assign(1, '1');
    } else {
      LanguageLibrary& library = LanguageLibrary::Instance();
      if (library.HasReadIni()) {
        // With the entry point present, its result replaces the file value even when it is empty.
        value = library.ReadIni(context.fileName, context.section, context.key);
      } else if (value.empty()) {
        // The English fallback reads the same file path and is used only when the library lacks
        // ReadIni and the file had nothing for this section.
        value = IniRead(context.path, "1033", context.key);
      }
    }
  }
  // 4: the language list of the variant edition.
  if (EqualsNoCase(context.section, "LanguageCollect") && EqualsNoCase(context.key, "List") &&
      VariantRuleActive()) {
    // Appended on every read with no duplicate check, e.g. "2052,1033" becomes "2052,1033,1042",
    // which ChooseLanguage's substring test then accepts.
    value += ",1042";
  }
  return value;
}

void InstallLanguageFileRules() { SetLanguageFileRewrite(ApplyLanguageFileRules); }

}  // namespace tarq
