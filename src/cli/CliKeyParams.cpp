/*
 * Checks and runs the get, set and fields actions of the numbered-key parameter forms.
 * NumberedLayoutFor first builds the form's layout for the model, which decides which keys are
 * offered and which combo items exist. A set is checked by Parse twice: once before the port is
 * touched, and again after ReadNumberedKeys, with the layout the read returned, which may hold the
 * printer's own speed range. The values read become the baseline and the shown state. The user's
 * assignments are applied to a copy of the shown state, PlanKeyWrites derives the writes from the
 * baseline and that copy, and only settings whose printed value changed are echoed.
 */
#include "cli/CliKeyParams.h"

#include <algorithm>
#include <ostream>

#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/mdlCommands.h"
#include "params/BlockFormRules.h"
#include "params/FieldRules.h"

namespace tarq::cli {

namespace {

namespace key = numbered_key;

// The exit codes of RunKeyParams: 1 for a failed printer exchange, 2 for an unknown setting or
// value.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Passed to NumberedLayoutFor as its text lookup, so the combo items come out in the program's
// texts.
std::string Text(std::string_view k) { return LookupText(k); }

// Linear search of the form's key table by field name; the first matching row wins, and nullptr
// means the form has no such field.
const NumberedKeyRow* SpecNamed(NumberedForm form, std::string_view field) {
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(form)) {
    if (keyRow.field == field) return &keyRow;
  }
  return nullptr;
}

// The kind of control comes from its name's prefix: "cmb" is a combo, "chk" a check box, and
// anything else is treated as an edit.
bool IsCombo(const NumberedKeyRow& keyRow) { return keyRow.control.substr(0, 3) == "cmb"; }
bool IsCheck(const NumberedKeyRow& keyRow) { return keyRow.control.substr(0, 3) == "chk"; }

// M14: whether the speed items come from the printer (then they are known only after reading).
bool SpeedsFromPrinter(const NumberedLayout& layout, const ModelContext& context) {
  // M14SpeedRange is given a callback that only records being called and returns an empty pair. If
  // the range function asks for the printer's range, the speed items depend on the printer.
  // Nothing is sent here.
  if (layout.form != NumberedForm::M14) return false;
  bool asked = false;
  M14SpeedRange(context, [&asked] {
    asked = true;
    return std::pair<std::string, std::string>{};
  });
  return asked;
}

// The typing limit of the stop position edit.
int StopChars(const NumberedLayout& layout, const ModelContext& context) {
  // M14 always allows 3 characters. M01P allows 3 only when the model is in the
  // M01PLongStopEditModels group, and 2 otherwise, including when there is no group function or no
  // base name.
  if (layout.form == NumberedForm::M14) return 3;
  const bool longEdit = context.group && !context.baseName.empty() &&
                        InModelList(context.group("M01PLongStopEditModels"), context.baseName);
  return longEdit ? 3 : 2;
}

std::string AllowedValues(const NumberedLayout& layout, const NumberedKeyRow& keyRow,
                          const ModelContext& context) {
  // Check boxes are tested first, then combos, then edits by key code, which is the same order
  // ValueError uses.
  if (IsCheck(keyRow)) return "0 or 1 (check box: 1 ticked)";
  if (IsCombo(keyRow)) {
    const auto items = layout.items.find(keyRow.code);
    // A combo with no item list in the layout, or an empty one, is reported as having no items.
    // ValueError then refuses every value for it.
    if (items == layout.items.end() || items->second.empty()) return "no items for this model";
    std::string text = "one of ";
    for (std::size_t i = 0; i < items->second.size(); ++i) {
      // The items are quoted and joined, so the items A and B give: one of "A", "B".
      text += (i == 0 ? "\"" : ", \"") + items->second[i] + "\"";
    }
    if (keyRow.code == key::kPrintSpeed && SpeedsFromPrinter(layout, context)) {
      text += " (the printer may report its own range)";
    }
    return text;
  }
  switch (keyRow.code) {
    case key::kBluetoothName: return "text, at most 10 characters (33-126 except the double quote, no blanks)";
    case key::kBluetoothPin: return "4 digits";
    case key::kStopPosition: {
      // M14 uses kRangeTen in millimetres, and M01P uses kRangeNinetyNine. The same choice is made
      // again in ValueError, so the two must stay in step.
      const WholeRange range = layout.form == NumberedForm::M14 ? kRangeTen : kRangeNinetyNine;
      return "whole number " + std::to_string(range.low) + "-" + std::to_string(range.high) +
             (layout.form == NumberedForm::M14 ? " (mm)" : "") + ", at most " +
             std::to_string(StopChars(layout, context)) + " characters";
    }
    case key::kBlackMarkHeight:
      return "whole number " + std::to_string(kBlackMarkLow) + "-" + std::to_string(kBlackMarkHigh);
    default: return "text";
  }
}

// Why the value is not one the form takes for the key; empty when it is.
std::string ValueError(const NumberedLayout& layout, const NumberedKeyRow& keyRow,
                       const std::string& value, const ModelContext& context, bool itemsKnown) {
  const std::string name(keyRow.field);
  if (IsCheck(keyRow)) {
    return value == "0" || value == "1" ? std::string() : name + ": expected 0 or 1, not \"" + value + "\"";
  }
  if (IsCombo(keyRow)) {
    // itemsKnown is false only for the print speed of an M14 whose speeds come from the printer
    // and have not been read yet. That value passes now and is checked after the read.
    if (!itemsKnown) return {};
    const auto items = layout.items.find(keyRow.code);
    if (items != layout.items.end() &&
        std::find(items->second.begin(), items->second.end(), value) != items->second.end()) {
      return {};
    }
    return name + ": \"" + value + "\" is not " + AllowedValues(layout, keyRow, context);
  }
  switch (keyRow.code) {
    case key::kBluetoothName:
      // The length is counted in bytes of the value as given.
      if (value.empty() || value.size() > 10) return name + ": 1 to 10 characters";
      if (!TextPassesFilter(KeyFilter::BluetoothName, value)) {
        return name + ": the Bluetooth name takes the characters 33-126 except the double quote, no blanks";
      }
      return {};
    case key::kBluetoothPin:
      if (!TextPassesFilter(KeyFilter::BluetoothPin, value)) return name + ": the Bluetooth PIN takes digits only";
      if (!BluetoothPinLengthValid(value)) return name + ": " + Text("_Err_BTPWD_Len") + " (exactly 4 digits)";
      return {};
    case key::kStopPosition: {
      const WholeRange range = layout.form == NumberedForm::M14 ? kRangeTen : kRangeNinetyNine;
      const std::optional<long long> n = WholeNumber(value);
      // The text length is checked as well as the number. A three-character text against a limit
      // of 2 is refused even when its number lies in the range.
      if (!n || *n < range.low || *n > range.high ||
          static_cast<int>(value.size()) > StopChars(layout, context)) {
        return name + ": \"" + value + "\" is not " + AllowedValues(layout, keyRow, context);
      }
      return {};
    }
    case key::kBlackMarkHeight:
      if (!BlackMarkHeight(value)) {
        return name + ": \"" + value + "\" is not " + AllowedValues(layout, keyRow, context);
      }
      return {};
    default: return {};
  }
}

// keyRow points at a row of NumberedKeyTable(run.form). Apply uses the row to pick the control
// kind and the key code.
struct Assignment {
  const NumberedKeyRow* keyRow;
  std::string value;
};

// Each Name=Value names a setting the form offers for the model and a value it takes.
std::string Parse(const KeyParamsRun& run, const NumberedLayout& layout, const ModelContext& context,
                  bool itemsKnown, std::vector<Assignment>* parsed) {
  // Only the print speed is deferred, and only while the printer's speed range is still unread.
  // Every other combo is checked against the layout's items right away.
  const bool speedsLater = SpeedsFromPrinter(layout, context) && !itemsKnown;
  for (const std::string& assignment : run.assignments) {
    const std::size_t eq = assignment.find('=');
    // eq == 0 means an empty name. The value may be empty, and everything after the first '='
    // belongs to it.
    if (eq == std::string::npos || eq == 0) return "expected Name=Value: " + assignment;
    const std::string name = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    // For an unknown name, the refusal lists only the fields the layout takes for this model, in
    // table order.
    const NumberedKeyRow* keyRow = SpecNamed(run.form, name);
    if (keyRow == nullptr) {
      std::string names;
      for (const NumberedKeyRow& s : NumberedKeyTable(run.form)) {
        if (layout.Takes(s.code)) names += (names.empty() ? "" : ", ") + std::string(s.field);
      }
      return "unknown setting " + name + " for the " + std::string(NumberedFormName(run.form)) +
             " form (settings: " + names + ")";
    }
    // The field exists in the form's table, but the model's layout does not offer it.
    if (!layout.Takes(keyRow->code)) {
      return name + ": the " + std::string(NumberedFormName(run.form)) +
             " form does not offer this setting for this model";
    }
    const bool known = !(speedsLater && keyRow->code == key::kPrintSpeed);
    const std::string error = ValueError(layout, *keyRow, value, context, known);
    if (!error.empty()) return error;
    // Parse stops at the first error, so later assignments go unchecked. parsed is null when the
    // caller only checks.
    if (parsed) parsed->push_back({keyRow, value});
  }
  return {};
}

// The key's control set as the user would set it to the value.
void Apply(const NumberedLayout& layout, const Assignment& assignment, ShownKeys& shown) {
  // operator[] creates an entry for a key the read did not show, so an assigned key always ends up
  // in the shown state.
  ShownKey& value = shown[assignment.keyRow->code];
  if (IsCheck(*assignment.keyRow)) {
    value.index = assignment.value == "1" ? 1 : 0;
  } else if (IsCombo(*assignment.keyRow)) {
    // Before Apply runs, Parse with itemsKnown true has found the value among these items. So at()
    // finds the list, and the computed index lies inside it.
    const std::vector<std::string>& items = layout.items.at(assignment.keyRow->code);
    value.index = static_cast<int>(std::find(items.begin(), items.end(), assignment.value) - items.begin());
  } else {
    value.text = assignment.value;
  }
}

// Only a non-empty Bluetooth PIN is masked in the echoed output; an empty PIN prints as empty.
std::string Hidden(const NumberedKeyRow& keyRow, const std::string& value) {
  return keyRow.code == key::kBluetoothPin && !value.empty() ? "****" : value;
}

}  // namespace

