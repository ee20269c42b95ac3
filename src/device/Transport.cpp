/*
 * Turns port strings into targets and opens them as non-blocking file descriptors: TCP sockets,
 * serial lines, and parallel or USB device files. ParsePortString gives a PortTarget.
 * MakeTransport hands it to an installed factory or to MakeSystemTransport, which picks
 * TcpTransport, SerialTransport or DeviceFileTransport; all of them use FdTransport's
 * deadline-bound Write and Read. The process-wide settings (device root, read timeouts, host
 * resolver, replacement fd calls and factory) sit behind one mutex and are copied out by value. A
 * transport takes its timeouts and fd calls when it is constructed, so later changes reach only
 * new transports. Host look-ups run on a detached thread, so a stalled resolver cannot outlast the
 * connect bound.
 */
#include "device/Transport.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "device/DeviceErrors.h"

namespace tarq {

const char* DeviceErrorName(int code) {
  switch (code) {
    case kResultOk: return "success";
    case kErrAlreadyOpen: return "port already open";
    case kErrNoHandle: return "no printer handle";
    case kErrBadPortString: return "unknown port string";
    case kErrNoSuchDevice: return "no such device";
    case kErrPermissionDenied: return "permission denied";
    case kErrDeviceBusy: return "device busy (held by another program)";
    case kErrConnectRefused: return "connection refused";
    case kErrConnectTimeout: return "connection timed out";
    case kErrHostUnknown: return "network name not found (does not resolve, or the look-up timed out)";
    case kErrNotOpen: return "port not open";
    case kErrWriteFailed: return "write failed";
    case kErrWriteTimeout: return "write timed out";
    case kErrReadFailed: return "read failed";
    case kErrConnectionClosed: return "connection closed by the printer";
    case kErrOpenFailed: return "port could not be opened";
    case kErrBadArgument: return "bad argument";
    case kErrBadModel: return "empty model name";
    case kErrCancelled: return "cancelled by the user";
    // Codes not listed above fall through to a generic text.
    default: return "unknown error";
  }
}

namespace {

std::mutex gConfigMutex;
std::string gDeviceRoot = "/dev/";
ReadTimeouts gTimeouts;
HostResolver gResolver;
FdCalls gFdCalls;

using Clock = std::chrono::steady_clock;

int MillisLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A past deadline gives 0 and a very distant one is capped at INT_MAX, so poll always gets a
  // non-negative bound.
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Comparison is case-insensitive for ASCII letters only.
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

std::optional<int> ParseNumber(std::string_view text) {
  // At most 9 characters keeps the value within int; a leading '-' parses, so callers check the
  // lower bound themselves.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "BAUDRATE_<b>" after the comma; a missing part means 9600.
std::optional<int> ParseBaudPart(std::string_view rest) {
  // An empty part means 9600. Otherwise it must read ",BAUDRATE_<n>", matched case-insensitively,
  // with n one of kBaudRates; anything else rejects the whole port string.
  if (rest.empty()) return 9600;
  if (rest.front() != ',') return std::nullopt;
  rest.remove_prefix(1);
  if (!StartsWithNoCase(rest, "BAUDRATE_")) return std::nullopt;
  auto baud = ParseNumber(rest.substr(9));
  if (!baud) return std::nullopt;
  for (int allowed : kBaudRates) {
    if (allowed == *baud) return baud;
  }
  return std::nullopt;
}

}  // namespace

void SetDeviceRoot(std::string root) {
  std::lock_guard lock(gConfigMutex);
  // An empty root becomes "/dev/", and a missing slash is added: "/tmp/dev" becomes "/tmp/dev/".
  if (root.empty()) root = "/dev/";
  if (root.back() != '/') root += '/';
  gDeviceRoot = std::move(root);
}

std::string DeviceRoot() {
  std::lock_guard lock(gConfigMutex);
  return gDeviceRoot;
}

void SetReadTimeouts(const ReadTimeouts& timeouts) {
  std::lock_guard lock(gConfigMutex);
  // FdTransport copies these when it is constructed, so transports that already exist keep their
  // old bounds.
  gTimeouts = timeouts;
}

ReadTimeouts CurrentReadTimeouts() {
  std::lock_guard lock(gConfigMutex);
  return gTimeouts;
}

void SetHostResolver(HostResolver resolver) {
  std::lock_guard lock(gConfigMutex);
  gResolver = std::move(resolver);
}

void SetFdCalls(FdCalls calls) {
  std::lock_guard lock(gConfigMutex);
  gFdCalls = std::move(calls);
}

namespace {

HostResolver CurrentResolver() {
  std::lock_guard lock(gConfigMutex);
  return gResolver;
}

// The system calls in force, the system's own where no replacement is set.
FdCalls CurrentFdCalls() {
  std::lock_guard lock(gConfigMutex);
  // Each missing call is filled with the system's own, so replacing only poll still leaves real
  // write and read.
  FdCalls calls = gFdCalls;
  if (!calls.write) calls.write = [](int fd, const void* d, std::size_t n) { return ::write(fd, d, n); };
  if (!calls.read) calls.read = [](int fd, void* b, std::size_t n) { return ::read(fd, b, n); };
  if (!calls.poll) calls.poll = [](pollfd* f, nfds_t c, int t) { return ::poll(f, c, t); };
  return calls;
}

void SleepMs(int milliseconds) {
  // Zero or negative waits return at once.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// getaddrinfo's answer as a list; numericOnly asks nothing of the network.
bool AddressesOf(const std::string& host, int port, bool numericOnly,
                 std::vector<ResolvedAddress>* out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The service is always a number string. numericOnly adds AI_NUMERICHOST, so only a literal
  // address resolves and nothing is asked of the network.
  hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
    return false;
  }
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    // Entries too large for the storage are skipped rather than copied past its end.
    if (ai->ai_addrlen > sizeof(sockaddr_storage)) continue;
    ResolvedAddress address;
    address.family = ai->ai_family;
    address.socketType = ai->ai_socktype;
    address.protocol = ai->ai_protocol;
    std::memcpy(&address.address, ai->ai_addr, ai->ai_addrlen);
    address.length = ai->ai_addrlen;
    out->push_back(address);
  }
  ::freeaddrinfo(list);
  // Addresses are appended to out, and only a non-empty result counts as found.
  return !out->empty();
}

// Runs the resolver in a thread of its own and waits for it until the deadline. A resolver that
// has not answered by then is abandoned: it finishes alone and its answer is dropped.
bool ResolveWithin(const std::string& host, int port, Clock::time_point deadline,
                   std::vector<ResolvedAddress>* out) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
    std::vector<ResolvedAddress> addresses;
  };
  // The shared state outlives this call, so the detached thread can still write to it after a
  // timeout has returned.
  auto shared = std::make_shared<Shared>();
  HostResolver resolver = CurrentResolver();
  if (!resolver) {
    resolver = [](const std::string& name, int number, std::vector<ResolvedAddress>* list) {
      return AddressesOf(name, number, false, list);
    };
  }
  try {
    // The resolver, host and port are captured by copy, so the thread never refers to this call's
    // frame.
    std::thread([shared, resolver, host, port] {
      std::vector<ResolvedAddress> addresses;
      const bool found = resolver(host, port, &addresses);
      std::lock_guard lock(shared->mutex);
      shared->finished = true;
      shared->found = found && !addresses.empty();
      shared->addresses = std::move(addresses);
      shared->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;  // no thread to be had: treated as a failed look-up
  }
  std::unique_lock lock(shared->mutex);
  // A timed-out wait returns false; the thread's later answer lands in shared and is dropped.
  if (!shared->done.wait_until(lock, deadline, [&] { return shared->finished; })) return false;
  if (!shared->found) return false;
  *out = shared->addresses;
  return true;
}

}  // namespace

// Examples: "NET, printer:9100" gives host "printer" and port 9100, and without a colon tcpPort
// keeps its default; "COM3" gives ttyS2 under the root; "LPT1" gives lp0; "USB" leaves the path to
// be found at open.
std::optional<PortTarget> ParsePortString(std::string_view port) {
  PortTarget target;
  if (StartsWithNoCase(port, "NET,")) {
    std::string_view address = Trim(port.substr(4));
    const size_t colon = address.rfind(':');
    if (colon != std::string_view::npos) {
      auto number = ParseNumber(Trim(address.substr(colon + 1)));
      if (!number || *number < 1 || *number > 65535) return std::nullopt;
      target.tcpPort = *number;
      address = Trim(address.substr(0, colon));
    }
    if (address.empty()) return std::nullopt;
    target.kind = PortKindId::Network;
    target.host = std::string(address);
    return target;
  }
  // Only exactly "USB" matches, and its device path is looked up each time it opens.
  if (port.size() == 3 && StartsWithNoCase(port, "USB")) {
    target.kind = PortKindId::Usb;
    return target;
  }
  // "COM-" is tested before "COM", which it also starts with. "COM-ttyUSB0" is taken relative to
  // the root, and a name starting with '/' is used as given.
  if (StartsWithNoCase(port, "COM-")) {
    std::string_view rest = port.substr(4);
    const size_t comma = rest.find(',');
    std::string_view device = rest.substr(0, comma);
    if (device.empty()) return std::nullopt;
    auto baud = ParseBaudPart(comma == std::string_view::npos ? "" : rest.substr(comma));
    if (!baud) return std::nullopt;
    target.kind = PortKindId::Serial;
    target.baudRate = *baud;
    target.path = device.front() == '/' ? std::string(device) : DeviceRoot() + std::string(device);
    return target;
  }
  if (StartsWithNoCase(port, "COM")) {
    std::string_view rest = port.substr(3);
    const size_t comma = rest.find(',');
    auto number = ParseNumber(rest.substr(0, comma));
    if (!number || *number < 1) return std::nullopt;
    auto baud = ParseBaudPart(comma == std::string_view::npos ? "" : rest.substr(comma));
    if (!baud) return std::nullopt;
    target.kind = PortKindId::Serial;
    target.baudRate = *baud;
    // Ports are numbered from 1, so COM1 maps to ttyS0; COM0 and negative numbers are rejected
    // above.
    target.path = DeviceRoot() + "ttyS" + std::to_string(*number - 1);
    return target;
  }
  if (StartsWithNoCase(port, "LPT")) {
    auto number = ParseNumber(port.substr(3));
    if (!number || *number < 1) return std::nullopt;
    target.kind = PortKindId::Parallel;
    target.path = DeviceRoot() + "lp" + std::to_string(*number - 1);
    return target;
  }
  return std::nullopt;
}

// Picks the lowest-numbered lpN in the root's usb folder, ignoring names like "lp" or "lp1x".
// Empty when there is none, which OpenDeviceFile reports as kErrNoSuchDevice.
std::string FirstUsbPrinterPath() {
  const std::string folder = DeviceRoot() + "usb/";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  int best = -1;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name.size() < 3 || name.substr(0, 2) != "lp") continue;
    auto number = ParseNumber(name.substr(2));
    if (number && (best < 0 || *number < best)) best = *number;
  }
  ::closedir(dir);
  return best < 0 ? std::string() : folder + "lp" + std::to_string(best);
}

