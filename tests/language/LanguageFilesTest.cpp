// Checks of the shipped language files against the sources: every language key the code looks
// up must have a text in the shipped sections, and the files must be well formed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <algorithm>
#include <cctype>
#include <set>

#include "core/TextFile.h"
#include "language/CommonWords.h"
#include "language/LanguageChoice.h"
#include "LanguageTestSupport.h"

namespace tarq {
namespace {

using test::SourceFile;

// The source text with comments blanked out, string literals kept (raw strings included).
std::string WithoutComments(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // A line comment is skipped only up to its newline. The default branch then copies that
    // newline, so the line breaks of the source stay in place.
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      const auto end = text.find("*/", i + 2);
      i = end == std::string::npos ? text.size() : end + 2;
      out += ' ';
    } else if (text.compare(i, 2, "R\"") == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])))) {
      // The delimiter between R" and "(" is read so that the raw string ends only at )delimiter";
      // R"X(...)X" closes at )X". The check on the character before R keeps an identifier that
      // ends in R from being taken as a raw string.
      const auto open = text.find('(', i);
      const std::string closing = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const auto end = text.find(closing, open);
      const std::size_t stop = end == std::string::npos ? text.size() : end + closing.size();
      out += text.substr(i, stop - i);
      i = stop;
    } else if (text[i] == '"' || text[i] == '\'') {
      // Ordinary string and character literals are copied up to the matching quote. A backslash
      // skips the next character, so an escaped quote does not end the literal.
      const char quote = text[i];
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != quote) j += text[j] == '\\' ? 2 : 1;
      // substr clamps its count, so an unterminated literal copies through to the end of the text.
      out += text.substr(i, j + 1 - i);
      i = j + 1;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// One hit of the scan. where is the path of the source file relative to the source root; it is
// used in failure messages and to check each key once per file.
struct FoundKey {
  std::string key;
  std::string where;
};

bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool AllKeyChars(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsKeyChar);
}
bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}
// Returns false when at is past the end, so short texts such as "Form" or "_" fail without reading
// out of range.
bool StartsUpper(std::string_view text, std::size_t at) {
  return text.size() > at && std::isupper(static_cast<unsigned char>(text[at]));
}

// The forms of language keys: "FormXxx_..." form texts, "_Word" common words, the text-table
// keys, the numbered texts "Lang" + 8 digits and the early words "Lang_Word".
bool HasKeyForm(std::string_view text) {
  // Any character other than a letter, digit or underscore rules the literal out; the space in
  // "_MSG Title" is an example.
  if (text.empty() || !AllKeyChars(text)) return false;
  // A form key needs "Form", then an upper-case letter, then an underscore with at least one
  // character after it. "FormMain_Label" passes; "FormMain_" and "Form" fail.
  if (text.rfind("Form", 0) == 0 && StartsUpper(text, 4)) {
    const auto underscore = text.find('_');
    return underscore != std::string_view::npos && underscore + 1 < text.size();
  }
  // "_Close" passes. "_x" fails because the character after the underscore is lower-case.
  if (text.front() == '_') return StartsUpper(text, 1);
  // A table key has a fixed shape of 20 characters: a 9-character prefix, 8 digits at positions 9
  // to 16, '_' at 17 and 2 digits at 18 and 19, as in "Lang_All_00210172_14". A key with this
  // prefix that does not fit the shape, such as "Lang_All_0021", returns false here. It does not
  // fall through to the Lang_ rule below.
  if (text.rfind("Lang_All_", 0) == 0 || text.rfind("Lang_Pos_", 0) == 0) {
    return text.size() == 20 && AllDigits(text.substr(9, 8)) && text[17] == '_' &&
           AllDigits(text.substr(18, 2));
  }
  // Any other Lang_ key needs an upper-case letter after the prefix, so "Lang_NeededY" passes.
  if (text.rfind("Lang_", 0) == 0) return StartsUpper(text, 5);
  // A numbered text is "Lang" followed by exactly 8 digits, 12 characters in all, as in
  // "Lang00010014". "LangInit" fails this rule.
  return text.size() == 12 && text.rfind("Lang", 0) == 0 && AllDigits(text.substr(4));
}

