// The text table: numbered texts of the current language, loaded once per language.
//
// The table has a fixed set of 708 keys ("Lang_All_" + 8 digits + "_" + 2 digits and
// "Lang_Pos_" + 8 digits + "_" + 2 digits). LoadTextTable fills every key for the current
// language: from the language library's "LangReadIni" when the library provides it, otherwise
// with LookupText. A key outside the set, or one the file lacks, reads as empty text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarq {

// Expands a key-set description (lines of the form "prefix": NNNN NNNN(v1,v2) ...) into keys, in
// the order written. A number alone stands for variant 11. Malformed pieces are skipped.
std::vector<std::string> ParseTextTableKeySet(std::string_view description);

// The 708 keys of the text table, in their documented order.
const std::vector<std::string>& TextTableKeys();

// True when the key belongs to the text table (names compared without regard to case).
bool IsTextTableKey(std::string_view key);

// Fills the text table for the current language (Module().LanguageFileName / LanguageId).
void LoadTextTable();

// The text-table entry; empty for a key outside the set or before LoadTextTable.
std::string LookupTableText(std::string_view key);

// Empties the table (tests).
void ClearTextTable();

}  // namespace tarq
