// The connection description of the selected printer, the device objects that bind a command
// family to its port library, and the port layer through which every function opens, writes,
// reads and closes the printer.
//
// The port layer is module state without locking: printer exchanges never overlap (forms are
// modal; a running download owns the port until it ends; an exchange that runs on a worker
// thread owns the port layer while the window waits for it). The cancel flag of PrinterSession
// is the one piece another thread touches: while it is set, every write and read here fails at
// once with kErrCancelled.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/mdlDevData.h"
#include "core/mdlTarqVar.h"
#include "device/PrinterSdk.h"

namespace tarq {

// Command family codes.
inline constexpr int kFamilyEsc = 0;
inline constexpr int kFamilyTspl = 1;
inline constexpr int kFamilyCpcl = 3;
inline constexpr int kFamilyZpl = 4;
inline constexpr int kFamilyEpl = 5;

// "ESC", "TSPL", "CPCL", "ZPL"; any other code as its decimal number.
std::string FamilyWord(int code);

// "esc" 0, "tspl" 1, "cpcl" 3, "zpl" 4, "epl" 5 (any letter case); nullopt for other words.
std::optional<int> FamilyFromWord(std::string_view word);

// Port kinds: "USB" 1, "COM" 2, "LPT" 3, "NET" 4 (exact, case-sensitive), anything else 0.
int KindFromText(std::string_view text);

// Port strings as the printer entry dialog composes them.
// "COM1:" at 9600 → "COM1,BAUDRATE_9600" (the first ":" removed).
std::string SerialPortString(std::string_view portName, int baudRate);
// "LPT1:" → "LPT1".
std::string ParallelPortString(std::string_view portName);
// "NET," + the address as typed.
std::string NetPortString(std::string_view address);

inline constexpr const char* kDefaultNetAddress = "192.168.1.100";
// The five default port strings: the current port string, "USB", "COM,BAUDRATE_9600",
// "NET,192.168.1.100", "LPT1".
std::array<std::string, 5> DefaultPortStrings();

// Base of the device objects. The base class does nothing; each subclass forwards to its
// family's port library.
class TDevBasePrt {
 public:
  TDevBasePrt();
  virtual ~TDevBasePrt();
  TDevBasePrt(const TDevBasePrt&) = delete;
  TDevBasePrt& operator=(const TDevBasePrt&) = delete;

  std::string BaseModelName;  // base model name of the printer
  std::string MapName;        // its map name (PrinterMap.ini, fallback M30)
  int FamilyCode = kFamilyTspl;
  SdkHandle Handle = nullptr;

  static constexpr std::string_view kCommandPrefix{"\x1B\x1C& V1 ", 7};
  static constexpr std::string_view kTerminator = "\r\n";
  static constexpr std::string_view kGetKeyWord = "getkey";
  static constexpr std::string_view kSetKeyWord = "setkey";
  // Parameter key codes known to the device (filled by the forms that use numbered keys).
  std::vector<std::uint16_t> ParameterKeyCodes;
  // The quoted keys and single-byte command words the device object knows.
  static const std::vector<std::string>& CommandWords();

  std::unique_ptr<TDevData> Data1;
  std::unique_ptr<TDevData> Data2;

  static constexpr int kNoHandleError = -6;

  virtual void Reserved() {}
  virtual void SetHandle(SdkHandle handle) { Handle = handle; }
  virtual void ClosePort() {}
  virtual int OpenPort(const std::string& port) { return 0; }
  virtual int Write(const std::uint8_t* buffer, int length) { return 0; }
  virtual int Read(std::uint8_t* buffer, int maximum, int* count) { return 0; }
  virtual int ReadEof(std::uint8_t* buffer, int offset, int maximum, std::uint8_t flag,
                      std::uint8_t sizeLow, int* count) {
    return 0;
  }
};

// Shared forwarding of the three library-backed device classes.
class TDevLibraryPrt : public TDevBasePrt {
 public:
  void ClosePort() override;
  int OpenPort(const std::string& port) override;
  int Write(const std::uint8_t* buffer, int length) override;
  int Read(std::uint8_t* buffer, int maximum, int* count) override;
  int ReadEof(std::uint8_t* buffer, int offset, int maximum, std::uint8_t flag,
              std::uint8_t sizeLow, int* count) override;

 protected:
  virtual IPrinterSdk& Library() const = 0;
};

class TDevBaseCpclPrt : public TDevLibraryPrt {
 public:
  TDevBaseCpclPrt() { FamilyCode = kFamilyCpcl; }

