// The printer port library: one instance per command family (TSPL, ESC, CPCL), each with the same
// calls, and the USB device-information calls. Every call returns an integer: 0 for success,
// -6 when no handle was created, 5 when the port is already open, else a code of DeviceErrors.h.
//
// A handle names one library printer (a model name). Each library holds one port at a time,
// shared by its printers: a printer created while the port is open uses it, PortOpen answers 5
// while it is open, and destroying the last printer closes it. Handles not made by this library
// (or already destroyed) are refused with kErrBadArgument, never used.
//
// Library details the rest of the program does not rely on:
//   - ReadData / ReadDataEOF read within the transport bounds of Transport.h;
//   - TSPL_SelfTest sends "SELFTEST\r\n";
//   - TSPL_GetSN sends the key-value query for "serial_no" and reads the reply text;
//   - GetVidPid answers for the first attached USB printer;
//   - in debug mode every exchange is written to the debug log in hexadecimal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tarq {

using SdkHandle = void*;

class IPrinterSdk {
 public:
  virtual ~IPrinterSdk() = default;
  // Clears *handle first; 0 and a usable handle.
  virtual int PrinterCreator(SdkHandle* handle, const std::u16string& model) = 0;
  // Releases the printer (closing its port) and clears *handle.
  virtual int PrinterDestroy(SdkHandle* handle) = 0;
  virtual int PortOpen(SdkHandle handle, const std::u16string& port) = 0;
  virtual int PortClose(SdkHandle handle) = 0;
  virtual int WriteData(SdkHandle handle, const std::uint8_t* data, int length) = 0;
  virtual int ReadData(SdkHandle handle, std::uint8_t* buffer, int maximum, int* count) = 0;
  virtual int ReadDataEOF(SdkHandle handle, std::uint8_t* buffer, int offset, int maximum,
                          std::uint8_t flag, std::uint8_t sizeLow, int* count) = 0;
  virtual int TSPL_SelfTest(SdkHandle handle) = 0;
  virtual int TSPL_GetSN(SdkHandle handle, std::uint8_t* buffer32) = 0;
  virtual int GetVidPid(std::uint8_t* buffer64) = 0;
};

enum class SdkFamily { Tspl, Esc, Cpcl };

// Our Linux implementation of the library contract.
class LinuxPrinterSdk : public IPrinterSdk {
 public:
  explicit LinuxPrinterSdk(SdkFamily family);
  ~LinuxPrinterSdk() override;
  int PrinterCreator(SdkHandle* handle, const std::u16string& model) override;
  int PrinterDestroy(SdkHandle* handle) override;
  int PortOpen(SdkHandle handle, const std::u16string& port) override;
  int PortClose(SdkHandle handle) override;
  int WriteData(SdkHandle handle, const std::uint8_t* data, int length) override;
  int ReadData(SdkHandle handle, std::uint8_t* buffer, int maximum, int* count) override;
  int ReadDataEOF(SdkHandle handle, std::uint8_t* buffer, int offset, int maximum,
                  std::uint8_t flag, std::uint8_t sizeLow, int* count) override;
  int TSPL_SelfTest(SdkHandle handle) override;
  int TSPL_GetSN(SdkHandle handle, std::uint8_t* buffer32) override;
  int GetVidPid(std::uint8_t* buffer64) override;

  SdkFamily Family() const { return family_; }
  // The model name a live handle was created with (empty for unknown handles).
  std::string ModelOf(SdkHandle handle) const;

 private:
  struct Printer;
  struct State;
  Printer* Find(SdkHandle handle) const;
  SdkFamily family_;
  std::unique_ptr<State> state_;
};

// The library of a family. The three real libraries exist for the whole run; a test may install
// its own (null restores the real one).
IPrinterSdk& TsplSdk();
IPrinterSdk& EscSdk();
IPrinterSdk& CpclSdk();
void SetSdk(SdkFamily family, IPrinterSdk* sdk);

// The USB device-information library.
int DevInfo_UsbDevCount();
// Fills text (255 UTF-16 units, zero-terminated when shorter) and bytes (size bytes) with the
// identity text of device index; *count gets the number of identity bytes. 0 on success.
int DevInfo_UsbDevInfo_VidPid(int index, char16_t* text255, int* count, std::uint8_t* bytes,
                              int reserved, int size);

// The start-up map check: creates the TSPL library printer for a map name and destroys it again;
// returns the creation result. Install it with
//   StartUpHooks().CreateTsplPrinterOnce = CreateTsplPrinterOnce;
int CreateTsplPrinterOnce(const std::string& mapName);

}  // namespace tarq
