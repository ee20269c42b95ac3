// Settings profiles as tarq-cli's params load / diff and the windows' Load read them. Properties:
// parsing ends in time linear in the input; an accepted profile holds each setting once and at
// most kMaxProfileSettings of them; what is accepted is written to a text that reads back as a
// profile written again byte for byte; the comparison with itself finds no difference.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "params/SettingsProfile.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ProfileParse parse = ParseProfileText(text);
  if (!parse.profile) {
    FUZZ_CHECK(!parse.error.empty());
    return 0;
  }
  const SettingsProfile& profile = *parse.profile;
  FUZZ_CHECK(profile.settings.size() <= kMaxProfileSettings);
  std::set<std::string> names;
  for (const ProfileSetting& setting : profile.settings) {
    FUZZ_CHECK(!setting.name.empty());
    FUZZ_CHECK(names.insert(setting.name).second);
  }
  FUZZ_CHECK(CompareSettings(profile.settings, profile.settings).empty());
  // The writer keeps a line break inside a value from starting a line of its own (it becomes a
  // blank), so what it writes reads back as a profile that it writes again byte for byte.
  const std::string written = WriteProfileText(profile);
  const ProfileParse again = ParseProfileText(written);
  FUZZ_CHECK(again.profile.has_value());
  FUZZ_CHECK(again.profile->settings.size() == profile.settings.size());
  FUZZ_CHECK(again.profile->family == profile.family);
  FUZZ_CHECK(WriteProfileText(*again.profile) == written);
  return 0;
}
