// Device objects, the connection description and the port layer: which library call happens
// when, the retry on 5, the kept serial port, the held port and the error boxes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/DeviceErrors.h"
#include "device/mdlDevBasePrt.h"
#include "DeviceTestSupport.h"
#include "LocalPeers.h"

namespace tarq {
namespace {

using ::testing::ElementsAre;
using test::FakeSdk;

// Fixture for the port-layer tests: after the shared device setup it switches to the fake
// libraries and sets the module family to TSPL, so family forwarders reach tspl_ unless a test
// changes ProtocolCode.
class PortLayer : public test::DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    UseFakeLibraries();
    Module().ProtocolCode = kFamilyTspl;
  }
};

// Only the exact upper-case words USB, COM, LPT and NET map to 1 through 4; lower case, a suffix
// as in "COM1", or an empty string all give 0.
TEST(KindFromTextTest, ExactUpperCaseKindsOnly) {
  EXPECT_EQ(KindFromText("USB"), 1);
  EXPECT_EQ(KindFromText("COM"), 2);
  EXPECT_EQ(KindFromText("LPT"), 3);
  EXPECT_EQ(KindFromText("NET"), 4);
  EXPECT_EQ(KindFromText("usb"), 0);
  EXPECT_EQ(KindFromText("COM1"), 0);
  EXPECT_EQ(KindFromText(""), 0);
}

// The serial form drops the dialog name's trailing colon and appends ",BAUDRATE_" plus the rate,
// so "COM1:" with 9600 gives "COM1,BAUDRATE_9600"; the parallel form only drops the colon, and the
// network form prefixes "NET,".
TEST(PortStringsTest, DialogCompositions) {
  EXPECT_EQ(SerialPortString("COM1:", 9600), "COM1,BAUDRATE_9600");
  EXPECT_EQ(SerialPortString("COM-ttyUSB0:", 115200), "COM-ttyUSB0,BAUDRATE_115200");
  EXPECT_EQ(ParallelPortString("LPT1:"), "LPT1");
  EXPECT_EQ(NetPortString("192.168.0.7"), "NET,192.168.0.7");
  // Resetting first keeps an earlier current port string out of the defaults, and resetting at the
  // end keeps the "LPT2" set here out of later tests.
  ResetPortLayer();
  EXPECT_THAT(DefaultPortStrings(),
              ElementsAre("USB", "USB", "COM,BAUDRATE_9600", "NET,192.168.1.100", "LPT1"));
  // Once a current port string is set it becomes the first default entry in place of "USB".
  SetCurrentPortString("LPT2");
  EXPECT_EQ(DefaultPortStrings()[0], "LPT2");
  ResetPortLayer();
}

// Only families 0, 1, 3 and 4 have words; any other number, such as 2 or 5, comes back as its
// decimal text.
TEST(FamilyWordTest, WordsAndNumbers) {
  EXPECT_EQ(FamilyWord(0), "ESC");
  EXPECT_EQ(FamilyWord(1), "TSPL");
  EXPECT_EQ(FamilyWord(3), "CPCL");
  EXPECT_EQ(FamilyWord(4), "ZPL");
  EXPECT_EQ(FamilyWord(5), "5");
  EXPECT_EQ(FamilyWord(2), "2");
}

// One row per case: the family passed to CreateDevice, the FamilyCode the device must report, and
// the device class, and so the fake library, that must be used.
struct DeviceCase {
  int family;
  int expectedCode;
  const char* className;
};

// Parameterised over DeviceCase and built on the PortLayer fixture, so every case has the three
// fake libraries.
class CreateDeviceTest : public PortLayer, public ::testing::WithParamInterface<DeviceCase> {};

