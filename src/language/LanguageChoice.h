// Choosing and switching the interface language, the language font values, the interface-language
// list of the main window and the logic of its set and read buttons.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

// The start-up choice (the main window's first show). LanguageId may already hold a command-line
// switch (or "1028" in debug mode):
//  1. the system language ID is mapped (Spanish variants -> 1034, 2070 -> 1046, 3076/5124 -> 1028);
//  2. an empty LanguageId becomes the mapped ID;
//  3. LanguageName becomes the display name of the mapped system language;
//  4. when LanguageId does not occur in "List" of "LanguageCollect" (a substring test), LanguageId
//     and LanguageName become "DefaultLanguageID" and "DefaultLanguageName" of that section.
void ChooseLanguage();

// Switches the running program to another language: nothing for an empty ID; otherwise
// LanguageId := ID, the language library is told, the text table is reloaded, the early holder
// re-reads its texts, the main window re-reads its texts (start-up hook LoadMainWindowTexts), the
// common words and the font values are re-read and the font is applied to the main window
// (start-up hook ApplyLanguageFont). False when nothing changed.
bool ApplyLanguage(std::string_view languageId);

// Reads "_FontName", "_FontSize" and "_FontCharset" into the module's FontName, FontSize and
// FontCharset. An empty or non-numeric size gives 9 points (also a size outside 1..200); an empty
// or non-numeric character set gives 1 (the default set; also a value outside 0..255).
void ReadLanguageFont();
inline constexpr int kDefaultFontSize = 9;
inline constexpr int kDefaultFontCharset = 1;
// The whole text as a decimal integer (blanks around it allowed); nullopt otherwise.
std::optional<int> ParseWholeNumber(std::string_view text);

// One entry of the interface-language list: a language ID and its name.
struct InterfaceLanguage {
  std::string id;
  std::string name;
  bool operator==(const InterfaceLanguage&) const = default;
};
using InterfaceLanguageList = std::vector<InterfaceLanguage>;

// The languages the chooser can offer, in order, with the text-table entry of each name.
struct OfferedLanguage {
  const char* id;
  const char* nameKey;
};
const std::vector<OfferedLanguage>& OfferedLanguages();

// The list of the main window's chooser: one entry with empty ID and name, then each of 2052,
// 1033, 1042, 7, 1040, 1036 that the edition object offers, named from the text table.
InterfaceLanguageList BuildInterfaceLanguageList();

// Index of the entry with that ID / that name; nullopt when the list has none.
std::optional<std::size_t> IndexOfLanguageId(const InterfaceLanguageList& list, std::string_view id);
std::optional<std::size_t> IndexOfLanguageName(const InterfaceLanguageList& list,
                                               std::string_view name);

// The set button: the ID of the chosen entry (empty when nothing is chosen or the entry has no
// ID) is stored as "SysPm"/"ToolLang" and applied. Returns that ID.
std::string SetToolLanguage(const InterfaceLanguageList& list, std::optional<std::size_t> chosen);

// The read button: reads the stored "ToolLang"; the index of its entry when the list has it (the
// chooser then selects that entry; the language is not applied).
std::optional<std::size_t> ReadToolLanguage(const InterfaceLanguageList& list);

// The stored choice at start-up: the ID held by the settings object (read at start), when it is
// not empty and the list has it; empty otherwise.
std::string StoredLanguageToApply(const InterfaceLanguageList& list);

// Start-up step: applies StoredLanguageToApply(list) and returns the ID applied (empty when none),
// so the main window can select its name in the chooser.
std::string ApplyStoredLanguage(const InterfaceLanguageList& list);

// Shows the program's own message box (through the installed prompt).
void ShowOwnMessage(const std::string& text);

}  // namespace tarq
