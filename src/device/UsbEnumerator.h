// The attached USB devices and their identities, read from udev behind a small interface that
// tests replace.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarq {

struct UsbDeviceInfo {
  std::string vendorId;     // four hexadecimal digits, upper case
  std::string productId;    // four hexadecimal digits, upper case
  std::string serial;       // may be empty
  bool printerClass = false;  // one of its interfaces has USB class 07 (printer)
  std::string printerNode;    // its usblp device file (/dev/usb/lpN) when bound, else empty
};

// "USB\VID_hhhh&PID_hhhh", followed by "\" and the serial number when there is one.
std::string UsbIdentityText(const UsbDeviceInfo& device);

class IUsbEnumerator {
 public:
  virtual ~IUsbEnumerator() = default;
  // The attached USB devices in a stable order (by bus path).
  virtual std::vector<UsbDeviceInfo> Devices() = 0;
};

// udev's view of the system.
class UdevEnumerator : public IUsbEnumerator {
 public:
  std::vector<UsbDeviceInfo> Devices() override;
};

// The installed enumerator (udev unless a test installed another); never null.
std::shared_ptr<IUsbEnumerator> UsbEnumerator();
// Installs an enumerator; null restores udev. Returns the previous one.
std::shared_ptr<IUsbEnumerator> SetUsbEnumerator(std::shared_ptr<IUsbEnumerator> enumerator);

}  // namespace tarq
