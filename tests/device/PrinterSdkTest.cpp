// The port library contract on the real Linux library: integer results, handles, the shared
// port, the USB identity calls over a replaced enumerator, and the start-up map check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "device/DeviceErrors.h"
#include "device/PrinterSdk.h"
#include "device/UsbEnumerator.h"
#include "DeviceTestSupport.h"
#include "LocalPeers.h"

namespace tarq {
namespace {

using test::Bytes;
using test::PeerStep;
using test::TcpPeer;

// USB enumerator that hands back the list it was built with on every call, giving the identity
// calls a known set of devices.
class FixedEnumerator : public IUsbEnumerator {
 public:
  explicit FixedEnumerator(std::vector<UsbDeviceInfo> devices) : devices_(std::move(devices)) {}
  std::vector<UsbDeviceInfo> Devices() override { return devices_; }

 private:
  std::vector<UsbDeviceInfo> devices_;
};

// Fixture with one instance of the real Linux library for the TSPL family.
class PrinterSdkTest : public test::DeviceFixture {
 protected:
  LinuxPrinterSdk sdk_{SdkFamily::Tspl};
};

// Null handles give kErrNoHandle, and the read also sets the count to 0; a PrinterCreator with an
// empty model fails with kErrBadModel and sets the handle to null instead of leaving its old
// value.
TEST_F(PrinterSdkTest, NullHandleIsMinusSixAndCreatorClearsTheHandle) {
  std::uint8_t buffer[8];
  int count = 5;
  EXPECT_EQ(sdk_.PortOpen(nullptr, u"USB"), kErrNoHandle);
  EXPECT_EQ(sdk_.WriteData(nullptr, buffer, 1), kErrNoHandle);
  EXPECT_EQ(sdk_.ReadData(nullptr, buffer, 8, &count), kErrNoHandle);
  EXPECT_EQ(count, 0);
  int dummy = 0;
  SdkHandle handle = &dummy;
  EXPECT_EQ(sdk_.PrinterCreator(&handle, u""), kErrBadModel);
  EXPECT_EQ(handle, nullptr);
  // A handle the library did not make is refused, not used.
  EXPECT_EQ(sdk_.PortOpen(&dummy, u"USB"), kErrBadArgument);
}

// The peer answers byte 0x01 once 3 bytes have arrived; opening an open handle again gives
// kErrAlreadyOpen, writing after PortClose gives kErrNotOpen, and PrinterDestroy sets the handle
// to null.
TEST_F(PrinterSdkTest, OpenWriteReadCloseOverTcp) {
  TcpPeer printer({PeerStep{3, Bytes({0x01})}});
  SdkHandle handle = nullptr;
  ASSERT_EQ(sdk_.PrinterCreator(&handle, u"M30"), 0);
  EXPECT_EQ(sdk_.ModelOf(handle), "M30");
  const std::string port = printer.PortString();
  const std::u16string port16(port.begin(), port.end());
  ASSERT_EQ(sdk_.PortOpen(handle, port16), 0);
  EXPECT_EQ(sdk_.PortOpen(handle, port16), kErrAlreadyOpen);
  const std::uint8_t query[] = {0x1B, 0x1B, 0x08};
  EXPECT_EQ(sdk_.WriteData(handle, query, 3), 0);
  std::uint8_t reply[8] = {};
  int count = 0;
  EXPECT_EQ(sdk_.ReadDataEOF(handle, reply, 0, 8, 0, 8, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(reply[0], 0x01);
  EXPECT_EQ(sdk_.PortClose(handle), 0);
  EXPECT_EQ(sdk_.WriteData(handle, query, 3), kErrNotOpen);
  EXPECT_EQ(sdk_.PrinterDestroy(&handle), 0);
  EXPECT_EQ(handle, nullptr);
}

// Both an unparseable string and a COM string at rate 300 fail with kErrBadPortString.
TEST_F(PrinterSdkTest, BadPortStringFailsToOpenWithItsCode) {
  SdkHandle handle = nullptr;
  ASSERT_EQ(sdk_.PrinterCreator(&handle, u"M30"), 0);
  EXPECT_EQ(sdk_.PortOpen(handle, u"Invalid"), kErrBadPortString);
  EXPECT_EQ(sdk_.PortOpen(handle, u"COM1,BAUDRATE_300"), kErrBadPortString);
  sdk_.PrinterDestroy(&handle);
}

// The port belongs to the library, not to one handle: after the opening printer is destroyed the
// second printer still writes through it, the destroyed handle is refused with kErrBadArgument,
// and destroying the last printer closes the port, so a new printer's write gets kErrNotOpen.
TEST_F(PrinterSdkTest, DestroyingTheLastPrinterClosesThePortAndStaleHandlesAreRefused) {
  TcpPeer printer;
  SdkHandle first = nullptr, second = nullptr;
  ASSERT_EQ(sdk_.PrinterCreator(&first, u"M30"), 0);
  const std::string port = printer.PortString();
  ASSERT_EQ(sdk_.PortOpen(first, std::u16string(port.begin(), port.end())), 0);
  ASSERT_EQ(sdk_.PrinterCreator(&second, u"M30"), 0);
  SdkHandle stale = first;
  ASSERT_EQ(sdk_.PrinterDestroy(&first), 0);
  const std::uint8_t byte = 'A';
  EXPECT_EQ(sdk_.WriteData(second, &byte, 1), 0);  // the port stayed with the library
  EXPECT_EQ(printer.WaitForBytes(1), "A");
  EXPECT_EQ(sdk_.WriteData(stale, &byte, 1), kErrBadArgument);
  ASSERT_EQ(sdk_.PrinterDestroy(&second), 0);
  SdkHandle third = nullptr;
  ASSERT_EQ(sdk_.PrinterCreator(&third, u"M30"), 0);
  EXPECT_EQ(sdk_.WriteData(third, &byte, 1), kErrNotOpen);
  sdk_.PrinterDestroy(&third);
}

// TSPL_SelfTest writes "SELFTEST\r\n" to the open port.
TEST_F(PrinterSdkTest, SelfTestSendsItsCommand) {
  TcpPeer printer;
  SdkHandle handle = nullptr;
  ASSERT_EQ(sdk_.PrinterCreator(&handle, u"M30"), 0);
  const std::string port = printer.PortString();
  ASSERT_EQ(sdk_.PortOpen(handle, std::u16string(port.begin(), port.end())), 0);
  EXPECT_EQ(sdk_.TSPL_SelfTest(handle), 0);
  EXPECT_EQ(printer.WaitForBytes(10), "SELFTEST\r\n");
  sdk_.PrinterDestroy(&handle);
}

// The reply holds a zero byte and ends in "\r\n"; TSPL_GetSN returns the text without either,
// terminated, and the 0xEE fill shows the buffer was really written.
TEST_F(PrinterSdkTest, SerialNumberIsTheReplyTextWithoutZeros) {
  TcpPeer printer;
  const std::string query = std::string("\x1B\x1C& V1 getval \"serial_no\"\r\n");
  printer.AddStep(PeerStep{query.size(), std::string("SN", 2) + '\0' + "0042\r\n"});
  SdkHandle handle = nullptr;
  ASSERT_EQ(sdk_.PrinterCreator(&handle, u"M30"), 0);
  const std::string port = printer.PortString();
  ASSERT_EQ(sdk_.PortOpen(handle, std::u16string(port.begin(), port.end())), 0);
  std::uint8_t serial[32];
  std::memset(serial, 0xEE, sizeof serial);
  EXPECT_EQ(sdk_.TSPL_GetSN(handle, serial), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(serial), "SN0042");
  EXPECT_EQ(printer.Received(), query);
  sdk_.PrinterDestroy(&handle);
}

TEST_F(PrinterSdkTest, UsbIdentitiesComeFromTheEnumerator) {
  // SetUsbEnumerator returns the enumerator it replaces, which is put back at the end for later
  // tests.
  auto previous = SetUsbEnumerator(std::make_shared<FixedEnumerator>(std::vector<UsbDeviceInfo>{
      {"1D6B", "0002", "", false, ""},
      {"7A51", "0C01", "PRN77", true, "/dev/usb/lp0"}}));
  EXPECT_EQ(DevInfo_UsbDevCount(), 2);
  char16_t text[255];
  std::uint8_t bytes[255];
  int count = 0;
  // Index 1 is the second entry; its identity with the serial suffix comes back as UTF-16 in text
  // and as bytes, with count set to its length, while index 2 is past the end and gives
  // kErrNoSuchDevice with count 0.
  ASSERT_EQ(DevInfo_UsbDevInfo_VidPid(1, text, &count, bytes, 0, 255), 0);
  const std::string expected = "USB\\VID_7A51&PID_0C01\\PRN77";
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), count), expected);
  EXPECT_EQ(text[0], u'U');
  EXPECT_EQ(DevInfo_UsbDevInfo_VidPid(2, text, &count, bytes, 0, 255), kErrNoSuchDevice);
  EXPECT_EQ(count, 0);
  std::uint8_t vidpid[64];
  // GetVidPid skips the first entry and reports the second, without the serial suffix.
  ASSERT_EQ(sdk_.GetVidPid(vidpid), 0);  // the printer, not the hub
  EXPECT_STREQ(reinterpret_cast<char*>(vidpid), "USB\\VID_7A51&PID_0C01");

