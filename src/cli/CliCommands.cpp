#include "cli/CliCommands.h"
#include "cli/CliCommandGroup.h"
#include "cli/CliParams.h"
#include "cli/CliProfiles.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "catalog/CatalogStartUp.h"
#include "core/mdlGlobalVar.h"
#include "core/PlatformPaths.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "device/mdlUsbIdentity.h"
#include "device/PortEnumeration.h"
#include "device/PrinterSdk.h"
#include "device/ReplayTransport.h"
#include "device/Transport.h"
#include "language/LanguageRules.h"
#include "language/TextTable.h"
#include "tools/ConsoleBytes.h"

namespace tarq::cli {

std::string HexPairs(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (i > 0) text += ' ';
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

std::string HexDump(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t offset = 0; offset < bytes.size(); offset += 16) {
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(offset >> shift) & 0x0F];
    text += ": ";
    text += HexPairs(bytes.substr(offset, 16));
    text += '\n';
  }
  return text;
}

namespace {

// The first byte of every parameter block ("x").
constexpr unsigned char kBlockMarker = 0x78;
// GetKeyReplyBytes reads at most this many reply bytes.
constexpr long kGetKeyReadMaximum = 128;

// What the command line asked for.
struct Request {
  std::string port = "USB";
  std::string family = "auto";
  std::string model;

  std::string file;      // block-read --out, block-write FILE
  std::string key;       // getval / setval / do
  std::string value;     // setval VALUE, do ARG
  std::string value2;    // do ARG2
  bool lower = false;    // setval --lower
  bool force = false;    // block-write --force
  std::string code;      // getkey / setkey CODE
  std::string length;    // getkey LEN, setkey --len
  std::string group = "1";
  std::optional<std::string> text, byte, word, sword;  // setkey values
  std::optional<std::string> hex, rawText;              // send
  std::string readCount;                                // send --read
  ParamsRequest params;                                 // params get / set / fields
  ProfileRequest profile;                               // params save / load / diff
};

// A command line that names something impossible (exit 2).
struct UsageError {
  std::string text;
};

// Decimal, or hexadecimal with "0x"; within [low, high].
long ParseNumber(const std::string& text, long low, long high, const std::string& what) {
  std::string_view digits = text;
  int base = 10;
  bool negative = false;
  if (!digits.empty() && digits.front() == '-') {
    negative = true;
    digits.remove_prefix(1);
  }
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  long value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    throw UsageError{what + " is not a number: " + text};
  }
  if (negative) value = -value;
  if (value < low || value > high) {
    throw UsageError{what + " must be between " + std::to_string(low) + " and " +
                     std::to_string(high) + ": " + text};
  }
  return value;
}

// The quoted key of a bare key name; unknown names are refused so a typing error never reaches
// the printer as a command.
std::string KnownKey(const std::string& name) {
  const std::string key = Key(name);
  if (key.empty()) throw UsageError{"unknown key: " + name};
  return key;
}

// Values travel inside double quotes in a CR LF terminated line: a quote or a line break would
// end the command early and turn the rest into another command.
// The device layer's rule for values inside a command, checked before any port is touched.
void CheckQuotedValue(const std::string& value, const std::string& what) {
  if (std::string refusal = QuotedValueRefusal(value); !refusal.empty()) {
    throw UsageError{what + ": " + refusal};
  }
}

// "NET" for "NET,…", "COM" for "COM1,…" and "COM-ttyUSB0,…", likewise USB and LPT.
std::string KindTextOf(const std::string& port) {
  for (const char* kind : {"USB", "COM", "LPT", "NET"}) {
    if (port.rfind(kind, 0) == 0) return kind;
  }
  return {};
}

std::string CodeText(int code) {
  return std::to_string(code) + " " + DeviceErrorName(code);
}

// Restores the prompt and releases every port the run opened, whatever way it ends.
class SessionGuard {
 public:
  SessionGuard() : previous_(SetPrompt(std::make_shared<ConsolePrompt>(false))) {}
  ~SessionGuard() {
    ResetPortLayer();
    SetPrompt(previous_);
  }
  SessionGuard(const SessionGuard&) = delete;
  SessionGuard& operator=(const SessionGuard&) = delete;