// Worked case: family 4 yields a Tspl device with FamilyCode 1, so its open must land in tspl_ and
// nowhere else.
TEST_P(CreateDeviceTest, FamilyPicksTheDeviceClassAndLibrary) {
  TDevNewPrt connection;
  connection.CreateDevice(GetParam().family);
  ASSERT_TRUE(connection.Device);
  EXPECT_EQ(connection.Device->FamilyCode, GetParam().expectedCode);
  const std::string name = GetParam().className;
  if (name == "Esc") {
    EXPECT_TRUE(dynamic_cast<TDevBaseEscPrt*>(connection.Device.get()));
  }
  if (name == "Cpcl") {
    EXPECT_TRUE(dynamic_cast<TDevBaseCpclPrt*>(connection.Device.get()));
  }
  if (name == "Tspl") {
    EXPECT_TRUE(dynamic_cast<TDevBaseTsplTscPrt*>(connection.Device.get()));
  }
  // The device talks to its own family's library.
  int marker = 0;
  // A device without a handle answers -6 and never calls its library, so a local int's address
  // gives it a non-null handle.
  connection.Device->SetHandle(&marker);
  EXPECT_EQ(connection.Device->OpenPort("USB"), 0);
  FakeSdk& expected = name == "Esc" ? esc_ : (name == "Cpcl" ? cpcl_ : tspl_);
  EXPECT_EQ(expected.CountOf("PortOpen"), 1);
  // The sum over all three libraries checks that exactly one library saw the open, not just that
  // the expected one did.
  EXPECT_EQ(tspl_.CountOf("PortOpen") + esc_.CountOf("PortOpen") + cpcl_.CountOf("PortOpen"), 1);
}

// Cases 4, 5 and 2 show that every family other than 0 and 3 falls back to the Tspl device with
// FamilyCode 1.
INSTANTIATE_TEST_SUITE_P(Families, CreateDeviceTest,
                         ::testing::Values(DeviceCase{0, 0, "Esc"}, DeviceCase{1, 1, "Tspl"},
                                           DeviceCase{3, 3, "Cpcl"}, DeviceCase{4, 1, "Tspl"},
                                           DeviceCase{5, 1, "Tspl"}, DeviceCase{2, 1, "Tspl"}));

// openResults queues the fake's answers in order: with {5, 0} the TSPL device closes after the 5
// and opens once more, which succeeds.
TEST_F(PortLayer, TsplDeviceRetriesOnceAfterAlreadyOpen) {
  TDevBaseTsplTscPrt device;
  int marker = 0;
  device.SetHandle(&marker);
  tspl_.openResults = {5, 0};
  EXPECT_EQ(device.OpenPort("COM1,BAUDRATE_9600"), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen COM1,BAUDRATE_9600", "PortClose",
                                       "PortOpen COM1,BAUDRATE_9600"));
  tspl_.calls.clear();
  // With {5, 5} the retry also answers 5 and that code is returned after exactly two PortOpen
  // calls.
  tspl_.openResults = {5, 5};
  EXPECT_EQ(device.OpenPort("USB"), 5);  // the second answer counts; no third try
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 2);
}

// Only the TSPL device retries: the ESC device returns the 5 as is after a single PortOpen.
TEST_F(PortLayer, OtherDevicesDoNotRetry) {
  TDevBaseEscPrt device;
  int marker = 0;
  device.SetHandle(&marker);
  esc_.openResults = {5};
  EXPECT_EQ(device.OpenPort("USB"), 5);
  EXPECT_THAT(esc_.calls, ElementsAre("PortOpen USB"));
}

// With no SetHandle, open, write and read all return -6 and the fake records no call.
TEST_F(PortLayer, DeviceWithoutHandleAnswersMinusSixWithoutCallingTheLibrary) {
  TDevBaseTsplTscPrt device;
  std::uint8_t buffer[4];
  int count = 7;
  EXPECT_EQ(device.OpenPort("USB"), -6);
  EXPECT_EQ(device.Write(buffer, 4), -6);
  EXPECT_EQ(device.Read(buffer, 4, &count), -6);
  EXPECT_TRUE(tspl_.calls.empty());
  // The plain base class has no library, so its OpenPort returns 0 and Data1's Mode stays 0.
  TDevBasePrt base;  // the base class does nothing
  EXPECT_EQ(base.OpenPort("USB"), 0);
  EXPECT_EQ(base.Data1->Mode, 0);
}

// The module-level OpenTspl repeats the device's single close-and-retry on 5, and a successful
// retry leaves LastErrorCode at 0.
TEST_F(PortLayer, OpenTsplRetriesOnceAfterClosing) {
  ASSERT_EQ(CreateTspl("M30"), 0);
  // Clearing drops the PrinterCreator record so the sequence check sees only the open calls.
  tspl_.calls.clear();
  tspl_.openResults = {5, 0};
  EXPECT_EQ(OpenTspl("USB"), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("PortOpen USB", "PortClose", "PortOpen USB"));
  EXPECT_EQ(LastErrorCode(), 0);
}

