// Changing the program's model context in a test: catalog lists, built-in groups and
// permissions given by the test, everything else as the program reads it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "params/ParamVocabulary.h"

namespace tarq::test {

// Changes of the program's model context: catalog lists, built-in groups and permissions.
struct ContextChanges {
  std::map<std::string, std::string> catalog;  // "ParameterSet" key → list text
  std::map<std::string, std::string> groups;   // built-in group → member text
  std::set<std::string> permissions;           // feature codes that are supported
};

inline ModelContext Changed(ModelContext context, const ContextChanges& changes) {
  auto catalog = context.catalog;
  context.catalog = [catalog, lists = changes.catalog](std::string_view key) {
    auto it = lists.find(std::string(key));
    return it != lists.end() ? it->second : catalog(key);
  };
  auto group = context.group;
  context.group = [group, groups = changes.groups](std::string_view name) {
    auto it = groups.find(std::string(name));
    return it != groups.end() ? it->second : group(name);
  };
  auto permission = context.permission;
  context.permission = [permission, codes = changes.permissions](std::string_view code) {
    return codes.count(std::string(code)) != 0 ? 1 : permission(code);
  };
  return context;
}

}  // namespace tarq::test
