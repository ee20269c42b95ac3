// Every text the update tool shows, in one place. The tool lies outside the utility's language
// files, so its texts are English.
#pragma once

namespace tarq::fwupdate::text {

// The same words as the application name that the tool's main function sets.
inline constexpr const char* kWindowTitle = "Dfu Update Tool";
inline constexpr const char* kIntro =
    "Writes new firmware to a Tarq printer in update (DFU) mode over USB.";
inline constexpr const char* kDevicesLabel = "Printers in update mode:";
inline constexpr const char* kFileLabel = "Firmware file:";
inline constexpr const char* kRefresh = "Refresh";
inline constexpr const char* kBrowse = "Choose...";
inline constexpr const char* kUpdate = "Update";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kClose = "Close";
// The label sits above the details box, which holds dfu-util's own output, so this text names
// dfu-util rather than the tool.
inline constexpr const char* kDetailsLabel = "Details (the last lines of dfu-util):";
inline constexpr const char* kFileDialogTitle = "Choose the firmware file";
// Qt file-dialog filter syntax: ";;" separates the filters, and the first one, which shows only
// .bin and .dfu files, is the one offered first.
inline constexpr const char* kFileDialogFilter = "Firmware files (*.bin *.dfu);;All files (*)";
// %1: the printer's USB id, %2: its serial number, %3: its USB port path.
inline constexpr const char* kDeviceEntry = "Printer %1  serial %2  (USB port %3)";

// The status texts up to kStopping carry at most one placeholder, %1; none of the result texts
// from kSuccess on has a placeholder.
inline constexpr const char* kSearching = "Looking for printers in update mode...";
inline constexpr const char* kFound = "Choose the firmware file and press Update.";
inline constexpr const char* kStarting = "Starting the update...";
// %1: the phase dfu-util names ("Download", "Erase"), %2: percent.
inline constexpr const char* kErasing = "Erasing the printer's firmware memory... %1 %";
inline constexpr const char* kWriting = "Writing the firmware... %1 %";
inline constexpr const char* kStopping = "Stopping the update...";
inline constexpr const char* kCloseWhileWriting =
    "The firmware is being written. Wait until it is done, or press Cancel first.";

inline constexpr const char* kSuccess =
    "The firmware was written successfully. The printer restarts with the new firmware.";
inline constexpr const char* kNoDevice =
    "No printer in update mode was found. Put the printer into update mode (the utility's "
    "firmware button does this), check that its USB cable is plugged in and that the printer's "
    "udev rules are installed, then press Refresh.";
inline constexpr const char* kPermissionDenied =
    "Permission denied: this user may not open the printer's USB device. Install the printer's "
    "udev rules (or run the tool as a user with access to the device), plug the printer in "
    "again and press Refresh.";
// TARQ_DFU_UTIL here must stay the same name as the environment variable DfuUtilProgram reads, or
// the advice points the user at a variable the tool ignores.
inline constexpr const char* kMissing =
    "dfu-util was not found, so the tool cannot talk to the printer. Install the package "
    "dfu-util (sudo apt-get install dfu-util) or name the program in the environment variable "
    "TARQ_DFU_UTIL.";
inline constexpr const char* kFileUnreadable =
    "The firmware file could not be read. Check the file and choose it again.";
// kFailed, kListFailed and kCancelled end by pointing to the details box or to a new start;
// kFailed and kCancelled both say the printer stays in update mode, so the user knows it can be
// written again.
inline constexpr const char* kFailed =
    "The transfer failed. The printer stays in update mode; check the cable and try again. "
    "The details below show what dfu-util reported.";
inline constexpr const char* kListFailed =
    "dfu-util could not list the USB devices. The details below show what it reported.";
inline constexpr const char* kCancelled =
    "The update was cancelled. The printer stays in update mode; start the update again before "
    "you use it.";

}  // namespace tarq::fwupdate::text
