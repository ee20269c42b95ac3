/*
 * Checks and runs the get, set and fields actions of the named-parameter forms (M08, M09) through
 * NamedRunner, which keeps an in-memory copy of the form's controls. The constructor builds the
 * release-paper list, the initial controls and the tear-off limit from the model context alone.
 * Run reads the printer's named values and applies each reply to the controls. It then derives a
 * baseline and prints or changes values. A set is checked before reading, checked again per
 * assignment after reading in a fixed order, applied to the controls, turned into planned writes
 * against the baseline, and written. Settings are named after the form's fields, and an address
 * field becomes four octet settings.
 */
#include "cli/CliNamedParams.h"

#include <algorithm>
#include <map>
#include <ostream>

#include "core/Settings.h"
#include "core/TextFile.h"
#include "params/BlockFormRules.h"
#include "params/FieldRules.h"
#include "params/NamedExchange.h"
#include "params/NamedFields.h"
#include "params/NumberedKeys.h"

namespace tarq::cli {

namespace {

// The exit codes of RunNamedParams: 1 when reading or opening the port fails, 2 for a refused
// assignment.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

std::string Text(std::string_view k) { return LookupText(k); }

// A setting on the command line: the parameter and, for an address, the octet (1–4).
struct Setting {
  // octet is 0 for a field that is not an address. For an address it is 1 to 4, and name is the
  // field name followed by the octet, so a field X gives X1 to X4.
  const NamedField* field = nullptr;
  int octet = 0;
  std::string name;
};

// Radio captions of the two items, for `fields`.
std::pair<const char*, const char*> RadioItems(std::string_view entry) {
  // Text keys for the captions of item 0 and item 1. Any entry not listed here gets the Disable
  // and Enable captions.
  if (entry == "media_power_up") return {"_Off", "_On"};
  if (entry == "sw_ribbon") return {"_PrintType1", "_PrintType2"};
  if (entry == "sensor_select") return {"FormParaSet_M09_SST_1", "FormParaSet_M09_SST_2"};
  return {"_Disable", "_Enable"};
}

class NamedRunner {
 public:
  NamedRunner(const NamedParamsRun& run, const ModelContext& context)
      : run_(run), context_(context) {
    // Everything here comes from the model context, without contact with the printer. The
    // permission result is compared with 1, and a missing group function passes an empty list.
    releaseSettable_ = NamedReleasePaperSettable(run.form, context);
    const int maximum = ReleasePaperMaximum(context.listedName,
                                            context.group ? context.group("ReleasePaperLongRangeModels") : "",
                                            context.permission && context.permission("0135000052") == 1);
    releaseList_ = ReleasePaperList(maximum, Text("Lang_All_00210026_11"));
    controls_ = InitialNamedControls(run.form, context, releaseList_, Text);
    // The tear-off edit accepts -limit to limit. M09 takes its limit from the model, and M08 uses
    // 120.
    tearOffLimit_ = run.form == NamedForm::M09 ? M09TearOffLimit(context) : 120;
  }

  // The settings the form offers for the model, in the form's order (Bluetooth: when the printer
  // reports an address).
  std::vector<Setting> Settings(bool bluetoothRead) const {
    // Settings follow NamedWriteOrder. Entries with no field, or with an empty field name, are
    // skipped, as are entries NamedParamTaken rejects for the model, the release-paper state or
    // the Bluetooth state.
    std::vector<Setting> settings;
    for (std::string_view entry : NamedWriteOrder(run_.form)) {
      const NamedField* field = FindNamedField(entry);
      if (field == nullptr || field->field.empty()) continue;
      if (!NamedParamTaken(run_.form, context_, releaseSettable_, bluetoothRead, entry)) continue;
      if (field->kind == NamedControlKind::Address) {
        // An address expands into four settings, one per octet, each checked and assigned on its
        // own.
        for (int i = 1; i <= 4; ++i) settings.push_back({field, i, std::string(field->field) + std::to_string(i)});
      } else {
        settings.push_back({field, 0, std::string(field->field)});
      }
    }
    return settings;
  }

