// The system language, taken from the locale environment (LC_ALL, LC_MESSAGES, LANG), as a
// Windows language ID, and the mapping the program applies before using it.
#pragma once

#include <string>
#include <string_view>

namespace tarq {

// The system default language ID (decimal text), for example "2052" for zh_CN; "1033" when the
// locale is unknown or unset.
std::string SystemLanguageId();

// Maps a language ID as the program uses it: every Spanish variant to 1034, 2070 to 1046,
// 3076 and 5124 to 1028; any other ID to itself.
std::string MapSystemLanguageId(std::string_view id);

// The display name of a language ID (for example "English (United States)"); empty when unknown.
std::string LanguageDisplayName(std::string_view id);

// The language ID of a command-line language switch ("-CN" ... "-KR"); empty when the argument is
// not one. withKorean false leaves "-KR" out (the early language holder).
std::string LanguageIdOfSwitch(std::string_view argument, bool withKorean = true);

}  // namespace tarq
