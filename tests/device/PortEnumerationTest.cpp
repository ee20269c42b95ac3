// The serial and parallel port lists of the printer entry dialog, from a stand-in device folder.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/PortEnumeration.h"
#include "device/Transport.h"
#include "ProcessSettingsScope.h"

namespace tarq {
namespace {

class PortEnumerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarq-ports-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(root_ / "dev");
    std::filesystem::create_directories(root_ / "sys");
    SetDeviceRoot((root_ / "dev").string() + "/");
    SetTtyClassFolder((root_ / "sys").string());
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  void MakeDevice(const std::string& name) { std::ofstream(root_ / "dev" / name) << ""; }

  test::ProcessSettingsScope settings_;  // puts the device root and tty class folder back
  std::filesystem::path root_;
};

TEST_F(PortEnumerationTest, BoardUartsAndBluetoothSerialPortsAreListed) {
  for (const char* name : {"ttyAMA0", "ttyAMA10", "rfcomm1", "rfcomm0", "ttyUSB0", "ttyAMA",
                           "rfcomm", "rfcommX", "ttyAMAx1"}) {
    MakeDevice(name);
  }
  EXPECT_THAT(SerialPortNames(), ::testing::ElementsAre("COM-rfcomm0:", "COM-rfcomm1:", "COM-ttyAMA0:",
                                                        "COM-ttyUSB0:", "COM-ttyAMA10:"));
  EXPECT_THAT(ParallelPortNames(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace tarq
