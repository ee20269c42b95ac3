// tarq-cli print-text, scan-test and rfid: the test print, scan test and RFID tools, with the
// same exchanges as the program's windows (tools/TestPrintCommands, ScanTest, Rfid).
#include "cli/CliCommandGroup.h"
#include "cli/CliCommands.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>

#include "catalog/BuiltInNames.h"
#include "catalog/CatalogFiles.h"
#include "core/BuiltInGroups.h"
#include "core/FunctionDispatch.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "language/LanguageRules.h"
#include "language/TextTable.h"
#include "params/ParamVocabulary.h"
#include "tools/Rfid.h"
#include "tools/ScanTest.h"
#include "tools/TestPrintCommands.h"

namespace tarq::cli {

namespace {

// Holds the values of every print-tool subcommand. Sizes are strings so that PrintText and
// ScanTest check them (ParseWhole) and can report the allowed range. An empty `level` means power
// or rssi reads the value instead of writing it.
struct Options {
  std::string text;
  std::string width = "30";
  std::string height = "30";
  std::optional<int> encoding;
  std::string scanWidth = "50";
  std::string scanHeight = "30";
  // Shared by read --len and write --len, so one range check in RfidCommand covers both.
  int length = 12;
  std::string data;
  bool verify = false;
  std::optional<std::string> level;
};

// Add binds the options to o_ and keeps the rfid subcommand pointers. RfidCommand later asks those
// pointers which one was parsed, since Run only receives the top-level command name.
class PrintToolCommands : public CliCommandGroup {
 public:
  void Add(CLI::App& app) override {
    auto* print = app.add_subcommand("print-text", "print a test text in the printer's language");
    print->add_option("TEXT", o_.text, "the text; \\n in a shell string is a line break")->required();
    print->add_option("--width", o_.width, "label width in mm (10 to the model's width)")
        ->capture_default_str();
    print->add_option("--height", o_.height, "label height in mm (10-210)")->capture_default_str();
    print->add_option("--encoding", o_.encoding, "code page to convert the text to (936, 1252 …)");
    auto* scan = app.add_subcommand("scan-test", "trigger the scanner and print what it read");
    scan->add_option("--width", o_.scanWidth, "label width in mm (at most 108)")->capture_default_str();
    scan->add_option("--height", o_.scanHeight, "label height in mm")->capture_default_str();
    rfid_ = app.add_subcommand("rfid", "read and write the RFID tag, power, RSSI, calibration");
    // Exactly one of read, write, power, rssi or calibrate must be given, which lets RfidCommand
    // treat its final else as calibrate.
    rfid_->require_subcommand(1);
    read_ = rfid_->add_subcommand("read", "read the tag of the current label");
    read_->add_option("--len", o_.length, "bytes to read (1-12)")->capture_default_str();
    write_ = rfid_->add_subcommand("write", "write DATA (hex digits) to the tag");
    write_->add_option("DATA", o_.data, "up to 24 digits and letters")->required();
    write_->add_flag("--verify", o_.verify, "read the tag back and compare");
    write_->add_option("--len", o_.length, "bytes to read back with --verify (1-12)")
        ->capture_default_str();
    power_ = rfid_->add_subcommand("power", "read, or set to N, the transmit power (0-150)");
    power_->add_option("N", o_.level);
    rssi_ = rfid_->add_subcommand("rssi", "read, or set to N, the RSSI threshold (0-255)");
    rssi_->add_option("N", o_.level);
    calibrate_ = rfid_->add_subcommand("calibrate", "calibrate the RFID unit");
  }

  bool Handles(const std::string& command) const override {
    return command == "print-text" || command == "scan-test" || command == "rfid";
  }

  // Any name other than print-text and scan-test falls through to RfidCommand.
  int Run(const std::string& command, const PrinterAccess& printer, std::ostream& out,
          std::ostream& err) override {
    if (command == "print-text") return PrintText(printer, out, err);
    if (command == "scan-test") return ScanTest(printer, out, err);
    return RfidCommand(printer, out, err);
  }

 private:
  // Usage errors end with kExitUsage and printer failures with kExitFailed; both print one "error:
  // " line on err.
  static int Usage(std::ostream& err, const std::string& text) {
    err << "error: " << text << "\n";
    return kExitUsage;
  }
  static int Failed(std::ostream& err, const std::string& text) {
    err << "error: " << text << "\n";
    return kExitFailed;
  }

