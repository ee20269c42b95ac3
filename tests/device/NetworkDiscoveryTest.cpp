// Network discovery: subnet texts, the addresses of a subnet, the size limit, and scans of
// loopback subnets only (127.0.0.0/8) — emulated printers on random 127.x.y.0/28 addresses,
// addresses nobody listens on, and listeners that never complete a connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>

#include "core/mdlGlobalVar.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/NetworkDiscovery.h"
#include "device/Transport.h"
#include "EmulatorTestKit.h"
#include "LoopbackEmulators.h"
#include "ProcessSettingsScope.h"

namespace tarq {
namespace {

using ::testing::ElementsAre;

// Turns dotted text into a host-order integer, the same form `HostAddresses` returns. Text that
// fails to parse records a test failure and yields 0.
std::uint32_t Ip(const char* text) {
  in_addr address{};
  EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
  return ntohl(address.s_addr);
}

TEST(SubnetText, ParsesAddressesWithAndWithoutBits) {
  struct Case {
    const char* text;
    const char* network;
    int prefix;
  };
  const Case cases[] = {
      {"192.168.1.0/24", "192.168.1.0", 24},
      {"192.168.1.77/24", "192.168.1.0", 24},  // host bits cleared
      {" 10.0.0.9 ", "10.0.0.9", 32},           // a bare address is one host
      {"10.1.2.3/32", "10.1.2.3", 32},
      {"10.1.2.3/31", "10.1.2.2", 31},
      {"172.16.5.4/22", "172.16.4.0", 22},
      {"0.0.0.0/0", "0.0.0.0", 0},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto subnet = ParseSubnet(c.text, &error);
    ASSERT_TRUE(subnet.has_value()) << c.text << ": " << error;
    EXPECT_EQ(AddressText(subnet->network), c.network) << c.text;
    EXPECT_EQ(subnet->prefix, c.prefix) << c.text;
  }
}

TEST(SubnetText, RefusesGarbageWithAReason) {
  // Each text breaks a different rule: empty, only three octets, no bits after the slash, a prefix
  // outside 0–32, trailing letters, an octet of 256, a host name, a space inside the bits, and an
  // IPv6 form.
  for (const char* text : {"", "192.168.1", "192.168.1.0/", "192.168.1.0/33", "192.168.1.0/-1",
                           "192.168.1.0/24x", "256.1.1.1/24", "printer.local/24", "1.2.3.4/2 4",
                           "::1/128"}) {
    std::string error;
    EXPECT_FALSE(ParseSubnet(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
  // For a prefix out of range, the message repeats the given text and states the allowed range.
  std::string error;
  ParseSubnet("10.0.0.0/40", &error);
  EXPECT_THAT(error, ::testing::HasSubstr("10.0.0.0/40"));
  EXPECT_THAT(error, ::testing::HasSubstr("0 to 32"));
}

TEST(SubnetHosts, LeaveOutNetworkAndBroadcastOnlyWhereTheyExist) {
  EXPECT_THAT(HostAddresses(*ParseSubnet("10.0.0.8/30")), ElementsAre(Ip("10.0.0.9"), Ip("10.0.0.10")));
  EXPECT_THAT(HostAddresses(*ParseSubnet("10.0.0.8/31")), ElementsAre(Ip("10.0.0.8"), Ip("10.0.0.9")));
  EXPECT_THAT(HostAddresses(*ParseSubnet("10.0.0.8/32")), ElementsAre(Ip("10.0.0.8")));
  const auto hosts = HostAddresses(*ParseSubnet("192.168.7.0/24"));
  ASSERT_EQ(hosts.size(), 254u);
  EXPECT_EQ(hosts.front(), Ip("192.168.7.1"));
  EXPECT_EQ(hosts.back(), Ip("192.168.7.254"));
  EXPECT_EQ(HostCount(*ParseSubnet("10.0.0.0/22")), 1022u);
  EXPECT_EQ(HostAddresses(*ParseSubnet("10.0.0.0/22")).size(), 1022u);
}

// Without the wide flag, /22 is the widest accepted size, and a refusal names the subnet and the
// `--wide` option. With the flag, /16 passes but /15 and /0 are still refused.
TEST(SubnetSize, WiderThanA22IsScannedOnlyWhenAskedAndNeverWiderThanA16) {
  EXPECT_EQ(SubnetSizeProblem(*ParseSubnet("10.0.0.0/22"), false), "");
  EXPECT_EQ(SubnetSizeProblem(*ParseSubnet("10.0.0.0/24"), false), "");
  const std::string refused = SubnetSizeProblem(*ParseSubnet("10.0.0.0/21"), false);
  EXPECT_THAT(refused, ::testing::HasSubstr("10.0.0.0/21"));
  EXPECT_THAT(refused, ::testing::HasSubstr("--wide"));
  EXPECT_EQ(SubnetSizeProblem(*ParseSubnet("10.0.0.0/21"), true), "");
  EXPECT_EQ(SubnetSizeProblem(*ParseSubnet("10.0.0.0/16"), true), "");
  EXPECT_NE(SubnetSizeProblem(*ParseSubnet("10.0.0.0/15"), true), "");
  EXPECT_NE(SubnetSizeProblem(*ParseSubnet("0.0.0.0/0"), true), "");
}

// The default list may contain no 127.x network and no prefix below kNarrowestDefaultPrefix. The
// wide list may go no lower than kWidestPrefix.
TEST(LocalSubnetList, HasNoLoopbackAndNothingWiderThanAllowed) {
  // Only looks at this machine's interfaces; nothing is sent.
  for (const Subnet& subnet : LocalSubnets(false)) {
    EXPECT_NE(subnet.network >> 24, 127u) << SubnetText(subnet);
    EXPECT_GE(subnet.prefix, kNarrowestDefaultPrefix) << SubnetText(subnet);
  }
  for (const Subnet& subnet : LocalSubnets(true)) EXPECT_GE(subnet.prefix, kWidestPrefix);
}

// Waits return at once and read bounds are short. The settings scope puts process-wide settings
// back after each test, and the current port "USB" lets a test check that discovery leaves the
// selection alone.
class Discovery : public ::testing::Test {
 protected:
  void SetUp() override {
    SetWaitFunction([](int) {});
    test::UseShortReadBounds();
    Module().PrinterMapName = "M30";
    Module().ProtocolCode = kFamilyTspl;
    SetCurrentPortString("USB");
  }

  // A random 127.x.y.0/22 (x never 0) for scans of addresses nobody listens on.
  static Subnet SilentLoopback22() {
    std::random_device seed;
    std::mt19937 random(seed());
    // The second octet is drawn from 16–250, so it is never 0. The third octet is a multiple of 4
    // up to 252, so the host bits of a /22 are already zero. For example, 63 × 4 = 252 gives
    // 127.x.252.0/22, which covers x.252 to x.255.
    const std::uint32_t second = std::uniform_int_distribution<std::uint32_t>(16, 250)(random);
    const std::uint32_t third = std::uniform_int_distribution<std::uint32_t>(0, 63)(random) * 4;
    return Subnet{(127u << 24) | (second << 16) | (third << 8), 22};
  }

  test::ProcessSettingsScope settings_;
};

TEST_F(Discovery, FindsTheTwoEmulatedPrintersWithFamilyAndVersion) {
  auto printers = test::StartLoopbackPrinters({{5, "M02"}, {6, "M07"}});
  ASSERT_EQ(printers.emulators.size(), 2u);
  DiscoveryOptions options;
  options.scan.timeoutMs = 1000;
  std::size_t lastDone = 0, lastTotal = 0;
  // Progress has to be reported once per address, counting up by exactly one each time.
  options.scan.progress = [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(done, lastDone + 1);
    lastDone = done;
    lastTotal = total;
  };
  const DiscoveryResult result = DiscoverPrinters({*ParseSubnet(printers.subnet)}, options);
  EXPECT_FALSE(result.cancelled);
  // A /28 has 16 addresses, and dropping network and broadcast leaves 14 hosts, each reported
  // once.
  EXPECT_EQ(lastTotal, 14u);
  EXPECT_EQ(lastDone, 14u);
  ASSERT_EQ(result.found.size(), 2u);
  // The results are expected in address order, host 5 before host 6.
  EXPECT_EQ(result.found[0].address, printers.Address(5));
  EXPECT_TRUE(result.found[0].printer);
  EXPECT_EQ(result.found[0].family, "TSPL");
  EXPECT_EQ(result.found[0].version, "1.3.0");
  EXPECT_EQ(result.found[1].address, printers.Address(6));
  EXPECT_EQ(result.found[1].family, "ESC");
  EXPECT_EQ(result.found[1].version, "1.0.7");
  // Each printer was asked the family and the version, on a connection of its own.
  for (const auto& emulator : printers.emulators) {
    EXPECT_TRUE(emulator->WaitForCommand("protocol-query").has_value());
    EXPECT_TRUE(emulator->WaitForCommand("version").has_value());
    EXPECT_TRUE(test::AllConnectionsClosed(*emulator));
  }
  // The selection of the program is what it was.
  EXPECT_EQ(CurrentPortString(), "USB");
  printers.Stop();
}

TEST_F(Discovery, AResponderThatAnswersNothingIsListedAsUnknown) {
  auto printers = test::StartLoopbackPrinters({{9, "M02"}});
  ASSERT_EQ(printers.emulators.size(), 1u);
  // With both queries unanswered, the emulator still accepted the connection, so it is listed, but
  // as not a printer and with "unknown" family and version.
  printers.emulators[0]->AddFault(*emu::ParseFault("no-reply@protocol-query"));
  printers.emulators[0]->AddFault(*emu::ParseFault("no-reply@version"));
  DiscoveryOptions options;
  options.scan.timeoutMs = 1000;
  const DiscoveryResult result = DiscoverPrinters({*ParseSubnet(printers.subnet)}, options);
  ASSERT_EQ(result.found.size(), 1u);
  EXPECT_EQ(result.found[0].address, printers.Address(9));
  EXPECT_FALSE(result.found[0].printer);
  EXPECT_EQ(result.found[0].family, "unknown");
  EXPECT_EQ(result.found[0].version, "unknown");
  printers.Stop();
}

TEST_F(Discovery, EveryAddressIsScannedOnceAndThePortIsAParameter) {
  auto printers = test::StartLoopbackPrinters({{3, "M02"}});
  ASSERT_EQ(printers.emulators.size(), 1u);
  std::vector<std::string> asked;
  DiscoveryOptions options;
  options.scan.timeoutMs = 1000;
  // Replacing identification with a recorder shows exactly which address and port pairs the scan
  // passed on.
  options.identify = [&](const std::string& address, int port) {
    asked.push_back(address + ":" + std::to_string(port));
    return DiscoveredPrinter{address, port, true, "TSPL", "1.0.0"};
  };
  // The /28 and the bare address overlap: the printer is asked once.
  const auto result = DiscoverPrinters(
      {*ParseSubnet(printers.subnet), *ParseSubnet(printers.Address(3))}, options);
  // The default port is 9100, and the host that both subnets cover is identified only once.
  EXPECT_THAT(asked, ElementsAre(printers.Address(3) + ":9100"));
  EXPECT_EQ(DiscoveredAddress(result.found.at(0)), printers.Address(3));

  // Nobody listens on another port of the same addresses.
  asked.clear();
  // Nothing listens on 9101, so the scan finds no responder and identify is never called.
  options.scan.port = 9101;
  EXPECT_TRUE(DiscoverPrinters({*ParseSubnet(printers.subnet)}, options).found.empty());
  EXPECT_TRUE(asked.empty());
  // In the cases shown here, port 9100 gives the bare address, while 9101 is appended after a
  // colon.
  EXPECT_EQ(DiscoveredAddress({"127.9.9.9", 9101, true, "", ""}), "127.9.9.9:9101");
  printers.Stop();
}

// A listener whose accept queue is full: the kernel drops further connection requests, so a
// connect to it neither succeeds nor fails — like an address where nothing answers.
class BlackHole {
 public:
  // A listen backlog of 0 plus two non-blocking connects fills the accept queue, so later connects
  // to this address stay pending. `ok` covers only the socket, bind and listen steps; the results
  // of the filler connects are not checked.
  explicit BlackHole(std::uint32_t address) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(9100);
    where.sin_addr.s_addr = htonl(address);
    ok_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
          ::listen(listener_, 0) == 0;
    // Fill the queue (one connection fits a backlog of 0).
    for (int i = 0; ok_ && i < 2; ++i) {
      const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&where), sizeof where);
      fillers_.push_back(filler);
    }
  }
  // Closing the fillers and the listener removes the hole before the next test.
  ~BlackHole() {
    for (int fd : fillers_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  bool ok() const { return ok_; }

 private:
  int listener_ = -1;
  bool ok_ = false;
  std::vector<int> fillers_;
};

TEST_F(Discovery, ASilent22EndsWithinItsBound) {
  const Subnet subnet = SilentLoopback22();
  const std::vector<std::uint32_t> hosts = HostAddresses(subnet);
  // Some addresses that never complete a connection, spread over the subnet.
  std::vector<std::unique_ptr<BlackHole>> holes;
  // One hole every 97 hosts. Over 1022 hosts this means indices 0, 97, …, 970, which makes 11
  // holes.
  for (std::size_t i = 0; i < hosts.size(); i += 97) {
    holes.push_back(std::make_unique<BlackHole>(hosts[i]));
    ASSERT_TRUE(holes.back()->ok());
  }
  ScanOptions options;
  options.timeoutMs = 300;
  options.maxInFlight = 128;
  std::size_t progressCalls = 0;
  options.progress = [&](std::size_t, std::size_t) { ++progressCalls; };
  const auto start = std::chrono::steady_clock::now();
  const ScanResult result = ScanForListeners(hosts, options);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(result.responders.empty());
  EXPECT_FALSE(result.cancelled);
  // Holes count as done too: all 1022 addresses are finished, and progress is reported once for
  // each.
  EXPECT_EQ(result.done, 1022u);
  EXPECT_EQ(progressCalls, 1022u);
  // ceil(1022 / 128) × 300 ms, with room for a loaded machine.
  EXPECT_LT(elapsed, std::chrono::milliseconds(8 * 300 + 3000));
}

TEST_F(Discovery, AnAttemptThatNeverCompletesEndsAtItsTimeout) {
  const Subnet subnet = SilentLoopback22();
  std::vector<std::uint32_t> hosts = HostAddresses(subnet);
  // All four remaining hosts are holes. With two attempts in flight, each attempt has to end at
  // its 200 ms timeout for `done` to reach 4.
  hosts.resize(4);
  std::vector<std::unique_ptr<BlackHole>> holes;
  for (std::uint32_t host : hosts) {
    holes.push_back(std::make_unique<BlackHole>(host));
    ASSERT_TRUE(holes.back()->ok());
  }
  ScanOptions options;
  options.timeoutMs = 200;
  options.maxInFlight = 2;
  const ScanResult result = ScanForListeners(hosts, options);
  EXPECT_TRUE(result.responders.empty());
  EXPECT_EQ(result.done, 4u);
}

TEST_F(Discovery, CancelStopsTheScanEarly) {
  const Subnet subnet = SilentLoopback22();
  std::atomic<bool> cancel{false};
  ScanOptions options;
  // With one attempt in flight at a time, setting cancel at the fifth progress call stops the scan
  // at exactly 5 done.
  options.maxInFlight = 1;
  options.cancel = &cancel;
  options.progress = [&](std::size_t done, std::size_t) {
    if (done == 5) cancel = true;
  };
  const ScanResult result = ScanForListeners(HostAddresses(subnet), options);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.done, 5u);

  // A cancel before the identification of the responders ends that too.
  auto printers = test::StartLoopbackPrinters({{5, "M02"}});
  ASSERT_EQ(printers.emulators.size(), 1u);
  // Cancel is already set before discovery starts, so the result is marked cancelled and identify
  // is never called.
  cancel = true;
  DiscoveryOptions discovery;
  discovery.scan.cancel = &cancel;
  int asked = 0;
  discovery.identify = [&](const std::string& address, int port) {
    ++asked;
    return DiscoveredPrinter{address, port};
  };
  const DiscoveryResult stopped = DiscoverPrinters({*ParseSubnet(printers.subnet)}, discovery);
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_EQ(asked, 0);
  printers.Stop();
}

}  // namespace
}  // namespace tarq
