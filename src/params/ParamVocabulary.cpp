/*
 * Supplies the option lists and selection rules that parameter forms bind to combo boxes. These
 * cover code pages for the block and named-parameter forms, key code pages in three
 * model-dependent variants, setting words, speed and number lists, and a model's paper width.
 * Model-dependent choices read a ModelContext; CurrentModelContext builds one from the global
 * module state, and each overload without a context calls it. In every fill and select here, a
 * ComboItems' selected index is -1 only when it has no items, with item 0 as the fallback when
 * nothing matches. The one exception is SelectByWord, which leaves the selection alone for an
 * empty reply. The lists are function-local statics built on first use and returned by reference.
 */
#include "params/ParamVocabulary.h"

#include <utility>

#include "core/BuiltInGroups.h"
#include "core/mdlGlobalVar.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

// The selection resets to the first item, or to -1 when the list is empty.
void FillFrom(ComboItems& combo, const std::vector<std::string>& items) {
  combo.items = items;
  combo.selected = combo.items.empty() ? -1 : 0;
}

// Used only by SelectCodePageByCode to lowercase an item's code before comparing.
std::string AsciiLowerCopy(std::string_view text) { return AsciiLower(text); }

// An empty name is never a member (its search text "," would match every list).
bool InCatalogTail(const ModelContext& context, std::string_view key, std::string_view name) {
  // Same as InGroup below, but with the catalog provider and InModelListTail.
  if (!context.catalog || name.empty()) return false;
  return InModelListTail(context.catalog(key), name);
}

bool InGroup(const ModelContext& context, std::string_view group, std::string_view name) {
  if (!context.group || name.empty()) return false;
  return InModelList(context.group(group), name);
}

}  // namespace

ModelContext CurrentModelContext() {
  ModelContext context;
  // The names are copied now, but the providers below call Module() on each use, so they see the
  // module state at lookup time.
  context.baseName = Module().PrinterBasName;
  context.listedName = Module().PrinterDefName;
  context.catalog = [](std::string_view key) {
    // Each catalog lookup reads the key under "ParameterSet" from the module's printer type list
    // file.
    return ReadCatalog(Module().PrinterTypeListFile, "ParameterSet", key);
  };
  context.group = [](std::string_view group) { return BuiltInGroupText(group); };
  context.permission = [](std::string_view code) { return Permission(code); };
  // Unlike the providers, debugMode is sampled once, when the context is built.
  context.debugMode = IsDebugMode();
  return context;
}

// --- Code pages of the block forms ---

const std::vector<std::string>& DefaultCodePageList() {
  // Every item is a name in CodePageTable, so CodePageNumber turns a selected item into its
  // number. The item index is not the number: item 7, PC857, is 13.
  static const std::vector<std::string> list = {
      "Default", "PC437(USA:Standard Europe)", "Katakana", "PC850(Multilingual)",
      "PC860(Portuguese)", "PC863(Canadian-French)", "PC865(Nordic)", "PC857(Turkish)",
      "PC737(Greek)", "ISO8859-7(Greek)", "WPC1252", "PC866(Cyrillic #2)", "PC852(Latin 2)",
      "PC858(Euro)", "KU42", "TIS11(Thai)", "TIS18(Thai)", "PC720", "WPC775", "PC855(Cyrillic)",
      "PC862(Hebrew)", "PC864(Arabic)", "ISO8859-2(Latin2)", "ISO8859-15(Latin9)", "WPC1250",
      "WPC1251(Cyrillic)", "WPC1253", "WPC1254", "WPC1255", "WPC1256", "WPC1257", "WPC1258",
      "MIK(Cyrillic/Bulgarian)", "CP755(East Europe,Latvian 2)", "Iran", "Iran II", "Latvian",
      "ISO-8859-1(West Europe)", "ISO-8859-3(Latin 3)", "ISO-8859-4(Baltic)",
      "ISO-8859-5(Cyrillic)", "ISO-8859-6(Arabic)", "ISO-8859-8(Hebrew)", "ISO-8859-9(Turkish)",
      "PC856", "ABICOMP"};
  return list;
}

