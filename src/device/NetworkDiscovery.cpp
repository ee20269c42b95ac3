/*
 * Finds printers on IPv4 subnets in two passes. ScanForListeners opens non-blocking TCP connects
 * to host addresses, a bounded number at a time, and keeps those that accept. IdentifyResponder
 * then asks each responder for its protocol family and firmware version through a printer session.
 * The port layer's selection and the module's ProtocolCode are global, so identification saves and
 * restores them around each session. ParseSubnet and LocalSubnets supply masked subnets,
 * HostAddresses expands them into host-order addresses, and SubnetSizeProblem limits how wide a
 * scan may be.
 */
#include "device/NetworkDiscovery.h"

#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <set>

#include "core/mdlGlobalVar.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/PrinterSession.h"
#include "device/Transport.h"

namespace tarq {

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t MaskOf(int prefix) {
  // A prefix of 0 or less gives 0, which avoids a shift by 32. A prefix of 24 gives 0xFFFFFF00,
  // and 32 gives all ones.
  return prefix <= 0 ? 0u : ~std::uint32_t{0} << (32 - prefix);
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// One connection attempt of the scan.
struct Attempt {
  // Addresses are held in host byte order and converted only when the socket address is filled in.
  int fd = -1;
  std::uint32_t address = 0;
  Clock::time_point deadline;
};

// Starts a non-blocking connect. -1 when it ended at once (refused, unreachable); otherwise the
// socket, and *connected when the connection was made at once.
int StartConnect(std::uint32_t address, int port, bool* connected) {
  *connected = false;
  // The socket is non-blocking, so connect returns at once and poll later waits for the outcome.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(static_cast<std::uint16_t>(port));
  target.sin_addr.s_addr = htonl(address);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
    *connected = true;
    return fd;
  }
  // Any error other than EINPROGRESS ends the attempt here, and the socket is closed.
  if (errno == EINPROGRESS) return fd;
  ::close(fd);
  return -1;
}

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load();
}

std::string FamilyText(int code) {
  return code == kFamilyEpl ? std::string("EPL") : FamilyWord(code);
}

// Restores the port layer's selection after an exchange with another address.
class PortSelectionScope {
 public:
  // Saves the current port string and ProtocolCode and puts both back in the destructor, so an
  // early return still restores them. Copying is deleted so the restore runs only once.
  PortSelectionScope() : port_(CurrentPortString()), family_(Module().ProtocolCode) {}
  ~PortSelectionScope() {
    SetCurrentPortString(port_);
    Module().ProtocolCode = family_;
  }
  PortSelectionScope(const PortSelectionScope&) = delete;
  PortSelectionScope& operator=(const PortSelectionScope&) = delete;

 private:
  std::string port_;
  int family_;
};

}  // namespace

std::optional<Subnet> ParseSubnet(std::string_view text, std::string* error) {
  // The untrimmed text is kept for the error messages.
  const std::string original(text);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) {
    SetError(error, "no subnet given; write it as ADDRESS/BITS, e.g. 192.168.1.0/24");
    return std::nullopt;
  }
  std::string_view addressText = text;
  // Without a slash, the address is taken as a single host, /32.
  int prefix = 32;
  const auto slash = text.find('/');
  if (slash != std::string_view::npos) {
    addressText = text.substr(0, slash);
    const std::string_view bits = text.substr(slash + 1);
    const auto [end, ec] = std::from_chars(bits.data(), bits.data() + bits.size(), prefix);
    // from_chars must use every character after the slash, so "24x", an empty part and "33" are
    // all rejected.
    if (bits.empty() || ec != std::errc() || end != bits.data() + bits.size() || prefix < 0 ||
        prefix > 32) {
      SetError(error, "not a subnet: " + original + " (the part after / must be 0 to 32)");
      return std::nullopt;
    }
  }
  in_addr parsed{};
  if (::inet_pton(AF_INET, std::string(addressText).c_str(), &parsed) != 1) {
    SetError(error, "not a subnet: " + original +
                        " (write it as ADDRESS/BITS with a dotted IPv4 address, e.g. "
                        "192.168.1.0/24)");
    return std::nullopt;
  }
  Subnet subnet;
  subnet.prefix = prefix;
  subnet.network = ntohl(parsed.s_addr) & MaskOf(prefix);
  return subnet;
}

