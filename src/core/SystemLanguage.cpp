/*
 * Turns the locale environment into decimal language ID strings through fixed tables.
 * SystemLanguageId takes the first non-empty variable among LC_ALL, LC_MESSAGES and LANG and
 * matches it by prefix against kLocales; the first entry that matches wins. MapSystemLanguageId
 * folds related IDs together, LanguageDisplayName looks up a name by exact ID, and
 * LanguageIdOfSwitch reads command-line switches.
 */
#include "core/SystemLanguage.h"

#include <array>
#include <cstdlib>
#include <utility>

namespace tarq {

namespace {

struct LocaleEntry {
  std::string_view prefix;  // matched against the start of the locale name
  std::string_view id;
};

// Longer prefixes first so that zh_TW wins over zh.
constexpr std::array<LocaleEntry, 17> kLocales = {{
    {"zh_CN", "2052"}, {"zh_SG", "2052"}, {"zh_TW", "1028"}, {"zh_HK", "3076"},
    {"zh_MO", "5124"}, {"pt_BR", "1046"}, {"pt_PT", "2070"}, {"es_ES", "3082"},
    {"es_MX", "2058"}, {"en_US", "1033"}, {"ja", "1041"},    {"ru", "1049"},
    {"ko", "1042"},    {"de", "1031"},    {"it", "1040"},    {"fr", "1036"},
    {"zh", "2052"},
}};

// Looked up by exact ID only. It also holds IDs that kLocales never yields, such as 1034 and 7.
constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kDisplayNames = {{
    {"2052", "中文(简体，中国)"}, {"1028", "中文(繁體，台灣)"},
    {"3076", "中文(繁體，香港特別行政區)"}, {"5124", "中文(繁體，澳門特別行政區)"},
    {"1033", "English (United States)"}, {"1041", "日本語 (日本)"},
    {"1049", "русский (Россия)"}, {"1046", "português (Brasil)"},
    {"2070", "português (Portugal)"}, {"1034", "español (España, alfabetización tradicional)"},
    {"3082", "español (España)"}, {"2058", "español (México)"},
    {"1042", "한국어(대한민국)"}, {"1031", "Deutsch (Deutschland)"}, {"7", "Deutsch"},
    {"1040", "italiano (Italia)"}, {"1036", "français (France)"},
}};

std::string LocaleName() {
  // A variable that is set but empty falls through: LC_ALL="" with LANG=ja_JP.UTF-8 gives
  // "ja_JP.UTF-8".
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

std::string SystemLanguageId() {
  const std::string locale = LocaleName();
  for (const auto& entry : kLocales) {
    // A case-sensitive prefix match. "zh_TW.UTF-8" hits zh_TW (1028) before the shorter zh, and
    // "C" or "POSIX" matches nothing, which gives 1033.
    if (locale.compare(0, entry.prefix.size(), entry.prefix) == 0) {
      // A bare two-letter prefix must end there or continue with "_", "." or "@".
      if (locale.size() > entry.prefix.size() && entry.prefix.size() == 2) {
        const char next = locale[entry.prefix.size()];
        // "ja_JP" passes this test, but a name such as "jav" does not match "ja" and the search
        // goes on. Five-letter prefixes get no such end test.
        if (next != '_' && next != '.' && next != '@') continue;
      }
      return std::string(entry.id);
    }
  }
  return "1033";
}

std::string MapSystemLanguageId(std::string_view id) {
  static constexpr std::array<std::string_view, 20> kSpanish = {
      "1034", "2058", "3082", "4106", "5130", "6154", "7178", "8202", "9226", "10250",
      "11274", "12298", "13322", "14346", "15370", "16394", "17418", "18442", "19466", "20490"};
  for (auto spanish : kSpanish) {
    if (id == spanish) return "1034";
  }
  if (id == "2070") return "1046";
  if (id == "3076" || id == "5124") return "1028";
  return std::string(id);
}

std::string LanguageDisplayName(std::string_view id) {
  for (const auto& [key, name] : kDisplayNames) {
    if (key == id) return std::string(name);
  }
  return {};
}

std::string LanguageIdOfSwitch(std::string_view argument, bool withKorean) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kSwitches = {{
      {"-CN", "2052"}, {"-EN", "1033"}, {"-TW", "1028"}, {"-JP", "1041"},
      {"-RU", "1049"}, {"-PT", "1046"}, {"-ES", "1034"}, {"-KR", "1042"},
  }};
  for (const auto& [word, id] : kSwitches) {
    if (argument == word) {
      // Matching is exact and case-sensitive, so "-cn" gives empty. "-KR" is recognised but yields
      // empty when withKorean is false.
      if (!withKorean && word == "-KR") return {};
      return std::string(id);
    }
  }
  return {};
}

}  // namespace tarq
