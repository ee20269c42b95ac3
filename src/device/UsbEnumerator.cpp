/*
 * Lists the attached USB devices through libudev and keeps the process-wide enumerator that
 * callers get and tests swap. Devices() runs three scans over one udev context. USB devices give
 * the identity fields, printer-class interfaces mark their parent device, and usbmisc "lp" nodes
 * give the parent its device file. The later two scans find the parent by its sysfs path in a map
 * the first scan fills, so the scans must run in this order. A mutex guards the shared enumerator
 * pointer, which is created on first request.
 */
#include "device/UsbEnumerator.h"

#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace tarq {

namespace {

std::mutex gEnumeratorMutex;
std::shared_ptr<IUsbEnumerator> gEnumerator;

// A null attribute gives an empty string, so "vendor or product missing" is tested as empty below;
// letters are upper-cased byte by byte, so "0abc" becomes "0ABC".
std::string Upper(const char* text) {
  std::string value = text ? text : "";
  for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return value;
}

std::string Attribute(udev_device* device, const char* name) {
  const char* value = udev_device_get_sysattr_value(device, name);
  return value ? value : "";
}

}  // namespace

std::string UsbIdentityText(const UsbDeviceInfo& device) {
  std::string text = "USB\\VID_" + device.vendorId + "&PID_" + device.productId;
  if (!device.serial.empty()) text += "\\" + device.serial;
  return text;
}

std::vector<UsbDeviceInfo> UdevEnumerator::Devices() {
  std::vector<UsbDeviceInfo> devices;
  udev* context = udev_new();
  if (!context) return devices;

  // The key is the syspath string, and std::map sorts keys lexicographically, which gives the
  // stable order Devices() promises.
  std::map<std::string, UsbDeviceInfo> bySysPath;  // ordered: a stable order by bus path
  auto enumerate = [&](const char* subsystem, const char* devtype, auto&& visit) {
    udev_enumerate* enumeration = udev_enumerate_new(context);
    if (!enumeration) return;
    udev_enumerate_add_match_subsystem(enumeration, subsystem);
    if (devtype) udev_enumerate_add_match_property(enumeration, "DEVTYPE", devtype);
    udev_enumerate_scan_devices(enumeration);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration)) {
      // Each device is released right after its visit; the visitors copy everything they keep into
      // std::string first.
      udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
      if (!device) continue;
      visit(device);
      udev_device_unref(device);
    }
    udev_enumerate_unref(enumeration);
  };

  enumerate("usb", "usb_device", [&](udev_device* device) {
    UsbDeviceInfo info;
    info.vendorId = Upper(udev_device_get_sysattr_value(device, "idVendor"));
    info.productId = Upper(udev_device_get_sysattr_value(device, "idProduct"));
    info.serial = Attribute(device, "serial");
    // A device lacking either ID is never entered, so the interface and node scans cannot mark it
    // either.
    if (info.vendorId.empty() || info.productId.empty()) return;
    bySysPath[udev_device_get_syspath(device)] = info;
  });
  enumerate("usb", "usb_interface", [&](udev_device* interface) {
    // The attribute is compared as the text "07"; any other form of the class number is not
    // matched.
    if (Attribute(interface, "bInterfaceClass") != "07") return;
    // The parent returned here belongs to the child device in libudev, which is why it is not
    // unref'd.
    udev_device* parent =
        udev_device_get_parent_with_subsystem_devtype(interface, "usb", "usb_device");
    if (!parent) return;
    auto found = bySysPath.find(udev_device_get_syspath(parent));
    if (found != bySysPath.end()) found->second.printerClass = true;
  });
  enumerate("usbmisc", nullptr, [&](udev_device* node) {
    const char* devnode = udev_device_get_devnode(node);
    const char* sysname = udev_device_get_sysname(node);
    // Only nodes with a device file and a name starting with "lp" are taken; a parent not found in
    // the map is ignored.
    if (!devnode || !sysname || std::string_view(sysname).substr(0, 2) != "lp") return;
    udev_device* parent = udev_device_get_parent_with_subsystem_devtype(node, "usb", "usb_device");
    if (!parent) return;
    auto found = bySysPath.find(udev_device_get_syspath(parent));
    if (found != bySysPath.end()) found->second.printerNode = devnode;
  });
  udev_unref(context);

  // Moving the entries out in key order keeps the sysfs-path order in the result.
  for (auto& [path, info] : bySysPath) devices.push_back(std::move(info));
  return devices;
}

std::shared_ptr<IUsbEnumerator> UsbEnumerator() {
  std::lock_guard lock(gEnumeratorMutex);
  // A null pointer, whether none was ever installed or SetUsbEnumerator was given null, is
  // replaced by a fresh udev enumerator here. That is how null restores udev.
  if (!gEnumerator) gEnumerator = std::make_shared<UdevEnumerator>();
  return gEnumerator;
}

std::shared_ptr<IUsbEnumerator> SetUsbEnumerator(std::shared_ptr<IUsbEnumerator> enumerator) {
  std::lock_guard lock(gEnumeratorMutex);
  // The previous enumerator is handed back so a test can put it back when done.
  auto previous = std::move(gEnumerator);
  gEnumerator = std::move(enumerator);
  return previous;
}

}  // namespace tarq