 protected:
  IPrinterSdk& Library() const override { return CpclSdk(); }
};

class TDevBaseEscPrt : public TDevLibraryPrt {
 public:
  TDevBaseEscPrt() { FamilyCode = kFamilyEsc; }

 protected:
  IPrinterSdk& Library() const override { return EscSdk(); }
};

class TDevBaseTsplTscPrt : public TDevLibraryPrt {
 public:
  TDevBaseTsplTscPrt() { FamilyCode = kFamilyTspl; }
  // A port found already open (5) is closed and opened once more; the second result counts.
  int OpenPort(const std::string& port) override;

 protected:
  IPrinterSdk& Library() const override { return TsplSdk(); }
};

// The connection description of the selected printer; owned by TTarqVar.
class TDevNewPrt : public TOwnedObject {
 public:
  std::unique_ptr<TDevBasePrt> Device;  // may be null
  int PortKind = 1;
  std::string PortKindText;
  std::string PortString = "USB";

  // Frees the current device object and creates the one for the family: ESC for 0, CPCL for 3,
  // TSPL for every other code.
  void CreateDevice(int family);
};

// Registers the factory so TTarqVar creates (and owns) the connection description.
void InstallConnectionFactory();
// The connection description of the settings object (null before it exists).
TDevNewPrt* ConnectionDescription();

// ---- Port layer -------------------------------------------------------------------------------

// The current family code is Module().ProtocolCode.
int CurrentFamily();
const std::string& CurrentPortString();
void SetCurrentPortString(std::string port);
// The most recent library result.
int LastErrorCode();
bool SerialPortOpen();
bool HeldOpen();

// By family (ESC for 0, CPCL for 3, TSPL otherwise), on the current family.
// Creating destroys the family's previous library printer first.
int CreateForFamily(const std::string& model);
int OpenForFamily(const std::string& port);
int CloseForFamily();
int DestroyForFamily();
int WriteForFamily(const std::uint8_t* buffer, int length);
int WriteForFamily(std::string_view bytes);
int ReadForFamily(std::uint8_t* buffer, int maximum, int* count);
int ReadEofForFamily(std::uint8_t* buffer, int offset, int maximum, std::uint8_t flag,
                     std::uint8_t sizeLow, int* count);
SdkHandle HandleForFamily();

// The TSPL library directly (used whatever the current family).
int CreateTspl(const std::string& model);
SdkHandle TsplHandle();
int OpenTspl(const std::string& port);
int CloseTspl();
int WriteTspl(const std::uint8_t* buffer, int length);
int ReadTspl(std::uint8_t* buffer, int maximum, int* count);
// The ESC library directly (the command console's full read).
int ReadEsc(std::uint8_t* buffer, int maximum, int* count);

// A request whose answer did not come whole within the read bounds may still be answered later.
// The key-value senders (getval, getkey) mark that, and before their next request on the same
// connection they read once and drop whatever came meanwhile, so a late answer is never taken
// for the answer to the next request. A port opened anew or closed starts clean.
void MarkReplyOutstanding();
// When a reply is outstanding: one read within the read bounds on the current family, its bytes
// dropped (the count goes to the debug log, never the bytes: they may hold a PIN). Returns how
// many bytes were dropped.
int DropLateReply();

// Opens the current port with the current family; 0 and 5 count as success, otherwise an
// error box "_Err_OpenPort:<code>" and false.
bool OpenCurrent();
// CloseForFamily, then DestroyForFamily.
void Release();
// Opens once and holds: true at once while held; only 0 counts as success; the held flag is
// set whether or not the open succeeded.
bool OpenHeld();
void CloseHeld();

// The printer selection's connection step: stores kind text and port string, sets the kind
// number, creates the TSPL library printer with model M30 (error box "_Err_CreatePrinter:<code>"
// on failure), creates the device object for the current family, gives it the base and map
// names of the selected printer and the current family's handle.
void SelectConnection(const std::string& kindText, const std::string& portString);

// Closes and destroys every library printer and clears the flags (shutdown and tests).
void ResetPortLayer();

// ---- Holding the port for a printer session (PrinterSession) ------------------------------------
// The library a family's calls go to, as a family code: ESC 0, CPCL 3, TSPL 1 for every other.
int LibraryFamily(int family);
// While a library's port is held, the port layer's opens of that port find it open (0, nothing
// called), its closes and the destroy of its printer do nothing, and a create keeps the printer
// that exists. -1: nothing held.
void HoldPort(int libraryFamily, const std::string& port);
void EndPortHold();
int HeldPortLibrary();
// Closes the port of a library (TSPL: CloseTspl) whatever the current family is.
int ClosePortOf(int libraryFamily);

}  // namespace tarq