 private:
  std::shared_ptr<IPrompt> previous_;
};

// What the desktop program sets up at its start and every command relies on, for one run: the
// catalog's lists with their built-in members and groups, the language-file rules and the text
// table. The same set-up for every command, so a model's lists answer as in the window.
class ProgramEnvironment {
 public:
  ProgramEnvironment() {
    InstallCatalogLists();
    InstallLanguageFileRules();
    LoadTextTable();
  }
  ~ProgramEnvironment() {
    ClearTextTable();
    RemoveCatalogLists();
    SetLanguageFileRewrite({});
  }
  ProgramEnvironment(const ProgramEnvironment&) = delete;
  ProgramEnvironment& operator=(const ProgramEnvironment&) = delete;
};

// The program's folders and its English texts: set before a command checks anything, so every
// refusal already has its text.
void LoadProgramTexts() {
  ModuleState& state = Module();
  state.ProgramFolder = ProgramFolderPath();
  state.FilesFolder = state.ProgramFolder + "files/";
  state.IconsFolder = state.ProgramFolder + "icons/";
  state.LanguageFileName = "UtilityForLabelLanguage.ini";
  state.LanguageId = "1033";
}

class Runner {
 public:
  Runner(const Request& request, std::ostream& out, std::ostream& err)
      : r_(request), out_(out), err_(err) {}

  // The connection step of a command group's command (PrinterAccess::connect).
  bool ConnectForGroup() {
    PrepareModule();
    Connect();
    return SettleFamily();
  }
  // The same without the family detection (PrinterAccess::prepare).
  void PrepareForGroup() {
    PrepareModule();
    Connect();
  }

  int Run(const std::string& command) {
    if (command == "ports") return Ports();
    LoadProgramTexts();
    Validate(command);  // before any port is touched
    PrepareModule();
    Connect();
    if (command == "params") {
      const ParamsSession session{r_.model, r_.port, [this] { return SettleFamily(); }};
      if (!r_.profile.action.empty()) return RunProfile(r_.profile, r_.params, session, out_, err_);
      return RunParams(r_.params, session, out_, err_);
    }
    if (command == "version") return Version();
    if (command == "detect") return Detect();
    if (!SettleFamily()) return kExitFailed;
    if (command == "block-read") return BlockRead();
    if (command == "block-write") return BlockWrite();
    if (command == "getval") return GetVal();
    if (command == "setval") return SetVal();
    if (command == "do") return Do();
    if (command == "getkey") return GetKey();
    if (command == "setkey") return SetKey();
    if (command == "send") return Send();
    err_ << "error: unknown command " << command << "\n";
    return kExitUsage;
  }

 private:
  // Checks and converts the arguments of the command; throws UsageError.
  void Validate(const std::string& command) {
    if (command == "getval" || command == "setval" || command == "do") key_ = KnownKey(r_.key);
    if (command == "setval") CheckQuotedValue(r_.value, "VALUE");
    if (command == "do") {
      CheckQuotedValue(r_.value, "ARG");
      CheckQuotedValue(r_.value2, "ARG2");
    }
    if (command == "getkey" || command == "setkey") {
      code_ = static_cast<std::uint16_t>(ParseNumber(r_.code, 0, 0xFFFF, "CODE"));
      group_ = static_cast<std::uint8_t>(ParseNumber(r_.group, 0, 255, "--group"));
    }
    // The reply is read into 128 bytes at most: a longer one would be printed cut.
    if (command == "getkey") {
      length_ = static_cast<int>(ParseNumber(r_.length, 1, kGetKeyReadMaximum, "LEN"));
    }
    if (command == "setkey") {
      const int given =
          (r_.text ? 1 : 0) + (r_.byte ? 1 : 0) + (r_.word ? 1 : 0) + (r_.sword ? 1 : 0);
      if (given != 1) throw UsageError{"give exactly one of --text, --byte, --word, --sword"};
      if (r_.text && r_.length.empty()) throw UsageError{"--text needs --len"};
      if (!r_.text && !r_.length.empty()) throw UsageError{"--len belongs to --text"};
      if (r_.text) length_ = static_cast<int>(ParseNumber(r_.length, 0, 255, "--len"));
      if (r_.byte) number_ = ParseNumber(*r_.byte, 0, 255, "--byte");
      if (r_.word) number_ = ParseNumber(*r_.word, 0, 0xFFFF, "--word");
      if (r_.sword) number_ = ParseNumber(*r_.sword, -32768, 32767, "--sword");
    }
    if (command == "block-write") ReadBlockFile();
    if (command == "send") {
      if (r_.hex) {
        // The command console's forms: "1B 40", "0x1B,0x40", items on several lines.
        const HexParse parse = ParseConsoleHex(*r_.hex);
        if (!parse.ok) throw UsageError{"--hex: " + HexErrorText(parse)};
        bytes_ = parse.bytes;
      } else if (r_.rawText) {
        bytes_ = *r_.rawText;
      }
      if (bytes_.empty()) throw UsageError{"nothing to send"};
      if (!r_.readCount.empty()) {
        readCount_ = static_cast<int>(ParseNumber(r_.readCount, 1, 4096, "--read"));
      }
    }
  }

