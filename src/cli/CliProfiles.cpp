/*
 * Runs params save, load and diff against a profile file, plus their batch form over the printer
 * list. A single run wraps RunParams: ProfileRun forces English item texts and installs a
 * ParamsObserver that records the family and form chosen and collects unread settings. The
 * observer refuses a form that differs from the profile's before anything is read or written. Save
 * reads the printer and writes a file, load reads first and sends only differing settings through
 * params set, and diff prints each difference. The batch path runs one child tarq-cli per printer,
 * --jobs at a time, then prints a tab-separated table plus each child's stderr tagged with its
 * printer.
 */
#include "cli/CliProfiles.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <unordered_set>
#include <unordered_map>
#include <utility>

#include "cli/ChildRuns.h"
#include "cli/CliCommands.h"
#include "core/mdlGlobalVar.h"
#include "core/PlatformPaths.h"
#include "core/PrinterList.h"
#include "core/TextFile.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "params/SettingsProfile.h"

namespace tarq::cli {

namespace {

// These match RunParams' exit codes, so its result can be passed straight through.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// A profile is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxProfileBytes = 1024 * 1024;

// ResultText compares the start of a child's last error line with this text to label the row
// "other form".
const std::string kOtherForm = "the profile is for form";
// Printed instead of the mismatch when the form was only guessed because the firmware version went
// unanswered.
const std::string kNoFirmwareAnswer =
    "no answer from the printer to the firmware version query, so the form its settings need "
    "is not known";

// Gives UTC time to the second in ISO 8601 form. gmtime_r is the reentrant POSIX call.
std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A secret value is never printed.
std::string Shown(const std::string& name, const std::string& value) {
  // An empty secret is printed as empty, so a blank shows the value is unset rather than hidden.
  return IsSecretSetting(name) && !value.empty() ? std::string("****") : value;
}

// Gives "a, b, c", or an empty string for no names.
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The profile file read and parsed; nullopt after the reason was printed.
std::optional<SettingsProfile> ReadProfile(const std::string& path, std::ostream& err) {
  const CheckedRead read = ReadRegularFile(path, kMaxProfileBytes);
  if (read.status != FileReadStatus::Ok) {
    err << "error: could not read the profile " << path
        << (read.reason.empty() ? std::string() : " (" + read.reason + ")") << "; nothing was sent\n";
    return std::nullopt;
  }
  const ProfileParse parse = ParseProfileText(read.bytes);
  if (!parse.profile) {
    err << "error: " << path << ": " << parse.error << "; nothing was sent\n";
    return std::nullopt;
  }
  return parse.profile;
}

// One params get or set on behalf of a profile command.
class ProfileRun {
 public:
  // params_ is a copy, so setting the language and observer leaves the caller's request untouched.
  // params_ and the callbacks point into this object, which therefore must stay in place for the
  // whole run.
  ProfileRun(const ProfileRequest& request, const ParamsRequest& params,
             const ParamsSession& session, std::ostream& out, std::ostream& err)
      : r_(request), params_(params), session_(session), out_(out), err_(err) {
    // Item texts in English whatever the interface language, so a profile reads the same on
    // every machine.
    params_.language = std::string(kProfileLanguageId);
    params_.observer = &observer_;
    observer_.unread = &unread_;
    // The family and form are always recorded, because Save stores them. Only load and diff, which
    // set expected_, check them against the profile.
    observer_.formChosen = [this](std::string_view family, std::string_view form) {
      family_ = family;
      form_ = form;
      if (!expected_) return true;
      const std::string mismatch = ProfileFormMismatch(*expected_, family, form);
      if (mismatch.empty()) return true;
      // The header orders firmwareUnanswered before formChosen, so this flag is already set when
      // it matters.
      if (firmwareUnanswered_) {
        // The form was guessed for a printer that did not answer: its form is not known.
        err_ << "error: " << kNoFirmwareAnswer << "; nothing was written\n";
      } else {
        err_ << "error: " << mismatch << "; nothing was written\n";
      }
      return false;
    };
    observer_.firmwareUnanswered = [this] { firmwareUnanswered_ = true; };
  }

