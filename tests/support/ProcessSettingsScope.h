// One scope for the process-wide settings a test changes: it notes them when it is made and puts
// them back when it ends, so no test leaves a recording prompt, a fast wait, short read bounds, a
// fake library or a held port behind for the next one.
//
// Make it before a test changes anything (a fixture member, or the first line of a test), and let
// it end while whatever the installed settings point at still lives (a fake library, a counter
// the wait function fills): a fixture declares it after such members.
//
// Restored to what they were: the installed prompt, the wait function and the clock, the read
// bounds, the device root, the USB enumerator, the system settings path, the start-up hooks and
// the identity code of the current printer. Module() and the start-up hooks start from their
// start values inside the scope and get their earlier state back at the end. Reset to the program's own at the end (the
// program has no way to ask for the installed one): the printer libraries of the three families,
// the file-descriptor calls and host resolver of the transports, the tty class folder, the
// built-in group source, the catalog and language file rewrites. The port layer is reset at both
// ends (every library printer closed and destroyed while the libraries that made it are still
// installed, no reply marked outstanding), and the settings objects a test created inside the
// scope are freed.
#pragma once

#include <memory>
#include <string>

#include "core/mdlGlobalVar.h"
#include "core/StartUp.h"
#include "core/WaitClock.h"
#include "device/Transport.h"

namespace tarq {
class IPrompt;
class IUsbEnumerator;
}  // namespace tarq

namespace tarq::test {

class ProcessSettingsScope {
 public:
  ProcessSettingsScope();
  ~ProcessSettingsScope();
  ProcessSettingsScope(const ProcessSettingsScope&) = delete;
  ProcessSettingsScope& operator=(const ProcessSettingsScope&) = delete;

 private:
  std::shared_ptr<IPrompt> prompt_;
  WaitFunction wait_;
  ClockFunction clock_;
  ReadTimeouts timeouts_;
  std::string deviceRoot_;
  std::shared_ptr<IUsbEnumerator> usbEnumerator_;
  std::string sysParamPath_;
  StartUpHookTable hooks_;
  std::string identityCode_;
  ModuleState module_;
  bool hadSettingsObjects_ = false;
};

}  // namespace tarq::test