// Language keys written as literals in the sources: the literal argument of LookupText and
// LookupTableText, and every literal that has the form of a language key. A literal joined to
// other text with "+" is a piece of a key, not a key. Raw strings are data, not keys.
std::vector<FoundKey> ScanTextForKeys(const std::string& text, const std::string& where) {
  // Expects text whose comments are already blanked by WithoutComments; only quoted literals are
  // examined.
  std::vector<FoundKey> found;
  std::size_t i = 0;
  while (i < text.size()) {
    // Raw strings are skipped whole, so key-shaped text inside them is never reported. A raw
    // string with no '(' ends the scan.
    if (text.compare(i, 2, "R\"") == 0 && (i == 0 || !IsKeyChar(text[i - 1]))) {
      const auto open = text.find('(', i);
      if (open == std::string::npos) break;
      const std::string closing = ")" + text.substr(i + 2, open - i - 2) + "\"";
      const auto end = text.find(closing, open);
      i = end == std::string::npos ? text.size() : end + closing.size();
      continue;
    }
    if (text[i] == '\'') {   // a character literal
      // Skipping the character literal keeps the quote in '"' from opening a string literal.
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '\'') j += text[j] == '\\' ? 2 : 1;
      i = j + 1;
      continue;
    }
    if (text[i] != '"') {
      ++i;
      continue;
    }
    // j stops at the closing quote, stepping over escapes. The literal is the text between the two
    // quotes.
    std::size_t j = i + 1;
    while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
    const std::string literal = text.substr(i + 1, j - i - 1);
    // The nearest non-blank characters before and after the literal decide whether it is joined to
    // other text with '+'.
    const auto next = text.find_first_not_of(" \t\r\n", j + 1);
    const auto previous = i == 0 ? std::string::npos : text.find_last_not_of(" \t\r\n", i - 1);
    const bool joined = (next != std::string::npos && text[next] == '+') ||
                        (previous != std::string::npos && text[previous] == '+');
    // A literal wrapped in a call and then joined: std::string("FormX") + name.
    std::size_t afterParens = next;
    // Closing parentheses after the literal are stepped over. In std::string("FormMain_Label") +
    // "_lbl", the '+' after ')' therefore marks the literal as a piece of a key.
    while (afterParens != std::string::npos && text[afterParens] == ')') {
      afterParens = text.find_first_not_of(" \t\r\n", afterParens + 1);
    }
    const bool joinedAfterCall = afterParens != std::string::npos && text[afterParens] == '+';
    bool looked = false;
    // When '(' comes right before the literal, the identifier in front of it is read backwards. If
    // that name is LookupText or LookupTableText and the literal is not joined, the literal counts
    // whatever its form; "anything at all" is an example.
    if (previous != std::string::npos && text[previous] == '(') {
      const auto nameEnd = text.find_last_not_of(" \t\r\n", previous - 1);
      std::size_t nameBegin = nameEnd;
      while (nameBegin > 0 && IsKeyChar(text[nameBegin - 1])) --nameBegin;
      const std::string name = text.substr(nameBegin, nameEnd + 1 - nameBegin);
      // LookupText("_Err_OpenPort") + ":" still counts, because the '+' follows the ')' and only
      // joinedAfterCall sees it. A call literal with '+' right beside it does not count.
      looked = (name == "LookupText" || name == "LookupTableText") && !joined;
    }
    // Outside those calls, a literal counts only if it has a key form and is joined neither
    // directly nor after closing parentheses.
    if (looked || (!joined && !joinedAfterCall && HasKeyForm(literal))) {
      found.push_back({literal, where});
    }
    // Scanning resumes after the closing quote.
    i = j + 1;
  }
  return found;
}

// Walks every .cpp and .h file under src. A file that ReadTextFile cannot return is skipped
// without any message.
std::vector<FoundKey> ScanSourcesForKeys() {
  std::vector<FoundKey> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(SourceFile("src"))) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const auto decoded = ReadTextFile(entry.path());
    if (!decoded) continue;
    const std::string where = std::filesystem::relative(entry.path(), SourceFile("")).string();
    for (auto& key : ScanTextForKeys(WithoutComments(decoded->utf8), where)) {
      found.push_back(std::move(key));
    }
  }
  return found;
}

