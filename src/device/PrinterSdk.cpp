/*
 * Implements one printer-port library per command family. A handle is the address of a heap
 * Printer record owned by a map, and all printers of one instance share a single transport, both
 * kept in State under one mutex. PortOpen parses the port string, builds a transport (wrapped for
 * journaling in debug mode) and keeps it only if Open succeeds; WriteData and ReadData go through
 * it, and destroying the last printer closes it. Free functions choose between an installed and a
 * built-in instance per family and report attached USB devices.
 */
#include "device/PrinterSdk.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "core/Roles.h"
#include "core/TextFile.h"
#include "device/DeviceErrors.h"
#include "device/JournalingTransport.h"
#include "device/Transport.h"
#include "device/UsbEnumerator.h"

namespace tarq {

struct LinuxPrinterSdk::Printer {
  std::string model;
};

// The library holds one port at a time, shared by its printers: a printer created while the
// port is open (a new selection of the same printer) uses the open port, and PortOpen on any of
// them answers 5 until the port is closed. Destroying the last printer closes the port.
struct LinuxPrinterSdk::State {
  // mutable so that the const Find and ModelOf can lock.
  mutable std::mutex mutex;
  std::map<SdkHandle, std::unique_ptr<Printer>> printers;
  std::unique_ptr<ITransport> transport;
};

LinuxPrinterSdk::LinuxPrinterSdk(SdkFamily family)
    : family_(family), state_(std::make_unique<State>()) {}
LinuxPrinterSdk::~LinuxPrinterSdk() = default;

// Returns null for any handle not in the map, so foreign or destroyed handles are rejected without
// being dereferenced.
LinuxPrinterSdk::Printer* LinuxPrinterSdk::Find(SdkHandle handle) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->printers.find(handle);
  return found == state_->printers.end() ? nullptr : found->second.get();
}

std::string LinuxPrinterSdk::ModelOf(SdkHandle handle) const {
  const Printer* printer = Find(handle);
  return printer ? printer->model : std::string();
}

int LinuxPrinterSdk::PrinterCreator(SdkHandle* handle, const std::u16string& model) {
  // *handle is cleared before the model check, so a failed creation always leaves it null.
  if (handle == nullptr) return kErrBadArgument;
  *handle = nullptr;
  if (model.empty()) return kErrBadModel;
  auto printer = std::make_unique<Printer>();
  printer->model = Utf16ToUtf8(model);
  // The key is the record's own address. It stays unique while the record lives because the map
  // owns the record and never moves it.
  SdkHandle key = printer.get();
  {
    std::lock_guard lock(state_->mutex);
    state_->printers.emplace(key, std::move(printer));
  }
  *handle = key;
  return kResultOk;
}

int LinuxPrinterSdk::PrinterDestroy(SdkHandle* handle) {
  if (handle == nullptr) return kErrBadArgument;
  if (*handle == nullptr) return kErrNoHandle;
  std::lock_guard lock(state_->mutex);
  auto found = state_->printers.find(*handle);
  // An unknown or already destroyed handle is refused and *handle is left as it was.
  if (found == state_->printers.end()) return kErrBadArgument;
  state_->printers.erase(found);
  // The shared port closes only when the map becomes empty; destroying one of two printers leaves
  // it open for the other.
  if (state_->printers.empty() && state_->transport) {
    state_->transport->Close();
    state_->transport.reset();
  }
  *handle = nullptr;
  return kResultOk;
}

int LinuxPrinterSdk::PortOpen(SdkHandle handle, const std::u16string& port) {
  if (handle == nullptr) return kErrNoHandle;
  if (!Find(handle)) return kErrBadArgument;
  std::lock_guard lock(state_->mutex);
  // A transport left closed is discarded on the next line, so every successful open starts from a
  // fresh transport.
  if (state_->transport && state_->transport->IsOpen()) return kErrAlreadyOpen;
  state_->transport.reset();
  auto target = ParsePortString(Utf16ToUtf8(port));
  if (!target) return kErrBadPortString;
  std::unique_ptr<ITransport> transport = MakeTransport(*target);
  // IsDebugMode is checked on each open, so a change of mode takes effect from the next PortOpen.
  if (IsDebugMode()) transport = std::make_unique<JournalingTransport>(std::move(transport));
  const int result = transport->Open();
  // On failure the transport's own code is returned and the new transport is dropped, so
  // state_->transport stays empty.
  if (result != kResultOk) return result;
  state_->transport = std::move(transport);
  return kResultOk;
}