  // With an empty list the count is 0 and GetVidPid fails with kErrNoSuchDevice.
  SetUsbEnumerator(std::make_shared<FixedEnumerator>(std::vector<UsbDeviceInfo>{}));
  EXPECT_EQ(DevInfo_UsbDevCount(), 0);
  EXPECT_EQ(sdk_.GetVidPid(vidpid), kErrNoSuchDevice);
  SetUsbEnumerator(previous);
}

// CreateTsplPrinterOnce creates the printer and destroys it at once, leaving none live, and
// returns the creation code, 9 here, when creation fails; passing nullptr to SetSdk puts the real
// library back.
TEST_F(PrinterSdkTest, MapCheckCreatesAndDestroysOnce) {
  test::FakeSdk fake;
  SetSdk(SdkFamily::Tspl, &fake);
  EXPECT_EQ(CreateTsplPrinterOnce("M05"), 0);
  EXPECT_THAT(fake.calls, ::testing::ElementsAre("PrinterCreator M05", "PrinterDestroy"));
  EXPECT_EQ(fake.live, 0);
  fake.createResult = 9;
  EXPECT_EQ(CreateTsplPrinterOnce("M05"), 9);
  SetSdk(SdkFamily::Tspl, nullptr);
  // The real library: an empty map name cannot be created.
  EXPECT_EQ(CreateTsplPrinterOnce("M05"), 0);
  EXPECT_EQ(CreateTsplPrinterOnce(""), kErrBadModel);
}

}  // namespace
}  // namespace tarq

namespace tarq {
namespace {

// udev's own view of this machine (which may have no USB devices at all): every device listed
// has a well-formed identity.
TEST(UdevEnumeratorTest, ListsWellFormedIdentities) {
  UdevEnumerator udev;
  const std::vector<UsbDeviceInfo> devices = udev.Devices();
  if (devices.empty()) GTEST_SKIP() << "no USB devices on this machine";
  for (const UsbDeviceInfo& device : devices) {
    // Each identity must start with "USB\VID_" and "&PID_", each followed by four upper-case hex
    // digits; anything may follow.
    EXPECT_THAT(UsbIdentityText(device),
                ::testing::MatchesRegex("USB\\\\VID_[0-9A-F]{4}&PID_[0-9A-F]{4}.*"));
  }
}

}  // namespace
}  // namespace tarq
