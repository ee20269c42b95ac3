// The built-in name table, the identity predicates, the alias table and the named model groups.
//
// The rows live in BuiltInData.def; this module gives every name its accessor, builds the group
// texts once at start-up and answers group and alias look-ups.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

enum class BuiltInNameKind { Model, Tagged, UsbId, UsbPrefix };

// One accessor per built-in name: BN_M01(), BN_M14_BT(), BN_Usb_M41_A() ...
#define TARQ_NAME(Id, Kind, Text) const std::string& BN_##Id();
#include "catalog/BuiltInData.def"

struct BuiltInNameRow {
  const char* id;
  BuiltInNameKind kind;
  const char* text;
};
struct BuiltInGroupRow {
  const char* name;
  const char* usedBy;
  const char* members;  // tokens: Id, @Group, 'literal'
};

const std::vector<BuiltInNameRow>& BuiltInNameRows();
const std::vector<BuiltInGroupRow>& BuiltInGroupRows();

// The text of a built-in name by its id; nullopt for an unknown id.
std::optional<std::string> BuiltInNameById(std::string_view id);

// Builds every group text (",A,B," form) from the table. Runs once; later calls do nothing.
// Problems in the table (unknown ids or groups, include cycles) are collected, not thrown.
void BuildModelGroups();
// The text of a named group (built on first use when BuildModelGroups has not run yet); empty
// for an unknown name.
std::string ModelGroupText(std::string_view groupName);
bool IsModelGroup(std::string_view groupName);
// The member names of a group, in table order (duplicates kept).
std::vector<std::string> ModelGroupMembers(std::string_view groupName);
// Problems found while building the groups (empty for a sound table).
const std::vector<std::string>& ModelGroupProblems();

// The recognition rules of the USB identity check, in the order they are tried: "1", "2", "3"
// (records the code only), "4", then for the models of IdentityRule5Models "5A", "5B1", "5B2".
struct IdentityRule {
  std::string rule;
  std::string group;     // built-in group of listed names
  std::string code;      // identity code the device must show
  std::string baseName;  // base model name taken on a match
};
const std::vector<IdentityRule>& IdentityRules();

// Alias table: three built-in names that stand for M01, tried in a fixed order.
struct AliasResult {
  bool found = false;
  std::string name;
};
AliasResult ResolveAlias(std::string_view name);
const std::vector<std::pair<std::string, std::string>>& AliasTable();

// Identity predicates: true when the identity text of one device contains the code.
// An empty code never matches.
bool IdentityContains(std::string_view identityText, std::string_view code);
bool IsDfuModeIdentity(std::string_view identityText);   // contains DfuModeUsbId
bool IsTarqBoardIdentity(std::string_view identityText);  // contains the main-board vendor prefix
bool IsSecondBoardIdentity(std::string_view identityText);

}  // namespace tarq