  // Every command-line check that does not depend on the model runs before connect, so a bad code
  // page never opens the port.
  int PrintText(const PrinterAccess& printer, std::ostream& out, std::ostream& err) {
    // ConvertToCodePage on an empty text serves only as a test of whether the code page is known.
    if (o_.encoding && !ConvertToCodePage("", *o_.encoding)) {
      return Usage(err, "--encoding " + std::to_string(*o_.encoding) + " is not a known code page");
    }
    // A shell cannot easily pass a line break: "\n" in the text stands for one.
    std::string text;
    // The two characters backslash and n become CR LF. For example, the argument a\nb gives "a",
    // CR LF, "b". A lone backslash, or one at the end, is copied unchanged.
    for (std::size_t i = 0; i < o_.text.size(); ++i) {
      if (o_.text[i] == '\\' && i + 1 < o_.text.size() && o_.text[i + 1] == 'n') {
        text += "\r\n";
        ++i;
      } else {
        text += o_.text[i];
      }
    }
    if (!printer.connect()) return kExitFailed;
    const ModuleState& state = Module();
    const ModelListSource lists = ModelListSource::Program();
    // Form 1 is used for models whose base name is in the catalog list FTN_btnPrintText_Form1 and
    // whose def name is not exempt. Form 2 is used for the TSPL family. Form 3 prints plain text,
    // where --width and --height are neither checked nor sent.
    int form = 3;
    if (lists.InCatalog("FTN_btnPrintText_Form1", state.PrinterBasName) &&
        !lists.InGroup("CpclFormExemptNames", state.PrinterDefName)) {
      form = 1;
    } else if (state.ProtocolCode == kFamilyTspl) {
      form = 2;
    }
    PrintEncoding encoding;
    if (o_.encoding) encoding = {true, *o_.encoding};
    PrintOutcome outcome;
    if (form == 3) {
      TextPrintRequest request;
      request.text = text;
      request.encoding = encoding;
      outcome = PrintPlainText(request);
    } else {
      // If ModelPaperWidth is not a number, the limit stays 48. stoi reads leading digits, so
      // "72mm" gives 72.
      int maxWidth = 48;
      try {
        maxWidth = std::stoi(ModelPaperWidth());
      } catch (const std::exception&) {
      }
      // Both sizes must be 1 to 4 plain digits. "0030" is accepted, while "+30" and "30.5" are
      // refused.
      const auto width = ParseWhole(o_.width);
      const auto height = ParseWhole(o_.height);
      if (!width || *width < 10 || *width > maxWidth) {
        return Usage(err, "--width must be 10 to " + std::to_string(maxWidth) + " mm");
      }
      if (!height || *height < 10 || *height > 210) return Usage(err, "--height must be 10 to 210 mm");
      LabelPrintRequest request;
      request.form = form;
      request.text = text;
      // The numbers as checked ("0030" goes out as 30, as the window's box would hold it).
      request.widthText = std::to_string(*width);
      request.heightText = std::to_string(*height);
      request.encoding = encoding;
      outcome = PrintLabelText(request);
    }
    // A notice is printed even when the print succeeded.
    if (!outcome.notice.empty()) err << "note: " << outcome.notice << "\n";
    // These two error keys end as a usage error (2); every other failure ends with 1.
    if (outcome.errorKey == "_Err_ImportNull" || outcome.errorKey == "_Err_QuotedValue") {
      return Usage(err, outcome.errorText);
    }
    if (!outcome.Ok()) return Failed(err, outcome.errorText);
    out << "OK\n";
    return kExitOk;
  }

  // The width is checked by ScanWidthError and the height by ParseWhole, both before the port is
  // opened.
  int ScanTest(const PrinterAccess& printer, std::ostream& out, std::ostream& err) {
    const std::string widthError = ScanWidthError(o_.scanWidth);
    if (!widthError.empty()) return Usage(err, widthError);
    const auto height = ParseWhole(o_.scanHeight);
    if (!height || *height < 1) return Usage(err, "--height must be a whole number of mm, at least 1");
    // The numbers as checked: "+50" or "0050" goes out as 50.
    const std::string width = std::to_string(std::stoi(std::string(TrimBlanks(o_.scanWidth))));
    if (!printer.connect()) return kExitFailed;
    // There are at most kScanTestCycles attempts. The first successful cycle ends with OK. After
    // each failed cycle, including the last, the code waits kScanTestTickMs.
    for (int cycle = 1; cycle <= kScanTestCycles; ++cycle) {
      if (RunScanCycle(width, std::to_string(*height))) {
        out << "OK\n";
        return kExitOk;
      }
      Wait(kScanTestTickMs);
    }
    return Failed(err, "the scanner read nothing in " + std::to_string(kScanTestCycles) + " cycles");
  }