int OpenErrnoToCode(int error) {
  // Open's errno is sorted into three reportable kinds, with everything else counted as a plain
  // open failure.
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return kErrNoSuchDevice;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermissionDenied;
    case EBUSY:
    case EWOULDBLOCK:
      return kErrDeviceBusy;
    default:
      return kErrOpenFailed;
  }
}

namespace {

// The common part of every transport: a non-blocking file descriptor with bounded reads and
// writes.
class FdTransport : public ITransport {
 public:
  ~FdTransport() override { FdTransport::Close(); }

  int Write(const std::uint8_t* data, std::size_t length) override {
    if (fd_ < 0) return kErrNotOpen;
    if (length > 0 && data == nullptr) return kErrBadArgument;
    // One deadline bounds the whole write, however many partial sends it takes.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.writeMs);
    std::size_t sent = 0;
    // Set once poll() called the device writable and it still refused: from then on poll() is
    // no help (the parallel port driver has no poll), so the loop pauses between tries instead.
    bool pollUseless = false;
    bool pollSaidReady = false;
    while (sent < length) {
      // SendSome is virtual: TCP uses send so a closed peer cannot raise a signal.
      const ssize_t n = SendSome(data + sent, length - sent);
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        // Progress clears the flag, so only a refusal coming straight after a ready poll marks
        // poll useless.
        pollSaidReady = false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        // A peer that went away is told apart from other write errors.
        return (errno == EPIPE || errno == ECONNRESET) ? kErrConnectionClosed : kErrWriteFailed;
      }
      if (pollSaidReady) pollUseless = true;
      const int left = MillisLeft(deadline);
      if (left == 0) return kErrWriteTimeout;
      if (pollUseless) {
        // Pauses kDeviceRetryWaitMs, or less when the deadline is nearer.
        SleepMs(std::min(kDeviceRetryWaitMs, left));
        continue;
      }
      pollfd p{fd_, POLLOUT, 0};
      const int r = calls_.poll(&p, 1, left);
      if (r < 0 && errno != EINTR) return kErrWriteFailed;
      if (r == 0) return kErrWriteTimeout;
      if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return kErrWriteFailed;
      // Hang-up without writability means the other end is gone.
      if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLOUT)) return kErrConnectionClosed;
      pollSaidReady = r > 0;
    }
    return kResultOk;
  }

  int Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count) override {
    if (count) *count = 0;
    if (fd_ < 0) return kErrNotOpen;
    // Unlike the replay transport, count is required here.
    if (count == nullptr || (maximum > 0 && buffer == nullptr)) return kErrBadArgument;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.totalMs);
    // The quiet bound: the first byte, then each next one, must come before it.
    auto quietUntil = Clock::now() + std::chrono::milliseconds(timeouts_.firstByteMs);
    std::size_t got = 0;
    while (got < maximum) {
      const int left = std::min(MillisLeft(deadline), MillisLeft(quietUntil));
      // Running out of time is not an error: whatever arrived is returned, possibly nothing.
      if (left == 0) break;
      pollfd p{fd_, POLLIN, 0};
      const int r = calls_.poll(&p, 1, left);
      if (r < 0) {
        if (errno == EINTR) continue;
        // A poll error after some bytes still returns those bytes as success.
        return got ? kResultOk : kErrReadFailed;
      }
      if (r == 0) break;
      if (p.revents & POLLNVAL) return kErrReadFailed;
      const ssize_t n = calls_.read(fd_, buffer + got, maximum - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        *count = got;
        // Each arrival restarts the quiet bound with the shorter inter-byte wait.
        quietUntil = Clock::now() + std::chrono::milliseconds(timeouts_.interByteMs);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // Hang-up or error with nothing to read ends the read with what has arrived.
        if (p.revents & (POLLHUP | POLLERR)) break;
        // Ready by poll() yet nothing to read: a driver without poll. Ask again a little later.
        SleepMs(std::min({kDeviceRetryWaitMs, MillisLeft(deadline), MillisLeft(quietUntil)}));
        continue;
      }
      // For a device file a zero read means nothing more for now; for a stream it means the peer
      // closed.
      if (n == 0 && !IsStream()) break;  // a device file with nothing more to give
      // End of stream or an error: report it only when nothing came.
      if (got > 0) break;
      // End of stream, EIO and ECONNRESET are all reported as a closed connection.
      return n == 0 ? kErrConnectionClosed
                    : ((errno == EIO || errno == ECONNRESET) ? kErrConnectionClosed
                                                            : kErrReadFailed);
    }
    *count = got;
    return kResultOk;
  }

  void Close() override {
    if (fd_ >= 0) {
      ::close(fd_);
      // Resetting to -1 makes a second Close, and later reads and writes, see the transport as
      // closed.
      fd_ = -1;
    }
  }
  bool IsOpen() const override { return fd_ >= 0; }

 protected:
  virtual bool IsStream() const { return false; }
  virtual ssize_t SendSome(const std::uint8_t* data, std::size_t length) {
    return calls_.write(fd_, data, length);
  }

  int fd_ = -1;
  // Taken from the settings at construction, so a change later affects only new transports.
  ReadTimeouts timeouts_ = CurrentReadTimeouts();
  FdCalls calls_ = CurrentFdCalls();
};

