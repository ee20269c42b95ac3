/*
 * Implements the "params" command: it registers the command's options with CLI11 and runs get, set
 * or fields against the parameter form a printer model opens. ParamsRunner::Run first checks the
 * arguments and the form, using --form or, failing that, a dispatch over the model made without
 * the printer. It then checks every assignment and only then talks to the printer, where it may
 * settle the form with the printer's own answers. Block forms read the parameter block and decode
 * it through bound fields; set applies the assignments, enforces the Bluetooth and lock rules,
 * writes the block, reads it back and prints what changed. Numbered-key and named forms are handed
 * whole to RunKeyParams or RunNamedParams.
 */
#include "cli/CliParams.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>

#include "catalog/BuiltInNames.h"
#include "cli/CliKeyParams.h"
#include "cli/CliNamedParams.h"
#include "catalog/CatalogFiles.h"
#include "core/BuiltInGroups.h"
#include "core/CommandLibrary.h"
#include "core/FunctionDispatch.h"
#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/PlatformPaths.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "core/SystemLanguage.h"
#include "core/TextFile.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "device/mdlUsbIdentity.h"
#include "language/LanguageRules.h"
#include "params/BlockFormRules.h"
#include "params/BlockForms.h"
#include "params/BlockSettings.h"
#include "params/FieldRules.h"
#include "params/ParamVocabulary.h"