  // The block file of block-write: a plain file of exactly 256 bytes (its size is looked at
  // before anything is read), whose first byte is the block marker unless --force is given.
  void ReadBlockFile() {
    std::error_code error;
    const auto status = std::filesystem::status(r_.file, error);
    if (error || !std::filesystem::exists(status)) throw UsageError{"could not read " + r_.file};
    if (!std::filesystem::is_regular_file(status)) {
      throw UsageError{r_.file + " is not a plain file; a parameter block is a file of 256 bytes"};
    }
    const std::uintmax_t size = std::filesystem::file_size(r_.file, error);
    if (error) throw UsageError{"could not read " + r_.file};
    if (size != kParameterBlockSize) {
      throw UsageError{r_.file + " holds " + std::to_string(size) +
                       " bytes; a parameter block has 256"};
    }
    const std::optional<std::string> bytes = ReadFileBytes(r_.file);
    if (!bytes || bytes->size() != kParameterBlockSize) {
      throw UsageError{"could not read 256 bytes from " + r_.file};
    }
    const auto marker = static_cast<unsigned char>((*bytes)[0]);
    if (marker != kBlockMarker && !r_.force) {
      throw UsageError{r_.file + " starts with " + HexPairs(bytes->substr(0, 1)) +
                       ", not 78 (\"x\"), the first byte of every parameter block; the printer "
                       "refuses such a block. Nothing was sent (--force sends it anyway)"};
    }
    if (marker != kBlockMarker) {
      err_ << "warning: " << r_.file << " starts with " << HexPairs(bytes->substr(0, 1))
           << ", not 78; sent as --force asks, the printer will probably refuse it\n";
    }
    std::copy(bytes->begin(), bytes->end(), block_.begin());
  }

  // The module state the library code reads: folders beside the program (the shipped files/),
  // the English texts of the label language file, the catalog file names and the model.
  void PrepareModule() {
    LoadProgramTexts();
    ModuleState& state = Module();
    // The printer list of an installed program is the user's own (see SetUpUserData).
    for (const std::string& line : SetUpUserData(state.ProgramFolder).failures) {
      err_ << "warning: " << line << "\n";
    }
    state.PrinterTypeListFile = "PrinterTypeList_Label.ini";
    state.PrinterMapFile = "PrinterMap.ini";
    state.ProtocolTypeFile = "ProtocolType.ini";
    state.CompanyPrinterListFile = "CompanyPrinterList_Label.txt";
    state.PrinterDefName = r_.model;
    state.PrinterBasName = r_.model;
    state.PrinterMapName = "M30";
    state.ProtocolCode = kFamilyTspl;
  }

  // The printer selection's connection step, as the desktop program does it.
  void Connect() { SelectConnection(KindTextOf(r_.port), r_.port); }

