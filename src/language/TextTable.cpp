/*
 * Builds the set of text-table keys from a compact description and holds their texts for the
 * current language. ParseTextTableKeySet expands each line of the form "prefix": tokens into full
 * keys, and TextTableKeys parses kTextTableKeySet once. LoadTextTable reads every key, through the
 * library's ReadIni when it has that entry point or LookupText otherwise, and moves a lower-cased
 * map in under a mutex. LookupTableText matches keys without regard to case and gives empty text
 * for unknown keys or before loading.
 */
#include "language/TextTable.h"

#include <cctype>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "language/LanguageLibrary.h"
#include "language/TextTableKeySet.h"

namespace tarq {

namespace {

std::mutex gTableMutex;
// Keys are stored lower-cased so that lookups can ignore case.
std::unordered_map<std::string, std::string> gTable;  // lower-case key -> text

bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Expands one token: "NNNN" or "NNNN(v1,v2,...)".
void ExpandToken(std::string_view prefix, std::string_view token, std::vector<std::string>& keys) {
  // Example: with prefix "Lang_All_0021", the token "0181(12,19)" yields "Lang_All_00210181_12"
  // and "Lang_All_00210181_19", while a bare "0379" yields "Lang_All_00210379_11".
  std::string_view number = token;
  std::vector<std::string_view> variants;
  const auto open = token.find('(');
  if (open != std::string_view::npos) {
    const auto close = token.find(')', open);
    // A token with '(' but no ')' is dropped entirely; anything after ')' is ignored.
    if (close == std::string_view::npos) return;
    number = token.substr(0, open);
    std::string_view list = token.substr(open + 1, close - open - 1);
    while (!list.empty()) {
      const auto comma = list.find(',');
      variants.push_back(TrimBlanks(list.substr(0, comma)));
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  } else {
    variants.push_back("11");
  }
  // The number must be exactly four digits, or the whole token with all its variants is dropped.
  if (number.size() != 4 || !IsDigits(number)) return;
  for (std::string_view variant : variants) {
    // Each variant is checked on its own, so "(12,x,19)" still yields the 12 and 19 keys.
    if (variant.size() != 2 || !IsDigits(variant)) continue;
    keys.push_back(std::string(prefix) + std::string(number) + "_" + std::string(variant));
  }
}

}  // namespace

std::vector<std::string> ParseTextTableKeySet(std::string_view description) {
  std::vector<std::string> keys;
  while (!description.empty()) {
    const auto end = description.find('\n');
    std::string_view line = TrimBlanks(description.substr(0, end));
    // Consumes the last line even when no newline follows it.
    description.remove_prefix(end == std::string_view::npos ? description.size() : end + 1);
    // "prefix": tokens
    if (line.size() < 3 || line.front() != '"') continue;
    const auto closeQuote = line.find('"', 1);
    if (closeQuote == std::string_view::npos) continue;
    const std::string_view prefix = line.substr(1, closeQuote - 1);
    std::string_view rest = line.substr(closeQuote + 1);
    if (rest.empty() || rest.front() != ':') continue;
    rest.remove_prefix(1);
    while (!rest.empty()) {
      rest = TrimBlanks(rest);
      if (rest.empty()) break;
      const auto blank = rest.find(' ');
      ExpandToken(prefix, rest.substr(0, blank), keys);
      if (blank == std::string_view::npos) break;
      // Leaves the separating space in place; the TrimBlanks at the top of the loop removes it.
      rest.remove_prefix(blank);
    }
  }
  return keys;
}

const std::vector<std::string>& TextTableKeys() {
  // Parsed once on first use; the C++ rules for local statics make that first initialisation
  // happen only once.
  static const std::vector<std::string> keys = ParseTextTableKeySet(kTextTableKeySet);
  return keys;
}

bool IsTextTableKey(std::string_view key) {
  // Built once from TextTableKeys and lower-cased like the lookup key, so the test ignores case.
  static const std::unordered_set<std::string> lowered = [] {
    std::unordered_set<std::string> set;
    for (const auto& key : TextTableKeys()) set.insert(AsciiLower(key));
    return set;
  }();
  return lowered.count(AsciiLower(key)) != 0;
}

void LoadTextTable() {
  const auto& state = Module();
  LanguageLibrary& library = LanguageLibrary::Instance();
  // Decided once per load, so all keys of one load come from the same source.
  const bool fromLibrary = library.HasReadIni();
  std::unordered_map<std::string, std::string> table;
  table.reserve(TextTableKeys().size());
  for (const auto& key : TextTableKeys()) {
    // The library path passes the language file name and the current LanguageId as file and
    // section, bypassing the ReadCatalog rules that LookupText goes through.
    std::string text = fromLibrary ? library.ReadIni(state.LanguageFileName, state.LanguageId, key)
                                   : LookupText(key);
    // emplace keeps the first text when two keys differ only in case.
    table.emplace(AsciiLower(key), std::move(text));
  }
  std::lock_guard lock(gTableMutex);
  gTable = std::move(table);
}

std::string LookupTableText(std::string_view key) {
  std::lock_guard lock(gTableMutex);
  const auto it = gTable.find(AsciiLower(key));
  // Returns a copy made under the lock, so the caller's text stays valid across a later reload.
  return it == gTable.end() ? std::string() : it->second;
}

void ClearTextTable() {
  std::lock_guard lock(gTableMutex);
  // Lookups give empty text from here until the next LoadTextTable.
  gTable.clear();
}

}  // namespace tarq
