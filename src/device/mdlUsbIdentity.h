// The USB identity check: which hardware generation of a model is attached, recognised from the
// identity texts of the attached USB devices, with its outcome left in a per-printer result file
// ("PgmOrCdr/<name>/UsbVidPidCheck_Res.ini" in the program folder, or in the user data folder
// when the program folder is read-only).
//
// The rule data (model groups, identity codes, base names) and the feature object's matching
// belong to the catalog; they come in as an IdentityRuleSet so this module needs nothing above
// the device layer.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "catalog/mdlFtnA_Base.h"

namespace tarq {

// One recognition rule: a model group (listed names), the identity code the identity text must
// contain, and the base model name it gives.
struct UsbIdentityRule {
  std::string group;         // comma-separated listed names, ",A,B," form
  std::string identityCode;  // "VID_hhhh&PID_hhhh"
  std::string baseName;
};

struct UsbIdentityMatch {
  std::string baseName;
  std::string identityCode;
};

struct IdentityRuleSet {
  std::string needsCheckGroup;  // the models that need the check
  UsbIdentityRule rule1;           // first generation (Str gets " ,PrtName:" + name)
  UsbIdentityRule rule2;           // second generation (likewise)
  UsbIdentityRule rule3;           // records the identity code only; the base name stays
  UsbIdentityRule rule4;
  std::string rule5Group;       // rule group 5 and its sub-groups
  UsbIdentityRule rule5A;          // sub-group A, predicate A
  UsbIdentityRule rule5B1;         // sub-group B, predicate B1
  UsbIdentityRule rule5B2;         // sub-group B (same group), predicate B2
  // The feature object's MatchIdentity(listed name, identity text, last device).
  std::function<std::optional<UsbIdentityMatch>(const std::string&, const std::string&, bool)>
      featureMatch;
  // The feature object's MatchSecondLevel and DisplayIdentities.
  std::function<std::optional<UsbIdentityMatch>(const std::string&, const std::string&)>
      secondLevelMatch;
  std::function<std::string(const std::string&)> displayIdentities;
  // Language key of the message shown when no device matches.
  std::string mismatchTextKey = "_Err_PrinterIdentity";
};

struct IdentityCheckResult {
  bool ok = true;      // no check needed, or a device matched
  bool found = false;  // a base name was taken
  std::string baseName;
  std::string message;
};

inline constexpr const char* kIdentityMismatchStr = "ERROR:PVID does not match this Printer! ";

// The identity texts of the attached devices (DevInfo_UsbDevInfo_VidPid, zero bytes dropped).
std::string UsbIdentityTextOf(int index);

IdentityCheckResult CheckUsbIdentity(const std::string& name, const IdentityRuleSet& rules);
// The second-level rules applied to an identity text typed by a tester.
std::optional<UsbIdentityMatch> CheckManualIdentity(const std::string& name,
                                                 const std::string& identityText,
                                                 const IdentityRuleSet& rules);
std::string DisplayIdentityCodes(const std::string& name, const IdentityRuleSet& rules);

// The identity code of the last match (shown as "VPID:" + code) is kept by the feature objects:
// CurrentIdentityCode() / SetCurrentIdentityCode() of mdlFtnA_Base.h.

// The result file of a printer name (folders created when missing). A "/" in the name becomes
// "_" so the file always lands inside the PgmOrCdr folder.
std::string IdentityResultPath(const std::string& name);

}  // namespace tarq