  // Save needs no input file. Load and diff read the profile first, so a bad file exits with 2
  // before the printer is touched.
  int Run() {
    if (r_.action == "save") return Save();
    const std::optional<SettingsProfile> profile = ReadProfile(r_.file, err_);
    if (!profile) return kUsage;
    expected_ = profile;
    return r_.action == "load" ? Load() : Diff();
  }

 private:
  // params get: the settings as the form shows them; its messages go to `err`.
  int GetWith(const ParamsSession& session, std::vector<ProfileSetting>* settings, std::ostream& err) {
    ParamsRequest get = params_;
    get.action = "get";
    get.assignments.clear();
    std::ostringstream lines;
    unread_.clear();
    const int code = RunParams(get, session, lines, err);
    if (code != kOk) return code;
    std::istringstream in(lines.str());
    for (std::string line; std::getline(in, line);) {
      const std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      settings->push_back({line.substr(0, eq), line.substr(eq + 1)});
    }
    return kOk;
  }

  bool Unread(const std::string& name) const {
    return std::find(unread_.begin(), unread_.end(), name) != unread_.end();
  }

  // The wrapped settleFamily reads the firmware version right after the family is settled and
  // before the form is chosen, inside the same get. firmware is captured by reference and stays
  // alive through GetWith.
  int Save() {
    std::string firmware;
    ParamsSession session = session_;
    session.settleFamily = [this, &firmware] {
      if (session_.settleFamily && !session_.settleFamily()) return false;
      firmware = FirmwareVersionText(ReadFirmwareParts());
      return true;
    };
    std::vector<ProfileSetting> read;
    const int code = GetWith(session, &read, err_);
    if (code != kOk) return code;

    SettingsProfile profile;
    profile.model = session_.model;
    profile.form = form_;
    profile.family = family_;
    profile.firmware = firmware;
    profile.saved = UtcNow();
    profile.identity = r_.withIdentity;
    std::vector<std::string> leftOut, identity;
    // An unread setting is left out even if it is an identity setting. An identity setting is left
    // out unless --with-identity is given. Everything else is saved.
    for (const ProfileSetting& setting : read) {
      if (Unread(setting.name)) {
        leftOut.push_back(setting.name);
      } else if (!r_.withIdentity && IsIdentitySetting(family_, setting.name)) {
        identity.push_back(setting.name);
      } else {
        profile.settings.push_back(setting);
      }
    }
    if (firmware.empty()) err_ << "note: the printer gave no firmware version; Firmware is left empty\n";
    if (!leftOut.empty()) {
      err_ << "note: not read or not shown exactly, so left out of the profile: " << Joined(leftOut)
           << "\n";
    }
    if (!identity.empty()) {
      err_ << "note: " << identity.size()
           << " identity setting(s) left out (--with-identity saves them): " << Joined(identity) << "\n";
    }
    // Whether the profile holds a secret decides the file mode WriteProfileFile uses and the note
    // printed after it.
    const bool secret = HoldsSecret(profile);
    std::string reason;
    if (!WriteProfileFile(r_.file, WriteProfileText(profile), secret, &reason)) {
      err_ << "error: could not write " << r_.file << " (" << reason << ")\n";
      return kFailed;
    }
    if (secret) {
      err_ << "note: " << r_.file
           << " holds a secret (the Bluetooth PIN); it is readable by its owner only (mode 0600)\n";
    }
    out_ << "saved " << profile.settings.size() << " settings of form " << profile.form << " to "
         << r_.file << "\n";
    return kOk;
  }

  // The profile's settings to load: without its identity settings unless asked for.
  std::vector<ProfileSetting> Wanted() {
    if (r_.withIdentity) return expected_->settings;
    std::vector<std::string> skipped;
    for (const ProfileSetting& setting : expected_->settings) {
      if (IsIdentitySetting(expected_->family, setting.name)) skipped.push_back(setting.name);
    }
    if (!skipped.empty()) {
      err_ << "note: " << skipped.size()
           << " identity setting(s) in the profile skipped (--with-identity loads them): "
           << Joined(skipped) << "\n";
    }
    return WithoutIdentity(expected_->family, expected_->settings);
  }