int LinuxPrinterSdk::PortClose(SdkHandle handle) {
  if (handle == nullptr) return kErrNoHandle;
  if (!Find(handle)) return kErrBadArgument;
  std::lock_guard lock(state_->mutex);
  // Closing succeeds even when no port is open.
  if (state_->transport) state_->transport->Close();
  state_->transport.reset();
  return kResultOk;
}

int LinuxPrinterSdk::WriteData(SdkHandle handle, const std::uint8_t* data, int length) {
  if (handle == nullptr) return kErrNoHandle;
  if (!Find(handle)) return kErrBadArgument;
  // A length of 0 with null data is accepted and reaches the transport as a zero-byte write.
  if (length < 0 || (length > 0 && data == nullptr)) return kErrBadArgument;
  std::lock_guard lock(state_->mutex);
  if (!state_->transport || !state_->transport->IsOpen()) return kErrNotOpen;
  return state_->transport->Write(data, static_cast<std::size_t>(length));
}

int LinuxPrinterSdk::ReadData(SdkHandle handle, std::uint8_t* buffer, int maximum, int* count) {
  // *count is zeroed first, so every early failure reports 0 bytes.
  if (count) *count = 0;
  if (handle == nullptr) return kErrNoHandle;
  if (!Find(handle)) return kErrBadArgument;
  if (count == nullptr || maximum < 0 || (maximum > 0 && buffer == nullptr)) return kErrBadArgument;
  std::lock_guard lock(state_->mutex);
  if (!state_->transport || !state_->transport->IsOpen()) return kErrNotOpen;
  std::size_t got = 0;
  const int result = state_->transport->Read(buffer, static_cast<std::size_t>(maximum), &got);
  *count = static_cast<int>(got);
  return result;
}

int LinuxPrinterSdk::ReadDataEOF(SdkHandle handle, std::uint8_t* buffer, int offset, int maximum,
                                 std::uint8_t, std::uint8_t, int* count) {
  if (count) *count = 0;
  // Reads into buffer + offset; for example, offset 4 with maximum 60 fills buffer[4] to
  // buffer[63]. The argument check puts a null handle ahead of a bad argument, in the same order
  // as ReadData.
  if (offset < 0 || buffer == nullptr) return handle == nullptr ? kErrNoHandle : kErrBadArgument;
  return ReadData(handle, buffer + offset, maximum, count);
}

int LinuxPrinterSdk::TSPL_SelfTest(SdkHandle handle) {
  static constexpr char kSelfTest[] = "SELFTEST\r\n";
  // sizeof - 1 leaves out the terminating NUL, so exactly 10 bytes are sent.
  return WriteData(handle, reinterpret_cast<const std::uint8_t*>(kSelfTest),
                   static_cast<int>(sizeof kSelfTest - 1));
}

int LinuxPrinterSdk::TSPL_GetSN(SdkHandle handle, std::uint8_t* buffer32) {
  if (buffer32 == nullptr) return handle == nullptr ? kErrNoHandle : kErrBadArgument;
  // The buffer is zeroed before any exchange, so it is never left holding old text.
  std::memset(buffer32, 0, 32);
  static constexpr char kQuery[] = "\x1B\x1C& V1 getval \"serial_no\"\r\n";
  int result = WriteData(handle, reinterpret_cast<const std::uint8_t*>(kQuery),
                         static_cast<int>(sizeof kQuery - 1));
  if (result != kResultOk) return result;
  std::uint8_t reply[64] = {};
  int count = 0;
  result = ReadData(handle, reply, sizeof reply, &count);
  if (result != kResultOk) return result;
  int out = 0;
  // Copying stops at the first CR or LF and skips zero bytes. It writes at most 31 bytes, so byte
  // 31 stays 0. For example, a reply of "AB\0C\r\n" yields "ABC".
  for (int i = 0; i < count && out < 31; ++i) {
    if (reply[i] == '\r' || reply[i] == '\n') break;
    if (reply[i] != 0) buffer32[out++] = reply[i];
  }
  // A reply with no text before the line end counts as a failed read.
  return out > 0 ? kResultOk : kErrReadFailed;
}

