// tarq-cli console, info and status: the diagnostic tools.
//
//   console --hex DATA | --text DATA [--read N] [--repeat MS --count N]
//   info [--json]
//   status [--json]
//
// console sends like the command console window (the same hexadecimal forms, text in the
// printer's code page, its own ESC library printer); info and status read what the information
// and status windows show. Exit codes: 0 done, 1 the printer could not be reached or answered
// too little, 2 bad arguments.
#include <CLI/CLI.hpp>

#include <mutex>
#include <optional>
#include <ostream>

#include "cli/CliCommandGroup.h"
#include "cli/CliCommands.h"
#include "cli/CliJson.h"
#include "core/FunctionDispatch.h"
#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/SystemLanguage.h"
#include "core/TextFile.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlDevBasePrt.h"
#include "tools/ConsoleBytes.h"
#include "tools/ConsolePort.h"
#include "tools/PrinterQueries.h"

namespace tarq::cli {

namespace {

// The options of all three commands in one place. An optional stays empty when its option is not
// given, which lets Console tell "absent" from any value. The single json flag is bound to both
// info and status.
struct ToolsRequest {
  std::optional<std::string> hex, text;
  std::optional<int> read, repeat, count;
  bool json = false;
};

class ToolCommands : public CliCommandGroup {
 public:
  // Only the pairing of console options is enforced here: --hex excludes --text, and --repeat and
  // --count each need the other. Ranges and the "one of --hex or --text" rule are checked in
  // Console, which reports them with kExitUsage.
  void Add(CLI::App& app) override {
    auto* console = app.add_subcommand(
        "console", "send bytes as the command console does; optionally read, or repeat");
    auto* hex = console->add_option("--hex", r_.hex,
                                    "bytes as hexadecimal items: \"1B 40\", \"0x1B,0x40\", \"1B1C\" (low byte)");
    auto* text = console->add_option("--text", r_.text, "text, sent in the printer's code page");
    hex->excludes(text);
    console->add_option("--read", r_.read, "after each send, read up to N bytes (1-256)");
    auto* repeat = console->add_option("--repeat", r_.repeat, "send every MS milliseconds (at least 100)");
    auto* count = console->add_option("--count", r_.count, "with --repeat: how many sends");
    repeat->needs(count);
    count->needs(repeat);
    for (const char* name : {"info", "status"}) {
      auto* command = app.add_subcommand(
          name, std::string(name) == "info"
                    ? "print the production date, printed length and firmware version"
                    : "print the printer's status words");
      command->add_flag("--json", r_.json, "one JSON object, for monitoring scripts");
    }
  }

  bool Handles(const std::string& command) const override {
    return command == "console" || command == "info" || command == "status";
  }

  // console connects itself, only after its arguments pass, so a bad argument exits 2 without
  // touching the printer. info and status connect before anything else.
  int Run(const std::string& command, const PrinterAccess& printer, std::ostream& out,
          std::ostream& err) override {
    if (command == "console") return Console(printer, out, err);
    if (!printer.connect()) {
      // The reason is on stderr already; a script reading --json gets the one error shape.
      if (r_.json) {
        // When connect leaves kResultOk as the last error, kErrOpenFailed is reported, so the JSON
        // error always carries a failure code.
        const int code = LastErrorCode() != kResultOk ? LastErrorCode() : kErrOpenFailed;
        PrintJsonError(out, code, TextWithCode("_Err_OpenPort", code));
      }
      return kExitFailed;
    }
    if (command == "info") return Info(out, err);
    return Status(out, err);
  }

 private:
  int Usage(std::ostream& err, const std::string& text) {
    err << "error: " << text << "\n";
    return kExitUsage;
  }

  // Steps run in this order: pick the bytes, reject empty input, check --read, --repeat and
  // --count, connect, create the port, then open it on the current port string.
  int Console(const PrinterAccess& printer, std::ostream& out, std::ostream& err) {
    if (!r_.hex && !r_.text) return Usage(err, "console needs --hex or --text");
    std::string bytes;
    if (r_.hex) {
      const HexParse parse = ParseConsoleHex(*r_.hex);
      if (!parse.ok) return Usage(err, "--hex: " + HexErrorText(parse));
      bytes = parse.bytes;
    } else {
      // As the console window sends a text page: line breaks as CR LF, the printer's code page.
      bytes = ConsoleTextBytes(*r_.text, PrinterCodePage(SystemLanguageId()));
    }
    // An empty --text, or hex that parses to no bytes, ends here with the usage exit.
    if (bytes.empty()) return Usage(err, "nothing to send");
    if (r_.read && (*r_.read < 1 || *r_.read > kMaximumReadLength)) {
      return Usage(err, "--read must be between 1 and 256");
    }
    // --count is range-checked only when present. The needs() pairing from Add guarantees it is
    // present whenever --repeat is, so plan.count below can dereference it.
    if (r_.repeat && *r_.repeat < kMinimumInterval) return Usage(err, "--repeat must be at least 100 (ms)");
    if (r_.count && *r_.count < 1) return Usage(err, "--count must be at least 1");
    if (!printer.connect()) return kExitFailed;

    ConsolePort port;
    if (const int created = port.Create(); created != kResultOk) {
      err << "error: " << TextWithCode("_Err_CreatePrinter", created) << "\n";
      return kExitFailed;
    }
    // The code Open returns only feeds the message; whether the open worked is judged by IsOpen.
    const int opened = port.Open(CurrentPortString());
    if (!port.IsOpen()) {
      err << "error: " << TextWithCode("_Err_OpenPort", opened) << "\n";
      return kExitFailed;
    }
    // Both callbacks lock the same mutex, so "sent N" lines and reply lines never mix within a
    // line on out. Join must come before returning, because the lambdas capture the stack mutex
    // and out by reference.
    if (r_.repeat) {
      RepeatPlan plan;
      plan.bytes = bytes;
      plan.intervalMs = *r_.repeat;
      plan.count = *r_.count;
      plan.readAfterSend = r_.read.has_value();
      plan.readLength = r_.read.value_or(0);
      std::mutex mutex;
      RepeatSender sender;
      sender.Start(
          port, plan,
          [&](int sent) {
            std::lock_guard<std::mutex> lock(mutex);
            out << "sent " << sent << "\n";
          },
          [&](const std::string& reply) {
            std::lock_guard<std::mutex> lock(mutex);
            out << BytesToHexText(reply) << "\n";
          },
          nullptr);
      sender.Join();
      // A failed write stops the repeat, and the exit is 1 even if some sends went through.
      if (const int failed = sender.FailedCode(); failed != kResultOk) {
        err << "error: " << TextWithCode("_Err_WriteData", failed) << "; the repeat stopped\n";
        return kExitFailed;
      }
      return kExitOk;
    }
    if (const int written = port.Write(bytes); written != kResultOk) {
      err << "error: " << TextWithCode("_Err_WriteData", written) << "\n";
      return kExitFailed;
    }
    if (!r_.read) return kExitOk;
    // A single send waits 100 ms before one read of up to --read bytes. An empty reply counts as a
    // failure with exit 1.
    Wait(100);
    const std::string reply = port.Read(*r_.read);
    if (reply.empty()) {
      err << "error: " << LookupText("_Err_ReadData") << "\n";
      return kExitFailed;
    }
    out << BytesToHexText(reply) << "\n";
    return kExitOk;
  }

