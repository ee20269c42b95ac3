/*
 * Picks and switches the interface language held in Module(). ChooseLanguage settles the start-up
 * ID from the system language and the language file's catalog. ApplyLanguage pushes a new ID
 * through the language library, text table, early holder, main-window hook, common words and font,
 * in that order. The chooser helpers build the list from the edition object, map IDs and names to
 * indexes, and store the chosen ID as a system parameter.
 */
#include "language/LanguageChoice.h"

#include <charconv>

#include "core/mdlConstLangVar.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/StartUp.h"
#include "core/SystemLanguage.h"
#include "core/TextFile.h"
#include "language/CommonWords.h"
#include "language/LanguageLibrary.h"
#include "language/TextTable.h"

namespace tarq {

// The list test is a plain substring search. With List "2052,1033", an ID of "205" or "33" counts
// as present and skips the fallback to the default language.
void ChooseLanguage() {
  auto& state = Module();
  const std::string systemId = MapSystemLanguageId(SystemLanguageId());   // 1
  if (state.LanguageId.empty()) state.LanguageId = systemId;              // 2
  state.LanguageName = LanguageDisplayName(systemId);                     // 3
  const std::string list = ReadCatalog(state.LanguageFileName, "LanguageCollect", "List");  // 4
  if (list.find(state.LanguageId) == std::string::npos) {
    state.LanguageId = ReadCatalog(state.LanguageFileName, "LanguageCollect", "DefaultLanguageID");
    state.LanguageName =
        ReadCatalog(state.LanguageFileName, "LanguageCollect", "DefaultLanguageName");
  }
}

bool ApplyLanguage(std::string_view languageId) {
  // Returns before touching any state, so an empty ID leaves the current language fully in place.
  if (languageId.empty()) return false;                        // 1
  auto& state = Module();
  state.LanguageId = std::string(languageId);                  // 2
  LanguageLibrary::Instance().SetLanguageId(languageId);
  // The library learns the new ID before the table reloads, and the table reloads before
  // LoadCommonWords, whose FrontLearnDone is read from that table.
  LoadTextTable();                                             // 3
  if (ConstLangV() != nullptr) ConstLangV()->SetLanguage(state.LanguageId);  // 4
  auto& hooks = StartUpHooks();                                // 5
  // Hooks are optional; an unset hook is skipped and the rest of the switch still happens.
  if (hooks.LoadMainWindowTexts) hooks.LoadMainWindowTexts();
  LoadCommonWords();
  // Read before the ApplyLanguageFont hook so the hook sees the new language's font values.
  ReadLanguageFont();
  if (hooks.ApplyLanguageFont) hooks.ApplyLanguageFont();
  return true;
}

std::optional<int> ParseWholeNumber(std::string_view text) {
  text = TrimBlanks(text);
  // from_chars rejects a leading '+' but accepts '-', hence the manual strip. For example, " +12 "
  // gives 12, "-3" gives -3, and "12px" gives nullopt because parsing stops before the end.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An out-of-range number reports an error here as well, so "99999999999" gives nullopt rather
  // than a clamped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void ReadLanguageFont() {
  auto& state = Module();
  state.FontName = LookupText("_FontName");
  const auto size = ParseWholeNumber(LookupText("_FontSize"));
  // Example: "250" or "0" falls back to 9 points; "12" is kept.
  state.FontSize = (size && *size >= 1 && *size <= 200) ? *size : kDefaultFontSize;
  const auto charset = ParseWholeNumber(LookupText("_FontCharset"));
  // Unlike the size, 0 is an accepted character set here.
  state.FontCharset = (charset && *charset >= 0 && *charset <= 255) ? *charset : kDefaultFontCharset;
}

const std::vector<OfferedLanguage>& OfferedLanguages() {
  // Function-local static built on first call. The order here is the order the chooser shows; each
  // nameKey is looked up in the text table.
  static const std::vector<OfferedLanguage> languages = {
      {"2052", "Lang_All_00210181_12"}, {"1033", "Lang_All_00210181_11"},
      {"1042", "Lang_All_00210181_19"}, {"7", "Lang_All_00210329_11"},
      {"1040", "Lang_All_00210330_11"}, {"1036", "Lang_All_00210181_15"},
  };
  return languages;
}

InterfaceLanguageList BuildInterfaceLanguageList() {
  // Index 0 is always this blank entry, which maps to an empty ID that SetToolLanguage stores and
  // ApplyLanguage ignores.
  InterfaceLanguageList list{{"", ""}};
  const TEditionObject* edition = TarqVar() != nullptr ? TarqVar()->Edition() : nullptr;
  // Without a settings object or edition, the chooser holds only the blank entry.
  if (edition == nullptr) return list;
  for (const auto& language : OfferedLanguages()) {
    if (edition->OffersInterfaceLanguage(language.id)) {
      // Names come from the text table, so a list built before LoadTextTable holds empty names.
      list.push_back({language.id, LookupTableText(language.nameKey)});
    }
  }
  return list;
}

std::optional<std::size_t> IndexOfLanguageId(const InterfaceLanguageList& list,
                                              std::string_view id) {
  // The first matching entry wins, so the blank entry answers for an empty ID.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].id == id) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> IndexOfLanguageName(const InterfaceLanguageList& list,
                                                std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return i;
  }
  return std::nullopt;
}

std::string SetToolLanguage(const InterfaceLanguageList& list, std::optional<std::size_t> chosen) {
  std::string id;
  // A nullopt or out-of-range index still writes an empty ToolLang, clearing the stored choice,
  // and the empty ID then leaves the language unchanged.
  if (chosen && *chosen < list.size()) id = list[*chosen].id;
  WriteSysParam(TTarqVar::kSysPmSection, TTarqVar::kToolLangKey, id);
  ApplyLanguage(id);
  return id;
}

std::optional<std::size_t> ReadToolLanguage(const InterfaceLanguageList& list) {
  // Only locates the stored ID in the list; an ID the list lacks, including one the edition no
  // longer offers, gives nullopt.
  return IndexOfLanguageId(list, ReadSysParam(TTarqVar::kSysPmSection, TTarqVar::kToolLangKey));
}

std::string StoredLanguageToApply(const InterfaceLanguageList& list) {
  if (TarqVar() == nullptr) return {};
  const std::string& stored = TarqVar()->StoredLanguageId();
  // A stored ID the current edition does not offer is treated as no choice.
  if (stored.empty() || !IndexOfLanguageId(list, stored)) return {};
  return stored;
}

std::string ApplyStoredLanguage(const InterfaceLanguageList& list) {
  const std::string id = StoredLanguageToApply(list);
  // An empty ID makes ApplyLanguage return at once, so start-up keeps the language ChooseLanguage
  // picked.
  ApplyLanguage(id);
  return id;
}

void ShowOwnMessage(const std::string& text) { Prompt().OwnMessage(text); }

}  // namespace tarq