const std::vector<CodePageRow>& CodePageTable() {
  // Lookups scan in order and take the first match, so a number shared by several rows maps back
  // to the earliest. "0" gives "Default", "33" gives "WPC775" rather than "PC775", and "67" gives
  // "CP790" rather than "ABICOMP".
  static const std::vector<CodePageRow> table = {
      {"Default", "0"},
      {"PC437(USA:Standard Europe)", "0"},
      {"Katakana", "1"},
      {"PC850(Multilingual)", "2"},
      {"PC860(Portuguese)", "3"},
      {"PC863(Canadian-French)", "4"},
      {"PC865(Nordic)", "5"},
      {"PC857(Turkish)", "13"},
      {"PC737(Greek)", "14"},
      {"ISO8859-7(Greek)", "15"},
      {"WPC1252", "16"},
      {"PC866(Cyrillic #2)", "17"},
      {"PC852(Latin 2)", "18"},
      {"PC858(Euro)", "19"},
      {"KU42", "20"},
      {"TIS11(Thai)", "21"},
      {"TIS18(Thai)", "26"},
      {"PC720", "32"},
      {"WPC775", "33"},
      {"PC855(Cyrillic)", "34"},
      {"PC862(Hebrew)", "36"},
      {"PC864(Arabic)", "37"},
      {"ISO8859-2(Latin2)", "39"},
      {"ISO8859-15(Latin9)", "40"},
      {"WPC1250", "45"},
      {"WPC1251(Cyrillic)", "46"},
      {"WPC1253", "47"},
      {"WPC1254", "48"},
      {"WPC1255", "49"},
      {"WPC1256", "50"},
      {"WPC1257", "51"},
      {"WPC1258", "52"},
      {"MIK(Cyrillic/Bulgarian)", "54"},
      {"CP755(East Europe,Latvian 2)", "55"},
      {"Iran", "56"},
      {"Iran II", "57"},
      {"Latvian", "58"},
      {"ISO-8859-1(West Europe)", "59"},
      {"ISO-8859-3(Latin 3)", "60"},
      {"ISO-8859-4(Baltic)", "61"},
      {"ISO-8859-5(Cyrillic)", "62"},
      {"ISO-8859-6(Arabic)", "63"},
      {"ISO-8859-8(Hebrew)", "64"},
      {"ISO-8859-9(Turkish)", "65"},
      {"PC856", "66"},
      {"CP790", "67"},
      {"ABICOMP", "67"},
      {"MONGOLIAN", "68"},
      {"VISCII", "69"},
      {"PC775", "33"},
  };
  return table;
}

void FillDefaultCodePages(ComboItems& combo) { FillFrom(combo, DefaultCodePageList()); }

// An unknown name gives "0", the same number as Default and PC437.
std::string CodePageNumber(std::string_view name) {
  for (const CodePageRow& row : CodePageTable()) {
    if (row.name == name) return std::string(row.number);
  }
  return "0";
}

// An unknown number gives the text "0", which is not a row name.
std::string CodePageName(std::string_view number) {
  for (const CodePageRow& row : CodePageTable()) {
    if (row.number == number) return std::string(row.name);
  }
  return "0";
}

const std::vector<std::string>& InternationalCharSetList() {
  static const std::vector<std::string> list = {
      "U.S.A.", "France", "Germany", "U.K.", "Denmark I", "Sweden", "Italy", "Spain I",
      "Japan", "Norway", "Denmark II", "Spain II", "Latin", "Korea", "Slovenia/Croatia", "China"};
  return list;
}

void FillInternationalCharSets(ComboItems& combo) { FillFrom(combo, InternationalCharSetList()); }

// --- Code pages of the named-parameter forms ---