  int PortFailure(int code) {
    err_ << "error: could not open port " << r_.port << " (" << CodeText(code) << ")\n";
    return kExitFailed;
  }

  int Failure(const std::string& text) {
    err_ << "error: " << text << "\n";
    return kExitFailed;
  }

  // Failure text with the last library result when there is one.
  int ExchangeFailure(const std::string& text) {
    const int code = LastErrorCode();
    if (code != kResultOk) return Failure(text + " (" + CodeText(code) + ")");
    return Failure(text);
  }

  static bool OpenSucceeded(int result) {
    return result == kResultOk || result == kErrAlreadyOpen;
  }

  // Opens the port with the TSPL library, detects the family of the model, closes again.
  std::optional<int> DetectOnPort() {
    const int opened = OpenTspl(CurrentPortString());
    if (!OpenSucceeded(opened)) {
      PortFailure(opened);
      return std::nullopt;
    }
    Module().ProtocolCode = kFamilyTspl;
    const int family = DetectProtocol(ReadProtocolListsFromCatalog());
    CloseTspl();
    return family;
  }

  // The family the commands use: the one given, or auto — detected for the model, TSPL without
  // a model. ESC and CPCL get their own library printer.
  bool SettleFamily() {
    int family = kFamilyTspl;
    if (EqualsNoCase(r_.family, "auto")) {
      if (!r_.model.empty()) {
        const std::optional<int> detected = DetectOnPort();
        if (!detected) return false;
        family = *detected;
      }
    } else {
      family = FamilyFromWord(r_.family).value_or(kFamilyTspl);
    }
    Module().ProtocolCode = family;
    if (family == kFamilyEsc || family == kFamilyCpcl) {
      const int created = CreateForFamily(Module().PrinterMapName);
      if (created != kResultOk) {
        Failure("could not create the " + FamilyWord(family) + " printer (" + CodeText(created) +
                ")");
        return false;
      }
    }
    return true;
  }

  static std::string FamilyName(int code) {
    return code == kFamilyEpl ? std::string("EPL") : FamilyWord(code);
  }

  int Detect() {
    const std::optional<int> family = DetectOnPort();
    if (!family) return kExitFailed;
    out_ << FamilyName(*family) << " " << *family << "\n";
    return kExitOk;
  }

  int Version() {
    const int opened = OpenTspl(CurrentPortString());
    if (!OpenSucceeded(opened)) return PortFailure(opened);
    const std::string_view query = kFirmwareVersionQuery;
    if (WriteTspl(reinterpret_cast<const std::uint8_t*>(query.data()),
                  static_cast<int>(query.size())) != kResultOk) {
      return ExchangeFailure("could not send the version query");
    }
    Wait(100);
    std::uint8_t reply[3] = {};
    int count = 0;
    ReadFull(reply, 3, &count, 100, 2);
    CloseTspl();
    if (count != 3) {
      return Failure("the printer gave no version (" + std::to_string(count) + " of 3 bytes)");
    }
    out_ << "V " << int(reply[0]) << "." << int(reply[1]) << "." << int(reply[2]) << "\n";
    return kExitOk;
  }

  int BlockRead() {
    ParameterBlock block{};
    const std::string result = ReadParameterBlock(block);
    if (result != kBlockReadOk) return ExchangeFailure(result);
    const std::string_view bytes(reinterpret_cast<const char*>(block.data()), block.size());
    if (r_.file.empty()) {
      out_ << HexDump(bytes);
      return kExitOk;
    }
    if (!WriteFileAtomic(r_.file, bytes)) return Failure("could not write " + r_.file);
    out_ << "OK\n";
    return kExitOk;
  }

  int BlockWrite() {
    if (!WriteParameterBlock(block_)) {
      return ExchangeFailure("could not write the parameter block");
    }
    out_ << "OK\n";
    return kExitOk;
  }

  int OpenFailure() { return PortFailure(LastErrorCode()); }