std::string AddressText(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string SubnetText(const Subnet& subnet) {
  return AddressText(subnet.network) + "/" + std::to_string(subnet.prefix);
}

std::size_t HostCount(const Subnet& subnet) {
  // Below /31 the network and broadcast addresses are left out, so /24 gives 256 − 2 = 254.
  if (subnet.prefix >= 31) return subnet.prefix == 32 ? 1 : 2;
  return (std::size_t{1} << (32 - subnet.prefix)) - 2;
}

std::vector<std::uint32_t> HostAddresses(const Subnet& subnet) {
  std::vector<std::uint32_t> hosts;
  const std::uint32_t network = subnet.network & MaskOf(subnet.prefix);
  if (subnet.prefix == 32) return {network};
  if (subnet.prefix == 31) return {network, network + 1};
  const std::size_t count = HostCount(subnet);
  hosts.reserve(count);
  for (std::size_t i = 1; i <= count; ++i) hosts.push_back(network + static_cast<std::uint32_t>(i));
  return hosts;
}

std::string SubnetSizeProblem(const Subnet& subnet, bool allowWide) {
  // An empty result means the subnet may be scanned. The hard width limit is checked before the
  // one that --wide lifts.
  if (subnet.prefix < kWidestPrefix) {
    return SubnetText(subnet) + " is too wide to scan (" + std::to_string(HostCount(subnet)) +
           " addresses); the widest subnet scanned is a /" + std::to_string(kWidestPrefix);
  }
  if (subnet.prefix < kNarrowestDefaultPrefix && !allowWide) {
    return SubnetText(subnet) + " has " + std::to_string(HostCount(subnet)) +
           " addresses, more than a /" + std::to_string(kNarrowestDefaultPrefix) +
           "; it is scanned only when asked (--wide)";
  }
  return {};
}

std::vector<Subnet> LocalSubnets(bool allowWide) {
  std::vector<Subnet> subnets;
  ifaddrs* list = nullptr;
  // If getifaddrs fails, no subnets are returned.
  if (::getifaddrs(&list) != 0) return subnets;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr) continue;
    if (entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const std::uint32_t own =
        ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    const std::uint32_t mask =
        ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
    int prefix = 0;
    for (std::uint32_t bit = 0x80000000u; bit != 0 && (mask & bit) != 0; bit >>= 1) ++prefix;
    const int narrowest = allowWide ? kWidestPrefix : kNarrowestDefaultPrefix;
    // An interface whose mask is wider than the limit is not dropped. Only the block of the
    // limit's size that holds the interface's own address is scanned.
    prefix = std::max(prefix, narrowest);
    const Subnet subnet{own & MaskOf(prefix), prefix};
    // Two interfaces on the same subnet add it only once.
    if (std::find(subnets.begin(), subnets.end(), subnet) == subnets.end()) subnets.push_back(subnet);
  }
  ::freeifaddrs(list);
  return subnets;
}

ScanResult ScanForListeners(const std::vector<std::uint32_t>& addresses, const ScanOptions& options) {
  ScanResult result;
  const std::size_t total = addresses.size();
  // Both limits are raised to at least 1, so zero or negative options still scan one address at a
  // time with a 1 ms bound.
  const std::size_t inFlight = static_cast<std::size_t>(std::max(1, options.maxInFlight));
  const auto timeout = std::chrono::milliseconds(std::max(1, options.timeoutMs));
  std::vector<Attempt> open;
  std::set<std::uint32_t> found;
  std::size_t next = 0;

  // Each address that ends before a cancel passes through finish once, whether it ended at once,
  // answered, failed or timed out.
  auto finish = [&](std::uint32_t address, bool connected) {
    if (connected) found.insert(address);
    ++result.done;
    if (options.progress) options.progress(result.done, total);
  };

  while (next < total || !open.empty()) {
    if (Cancelled(options.cancel)) {
      result.cancelled = true;
      break;
    }
    // Start attempts until the window is full.
    while (next < total && open.size() < inFlight && !Cancelled(options.cancel)) {
      const std::uint32_t address = addresses[next++];
      bool connected = false;
      const int fd = StartConnect(address, options.port, &connected);
      // Immediate outcomes need no poll: a connect that succeeded at once counts as found, and one
      // that failed at once counts as not found.
      if (fd < 0 || connected) {
        if (fd >= 0) ::close(fd);
        finish(address, connected);
        continue;
      }
      open.push_back({fd, address, Clock::now() + timeout});
    }
    // Reached when every started attempt ended at once; the loop then starts more attempts or
    // stops.
    if (open.empty()) continue;

    // Wait for the first attempt to end, at most until the earliest deadline and never longer
    // than a short slice, so a cancel is seen soon.
    Clock::time_point earliest = open.front().deadline;
    for (const Attempt& attempt : open) earliest = std::min(earliest, attempt.deadline);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(earliest - Clock::now()).count();
    // The wait runs to the earliest deadline, cut to 0–50 ms. A deadline already past gives 0, so
    // the poll only checks.
    const int waitMs = static_cast<int>(std::clamp<long long>(left, 0, 50));
    std::vector<pollfd> fds;
    fds.reserve(open.size());
    // revents starts at 0, so if poll fails, attempts end only by their deadlines.
    for (const Attempt& attempt : open) fds.push_back({attempt.fd, POLLOUT, 0});
    ::poll(fds.data(), fds.size(), waitMs);

    const Clock::time_point now = Clock::now();
    std::vector<Attempt> still;
    still.reserve(open.size());
    for (std::size_t i = 0; i < open.size(); ++i) {
      const Attempt& attempt = open[i];
      if (fds[i].revents != 0) {
        int socketError = 0;
        socklen_t length = sizeof socketError;
        ::getsockopt(attempt.fd, SOL_SOCKET, SO_ERROR, &socketError, &length);
        ::close(attempt.fd);
        // A reported event counts as a listener only with no socket error and the socket writable;
        // an error or hang-up counts as not found.
        finish(attempt.address, socketError == 0 && (fds[i].revents & POLLOUT) != 0);
      } else if (now >= attempt.deadline) {
        ::close(attempt.fd);
        finish(attempt.address, false);
      } else {
        still.push_back(attempt);
      }
    }
    open.swap(still);
  }
  // After a cancel, attempts still open are closed without being counted.
  for (const Attempt& attempt : open) ::close(attempt.fd);
  // The set gives the responders in ascending order and without duplicates.
  result.responders.assign(found.begin(), found.end());
  return result;
}