class ShippedLanguageFiles : public ::testing::Test {
 protected:
  static IniDocument Label() { return IniLoad(SourceFile("files/UtilityForLabelLanguage.ini")); }
  static IniDocument Mobile() { return IniLoad(SourceFile("files/UtilityForMobileLanguage.ini")); }
  // The language sections that each shipped file must carry complete.
  static constexpr const char* kShippedSections[] = {"2052", "1033", "1028"};
};

TEST_F(ShippedLanguageFiles, EveryKeyTheCodeLooksUpHasATextInEveryShippedLanguage) {
  // Every occurrence is kept, so a key used in two files is checked and reported once for each
  // file.
  const auto found = ScanSourcesForKeys();
  std::set<std::string> keys;
  for (const auto& f : found) keys.insert(f.key);
  // The scan itself must work: these keys are looked up by the code.
  for (const char* known : {"FormMain_Label_btnQuit", "_MSG_Title_Message", "_OK", "_FontCharset",
                            "Lang_All_00210172_14", "Lang_All_00210379_11", "_E_ITW",
                            "Lang_All_00210330_11"}) {
    // Guards against a scan that finds nothing. Such a scan would let the check below pass with no
    // keys at all.
    EXPECT_TRUE(keys.count(known)) << "the scan did not find " << known;
  }
  const IniDocument label = Label();
  std::string missing;
  std::set<std::pair<std::string, std::string>> checked;
  for (const auto& f : found) {
    // Each (key, file) pair is checked once, so repeats within one file do not repeat the message.
    if (!checked.insert({f.key, f.where}).second) continue;
    if (f.key == "_Version") {   // the one key of section "Global"
      // _Version is checked only in Global and skips the per-language check below.
      if (label.Value("Global", f.key).value_or("").empty()) missing += "Global/" + f.key + "\n";
      continue;
    }
    // A table-shaped key must also belong to the known text-table set; having the right shape is
    // not enough.
    if (f.key.rfind("Lang_All_", 0) == 0 || f.key.rfind("Lang_Pos_", 0) == 0) {
      if (!IsTextTableKey(f.key)) missing += f.key + " (" + f.where + ") is not a text-table key\n";
    }
    for (const char* section : kShippedSections) {
      // A missing key and an empty value both fail. All failures are gathered into one message, so
      // one run lists every gap.
      if (label.Value(section, f.key).value_or("").empty()) {
        missing += std::string(section) + "/" + f.key + " (" + f.where + ")\n";
      }
    }
  }
  EXPECT_TRUE(missing.empty()) << "missing or empty in files/UtilityForLabelLanguage.ini:\n"
                               << missing;
}

TEST_F(ShippedLanguageFiles, CommonWordsAndLanguageNamesAreComplete) {
  const IniDocument label = Label();
  int count = 0;
  const char* const* words = CommonWordKeys(&count);
  // CommonWordKeys reports the number of words through the pointer. Any change in that number
  // fails here.
  EXPECT_EQ(count, 62);
  for (const char* section : kShippedSections) {
    for (int i = 0; i < count; ++i) {
      EXPECT_FALSE(label.Value(section, words[i]).value_or("").empty()) << section << "/" << words[i];
    }
    // The name key of each offered language must also have a text in each shipped section.
    for (const auto& language : OfferedLanguages()) {
      EXPECT_FALSE(label.Value(section, language.nameKey).value_or("").empty())
          << section << "/" << language.nameKey;
    }
  }
}

TEST_F(ShippedLanguageFiles, HaveTheirListsDefaultsAndVersion) {
  // The label file and the mobile file are checked alike.
  for (const IniDocument& file : {Label(), Mobile()}) {
    // List is searched as plain text, so a section id only has to appear somewhere in the value.
    const std::string list = file.Value("LanguageCollect", "List").value_or("");
    for (const char* section : kShippedSections) {
      EXPECT_NE(list.find(section), std::string::npos) << section;
      EXPECT_TRUE(file.HasSection(section)) << section;
    }
    const std::string defaultId = file.Value("LanguageCollect", "DefaultLanguageID").value_or("");
    // The default id must name a section that exists in the same file.
    EXPECT_TRUE(file.HasSection(defaultId)) << "default " << defaultId;
    EXPECT_FALSE(file.Value("LanguageCollect", "DefaultLanguageName").value_or("").empty());
    EXPECT_FALSE(file.Value("Global", "_Version").value_or("").empty());
  }
}

