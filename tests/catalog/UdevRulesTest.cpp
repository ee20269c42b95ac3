// The udev rules the package installs give the seat's user our printers and nothing else: every
// line that tags a device names one of the catalog's vendor ids.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "catalog/BuiltInNames.h"

namespace tarq {
namespace {

// The vendor ids of the catalog's USB identity codes ("VID_FA57&PID_3101" → "fa57").
std::set<std::string> CatalogVendorIds() {
  std::set<std::string> ids;
  for (const BuiltInNameRow& row : BuiltInNameRows()) {
    if (row.kind != BuiltInNameKind::UsbId && row.kind != BuiltInNameKind::UsbPrefix) continue;
    const std::string text = row.text;
    if (text.rfind("VID_", 0) != 0 || text.size() < 8) continue;
    std::string id = text.substr(4, 4);
    for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ids.insert(id);
  }
  return ids;
}

TEST(UdevRules, TagOnlyDevicesOfTheCatalogsVendors) {
  const std::set<std::string> vendors = CatalogVendorIds();
  ASSERT_FALSE(vendors.empty());
  std::ifstream in(TARQ_UDEV_RULES);
  ASSERT_TRUE(in) << TARQ_UDEV_RULES;
  const std::regex vendor(R"re(ATTRS?\{idVendor\}=="([0-9a-f]{4})")re");
  int tagging = 0;
  std::set<std::string> named;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.find("TAG+=\"uaccess\"") == std::string::npos) continue;
    ++tagging;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, vendor)) << "a rule for any vendor: " << line;
    EXPECT_TRUE(vendors.count(match[1].str())) << "not a vendor of the catalog: " << line;
    named.insert(match[1].str());
  }
  EXPECT_GE(tagging, 3);
  // Every vendor of the catalog reaches its printers' usblp node.
  EXPECT_EQ(named, vendors);
}

}  // namespace
}  // namespace tarq