  int GetVal() {
    if (!OpenCurrent()) return OpenFailure();
    const std::string reply = GetValue(key_);
    const int code = LastErrorCode();
    Release();
    if (reply.empty()) {
      if (code != kResultOk) return Failure("getval " + r_.key + " failed (" + CodeText(code) + ")");
      return Failure("no reply to getval " + r_.key);
    }
    out_ << reply;
    if (reply.back() != '\n') out_ << "\n";
    return kExitOk;
  }

  int SetVal() {
    if (!OpenCurrent()) return OpenFailure();
    const int sent = r_.lower ? SetValueLower(key_, r_.value) : SetValue(key_, r_.value);
    const int code = LastErrorCode();
    Release();
    if (sent != 0) return Failure("setval " + r_.key + " failed (" + CodeText(code) + ")");
    out_ << "OK\n";
    return kExitOk;
  }

  int Do() {
    // The port is opened here so a failed open is told apart from a failed write; the senders
    // with arguments open again themselves, which an open port answers with success.
    if (!OpenCurrent()) return OpenFailure();
    int sent = 0;
    if (r_.value.empty() && r_.value2.empty()) {
      sent = DoCommandFlag(key_, false);
    } else if (r_.value2.empty()) {
      sent = DoCommandArg(key_, r_.value);
    } else {
      sent = DoCommandArgs(key_, r_.value, r_.value2);
    }
    const int code = LastErrorCode();
    Release();
    if (sent != 0) return Failure("do " + r_.key + " failed (" + CodeText(code) + ")");
    out_ << "OK\n";
    return kExitOk;
  }

  int GetKey() {
    if (!OpenCurrent()) return OpenFailure();
    const std::optional<std::string> reply = GetKeyReplyBytes(group_, code_, length_);
    const int result = LastErrorCode();
    Release();
    if (!reply) return Failure("getkey " + r_.code + " failed (" + CodeText(result) + ")");
    if (reply->empty()) return Failure("no reply to getkey " + r_.code);
    out_ << HexPairs(*reply) << "\n";
    return kExitOk;
  }

  int SetKey() {
    if (!OpenCurrent()) return OpenFailure();
    int sent = -1;
    if (r_.text) {
      sent = SetKeyText(group_, code_, *r_.text, length_, false);
    } else if (r_.byte) {
      sent = SetKeyByte(group_, code_, static_cast<std::uint8_t>(number_));
    } else if (r_.word) {
      sent = SetKeyWord(group_, code_, static_cast<int>(number_));
    } else {
      sent = SetKeyWordSigned(group_, code_, static_cast<int>(number_));
    }
    const int result = LastErrorCode();
    Release();
    if (sent != 0) return Failure("setkey " + r_.code + " failed (" + CodeText(result) + ")");
    out_ << "OK\n";
    return kExitOk;
  }

  int Send() {
    if (!OpenCurrent()) return OpenFailure();
    if (WriteForFamily(bytes_) != kResultOk) {
      const int code = LastErrorCode();
      Release();
      return Failure("could not send (" + CodeText(code) + ")");
    }
    std::string reply;
    if (readCount_ > 0) {
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(readCount_));
      int count = 0;
      const int result = ReadForFamily(buffer.data(), readCount_, &count);
      if (result != kResultOk) {
        Release();
        return Failure("could not read the reply (" + CodeText(result) + ")");
      }
      reply.assign(reinterpret_cast<const char*>(buffer.data()),
                   static_cast<std::size_t>(std::clamp(count, 0, readCount_)));
    }
    Release();
    if (readCount_ > 0) {
      out_ << HexPairs(reply) << "\n";
    } else {
      out_ << "OK\n";
    }
    return kExitOk;
  }

  // Serial and parallel ports as the printer entry dialog names them, the USB printer port when
  // one is attached, and the identity texts of the attached USB devices.
  int Ports() {
    for (const std::string& name : SerialPortNames()) out_ << "serial\t" << name << "\n";
    for (const std::string& name : ParallelPortNames()) out_ << "parallel\t" << name << "\n";
    const std::string usb = FirstUsbPrinterPath();
    if (!usb.empty()) out_ << "usb\tUSB\t" << usb << "\n";
    const int count = DevInfo_UsbDevCount();
    for (int i = 0; i < count; ++i) {
      const std::string identity = UsbIdentityTextOf(i);
      if (!identity.empty()) out_ << "identity\t" << identity << "\n";
    }
    return kExitOk;
  }

  const Request& r_;
  std::ostream& out_;
  std::ostream& err_;
  // Converted arguments (Validate).
  std::string key_;
  std::uint16_t code_ = 0;
  std::uint8_t group_ = 1;
  int length_ = 0;
  long number_ = 0;
  int readCount_ = 0;
  std::string bytes_;
  ParameterBlock block_{};
};