// A successful serial open is kept: SerialPortOpen turns true and further OpenTspl calls return 0
// without reaching the library until CloseTspl clears the flag.
TEST_F(PortLayer, SerialPortStaysOpenUntilCloseTspl) {
  const std::string port = "COM1,BAUDRATE_9600";
  SetCurrentPortString(port);
  ASSERT_EQ(CreateTspl("M30"), 0);
  EXPECT_EQ(OpenTspl(port), 0);
  EXPECT_TRUE(SerialPortOpen());
  EXPECT_EQ(OpenTspl(port), 0);  // no library call
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 1);
  CloseTspl();
  EXPECT_FALSE(SerialPortOpen());
  // With the flag cleared the open reaches the library again, bringing the count to 2.
  EXPECT_EQ(OpenTspl(port), 0);
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 2);
}

// A failed serial open leaves the flag clear and stores its code as the last error, so the next
// OpenTspl calls the library again and, with no answer queued, succeeds.
TEST_F(PortLayer, FailedSerialOpenLeavesTheFlagClear) {
  const std::string port = "COM2,BAUDRATE_19200";
  SetCurrentPortString(port);
  ASSERT_EQ(CreateTspl("M30"), 0);
  tspl_.openResults = {kErrDeviceBusy};
  EXPECT_EQ(OpenTspl(port), kErrDeviceBusy);
  EXPECT_FALSE(SerialPortOpen());
  EXPECT_EQ(LastErrorCode(), kErrDeviceBusy);
  EXPECT_EQ(OpenTspl(port), 0);
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 2);
}

// USB is never kept: each OpenTspl calls PortOpen, and the 5 on the second call adds the retry,
// giving 1 + 2 = 3 opens.
TEST_F(PortLayer, NonSerialPortsOpenEveryTime) {
  SetCurrentPortString("USB");
  ASSERT_EQ(CreateTspl("M30"), 0);
  EXPECT_EQ(OpenTspl("USB"), 0);
  EXPECT_FALSE(SerialPortOpen());
  tspl_.openResults = {5, 0};
  EXPECT_EQ(OpenTspl("USB"), 0);
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 3);
}

// With no TSPL printer created, OpenTspl returns -6, records it as the last error and makes no
// library call.
TEST_F(PortLayer, OpenTsplWithoutPrinterIsMinusSix) {
  EXPECT_EQ(OpenTspl("USB"), -6);
  EXPECT_TRUE(tspl_.calls.empty());
  EXPECT_EQ(LastErrorCode(), -6);
}

// Forwarders pick the library from Module().ProtocolCode; with CPCL set, create, open and write
// all go to cpcl_, and a failed write's code becomes the last error.
TEST_F(PortLayer, FamilyForwardersUseTheCurrentFamilysLibrary) {
  Module().ProtocolCode = kFamilyCpcl;
  EXPECT_EQ(OpenForFamily("USB"), -6);  // no CPCL printer yet: no call
  EXPECT_TRUE(cpcl_.calls.empty());
  ASSERT_EQ(CreateForFamily("M150"), 0);
  EXPECT_THAT(cpcl_.calls, ElementsAre("PrinterCreator M150"));
  EXPECT_EQ(OpenForFamily("USB"), 0);
  cpcl_.writeResult = kErrWriteFailed;
  EXPECT_EQ(WriteForFamily(std::string_view("CLS\r\n")), kErrWriteFailed);
  EXPECT_EQ(LastErrorCode(), kErrWriteFailed);
  // Release closes the port and destroys the family's printer: one PortClose, no live fake
  // printer, a null family handle, and nothing ever reached tspl_.
  Release();
  EXPECT_EQ(cpcl_.CountOf("PortClose"), 1);
  EXPECT_EQ(cpcl_.live, 0);
  EXPECT_EQ(HandleForFamily(), nullptr);
  EXPECT_TRUE(tspl_.calls.empty());

  Module().ProtocolCode = kFamilyZpl;  // ZPL and EPL use the TSPL library
  ASSERT_EQ(CreateForFamily("M30"), 0);
  EXPECT_EQ(tspl_.CountOf("PrinterCreator"), 1);
}

// Creating again replaces the printer, so two creations leave one live; a failed creation returns
// the library's code and leaves no handle and no live printer.
TEST_F(PortLayer, RecreatingReplacesThePreviousPrinter) {
  ASSERT_EQ(CreateTspl("M30"), 0);
  ASSERT_EQ(CreateTspl("M30"), 0);
  EXPECT_EQ(tspl_.live, 1);
  tspl_.createResult = 17;
  EXPECT_EQ(CreateTspl("M30"), 17);
  EXPECT_EQ(TsplHandle(), nullptr);
  EXPECT_EQ(tspl_.live, 0);
}

