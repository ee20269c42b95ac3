#include "ProcessSettingsScope.h"

#include <utility>

#include "catalog/mdlFtnA_Base.h"
#include "core/BuiltInGroups.h"
#include "core/GlobalObjects.h"
#include "core/mdlConstLangVar.h"
#include "core/mdlTarqVar.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "device/mdlDevBasePrt.h"
#include "device/PortEnumeration.h"
#include "device/PrinterSdk.h"
#include "device/UsbEnumerator.h"

namespace tarq::test {

namespace {

constexpr const char* kTtyClassFolder = "/sys/class/tty/";

void UseRealLibraries() {
  for (SdkFamily family : {SdkFamily::Tspl, SdkFamily::Esc, SdkFamily::Cpcl}) SetSdk(family, nullptr);
}

// ResetPortLayer keeps the mark of a getval / getkey answer still outstanding, so the next test's
// first request would read and drop whatever its printer sends first. A close clears the mark
// (with every library printer already destroyed it touches no library).
void CleanPortLayer() {
  ResetPortLayer();
  CloseTspl();
}

}  // namespace

ProcessSettingsScope::ProcessSettingsScope() {
  // The setters hand back what was installed; put it straight back.
  prompt_ = SetPrompt(nullptr);
  SetPrompt(prompt_);
  wait_ = SetWaitFunction(nullptr);
  SetWaitFunction(wait_);
  clock_ = SetClockFunction(nullptr);
  SetClockFunction(clock_);
  usbEnumerator_ = SetUsbEnumerator(nullptr);
  SetUsbEnumerator(usbEnumerator_);

  timeouts_ = CurrentReadTimeouts();
  deviceRoot_ = DeviceRoot();
  sysParamPath_ = SysParamPath();
  hooks_ = StartUpHooks();
  ResetStartUpHooks();
  identityCode_ = CurrentIdentityCode();
  module_ = std::move(Module());
  ResetModuleState();
  hadSettingsObjects_ = ConstVar() != nullptr || GlobalVar() != nullptr ||
                        ConstLangV() != nullptr || TarqVar() != nullptr;
  CleanPortLayer();
}

ProcessSettingsScope::~ProcessSettingsScope() {
  // The library printers go first, through the libraries that created them.
  ResetPortLayer();
  UseRealLibraries();
  CleanPortLayer();
  if (!hadSettingsObjects_) FreeGlobalObjects();

  SetFdCalls({});
  SetHostResolver({});
  SetTtyClassFolder(kTtyClassFolder);
  SetBuiltInGroupSource(nullptr);
  SetLanguageFileRewrite(nullptr);
  SetCatalogFileRewrite(nullptr);

  Module() = std::move(module_);
  SetCurrentIdentityCode(identityCode_);
  StartUpHooks() = hooks_;
  SetSysParamPath(sysParamPath_);
  SetUsbEnumerator(usbEnumerator_);
  SetDeviceRoot(deviceRoot_);
  SetReadTimeouts(timeouts_);
  SetClockFunction(clock_);
  SetWaitFunction(wait_);
  SetPrompt(prompt_);
}

}  // namespace tarq::test