  std::string Allowed(const Setting& setting) const {
    const NamedField& field = *setting.field;
    switch (field.kind) {
      case NamedControlKind::Radio: {
        const auto [item0, item1] = RadioItems(field.entry);
        return "0 or 1 (0 = " + Text(item0) + ", 1 = " + Text(item1) + ")";
      }
      case NamedControlKind::Address: return "whole number 0-255";
      case NamedControlKind::Combo: {
        const auto combo = controls_.combos.find(field.control);
        std::string text = "one of ";
        const std::vector<std::string> none;
        const std::vector<std::string>& items = combo == controls_.combos.end() ? none : combo->second.items;
        for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "\"" : ", \"") + items[i] + "\"";
        // The density and code page lists change with the Protocol choice, so the items listed
        // here may differ after a Protocol change.
        if (field.entry == "density" || field.entry == "code_page") text += " (the list follows Protocol)";
        return items.empty() ? "no items for this model" : text;
      }
      case NamedControlKind::Edit:
        if (field.entry == "bt_name") return "text, at most 10 characters (33-126 except the double quote, no blanks)";
        if (field.entry == "bt_pwd") return "4 digits";
        // Any other edit is the tear-off value. With a limit of 120 this reads: whole number
        // -120-120.
        return "whole number -" + std::to_string(tearOffLimit_) + "-" + std::to_string(tearOffLimit_);
      case NamedControlKind::None: break;
    }
    return {};
  }

  int Fields(std::ostream& out) const {
    // fields asks for the Bluetooth settings too and marks them, since whether they apply is known
    // only after reading.
    for (const Setting& setting : Settings(true)) {
      out << setting.name << "\t" << Allowed(setting);
      if (setting.field->entry == "bt_name" || setting.field->entry == "bt_pwd") {
        out << " (only when the printer reports a Bluetooth address)";
      }
      out << "\n";
    }
    return kOk;
  }

  // Why the assignment is refused; empty when accepted. itemsKnown: after reading (the density
  // and code page lists follow the command language).
  std::string Check(const std::string& assignment, bool itemsKnown, bool bluetoothRead,
                    Setting* found) const {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return "expected Name=Value: " + assignment;
    const std::string name = assignment.substr(0, eq);
    const std::string value = assignment.substr(eq + 1);
    // Before reading, the Bluetooth settings are accepted, since whether the printer reports an
    // address is not yet known. After reading, they are accepted only when it does.
    const std::vector<Setting> settings = Settings(bluetoothRead || !itemsKnown);
    const auto setting = std::find_if(settings.begin(), settings.end(),
                                      [&name](const Setting& s) { return s.name == name; });
    if (setting == settings.end()) {
      // A name found only once the Bluetooth settings are included means the printer reported no
      // address. The refusal then says so, instead of calling the name unknown.
      for (const Setting& s : Settings(true)) {
        if (s.name == name) return name + ": the printer reports no Bluetooth address, so the form sets no Bluetooth values";
      }
      std::string names;
      for (const Setting& s : Settings(true)) names += (names.empty() ? "" : ", ") + s.name;
      return "unknown setting " + name + " for the " + std::string(NamedFormName(run_.form)) +
             " form (settings: " + names + ")";
    }
    if (found) *found = *setting;
    const NamedField& field = *setting->field;
    // A locked code page is refused whatever the value is, even before the value is checked.
    if (field.entry == "code_page" && NamedCodePageLocked(context_)) {
      return name + ": the code page of this model cannot be changed";
    }
    const std::string refused = name + ": \"" + value + "\" is not " + Allowed(*setting);
    switch (field.kind) {
      case NamedControlKind::Radio:
        return value == "0" || value == "1" ? std::string() : refused;
      case NamedControlKind::Address: {
        const std::optional<long long> n = WholeNumber(value);
        // At most 3 characters as well as 0 to 255. "255" passes, but "0255" is refused.
        return n && *n >= 0 && *n <= 255 && value.size() <= 3 ? std::string() : refused;
      }
      case NamedControlKind::Combo: {
        // Before reading, density and code page are not checked, because a Protocol assignment can
        // still change their lists. They are checked again just before being assigned.
        if (!itemsKnown && (field.entry == "density" || field.entry == "code_page")) return {};
        const auto combo = controls_.combos.find(field.control);
        // A combo the controls do not hold refuses every value.
        if (combo == controls_.combos.end()) return refused;
        const auto& items = combo->second.items;
        return std::find(items.begin(), items.end(), value) != items.end() ? std::string() : refused;
      }
      case NamedControlKind::Edit:
        if (field.entry == "bt_name") {
          if (value.empty() || value.size() > 10) return name + ": 1 to 10 characters";
          if (!TextPassesFilter(KeyFilter::BluetoothName, value)) {
            return name + ": the Bluetooth name takes the characters 33-126 except the double quote, no blanks";
          }
          return {};
        }
        if (field.entry == "bt_pwd") {
          if (!TextPassesFilter(KeyFilter::BluetoothPin, value)) {
            return name + ": the Bluetooth PIN takes digits only";
          }
          return BluetoothPinLengthValid(value) ? std::string()
                                                : name + ": " + Text("_Err_BTPWD_Len") + " (exactly 4 digits)";
        }
        {
          const std::optional<long long> n = WholeNumber(value);
          // The text is limited to 4 characters, which "-120" just fits.
          return n && *n >= -tearOffLimit_ && *n <= tearOffLimit_ && value.size() <= 4 ? std::string() : refused;
        }
      case NamedControlKind::None: break;
    }
    return refused;
  }

