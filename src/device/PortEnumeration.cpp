/*
 * Lists the serial and parallel device files found under DeviceRoot() and turns them into the port
 * names the rest of the program uses. DeviceNames reads the folder, NumberAfter sorts names into
 * kinds by prefix and number, and for built-in ttyS ports HasUart reads the sysfs type file. The
 * sysfs folder is the only shared state, and gMutex guards it.
 */
#include "device/PortEnumeration.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "device/Transport.h"

namespace tarq {

namespace {

// Guards gTtyClassFolder. Readers take a copy under the lock, so SetTtyClassFolder on another
// thread never changes the string while a path is being built.
std::mutex gMutex;
std::string gTtyClassFolder = "/sys/class/tty/";

std::string TtyClassFolder() {
  std::lock_guard lock(gMutex);
  return gTtyClassFolder;
}

// The number after a prefix ("ttyS12" → 12), or -1.
int NumberAfter(const std::string& name, const std::string& prefix) {
  // There must be at least one character after the prefix. A trailing non-digit gives -1 ("ttyS1a"
  // → -1), and a signed value such as "ttyS-5" comes back negative, which callers reject with
  // their n >= 0 test.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  int value = -1;
  const char* begin = name.data() + prefix.size();
  const char* end = name.data() + name.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return (ec == std::errc() && ptr == end) ? value : -1;
}

bool HasUart(const std::string& name) {
  std::ifstream in(TtyClassFolder() + name + "/type");
  std::string type;
  // A type file that is missing, unreadable or empty counts as having no UART.
  if (!(in >> type)) return false;
  return type != "0";
}

std::vector<std::string> DeviceNames() {
  std::vector<std::string> names;
  std::error_code ec;
  // The error_code overload makes a missing or unreadable root produce an empty list instead of
  // throwing.
  for (const auto& entry : std::filesystem::directory_iterator(DeviceRoot(), ec)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace

void SetTtyClassFolder(std::string folder) {
  std::lock_guard lock(gMutex);
  // An empty folder resets to the default. The trailing '/' is appended because HasUart builds the
  // path by plain concatenation.
  if (folder.empty()) folder = "/sys/class/tty/";
  if (folder.back() != '/') folder += '/';
  gTtyClassFolder = std::move(folder);
}

std::vector<std::string> SerialPortNames() {
  std::vector<int> builtIn;
  std::vector<std::string> others;
  for (const std::string& name : DeviceNames()) {
    const int n = NumberAfter(name, "ttyS");
    // Any valid ttyS name is handled only here, so one without a UART is dropped rather than
    // listed under others.
    if (n >= 0) {
      if (HasUart(name)) builtIn.push_back(n);
    } else if (NumberAfter(name, "ttyUSB") >= 0 || NumberAfter(name, "ttyACM") >= 0 ||
               NumberAfter(name, "ttyAMA") >= 0 || NumberAfter(name, "rfcomm") >= 0) {
      others.push_back(name);
    }
  }
  std::sort(builtIn.begin(), builtIn.end());
  // Shorter names come first, so "ttyUSB2" sorts before "ttyUSB10"; plain string order would put
  // "ttyUSB10" first.
  std::sort(others.begin(), others.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  std::vector<std::string> ports;
  // Numbers are sorted as integers, so ttyS2 comes before ttyS10. The name is one-based: ttyS0
  // becomes "COM1:".
  for (int n : builtIn) ports.push_back("COM" + std::to_string(n + 1) + ":");
  for (const std::string& name : others) ports.push_back("COM-" + name + ":");
  return ports;
}

std::vector<std::string> ParallelPortNames() {
  std::vector<int> numbers;
  for (const std::string& name : DeviceNames()) {
    const int n = NumberAfter(name, "lp");
    if (n >= 0) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> ports;
  for (int n : numbers) ports.push_back("LPT" + std::to_string(n + 1) + ":");
  return ports;
}

}  // namespace tarq