namespace tarq::cli {

namespace {

// Exit codes. Every path in this file that returns kUsage does so before WriteParameterBlock is
// called. kFailed means a printer exchange or the read-back check went wrong.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

constexpr std::string_view kFormPrefix = "T_frmParaSet_";

// Strips the prefix only when it is there: "T_frmParaSet_M07" gives "M07", and "M07" stays as it
// is. substr clamps its count, so a name shorter than the prefix is compared safely.
std::string WithoutPrefix(std::string_view name) {
  if (name.substr(0, kFormPrefix.size()) == kFormPrefix) name.remove_prefix(kFormPrefix.size());
  return std::string(name);
}

std::string BlockFormNames() {
  // The separator is added only once names is non-empty, so the list has no leading or trailing ",
  // ".
  std::string names;
  for (const BlockFormSpec& form : BlockFormSpecs()) {
    names += (names.empty() ? "" : ", ") + std::string(form.name);
  }
  return names;
}

// The form by name, or the reason (printed) why there is none: exit code 2 either way.
const BlockFormSpec* BlockFormOrExplain(const std::string& name, std::ostream& err) {
  // Callers turn the null result into kUsage; the message lists every block form name so the user
  // can pick one.
  if (const BlockFormSpec* form = FindBlockForm(name)) return form;
  err << "error: unknown parameter form " << name << " (block forms: " << BlockFormNames()
      << ")\n";
  return nullptr;
}

std::vector<std::string> ListedLanguages() {
  std::vector<std::string> ids;
  // Splits LanguageCollect/List on commas, trims each part and drops empty ones, so "a, ,b" yields
  // {"a","b"}.
  const std::string list = ReadCatalog(Module().LanguageFileName, "LanguageCollect", "List");
  for (const std::string& part : SplitText(list, ",")) {
    const std::string id(TrimBlanks(part));
    if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

bool Listed(const std::vector<std::string>& ids, std::string_view id) {
  // An empty id is never listed, so an empty --lang or stored value falls through to the next
  // source in ParamsLanguageId.
  return !id.empty() && std::find(ids.begin(), ids.end(), id) != ids.end();
}


// Where a field's values may come from, as text for `params fields`.
std::string AllowedValues(const BoundField& bound) {
  const BlockField& field = bound.field;
  switch (KindOf(field)) {
    case ControlKind::Radio: {
      std::string text = "0 or 1";
      // The two items are named only when exactly two are bound; any other count gives the bare "0
      // or 1".
      if (bound.items.size() == 2) {
        text += " (0 = " + bound.items[0] + ", 1 = " + bound.items[1] + ")";
      }
      return text;
    }
    case ControlKind::Check:
      return "0 or 1 (check box: 1 ticked)";
    case ControlKind::Combo: {
      // NamedNumber fields are shown through NameValueTexts rather than as their raw item texts.
      const std::vector<std::string> shown = field.encoding == FieldEncoding::NamedNumber
                                                 ? NameValueTexts(bound.items)
                                                 : bound.items;
      std::string text = "one of ";
      for (std::size_t i = 0; i < shown.size(); ++i) {
        text += (i == 0 ? "\"" : ", \"") + shown[i] + "\"";
      }
      // With no bound items, the note replaces the "one of " text, which would otherwise end
      // empty.
      return shown.empty() ? "no items for this model" : text;
    }
    case ControlKind::Edit:
      break;
  }
  // Only Edit controls reach here; the field's encoding decides the wording.
  switch (field.encoding) {
    case FieldEncoding::Number:
    case FieldEncoding::Length: {
      // Integer division makes the Length ceiling 8191. Without its own range, a Length field
      // reads "whole number 0-8191 (mm)" and a Number field reads "whole number 0-255". A field
      // range, when present, replaces both.
      const double high = field.encoding == FieldEncoding::Length ? 65535 / 8 : 255;
      const FieldRange range = field.range.value_or(FieldRange{0, high});
      std::string text = "whole number " + std::to_string(static_cast<long long>(range.low)) +
                         "-" + std::to_string(static_cast<long long>(range.high));
      if (field.encoding == FieldEncoding::Length) text += " (mm)";
      return text;
    }
    case FieldEncoding::Voltage:
      return "decimal number 0-3.3 (volts)";
    default: {
      // The limit is the smaller of size and maxChars, and a maxChars of 0 adds no limit: size 32
      // with maxChars 20 gives "at most 20 characters".
      std::size_t limit = field.size;
      if (field.maxChars != 0) limit = std::min(limit, field.maxChars);
      return "text, at most " + std::to_string(limit) + " characters";
    }
  }
}

// Holds references to the request, the session and both streams, so all four must outlive Run.
class ParamsRunner {
 public:
  ParamsRunner(const ParamsRequest& request, const ParamsSession& session, std::ostream& out,
               std::ostream& err)
      : r_(request), s_(session), out_(out), err_(err) {}

  int Run() {
    // "fields" is answered without the printer, so it needs the form named; get and set can
    // instead find it from the model.
    if (r_.action == "fields") {
      if (r_.form.empty()) return Usage("params fields needs --form");
    } else if (r_.form.empty() && s_.model.empty()) {
      return Usage("params " + r_.action + " needs --model or --form");
    }
    if (r_.action == "set") {
      if (r_.assignments.empty()) return Usage("params set needs at least one Name=Value");
      std::set<std::string> named;
      for (const std::string& assignment : r_.assignments) {
        // An assignment needs an '=' that is not its first character: "=5" is refused, while
        // "Speed=" passes here with an empty value.
        const std::size_t eq = assignment.find('=');
        if (eq == std::string::npos || eq == 0) {
          return Usage("expected Name=Value: " + assignment);
        }
        // Which of two values was meant cannot be told: neither is sent.
        const std::string name = assignment.substr(0, eq);
        // A name given twice, as in "A=1 A=2", is refused outright.
        if (!named.insert(name).second) return Usage(name + " is named twice; give each setting once");
      }
    }
    // A form named on the command line is checked before the printer is asked anything.
    if (!r_.form.empty()) {
      // --form may name a numbered-key form, a named form or a block form; the block lookup runs
      // only when neither key-value family matches, and an unknown name prints the list and exits
      // 2.
      numbered_ = NumberedFormNamed(r_.form);
      named_ = NamedFormNamed(r_.form);
      if (!KeyValueForm()) form_ = BlockFormOrExplain(r_.form, err_);
      if (!KeyValueForm() && form_ == nullptr) return kUsage;
    }

    const std::vector<std::string> languages = ListedLanguages();
    // A --lang that is given must appear in the language file; the error lists the ids that do.
    if (!r_.language.empty() && !Listed(languages, r_.language)) {
      std::string listed;
      for (const std::string& id : languages) listed += (listed.empty() ? "" : ", ") + id;
      return Usage("--lang " + r_.language + " is not in the language file (" + listed + ")");
    }
    // The language is set before the model context and field binding so item texts come in that
    // language.
    Module().LanguageId = ParamsLanguageId(r_.language);
    PrepareModelContext();

    if (r_.action == "fields") return KeyValueForm() ? Keys() : Fields();

    // Before the printer is asked anything: the form the model opens, and every assignment
    // checked against it, so exit code 2 always means nothing was sent.
    std::vector<const BlockFormSpec*> candidates;
    // With --form there is exactly one candidate; otherwise CandidateForms gathers every block
    // form the model may open, or settles a key-value form.
    if (form_ != nullptr) {
      candidates.push_back(form_);
    } else if (!KeyValueForm()) {
      const int decided = CandidateForms(&candidates);
      if (decided != kOk) return decided;
    }
    if (r_.action == "set") {
      // Checking here, before any exchange, keeps exit code 2 free of printer side effects.
      const int checked = KeyValueForm() ? CheckKeys() : CheckAssignments(candidates);
      if (checked != kOk) return checked;
    }

    // A form known without the printer is offered to the observer before anything is sent.
    bool formOffered = false;
    // formOffered stops the observer from being asked a second time at the later check.
    if (form_ != nullptr || KeyValueForm()) {
      formOffered = true;
      if (!FormAccepted()) return kUsage;
    }
    // The optional session hook must succeed before the printer is queried, or the run ends with
    // kFailed.
    if (s_.settleFamily && !s_.settleFamily()) return kFailed;
    if (form_ == nullptr && !KeyValueForm()) {
      // Now the real firmware and USB identity answers decide the form; the choice and its catalog
      // list are reported on err.
      const ParameterFormChoice chosen = DispatchForm(PrinterQueries());
      numbered_ = NumberedFormNamed(chosen.FormName);
      named_ = NamedFormNamed(chosen.FormName);
      if (!KeyValueForm()) form_ = BlockFormOrExplain(chosen.FormName, err_);
      if (!KeyValueForm() && form_ == nullptr) return kUsage;
      err_ << "form: " << FormName() << " (model "
           << s_.model << ", "
           << (chosen.ListName.empty() ? std::string("no catalog list names it")
                                       : "catalog list " + chosen.ListName)
           << ")\n";
      // The assignments were checked against the block forms the model may open; the printer
      // chose a numbered-key form, so they are checked against that before anything is sent.
      if (KeyValueForm() && r_.action == "set") {
        const int checked = CheckKeys();
        if (checked != kOk) return checked;
      }
    } else {
      err_ << "form: " << FormName() << " (--form)\n";
    }
    // A form found only through the printer is offered to the observer here, after the printer
    // chose it.
    if (!formOffered && !FormAccepted()) return kUsage;
    // Key-value forms are handled entirely by their own runners from here.
    if (KeyValueForm()) return Keys();
    // Block fields are bound only now, once form_ is final.
    fields_ = BindFor(*form_);

    ParameterBlock block{};
    // Any read result other than kBlockReadOk ends the run with exit code 1 and nothing written.
    const std::string read = ReadParameterBlock(block);
    if (read != kBlockReadOk) return ExchangeFailure(read);
    if (r_.action == "get") return Get(block);
    return Set(block);
  }

 private:
  // The forms the parameter button may open for the model, whatever the printer answers to the
  // firmware and identity questions. A model that no catalog list names would get the form of
  // the last dispatch row (M07) by default: params get says so, params set refuses to guess.
  int CandidateForms(std::vector<const BlockFormSpec*>* candidates) {
    // Dispatches four times, once for each pairing of new/old firmware with firmware-mode yes/no.
    // It keeps each distinct form name in order of first appearance, so names always has at least
    // one entry.
    std::vector<std::string> names;
    std::string listName;
    for (bool newFirmware : {true, false}) {
      for (bool firmwareMode : {false, true}) {
        ParameterFormQueries offline;
        offline.FirmwareAtLeast = [newFirmware](std::string_view) { return newFirmware; };
        offline.UsbIdentityInFirmwareMode = [firmwareMode] { return firmwareMode; };
        const ParameterFormChoice choice = DispatchForm(offline);
        // listName keeps the last dispatch's list name; an empty name means no catalog list names
        // the model.
        listName = choice.ListName;
        if (std::find(names.begin(), names.end(), choice.FormName) == names.end()) {
          names.push_back(choice.FormName);
        }
      }
    }
    if (listName.empty()) {
      const std::string fallback = WithoutPrefix(names.front());
      if (r_.action == "set") {
        return Usage("no catalog list names the model " + s_.model + ", so its form (" +
                     fallback + " by default) would be a guess; give the form with --form. "
                     "Nothing was sent");
      }
      err_ << "warning: no catalog list names the model " << s_.model << "; showing the "
           << fallback << " form, the default for unknown models\n";
    }
    for (const std::string& name : names) {
      // Names that are not block forms are left out of candidates here.
      if (const BlockFormSpec* form = FindBlockForm(name)) candidates->push_back(form);
    }
    // A model that opens one key-value form whatever the printer answers: that form.
    if (candidates->empty() &&
        std::all_of(names.begin(), names.end(), [&names](const std::string& n) { return n == names.front(); })) {
      numbered_ = NumberedFormNamed(names.front());
      named_ = NamedFormNamed(names.front());
      if (KeyValueForm()) return kOk;
    }
    // Only forms that keep no block: say so now, before the printer is asked.
    if (candidates->empty()) return BlockFormOrExplain(names.front(), err_) ? kOk : kUsage;
    return kOk;
  }

  // Every assignment must name a setting of the form (of one of the forms the model may open)
  // and give it a value that form accepts.
  int CheckAssignments(const std::vector<const BlockFormSpec*>& candidates) {
    // Each assignment is tried alone, on a fresh copy of this sample for each form, so one trial
    // cannot affect the next. Rules that depend on several assignments together are checked later
    // in Set.
    ParameterBlock sample{};
    sample[0] = 0x78;
    for (const std::string& assignment : r_.assignments) {
      std::string firstError;
      bool accepted = false;
      for (const BlockFormSpec* form : candidates) {
        ParameterBlock copy = sample;
        const ApplyResult result = ApplySettings(BindFor(*form), {assignment}, copy);
        if (result.ok) {
          accepted = true;
          break;
        }
        if (firstError.empty()) firstError = result.error;
      }
      // An assignment no candidate accepts is reported with the first candidate's error.
      if (!accepted) return Usage(firstError + "; nothing was sent");
    }
    return kOk;
  }

  ParameterFormQueries PrinterQueries() const {
    ParameterFormQueries queries;
    const ParamsObserver* observer = r_.observer;
    // The lambdas capture the observer pointer and the port by value. A firmware version that
    // cannot be read counts as "not at least" after the observer's firmwareUnanswered hook, if
    // any, is called.
    queries.FirmwareAtLeast = [observer](std::string_view version) {
      const std::optional<FirmwareParts> have = ReadFirmwareParts();
      if (!have && observer != nullptr && observer->firmwareUnanswered) observer->firmwareUnanswered();
      return have && FirmwarePartsAtLeast(*have, std::string(version));
    };
    const std::string port = s_.port;
    queries.UsbIdentityInFirmwareMode = [port] {
      // rfind with position 0 is a prefix test: only ports starting with "USB" ask USB device 0
      // for its identity.
      return port.rfind("USB", 0) == 0 && IsDfuModeIdentity(UsbIdentityTextOf(0));
    };
    return queries;
  }

  // A secret value never goes into a message: "BTPWD=1234" is told as "BTPWD=****".
  std::string WithoutSecrets(std::string text) const {
    // Every occurrence of a BTPWD value is replaced wherever it appears in the text, not only
    // after "BTPWD=". An empty value is skipped because find("") would match at every position.
    for (const std::string& assignment : r_.assignments) {
      const std::size_t eq = assignment.find('=');
      if (eq == std::string::npos || !IsSecretSetting(assignment.substr(0, eq))) continue;
      const std::string value = assignment.substr(eq + 1);
      if (value.empty()) continue;
      for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value, at)) {
        text.replace(at, value.size(), "****");
        // Stepping past the inserted "****" resumes the search after the replacement.
        at += 4;
      }
    }
    return text;
  }

  static bool IsSecretSetting(std::string_view name) { return name == "BTPWD"; }

  int Usage(const std::string& text) {
    err_ << "error: " << WithoutSecrets(text) << "\n";
    return kUsage;
  }

  int ExchangeFailure(const std::string& text) {
    // The device error code and its name are appended only when the last exchange reported
    // something other than kResultOk.
    const int code = LastErrorCode();
    err_ << "error: " << text;
    if (code != kResultOk) err_ << " (" << code << " " << DeviceErrorName(code) << ")";
    err_ << "\n";
    return kFailed;
  }

  // The selection's permission step, so the forms' permission-dependent fields follow the
  // optional command library as in the desktop program.
  void PrepareModelContext() {
    CommandLibrary& library = CommandLibrary::Instance();
    // The command library is loaded once per process, and CmdsInit runs only after a successful
    // load. The printer names are set before the permission step reads them.
    if (!library.IsLoaded() && library.Load(ProgramFolderPath())) library.CmdsInit();
    library.SetPrinterDefName(Module().PrinterDefName);
    library.SetPrinterBasName(Module().PrinterBasName);
    library.DoAfterInitParaSetPermission();
    RefreshPermissions();
    // The context is taken after RefreshPermissions so BindFor, the lock checks and the key
    // runners see the updated permissions.
    context_ = CurrentModelContext();
  }

  // The parameter button's choice for the model (the port is the selected printer's).
  ParameterFormChoice DispatchForm(const ParameterFormQueries& queries) const {
    SelectedPrinter printer;
    printer.DefName = Module().PrinterDefName;
    printer.BasName = Module().PrinterBasName;
    printer.PortString = s_.port;
    return ChooseParameterForm(printer, ModelListSource::Program(), queries);
  }

  // A form's fields for the model, with their items in the chosen language.
  std::vector<BoundField> BindFor(const BlockFormSpec& form) const {
    ItemEnvironment env;
    env.text = [](std::string_view key) { return LookupText(key); };
    ComboItems speeds;
    // M13 takes its speed list from M13SpeedListModel; every other form uses the model's base
    // name, and only M22 gets a protocol list.
    const std::string speedModel =
        form.name == "M13" ? M13SpeedListModel(context_) : context_.baseName;
    FillSpeedList(speeds, speedModel, context_);
    env.speeds = speeds.items;
    if (form.name == "M22") env.protocols = M22ProtocolList();
    return BindFormFields(form, env, BlockFormConditions(form.name, context_));
  }

  // The condition under which the form shows a field, as a note; empty for fields always shown.
  std::string_view ConditionNote(const BlockField& field) const {
    // Reads form_, so it is valid only for block forms; the first entry for the field that has a
    // condition decides the note.
    for (const FormFieldUse& use : form_->fields) {
      if (use.id != field.id || use.condition.empty()) continue;
      if (use.condition == kWhenBluetooth) return " (Bluetooth models only)";
      if (use.condition == kWhenProtocolFeature) {
        return " (only when the command library allows choosing the command language)";
      }
      return " (not for the models whose form hides this row)";
    }
    return {};
  }

  bool KeyValueForm() const { return numbered_.has_value() || named_.has_value(); }
  std::string_view Family() const {
    // These family names are what the observer's formChosen receives.
    return numbered_ ? "numbered" : named_ ? "named" : "block";
  }
  bool FormAccepted() const {
    const ParamsObserver* observer = r_.observer;
    // With no observer, or no formChosen hook, every form is accepted.
    return observer == nullptr || !observer->formChosen || observer->formChosen(Family(), FormName());
  }
  std::vector<std::string>* Unread() const { return r_.observer ? r_.observer->unread : nullptr; }
  std::string FormName() const {
    if (numbered_) return std::string(NumberedFormName(*numbered_));
    if (named_) return std::string(NamedFormName(*named_));
    // Reached only when neither key-value form is set, so form_ must then be non-null.
    return std::string(form_->name);
  }

  // The key-value forms (numbered keys, named parameters): get, set or fields.
  int Keys() {
    // The runner's error text is captured first so BTPWD values are masked before it reaches err_.
    // The named form is checked before the numbered one.
    std::ostringstream error;
    int code = kOk;
    if (named_) {
      NamedParamsRun run;
      run.form = *named_;
      run.action = r_.action;
      run.assignments = r_.assignments;
      run.unread = Unread();
      code = RunNamedParams(run, context_, out_, error);
      err_ << WithoutSecrets(error.str());
      return code;
    }
    KeyParamsRun run;
    run.form = *numbered_;
    run.action = r_.action;
    run.assignments = r_.assignments;
    run.unread = Unread();
    code = RunKeyParams(run, context_, out_, error);
    err_ << WithoutSecrets(error.str());
    return code;
  }

  int CheckKeys() {
    if (named_) {
      NamedParamsRun run;
      run.form = *named_;
      run.action = r_.action;
      run.assignments = r_.assignments;
      const std::string error = CheckNamedAssignments(run, context_);
      return error.empty() ? kOk : Usage(error + "; nothing was sent");
    }
    KeyParamsRun run;
    run.form = *numbered_;
    run.action = r_.action;
    run.assignments = r_.assignments;
    const std::string error = CheckKeyAssignments(run, context_);
    return error.empty() ? kOk : Usage(error + "; nothing was sent");
  }

  int Fields() {
    fields_ = BindFor(*form_);
    // One line per bound field: the setting name, a tab, the allowed values and any condition
    // note.
    for (const BoundField& bound : fields_) {
      out_ << FieldSettingName(bound.field) << "\t" << AllowedValues(bound)
           << ConditionNote(bound.field) << "\n";
    }
    return kOk;
  }

  int Get(const ParameterBlock& block) {
    for (const SettingLine& line : ReadSettings(fields_, block)) {
      out_ << line.name << "=" << line.value << "\n";
      // A byte that names no item of a list or choice shows as nothing: not shown exactly.
      const BoundField* bound = FieldNamed(line.name);
      // Only list and choice fields are reported as unread; an empty Edit value is real text.
      if (Unread() && line.value.empty() && bound && KindOf(bound->field) != ControlKind::Edit) {
        Unread()->push_back(line.name);
      }
    }
    return kOk;
  }

  const BoundField* FieldNamed(std::string_view name) const {
    // Returns a pointer into fields_, valid until fields_ is bound again; the first field with the
    // name wins.
    for (const BoundField& bound : fields_) {
      if (FieldSettingName(bound.field) == name) return &bound;
    }
    return nullptr;
  }

  // The value a field has in the block, as its control would hold it.
  FieldValue ValueIn(std::string_view name, const ParameterBlock& block) const {
    const BoundField* bound = FieldNamed(name);
    // An unknown name yields a default FieldValue.
    return bound ? DecodeField(bound->field, block, bound->items) : FieldValue{};
  }

  // Why the form would not let the user change this setting for the model; empty when it would.
  // `after` is the block with every assignment applied, so a mode and the fields it unlocks may
  // be set together.
  std::string Locked(const std::string& name, const ParameterBlock& after) const {
    const std::string_view form = form_->name;
    const bool languageField = name == "Codepage" || name == "InternationalCharacter";
    if (languageField && form != "M13" && form != "M22" && IsOnlyChineseModel(context_)) {
      return "the form does not offer the language settings for this model (catalog list "
             "OnlyChinese)";
    }
    if (languageField && form == "M15" && IsLanguageDisabledM15(context_)) {
      return "the form shows the language settings disabled for this model";
    }
    if (name == "PrintType" && (form == "M05" || form == "M05_Deruvuz") &&
        IsPrintMethodFixed(context_)) {
      return "the print method is fixed for this model";
    }
    if (name == "ProtocolType" && form == "M19" && !IsProtocolEnabledM19(context_)) {
      return "the form shows the protocol disabled for this model";
    }
    // Address fields are recognised by the prefixes "IP", "Subnet" and "Gateway". They are checked
    // only on forms that have a DHCP field, whose item is read from the block after all
    // assignments: an IP setting alone under automatic DHCP is refused, but with DHCP set to the
    // static item in the same command it passes.
    const bool address = name.rfind("IP", 0) == 0 || name.rfind("Subnet", 0) == 0 ||
                         name.rfind("Gateway", 0) == 0;
    if (address && FieldNamed("DHCP") != nullptr &&
        !AddressEditsEnabled(form, ValueIn("DHCP", after).index)) {
      return "the address is assigned automatically; set DHCP to the static item as well";
    }
    if ((name == "ReprintWhenError" || name == "PrintReprint") && form == "M13" &&
        !M13ReprintGroupsEnabled(context_, ValueIn("DetectMode", after).index)) {
      return "the form shows the reprint settings disabled for this detection mode or model";
    }
    return {};
  }

  // The key filters of the Bluetooth edits and the PIN check of the forms that make it.
  std::string BluetoothRule(const std::string& name, const std::string& text) const {
    // Both filters and the length check see the value with blanks trimmed.
    const std::string trimmed(TrimBlanks(text));
    if (name == "BTName" && !TextPassesFilter(KeyFilter::BluetoothName, trimmed)) {
      return "the Bluetooth name takes the characters 33-126 except the double quote, no blanks";
    }
    if (name == "BTPWD") {
      if (!TextPassesFilter(KeyFilter::BluetoothPin, trimmed)) return "the Bluetooth PIN takes digits only";
      // Only M17 and M19 check the PIN length.
      if ((form_->name == "M17" || form_->name == "M19") && !BluetoothPinLengthValid(trimmed)) {
        return LookupText("_Err_BTPWD_Len") + " (exactly 4 digits)";
      }
    }
    return {};
  }

  int Set(const ParameterBlock& read) {
    ParameterBlock changed = read;
    // All assignments are applied together to a copy of the read block, so a refused one leaves
    // nothing written.
    const ApplyResult applied = ApplySettings(fields_, r_.assignments, changed);
    if (!applied.ok) return Usage(applied.error + "; nothing was written");
    for (const std::string& assignment : r_.assignments) {
      // eq is always found here, because Run already refused assignments without '='.
      const std::size_t eq = assignment.find('=');
      const std::string name = assignment.substr(0, eq);
      // The Bluetooth rules are checked first, and the lock check runs only when they pass, so
      // each setting reports at most one reason.
      std::string reason = BluetoothRule(name, assignment.substr(eq + 1));
      if (reason.empty()) reason = Locked(name, changed);
      if (!reason.empty()) return Usage(name + ": " + reason + "; nothing was written");
    }
    // The write gets its own copy, so changed stays as applied for Verify and the report below.
    ParameterBlock written = changed;
    if (!WriteParameterBlock(written)) return ExchangeFailure(LookupText("_Err_ParaSet"));
    // --no-verify skips the read-back entirely.
    if (!r_.noVerify) {
      const int verified = Verify(changed);
      if (verified != kOk) return verified;
    }
    // The Bluetooth block forms restart the printer after a successful write.
    if (form_->name == "M17" || form_->name == "M19") {
      // A failed reset is only a warning; the exit code stays 0 because the block was written.
      if (DoCommand(Key("reset_printer")) != 0) {
        err_ << "warning: the settings were written, but reset_printer could not be sent\n";
      }
    }
    // Settings are compared by position between the decoded old and new blocks. "OK" is printed
    // when nothing differs, for example when every assigned value was already held.
    const std::vector<SettingLine> before = ReadSettings(fields_, read);
    const std::vector<SettingLine> after = ReadSettings(fields_, changed);
    bool any = false;
    for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
      if (after[i].value != before[i].value) {
        out_ << after[i].name << "=" << after[i].value << "\n";
        any = true;
      }
    }
    if (!any) out_ << "OK\n";
    return kOk;
  }