  std::string CheckAll(bool itemsKnown, bool bluetoothRead) const {
    // Stops at the first refusal, so only one error is reported per run.
    for (const std::string& assignment : run_.assignments) {
      const std::string error = Check(assignment, itemsKnown, bluetoothRead, nullptr);
      if (!error.empty()) return error;
    }
    return {};
  }

  // The value the setting's control shows.
  std::string Shown(const Setting& setting, const NamedControls& controls) const {
    const NamedField& field = *setting.field;
    switch (field.kind) {
      case NamedControlKind::Radio: {
        const auto radio = controls.radios.find(field.control);
        return radio == controls.radios.end() ? std::string() : std::to_string(radio->second);
      }
      case NamedControlKind::Address: {
        // Octet edits are keyed by the control name followed by the octet number.
        const auto edit = controls.edits.find(std::string(field.control) + std::to_string(setting.octet));
        return edit == controls.edits.end() ? std::string() : edit->second;
      }
      case NamedControlKind::Edit: {
        const auto edit = controls.edits.find(field.control);
        return edit == controls.edits.end() ? std::string() : edit->second;
      }
      case NamedControlKind::Combo: {
        const auto combo = controls.combos.find(field.control);
        if (combo == controls.combos.end()) return {};
        const ComboItems& items = combo->second;
        if (items.selected < 0 || items.selected >= static_cast<int>(items.items.size())) return {};
        return items.items[static_cast<std::size_t>(items.selected)];
      }
      case NamedControlKind::None: break;
    }
    return {};
  }

