/*
 * Checks the attached USB devices against a printer name's identity rules and records the outcome
 * in that printer's result INI file. CheckUsbIdentity reads each device's text through
 * UsbIdentityTextOf and passes it to MatchDevice, which tries the fixed rules in order, then the
 * feature matcher. The matched code also becomes the current identity code. CheckManualIdentity
 * and DisplayIdentityCodes only forward to optional callbacks, and give empty results when those
 * are unset.
 */
#include "device/mdlUsbIdentity.h"

#include <cstdint>
#include <filesystem>

#include "core/IniFile.h"
#include "core/PlatformPaths.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "device/PrinterSdk.h"

namespace tarq {

namespace {


// An empty identity code never applies, because finding an empty string returns 0 and would match
// every identity text.
bool Applies(const UsbIdentityRule& rule, const std::string& name, const std::string& identity) {
  return !rule.identityCode.empty() && InModelList(rule.group, name) &&
         identity.find(rule.identityCode) != std::string::npos;
}

// str is the text written under KeyStr, and takesBaseName says whether the caller adopts
// match.baseName.
struct Outcome {
  bool matched = false;
  bool takesBaseName = false;
  UsbIdentityMatch match;
  std::string str;
};

Outcome MatchDevice(const std::string& name, const std::string& identity, bool last,
                    const IdentityRuleSet& rules) {
  Outcome outcome;
  // withName appends the base name to str, and baseName sets takesBaseName, which is false only
  // for rule3.
  auto take = [&](const UsbIdentityRule& rule, bool withName, bool baseName) {
    outcome.matched = true;
    outcome.takesBaseName = baseName;
    outcome.match = {rule.baseName, rule.identityCode};
    outcome.str = rule.identityCode;
    if (withName) outcome.str += " ,PrtName:" + rule.baseName;
  };
  // The first rule that applies wins, so a text containing both rule1's and rule2's codes counts
  // as rule1.
  if (Applies(rules.rule1, name, identity)) {
    take(rules.rule1, true, true);
  } else if (Applies(rules.rule2, name, identity)) {
    take(rules.rule2, true, true);
  } else if (Applies(rules.rule3, name, identity)) {
    take(rules.rule3, false, false);
  } else if (Applies(rules.rule4, name, identity)) {
    take(rules.rule4, false, true);
  } else if (InModelList(rules.rule5Group, name) &&
             (Applies(rules.rule5A, name, identity) || Applies(rules.rule5B1, name, identity) ||
              Applies(rules.rule5B2, name, identity))) {
    if (Applies(rules.rule5A, name, identity)) {
      take(rules.rule5A, false, true);
    } else if (Applies(rules.rule5B1, name, identity)) {
      take(rules.rule5B1, false, true);
    } else {
      take(rules.rule5B2, false, true);
    }
  } else if (rules.featureMatch) {
    if (auto match = rules.featureMatch(name, identity, last)) {
      outcome.matched = true;
      outcome.takesBaseName = true;
      outcome.match = *match;
      outcome.str = match->identityCode;
    }
  }
  return outcome;
}

}  // namespace


std::string IdentityResultPath(const std::string& name) {
  std::string folderName = name;
  for (char& c : folderName) {
    if (c == '/') c = '_';
  }
  // An empty name, "." or ".." would address PgmOrCdr itself or its parent; "_" keeps the file in
  // a subfolder, so "" gives PgmOrCdr/_/.
  if (folderName.empty() || folderName == "." || folderName == "..") folderName = "_";
  std::string folder = WritableFolder();
  folder.append("PgmOrCdr/").append(folderName).append("/");
  EnsureFolder(folder);
  return folder + IdentityNames().FileName;
}

std::string UsbIdentityTextOf(int index) {
  char16_t text[255] = {};
  std::uint8_t bytes[255] = {};
  int count = 0;
  // On a nonzero SDK return the identity is empty, which no fixed rule can match.
  if (DevInfo_UsbDevInfo_VidPid(index, text, &count, bytes, 0, 255) != 0) return {};
  std::string identity;
  // Only nonzero bytes are kept, and count is capped at the buffer's 255.
  for (int i = 0; i < count && i < 255; ++i) {
    if (bytes[i] != 0) identity += static_cast<char>(bytes[i]);
  }
  return identity;
}

IdentityCheckResult CheckUsbIdentity(const std::string& name, const IdentityRuleSet& rules) {
  IdentityCheckResult result;
  // Models outside needsCheckGroup get the default ok result, and no file is written.
  if (!InModelList(rules.needsCheckGroup, name)) return result;

  const IdentityCheckNames& keys = IdentityNames();
  const std::string file = IdentityResultPath(name);
  const int devices = DevInfo_UsbDevCount();
  bool matched = false;
  // The loop stops at the first matching device, so only that device's outcome is written.
  for (int index = 0; index < devices && !matched; ++index) {
    const std::string identity = UsbIdentityTextOf(index);
    const Outcome outcome = MatchDevice(name, identity, index == devices - 1, rules);
    if (!outcome.matched) continue;
    matched = true;
    // A rule3 match leaves found false but still counts as matched and writes KeyNo "1".
    if (outcome.takesBaseName) {
      result.found = true;
      result.baseName = outcome.match.baseName;
    }
    SetCurrentIdentityCode(outcome.match.identityCode);
    IniWrite(file, keys.Section, keys.KeyStr, outcome.str);
    IniWrite(file, keys.Section, keys.KeyNo, "1");
  }
  if (!matched) {
    result.ok = false;
    result.message = LookupText(rules.mismatchTextKey);
    IniWrite(file, keys.Section, keys.KeyStr, kIdentityMismatchStr);
    IniWrite(file, keys.Section, keys.KeyNo, "0");
  }
  IniWrite(file, keys.Section, keys.KeyPrtName, name);
  // rule1's and rule2's codes are recorded whenever the name is in their group, whichever rule
  // matched.
  if (InModelList(rules.rule1.group, name)) {
    IniWrite(file, keys.Section, keys.KeyVpid1,
             rules.rule1.identityCode + " ,PrtName:" + rules.rule1.baseName);
  }
  if (InModelList(rules.rule2.group, name)) {
    IniWrite(file, keys.Section, keys.KeyVpid2,
             rules.rule2.identityCode + " ,PrtName:" + rules.rule2.baseName);
  }
  IniWrite(file, keys.Section, keys.KeyTime, FormatTime(Now(), "yyyy-mm-dd hh:nn:ss-zzz"));
  return result;
}

std::optional<UsbIdentityMatch> CheckManualIdentity(const std::string& name,
                                                 const std::string& identityText,
                                                 const IdentityRuleSet& rules) {
  if (!rules.secondLevelMatch) return std::nullopt;
  return rules.secondLevelMatch(name, identityText);
}

std::string DisplayIdentityCodes(const std::string& name, const IdentityRuleSet& rules) {
  return rules.displayIdentities ? rules.displayIdentities(name) : std::string();
}

}  // namespace tarq