const std::vector<std::string>& TscCodePageList() {
  // Each item ends with a code in parentheses, which CodePageCode extracts and
  // SelectCodePageByCode matches; the item order carries no number.
  static const std::vector<std::string> list = {
      "USA(USA)", "British(BRI)", "German(GER)", "French(FRE)", "Danish(DAN)", "Italian(ITA)",
      "Spanish(SPA)", "Swedish(SWE)", "Swiss(SWI)", "United States(437)", "Greek(737)",
      "Multilingual(850)", "Greek1(851)", "Slavic(852)", "Cyrillic(855)", "Turkish(857)",
      "Portuguese(860)", "Icelandic(861)", "Hebrew(862)", "Canadian/French(863)", "Arabic(864)",
      "Nordic(865)", "Russian(866)", "Greek2(869)", "Central Europe(1250)", "Cyrillic(1251)",
      "LatinI(1252)", "Greek(1253)", "Turkish(1254)", "Hebrew(1255)", "Arabic(1256)",
      "Baltic(1257)", "Vietnam(1258)", "Latin1(8859-1)", "Latin2(8859-2)", "Latin3(8859-3)",
      "Baltic(8859-4)", "Cyrillic(8859-5)", "Arabic(8859-6)", "Greek(8859-7)", "Hebrew(8859-8)",
      "Turkish(8859-9)", "Latin6(8859-10)", "Latin9(8859-15)", "Simplified Chinese GBK(936)",
      "Traditional Chinese Big5(950)", "Japanese Shift-JIS(932)"};
  return list;
}

const std::vector<std::string>& ZplCodePageList() {
  static const std::vector<std::string> list = {
      "USA(USA)", "U.K.(BRI)", "German(GER)", "French(FRE)", "Denmark/Norway(DAN)",
      "Italy(ITA)", "Spain(SPA)", "Sweden/Finland(SWE)", "Swiss(SWI)", "Latin(850)",
      "Arabic(864)", "Central and Eastern European Latin(1250)", "Cyrillic(1251)",
      "Latin(1252)", "Modern Greek(1253)", "Turkish(1254)", "Hebrew(1255)", "Arabic(1256)",
      "Vietnam(1258)", "Simplified Chinese GBK(936)", "Shift-JIS(932)"};
  return list;
}

const std::vector<std::string>& EplCodePageList() {
  static const std::vector<std::string> list = {
      "USA(USA)", "British(BRI)", "German(GER)", "French(FRE)", "Danish(DAN)", "Italian(ITA)",
      "Spanish(SPA)", "Swedish(SWE)", "Swiss(SWI)", "English - US(437)", "Greek(737)",
      "Latin 1(850)", "Greek 1(851)", "Latin 2 (Cyrillic II/Slavic)(852)", "Cyrillic(855)",
      "Turkish(857)", "Portuguese(860)", "Icelandic(861)", "Hebrew(862)",
      "French/Canadian(863)", "Nordic(865)", "Cyrillic CIS 1(866)", "Greek 2(869)",
      "Latin 2(1250)", "Cyrillic(1251)", "Latin 1(1252)", "Greek(1253)", "Turkish(1254)",
      "Hebrew(1255)"};
  return list;
}

// Each of these replaces the combo's items and selects the first one.
void FillTscCodePages(ComboItems& combo) { FillFrom(combo, TscCodePageList()); }
void FillZplCodePages(ComboItems& combo) { FillFrom(combo, ZplCodePageList()); }
void FillEplCodePages(ComboItems& combo) { FillFrom(combo, EplCodePageList()); }

std::string CodePageCode(std::string_view item) {
  // The last '(' is used, so "Latin 2 (Cyrillic II/Slavic)(852)" yields "852" and "USA(USA)"
  // yields "USA".
  const std::size_t open = item.rfind('(');
  if (open == std::string_view::npos) return {};
  const std::size_t close = item.find(')', open + 1);
  // An item lacking either parenthesis gives an empty code, which matches only an empty reply.
  if (close == std::string_view::npos) return {};
  return std::string(item.substr(open + 1, close - open - 1));
}