  int Run(std::ostream& out, std::ostream& err) {
    if (run_.action == "fields") return Fields(out);
    if (run_.action == "set") {
      // Before reading, items are treated as unknown and Bluetooth as possible, so only what
      // reading cannot change is refused here.
      const std::string error = CheckAll(false, true);
      if (!error.empty()) return Refuse(err, error + "; nothing was sent");
    }
    const NamedExchange exchange = DeviceNamedExchange();
    const NamedReadResult read = ReadNamedValues(exchange, run_.form, context_, releaseSettable_, {});
    // Exit 1 both when the port did not open and when the printer answered none of the reads.
    if (!read.opened || !read.anyAnswer) {
      err << "error: " << Text("_Err_ReadData");
      if (!read.openFailure.empty()) err << " (" << read.openFailure << ")";
      err << "; nothing was written\n";
      return kFailed;
    }
    std::map<std::string, std::string, std::less<>> replies;
    // Replies are applied to the controls in the order received. The map keeps the last reply for
    // each entry, for the baseline and the unread test.
    for (const NamedReading& reading : read.replies) {
      replies[reading.entry] = reading.reply;
      ApplyNamedReply(run_.form, context_, releaseList_, reading.entry, reading.reply, notes_, controls_);
    }
    notes_.coverName = read.coverName;
    // The Bluetooth settings count only when a reply filled in the printer's MAC address.
    const bool bluetoothRead = !notes_.btMac.empty();
    const NamedBaseline baseline = NamedBaselineOf(run_.form, replies, controls_, releaseList_, read.coverName);
    const auto unread = [&](const Setting& s) {
      // The cover setting is looked up in the baseline under the variable's name from the read. A
      // setting also counts as unread when its entry got no reply.
      const std::string name = s.field->entry == kCoverVariable ? read.coverName : std::string(s.field->entry);
      return std::find(baseline.unread.begin(), baseline.unread.end(), name) != baseline.unread.end() ||
             replies.find(s.field->entry) == replies.end();
    };
    const std::vector<Setting> settings = Settings(bluetoothRead);
    std::string notShown;
    for (const Setting& s : settings) {
      // octet <= 1 names an address once, by its field name, instead of four times.
      if (unread(s) && (s.octet <= 1)) notShown += (notShown.empty() ? "" : ", ") + std::string(s.field->field);
    }
    if (!notShown.empty()) {
      err << "note: not read or not shown exactly, so left out of a set unless given: " << notShown << "\n";
    }
    if (run_.action == "get") {
      if (run_.unread) {
        for (const Setting& s : settings) {
          if (unread(s)) run_.unread->push_back(s.name);
        }
      }
      for (const Setting& s : settings) {
        // Unread settings print empty, except the address octets, which print what their edits
        // hold.
        out << s.name << "=" << (unread(s) && s.field->kind != NamedControlKind::Address ? std::string() : Shown(s, controls_)) << "\n";
      }
      return kOk;
    }

    // The command language first: the density and code page lists follow it; then the paper
    // type, which sets the sensor; then the rest in the order given.
    const NamedControls before = controls_;
    std::vector<std::pair<Setting, std::string>> assignments;
    // The first pass skips the list checks of density and code page. It parses and finds each
    // setting before any control is changed.
    for (const std::string& assignment : run_.assignments) {
      Setting setting;
      const std::string error = Check(assignment, false, bluetoothRead, &setting);
      if (!error.empty()) return Refuse(err, error + "; nothing was written");
      // The value is everything after the first '=', so it may itself contain '='.
      assignments.emplace_back(setting, assignment.substr(assignment.find('=') + 1));
    }
    // The sort is stable, so Protocol comes first, then the paper type, and the rest keep their
    // order. For example, "Density=a Protocol=b" assigns Protocol first.
    std::stable_sort(assignments.begin(), assignments.end(), [](const auto& a, const auto& b) {
      const auto rank = [](const Setting& s) {
        return s.field->entry == "ppl" ? 0 : s.field->entry == "media_sensor" ? 1 : 2;
      };
      return rank(a.first) < rank(b.first);
    });
    std::map<std::string, bool> given;
    for (const auto& [setting, value] : assignments) {
      // The recheck runs against the controls as the earlier assignments left them, so density now
      // meets the list of the Protocol just chosen.
      const std::string error = Check(setting.name + "=" + value, true, bluetoothRead, nullptr);
      if (!error.empty()) return Refuse(err, error + "; nothing was written");
      Assign(setting, value);
      given[setting.name] = true;
    }
    // The addresses are written only while the address mode is OFF.
    for (const auto& [setting, value] : assignments) {
      // The DHCP choice is read after every assignment has been applied, so DHCP=OFF given in the
      // same command lets the addresses through.
      if (setting.field->kind == NamedControlKind::Address &&
          !NamedAddressEditsEnabled(controls_.combos["cmbDHCP"].selected)) {
        return Refuse(err, setting.name + ": the address is assigned automatically; set DHCP=OFF as well; nothing was written");
      }
    }
    const auto taken = [&](std::string_view entry) {
      return NamedParamTaken(run_.form, context_, releaseSettable_, bluetoothRead, entry);
    };
    // The planned writes come from the baseline and the changed controls. taken applies the same
    // model and Bluetooth filter as Settings.
    const std::vector<NamedPlannedWrite> planned =
        PlanNamedWrites(run_.form, baseline, controls_, releaseList_, read.coverName, taken);
    std::vector<NamedWrite> writes;
    for (const NamedPlannedWrite& write : planned) writes.push_back({write.name, write.value, write.lower});
    std::string openFailure;
    // Writing is skipped when nothing is planned. A failure to open the port exits 1.
    if (!writes.empty() && !WriteNamedValues(exchange, writes, &openFailure)) {
      err << "error: the port could not be opened";
      if (!openFailure.empty()) err << " (" << openFailure << ")";
      err << "; nothing was written\n";
      return kFailed;
    }
    bool any = false;
    // Only settings whose shown value differs from the value before the assignments are printed,
    // with the PIN masked. When none changed, the run prints OK.
    for (const Setting& s : settings) {
      const std::string now = Shown(s, controls_);
      if (now == Shown(s, before) && !given.count(s.name)) continue;
      if (now == Shown(s, before)) continue;
      out << s.name << "=" << (s.field->entry == "bt_pwd" ? std::string("****") : now) << "\n";
      any = true;
    }
    if (!any) out << "OK\n";
    // Once writing succeeded, the exit code is 0; no per-value result is examined here.
    return kOk;
  }