// OpenCurrent counts 5 as success, here even after the retry also answered 5, with no box; any
// other code gives false and one Error box captioned "Error" reading "Open port failed:" plus the
// code, 1005 for kErrConnectRefused.
TEST_F(PortLayer, OpenCurrentCountsFiveAsSuccessAndShowsOtherCodes) {
  SetCurrentPortString("NET,10.1.1.1");
  ASSERT_EQ(CreateTspl("M30"), 0);
  tspl_.openResults = {5, 5};
  EXPECT_TRUE(OpenCurrent());
  EXPECT_TRUE(prompt_->Entries().empty());
  tspl_.openResults = {kErrConnectRefused};
  EXPECT_FALSE(OpenCurrent());
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries()[0].caption, "Error");
  EXPECT_EQ(prompt_->Entries()[0].text, "Open port failed:1005");
}

// After a failed open OpenHeld shows one box, then answers true without calling the library; only
// CloseHeld clears the held state so the next OpenHeld opens again.
TEST_F(PortLayer, OpenHeldAfterAFailureDoesNotTryAgainUntilClosed) {
  SetCurrentPortString("USB");
  ASSERT_EQ(CreateTspl("M30"), 0);
  tspl_.openResults = {kErrNoSuchDevice};
  EXPECT_FALSE(OpenHeld());
  EXPECT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_TRUE(OpenHeld());
  EXPECT_TRUE(OpenHeld());
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 1);
  CloseHeld();
  EXPECT_FALSE(HeldOpen());
  EXPECT_TRUE(OpenHeld());
  EXPECT_EQ(tspl_.CountOf("PortOpen"), 2);
}

// OpenHeld goes through the current family's library, ESC here, which does not retry, and unlike
// OpenCurrent treats 5 as a failure with the box "Open port failed:5".
TEST_F(PortLayer, OpenHeldCountsOnlyZeroAsSuccess) {
  ASSERT_EQ(CreateTspl("M30"), 0);
  Module().ProtocolCode = kFamilyEsc;
  ASSERT_EQ(CreateForFamily("M30"), 0);
  esc_.openResults = {5};
  EXPECT_FALSE(OpenHeld());
  EXPECT_EQ(prompt_->Entries().back().text, "Open port failed:5");
}

// The selection stores the port string and creates the TSPL printer as "M30" even with a CPCL
// family and map name M150; a failed creation shows "Create printer failed:" plus the code.
TEST_F(PortLayer, SelectionCreatesTheTsplPrinterAndTheDevice) {
  Module().ProtocolCode = kFamilyCpcl;
  Module().PrinterBasName = "M150";
  Module().PrinterMapName = "M150";
  SelectConnection("NET", "NET,10.0.0.9");
  EXPECT_EQ(CurrentPortString(), "NET,10.0.0.9");
  EXPECT_THAT(tspl_.calls, ElementsAre("PrinterCreator M30"));
  EXPECT_TRUE(prompt_->Entries().empty());

  tspl_.createResult = 3;
  SelectConnection("USB", "USB");
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].text, "Create printer failed:3");
}

// The real library on a pseudo-terminal: a new selection of the same printer keeps the serial
// port open, and later commands still reach the printer.
TEST_F(PortLayer, SerialPortSurvivesANewSelectionWithTheRealLibrary) {
  // Real libraries against a pseudo-terminal peer, whose PortString(9600) gives the COM port
  // string at that rate.
  UseRealLibraries();
  test::PtyPeer printer;
  const std::string port = printer.PortString(9600);
  SelectConnection("COM", port);
  ASSERT_EQ(OpenTspl(port), 0);
  EXPECT_TRUE(SerialPortOpen());
  SelectConnection("COM", port);  // every function button re-runs the selection
  EXPECT_EQ(OpenTspl(port), 0);
  // The bytes reach the peer only if the kept serial port survived the second selection.
  EXPECT_EQ(WriteForFamily(std::string_view("ZZZLEARN\r\n")), 0);
  EXPECT_EQ(printer.WaitForBytes(10), "ZZZLEARN\r\n");
  // Closing clears the flag, and a later family write fails with kErrNotOpen because the library
  // port is closed.
  EXPECT_EQ(CloseTspl(), 0);
  EXPECT_FALSE(SerialPortOpen());
  EXPECT_EQ(WriteForFamily(std::string_view("X")), kErrNotOpen);
}

}  // namespace
}  // namespace tarq

#include "core/GlobalObjects.h"