void SelectCodePageByCode(ComboItems& combo, std::string_view reply) {
  for (std::size_t i = 0; i < combo.items.size(); ++i) {
    // Only the item's code goes through AsciiLower, and the reply is compared as given, so a reply
    // must already be in that lowered form to match.
    if (AsciiLowerCopy(CodePageCode(combo.items[i])) == reply) {
      combo.selected = static_cast<int>(i);
      return;
    }
  }
  // With no match, item 0 is selected, or -1 for an empty combo.
  combo.selected = combo.items.empty() ? -1 : 0;
}

// --- Key code pages ---

KeyCodePageVariant ChooseKeyCodePageVariant(const ModelContext& context) {
  // Variant A is checked first, so a base name in both groups gets A; both checks use the base
  // name only.
  if (InGroup(context, "KeyCodePageListAModels", context.baseName)) return KeyCodePageVariant::A;
  if (InGroup(context, "KeyCodePageListBModels", context.baseName)) return KeyCodePageVariant::B;
  return KeyCodePageVariant::General;
}

const std::vector<std::string>& KeyCodePageValues(KeyCodePageVariant variant) {
  // Each entry reads "number : description : name", and FillKeyCodePages takes the text before the
  // first " : " as the key value. The lists differ in which numbers exist, so the variant must
  // match the model.
  static const std::vector<std::string> a = {
      "0 : U.S.A, Standard Europe : CP_437",
      "16 : Multilingual : CP_850",
      "17 : WPC1252 : WPC1252",
      "18 : WPC1253 : WPC1253",
      "19 : U.S.A., Standard EuropeCP_437",
      "21 : Portuguese : CP_860",
      "22 : Canadian-French : CP_863",
      "23 : Nordic : CP_865",
      "24 : Cyrillic #2 : CP_866",
      "25 : Latin 2 : CP_852",
      "26 : Euro : CP_858",
      "27 : Turkish : CP_857",
      "28 : Greek : CP_737",
      "29 : WPC1252 : WPC1252",
      "30 : PC720 : CP_720",
      "31 : WPC775 : WPC775",
      "32 : Cyrillic : CP_855",
      "33 : Hebrew : CP_862",
      "34 : Arabic : CP_864",
      "35 : WPC1250 : WPC1250",
      "36 : Cyrillic : WPC1251",
      "37 : WPC1253 : WPC1253",
      "38 : WPC1254 : WPC1254",
      "39 : WPC1255 : WPC1255",
      "40 : WPC1256 : WPC1256",
      "41 : WPC1257 : WPC1257",
      "42 : WPC1258 : WPC1258",
      "43 : East Europe\xEF\xBC\x8CLatvian 2 : CP_755",  // full-width comma U+FF0C
      "44 : PC856 : PC856",
      "45 : West Europe : ISO-8859-1",
      "46 : Latin2 : ISO8859-2",
      "47 : Latin 3 : ISO-8859-3",
      "48 : Baltic : ISO-8859-4",
      "49 : Cyrillic : ISO-8859-5",
      "50 : Arabic : ISO-8859-6",
      "51 : Hebrew : ISO-8859-8",
      "52 : Turkish : ISO-8859-9",
      "53 : Latin9 : ISO8859-15",
      "54 : Korea : Korea",
      "55 : Traditional Chinese : Traditional Chinese",
      "56 : Japanese : Japanese",
      "57 : Simplied Chinese : Simplied Chinese",
      "58 : Null : Null",
  };
  static const std::vector<std::string> b = {
      "0 : Simplied Chinese : Simplied Chinese",
      "1 : Katakana : Katakana",
      "2 : Multilingual : PC850",
      "3 : Portuguese : PC860",
      "4 : Canadian-French : PC863",
      "5 : Nordic : PC865",
      "13 : Turkish : PC857",
      "14 : Greek : PC737",
      "16 : WPC1252 : WPC1252",
      "17 : Cyrillic #2 : PC866",
      "18 : Latin 2 : PC852",
      "19 : Euro : PC858",
      "32 : PC720 : PC720",
      "33 : WPC775 : WPC775",
      "34 : Cyrillic : PC855",
      "36 : Hebrew : PC862",
      "37 : Arabic : PC864",
      "39 : Latin2 : ISO8859-2",
      "40 : Latin9 : ISO8859-15",
      "45 : WPC1250 : WPC1250",
      "46 : Cyrillic : WPC1251",
      "47 : WPC1253 : WPC1253",
      "48 : WPC1254 : WPC1254",
      "49 : WPC1255 : WPC1255",
      "50 : WPC1256 : WPC1256",
      "51 : WPC1257 : WPC1257",
      "52 : WPC1258 : WPC1258",
  };
  static const std::vector<std::string> general = {
      "1 : U.S.A, Standard Europe : CP_437",
      "2 : Katakana : CP_KATAKANA",
      "3 : Arabic : CP_720",
      "4 : Greek : CP_737",
      "5 : 5 : P_755",
      "8 : Baltic : CP_775",
      "9 : Multilingual : P_850",
      "12 : Turkish : CP_853",
      "14 : Cyrillic : CP_855",
      "15 : 15 : CP_856",
      "16 : Turkish : CP_857",
      "17 : Euro : CP_858",
      "19 : PORTUGUESE : P_860",
      "21 : Hebrew : CP_862",
      "22 : Canadian/French : P_863",
      "23 : Arabic : CP_864",
      "24 : Nordic : P_865",
      "25 : Cyrillic #2, Russian : P_866",
      "36 : Latin2 : CP_1250",
      "37 : Cyrillic : P_1251",
      "38 : Latin : CP_1252",
      "39 : Greek : CP_1253",
      "40 : Turkish : CP_1254",
      "41 : Hebrew : CP_1255",
      "42 : Arabic : CP_1256",
      "43 : Baltic Rim : CP_1257",
      "44 : Vietnamese : CP_1258",
      "62 : Latin 1 : CP_ISO8859_1",
      "63 : Latin 2 : CP_ISO8859_2",
      "64 : Latin 3 : CP_ISO8859_3",
      "65 : Baltic : CP_ISO8859_4",
      "66 : Cyrillic : CP_ISO8859_5",
      "67 : Arabic : CP_ISO8859_6",
      "68 : Greek : CP_ISO8859_7",
      "69 : Hebrew : CP_ISO8859_8",
      "70 : Turkish : CP_ISO8859_9",
      "73 : Latin 9 : CP_ISO8859_15",
      "77 : Thai Character Code 11,  TIS11 : CP_THAI11",
      "82 : Thai Character Code 18,  TIS18 : CP_THAI18",
      "84 : 84 : P_MIK",
      "85 : 85 : CP_IRAN",
      "86 : 86 : CP_IRANII",
      "87 : 87 : CP_LATVIAN",
  };
  // General breaks out to the shared return below.
  switch (variant) {
    case KeyCodePageVariant::A: return a;
    case KeyCodePageVariant::B: return b;
    case KeyCodePageVariant::General: break;
  }
  return general;
}

