// User roles and modes: the marker files, debug mode, factory mode, the programmer switch, the
// identity-check names and the permission values.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

inline constexpr std::string_view kProgrammerSwitch = "-EcfkpbAluxuqgajm";
inline constexpr std::string_view kQuestionDebugMode = "Ener DMode?";
inline constexpr std::string_view kQuestionFactoryMode = "Ener Factory Mode?";

// Marker paths (only their existence matters).
std::string DebugMarkerPath();        // system drive + "xx20190807083000/dfile20190807083000.txt"
std::string SecondDebugMarkerPath();  // program folder + "x20191107083000.txt"
std::string RealMarkerPath();         // system drive + "xx20190807083000/dfile20190807083000-Real.txt"

bool HasDebugMarker();
bool HasSecondDebugMarker();
bool HasRealMarker();

// Debug mode: turns on once both debug markers exist; never turns off during a run.
bool IsDebugMode();

// The early start-up (step 3 of the program start-up). args include the program path at 0.
// createFeatureObjects is its last step, filled by the feature objects' module.
void RunEarlyStartUp(const std::vector<std::string>& args);

// Identity-check names for the USB identity check.
struct IdentityCheckNames {
  std::string Folder;  // program folder + "PgmOrCdr/"
  std::string FileName = "UsbVidPidCheck_Res.ini";
  std::string Section = "Section_PgmOrCdr__PrtName_UsbVidPidCheck_Res";
  std::string KeyStr = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Str";
  std::string KeyNo = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__No";
  std::string KeyTime = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Time";
  std::string KeyPrtName = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__PrtName";
  std::string KeyVpid1 = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Vpid1";
  std::string KeyVpid2 = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Vpid2";
};
const IdentityCheckNames& IdentityNames();

// Permission numbers in the order they are asked.
const std::vector<std::string>& PermissionNumbers();
// Asks every permission number of the command library and stores the values in the module
// state, then applies the forced values for the selected printer's base name.
void RefreshPermissions();
// A stored permission value (0 when never asked).
int Permission(std::string_view number);

// Built-in groups that force permission values to 1.
inline constexpr std::string_view kFrontLearnConfirmFlagGroup = "ModelsWithFrontLearnConfirmFlag";
inline constexpr std::string_view kCodePageSettableGroup = "ModelsWithCodePageSetting";

}  // namespace tarq
