// tarq-cli firmware: the BIN and update-package updates, the package inspection and the DFU mode
// command, with the same exchanges as the program's firmware windows (download/FirmwareUpdate).
//
// The updates run on the command's own thread; Ctrl-C sets the run's cancel flag, so a run
// stops before its next packet or step and closes the port. The printer then stays in its
// update mode, from which the same command starts the update again. No family detection runs
// before a firmware command: a printer in update mode may not answer it.
#include "cli/CliCommandGroup.h"
#include "cli/CliCommands.h"
#include "cli/CliDownload.h"
#include "cli/CliTransfer.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <filesystem>
#include <optional>
#include <ostream>

#include "catalog/BuiltInNames.h"
#include "core/FunctionDispatch.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlUsbIdentity.h"
#include "download/FirmwareUpdate.h"

namespace tarq::cli {

namespace {

// The outside update tool, relative to the program's folder.
constexpr const char* kUpdateToolPath = "FWUpdate/Dfu Update Tool";

const char* StageText(FirmwareObserver::Stage stage) {
  switch (stage) {
    case FirmwareObserver::Stage::EnteringUpdateMode:
      return "entering update mode: the printer restarts";
    case FirmwareObserver::Stage::AskingPacketSize:
      return "asking the printer's packet size";
    case FirmwareObserver::Stage::Sending:
      return "sending";
    case FirmwareObserver::Stage::WaitingForResult:
      return "waiting for the printer's result";
  }
  return "";
}

// A header field or an error naming one, safe for a terminal: bytes outside the printable ASCII
// range (a name may hold bytes from 0x80 up) are shown as \xNN.
std::string Printable(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 0x0F];
    }
  }
  return out;
}

// Prints the stages as lines and the progress through the display. Called on the run's thread,
// which is the command's own.
class CliFirmwareObserver : public FirmwareObserver {
 public:
  CliFirmwareObserver(std::ostream& out, ProgressDisplay& display, bool kilobytes)
      : out_(out), display_(display), kilobytes_(kilobytes) {}
  void StageChanged(Stage stage) override {
    display_.Finish();
    out_ << StageText(stage) << "\n";
  }
  void Progress(const FirmwareProgress& progress) override {
    if (kilobytes_) display_.Show(progress.doneKilobytes, progress.totalKilobytes);
    else display_.Show(progress.done, progress.total);
  }

 private:
  std::ostream& out_;
  ProgressDisplay& display_;
  bool kilobytes_;
};

class FirmwareCommands : public CliCommandGroup {
 public:
  void Add(CLI::App& app) override {
    auto* firmware = app.add_subcommand("firmware", "update the printer's firmware");
    firmware->require_subcommand(1, 1);
    bin_ = firmware->add_subcommand("bin", "send a firmware image (BIN) in checksummed packets");
    bin_->add_option("FILE", file_, "firmware image")->required();
    package_ = firmware->add_subcommand("package", "send an update package");
    package_->add_option("FILE", file_, "update package")->required();
    inspect_ = firmware->add_subcommand("inspect", "list an update package's sections (no printer)");
    inspect_->add_option("FILE", file_, "update package")->required();
    dfu_ = firmware->add_subcommand(
        "dfu", "switch the printer into DFU mode for the outside update tool");
    dfu_->add_option("--method", method_,
                     "BIN or DFU, for a printer that leaves the update method to the user")
        ->check(CLI::IsMember({"BIN", "DFU"}, CLI::ignore_case));
    dfu_->add_flag("--yes", yes_,
                   "send the mode command also to a printer not connected by USB (the update "
                   "tool reaches it only on USB)");
  }

  bool Handles(const std::string& command) const override { return command == "firmware"; }

  int Run(const std::string& /*command*/, const PrinterAccess& printer, std::ostream& out,
          std::ostream& err) override {
    out_ = &out;
    err_ = &err;
    printer_ = &printer;
    // The texts, the catalog and the port selection; nothing goes to the printer yet.
    printer.prepare();
    if (bin_->parsed()) return Bin();
    if (package_->parsed()) return Package();
    if (inspect_->parsed()) return Inspect();
    if (dfu_->parsed()) return Dfu();
    err << "error: unknown firmware command\n";
    return kExitUsage;
  }