  // All argument checks come before connect, so a refused command line never reaches the printer.
  int RfidCommand(const PrinterAccess& printer, std::ostream& out, std::ostream& err) {
    if (read_->parsed() || (write_->parsed() && o_.verify)) {
      // --len is checked only where it is used: by read, and by write when --verify is given.
      if (o_.length < 1 || o_.length > kRfidMaxReadLength) {
        return Usage(err, "--len must be 1 to " + std::to_string(kRfidMaxReadLength));
      }
    }
    if (write_->parsed() && o_.data.empty()) return Usage(err, "DATA is empty: nothing to write");
    // If RfidFilterData drops any character, DATA is refused rather than written shortened.
    if (write_->parsed() && (o_.data.size() > static_cast<std::size_t>(kRfidMaxDataChars) ||
                             RfidFilterData(o_.data).size() != o_.data.size())) {
      return Usage(err, "DATA must be at most 24 digits and letters");
    }
    const bool power = power_->parsed();
    // A given N is range-checked against the power or RSSI maximum, whichever subcommand is
    // active.
    if ((power || rssi_->parsed()) && o_.level &&
        !RfidLevel(*o_.level, power ? kRfidMaxPower : kRfidMaxRssi)) {
      return Usage(err, power ? "N must be 0 to 150" : "N must be 0 to 255");
    }
    if (!printer.connect()) return kExitFailed;
    // Without N, both values are read in one exchange and only the requested one is printed. An
    // empty value counts as no answer.
    if ((power || rssi_->parsed()) && !o_.level) {
      const RfidParameters parameters = RfidReadParameters(false);
      if (!parameters.opened) return Failed(err, parameters.failure);
      const std::string& value = power ? parameters.power : parameters.rssi;
      if (value.empty()) return Failed(err, "the printer did not answer");
      out << value << "\n";
      return kExitOk;
    }
    RfidOutcome outcome;
    if (read_->parsed()) {
      outcome = RfidRead(o_.length);
    } else if (write_->parsed()) {
      std::string data = RfidFilterData(o_.data);
      outcome = o_.verify ? RfidWriteVerify(data, o_.length) : RfidWrite(data);
    } else if (power) {
      outcome = RfidWritePower(*o_.level);
    } else if (rssi_->parsed()) {
      outcome = RfidWriteRssi(*o_.level);
    } else {
      outcome = RfidCalibrate();
    }
    // Refusals and failures end with 1; a command sent but not confirmed is a success with its
    // note, except a write with --verify: there the read-back is the point, and one that did not
    // come or differs is a failure.
    const bool unverified = write_->parsed() && o_.verify && outcome.key != "Lang00010005";
    // Besides outcome.error, these three keys and an unverified write count as failures, and only
    // those end with exit code 1.
    const bool failed = outcome.error || outcome.key == "Lang00010002" ||
                        outcome.key == "Lang00010004" || outcome.key == "Lang00010008" || unverified;
    // On a failed verify, whatever was read back still goes to out before the error, so the caller
    // sees what the tag holds.
    if (unverified && !outcome.data.empty()) out << outcome.data << "\n";
    if (failed) return Failed(err, outcome.text);
    if (!outcome.data.empty()) out << outcome.data << "\n";
    out << outcome.text << "\n";
    return kExitOk;
  }

  // Allowing at most four digits keeps stoi far from overflow. Signs, inner blanks and decimals
  // are refused, and empty text gives nullopt.
  static std::optional<int> ParseWhole(const std::string& text) {
    const std::string_view trimmed = TrimBlanks(text);
    if (trimmed.empty() || trimmed.size() > 4) return std::nullopt;
    for (char c : trimmed) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    return std::stoi(std::string(trimmed));
  }

  // Add bound the CLI options to these fields by reference, so the object must outlive parsing;
  // Run then reads the parsed values.
  Options o_;
  // These pointers do not own the subcommands, which belong to the CLI::App. They stay null until
  // Add runs.
  CLI::App* rfid_ = nullptr;
  CLI::App* read_ = nullptr;
  CLI::App* write_ = nullptr;
  CLI::App* power_ = nullptr;
  CLI::App* rssi_ = nullptr;
  CLI::App* calibrate_ = nullptr;
};

}  // namespace

std::unique_ptr<CliCommandGroup> MakePrintToolCommands() { return std::make_unique<PrintToolCommands>(); }

}  // namespace tarq::cli