// Opens a device file for reading and writing, exclusively: another holder (a print spooler,
// a terminal program) makes the open fail with the busy code.
int OpenDeviceFile(const std::string& path, int* fdOut) {
  *fdOut = -1;
  if (path.empty()) return kErrNoSuchDevice;
  // O_NONBLOCK is what the poll-driven loops above need, and O_NOCTTY keeps a serial line from
  // becoming the controlling terminal.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenErrnoToCode(errno);
  // The lock is advisory and non-blocking, so it keeps out other flock users; EWOULDBLOCK means
  // one of them holds the device.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? kErrDeviceBusy : kErrOpenFailed;
  }
  *fdOut = fd;
  return kResultOk;
}

class DeviceFileTransport : public FdTransport {
 public:
  DeviceFileTransport(PortKindId kind, std::string path) : kind_(kind), path_(std::move(path)) {}

  int Open() override {
    if (fd_ >= 0) return kErrAlreadyOpen;
    std::string path = path_;
    // The USB path is looked up again on each open, so a printer that reappears under another lpN
    // is found.
    if (kind_ == PortKindId::Usb) path = FirstUsbPrinterPath();
    openedPath_ = path;
    return OpenDeviceFile(path, &fd_);
  }
  std::string Describe() const override {
    return std::string(kind_ == PortKindId::Usb ? "usb " : "parallel ") +
           (openedPath_.empty() ? path_ : openedPath_);
  }

