// A settings profile: one printer's parameter settings saved as a readable, versioned text file,
// so they can be compared with a printer or applied to other printers of the same form.
//
// The file is INI text in UTF-8:
//
//   [Profile]
//   Format=1
//   Model=M04
//   Form=M02_Deruvuz
//   Family=block                 block | named | numbered
//   Firmware=V 1.3.0             as the printer gave it when the profile was saved (may be empty)
//   Saved=2026-12-14T13:55:00Z
//   Identity=0                   1 when the identity settings were saved as well
//   Count=12                     the number of setting lines (optional; tells a cut file)
//   [Settings]
//   Density=3
//   PrintType=Thermal transfer
//   ...
//
// Setting names are the documented ones of "tarq-cli params" (the control name without its kind
// prefix); values are what the form shows, with item texts always in English so that a profile
// reads the same whatever the interface language of the machine that saved or loads it.
// Identity settings (network address octets, Bluetooth name and PIN) identify one printer: they
// are left out of a profile unless asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

inline constexpr int kProfileFormat = 1;
// No settings form has more settings than this; a profile that holds more is refused whole, so a
// huge file costs one bounded read and no further work.
inline constexpr std::size_t kMaxProfileSettings = 1000;

// The language of item texts in a profile (English).
inline constexpr std::string_view kProfileLanguageId = "1033";

struct ProfileSetting {
  std::string name;
  std::string value;
  bool operator==(const ProfileSetting&) const = default;
};

struct SettingsProfile {
  int format = kProfileFormat;
  std::string model;
  std::string form;    // form name without "T_frmParaSet_"
  std::string family;  // "block", "named" or "numbered"
  std::string firmware;
  std::string saved;   // UTC time of saving, ISO 8601
  bool identity = false;
  std::vector<ProfileSetting> settings;  // in the form's order
};

// The file text of a profile.
std::string WriteProfileText(const SettingsProfile& profile);

struct ProfileParse {
  std::optional<SettingsProfile> profile;
  std::string error;  // English; names the line or key at fault; empty when parsed
};

// Parses a profile file's text. Refuses (with the reason) a text that is not a profile, a format
// newer than this program reads, a missing Form or Family, a setting line without "=", a name
// given twice, and a damaged or truncated file (no [Settings] section, a line cut short, fewer
// settings than Count says).
ProfileParse ParseProfileText(std::string_view text);

// True for the settings that identify one printer rather than configure it.
bool IsIdentitySetting(std::string_view family, std::string_view name);

// True for the settings whose value is a secret (the Bluetooth PIN, a Wi-Fi key or password): a
// profile holding one is written readable by its owner only.
bool IsSecretSetting(std::string_view name);
bool HoldsSecret(const SettingsProfile& profile);

// Saves a profile's text to path whole or not at all (a temporary file beside it, synced, renamed
// into place), only over a regular file or none. A profile that holds a secret is readable by
// its owner only (0600) from its first byte on; any other follows the umask (0666 less it).
// False with *reason the system's text (or why the path was refused) when it was not saved.
bool WriteProfileFile(const std::string& path, const std::string& text, bool secret,
                      std::string* reason);

// Settings without the identity settings (order kept).
std::vector<ProfileSetting> WithoutIdentity(std::string_view family,
                                            const std::vector<ProfileSetting>& settings);

// Why a profile cannot be loaded into the given form ("the profile is for form M13, the printer
// uses form M02_Deruvuz"); empty when it can.
std::string ProfileFormMismatch(const SettingsProfile& profile, std::string_view family,
                                std::string_view form);

struct SettingDifference {
  std::string name;
  std::optional<std::string> profileValue;  // nullopt: the profile does not name it
  std::optional<std::string> printerValue;  // nullopt: the printer's form does not show it
};

// Field by field, in the profile's order and then the printer's extra fields; empty when equal.
// Values compare exactly once blanks at either end are trimmed.
std::vector<SettingDifference> CompareSettings(const std::vector<ProfileSetting>& profile,
                                               const std::vector<ProfileSetting>& printer);

}  // namespace tarq