int LinuxPrinterSdk::GetVidPid(std::uint8_t* buffer64) {
  if (buffer64 == nullptr) return kErrBadArgument;
  std::memset(buffer64, 0, 64);
  for (const UsbDeviceInfo& device : UsbEnumerator()->Devices()) {
    // A device qualifies through its printer class or a printer device node. The first match in
    // enumerator order wins.
    if (!device.printerClass && device.printerNode.empty()) continue;
    const std::string text = "USB\\VID_" + device.vendorId + "&PID_" + device.productId;
    // At most 63 bytes are copied, so the zeroed last byte ends the text.
    std::memcpy(buffer64, text.data(), std::min<std::size_t>(text.size(), 63));
    return kResultOk;
  }
  return kErrNoSuchDevice;
}

namespace {

std::mutex gSdkMutex;
// Indexed by the SdkFamily value (Tspl 0, Esc 1, Cpcl 2); null means the real library is used.
IPrinterSdk* gInstalled[3] = {nullptr, nullptr, nullptr};

// The function-local statics are built on the first call, with thread-safe initialisation, and
// last until exit.
LinuxPrinterSdk& RealSdk(SdkFamily family) {
  static LinuxPrinterSdk tspl(SdkFamily::Tspl);
  static LinuxPrinterSdk esc(SdkFamily::Esc);
  static LinuxPrinterSdk cpcl(SdkFamily::Cpcl);
  switch (family) {
    case SdkFamily::Esc: return esc;
    case SdkFamily::Cpcl: return cpcl;
    default: return tspl;
  }
}

IPrinterSdk& SdkOf(SdkFamily family) {
  {
    std::lock_guard lock(gSdkMutex);
    // The lock covers only the pointer read. The returned reference is used afterwards, so an
    // installed library must stay alive while callers hold it.
    if (IPrinterSdk* installed = gInstalled[static_cast<int>(family)]) return *installed;
  }
  return RealSdk(family);
}

}  // namespace

IPrinterSdk& TsplSdk() { return SdkOf(SdkFamily::Tspl); }
IPrinterSdk& EscSdk() { return SdkOf(SdkFamily::Esc); }
IPrinterSdk& CpclSdk() { return SdkOf(SdkFamily::Cpcl); }

void SetSdk(SdkFamily family, IPrinterSdk* sdk) {
  std::lock_guard lock(gSdkMutex);
  gInstalled[static_cast<int>(family)] = sdk;
}

int DevInfo_UsbDevCount() { return static_cast<int>(UsbEnumerator()->Devices().size()); }

int DevInfo_UsbDevInfo_VidPid(int index, char16_t* text255, int* count, std::uint8_t* bytes,
                              int, int size) {
  if (count) *count = 0;
  if (text255 == nullptr || count == nullptr || bytes == nullptr || size <= 0 || index < 0) {
    return kErrBadArgument;
  }
  // Devices are enumerated again here, so index refers to the list at this call, which can differ
  // from an earlier DevInfo_UsbDevCount.
  const std::vector<UsbDeviceInfo> devices = UsbEnumerator()->Devices();
  if (index >= static_cast<int>(devices.size())) return kErrNoSuchDevice;
  const std::string identity = UsbIdentityText(devices[static_cast<std::size_t>(index)]);
  // bytes receives at most size bytes, with no terminator when the identity fills it. For example,
  // 20 identity bytes with size 16 copy 16 and set *count to 16.
  const std::size_t n = std::min<std::size_t>(identity.size(), static_cast<std::size_t>(size));
  std::memset(bytes, 0, static_cast<std::size_t>(size));
  std::memcpy(bytes, identity.data(), n);
  std::fill(text255, text255 + 255, u'\0');
  for (std::size_t i = 0; i < identity.size() && i < 254; ++i) {
    // Each byte is widened to one UTF-16 unit. At most 254 are written, so the last unit stays
    // zero.
    text255[i] = static_cast<unsigned char>(identity[i]);
  }
  *count = static_cast<int>(n);
  return kResultOk;
}

int CreateTsplPrinterOnce(const std::string& mapName) {
  IPrinterSdk& sdk = TsplSdk();
  SdkHandle handle = nullptr;
  const int result = sdk.PrinterCreator(&handle, Utf8ToUtf16(mapName));
  // The printer is destroyed at once; if it was the only one, the shared port closes as well. Only
  // the creation result is returned.
  if (handle != nullptr) sdk.PrinterDestroy(&handle);
  return result;
}

}  // namespace tarq