// --record FILE / --replay FILE: the run's exchanges journaled into a file, or a recording played
// in place of the printer. A replay whose exchanges differ from the recording fails (exit 1), the
// divergence on stderr.
class SessionTap {
 public:
  bool Start(const std::string& record, const std::string& replay, std::ostream& err) {
    if (!record.empty()) {
      recordFile_ = record;
      recording_ = std::make_unique<ScopedRecording>(record);
      if (!recording_->Ok()) {
        err << "error: could not create " << record << "\n";
        return false;
      }
    }
    if (!replay.empty()) {
      const std::optional<std::string> text = ReadFileBytes(replay);
      if (!text) {
        err << "error: could not read " << replay << "\n";
        return false;
      }
      JournalParse parse = ParseJournal(*text);
      if (!parse.error.empty()) {
        err << "error: " << replay << ", " << parse.error << "\n";
        return false;
      }
      replay_ = std::make_unique<ScopedReplay>(std::make_shared<ReplayScript>(std::move(parse.events)));
    }
    return true;
  }
  // The command's exit code, or 1 when the replay differed from the recording.
  int Finish(int code, std::ostream& err) {
    if (recording_ && recording_->WriteFailed()) {
      err << "error: the recording could not be written whole (" << recordFile_
          << "); it is incomplete\n";
      return code == kExitOk ? kExitFailed : code;
    }
    if (!replay_) return code;
    ResetPortLayer();  // the closes of the ports still open belong to the run
    const std::string verdict = replay_->Script().Verdict();
    if (verdict.empty()) return code;
    err << "error: replay: " << verdict << "\n";
    return kExitFailed;
  }

 private:
  std::string recordFile_;
  std::unique_ptr<ScopedRecording> recording_;
  std::unique_ptr<ScopedReplay> replay_;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Request r;
  CLI::App app{"tarq-cli: printer operations for scripts and machines without a display",
               "tarq-cli"};
  app.require_subcommand(1, 1);
  app.fallthrough();
  app.set_version_flag("--version", std::string("tarq-cli ") + TARQ_VERSION);
  app.add_option("--port", r.port,
                 "port string: USB, COM1,BAUDRATE_9600, COM-ttyUSB0,BAUDRATE_9600, LPT1, "
                 "NET,address[:port]")
      ->capture_default_str();
  app.add_option("--family", r.family, "command family: tspl, esc, cpcl, zpl, epl or auto")
      ->check(CLI::IsMember({"tspl", "esc", "cpcl", "zpl", "epl", "auto"}, CLI::ignore_case))
      ->capture_default_str();
  app.add_option("--model", r.model, "model name (used by the auto family detection)");
  std::string recordFile, replayFile;
  auto* record = app.add_option("--record", recordFile,
                                "write every exchange with the printer into FILE, as the debug "
                                "log journals it (secrets masked)");
  app.add_option("--replay", replayFile,
                 "play a recording (--record FILE or a debug log) instead of the printer; "
                 "exit 1 when the program's bytes differ from it")
      ->excludes(record);

