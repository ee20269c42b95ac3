/*
 * Maps family codes and connection-kind words, builds port strings, and runs the port layer that
 * every sender writes through. That layer keeps, in one function-local static, one printer handle
 * per library (TSPL, ESC, CPCL), the selected port string, the last result code, the serial-open
 * flag, the session hold and the outstanding-reply flag. Families other than ESC and CPCL always
 * go through the TSPL library and handle. Callers create a printer, open the port, write and read,
 * then Release (close, then destroy). While HoldPort names a library, its closes and destroys do
 * nothing. SelectConnection switches the port string, closing ports still open for the previous
 * one, and rebuilds the connection's device object.
 */
#include "device/mdlDevBasePrt.h"

#include "core/MessageBoxes.h"

#include <cctype>

#include "core/DebugLog.h"
#include "core/mdlConstVar.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/DeviceErrors.h"
#include "device/PrinterSession.h"

namespace tarq {

// A code with no case here comes out as its decimal number, e.g. 9 gives "9", so the word is never
// empty.
std::string FamilyWord(int code) {
  switch (code) {
    case kFamilyEsc: return "ESC";
    case kFamilyTspl: return "TSPL";
    case kFamilyCpcl: return "CPCL";
    case kFamilyZpl: return "ZPL";
    default: return std::to_string(code);
  }
}

// Case-insensitive: "Tspl" and "TSPL" both give kFamilyTspl. The unsigned char cast keeps
// std::tolower defined for bytes above 7F. Any other word, the empty one included, gives nullopt.
std::optional<int> FamilyFromWord(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "esc") return kFamilyEsc;
  if (lower == "tspl") return kFamilyTspl;
  if (lower == "cpcl") return kFamilyCpcl;
  if (lower == "zpl") return kFamilyZpl;
  if (lower == "epl") return kFamilyEpl;
  return std::nullopt;
}

// Exact, case-sensitive match: "usb" or "USB1" give 0, the same as an unknown kind.
int KindFromText(std::string_view text) {
  if (text == "USB") return 1;
  if (text == "COM") return 2;
  if (text == "LPT") return 3;
  if (text == "NET") return 4;
  return 0;
}

namespace {
// Removes only the first colon: "COM3:" becomes "COM3", and a name without a colon is returned
// unchanged.
std::string WithoutFirstColon(std::string_view name) {
  std::string text(name);
  const size_t colon = text.find(':');
  if (colon != std::string::npos) text.erase(colon, 1);
  return text;
}
}  // namespace

// "COM3:" at 115200 gives "COM3,BAUDRATE_115200".
std::string SerialPortString(std::string_view portName, int baudRate) {
  return WithoutFirstColon(portName) + ",BAUDRATE_" + std::to_string(baudRate);
}

std::string ParallelPortString(std::string_view portName) { return WithoutFirstColon(portName); }

std::string NetPortString(std::string_view address) { return "NET," + std::string(address); }

// The first entry is whatever port is selected now, so it can repeat one of the four fixed
// defaults after it.
std::array<std::string, 5> DefaultPortStrings() {
  return {CurrentPortString(), "USB", "COM,BAUDRATE_9600",
          std::string("NET,") + kDefaultNetAddress, "LPT1"};
}

// ---- Device objects ---------------------------------------------------------------------------

TDevBasePrt::TDevBasePrt()
    : Data1(std::make_unique<TDevData>()), Data2(std::make_unique<TDevData>()) {
  Data1->Mode = static_cast<std::uint8_t>(TConstVar::kCodes[2]);
  Data2->Mode = static_cast<std::uint8_t>(TConstVar::kCodes[7]);
}

TDevBasePrt::~TDevBasePrt() = default;