namespace tarq {
namespace {

// The settings object owns the connection description once the factory is installed, and a
// selection fills it.
TEST_F(PortLayer, SettingsObjectOwnsTheConnectionDescriptionAndSelectionFillsIt) {
  // The factory is installed before the global objects are built so the settings object owns the
  // description; it starts as kind 1, port "USB" and no device.
  InstallConnectionFactory();
  CreateGlobalObjects({});
  TDevNewPrt* connection = ConnectionDescription();
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->PortKind, 1);
  EXPECT_EQ(connection->PortString, "USB");
  EXPECT_EQ(connection->Device, nullptr);

  // The selection fills kind text, kind number and port string, and builds the family's device,
  // ESC here, with the module's base and map names and the handle of the family printer created
  // just before.
  Module().ProtocolCode = kFamilyEsc;
  Module().PrinterBasName = "M07 Base";
  Module().PrinterMapName = "M30";
  ASSERT_EQ(CreateForFamily("M30"), 0);
  SelectConnection("COM", "COM3,BAUDRATE_38400");
  EXPECT_EQ(connection->PortKindText, "COM");
  EXPECT_EQ(connection->PortKind, 2);
  EXPECT_EQ(connection->PortString, "COM3,BAUDRATE_38400");
  ASSERT_TRUE(dynamic_cast<TDevBaseEscPrt*>(connection->Device.get()));
  EXPECT_EQ(connection->Device->BaseModelName, "M07 Base");
  EXPECT_EQ(connection->Device->MapName, "M30");
  EXPECT_EQ(connection->Device->Handle, HandleForFamily());
  EXPECT_NE(connection->Device->Handle, nullptr);

  // An unknown kind text such as "Serial" sets the kind number to 0.
  SelectConnection("Serial", "Invalid");
  EXPECT_EQ(connection->PortKind, 0);
  // Globals and the factory are torn down so later tests start without them.
  FreeGlobalObjects();
  TTarqVar::SetConnectionFactory(nullptr);
}

}  // namespace
}  // namespace tarq

namespace tarq {
namespace {

// Opening a different serial port closes the kept one first, then opens the new one, which becomes
// the kept port.
TEST_F(PortLayer, KeptSerialPortIsClosedWhenAnotherSerialPortIsOpened) {
  SetCurrentPortString("COM1,BAUDRATE_9600");
  ASSERT_EQ(CreateTspl("M30"), 0);
  ASSERT_EQ(OpenTspl("COM1,BAUDRATE_9600"), 0);
  tspl_.calls.clear();
  EXPECT_EQ(OpenTspl("COM2,BAUDRATE_9600"), 0);
  EXPECT_THAT(tspl_.calls, ElementsAre("PortClose", "PortOpen COM2,BAUDRATE_9600"));
  EXPECT_TRUE(SerialPortOpen());
}

// Two printers on two serial lines: after selecting the second, commands reach only the second.
TEST_F(PortLayer, SelectingAnotherPrinterNeverWritesToThePreviousOne) {
  // Real libraries with two pseudo-terminal peers standing for two printers.
  UseRealLibraries();
  test::PtyPeer first, second;
  SelectConnection("COM", first.PortString());
  ASSERT_EQ(OpenTspl(first.PortString()), 0);
  ASSERT_EQ(WriteForFamily(std::string_view("A")), 0);
  EXPECT_EQ(first.WaitForBytes(1), "A");

  // Selecting another port drops the kept serial port, so the flag is already false before the
  // second open, and the first peer must still hold only "A".
  SelectConnection("COM", second.PortString());
  EXPECT_FALSE(SerialPortOpen());
  ASSERT_EQ(OpenTspl(second.PortString()), 0);
  ASSERT_EQ(WriteForFamily(std::string_view("B")), 0);
  EXPECT_EQ(second.WaitForBytes(1), "B");
  EXPECT_EQ(first.Received(), "A");

  // A network printer after a serial one: the library's serial port is not reused.
  test::TcpPeer network;
  // The write reaching the TCP peer while the second pseudo-terminal still holds only "B" shows
  // the open used the NET port string and not the library's serial port.
  SelectConnection("NET", network.PortString());
  ASSERT_TRUE(OpenCurrent());
  ASSERT_EQ(WriteForFamily(std::string_view("C")), 0);
  EXPECT_EQ(network.WaitForBytes(1), "C");
  EXPECT_EQ(second.Received(), "B");
}

}  // namespace
}  // namespace tarq
