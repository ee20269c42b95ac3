// The settings scope puts back every process-wide setting a test changes inside it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../device/FakeSdk.h"
#include "catalog/mdlFtnA_Base.h"
#include "core/BuiltInGroups.h"
#include "core/GlobalObjects.h"
#include "core/mdlTarqVar.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "device/mdlDevBasePrt.h"
#include "device/PortEnumeration.h"
#include "device/UsbEnumerator.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {
namespace {

struct NoUsb : IUsbEnumerator {
  std::vector<UsbDeviceInfo> Devices() override { return {}; }
};

TimePoint At(int seconds) { return TimePoint(std::chrono::seconds(seconds)); }

bool SameTimeouts(const ReadTimeouts& a, const ReadTimeouts& b) {
  return a.firstByteMs == b.firstByteMs && a.interByteMs == b.interByteMs &&
         a.totalMs == b.totalMs && a.writeMs == b.writeMs && a.connectMs == b.connectMs;
}

// The settings the scope saves: what a test installed before it is there again after it, though
// the inner test replaced every one of them.
TEST(ProcessSettingsScope, PutsBackWhatWasInstalledBeforeIt) {
  ProcessSettingsScope outer;
  TempProgramFolder folder;

  auto prompt = std::make_shared<RecordingPrompt>();
  SetPrompt(prompt);
  std::vector<int> waited;
  SetWaitFunction([&](int ms) { waited.push_back(ms); });
  SetClockFunction([] { return At(1000); });
  ReadTimeouts bounds;
  bounds.firstByteMs = 111;
  bounds.interByteMs = 22;
  bounds.totalMs = 333;
  bounds.writeMs = 444;
  bounds.connectMs = 555;
  SetReadTimeouts(bounds);
  SetDeviceRoot(folder.Program());
  auto usb = std::make_shared<NoUsb>();
  SetUsbEnumerator(usb);
  SetSysParamPath(folder.AppData() + "PrtConfig_SysPm.ini");
  int hookCalls = 0;
  StartUpHooks().ApplyLanguageFont = [&] { ++hookCalls; };
  SetCurrentIdentityCode("outer-code");
  Module().PrinterDefName = "M02";
  Module().ModelNameList = std::make_unique<std::vector<std::string>>(std::vector<std::string>{"M02"});

  {
    ProcessSettingsScope inner;
    // Inside, the module state and the start-up hooks start from their start values.
    EXPECT_EQ(Module().PrinterDefName, "");
    EXPECT_EQ(Module().ModelNameList, nullptr);
    EXPECT_FALSE(StartUpHooks().ApplyLanguageFont);

    SetPrompt(std::make_shared<RecordingPrompt>());
    SetWaitFunction([](int) {});
    SetClockFunction([] { return At(2000); });
    SetReadTimeouts(ReadTimeouts{});
    SetDeviceRoot("/dev/");
    SetUsbEnumerator(nullptr);
    SetSysParamPath("");
    StartUpHooks().ApplyLanguageFont = [] {};
    SetCurrentIdentityCode("inner-code");
    Module().PrinterDefName = "M13";
    Module().ModelNameList = nullptr;
  }

  EXPECT_EQ(&Prompt(), prompt.get());
  Wait(7);
  EXPECT_EQ(waited, std::vector<int>{7});
  EXPECT_EQ(Now(), At(1000));
  EXPECT_TRUE(SameTimeouts(CurrentReadTimeouts(), bounds));
  EXPECT_EQ(DeviceRoot(), folder.Program());
  EXPECT_EQ(UsbEnumerator(), usb);
  EXPECT_EQ(SysParamPath(), folder.AppData() + "PrtConfig_SysPm.ini");
  ASSERT_TRUE(StartUpHooks().ApplyLanguageFont);
  StartUpHooks().ApplyLanguageFont();
  EXPECT_EQ(hookCalls, 1);
  EXPECT_EQ(CurrentIdentityCode(), "outer-code");
  EXPECT_EQ(Module().PrinterDefName, "M02");
  ASSERT_NE(Module().ModelNameList, nullptr);
  EXPECT_EQ(*Module().ModelNameList, std::vector<std::string>{"M02"});
}

// The settings the program cannot report: a test's replacements are gone after the scope, and
// the program's own are in place again.
TEST(ProcessSettingsScope, PutsTheProgramsOwnBackForWhatCannotBeAskedFor) {
  ProcessSettingsScope outer;
  TempProgramFolder folder;
  SetDeviceRoot(folder.Program());
  TempProgramFolder::Write(folder.Program() + "lp0", "");
  TempProgramFolder::Write(folder.Program() + "ttyS77", "");
  TempProgramFolder::Write(folder.Files() + "PrinterTypeList_Label.ini", "[ParameterSet]\nK=,A,\n");
  Module().FilesFolder = folder.Files();
  Module().PrinterTypeListFile = "PrinterTypeList_Label.ini";

  // A loopback listener the host name "localhost" (from the hosts file) leads to.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);

  int fakeWrites = 0;
  int fakeResolves = 0;
  FakeSdk fake;
  {
    ProcessSettingsScope inner;
    Module().FilesFolder = folder.Files();
    Module().PrinterTypeListFile = "PrinterTypeList_Label.ini";
    FdCalls calls;
    calls.write = [&](int, const void*, std::size_t) -> ssize_t { ++fakeWrites; return -1; };
    SetFdCalls(calls);
    SetHostResolver([&](const std::string&, int, std::vector<ResolvedAddress>*) {
      ++fakeResolves;
      return false;
    });
    std::filesystem::create_directories(folder.AppData() + "tty/ttyS77");
    TempProgramFolder::Write(folder.AppData() + "tty/ttyS77/type", "4");
    SetTtyClassFolder(folder.AppData() + "tty");
    ASSERT_EQ(SerialPortNames(), std::vector<std::string>{"COM78:"});
    SetBuiltInGroupSource([](std::string_view) { return std::string(",M02,"); });
    SetCatalogFileRewrite([](const CatalogReadContext&, std::string value) { return value + "B,"; });
    SetLanguageFileRewrite([](const CatalogReadContext&, std::string value) { return value + "L"; });
    ASSERT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "K"), ",A,B,");
    // A library printer created and opened through a test's library.
    SetSdk(SdkFamily::Tspl, &fake);
    ASSERT_EQ(CreateTspl("M30"), 0);
    ASSERT_EQ(OpenTspl("USB"), 0);
    ASSERT_EQ(fake.live, 1);
    MarkReplyOutstanding();  // a getval whose answer did not come
    CreateGlobalObjects({"tarq-utility"});
    ASSERT_NE(TarqVar(), nullptr);
  }

  // The library printer was closed and destroyed through the library that made it.
  EXPECT_EQ(fake.live, 0);
  EXPECT_EQ(fake.calls.back(), "PrinterDestroy");
  EXPECT_EQ(TsplHandle(), nullptr);
  EXPECT_NE(&TsplSdk(), static_cast<IPrinterSdk*>(&fake));
  // No answer counts as outstanding any more: the next test's first request reads nothing first.
  FakeSdk next;
  next.reads = {"late"};
  SetSdk(SdkFamily::Tspl, &next);
  ASSERT_EQ(CreateTspl("M30"), 0);
  EXPECT_EQ(DropLateReply(), 0);
  EXPECT_EQ(next.CountOf("ReadData"), 0);
  ResetPortLayer();
  SetSdk(SdkFamily::Tspl, nullptr);
  EXPECT_EQ(TarqVar(), nullptr);
  EXPECT_EQ(BuiltInGroupText("ModelsWithRfid"), "");
  EXPECT_EQ(ReadCatalog("PrinterTypeList_Label.ini", "ParameterSet", "K"), ",A,");
  EXPECT_EQ(SerialPortNames(), std::vector<std::string>{});  // no ttyS77 in the system's class

  // The system's own write and name lookup.
  auto file = MakeTransport(*ParsePortString("LPT1"));
  ASSERT_EQ(file->Open(), 0);
  const std::uint8_t byte = 'x';
  EXPECT_EQ(file->Write(&byte, 1), 0);
  file->Close();
  EXPECT_EQ(fakeWrites, 0);
  EXPECT_EQ(TempProgramFolder::Read(folder.Program() + "lp0"), "x");
  auto tcp = MakeTransport(*ParsePortString("NET,localhost:" + std::to_string(port)));
  EXPECT_EQ(tcp->Open(), 0);
  tcp->Close();
  EXPECT_EQ(fakeResolves, 0);
  ::close(listener);
}

}  // namespace
}  // namespace tarq::test
