// The machine's serial and parallel ports, named as the printer entry dialog lists them:
// /dev/ttyS<n> as "COM<n+1>:", other serial devices (ttyUSB*, ttyACM*) as "COM-<device>:",
// /dev/lp<n> as "LPT<n+1>:".
//
// /dev/ttyS<n> nodes exist for every possible on-board port; only those the kernel reports a
// real UART for are listed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarq {

struct PortEnumerationResult {
  std::vector<std::string> Ports;   // sorted naturally (COM2: before COM10:)
  std::string Error;                // the platform's error text when the folder cannot be read
};

// Enumerates the ports whose listed names begin with the prefix ("COM" or "LPT", case-sensitive).
// devFolder is "/dev/" normally; isRealUart decides for ttyS nodes (default: asks the kernel).
PortEnumerationResult EnumeratePorts(const std::string& prefix, const std::string& devFolder = "/dev/",
                                     const std::function<bool(const std::string& path)>& isRealUart = {});

// The device path of a listed port name ("COM1:" → /dev/ttyS0, "COM-ttyUSB0:" → /dev/ttyUSB0,
// "LPT1:" → /dev/lp0); empty when the name is not one of these forms.
std::string DevicePathOfPortName(const std::string& name, const std::string& devFolder = "/dev/");

}  // namespace tarq
