// Finding printers on the network: IPv4 subnets ("192.168.1.0/24"), the subnets of this machine's
// interfaces, a bounded concurrent connect scan of the printer port, and for every address that
// accepts a connection the printer's own answers (command family and firmware version).
//
// The scan is bounded in time: at most maxInFlight connection attempts are open at once and each
// ends after timeoutMs, so a subnet of H silent addresses ends within ceil(H / maxInFlight) ×
// timeoutMs (plus the time the answers of the responders take). A subnet wider than a /22 is
// scanned only when the caller asks for it explicitly.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

// An IPv4 subnet; the address in host byte order, host bits cleared.
struct Subnet {
  std::uint32_t network = 0;
  int prefix = 32;

  bool operator==(const Subnet&) const = default;
};

// The widest subnet scanned without asking, and the widest scanned at all.
inline constexpr int kNarrowestDefaultPrefix = 22;
inline constexpr int kWidestPrefix = 16;
inline constexpr int kDefaultScanTimeoutMs = 500;
inline constexpr int kDefaultScanInFlight = 128;

// "a.b.c.d/n" (n from 0 to 32) or a bare address (a /32). Host bits are cleared
// ("192.168.1.7/24" is 192.168.1.0/24). Anything else: nullopt and *error says what is wrong.
std::optional<Subnet> ParseSubnet(std::string_view text, std::string* error = nullptr);

// "192.168.1.0/24".
std::string SubnetText(const Subnet& subnet);
// Dotted text of an address in host byte order.
std::string AddressText(std::uint32_t address);

// The addresses a scan tries: for a /30 and wider every address but the network and broadcast
// addresses; a /31 both addresses, a /32 the one.
std::vector<std::uint32_t> HostAddresses(const Subnet& subnet);
std::size_t HostCount(const Subnet& subnet);

// Empty when the subnet may be scanned; otherwise the reason. Wider than a /22 needs allowWide,
// and wider than a /16 is never scanned.
std::string SubnetSizeProblem(const Subnet& subnet, bool allowWide);

// The IPv4 subnets of the interfaces that are up, loopback left out, each once. A subnet wider
// than a /22 is narrowed to the /22 around the interface's own address unless allowWide is set
// (and to a /16 even then).
std::vector<Subnet> LocalSubnets(bool allowWide);

struct ScanOptions {
  int port = 9100;
  int timeoutMs = kDefaultScanTimeoutMs;
  int maxInFlight = kDefaultScanInFlight;
  // Called on the scanning thread after each address is done: (done, total).
  std::function<void(std::size_t done, std::size_t total)> progress;
  // Set from any thread: the scan closes its open attempts and returns.
  const std::atomic<bool>* cancel = nullptr;
};

struct ScanResult {
  std::vector<std::uint32_t> responders;  // in address order
  std::size_t done = 0;
  bool cancelled = false;
};

// Tries a TCP connection to every address (non-blocking connects watched with poll).
ScanResult ScanForListeners(const std::vector<std::uint32_t>& addresses, const ScanOptions& options);

// What a responder answered.
struct DiscoveredPrinter {
  std::string address;  // dotted
  int port = 9100;
  bool printer = false;  // it answered the family or the version query
  std::string family;    // "TSPL", "ESC", …; "unknown" when it did not answer
  std::string version;   // "1.2.3"; "unknown" when it did not answer
};

// Asks the printer at address:port, on a connection of its own, the questions the program asks
// every printer: the protocol query (its one-byte family code) and the firmware version query.
// Uses the port layer (the current port string is set for the exchange and restored after it);
// call it from one thread at a time, never while another exchange runs.
DiscoveredPrinter IdentifyResponder(const std::string& address, int port);

struct DiscoveryOptions {
  ScanOptions scan;
  // How each responder is asked; IdentifyResponder when empty.
  std::function<DiscoveredPrinter(const std::string& address, int port)> identify;
};

struct DiscoveryResult {
  std::vector<DiscoveredPrinter> found;  // in address order
  bool cancelled = false;
};

// Scans the subnets (each address once) and asks every responder, one after the other.
DiscoveryResult DiscoverPrinters(const std::vector<Subnet>& subnets, const DiscoveryOptions& options);

// The address as the printer entry dialog and the port string take it: "a.b.c.d", with ":port"
// when the port is not 9100.
std::string DiscoveredAddress(const DiscoveredPrinter& printer);

}  // namespace tarq