// Both "T_frmParaSet_M14" and "M14" give M14. The match is case-sensitive, and any other name
// gives nullopt.
std::optional<NumberedForm> NumberedFormNamed(std::string_view name) {
  constexpr std::string_view prefix = "T_frmParaSet_";
  if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  if (name == "M14") return NumberedForm::M14;
  if (name == "M01P") return NumberedForm::M01P;
  return std::nullopt;
}

std::string_view NumberedFormName(NumberedForm form) {
  // Every form other than M14 is named M01P.
  return form == NumberedForm::M14 ? "M14" : "M01P";
}

std::string CheckKeyAssignments(const KeyParamsRun& run, const ModelContext& context) {
  // The same check that a set makes before reading, so a caller can refuse the command before any
  // port is chosen or opened.
  const NumberedLayout layout = NumberedLayoutFor(run.form, context, CurrentSetkeyGroup(), Text);
  return Parse(run, layout, context, false, nullptr);
}

int RunKeyParams(const KeyParamsRun& run, const ModelContext& context, std::ostream& out,
                 std::ostream& err) {
  NumberedLayout layout = NumberedLayoutFor(run.form, context, CurrentSetkeyGroup(), Text);
  // fields lists each key the layout takes, with its allowed values, and never talks to the
  // printer.
  if (run.action == "fields") {
    for (const NumberedKeyRow& keyRow : NumberedKeyTable(run.form)) {
      if (!layout.Takes(keyRow.code)) continue;
      out << keyRow.field << "\t" << AllowedValues(layout, keyRow, context) << "\n";
    }
    return kOk;
  }
  if (run.action == "set") {
    // The first check, made before the port is opened, so a bad assignment sends nothing.
    const std::string error = Parse(run, layout, context, false, nullptr);
    if (!error.empty()) {
      err << "error: " << error << "; nothing was sent\n";
      return kUsage;
    }
  }

  const NumberedKeyExchange exchange = DeviceNumberedKeyExchange();
  const NumberedReadResult read =
      ReadNumberedKeys(exchange, layout, context, "tarq-cli params " + std::string(NumberedFormName(run.form)));
  // An incomplete read stops both get and set with exit 1. The create and open error codes, and
  // the open failure text, are appended only when they are set.
  if (!read.complete) {
    err << "error: " << Text("_Err_ReadData");
    if (read.createError != 0) err << " (" << Text("_Err_CreatePrinter") << ":" << read.createError << ")";
    if (read.openPortError != 0) err << " (" << Text("_Err_OpenPort") << ":" << read.openPortError << ")";
    if (!read.openFailure.empty()) err << " (" << read.openFailure << ")";
    err << "; nothing was written\n";
    return kFailed;
  }
  // From here on, the layout is the one the read returned, which may hold the printer's speed
  // items. The second Parse and the printed lines both use it.
  layout = read.layout;
  const std::map<std::uint16_t, KeyBaseline> baseline = BaselineOf(read);
  // Unread keys are those not read, or those the form could not show exactly. They print no value
  // and are written only when the user gives them.
  const std::vector<std::uint16_t> unread = UnreadKeys(read, baseline);
  const auto isUnread = [&unread](std::uint16_t code) {
    return std::find(unread.begin(), unread.end(), code) != unread.end();
  };
  // A key the form could not show exactly prints no value: the form would not write it back.
  const auto lines = [&](const ShownKeys& shown, const std::map<std::uint16_t, bool>& given) {
    std::vector<std::pair<const NumberedKeyRow*, std::string>> result;
    for (const NumberedKeyRow& keyRow : NumberedKeyTable(run.form)) {
      if (!layout.Takes(keyRow.code)) continue;
      // A key counts as known when it was read exactly or when the user assigned it. Otherwise its
      // line carries an empty value.
      const bool known = !isUnread(keyRow.code) || given.count(keyRow.code) != 0;
      result.emplace_back(&keyRow, known ? ShownKeyText(layout, keyRow.code, shown) : std::string());
    }
    return result;
  };
  // The note goes to err for both get and set, so stdout keeps only the Name=Value lines.
  if (!unread.empty()) {
    std::string names;
    for (std::uint16_t code : unread) {
      names += (names.empty() ? "" : ", ") + std::string(FindNumberedKey(run.form, code)->field);
    }
    err << "note: not read or not shown exactly, so left out of a set unless given: " << names << "\n";
  }

  if (run.action == "get") {
    // The lines come in table order with an empty map of given keys. run.unread, when supplied,
    // collects the names of the lines printed empty.
    for (const auto& [keyRow, value] : lines(read.shown, {})) {
      out << keyRow->field << "=" << value << "\n";
      if (run.unread && isUnread(keyRow->code)) run.unread->push_back(std::string(keyRow->field));
    }
    return kOk;
  }

  // The printer's speed range is known now.
  std::vector<Assignment> assignments;
  // The second Parse checks the print speed against the printer's range and fills the assignments
  // to apply.
  const std::string error = Parse(run, layout, context, true, &assignments);
  if (!error.empty()) {
    err << "error: " << error << "; nothing was written\n";
    return kUsage;
  }
  // The assignments change a copy, so read.shown remains the before state for the comparison at
  // the end.
  ShownKeys shown = read.shown;
  std::map<std::uint16_t, bool> given;
  for (const Assignment& assignment : assignments) {
    Apply(layout, assignment, shown);
    given[assignment.keyRow->code] = true;
  }
  const std::vector<KeyWrite> writes = PlanKeyWrites(layout, baseline, shown);
  const NumberedWriteResult written = WriteNumberedKeys(
      exchange, run.form, writes, "tarq-cli params " + std::string(NumberedFormName(run.form)));
  // A failure to open counts only when there was something to write. An empty plan still goes
  // through WriteNumberedKeys and is not treated as a failure.
  if (!writes.empty() && !written.opened) {
    err << "error: the port could not be opened";
    if (!written.openFailure.empty()) err << " (" << written.openFailure << ")";
    err << "; nothing was written\n";
    return kFailed;
  }
  // Each key the printer refused is reported. The run still goes on to echo its changes and then
  // exits 1.
  for (const KeyNotice& notice : written.notices) {
    err << "error: " << FindNumberedKey(run.form, notice.code)->field << " could not be written"
        << (notice.error.empty() ? "" : ": " + notice.error) << "\n";
  }
  if (written.failed) {
    err << "error: " << Text("_Err_ParaSet")
        << " (the printer did not take every key, or closed the connection before the settings "
           "were saved)\n";
    return kFailed;
  }
  // Both lists are built from the same table rows, so equal indexes refer to the same key. Only
  // lines whose text changed are printed. Setting a key to its current value prints nothing, and a
  // run with no changes prints OK.
  const auto before = lines(read.shown, {});
  const auto after = lines(shown, given);
  bool any = false;
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i].second == before[i].second) continue;
    out << after[i].first->field << "=" << Hidden(*after[i].first, after[i].second) << "\n";
    any = true;
  }
  if (!any) out << "OK\n";
  return written.notices.empty() ? kOk : kFailed;
}

}  // namespace tarq::cli