 private:
  PortKindId kind_;
  std::string path_;
  std::string openedPath_;
};

speed_t BaudConstant(int baud) {
  switch (baud) {
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    // Rates not listed here fall back to 9600.
    default: return B9600;
  }
}

class SerialTransport : public FdTransport {
 public:
  SerialTransport(std::string path, int baud) : path_(std::move(path)), baud_(baud) {}

  int Open() override {
    if (fd_ >= 0) return kErrAlreadyOpen;
    int fd = -1;
    const int result = OpenDeviceFile(path_, &fd);
    if (result != kResultOk) return result;
    termios tio{};
    // tcgetattr fails on a file that is not a terminal.
    if (::tcgetattr(fd, &tio) != 0) {
      ::close(fd);
      return kErrOpenFailed;  // not a terminal device
    }
    // Keep other openers out while we hold the line.
    ::ioctl(fd, TIOCEXCL);
    ::cfmakeraw(&tio);
    // Sets raw 8N1 with no hardware or software flow control. CLOCAL ignores modem lines and CREAD
    // enables the receiver.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | CRTSCTS | PARENB);
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | CS8;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    // VMIN and VTIME at 0 make read return at once, so all waiting is left to FdTransport's poll
    // bounds.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, BaudConstant(baud_));
    ::cfsetospeed(&tio, BaudConstant(baud_));
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
      ::close(fd);
      return kErrOpenFailed;
    }
    ::tcflush(fd, TCIOFLUSH);
    fd_ = fd;
    return kResultOk;
  }

  void Close() override {
    // The exclusive claim is given up before the descriptor closes.
    if (fd_ >= 0) ::ioctl(fd_, TIOCNXCL);
    FdTransport::Close();
  }

  std::string Describe() const override { return "serial " + path_ + " " + std::to_string(baud_); }

 private:
  std::string path_;
  int baud_;
};