  // Reads the block back: the printer must hold every byte that was written (the checksum is
  // formed again on the way, so bytes 0-253 are compared).
  int Verify(const ParameterBlock& wanted) {
    // A failed read-back returns 1 even though the write went through.
    ParameterBlock back{};
    const std::string read = ReadParameterBlock(back);
    if (read != kBlockReadOk) {
      return ExchangeFailure("the block was sent, but reading it back to check it failed: " + read);
    }
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < 254; ++i) {
      if (back[i] != wanted[i]) differing.push_back(i);
    }
    if (differing.empty()) return kOk;
    // The count and first differing offset come first, then each decoded setting whose value
    // differs, with BTPWD shown as "****".
    err_ << "error: the printer does not hold what was written (" << differing.size()
         << " byte(s) differ, first at offset " << differing.front() << ")\n";
    const std::vector<SettingLine> want = ReadSettings(fields_, wanted);
    const std::vector<SettingLine> held = ReadSettings(fields_, back);
    for (std::size_t i = 0; i < want.size() && i < held.size(); ++i) {
      if (want[i].value == held[i].value) continue;
      const bool secret = IsSecretSetting(want[i].name);
      err_ << "  " << want[i].name << ": written " << (secret ? "****" : want[i].value)
           << ", printer holds " << (secret ? "****" : held[i].value) << "\n";
    }
    return kFailed;
  }