  int Load() {
    const std::vector<ProfileSetting> wanted = Wanted();
    // The printer is read first; only what differs goes through params set, which reads the
    // printer again and writes with every rule and refusal of a set. A setting the form could
    // not show exactly is given, so the set writes it.
    std::vector<ProfileSetting> held;
    // The get's messages are buffered. They are shown when the get fails or nothing needs writing.
    // When a set follows, they are dropped and the set prints its own.
    std::ostringstream getErr;
    const int code = GetWith(session_, &held, getErr);
    if (code != kOk) {
      err_ << getErr.str();
      if (code == kFailed) err_ << "error: the printer's settings could not be read; nothing was written\n";
      return code;
    }
    std::vector<std::string> assignments;
    for (const ProfileSetting& setting : wanted) {
      const auto now = std::find_if(held.begin(), held.end(),
                                    [&setting](const ProfileSetting& s) { return s.name == setting.name; });
      // A setting is sent if the printer's form does not list it, could not read it, or holds a
      // different value. Blanks are trimmed on both sides, so " 3" equals "3".
      if (now == held.end() || Unread(setting.name) ||
          TrimBlanks(now->value) != TrimBlanks(setting.value)) {
        assignments.push_back(setting.name + "=" + setting.value);
      }
    }
    if (assignments.empty()) {
      err_ << getErr.str();
      err_ << "note: the printer already holds the profile's settings; nothing was written\n";
      out_ << "OK\n";
      return kOk;
    }
    ParamsRequest set = params_;
    set.action = "set";
    set.assignments = assignments;
    // The set reads the printer again, and formChosen checks the form once more before writing.
    return RunParams(set, session_, out_, err_);
  }

  // A printer failure ends with kExitDiffPrinterFailed, keeping 1 for "differences found". A usage
  // error passes through as 2.
  int Diff() {
    std::vector<ProfileSetting> held;
    const int code = GetWith(session_, &held, err_);
    if (code == kUsage) return kUsage;
    if (code != kOk) return kExitDiffPrinterFailed;
    // The identity settings are compared only when the profile keeps them.
    if (!expected_->identity) held = WithoutIdentity(family_, held);
    const std::vector<SettingDifference> differences = CompareSettings(expected_->settings, held);
    for (const SettingDifference& d : differences) {
      const std::string profile =
          d.profileValue ? Shown(d.name, *d.profileValue) : std::string("(not in the profile)");
      std::string printer = d.printerValue ? Shown(d.name, *d.printerValue)
                                           : std::string("(not shown by the printer's form)");
      // A setting the form lists but could not read shows "(not read)" instead of its empty value.
      if (d.printerValue && Unread(d.name)) printer = "(not read)";
      out_ << d.name << ": profile=" << profile << " printer=" << printer << "\n";
    }
    if (differences.empty()) err_ << "note: the printer holds the profile's settings\n";
    return differences.empty() ? kOk : kFailed;
  }

  // r_ and session_ refer to the caller's objects, which must outlive the run.
  const ProfileRequest& r_;
  ParamsRequest params_;
  const ParamsSession& session_;
  std::ostream& out_;
  std::ostream& err_;
  // params_.observer points to observer_, and observer_.unread points to unread_.
  ParamsObserver observer_;
  std::vector<std::string> unread_;
  // Stays empty during save. Load and diff set it from the file before any printer exchange.
  std::optional<SettingsProfile> expected_;
  std::string family_;
  std::string form_;
  bool firmwareUnanswered_ = false;
};

// ---- batch ------------------------------------------------------------------------------------

struct BatchJob {
  // code stays -1 until the child's result is copied in.
  explicit BatchJob(PrinterRecord record) : printer(std::move(record)) {}
  PrinterRecord printer;
  std::string file;  // save: the file in the folder; load: the profile
  int code = -1;
  std::string out;
  std::string err;
};

// The last "error: …" line of a run, without its prefix.
std::string LastError(const std::string& err) {
  std::string found;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("error: ", 0) == 0) found = line.substr(7);
  }
  return found;
}

// A failure with no error line reads, for example, "failed: exit code 2".
std::string ResultText(const BatchJob& job) {
  if (job.code == kOk) return "ok";
  const std::string reason = LastError(job.err);
  if (reason.rfind(kOtherForm, 0) == 0) return "other form: " + reason;
  return "failed: " + (reason.empty() ? "exit code " + std::to_string(job.code) : reason);
}