TEST_F(ShippedLanguageFiles, EarlyWordsAreInBothFilesForEveryLanguage) {
  for (const IniDocument& file : {Label(), Mobile()}) {
    // These three words are required in both files and in seven sections, four more than the
    // shipped three.
    for (const char* section : {"2052", "1033", "1028", "1042", "7", "1040", "1036"}) {
      for (const char* key : {"_MSG_Title_Message", "_OK", "_Cancel"}) {
        EXPECT_FALSE(file.Value(section, key).value_or("").empty()) << section << "/" << key;
      }
    }
  }
}

TEST_F(ShippedLanguageFiles, HoldNoEmptyTextsAndOnlyTableKeysOfTheSet) {
  const IniDocument label = Label();
  for (const auto& section : label.SectionNames()) {
    // Every entry of every section in the label file must have a non-empty text. Table-shaped keys
    // must also be in the table set.
    for (const auto& [key, value] : label.SectionEntries(section)) {
      EXPECT_FALSE(value.empty()) << section << "/" << key;
      if (key.rfind("Lang_All_", 0) == 0 || key.rfind("Lang_Pos_", 0) == 0) {
        EXPECT_TRUE(IsTextTableKey(key)) << section << "/" << key;
      }
    }
  }
}

TEST_F(ShippedLanguageFiles, ShippedSectionsHaveTheSameKeys) {
  const IniDocument label = Label();
  std::map<std::string, std::set<std::string>> keys;
  for (const char* section : kShippedSections) {
    // Only the key sets are compared, with 1033 as the reference; the values may differ.
    for (const auto& [key, value] : label.SectionEntries(section)) keys[section].insert(key);
  }
  EXPECT_EQ(keys["2052"], keys["1033"]);
  EXPECT_EQ(keys["1028"], keys["1033"]);
}

std::vector<std::string> KeysIn(const std::string& source) {
  // Runs the same comment removal and scan as the source walk on one string. The keys are returned
  // in the order they were found.
  std::vector<std::string> keys;
  for (const auto& f : ScanTextForKeys(WithoutComments(source), "sample.cpp")) keys.push_back(f.key);
  return keys;
}

TEST(SourceScan, FindsCallsAndKeyShapedLiteralsButNotPiecesOrComments) {
  // The sample covers each rule. Comments are hidden, call arguments are taken whatever their
  // form, pieces joined with '+' are dropped, and raw-string contents and character literals are
  // skipped. Badly formed keys are rejected.
  const auto keys = KeysIn(
      "// LookupText(\"_InAComment\")\n"
      "/* \"FormX_lblInBlock\" */\n"
      "auto a = LookupText(\"_Close\");\n"
      "auto a2 = LookupTableText( \"anything at all\" );\n"
      "auto b = LookupText(formKey + \"_Caption\");\n"
      "auto c = std::string(\"FormMain_Label\") + \"_lbl\";\n"
      "auto d = R\"X(\"Lang_All_00210001_11\": 0001)X\";\n"
      "const char* e[] = {\"FormPrinterManage_lblIPAddress\", \"Lang_All_00210172_14\",\n"
      "  \"Lang00010014\", \"Lang_NeededY\", \"Lang_All_0021\", \"LangInit\", \"_x\",\n"
      "  \"Form\", \"FormMain_\", \"ToolType\", \"Label_Skenla\", \"_MSG Title\"};\n"
      "char q = '\"'; auto f = \"_Print\";\n"
      "auto g = LookupText(\"_Err_OpenPort\") + \":\" + code;\n");
  // The order follows the text. "_Print" is found because the quote inside '"' is skipped as a
  // character literal and does not start a string.
  EXPECT_EQ(keys, (std::vector<std::string>{"_Close", "anything at all",
                                            "FormPrinterManage_lblIPAddress",
                                            "Lang_All_00210172_14", "Lang00010014",
                                            "Lang_NeededY", "_Print", "_Err_OpenPort"}));
}

}  // namespace
}  // namespace tarq
