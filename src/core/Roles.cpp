/*
 * Decides the run's roles and modes: it checks marker files for debug mode, asks the debug and
 * factory questions, scans the command line for the programmer switch, prepares the identity-check
 * names and fills the permission table in the module state. RunEarlyStartUp must run before
 * IdentityNames is used, since until then the names have no folder; Permission only reads what
 * RefreshPermissions stored.
 */
#include "core/Roles.h"

#include <mutex>

#include "core/BuiltInGroups.h"
#include "core/CommandLibrary.h"
#include "core/DebugLog.h"
#include "core/mdlGlobalFTNVar_Mobile.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/PlatformPaths.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

IdentityCheckNames gIdentityNames;

// Declared here so RefreshPermissions can use it; its definition is at the end of the file.
bool InBuiltInGroup(std::string_view group, std::string_view name);

}  // namespace

std::string DebugMarkerPath() {
  return SystemDriveFolder() + std::string(kDebugRootName) + "/dfile20190807083000.txt";
}

std::string SecondDebugMarkerPath() { return ProgramFolderPath() + "x20191107083000.txt"; }

std::string RealMarkerPath() {
  return SystemDriveFolder() + std::string(kDebugRootName) + "/dfile20190807083000-" + "Real.txt";
}

bool HasDebugMarker() { return FileExists(DebugMarkerPath()); }
bool HasSecondDebugMarker() { return FileExists(SecondDebugMarkerPath()); }
bool HasRealMarker() { return FileExists(RealMarkerPath()); }

bool IsDebugMode() {
  // The debug log asks this from every thread that logs (the port, download and emulator
  // threads): the check of the markers and the switch it turns on must not run on two threads at
  // once.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  auto& state = Module();
  // Nothing here clears IsDebug, so once it is on the markers are no longer checked.
  if (!state.IsDebug && HasDebugMarker() && HasSecondDebugMarker()) state.IsDebug = true;
  return state.IsDebug;
}

void RunEarlyStartUp(const std::vector<std::string>& args) {
  auto& state = Module();
  // 1. The two options.
  state.ToolType = ReadToolTypeOption();
  state.OemCo = ReadOptionValue("Option", "OemCo");
  // 2. The log lock.
  if (!LogLockInitialised()) InitLogLock();
  // 3, 4. The two questions. No language is loaded yet, so their caption (the warning title) is
  // still empty.
  if (HasDebugMarker()) {
    // A yes turns debug mode on at once, without the second marker that IsDebugMode needs.
    if (Prompt().Question("", std::string(kQuestionDebugMode))) state.IsDebug = true;
  }
  if (HasDebugMarker()) {
    // Each answer sets the factory byte: OK gives 0, Cancel gives 1; without the debug marker
    // neither field is touched.
    if (Prompt().Question("", std::string(kQuestionFactoryMode))) {
      state.FactoryMode = true;
      state.SetkeyGroupByte = 0;
    } else {
      state.FactoryMode = false;
      state.SetkeyGroupByte = 1;
    }
  }
  // 5. Role switch, anywhere on the command line.
  for (const auto& arg : args) {
    // Only an exact match counts, and args[0], the program path, is checked too.
    if (arg == kProgrammerSwitch) state.ProgrammerSwitch = true;
  }
  // 6. Identity-check names and their folder.
  gIdentityNames = IdentityCheckNames{};
  // The reset restores the default file, section and key names before the folder is set under the
  // writable folder.
  gIdentityNames.Folder = WritableFolder() + "PgmOrCdr/";
  // A folder that cannot be created does not stop start-up; it is only logged once.
  if (!EnsureFolder(gIdentityNames.Folder)) {
    WriteDebugLogOnce("pgmorcdr", "Cannot create the folder " + gIdentityNames.Folder);
  }
}

const IdentityCheckNames& IdentityNames() { return gIdentityNames; }

const std::vector<std::string>& PermissionNumbers() {
  static const std::vector<std::string> numbers = {
      "0102010001", "0102020001", "0101000001", "0302000001", "0121000001", "0121000002",
      "0121000050", "0121000052", "0122000050", "0123000053", "0125000001", "0127000050",
      "0127000051", "0127000053", "0128000050", "0128000051", "0135000001", "0135000051",
      "0135000052", "0140000001", "0142020002", "0142030002", "0142031001", "0142031002",
      "0142031003", "0142031004", "0142031005", "0142031006", "0102090001", "0103130002",
      "0103160002", "0103230002", "0103250002", "0103510001", "0103510004", "0301000001",
      "0303000004", "0304000001", "9902010002", "9999010201", "9999010301", "9999010401"};
  return numbers;
}

void RefreshPermissions() {
  auto& state = Module();
  for (const auto& number : PermissionNumbers()) {
    // Every number is asked again, so values left from an earlier printer are overwritten.
    state.Permissions[number] = CommandLibrary::Instance().GetPermissionByNo(number);
  }
  // The forced values are set after the library's, so they win for models in these groups.
  if (InBuiltInGroup(kFrontLearnConfirmFlagGroup, state.PrinterBasName)) {
    state.Permissions["0302000001"] = 1;
  }
  if (InBuiltInGroup(kCodePageSettableGroup, state.PrinterBasName)) {
    state.Permissions["0142020002"] = 1;
  }
}

int Permission(std::string_view number) {
  const auto& permissions = Module().Permissions;
  auto it = permissions.find(std::string(number));
  return it == permissions.end() ? 0 : it->second;
}

namespace {

bool InBuiltInGroup(std::string_view group, std::string_view name) {
  if (name.empty()) return false;
  // The group text is turned into the comma-delimited form InModelList searches, where a name is
  // found only as ",name,".
  return InModelList(ToModelListText(BuiltInGroupText(group)), name);
}

}  // namespace

}  // namespace tarq