// For load, lists every Name=Value line the child printed on stdout, with secrets masked. A load
// that printed only "OK" gives "(none)".
std::string ChangedText(const ProfileRequest& request, const BatchJob& job) {
  if (job.code != kOk) return "";
  if (request.action == "save") return job.file;
  std::vector<std::string> changed;
  std::istringstream in(job.out);
  for (std::string line; std::getline(in, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) changed.push_back(line.substr(0, eq) + "=" + Shown(line.substr(0, eq), line.substr(eq + 1)));
  }
  return changed.empty() ? std::string("(none)") : Joined(changed);
}

}  // namespace

// Each parse_complete_callback records which subcommand was parsed in request.action. request is
// bound by reference and must outlive parsing. --jobs is limited to 1 through 64.
void AddProfileCommands(CLI::App& app, CLI::App& params, ProfileRequest& request) {
  app.add_option("--printers", request.printers,
                 "params load / save for these printers of the printer list (NAME,NAME…)")
      ->delimiter(',');
  app.add_flag("--all", request.all, "params load / save for every printer of the printer list");
  app.add_option("--jobs", request.jobs, "printers handled at a time by --printers / --all")
      ->check(CLI::Range(1, 64))
      ->capture_default_str();
  auto* save = params.add_subcommand("save", "save the printer's settings into a profile file");
  save->add_option("FILE", request.file, "profile file (with --printers / --all: a folder)")->required();
  save->add_flag("--with-identity", request.withIdentity,
                 "keep the network address and Bluetooth name and PIN in the profile");
  save->parse_complete_callback([&request] { request.action = "save"; });
  auto* load = params.add_subcommand("load", "apply a profile file to the printer");
  load->add_option("FILE", request.file, "profile file")->required();
  load->add_flag("--with-identity", request.withIdentity,
                 "load the network address and Bluetooth name and PIN of the profile as well");
  load->parse_complete_callback([&request] { request.action = "load"; });
  auto* diff = params.add_subcommand("diff", "compare a profile file with the printer");
  diff->add_option("FILE", request.file, "profile file")->required();
  diff->parse_complete_callback([&request] { request.action = "diff"; });
}

int RunProfile(const ProfileRequest& request, const ParamsRequest& params,
               const ParamsSession& session, std::ostream& out, std::ostream& err) {
  ProfileRun run(request, params, session, out, err);
  return run.Run();
}

// For example, "a/b..c" becomes "a_b__c", ".hidden" becomes "_hidden", and a name of blanks only
// becomes "printer".
std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    safe += (c == '/' || c == '\\' || byte < 32 || byte == 127) ? '_' : c;
  }
  // No ".." anywhere and no hidden file: dots at the start become "_".
  for (std::size_t at = safe.find(".."); at != std::string::npos; at = safe.find("..")) {
    safe.replace(at, 2, "__");
  }
  if (!safe.empty() && safe.front() == '.') safe.front() = '_';
  const std::string_view trimmed = TrimBlanks(safe);
  return trimmed.empty() ? std::string("printer") : std::string(trimmed);
}

