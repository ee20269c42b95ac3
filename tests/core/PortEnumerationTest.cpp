#include "PortEnumeration.h"

#include <gtest/gtest.h>

#include "TempProgramFolder.h"

namespace tarq {
namespace {

using test::TempProgramFolder;

// Nodes whose names do not fit a pattern (tty0, ttySx, lpx, null) are never listed, whatever the
// predicate says.
TEST(PortEnumeration, ListsSerialAndParallelPortsByTheirNames) {
  TempProgramFolder folder;
  const std::string dev = folder.Program() + "dev/";
  for (const char* node : {"ttyS0", "ttyS1", "ttyS2", "ttyS10", "ttyUSB0", "ttyACM3", "lp0", "lp1",
                           "tty0", "ttySx", "lpx", "null"}) {
    TempProgramFolder::Write(dev + node, "");
  }
  // Only ttyS0, ttyS2 and ttyS10 have a UART.
  auto real = [&](const std::string& path) {
    // ttyS1 fails the predicate and is left out. ttyUSB0 and ttyACM3 are listed without passing
    // it.
    return path == dev + "ttyS0" || path == dev + "ttyS2" || path == dev + "ttyS10";
  };
  const auto com = EnumeratePorts("COM", dev, real);
  EXPECT_TRUE(com.Error.empty());
  // A ttyS number becomes COM number plus one, so ttyS10 becomes COM11. USB and ACM nodes come
  // after, named COM-<node> and sorted by name (ttyACM3 before ttyUSB0).
  EXPECT_EQ(com.Ports, (std::vector<std::string>{"COM1:", "COM3:", "COM11:", "COM-ttyACM3:",
                                                 "COM-ttyUSB0:"}));
  // lp0 and lp1 become LPT1 and LPT2, with the same plus-one numbering.
  EXPECT_EQ(EnumeratePorts("LPT", dev, real).Ports, (std::vector<std::string>{"LPT1:", "LPT2:"}));
  EXPECT_TRUE(EnumeratePorts("com", dev, real).Ports.empty());  // the prefix is case-sensitive
}

TEST(PortEnumeration, UnreadableFolderGivesTheErrorText) {
  // A device folder that cannot be opened gives no ports and a non-empty error text instead of
  // throwing.
  const auto result = EnumeratePorts("COM", "/no/such/dev/");
  EXPECT_TRUE(result.Ports.empty());
  EXPECT_FALSE(result.Error.empty());
}

TEST(PortEnumeration, DevicePathsOfListedNames) {
  EXPECT_EQ(DevicePathOfPortName("COM1:"), "/dev/ttyS0");
  // The trailing colon is optional and the number goes down by one: COM12 maps to ttyS11.
  EXPECT_EQ(DevicePathOfPortName("COM12"), "/dev/ttyS11");
  EXPECT_EQ(DevicePathOfPortName("COM-ttyUSB0:"), "/dev/ttyUSB0");
  EXPECT_EQ(DevicePathOfPortName("LPT2:"), "/dev/lp1");
  // COM0 would need node -1, and USB is not a listed port form, so both give an empty path.
  EXPECT_EQ(DevicePathOfPortName("COM0:"), "");
  EXPECT_EQ(DevicePathOfPortName("USB"), "");
}

}  // namespace
}  // namespace tarq