void FillKeyCodePages(std::vector<std::string>* list, const ModelContext& context) {
  // A null list is left untouched; otherwise its previous contents are discarded.
  if (list == nullptr) return;
  list->clear();
  for (const std::string& value : KeyCodePageValues(ChooseKeyCodePageVariant(context))) {
    // The number is the text before the first " : ".
    const std::string number = value.substr(0, value.find(" : "));
    // For example, "16 : Multilingual : CP_850" becomes "16=16 : Multilingual : CP_850", a
    // name=value entry whose value is the full text.
    list->push_back(number + "=" + value);
  }
}

void FillKeyCodePages(std::vector<std::string>* list) {
  FillKeyCodePages(list, CurrentModelContext());
}

// --- Words ---

const std::vector<std::string>& SwitchWords() {
  // Positions matter here and in the lists below: SelectByWord and WordAt map a combo index to the
  // word at the same position, so the combo's items must follow this order.
  static const std::vector<std::string> words = {"on", "off"};
  return words;
}

const std::vector<std::string>& MediaWords() {
  static const std::vector<std::string> words = {"gap", "black mark", "continuous"};
  return words;
}

const std::vector<std::string>& FinishingWords() {
  static const std::vector<std::string> words = {"tear", "peel", "cutter"};
  return words;
}