// Names keep the input order, so name i belongs to job i. For example, ["A", "A", "A-2"] gives
// A.ini, A-2.ini and A-2-2.ini.
std::vector<std::string> BatchFileNames(const std::vector<std::string>& printerNames) {
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, int> nextNumber;  // per base: the number to try next
  std::vector<std::string> names;
  names.reserve(printerNames.size());
  for (const std::string& printer : printerNames) {
    const std::string base = SafeFileName(printer);
    std::string name = base + ".ini";
    if (taken.count(name) != 0) {
      // Each base's counter starts at 2 the first time and keeps counting through the reference.
      int& n = nextNumber.try_emplace(base, 2).first->second;
      do {
        name = base + "-" + std::to_string(n++) + ".ini";
      } while (taken.count(name) != 0);
    }
    taken.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

// Every check and the profile read happen before any child starts, so a refused batch sends
// nothing.
int RunProfileBatch(const ProfileRequest& request, const BatchOptions& options, std::ostream& out,
                    std::ostream& err) {
  if (request.action != "load" && request.action != "save") {
    err << "error: --printers and --all go with params load and params save\n";
    return kUsage;
  }
  if (request.all && !request.printers.empty()) {
    err << "error: give --printers or --all, not both\n";
    return kUsage;
  }
  Module().FilesFolder = ProgramFolderPath() + "files/";
  const std::string listPath = PrinterListPath();
  if (!FileExists(listPath)) {
    err << "error: there is no printer list (" << listPath << "); nothing was sent\n";
    return kUsage;
  }
  const std::vector<PrinterRecord> list = LoadPrinterList();
  std::vector<BatchJob> jobs;
  if (request.all) {
    for (const PrinterRecord& record : list) jobs.emplace_back(record);
  } else {
    // Each list record with that name becomes a job, so duplicate names all run. An unknown name
    // stops everything with 2 and lists the names that exist.
    for (const std::string& name : request.printers) {
      const std::size_t before = jobs.size();
      for (const PrinterRecord& record : list) {
        if (record.Name == name) jobs.emplace_back(record);
      }
      if (jobs.size() == before) {
        std::vector<std::string> names;
        for (const PrinterRecord& record : list) names.push_back(record.Name);
        err << "error: no printer named " << name << " in the printer list (" << Joined(names)
            << "); nothing was sent\n";
        return kUsage;
      }
    }
  }
  if (jobs.empty()) {
    err << "error: the printer list is empty; nothing was sent\n";
    return kUsage;
  }

  if (request.action == "load") {
    // A damaged profile is told once, before any printer is asked anything.
    std::ostringstream reason;
    // The parent reads the profile only to validate it; each child reads it again itself.
    if (!ReadProfile(request.file, reason)) {
      err << reason.str();
      return kUsage;
    }
    for (BatchJob& job : jobs) job.file = request.file;
  } else {
    std::error_code error;
    // Errors from create_directories are ignored, and the is_directory check below decides.
    std::filesystem::create_directories(request.file, error);
    if (!std::filesystem::is_directory(request.file)) {
      err << "error: " << request.file << " is not a folder the profiles can be saved in; nothing was sent\n";
      return kUsage;
    }
    std::vector<std::string> printerNames;
    for (const BatchJob& job : jobs) printerNames.push_back(job.printer.Name);
    const std::vector<std::string> names = BatchFileNames(printerNames);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      jobs[i].file = (std::filesystem::path(request.file) / names[i]).string();
    }
  }

  // Each printer runs as its own tarq-cli run with its own output buffers. The module state and
  // the port layer are one per process, so the printer exchanges themselves take turns: the
  // workers hold one lock around a printer's run.
  // Each printer in a process of its own, --jobs at a time: the port layer and the module state
  // are one per process, so side by side they can only run in separate processes.
  const std::vector<ChildResult> results = RunInChildren(
      jobs.size(), static_cast<std::size_t>(request.jobs),
      [&](std::size_t index, std::ostream& jobOut, std::ostream& jobErr) {
        const BatchJob& job = jobs[index];
        std::vector<std::string> args = {"--port", job.printer.PortString, "--model",
                                         job.printer.Name, "--family",
                                         options.family.empty() ? "auto" : options.family};
        if (!options.form.empty()) args.insert(args.end(), {"--form", options.form});
        args.insert(args.end(), {"params", request.action, job.file});
        if (request.withIdentity) args.push_back("--with-identity");
        return RunCli(args, jobOut, jobErr);
      });
  // results follows the order of jobs.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    jobs[i].code = results[i].code;
    jobs[i].out = results[i].out;
    jobs[i].err = results[i].err;
  }

  bool anyFailed = false;
  // Prints one row per printer in list order, then that printer's stderr lines tagged "[NAME
  // PORT]".
  out << "PRINTER\tPORT\tRESULT\t" << (request.action == "save" ? "FILE" : "CHANGED") << "\n";
  for (const BatchJob& job : jobs) {
    anyFailed = anyFailed || job.code != kOk;
    out << job.printer.Name << "\t" << job.printer.PortString << "\t" << ResultText(job) << "\t"
        << ChangedText(request, job) << "\n";
    std::istringstream lines(job.err);
    for (std::string line; std::getline(lines, line);) {
      err << "[" << job.printer.Name << " " << job.printer.PortString << "] " << line << "\n";
    }
  }
  // Gives 1 if any printer's run did not end with 0.
  return anyFailed ? kFailed : kOk;
}

}  // namespace tarq::cli