DiscoveredPrinter IdentifyResponder(const std::string& address, int port) {
  DiscoveredPrinter printer;
  printer.address = address;
  printer.port = port;
  // These defaults remain, and printer stays false, when the session does not open or neither
  // reply has an accepted length.
  printer.family = "unknown";
  printer.version = "unknown";

  // This must be constructed before the port string is changed, so that it restores the previous
  // selection.
  PortSelectionScope restore;
  SetCurrentPortString(NetPortString(DiscoveredAddress(printer)));
  PrinterSession session(SessionLibrary::Tspl);
  if (!session.IsOpen()) return printer;
  // The family query of the detection, then the version query, as for any selected printer.
  const std::string family = session.Exchange(kProtocolQuery, 100, 1);
  // The family reply counts only when it is exactly one byte.
  if (family.size() == 1) {
    printer.family = FamilyText(static_cast<unsigned char>(family[0]));
    printer.printer = true;
  }
  // Three version parts; some models send a fourth.
  const std::string version = session.Exchange(kFirmwareVersionQuery, 100, 4);
  if (version.size() >= 3) {
    std::string text;
    for (char part : version) {
      if (!text.empty()) text += '.';
      text += std::to_string(static_cast<unsigned char>(part));
    }
    printer.version = text;
    printer.printer = true;
  }
  return printer;
}

DiscoveryResult DiscoverPrinters(const std::vector<Subnet>& subnets, const DiscoveryOptions& options) {
  DiscoveryResult result;
  std::set<std::uint32_t> unique;
  // Overlapping subnets are merged through the set, so each address is scanned once, in ascending
  // order.
  for (const Subnet& subnet : subnets) {
    for (std::uint32_t address : HostAddresses(subnet)) unique.insert(address);
  }
  const std::vector<std::uint32_t> addresses(unique.begin(), unique.end());
  const ScanResult scan = ScanForListeners(addresses, options.scan);
  result.cancelled = scan.cancelled;
  for (std::uint32_t address : scan.responders) {
    // Cancel is checked before each identification, so found holds the printers identified up to
    // that point.
    if (Cancelled(options.scan.cancel)) {
      result.cancelled = true;
      break;
    }
    const std::string text = AddressText(address);
    // A caller-supplied identify function replaces the session-based one.
    result.found.push_back(options.identify ? options.identify(text, options.scan.port)
                                            : IdentifyResponder(text, options.scan.port));
  }
  return result;
}

std::string DiscoveredAddress(const DiscoveredPrinter& printer) {
  // At kDefaultTcpPort the bare address is returned; any other port p gives "address:p".
  if (printer.port == kDefaultTcpPort) return printer.address;
  return printer.address + ":" + std::to_string(printer.port);
}

}  // namespace tarq