class TcpTransport : public FdTransport {
 public:
  TcpTransport(std::string host, int port) : host_(std::move(host)), port_(port) {}

  int Open() override {
    if (fd_ >= 0) return kErrAlreadyOpen;
    // One bound for the look-up and the connect together.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeouts_.connectMs);
    std::vector<ResolvedAddress> addresses;
    // A literal address resolves at once without a thread; only a name goes to the timed resolver.
    if (!AddressesOf(host_, port_, true, &addresses) &&
        !ResolveWithin(host_, port_, deadline, &addresses)) {
      return kErrHostUnknown;
    }
    // Each address is tried in turn against the same deadline, and the last failure is the one
    // returned.
    int result = kErrConnectTimeout;
    for (const ResolvedAddress& address : addresses) {
      result = ConnectOne(address, deadline);
      if (result == kResultOk) break;
    }
    return result;
  }

  std::string Describe() const override { return "tcp " + host_ + ":" + std::to_string(port_); }

 protected:
  bool IsStream() const override { return true; }
  ssize_t SendSome(const std::uint8_t* data, std::size_t length) override {
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a signal.
    return ::send(fd_, data, length, MSG_NOSIGNAL);
  }

 private:
  int ConnectOne(const ResolvedAddress& ai, Clock::time_point deadline) {
    int fd = ::socket(ai.family, ai.socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, ai.protocol);
    if (fd < 0) return kErrOpenFailed;
    int result = kResultOk;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&ai.address), ai.length) != 0) {
      // A non-blocking connect normally returns EINPROGRESS; poll waits for writability, and
      // SO_ERROR then gives the outcome.
      if (errno != EINPROGRESS) {
        result = ConnectErrno(errno);
      } else {
        pollfd p{fd, POLLOUT, 0};
        int r;
        do {
          // Once the deadline has passed, the bound is 0, so any remaining addresses time out at
          // once.
          r = ::poll(&p, 1, MillisLeft(deadline));
        } while (r < 0 && errno == EINTR);
        if (r == 0) {
          result = kErrConnectTimeout;
        } else if (r < 0) {
          result = kErrOpenFailed;
        } else {
          int error = 0;
          socklen_t size = sizeof error;
          ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
          if (error != 0) result = ConnectErrno(error);
        }
      }
    }
    if (result != kResultOk) {
      ::close(fd);
      return result;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
    return kResultOk;
  }

  static int ConnectErrno(int error) {
    switch (error) {
      case ECONNREFUSED: return kErrConnectRefused;
      case ETIMEDOUT: return kErrConnectTimeout;
      default: return kErrOpenFailed;
    }
  }

  std::string host_;
  int port_;
};

}  // namespace

namespace {
TransportFactory gFactory;
}  // namespace

void SetTransportFactory(TransportFactory factory) {
  std::lock_guard lock(gConfigMutex);
  // An empty factory puts the system transports back.
  gFactory = std::move(factory);
}

std::unique_ptr<ITransport> MakeTransport(const PortTarget& target) {
  TransportFactory factory;
  {
    std::lock_guard lock(gConfigMutex);
    // The factory is copied out and called without the lock. The factory may build a system
    // transport whose constructor locks this same mutex, which would otherwise deadlock.
    factory = gFactory;
  }
  if (factory) return factory(target);
  return MakeSystemTransport(target);
}

std::unique_ptr<ITransport> MakeSystemTransport(const PortTarget& target) {
  switch (target.kind) {
    case PortKindId::Network:
      return std::make_unique<TcpTransport>(target.host, target.tcpPort);
    case PortKindId::Serial:
      return std::make_unique<SerialTransport>(target.path, target.baudRate);
    case PortKindId::Parallel:
    case PortKindId::Usb:
      return std::make_unique<DeviceFileTransport>(target.kind, target.path);
  }
  // A kind outside the switch gives no transport.
  return nullptr;
}

}  // namespace tarq
