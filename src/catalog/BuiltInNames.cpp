/*
 * Serves built-in names, model groups, identity rules and aliases from BuiltInData.def. That file
 * is included several times, each time with a different TARQ_ macro defined, so one table yields
 * name accessors, row lists and rule lists. Groups are expanded lazily and only once, into member
 * lists and comma-framed texts held in one shared store. Expansion records its problems instead of
 * failing: unknown names, unknown groups, include cycles and duplicate definitions. Lookups by id
 * or group name are linear scans over the rows.
 */
#include "catalog/BuiltInNames.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "core/Settings.h"
#include "core/TextFile.h"

namespace tarq {

// Each name gets its own accessor, which returns a function-local static string built on the first
// call.
#define TARQ_NAME(Id, Kind, Text)                  \
  const std::string& BN_##Id() {                  \
    static const std::string value(Text);         \
    return value;                                 \
  }
#include "catalog/BuiltInData.def"

const std::vector<BuiltInNameRow>& BuiltInNameRows() {
  static const std::vector<BuiltInNameRow> rows = {
#define TARQ_NAME(Id, Kind, Text) {#Id, BuiltInNameKind::Kind, Text},
#include "catalog/BuiltInData.def"
  };
  return rows;
}

const std::vector<BuiltInGroupRow>& BuiltInGroupRows() {
  static const std::vector<BuiltInGroupRow> rows = {
#define TARQ_GROUP(Name, UsedBy, Members) {#Name, UsedBy, Members},
#include "catalog/BuiltInData.def"
  };
  return rows;
}

std::optional<std::string> BuiltInNameById(std::string_view id) {
  for (const auto& row : BuiltInNameRows()) {
    if (id == row.id) return std::string(row.text);
  }
  return std::nullopt;
}

namespace {

// BuildOnce fills all four fields together, and they are only read afterwards. The std::less<>
// comparator lets lookups use a string_view without building a string.
struct GroupStore {
  std::once_flag once;
  std::map<std::string, std::vector<std::string>, std::less<>> members;
  std::map<std::string, std::string, std::less<>> texts;
  std::vector<std::string> problems;
};

GroupStore& Store() {
  static GroupStore store;
  return store;
}

const BuiltInGroupRow* FindRow(std::string_view name) {
  for (const auto& row : BuiltInGroupRows()) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// Expands one group's tokens into member names; `path` holds the groups being expanded.
void Expand(const BuiltInGroupRow& row, std::vector<std::string>& out,
            std::vector<std::string>& path, std::vector<std::string>& problems) {
  // Pushing on entry and popping on exit means only the groups on the current include chain count
  // as a cycle. A group included along two separate branches is expanded both times. If A includes
  // @B and B includes @A, expanding A records "B: include cycle through A".
  path.emplace_back(row.name);
  for (const auto& piece : SplitText(row.members, ",")) {
    const std::string token(TrimBlanks(piece));
    if (token.empty()) continue;
    // "@G" inserts G's members, a 'quoted' token is taken literally without its quotes, and
    // anything else is looked up as a built-in name id. For example, "'X', M01, @G" gives X, then
    // M01's text, then G's members.
    if (token.front() == '@') {
      const std::string included = token.substr(1);
      const BuiltInGroupRow* inner = FindRow(included);
      if (inner == nullptr) {
        problems.push_back(std::string(row.name) + ": unknown group " + included);
      } else if (std::find(path.begin(), path.end(), included) != path.end()) {
        problems.push_back(std::string(row.name) + ": include cycle through " + included);
      } else {
        Expand(*inner, out, path, problems);
      }
    } else if (token.size() >= 2 && token.front() == '\'' && token.back() == '\'') {
      out.push_back(token.substr(1, token.size() - 2));
    } else if (auto text = BuiltInNameById(token)) {
      out.push_back(*text);
    } else {
      problems.push_back(std::string(row.name) + ": unknown name " + token);
    }
  }
  path.pop_back();
}

void BuildOnce() {
  auto& store = Store();
  // call_once makes concurrent first callers wait for a single build.
  std::call_once(store.once, [&store] {
    for (const auto& row : BuiltInGroupRows()) {
      // A second row with the same name is reported and skipped, so the first definition is kept.
      if (store.members.count(row.name) != 0) {
        store.problems.push_back(std::string(row.name) + ": defined twice");
        continue;
      }
      std::vector<std::string> names;
      std::vector<std::string> path;
      Expand(row, names, path, store.problems);
      std::string text;
      // Each name is framed by commas on both sides: members A and B give ",A,B,", and an empty
      // group gives "".
      for (const auto& name : names) text += "," + name;
      if (!text.empty()) text += ",";
      store.texts.emplace(row.name, std::move(text));
      store.members.emplace(row.name, std::move(names));
    }
  });
}

}  // namespace

void BuildModelGroups() { BuildOnce(); }

std::string ModelGroupText(std::string_view groupName) {
  BuildOnce();
  const auto& texts = Store().texts;
  auto it = texts.find(groupName);
  return it == texts.end() ? std::string() : it->second;
}

// Only the row table is checked, without building, so a group with expansion problems still
// counts.
bool IsModelGroup(std::string_view groupName) { return FindRow(groupName) != nullptr; }

std::vector<std::string> ModelGroupMembers(std::string_view groupName) {
  BuildOnce();
  const auto& members = Store().members;
  auto it = members.find(groupName);
  return it == members.end() ? std::vector<std::string>() : it->second;
}

const std::vector<std::string>& ModelGroupProblems() {
  BuildOnce();
  return Store().problems;
}

const std::vector<IdentityRule>& IdentityRules() {
  static const std::vector<IdentityRule> rules = {
#define TARQ_IDENTITY_RULE(Rule, Group, CodeId, ResultId) {Rule, Group, BN_##CodeId(), BN_##ResultId()},
#include "catalog/BuiltInData.def"
  };
  return rules;
}

const std::vector<std::pair<std::string, std::string>>& AliasTable() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {BN_M01_Lite(), BN_M01()},
      {BN_M01_S(), BN_M01()},
      {BN_M01_Kiosk(), BN_M01()},
  };
  return table;
}

AliasResult ResolveAlias(std::string_view name) {
  for (const auto& [alias, target] : AliasTable()) {
    if (name == alias) return {true, target};
  }
  return {};
}

// An empty code never matches, because an empty substring would otherwise be found in every text.
// Otherwise this is a plain substring test: "XY" matches "AXYB".
bool IdentityContains(std::string_view identityText, std::string_view code) {
  if (code.empty()) return false;
  return identityText.find(code) != std::string_view::npos;
}

bool IsDfuModeIdentity(std::string_view identityText) {
  return IdentityContains(identityText, BN_DfuModeUsbId());
}
bool IsTarqBoardIdentity(std::string_view identityText) {
  return IdentityContains(identityText, BN_UsbPrefix_Tarq());
}
bool IsSecondBoardIdentity(std::string_view identityText) {
  return IdentityContains(identityText, BN_UsbPrefix_Second());
}

}  // namespace tarq
