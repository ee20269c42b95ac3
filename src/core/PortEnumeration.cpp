/*
 * Lists the /dev entries named ttyS, ttyUSB, ttyACM or lp followed by digits, turns them into COM
 * and LPT names, keeps those that start with the prefix and sorts them; DevicePathOfPortName maps
 * a listed name back to its device path. For ttyS nodes, the injected predicate, or the kernel's
 * TIOCGSERIAL report, decides which ones are listed.
 */
#include "PortEnumeration.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tarq {

namespace {

bool KernelHasUart(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // When the device is busy or access is denied, it is counted as a real port without asking the
  // kernel.
  if (fd < 0) return errno == EBUSY || errno == EACCES;  // in use or not ours: it exists
  serial_struct info{};
  const bool real = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return real;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Natural order: numbered ports (COM2: before COM10:) first, then named devices.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Names with "-" are the named devices ("COM-ttyUSB0:"), and every one of them sorts after every
  // numbered port.
  const bool namedA = a.find('-') != std::string::npos;
  const bool namedB = b.find('-') != std::string::npos;
  if (namedA != namedB) return namedB;
  auto split = [](const std::string& s) {
    size_t i = s.find_first_of("0123456789");
    if (i == std::string::npos) return std::pair<std::string, long>(s, -1);
    size_t j = s.find_first_not_of("0123456789", i);
    // Splits at the first run of digits: "COM10:" gives ("COM", 10), so COM2: sorts before COM10:.
    return std::pair<std::string, long>(s.substr(0, i), std::stol(s.substr(i, j - i)));
  };
  const auto pa = split(a), pb = split(b);
  // Different stems, such as COM and LPT, fall back to plain string order.
  if (pa.first != pb.first) return a < b;
  if (pa.second != pb.second) return pa.second < pb.second;
  return a < b;
}

}  // namespace

PortEnumerationResult EnumeratePorts(const std::string& prefix, const std::string& devFolder,
                                     const std::function<bool(const std::string& path)>& isRealUart) {
  PortEnumerationResult result;
  DIR* dir = ::opendir(devFolder.c_str());
  if (dir == nullptr) {
    result.Error = std::strerror(errno);
    return result;
  }
  auto real = isRealUart ? isRealUart : KernelHasUart;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string device = entry->d_name;
    std::string name;
    if (device.rfind("ttyS", 0) == 0 && AllDigits(device.substr(4))) {
      if (!real(devFolder + device)) continue;
      // The device number is zero-based and the name one-based: ttyS0 becomes "COM1:".
      name = "COM" + std::to_string(std::stoi(device.substr(4)) + 1) + ":";
    } else if ((device.rfind("ttyUSB", 0) == 0 && AllDigits(device.substr(6))) ||
               (device.rfind("ttyACM", 0) == 0 && AllDigits(device.substr(6)))) {
      name = "COM-" + device + ":";
    } else if (device.rfind("lp", 0) == 0 && AllDigits(device.substr(2))) {
      name = "LPT" + std::to_string(std::stoi(device.substr(2)) + 1) + ":";
    } else {
      continue;
    }
    // The prefix is matched case-sensitively against the built name, so "COM" keeps both "COM1:"
    // and "COM-ttyUSB0:".
    if (name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), NaturalLess);
  result.Ports = std::move(names);
  return result;
}

std::string DevicePathOfPortName(const std::string& name, const std::string& devFolder) {
  std::string bare = name;
  if (!bare.empty() && bare.back() == ':') bare.pop_back();
  // "COM-" is tested before the numbered form; a bare "COM-" fails both tests and gives empty
  // text.
  if (bare.rfind("COM-", 0) == 0 && bare.size() > 4) return devFolder + bare.substr(4);
  if (bare.rfind("COM", 0) == 0 && AllDigits(bare.substr(3))) {
    const int n = std::stoi(bare.substr(3));
    // COM0 and LPT0 give empty text, because there is no device numbered -1.
    return n >= 1 ? devFolder + "ttyS" + std::to_string(n - 1) : std::string();
  }
  if (bare.rfind("LPT", 0) == 0 && AllDigits(bare.substr(3))) {
    const int n = std::stoi(bare.substr(3));
    return n >= 1 ? devFolder + "lp" + std::to_string(n - 1) : std::string();
  }
  return {};
}

}  // namespace tarq