// Built once on first use and shared by every caller. It mixes quoted keys with bare words such as
// "R-SELFPRINT".
const std::vector<std::string>& TDevBasePrt::CommandWords() {
  static const std::vector<std::string> words = {
      "\"wifi_name\"",       "\"reset_printer\"",   "\"reset_wifi\"",  "\"bt_para_reset\"",
      "\"reset_bt\"",        "\"save_param_zone\"", "\"unlock_para\"", "R-SELFPRINT",
      "R-REST_WIFI",         "R-REST_BT"};
  return words;
}

// Each forwarding method below does nothing in the library without a handle; the others return
// kNoHandleError instead of calling it.
void TDevLibraryPrt::ClosePort() {
  if (Handle != nullptr) Library().PortClose(Handle);
}

int TDevLibraryPrt::OpenPort(const std::string& port) {
  if (Handle == nullptr) return kNoHandleError;
  return Library().PortOpen(Handle, Utf8ToUtf16(port));
}

int TDevLibraryPrt::Write(const std::uint8_t* buffer, int length) {
  if (Handle == nullptr) return kNoHandleError;
  return Library().WriteData(Handle, buffer, length);
}

int TDevLibraryPrt::Read(std::uint8_t* buffer, int maximum, int* count) {
  if (Handle == nullptr) return kNoHandleError;
  return Library().ReadData(Handle, buffer, maximum, count);
}

int TDevLibraryPrt::ReadEof(std::uint8_t* buffer, int offset, int maximum, std::uint8_t flag,
                            std::uint8_t sizeLow, int* count) {
  if (Handle == nullptr) return kNoHandleError;
  return Library().ReadDataEOF(Handle, buffer, offset, maximum, flag, sizeLow, count);
}

// A port the library reports as already open is closed and opened once more. The second result is
// returned as it is, failure included.
int TDevBaseTsplTscPrt::OpenPort(const std::string& port) {
  int result = TDevLibraryPrt::OpenPort(port);
  if (result == kErrAlreadyOpen) {
    ClosePort();
    result = TDevLibraryPrt::OpenPort(port);
  }
  return result;
}

// The previous device is destroyed first. ZPL, EPL and any unknown code get a TSPL device.
void TDevNewPrt::CreateDevice(int family) {
  Device.reset();
  switch (family) {
    case kFamilyEsc: Device = std::make_unique<TDevBaseEscPrt>(); break;
    case kFamilyCpcl: Device = std::make_unique<TDevBaseCpclPrt>(); break;
    default: Device = std::make_unique<TDevBaseTsplTscPrt>(); break;
  }
}

// Each call of the installed factory makes a new, separate TDevNewPrt.
void InstallConnectionFactory() {
  TTarqVar::SetConnectionFactory([] { return std::make_unique<TDevNewPrt>(); });
}

// nullptr when there is no settings object or its connection is not a TDevNewPrt.
TDevNewPrt* ConnectionDescription() {
  TTarqVar* settings = TarqVar();
  return settings ? dynamic_cast<TDevNewPrt*>(settings->Connection()) : nullptr;
}

// ---- Port layer -------------------------------------------------------------------------------

