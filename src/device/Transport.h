// The transports: every byte to and from a printer passes one of these.
//
// A port string (the forms the printer entry dialog composes) is parsed into a PortTarget, and
// MakeTransport returns the transport for its kind:
//   "USB"                          first USB printer, <device root>usb/lp* (lowest number)
//   "COM<n>,BAUDRATE_<b>"          <device root>ttyS<n-1>
//   "COM-<dev>,BAUDRATE_<b>"       <device root><dev>, or <dev> itself when it starts with "/"
//   "LPT<n>"                       <device root>lp<n-1>
//   "NET,<address>[:<port>]"       TCP, port 9100 unless given
// The device root is "/dev/" (tests point it at a temporary folder).
//
// Read bounds (the defaults; see ReadTimeouts):
//   - a read waits at most 500 ms for the first byte; nothing arriving is not an error (0 bytes);
//   - once bytes arrive it keeps collecting while the next ones follow within 20 ms, up to the
//     maximum asked, and never longer than 2000 ms in all;
//   - a write waits at most 5000 ms for the device to take the bytes;
//   - a TCP connect waits at most 3000 ms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarq {

enum class PortKindId { Usb, Serial, Parallel, Network };

struct PortTarget {
  PortKindId kind = PortKindId::Usb;
  std::string path;      // device file (USB: empty until the device is chosen at open)
  std::string host;      // network
  int tcpPort = 9100;    // network
  int baudRate = 9600;   // serial
};

inline constexpr int kDefaultTcpPort = 9100;
inline constexpr int kBaudRates[] = {4800, 9600, 19200, 38400, 57600, 115200};

// Parses a port string; nullopt when it has none of the forms above.
std::optional<PortTarget> ParsePortString(std::string_view portString);

// Folder the device paths are resolved against (with a trailing "/"; default "/dev/").
void SetDeviceRoot(std::string root);
std::string DeviceRoot();

// The device file of the first USB printer ("" when none is attached).
std::string FirstUsbPrinterPath();

struct ReadTimeouts {
  int firstByteMs = 500;
  int interByteMs = 20;
  int totalMs = 2000;
  int writeMs = 5000;
  int connectMs = 3000;
};
// The bounds used by transports created from now on.
void SetReadTimeouts(const ReadTimeouts& timeouts);
ReadTimeouts CurrentReadTimeouts();

class ITransport {
 public:
  virtual ~ITransport() = default;
  // 0, or one of the codes of DeviceErrors.h.
  virtual int Open() = 0;
  // Sends all bytes; 0 when every byte went out.
  virtual int Write(const std::uint8_t* data, std::size_t length) = 0;
  // Reads up to maximum bytes within the read bounds; 0 with count 0 when nothing came.
  virtual int Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // A short description for logs ("tcp 127.0.0.1:9100", "serial /dev/ttyS0 9600").
  virtual std::string Describe() const = 0;
};

// The transport for a parsed target (not yet open).
std::unique_ptr<ITransport> MakeTransport(const PortTarget& target);

// Maps an errno value of open() to the device codes (no such device, denied, busy, other).
int OpenErrnoToCode(int error);

}  // namespace tarq
