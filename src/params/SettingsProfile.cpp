// Settings profiles: writing and reading the profile file, and the rules that decide what a
// profile may carry and where it may be loaded.
#include "params/SettingsProfile.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

#include "core/TextFile.h"

namespace tarq {

namespace {

constexpr std::string_view kProfileSection = "[Profile]";
constexpr std::string_view kSettingsSection = "[Settings]";

// A value or name never carries a line break into the file: it would start a line of its own.
std::string OneLine(std::string_view text) {
  std::string line(text);
  std::replace(line.begin(), line.end(), '\r', ' ');
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

std::string_view FamilyCaption(std::string_view family) {
  if (family == "named") return "named parameters";
  if (family == "numbered") return "numbered keys";
  if (family == "block") return "parameter block";
  return family;
}

bool KnownFamily(std::string_view family) {
  return family == "block" || family == "named" || family == "numbered";
}

std::optional<int> Whole(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

ProfileParse Refused(std::string reason) {
  ProfileParse parse;
  parse.error = std::move(reason);
  return parse;
}

}  // namespace

std::string WriteProfileText(const SettingsProfile& profile) {
  std::string text;
  const auto line = [&text](std::string_view key, std::string_view value) {
    text += key;
    text += '=';
    text += OneLine(value);
    text += '\n';
  };
  text += kProfileSection;
  text += '\n';
  line("Format", std::to_string(profile.format));
  line("Model", profile.model);
  line("Form", profile.form);
  line("Family", profile.family);
  line("Firmware", profile.firmware);
  line("Saved", profile.saved);
  line("Identity", profile.identity ? "1" : "0");
  // The number of settings: a file cut off between two setting lines still reads as a valid
  // profile, and only the count tells it is incomplete.
  line("Count", std::to_string(profile.settings.size()));
  text += kSettingsSection;
  text += '\n';
  for (const ProfileSetting& setting : profile.settings) line(OneLine(setting.name), setting.value);
  return text;
}

ProfileParse ParseProfileText(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (TrimBlanks(text).empty()) return Refused("the file is empty, not a settings profile");
  // Every line the program writes ends with a line break; a file that stops inside a line was
  // cut short.
  const bool lastLineComplete = text.back() == '\n';

  SettingsProfile profile;
  bool formatSeen = false, formSeen = false, familySeen = false;
  std::optional<std::size_t> count;
  enum class Section { None, Profile, Settings } section = Section::None;
  bool settingsSeen = false;
  std::vector<std::string> profileKeys;
  std::unordered_set<std::string> settingNames;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = TrimBlanks(raw);
    const std::string where = "line " + std::to_string(lineNumber);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;

    if (line.front() == '[') {
      if (line == kProfileSection && section == Section::None) {
        section = Section::Profile;
      } else if (line == kSettingsSection && section == Section::Profile) {
        section = Section::Settings;
        settingsSeen = true;
      } else {
        return Refused(where + ": unexpected section " + std::string(line));
      }
      continue;
    }
    if (section == Section::None) {
      return Refused("not a settings profile: the file does not start with [Profile]");
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos && start > text.size()) {
      return Refused("truncated profile: line " + std::to_string(lineNumber) + " is cut short");
    }
    if (eq == std::string_view::npos) {
      return Refused(where + ": \"" + std::string(line) + "\" is not Name=Value");
    }
    const std::string name(TrimBlanks(line.substr(0, eq)));
    // Values keep inner blanks; the blanks around "=" and at the line's ends are layout.
    const std::string value(TrimBlanks(line.substr(eq + 1)));
    if (name.empty()) return Refused(where + ": a value without a name");
    // No setting or profile key has a control character in its name (written back, a line break
    // in it would turn into a blank and could meet another name).
    if (std::any_of(name.begin(), name.end(), [](char c) {
          return static_cast<unsigned char>(c) < 0x20 || c == '\x7F';
        })) {
      return Refused(where + ": the name holds a control character");
    }

    if (section == Section::Settings) {
      // A set of the names seen: a profile of many settings is checked in linear time.
      if (profile.settings.size() == kMaxProfileSettings) {
        return Refused(where + ": more than " + std::to_string(kMaxProfileSettings) +
                       " settings; no settings form has as many");
      }
      if (!settingNames.insert(name).second) {
        return Refused(where + ": the setting " + name + " is given twice");
      }
      profile.settings.push_back({name, value});
      continue;
    }
    if (std::find(profileKeys.begin(), profileKeys.end(), name) != profileKeys.end()) {
      return Refused(where + ": " + name + " is given twice");
    }
    profileKeys.push_back(name);
    if (name == "Format") {
      const std::optional<int> format = Whole(value);
      if (!format || *format < 1) return Refused(where + ": Format " + value + " is not a profile format");
      if (*format > kProfileFormat) {
        return Refused("the profile has format " + value + "; this program reads format " +
                       std::to_string(kProfileFormat) + " and older");
      }
      profile.format = *format;
      formatSeen = true;
    } else if (name == "Model") {
      profile.model = value;
    } else if (name == "Form") {
      profile.form = value;
      formSeen = !value.empty();
    } else if (name == "Family") {
      if (!KnownFamily(value)) {
        return Refused(where + ": Family " + value + " is not block, named or numbered");
      }
      profile.family = value;
      familySeen = true;
    } else if (name == "Firmware") {
      profile.firmware = value;
    } else if (name == "Saved") {
      profile.saved = value;
    } else if (name == "Identity") {
      if (value != "0" && value != "1") return Refused(where + ": Identity must be 0 or 1");
      profile.identity = value == "1";
    } else if (name == "Count") {
      const std::optional<int> n = Whole(value);
      if (!n || *n < 0) return Refused(where + ": Count " + value + " is not a number of settings");
      count = static_cast<std::size_t>(*n);
    } else {
      return Refused(where + ": unknown profile key " + name);
    }
  }

  if (section == Section::None) {
    return Refused("not a settings profile: the file does not start with [Profile]");
  }
  if (!formatSeen) return Refused("damaged profile: Format is missing");
  if (!formSeen) return Refused("damaged profile: Form is missing");
  if (!familySeen) return Refused("damaged profile: Family is missing");
  if (!settingsSeen) return Refused("damaged or truncated profile: the [Settings] section is missing");
  // A program-written file (it has Count) ends with a line break; a hand-written one may not.
  if (!lastLineComplete && count) {
    return Refused("truncated profile: line " + std::to_string(lineNumber) + " is cut short");
  }
  if (count && *count != profile.settings.size()) {
    return Refused("truncated or damaged profile: Count says " + std::to_string(*count) +
                   " settings, the file holds " + std::to_string(profile.settings.size()));
  }
  ProfileParse parse;
  parse.profile = std::move(profile);
  return parse;
}

bool IsIdentitySetting(std::string_view family, std::string_view name) {
  // Every form family names these alike (the numbered-key forms have no address settings, so
  // only the Bluetooth ones ever match there). DHCP, the address mode, is configuration.
  (void)family;
  if (name == "BTName" || name == "BTPWD") return true;
  for (std::string_view prefix : {"IP", "Subnet", "Gateway"}) {
    if (name.size() != prefix.size() + 1 || name.substr(0, prefix.size()) != prefix) continue;
    const char octet = name.back();
    if (octet >= '1' && octet <= '4') return true;
  }
  return false;
}

bool IsSecretSetting(std::string_view name) {
  // The Bluetooth PIN of every family; the Wi-Fi key and passwords, should a form show them.
  if (name == "BTPWD") return true;
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lower.find("password") != std::string::npos || lower.find("pwd") != std::string::npos ||
         lower.find("wlankey") != std::string::npos;
}

bool HoldsSecret(const SettingsProfile& profile) {
  return std::any_of(profile.settings.begin(), profile.settings.end(), [](const ProfileSetting& s) {
    return IsSecretSetting(s.name) && !s.value.empty();
  });
}

std::vector<ProfileSetting> WithoutIdentity(std::string_view family,
                                            const std::vector<ProfileSetting>& settings) {
  std::vector<ProfileSetting> kept;
  for (const ProfileSetting& setting : settings) {
    if (!IsIdentitySetting(family, setting.name)) kept.push_back(setting);
  }
  return kept;
}

std::string ProfileFormMismatch(const SettingsProfile& profile, std::string_view family,
                                std::string_view form) {
  if (profile.family == family && profile.form == form) return {};
  std::string text = "the profile is for form " + profile.form;
  if (profile.family != family) text += " (" + std::string(FamilyCaption(profile.family)) + ")";
  text += ", the printer uses form " + std::string(form);
  if (profile.family != family) text += " (" + std::string(FamilyCaption(family)) + ")";
  return text;
}

std::vector<SettingDifference> CompareSettings(const std::vector<ProfileSetting>& profile,
                                               const std::vector<ProfileSetting>& printer) {
  // Indexes by name (the first of a name counts), so large lists compare in linear time.
  const auto index = [](const std::vector<ProfileSetting>& in) {
    std::unordered_map<std::string_view, const ProfileSetting*> byName;
    byName.reserve(in.size());
    for (const ProfileSetting& s : in) byName.emplace(s.name, &s);
    return byName;
  };
  const auto printerByName = index(printer);
  const auto profileByName = index(profile);
  std::vector<SettingDifference> differences;
  for (const ProfileSetting& setting : profile) {
    const auto held = printerByName.find(setting.name);
    if (held == printerByName.end()) {
      differences.push_back({setting.name, setting.value, std::nullopt});
    } else if (TrimBlanks(held->second->value) != TrimBlanks(setting.value)) {
      differences.push_back({setting.name, setting.value, held->second->value});
    }
  }
  for (const ProfileSetting& setting : printer) {
    if (profileByName.find(setting.name) == profileByName.end()) {
      differences.push_back({setting.name, std::nullopt, setting.value});
    }
  }
  return differences;
}

bool WriteProfileFile(const std::string& path, const std::string& text, bool secret,
                      std::string* reason) {
  return WriteUserFileAtomic(path, text, secret ? 0600 : 0666, reason);
}

}  // namespace tarq