namespace {

// heldLibrary -1 means no session hold. serialOpen only describes serial ports opened through the
// TSPL library.
struct PortLayerState {
  SdkHandle tspl = nullptr;
  SdkHandle esc = nullptr;
  SdkHandle cpcl = nullptr;
  std::string port = "USB";
  int lastError = 0;
  bool serialOpen = false;
  std::string serialOpenPort;  // the port string the serial-port-open flag stands for
  bool held = false;
  bool replyOutstanding = false;  // a getval / getkey answer may still arrive (DropLateReply)
  int heldLibrary = -1;           // the library whose port a session holds (HoldPort)
  std::string heldPort;
};

// One state for the whole process, created on first use; every function below shares it.
PortLayerState& State() {
  static PortLayerState state;
  return state;
}

// A substring test: "COM1" and "COM,BAUDRATE_9600" both count, and so would any port string that
// contains "COM".
bool IsComPort(std::string_view port) { return port.find("COM") != std::string_view::npos; }

// Uses the same family-to-library rule as HandleOf, so a library is always paired with its own
// handle.
IPrinterSdk& LibraryOf(int family) {
  switch (family) {
    case kFamilyEsc: return EscSdk();
    case kFamilyCpcl: return CpclSdk();
    default: return TsplSdk();
  }
}

SdkHandle& HandleOf(int family) {
  switch (family) {
    case kFamilyEsc: return State().esc;
    case kFamilyCpcl: return State().cpcl;
    default: return State().tspl;
  }
}

// Stores every result, success included, so LastErrorCode always gives the latest call that went
// through Record.
int Record(int result) {
  State().lastError = result;
  return result;
}

// True when a session holds this library's port.
bool Held(int family) { return State().heldLibrary == LibraryFamily(family); }
// The port must match the held one exactly, e.g. "COM1" does not match "COM1,BAUDRATE_9600".
bool HeldAt(int family, const std::string& port) {
  return Held(family) && State().heldPort == port;
}

// The new printer is created before the previous one is destroyed, so a port the library holds
// open (the serial port kept between commands) survives a new selection of the printer.
int CreateIn(int family, const std::string& model) {
  // A reference, so the assignment below replaces the stored handle.
  SdkHandle& handle = HandleOf(family);
  IPrinterSdk& library = LibraryOf(family);
  // The session's printer holds its open port: it stays.
  if (Held(family) && handle != nullptr) return Record(kResultOk);
  SdkHandle created = nullptr;
  const int result = library.PrinterCreator(&created, Utf8ToUtf16(model));
  if (handle != nullptr) library.PrinterDestroy(&handle);
  // If creation fails, the old printer is still destroyed and the slot ends up as nullptr.
  handle = result == kResultOk ? created : nullptr;
  // Only the TSPL library tracks the serial flag; with no TSPL printer, nothing holds that port
  // open.
  if (handle == nullptr && family != kFamilyEsc && family != kFamilyCpcl) {
    State().serialOpen = false;
  }
  return Record(result);
}

void ShowOpenError(int code) { ErrorBoxWithCode("_Err_OpenPort", code); }

}  // namespace

int CurrentFamily() { return Module().ProtocolCode; }
const std::string& CurrentPortString() { return State().port; }
void SetCurrentPortString(std::string port) { State().port = std::move(port); }
int LastErrorCode() { return State().lastError; }
bool SerialPortOpen() { return State().serialOpen; }
bool HeldOpen() { return State().held; }

int CreateForFamily(const std::string& model) { return CreateIn(CurrentFamily(), model); }

// During a hold on this exact port, nothing is reopened. TSPL-library families go to OpenTspl for
// its serial handling and retry.
int OpenForFamily(const std::string& port) {
  const int family = CurrentFamily();
  if (HeldAt(family, port) && HandleOf(family) != nullptr) return Record(kResultOk);
  if (family != kFamilyEsc && family != kFamilyCpcl) return OpenTspl(port);
  SdkHandle handle = HandleOf(family);
  if (handle == nullptr) return Record(kErrNoHandle);
  const int result = LibraryOf(family).PortOpen(handle, Utf8ToUtf16(port));
  // A fresh connection can owe no earlier answer, so DropLateReply has nothing to drain.
  if (result == kResultOk) State().replyOutstanding = false;  // a new connection
  return Record(result);
}

// Any pending answer belonged to the connection being closed, so the flag is cleared before the
// close.
int CloseForFamily() {
  const int family = CurrentFamily();
  if (Held(family)) return kResultOk;
  if (family != kFamilyEsc && family != kFamilyCpcl) return CloseTspl();
  SdkHandle handle = HandleOf(family);
  if (handle == nullptr) return kErrNoHandle;
  State().replyOutstanding = false;
  return LibraryOf(family).PortClose(handle);
}