  int Info(std::ostream& out, std::ostream& err) {
    // ESC-family printers do not offer this information. JSON callers get kErrBadArgument with the
    // protocol text, and the exit is 1.
    if (Module().ProtocolCode == kFamilyEsc) {
      if (r_.json) PrintJsonError(out, kErrBadArgument, LookupText("_Err_ProtocolFunction"));
      err << "error: " << LookupText("_Err_ProtocolFunction") << "\n";
      return kExitFailed;
    }
    const ModelListSource lists = ModelListSource::Program();
    const std::string& def = Module().PrinterDefName;
    const std::string& bas = Module().PrinterBasName;
    // rows says which values the model offers; info holds what was actually read, each value
    // optional.
    const InformationRows rows = InformationRowsFor(lists, def, bas);
    const PrinterInformation info = ReadPrinterInformation(lists, def, bas, rows);
    if (!info.opened) {
      if (r_.json) PrintJsonError(out, info.openCode, TextWithCode("_Err_OpenPort", info.openCode));
      err << "error: " << TextWithCode("_Err_OpenPort", info.openCode) << "\n";
      return kExitFailed;
    }
    // Only offered values count toward completeness. Example: a model offering only firmware whose
    // firmware was read gives true, and exit 0, even though the date and length are empty.
    const bool complete = (!rows.produceDate || info.produceDate) &&
                          (!rows.printLength || info.printLength) && (!rows.firmware || info.firmware);
    if (r_.json) {
      // The same keys for every model: null for a value not read, or not offered for the model.
      nlohmann::ordered_json json;
      // A value not offered becomes JSON null. An offered value that was not read is handed to
      // PrinterValue as an empty optional.
      json["productionDate"] = rows.produceDate ? PrinterValue(info.produceDate) : nullptr;
      json["printedLength"] = rows.printLength ? PrinterValue(info.printLength) : nullptr;
      json["firmwareVersion"] = rows.firmware ? PrinterValue(info.firmware) : nullptr;
      PrintJson(out, json);
    } else {
      // In text mode an offered value that was not read prints as the language's read-error text,
      // and the exit is 1 through complete.
      const std::string unread = LookupText("_Err_ReadData");
      if (rows.produceDate) out << "production date: " << info.produceDate.value_or(unread) << "\n";
      if (rows.printLength) out << "printed length: " << info.printLength.value_or(unread) << "\n";
      if (rows.firmware) out << "firmware version: " << info.firmware.value_or(unread) << "\n";
    }
    return complete ? kExitOk : kExitFailed;
  }

  int Status(std::ostream& out, std::ostream& err) {
    const PrinterStatusReading reading = ReadPrinterStatus();
    if (!reading.opened) {
      if (r_.json) PrintJsonError(out, reading.openCode, TextWithCode("_Err_OpenPort", reading.openCode));
      err << "error: " << TextWithCode("_Err_OpenPort", reading.openCode) << "\n";
      return kExitFailed;
    }
    // Without words the message says how many status bytes arrived; a negative count is shown as
    // 0, for example "(0 of 20 status bytes)".
    if (!reading.words) {
      if (r_.json) PrintJsonError(out, kErrReadFailed, LookupText("_Err_ReadData"));
      err << "error: " << LookupText("_Err_ReadData") << " (" << (reading.count > 0 ? reading.count : 0)
          << " of 20 status bytes)\n";
      return kExitFailed;
    }
    if (r_.json) {
      nlohmann::ordered_json words = nlohmann::ordered_json::array();
      // Each word becomes one {"name", "text"} object, in the order the reading gives them.
      for (const StatusWord& word : *reading.words) words.push_back({{"name", word.name}, {"text", word.plain}});
      PrintJson(out, {{"words", words}});
    } else {
      for (const StatusWord& word : *reading.words) out << word.name << ": " << word.plain << "\n";
    }
    return kExitOk;
  }

  ToolsRequest r_;
};

}  // namespace

std::unique_ptr<CliCommandGroup> MakeToolCommands() { return std::make_unique<ToolCommands>(); }

}  // namespace tarq::cli