  app.add_subcommand("detect", "print the command family word and code, e.g. \"TSPL 1\"");
  auto* blockRead = app.add_subcommand("block-read", "read the 256-byte parameter block");
  blockRead->add_option("--out", r.file, "write the raw bytes into this file instead");
  auto* blockWrite = app.add_subcommand("block-write", "write a 256-byte parameter block file");
  blockWrite->add_option("FILE", r.file, "file of 256 bytes")->required();
  blockWrite->add_flag("--force", r.force,
                       "send the block even when its first byte is not 78 (\"x\")");
  auto* getval = app.add_subcommand("getval", "print a key's text value");
  getval->add_option("KEY", r.key, "key name without quotes, e.g. ppl")->required();
  auto* setval = app.add_subcommand("setval", "set a key's text value");
  setval->add_option("KEY", r.key)->required();
  setval->add_option("VALUE", r.value)->required();
  setval->add_flag("--lower", r.lower, "send the value in lower case");
  auto* doCommand = app.add_subcommand("do", "run a key action, with up to two arguments");
  doCommand->add_option("KEY", r.key)->required();
  doCommand->add_option("ARG", r.value);
  doCommand->add_option("ARG2", r.value2);
  auto* getkey = app.add_subcommand("getkey", "print a numbered key's reply bytes in hex");
  getkey->add_option("CODE", r.code, "key number (decimal or 0x hex)")->required();
  getkey->add_option("LEN", r.length, "reply length 1..128")->required();
  getkey->add_option("--group", r.group, "group byte")->capture_default_str();
  auto* setkey = app.add_subcommand("setkey", "set a numbered key");
  setkey->add_option("CODE", r.code, "key number (decimal or 0x hex)")->required();
  setkey->add_option("--text", r.text, "text value (with --len)");
  setkey->add_option("--len", r.length, "length of the text value 0..255");
  setkey->add_option("--byte", r.byte, "one byte 0..255");
  setkey->add_option("--word", r.word, "16-bit value 0..65535");
  setkey->add_option("--sword", r.sword, "signed 16-bit value -32768..32767");
  setkey->add_option("--group", r.group, "group byte")->capture_default_str();
  auto* send = app.add_subcommand("send", "send raw bytes, optionally read the reply");
  auto* hex = send->add_option("--hex", r.hex, "bytes as hexadecimal items, e.g. \"1B 40\" or \"0x1B,0x40\"");
  auto* text = send->add_option("--text", r.rawText, "bytes as text");
  hex->excludes(text);
  send->add_option("--read", r.readCount, "read up to N reply bytes and print them in hex");
  app.add_subcommand("version", "print the firmware version as \"V a.b.c\"");
  app.add_subcommand("ports", "list serial, parallel and USB ports and USB identities");
  AddProfileCommands(app, *AddParamsCommand(app, r.params), r.profile);
  const std::unique_ptr<CliCommandGroup> groups[] = {MakeDownloadCommands(), MakeToolCommands(),
                                                     MakePrintToolCommands(), MakeFirmwareCommands(),
                                                     MakeDiscoverCommands()};
  for (const auto& group : groups) group->Add(app);

  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, out, err);
    return code == 0 ? kExitOk : kExitUsage;
  }
  const std::string command = app.get_subcommands().front()->get_name();
  if (command == "send" && !r.hex && !r.rawText) {
    err << "error: send needs --hex or --text\n";
    return kExitUsage;
  }

  if (r.profile.Batch()) {
    if (command != "params" || r.profile.action.empty()) {
      err << "error: --printers and --all go with params load and params save\n";
      return kExitUsage;
    }
    // Each printer of the batch gets a run of its own, with its own session.
    return RunProfileBatch(r.profile, {r.family, r.params.form, r.params.language}, out, err);
  }

  LoadProgramTexts();
  ProgramEnvironment environment;
  SessionGuard guard;
  SessionTap tap;
  if (!tap.Start(recordFile, replayFile, err)) return kExitUsage;
  try {
    Runner runner(r, out, err);
    for (const auto& group : groups) {
      if (!group->Handles(command)) continue;
      const PrinterAccess printer{r.model, r.port, [&runner] { return runner.ConnectForGroup(); },
                                  [&runner] { runner.PrepareForGroup(); }};
      return tap.Finish(group->Run(command, printer, out, err), err);
    }
    return tap.Finish(runner.Run(command), err);
  } catch (const UsageError& e) {
    err << "error: " << e.text << "\n";
    return kExitUsage;
  }
}

}  // namespace tarq::cli
