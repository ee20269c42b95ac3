// The update package walk on arbitrary file bytes: the sections it reports lie one after the
// other inside the file, a walk without error covers the file exactly, and an error names the
// section after the last one kept. The BIN method's acknowledgement check rides along.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "download/FirmwareUpdate.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const PackageWalk walk = WalkUpdatePackage(file);

  std::size_t offset = 0;
  for (const PackageSection& section : walk.sections) {
    FUZZ_CHECK(section.headerOffset == offset);
    FUZZ_CHECK(section.headerOffset + kPackageHeaderSize + section.length <= file.size());
    FUZZ_CHECK(section.name.size() <= 32 && section.version.size() <= 32);
    FUZZ_CHECK(section.type >= 0 && section.type <= 255);
    offset += kPackageHeaderSize + section.length;
  }
  if (walk.error) {
    FUZZ_CHECK(!walk.error->empty());
    if (!file.empty()) FUZZ_CHECK(walk.failedSection == static_cast<int>(walk.sections.size()));
  } else {
    FUZZ_CHECK(!walk.sections.empty());
    FUZZ_CHECK(offset == file.size());
    FUZZ_CHECK(walk.failedSection == -1);
  }
  FUZZ_CHECK(walk.Steps() >= static_cast<int>(walk.sections.size()));

  const bool accepted = OtaAckAccepted(file);
  if (accepted) FUZZ_CHECK(file.size() == kOtaAckSize && file[7] == '\0');
  (void)PackageStatusKey(size > 0 ? data[0] : 0);
  return 0;
}