 private:
  // Every refused assignment exits 2.
  static int Refuse(std::ostream& err, const std::string& text) {
    err << "error: " << text << "\n";
    return kUsage;
  }

  // The Setting and value have passed Check with items known, so a combo value is among its items
  // and the index is valid.
  void Assign(const Setting& setting, const std::string& value) {
    const NamedField& field = *setting.field;
    switch (field.kind) {
      case NamedControlKind::Radio: controls_.radios[std::string(field.control)] = value == "1" ? 1 : 0; return;
      case NamedControlKind::Address:
        controls_.edits[std::string(field.control) + std::to_string(setting.octet)] = value;
        return;
      case NamedControlKind::Edit: controls_.edits[std::string(field.control)] = value; return;
      case NamedControlKind::Combo: {
        const std::vector<std::string>& items = controls_.combos[std::string(field.control)].items;
        const int index = static_cast<int>(std::find(items.begin(), items.end(), value) - items.begin());
        // The Protocol and paper-type choices go through their own functions, since they also
        // change other controls, such as the item lists and the sensor.
        if (field.entry == "ppl") return ApplyNamedProtocolChoice(run_.form, index, notes_, controls_);
        if (field.entry == "media_sensor") return ApplyNamedPaperTypeChoice(index, controls_);
        controls_.combos[std::string(field.control)].selected = index;
        return;
      }
      case NamedControlKind::None: return;
    }
  }

  // References to the caller's run and context: a runner must not outlive them. run_.unread still
  // lets get hand back names through the pointer.
  const NamedParamsRun& run_;
  const ModelContext& context_;
  bool releaseSettable_ = false;
  std::vector<std::string> releaseList_;
  NamedControls controls_;
  NamedReadNotes notes_;
  int tearOffLimit_ = 120;
};

}  // namespace

std::optional<NamedForm> NamedFormNamed(std::string_view name) {
  constexpr std::string_view prefix = "T_frmParaSet_";
  // The "T_frmParaSet_" prefix is optional, and the match is case-sensitive.
  if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  if (name == "M08") return NamedForm::M08;
  if (name == "M09") return NamedForm::M09;
  return std::nullopt;
}

// Every form other than M08 is named M09.
std::string_view NamedFormName(NamedForm form) { return form == NamedForm::M08 ? "M08" : "M09"; }

std::string CheckNamedAssignments(const NamedParamsRun& run, const ModelContext& context) {
  // A runner built only for the pre-read check. Its constructor reads nothing from the printer.
  return NamedRunner(run, context).CheckAll(false, true);
}

int RunNamedParams(const NamedParamsRun& run, const ModelContext& context, std::ostream& out,
                   std::ostream& err) {
  // A fresh runner per run, so the controls start from the form's initial state each time.
  NamedRunner runner(run, context);
  return runner.Run(out, err);
}

}  // namespace tarq::cli