// The handle is set to nullptr even when the library's destroy fails. The serial flag is cleared
// only when the selected port is a COM port.
int DestroyForFamily() {
  const int family = CurrentFamily();
  if (Held(family)) return kResultOk;
  SdkHandle& handle = HandleOf(family);
  if (handle == nullptr) return kErrNoHandle;
  const int result = LibraryOf(family).PrinterDestroy(&handle);
  handle = nullptr;
  if (family != kFamilyEsc && family != kFamilyCpcl && IsComPort(State().port)) {
    State().serialOpen = false;  // the port went with the printer
  }
  return result;
}

int WriteForFamily(const std::uint8_t* buffer, int length) {
  // Cancellation is checked before anything else and recorded as kErrCancelled, so nothing is
  // written.
  if (CancelRequested()) return Record(kErrCancelled);
  const int family = CurrentFamily();
  SdkHandle handle = HandleOf(family);
  if (handle == nullptr) return Record(kErrNoHandle);
  return Record(LibraryOf(family).WriteData(handle, buffer, length));
}

int WriteForFamily(std::string_view bytes) {
  return WriteForFamily(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                        static_cast<int>(bytes.size()));
}

// count is zeroed first, so a cancelled read or a missing handle reports 0 bytes.
int ReadForFamily(std::uint8_t* buffer, int maximum, int* count) {
  if (count) *count = 0;
  if (CancelRequested()) return Record(kErrCancelled);
  const int family = CurrentFamily();
  SdkHandle handle = HandleOf(family);
  if (handle == nullptr) return Record(kErrNoHandle);
  return Record(LibraryOf(family).ReadData(handle, buffer, maximum, count));
}

int ReadEofForFamily(std::uint8_t* buffer, int offset, int maximum, std::uint8_t flag,
                     std::uint8_t sizeLow, int* count) {
  if (count) *count = 0;
  if (CancelRequested()) return Record(kErrCancelled);
  const int family = CurrentFamily();
  SdkHandle handle = HandleOf(family);
  if (handle == nullptr) return Record(kErrNoHandle);
  return Record(
      LibraryOf(family).ReadDataEOF(handle, buffer, offset, maximum, flag, sizeLow, count));
}

SdkHandle HandleForFamily() { return HandleOf(CurrentFamily()); }

int CreateTspl(const std::string& model) { return CreateIn(kFamilyTspl, model); }
SdkHandle TsplHandle() { return State().tspl; }

// Trace: with serialOpenPort "COM1,BAUDRATE_9600" and port "COM2,BAUDRATE_9600", COM1 is closed
// and COM2 is opened. Asking for COM1 again returns success without touching the library.
int OpenTspl(const std::string& port) {
  PortLayerState& state = State();
  if (HeldAt(kFamilyTspl, port) && state.tspl != nullptr) return Record(kResultOk);
  const bool com = IsComPort(port);
  if (com && state.serialOpen) {
    if (port == state.serialOpenPort) return Record(kResultOk);
    // The flag stands for another serial port: close that one before opening this one, so
    // commands never go to the previously selected printer.
    if (state.tspl != nullptr) TsplSdk().PortClose(state.tspl);
    state.serialOpen = false;
  }
  if (state.tspl == nullptr) return Record(kErrNoHandle);
  int result = TsplSdk().PortOpen(state.tspl, Utf8ToUtf16(port));
  // Already open: CloseTspl, then one more try. The second result is what gets recorded.
  if (result == kErrAlreadyOpen) {
    CloseTspl();
    result = TsplSdk().PortOpen(state.tspl, Utf8ToUtf16(port));
  }
  if (result == kResultOk) state.replyOutstanding = false;  // a new connection
  // For a COM port, the flag and its port string follow this result, so a failed open leaves
  // neither set.
  if (com) {
    state.serialOpen = (result == kResultOk);
    state.serialOpenPort = state.serialOpen ? port : std::string();
  }
  return Record(result);
}

