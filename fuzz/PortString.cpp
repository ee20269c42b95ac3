// The port string and subnet parsers on arbitrary text: what they accept is within the ranges
// the transports and the scan rely on, and composing it again parses to the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "device/NetworkDiscovery.h"
#include "device/Transport.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto target = ParsePortString(text)) {
    switch (target->kind) {
      case PortKindId::Network: {
        FUZZ_CHECK(!target->host.empty());
        FUZZ_CHECK(target->tcpPort >= 1 && target->tcpPort <= 65535);
        const auto again =
            ParsePortString("NET," + target->host + ":" + std::to_string(target->tcpPort));
        FUZZ_CHECK(again && again->kind == PortKindId::Network);
        FUZZ_CHECK(again->host == target->host && again->tcpPort == target->tcpPort);
        break;
      }
      case PortKindId::Serial:
        FUZZ_CHECK(!target->path.empty());
        FUZZ_CHECK(std::find(std::begin(kBaudRates), std::end(kBaudRates), target->baudRate) !=
                   std::end(kBaudRates));
        break;
      case PortKindId::Parallel:
        // rfind with start 0 is a prefix test: the path must begin with DeviceRoot() followed by
        // "lp".
        FUZZ_CHECK(target->path.rfind(DeviceRoot() + "lp", 0) == 0);
        break;
      case PortKindId::Usb:
        FUZZ_CHECK(target->path.empty());
        break;
    }
  }

  std::string error;
  if (const auto subnet = ParseSubnet(text, &error)) {
    FUZZ_CHECK(subnet->prefix >= 0 && subnet->prefix <= 32);
    // Mask of the host part: prefix 24 gives 0x000000FF. Prefixes 0 and 32 are set directly
    // because shifting a 32-bit value by 32 is undefined.
    const std::uint32_t hostBits =
        subnet->prefix == 0 ? 0xFFFFFFFFu : (subnet->prefix == 32 ? 0u : (0xFFFFFFFFu >> subnet->prefix));
    FUZZ_CHECK((subnet->network & hostBits) == 0);
    // The subnet's own text must parse back to an equal subnet.
    FUZZ_CHECK(ParseSubnet(SubnetText(*subnet)) == subnet);
    // Prefix 20 and above spans at most 2^12 = 4096 addresses, which bounds the list built on each
    // run.
    if (subnet->prefix >= 20) FUZZ_CHECK(HostAddresses(*subnet).size() == HostCount(*subnet));
  } else {
    // A refused subnet must always give a reason.
    FUZZ_CHECK(!error.empty());
  }
  return 0;
}
