// The serial and parallel ports of this machine, named as the printer entry dialog lists them:
//   /dev/ttyS<n>                   "COM<n+1>:"  (only when the kernel found a UART there)
//   /dev/ttyUSB*, /dev/ttyACM*,    "COM-<device>:"  (for example "COM-ttyUSB0:")
//   /dev/ttyAMA* (board UARTs), /dev/rfcomm* (Bluetooth serial)
//   /dev/lp<n>                     "LPT<n+1>:"
// Device files are looked up under DeviceRoot() (Transport.h); the UART test reads
// <tty class folder><name>/type (default "/sys/class/tty/"), where "0" means no UART.
#pragma once

#include <string>
#include <vector>

namespace tarq {

std::vector<std::string> SerialPortNames();
std::vector<std::string> ParallelPortNames();

// Folder of the tty class in sysfs (with a trailing "/"); tests point it elsewhere.
void SetTtyClassFolder(std::string folder);

}  // namespace tarq