// The serial flag is judged by the selected port string, not by the port that was opened.
int CloseTspl() {
  PortLayerState& state = State();
  if (Held(kFamilyTspl)) return kResultOk;
  int result = kErrNoHandle;
  if (state.tspl != nullptr) result = TsplSdk().PortClose(state.tspl);
  state.replyOutstanding = false;
  if (IsComPort(state.port)) state.serialOpen = false;
  return result;
}

// Always uses the TSPL handle, whatever the current family is.
int WriteTspl(const std::uint8_t* buffer, int length) {
  if (CancelRequested()) return Record(kErrCancelled);
  if (State().tspl == nullptr) return Record(kErrNoHandle);
  return Record(TsplSdk().WriteData(State().tspl, buffer, length));
}

int ReadTspl(std::uint8_t* buffer, int maximum, int* count) {
  if (count) *count = 0;
  if (CancelRequested()) return Record(kErrCancelled);
  if (State().tspl == nullptr) return Record(kErrNoHandle);
  return Record(TsplSdk().ReadData(State().tspl, buffer, maximum, count));
}

// Always uses the ESC handle, whatever the current family is.
int ReadEsc(std::uint8_t* buffer, int maximum, int* count) {
  if (count) *count = 0;
  if (CancelRequested()) return Record(kErrCancelled);
  if (State().esc == nullptr) return Record(kErrNoHandle);
  return Record(EscSdk().ReadData(State().esc, buffer, maximum, count));
}

// Set by the getval and getkey senders when their answer came short. Opens, closes, DropLateReply
// and ResetPortLayer clear it.
void MarkReplyOutstanding() { State().replyOutstanding = true; }

// Returns the number of bytes thrown away. It returns 0 when nothing is owed, when cancel is
// requested or when there is no handle. The flag is cleared before reading, so the drain runs at
// most once per missed answer.
int DropLateReply() {
  PortLayerState& state = State();
  if (!state.replyOutstanding || CancelRequested()) return 0;
  state.replyOutstanding = false;
  const int family = CurrentFamily();
  SdkHandle handle = HandleOf(family);
  if (handle == nullptr) return 0;
  // Read directly from the library: the drop is no request of the caller's, so it leaves the
  // last error code alone.
  // A full buffer may mean more is waiting: read again until a read comes back short.
  std::uint8_t buffer[512];
  int dropped = 0;
  int count = static_cast<int>(sizeof buffer);
  // Example: reads of 512 then 200 bytes drop 712 bytes in two reads. A failed read ends the loop.
  while (count == static_cast<int>(sizeof buffer)) {
    count = 0;
    if (LibraryOf(family).ReadData(handle, buffer, sizeof buffer, &count) != kResultOk) break;
    dropped += count > 0 ? count : 0;
  }
  if (dropped > 0) WriteDebugLog("late reply dropped: " + std::to_string(dropped) + " bytes");
  // During a hold, the held port is reopened rather than the selected one.
  const std::string& port = Held(family) ? state.heldPort : state.port;
  if (dropped == 0 && port.rfind("NET,", 0) == 0) {
    // The answer is later still: it could arrive while the next request waits for its own and
    // pass for it, and a printer that answers every request late would have each value read as
    // the previous one's. A network connection opened anew can never receive the old answer
    // (a failed reopen fails the next request's write).
    IPrinterSdk& library = LibraryOf(family);
    library.PortClose(handle);
    library.PortOpen(handle, Utf8ToUtf16(port));
    WriteDebugLog("late reply still missing: the connection was opened anew");
  }
  return dropped;
}

// "Already open" counts as success. Any other failure shows the error box with its code and
// returns false.
bool OpenCurrent() {
  const int result = OpenForFamily(State().port);
  if (result == kResultOk || result == kErrAlreadyOpen) return true;
  ShowOpenError(result);
  return false;
}