void SelectByWord(ComboItems& combo, const std::vector<std::string>& words, std::string_view reply) {
  // An empty reply leaves the current selection as it was.
  if (reply.empty()) return;
  // An unknown word falls back to position 0. A known word past the combo's end also lands on item
  // 0: "cutter" is position 2, so on a two-item combo it selects item 0.
  int position = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == reply) {
      position = static_cast<int>(i);
      break;
    }
  }
  // A word without an item in the combo selects item 0 rather than nothing.
  if (static_cast<std::size_t>(position) >= combo.items.size()) position = 0;
  combo.selected = combo.items.empty() ? -1 : position;
}

std::string WordAt(const std::vector<std::string>& words, int position) {
  // Out-of-range positions, including -1 from an empty combo, give an empty string.
  if (position < 0 || static_cast<std::size_t>(position) >= words.size()) return {};
  return words[position];
}

// --- Lists and selection ---

int MaxPrintSpeed(std::string_view model, const ModelContext& context) {
  // The first IPS catalog key from 3 to 10 whose list holds the model wins; with none, the maximum
  // stays 3.
  int speed = 3;
  for (int s = 3; s <= 10; ++s) {
    if (InCatalogTail(context, "IPS" + std::to_string(s), model)) {
      speed = s;
      break;
    }
  }
  // This override checks the base name against the group but the model argument against the
  // literal "M45". It also lowers a higher catalog speed to 4.
  if (InGroup(context, "SpeedMax4Models", context.baseName) || model == "M45") speed = 4;
  return speed;
}

void FillSpeedList(ComboItems& combo, std::string_view model, const ModelContext& context) {
  const int top = MaxPrintSpeed(model, context);
  combo.items.clear();
  // Speeds start at 2 and top is at least 3, so the list always holds "2" and "3", and "2" is
  // selected.
  for (int s = 2; s <= top; ++s) combo.items.push_back(std::to_string(s));
  combo.selected = 0;
}

void FillSpeedList(ComboItems& combo, std::string_view model) {
  FillSpeedList(combo, model, CurrentModelContext());
}

void FillNumberList(ComboItems& combo, int n) {
  combo.items.clear();
  // Gives n + 1 items, "0" to n; a negative n leaves the list empty and the selection at -1.
  for (int i = 0; i <= n; ++i) combo.items.push_back(std::to_string(i));
  combo.selected = combo.items.empty() ? -1 : 0;
}

void SelectItemByText(ComboItems& combo, std::string_view text) {
  for (std::size_t i = 0; i < combo.items.size(); ++i) {
    // The first item EqualsNoCase accepts is selected.
    if (EqualsNoCase(combo.items[i], text)) {
      combo.selected = static_cast<int>(i);
      return;
    }
  }
  combo.selected = combo.items.empty() ? -1 : 0;
}

void SelectItemByExactText(ComboItems& combo, std::string_view text) {
  for (std::size_t i = 0; i < combo.items.size(); ++i) {
    // Byte-for-byte comparison, unlike SelectItemByText.
    if (combo.items[i] == text) {
      combo.selected = static_cast<int>(i);
      return;
    }
  }
  combo.selected = combo.items.empty() ? -1 : 0;
}

std::string ModelPaperWidth(const ModelContext& context) {
  const std::string& name = context.baseName;
  // The checks run in this order on the base name, and the first list that holds it decides. In
  // debug mode the first list reports "720" instead of "72".
  if (InCatalogTail(context, "FTN_PaperWidth_1", name)) return context.debugMode ? "720" : "72";
  if (InCatalogTail(context, "PaperWidth56", name)) return "56";
  if (InCatalogTail(context, "PaperWidth80", name)) return "80";
  if (InCatalogTail(context, "PaperWidth108", name)) return "108";
  // A model in none of the width lists gets "48".
  return "48";
}

// Builds a fresh context, so the answer reflects the module's current model.
std::string ModelPaperWidth() { return ModelPaperWidth(CurrentModelContext()); }

}  // namespace tarq
