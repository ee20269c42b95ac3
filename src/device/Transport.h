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
//   - a TCP connect waits at most 3000 ms, the look-up of a host name included.
// A device that takes no bytes (or has none to give) is asked again every few milliseconds, never
// in a busy loop: the parallel port driver reports itself ready to poll() and then answers
// EAGAIN.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Pause between two tries of a device that answered EAGAIN right after poll() called it ready.
inline constexpr int kDeviceRetryWaitMs = 5;

// One address a host name stands for.
struct ResolvedAddress {
  int family = AF_INET;
  int socketType = SOCK_STREAM;
  int protocol = 0;
  sockaddr_storage address{};
  socklen_t length = 0;
};
// Looks a host name up: true with at least one address, false when the name does not resolve.
// It may block; the TCP transport runs it in a thread of its own and stops waiting for it at the
// connect bound (the thread is left to finish alone).
using HostResolver =
    std::function<bool(const std::string& host, int port, std::vector<ResolvedAddress>* out)>;
// The resolver of host names for transports opened from now on; an empty function restores the
// system's (getaddrinfo). Numeric addresses never go through it.
void SetHostResolver(HostResolver resolver);

// The system calls the file-descriptor transports make, replaceable so a test can play a device
// driver that poll() cannot wait on. Empty members mean the system's own.
struct FdCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t length)> write;
  std::function<ssize_t(int fd, void* buffer, std::size_t length)> read;
  std::function<int(pollfd* fds, nfds_t count, int timeoutMs)> poll;
};
// For transports created from now on.
void SetFdCalls(FdCalls calls);

// The transport for a parsed target (not yet open): the factory's when one is set, else the
// system's.
std::unique_ptr<ITransport> MakeTransport(const PortTarget& target);
// The system's transport for a parsed target, whatever factory is set.
std::unique_ptr<ITransport> MakeSystemTransport(const PortTarget& target);

// Makes the transports of ports opened from now on in place of the system's: the hook through
// which a run is recorded (the system's transport wrapped in a journal) or a recording is played
// back instead of a printer. Tests and tarq-cli --record / --replay set it; the desktop program
// never does. An empty function restores the system's transports.
using TransportFactory = std::function<std::unique_ptr<ITransport>(const PortTarget& target)>;
void SetTransportFactory(TransportFactory factory);

// Maps an errno value of open() to the device codes (no such device, denied, busy, other).
int OpenErrnoToCode(int error);

}  // namespace tarq
