// Which optional fields each block form shows for a model, and the enabling rules of the forms.
#include <gtest/gtest.h>

#include <map>

#include "params/BlockFormRules.h"

namespace tarq {
namespace {

// Builds a ModelContext whose three lookups are lambdas over the given maps. Any key that is not
// listed gives an empty string or a zero permission, so each test lists only the entries it
// depends on.
ModelContext Context(std::string base, std::string listed,
                     std::map<std::string, std::string> catalog,
                     std::map<std::string, std::string> groups = {},
                     std::map<std::string, int> permissions = {}) {
  ModelContext c;
  c.baseName = std::move(base);
  c.listedName = std::move(listed);
  // The map is captured by value, so the lookup stays usable after this function returns.
  c.catalog = [catalog](std::string_view key) {
    auto it = catalog.find(std::string(key));
    return it == catalog.end() ? std::string() : it->second;
  };
  c.group = [groups](std::string_view key) {
    auto it = groups.find(std::string(key));
    return it == groups.end() ? std::string() : it->second;
  };
  c.permission = [permissions](std::string_view code) {
    auto it = permissions.find(std::string(code));
    return it == permissions.end() ? 0 : it->second;
  };
  return c;
}

// Collects the ids of the fields the form shows for this context, in the order FormFields returns
// them. The form pointer is dereferenced directly, so the form must be a block form.
std::vector<std::string> ShownIds(std::string_view form, const ModelContext& context) {
  std::vector<std::string> ids;
  for (const BlockField& f : FormFields(*FindBlockForm(form), BlockFormConditions(form, context))) {
    ids.emplace_back(f.id);
  }
  return ids;
}

bool Shows(std::string_view form, const ModelContext& context, std::string_view id) {
  const auto ids = ShownIds(form, context);
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Bluetooth rows appear when the base name is in the catalog M13WithBT list or the listed name is
// in the M13BluetoothModels group. The ",B10," case shows that B1 must match a whole comma-bounded
// entry, not the start of a longer one.
TEST(BlockFormConditionsTest, M13BluetoothFromCatalogOrListedNameGroup) {
  EXPECT_TRUE(Shows("M13", Context("B1", "B1", {{"M13WithBT", ",B1,"}}), "BTName"));
  EXPECT_TRUE(Shows("M13", Context("B1", "Shop B1", {}, {{"M13BluetoothModels", ",Shop B1,"}}), "BTPWD"));
  EXPECT_FALSE(Shows("M13", Context("B1", "B1", {{"M13WithBT", ",B10,"}}), "SimplePairing"));
  EXPECT_FALSE(Shows("M13", Context("B1", "B1", {{"M13WithBT", "B1,"}}), "BTName"));  // no leading comma
}

// Both hiding groups are looked up by listed name. In the last expectation the listed name is
// plain R1, so the group entry ",Shop R1," no longer matches and Codepage shows again.
TEST(BlockFormConditionsTest, M13RowsHiddenByListedNameGroups) {
  const auto c = Context("R1", "Shop R1", {}, {{"M13NoCodePageModels", ",Shop R1,"},
                                               {"M13NoReprintModels", ",Shop R1,"}});
  EXPECT_FALSE(Shows("M13", c, "Codepage"));
  EXPECT_FALSE(Shows("M13", c, "ReprintWhenError"));
  EXPECT_TRUE(Shows("M13", c, "PrintReprint"));
  EXPECT_TRUE(Shows("M13", Context("R1", "R1", {}, {{"M13NoCodePageModels", ",Shop R1,"}}), "Codepage"));
}

// M17 and M22 take their Bluetooth rows from the M13WithBT catalog list. M19 reads only its own
// M19_ParameterSetting_WithBT list, so an M13WithBT entry alone leaves its BTName hidden.
TEST(BlockFormConditionsTest, BluetoothListsOfTheOtherForms) {
  EXPECT_TRUE(Shows("M17", Context("B2", "B2", {{"M13WithBT", ",B2,"}}), "BTName_M17"));
  EXPECT_FALSE(Shows("M17", Context("B2", "B2", {}), "BTPWD_M17"));
  EXPECT_TRUE(Shows("M22", Context("B2", "B2", {{"M13WithBT", ",B2,"}}), "SimplePairing_M22"));
  EXPECT_TRUE(Shows("M19", Context("B3", "B3", {{"M19_ParameterSetting_WithBT", ",B3,"}}), "BTName"));
  EXPECT_FALSE(Shows("M19", Context("B3", "B3", {{"M13WithBT", ",B3,"}}), "BTName"));
}

// ProtocolType shows when the permission lookup returns nonzero for the code 0142030002. The
// second call grants only a neighbouring code, and the row stays hidden.
TEST(BlockFormConditionsTest, M22CommandLanguageNeedsTheFeature) {
  EXPECT_TRUE(Shows("M22", Context("P1", "P1", {}, {}, {{"0142030002", 1}}), "ProtocolType"));
  EXPECT_FALSE(Shows("M22", Context("P1", "P1", {}, {}, {{"0142031002", 1}}), "ProtocolType"));
}

// The OnlyChinese and M15NoLanguageModels lists are written without a leading comma. Even so, C3,
// L2 and an empty name do not match. F does not match ",F0,F1,", which shows that entries are
// matched whole. M13SpeedListModel returns the listed name when that name is in its group, and
// otherwise the base name.
TEST(BlockFormRulesTest, ModelTests) {
  EXPECT_TRUE(IsOnlyChineseModel(Context("C1", "C1", {{"OnlyChinese", "C1,C2,"}})));
  EXPECT_FALSE(IsOnlyChineseModel(Context("C3", "C3", {{"OnlyChinese", "C1,C2,"}})));
  EXPECT_FALSE(IsOnlyChineseModel(Context("", "", {{"OnlyChinese", "C1,"}})));

  EXPECT_TRUE(IsPrintMethodFixed(Context("F1", "F1", {}, {{"M05FixedPrintMethodModels", ",F0,F1,"}})));
  EXPECT_FALSE(IsPrintMethodFixed(Context("F", "F", {}, {{"M05FixedPrintMethodModels", ",F0,F1,"}})));

  EXPECT_TRUE(IsLanguageDisabledM15(Context("L1", "L1", {}, {{"M15NoLanguageModels", "L1,"}})));
  EXPECT_FALSE(IsLanguageDisabledM15(Context("L2", "L2", {}, {{"M15NoLanguageModels", "L1,"}})));

  EXPECT_TRUE(IsProtocolEnabledM19(Context("P9", "P9", {{"M19_ParameterSetting_WithProtocol", ",P9,"}})));
  EXPECT_FALSE(IsProtocolEnabledM19(Context("P9", "P9", {})));

  EXPECT_EQ(M13SpeedListModel(Context("S1", "Shop S1", {}, {{"M13SpeedByListedNameModels", ",Shop S1,"}})), "Shop S1");
  EXPECT_EQ(M13SpeedListModel(Context("S1", "Shop S1", {})), "S1");
}

// A detection mode of zero turns the reprint groups off. A nonzero mode turns them on unless the
// base name is in the ReprintDisenable catalog list.
TEST(BlockFormRulesTest, M13ReprintGroupsNeedADetectionModeAndNoReprintDisenable) {
  const auto plain = Context("D1", "D1", {});
  EXPECT_FALSE(M13ReprintGroupsEnabled(plain, 0));
  EXPECT_TRUE(M13ReprintGroupsEnabled(plain, 1));
  EXPECT_FALSE(M13ReprintGroupsEnabled(Context("D1", "D1", {{"ReprintDisenable", ",D1,"}}), 2));
}

// The same static item index gives opposite answers for M02 and M05, so the item that enables the
// address edits is decided per form.
TEST(BlockFormRulesTest, AddressEditsFollowTheFormsStaticItem) {
  EXPECT_TRUE(AddressEditsEnabled("M02", 0));
  EXPECT_FALSE(AddressEditsEnabled("T_frmParaSet_M02_Deruvuz", 1));
  EXPECT_TRUE(AddressEditsEnabled("M06", 0));
  EXPECT_TRUE(AddressEditsEnabled("M05", 1));
  EXPECT_FALSE(AddressEditsEnabled("T_frmParaSet_M05_Deruvuz", 0));
}

// Surrounding spaces are trimmed before counting, so " 1234 " passes. Empty, three-character and
// five-character PINs fail.
TEST(BlockFormRulesTest, PinMustHaveFourCharactersAfterTrimming) {
  EXPECT_TRUE(BluetoothPinLengthValid("1234"));
  EXPECT_TRUE(BluetoothPinLengthValid(" 1234 "));
  EXPECT_FALSE(BluetoothPinLengthValid("123"));
  EXPECT_FALSE(BluetoothPinLengthValid("12345"));
  EXPECT_FALSE(BluetoothPinLengthValid(""));
}

}  // namespace
}  // namespace tarq
