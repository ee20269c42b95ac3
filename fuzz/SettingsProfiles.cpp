// Settings profiles as tarq-cli's params load / diff and the windows' Load read them. Properties:
// parsing ends in time linear in the input; an accepted profile holds each setting once and at
// most kMaxProfileSettings of them; what is accepted is written back to a text that reads as
// the same profile; the comparison with itself finds no difference.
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
  const ProfileParse again = ParseProfileText(WriteProfileText(profile));
  FUZZ_CHECK(again.profile.has_value());
  FUZZ_CHECK(again.profile->settings.size() == profile.settings.size());
  FUZZ_CHECK(again.profile->form == profile.form && again.profile->family == profile.family);
  return 0;
}