  const ParamsRequest& r_;
  const ParamsSession& s_;
  std::ostream& out_;
  std::ostream& err_;
  // form_ stays null for key-value forms and until a block form is chosen; FormName and
  // ConditionNote depend on this.
  const BlockFormSpec* form_ = nullptr;
  std::optional<NumberedForm> numbered_;
  std::optional<NamedForm> named_;
  ModelContext context_;
  std::vector<BoundField> fields_;
};

}  // namespace

CLI::App* AddParamsCommand(CLI::App& app, ParamsRequest& request) {
  // --form and --lang are added to the parent app, not to params, so they are given before the
  // subcommand.
  app.add_option("--form", request.form,
                 "parameter form for params, without \"T_frmParaSet_\" (e.g. M02_Deruvuz); "
                 "default: the form the model opens");
  app.add_option("--lang", request.language,
                 "language ID of the item texts params shows and takes (e.g. 1033)");
  auto* params = app.add_subcommand("params", "parameter block settings as Name=Value");
  // Exactly one of get, set or fields must follow params.
  params->require_subcommand(1, 1);
  params->add_subcommand("get", "print one Name=Value line per field the form shows")
      ->parse_complete_callback([&request] { request.action = "get"; });
  auto* set = params->add_subcommand("set", "change settings and write the block back");
  // set needs at least one assignment at parse time; Run still checks each one's shape.
  set->add_option("ASSIGNMENT", request.assignments, "Name=Value, one or more")->required();
  set->add_flag("--no-verify", request.noVerify,
                "do not read the block back to check that the printer holds what was written");
  set->parse_complete_callback([&request] { request.action = "set"; });
  params->add_subcommand("fields", "list the form's setting names and their allowed values")
      ->parse_complete_callback([&request] { request.action = "fields"; });
  return params;
}

int RunParams(const ParamsRequest& request, const ParamsSession& session, std::ostream& out,
              std::ostream& err) {
  ParamsRunner runner(request, session, out, err);
  return runner.Run();
}

std::string ParamsLanguageId(const std::string& given) {
  // The language is chosen in order: the given id if listed, then the tool language stored in the
  // settings file under local app data, then the mapped system language, then the catalog's
  // DefaultLanguageID. Only the catalog default is returned without being checked against the
  // list.
  const std::vector<std::string> listed = ListedLanguages();
  if (Listed(listed, given)) return given;
  const std::string store = LocalAppDataFolder() + "TarqUtility/" + TTarqVar::kSysPmFile;
  if (FileExists(store)) {
    const std::string stored(
        TrimBlanks(IniRead(store, TTarqVar::kSysPmSection, TTarqVar::kToolLangKey)));
    if (Listed(listed, stored)) return stored;
  }
  const std::string system = MapSystemLanguageId(SystemLanguageId());
  if (Listed(listed, system)) return system;
  return ReadCatalog(Module().LanguageFileName, "LanguageCollect", "DefaultLanguageID");
}

}  // namespace tarq::cli
