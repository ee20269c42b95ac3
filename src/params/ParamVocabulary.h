// The fixed vocabularies of the parameter forms: code pages, international character sets, the
// printer-language code page lists, the key code page lists and the words of the named-parameter
// printers, with the rules that turn a choice into the stored value and back, the list fillers,
// selecting an item by its text, the print speed list of a model and the model's paper width.
//
// Everything works on plain item lists (ComboItems); the forms copy them into their controls.
// Operations that depend on the selected model take a ModelContext, so a test can give its own
// catalog lists, built-in groups and model names; CurrentModelContext() reads the program's state.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

// The items of a combo box and its selected index (-1: no selection).
struct ComboItems {
  std::vector<std::string> items;
  int selected = -1;

  const std::string* SelectedText() const {
    return selected >= 0 && static_cast<std::size_t>(selected) < items.size() ? &items[selected]
                                                                                : nullptr;
  }
};

// Where model-dependent operations look things up.
struct ModelContext {
  std::string baseName;    // PrinterBasName of the selected printer
  std::string listedName;  // PrinterDefName of the selected printer
  // Value of a key of the "ParameterSet" section of the model catalog.
  std::function<std::string(std::string_view key)> catalog;
  // Member list of a built-in model group.
  std::function<std::string(std::string_view group)> group;
  // Permission value of a ten-digit feature code (1: supported).
  std::function<int(std::string_view code)> permission;
  bool debugMode = false;
};

// The selected printer's names, ReadCatalog(PrinterTypeListFile, "ParameterSet", key),
// BuiltInGroupText, Permission and IsDebugMode.
ModelContext CurrentModelContext();

// --- Code pages of the block forms ---

const std::vector<std::string>& DefaultCodePageList();  // the 46 items of the combo

struct CodePageRow {
  std::string_view name;
  std::string_view number;  // decimal text
};
const std::vector<CodePageRow>& CodePageTable();  // the 50 rows, in table order

void FillDefaultCodePages(ComboItems& combo);
// Number of the first row whose name equals the name exactly; "0" when none does.
std::string CodePageNumber(std::string_view name);
// Name of the first row whose number text equals the text exactly; "0" when none does.
std::string CodePageName(std::string_view number);

// The 16 international character sets; the block stores the position.
const std::vector<std::string>& InternationalCharSetList();
void FillInternationalCharSets(ComboItems& combo);

// --- Code pages of the named-parameter forms ---

const std::vector<std::string>& TscCodePageList();
const std::vector<std::string>& ZplCodePageList();
const std::vector<std::string>& EplCodePageList();
void FillTscCodePages(ComboItems& combo);
void FillZplCodePages(ComboItems& combo);
void FillEplCodePages(ComboItems& combo);
// The text inside the item's last pair of parentheses ("" when it has none).
std::string CodePageCode(std::string_view item);
// Selects the first item whose lower-cased code equals the reply exactly; item 0 when none.
void SelectCodePageByCode(ComboItems& combo, std::string_view reply);

// --- Key code pages (numbered-key form) ---

enum class KeyCodePageVariant { A, B, General };
// A for members of KeyCodePageListAModels, else B for members of KeyCodePageListBModels, else
// the general variant (membership of the base name, "," + name + ",").
KeyCodePageVariant ChooseKeyCodePageVariant(const ModelContext& context);
// The shown values of a variant, in order.
const std::vector<std::string>& KeyCodePageValues(KeyCodePageVariant variant);
// Does nothing without a list; otherwise clears it and adds number "=" shown value per row.
void FillKeyCodePages(std::vector<std::string>* list, const ModelContext& context);
void FillKeyCodePages(std::vector<std::string>* list);

// --- Words of the named-parameter printers ---

const std::vector<std::string>& SwitchWords();     // "on", "off"
const std::vector<std::string>& MediaWords();      // "gap", "black mark", "continuous"
const std::vector<std::string>& FinishingWords();  // "tear", "peel", "cutter"
// Empty reply: selection unchanged; else the position of the first word equal to the reply
// (exact), item 0 when none.
void SelectByWord(ComboItems& combo, const std::vector<std::string>& words, std::string_view reply);
// The word at the position; "" for a position outside the list.
std::string WordAt(const std::vector<std::string>& words, int position);

// --- Lists and selection ---

// Highest print speed of model m: first of IPS3 … IPS10 whose list contains m + ","; 3 when none;
// 4 when the base name is in SpeedMax4Models or m is "M45".
int MaxPrintSpeed(std::string_view model, const ModelContext& context);
// "2" … max speed, item 0 selected.
void FillSpeedList(ComboItems& combo, std::string_view model, const ModelContext& context);
void FillSpeedList(ComboItems& combo, std::string_view model);
// "0" … "n", item 0 selected.
void FillNumberList(ComboItems& combo, int n);
// First item equal to the text ignoring letter case; item 0 when none (-1 for an empty list).
void SelectItemByText(ComboItems& combo, std::string_view text);
// The same with exact comparison.
void SelectItemByExactText(ComboItems& combo, std::string_view text);

// Paper width in millimetres of the base name (lists tested with name + ","):
// FTN_PaperWidth_1 → "72" ("720" in debug mode), PaperWidth56 → "56", PaperWidth80 → "80",
// PaperWidth108 → "108", otherwise "48".
std::string ModelPaperWidth(const ModelContext& context);
std::string ModelPaperWidth();

}  // namespace tarq