 private:
  int Fail(int code, const std::string& text) {
    *err_ << "error: " << text << "\n";
    return code;
  }

  // The file of the command, read whole; an exit code when it is missing, unreadable or empty.
  std::optional<int> ReadFile(std::string& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file_, ec)) {
      return Fail(kExitFileRefused, Text("_Err_FileNotExist") + ": " + file_);
    }
    std::optional<std::string> read = ReadFileBytes(file_);
    if (!read) return Fail(kExitFileRefused, Text("_Err_FileNotExist") + ": " + file_);
    if (read->empty()) return Fail(kExitFileRefused, file_ + " is empty; nothing to send");
    bytes = std::move(*read);
    return std::nullopt;
  }

  // The walk of a package; an exit code (after the sections read before the fault) when it
  // cannot be sent.
  // sending: the command would have sent the package (the refusal says nothing was); inspect
  // never sends, so its refusal says no such thing.
  std::optional<int> Walk(const std::string& bytes, PackageWalk& walk, bool sending) {
    walk = WalkUpdatePackage(bytes);
    if (!walk.error) return std::nullopt;
    return Fail(kExitFileRefused,
                file_ + ": " + Printable(*walk.error) + (sending ? "; nothing was sent" : ""));
  }

  void PrintSections(const PackageWalk& walk) {
    *out_ << "section\tname\tversion\ttype\tsize\n";
    for (std::size_t i = 0; i < walk.sections.size(); ++i) {
      const PackageSection& s = walk.sections[i];
      *out_ << i + 1 << "\t" << Printable(s.name) << "\t" << Printable(s.version) << "\t" << s.type
            << "\t" << s.length << "\n";
    }
  }

  // The end of a run: the success text, or the failure, or the cancel with how to go on.
  int Outcome(const FirmwareOutcome& outcome, ProgressDisplay& display, const std::string& success) {
    display.Finish();
    switch (outcome.kind) {
      case FirmwareOutcome::Kind::Succeeded:
        *out_ << success << "\n";
        return kExitOk;
      case FirmwareOutcome::Kind::Cancelled:
        return Fail(kExitCancelled,
                    "cancelled before the next step; the port is closed. The printer stays in its "
                    "update mode: run the same command again to start the update anew");
      case FirmwareOutcome::Kind::Failed:
        break;
    }
    return Fail(kExitFailed, outcome.failure.text);
  }

  int Bin() {
    std::string bytes;
    if (auto refused = ReadFile(bytes)) return *refused;
    BinUpdateOptions options;
    // The models of the feature FTNNo_Dfu_Head_BinType1 enter update mode by keyword.
    options.enterByKeyword =
        ModelListSource::Program().InCatalog("FTN_Dfu_Head_BinType1", Module().PrinterBasName);
    ProgressDisplay display(*out_, IsTerminal(*out_));
    CliFirmwareObserver observer(*out_, display, true);
    InterruptScope interrupt;
    const FirmwareOutcome outcome = RunBinUpdate(bytes, options, observer, InterruptFlag());
    return Outcome(outcome, display, Text("_DownloadSuccess"));
  }

  int Package() {
    std::string bytes;
    if (auto refused = ReadFile(bytes)) return *refused;
    PackageWalk walk;
    if (auto refused = Walk(bytes, walk, true)) return *refused;
    ProgressDisplay display(*out_, IsTerminal(*out_), "steps");
    CliFirmwareObserver observer(*out_, display, false);
    InterruptScope interrupt;
    const FirmwareOutcome outcome =
        RunPackageUpdate(bytes, walk, PackageUpdateTiming{}, observer, InterruptFlag());
    std::string success = Text("_DownloadSuccess");
    // Some models must be restarted by hand before the new firmware runs.
    if (ModelListSource::Program().InCatalog("UpdateRestart", Module().PrinterBasName)) {
      success += "\n" + Text("msgRP");
    }
    return Outcome(outcome, display, success);
  }

  int Inspect() {
    std::string bytes;
    if (auto refused = ReadFile(bytes)) return *refused;
    PackageWalk walk;
    const std::optional<int> refused = Walk(bytes, walk, false);
    PrintSections(walk);
    if (refused) return *refused;
    *out_ << walk.sections.size() << " sections, " << walk.Steps() << " steps\n";
    return kExitOk;
  }

  // The window's decision, step by step: the printer's update method (models that have one), the
  // update-package or BIN window's models, or the DFU mode command and the outside tool.
  int Dfu() {
    const SelectedPrinter selected{Module().PrinterDefName, Module().PrinterBasName, CurrentPortString()};
    const ModelListSource lists = ModelListSource::Program();
    std::optional<int> refused;
    FirmwareQueries queries;
    queries.UpdateMethod = [&]() -> std::optional<std::string> {
      DownloadFailure failure;
      std::optional<std::string> reply = QueryUpdateMethod(&failure);
      if (!reply) refused = Fail(kExitFailed, failure.text.empty() ? Text("_Err_ReadData") : failure.text);
      return reply;
    };
    queries.ChooseMethod = [&](const FirmwareMethodChoice& start) -> std::optional<std::string> {
      const std::string chosen = method_.empty() ? std::string()
                                 : (Upper(method_) == "BIN" ? std::string(kFirmwareMethodBin)
                                                            : std::string(kFirmwareMethodDfu));
      if (start.Locked) {
        if (!chosen.empty() && chosen != start.Preselected) {
          refused = Fail(kExitUsage, "the printer takes its firmware only by " + start.Preselected +
                                         "; --method " + method_ + " cannot be used");
          return std::nullopt;
        }
        return start.Preselected;
      }
      if (chosen.empty()) {
        refused = Fail(kExitUsage, "the printer leaves the update method open: give --method BIN or --method DFU");
        return std::nullopt;
      }
      return chosen;
    };
    queries.UsbIdentity = [] { return UsbIdentityTextOf(0); };
    queries.DfuModeUsbId = BN_DfuModeUsbId();
    queries.ConfirmWithoutUsb = [&] {
      if (yes_) return true;
      refused = Fail(kExitUsage, "the update tool finds a printer in update mode on USB only, and " +
                                     CurrentPortString() +
                                     " is not USB: connect the printer by USB and give its USB port, "
                                     "or --yes to send the mode command all the same; nothing was sent");
      return false;
    };
    const FirmwareAction action = ChooseFirmwareAction(selected, lists, queries);
    switch (action.What) {
      case FirmwareAction::Kind::Stop:
        return refused.value_or(kExitFailed);
      case FirmwareAction::Kind::OpenForm:
        // The program updates these itself, as the window does; no mode command is sent.
        return Fail(kExitUsage, std::string("this printer takes its firmware from the program: use `tarq-cli firmware ") +
                                    (action.Form == "TfrmGDL" ? "package FILE`" : "bin FILE`") +
                                    "; nothing was sent");
      case FirmwareAction::Kind::StartTool:
        break;
    }
    if (action.ModeCommand.empty()) {
      *out_ << "the model " << selected.BasName << " needs no DFU mode command; nothing was sent\n";
    } else {
      const bool binary = action.ModeCommand == kDfuModeM14;
      if (auto failure = SendDfuModeCommand(binary)) return Fail(kExitFailed, failure->text);
      *out_ << "sent the DFU mode command (" << (binary ? "1D 75 55 AA" : "ZZZDFUMODE") << ")\n";
    }
    const std::string tool = Module().ProgramFolder + kUpdateToolPath;
    *out_ << "now run the update tool, without arguments, on a machine with a display:\n  \"" << tool
          << "\"\nit finds the printer in DFU mode over USB and asks for the firmware file\n";
    return kExitOk;
  }

  static std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  std::string method_;
  bool yes_ = false;
  std::string file_;
  CLI::App* bin_ = nullptr;
  CLI::App* package_ = nullptr;
  CLI::App* inspect_ = nullptr;
  CLI::App* dfu_ = nullptr;
  std::ostream* out_ = nullptr;
  std::ostream* err_ = nullptr;
  const PrinterAccess* printer_ = nullptr;
};

}  // namespace

std::unique_ptr<CliCommandGroup> MakeFirmwareCommands() { return std::make_unique<FirmwareCommands>(); }

}  // namespace tarq::cli