void Release() {
  CloseForFamily();
  DestroyForFamily();
}

// The held flag is set whatever the open's result; only CloseHeld clears it.
bool OpenHeld() {
  PortLayerState& state = State();
  if (state.held) return true;
  const int result = OpenForFamily(state.port);
  state.held = true;
  if (result != kResultOk) {
    ShowOpenError(result);
    return false;
  }
  return true;
}

// Does nothing without a hold. The close still follows CloseForFamily, so a HoldPort session on
// this library keeps its port.
void CloseHeld() {
  if (!State().held) return;
  CloseForFamily();
  State().held = false;
}

// The steps run in this order: update the description, close ports if the port string changed, set
// it, create the TSPL printer, then build the device for the current family with that family's
// handle.
void SelectConnection(const std::string& kindText, const std::string& portString) {
  TDevNewPrt* connection = ConnectionDescription();
  if (connection) {
    connection->PortKindText = kindText;
    connection->PortString = portString;
    connection->PortKind = KindFromText(kindText);
  }
  if (portString != CurrentPortString()) {
    // Another connection: ports the libraries still hold for the previous one are closed, so
    // a later "already open" (5) can never mean the previous printer's port.
    for (int family : {kFamilyTspl, kFamilyEsc, kFamilyCpcl}) {
      if (HandleOf(family) != nullptr) LibraryOf(family).PortClose(HandleOf(family));
    }
    State().serialOpen = false;
    State().serialOpenPort.clear();
  }
  SetCurrentPortString(portString);
  // Only the TSPL printer is created here. After a failed creation the box is shown, but the
  // device object is still built.
  const int created = CreateTspl("M30");
  if (created != kResultOk) ErrorBoxWithCode("_Err_CreatePrinter", created);
  if (!connection) return;
  connection->CreateDevice(CurrentFamily());
  connection->Device->BaseModelName = Module().PrinterBasName;
  connection->Device->MapName = Module().PrinterMapName;
  connection->Device->SetHandle(HandleForFamily());
}

// Every handle is closed and destroyed, and all fields go back to their initial values, with the
// port set to "USB".
void ResetPortLayer() {
  PortLayerState& state = State();
  for (int family : {kFamilyTspl, kFamilyEsc, kFamilyCpcl}) {
    SdkHandle& handle = HandleOf(family);
    if (handle != nullptr) {
      LibraryOf(family).PortClose(handle);
      LibraryOf(family).PrinterDestroy(&handle);
      handle = nullptr;
    }
  }
  state.port = "USB";
  state.lastError = 0;
  state.serialOpen = false;
  state.serialOpenPort.clear();
  state.held = false;
  state.replyOutstanding = false;  // a fresh start owes no answer
  state.heldLibrary = -1;
  state.heldPort.clear();
}

// Collapses a family onto the library that serves it, e.g. ZPL gives kFamilyTspl.
int LibraryFamily(int family) {
  return family == kFamilyEsc || family == kFamilyCpcl ? family : kFamilyTspl;
}

// Only records the hold; it opens nothing, so the caller opens the port separately.
void HoldPort(int libraryFamily, const std::string& port) {
  State().heldLibrary = LibraryFamily(libraryFamily);
  State().heldPort = port;
}

void EndPortHold() {
  State().heldLibrary = -1;
  State().heldPort.clear();
}

int HeldPortLibrary() { return State().heldLibrary; }

// Works like CloseForFamily, but for a named library instead of the current family.
int ClosePortOf(int libraryFamily) {
  const int family = LibraryFamily(libraryFamily);
  if (Held(family)) return kResultOk;
  if (family == kFamilyTspl) return CloseTspl();
  SdkHandle handle = HandleOf(family);
  if (handle == nullptr) return kErrNoHandle;
  State().replyOutstanding = false;
  return LibraryOf(family).PortClose(handle);
}

}  // namespace tarq
