// The rules of the named-parameter forms: replies shown, values written, the command-language
// list with its code page and density consequences, exclusions and the two forms' orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "params/NamedParams.h"

namespace tarq {
namespace {

// Builds a ModelContext whose three callbacks look up the maps and set passed in; a missing
// catalog or group key gives an empty string, and a permission code gives 1 when it is in the set
// and 0 otherwise.
ModelContext Context(std::string baseName, std::string listedName,
                     std::map<std::string, std::string> catalog = {},
                     std::map<std::string, std::string> groups = {},
                     std::set<std::string> permissions = {}) {
  ModelContext context;
  context.baseName = std::move(baseName);
  context.listedName = std::move(listedName);
  // The lambdas capture the maps by value because they are parameters of this function and would
  // be gone once the context is returned.
  context.catalog = [catalog](std::string_view key) {
    auto it = catalog.find(std::string(key));
    return it == catalog.end() ? std::string() : it->second;
  };
  context.group = [groups](std::string_view key) {
    auto it = groups.find(std::string(key));
    return it == groups.end() ? std::string() : it->second;
  };
  context.permission = [permissions](std::string_view code) {
    return permissions.count(std::string(code)) != 0 ? 1 : 0;
  };
  return context;
}

// One reply from the printer and the name the form is expected to show for it.
struct NameCase {
  const char* reply;
  const char* shown;
};

class BluetoothNameTest : public ::testing::TestWithParam<NameCase> {};

// Going by the cases, the suffix is cut only when a dash has at least one character before it and
// exactly four after it: "Printer-7113" shows "Printer", while "AB-12", "M08-71134" and "-1234"
// stay whole.
TEST_P(BluetoothNameTest, DropsTheFourCharacterSuffixAfterADash) {
  EXPECT_EQ(ShownBluetoothName(GetParam().reply), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BluetoothNameTest,
    ::testing::Values(NameCase{"Printer-7113", "Printer"},  // 12 characters, 8th is "-"
                      NameCase{"M08-7113", "M08"}, NameCase{"A-1234", "A"},
                      NameCase{"-1234", "-1234"},          // five characters stay whole
                      NameCase{"AB-12", "AB-12"}, NameCase{"M08-71134", "M08-71134"},
                      NameCase{"Printer", "Printer"}, NameCase{"", ""}));

// Only a version whose first four characters are "1.00" selects platenin_locat; a shorter text
// such as "1.0", a different prefix, or an empty version selects platenin_enter_pause.
TEST(CoverPositionTest, FollowsTheFirstFourCharactersOfTheVersion) {
  EXPECT_EQ(CoverPositionName("1.00.8"), "platenin_locat");
  EXPECT_EQ(CoverPositionName("1.00"), "platenin_locat");
  EXPECT_EQ(CoverPositionName("1.0"), "platenin_enter_pause");
  EXPECT_EQ(CoverPositionName("1.20.3"), "platenin_enter_pause");
  EXPECT_EQ(CoverPositionName(""), "platenin_enter_pause");
}

// One two-choice parameter, the reply read for it, the item index that reply should select, and
// the word that item writes back.
struct ChoiceCase {
  const char* name;
  const char* reply;
  int index;
  const char* written;  // what the selected item writes back
};

class TwoChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// Each case goes reply → index → written word, so the read and write halves must agree on the item
// order of each parameter.
TEST_P(TwoChoiceTest, ReplySelectsAnItemAndTheItemWritesItsWord) {
  const ChoiceCase& c = GetParam();
  const TwoChoiceParam* param = FindTwoChoice(c.name);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(TwoChoiceIndex(*param, c.reply), c.index);
  EXPECT_EQ(TwoChoiceValue(*param, c.index), c.written);
}

// Matching is case sensitive ("ON" falls to item 0, "off"), and an empty reply picks item 1 for
// media_power_up, sensor_select and <cover> but item 0 for reprint_after_error.
INSTANTIATE_TEST_SUITE_P(
    Params, TwoChoiceTest,
    ::testing::Values(ChoiceCase{"media_power_up", "none", 0, "none"},
                      ChoiceCase{"media_power_up", "calibation", 1, "calibation"},
                      ChoiceCase{"media_power_up", "", 1, "calibation"},
                      ChoiceCase{"sw_ribbon", "on", 1, "on"},
                      ChoiceCase{"sw_ribbon", "ON", 0, "off"},
                      ChoiceCase{"reprint_after_error", "", 0, "off"},
                      ChoiceCase{"sensor_select", "reflective", 0, "reflective"},
                      ChoiceCase{"sensor_select", "transmissive", 1, "transmissive"},
                      ChoiceCase{"sensor_select", "", 1, "transmissive"},
                      ChoiceCase{"<cover>", "off", 0, "off"},
                      ChoiceCase{"<cover>", "on", 1, "on"},
                      ChoiceCase{"<cover>", "", 1, "on"}));

// The cover setting is found under "<cover>", so its written name "platenin_locat" is not itself a
// two-choice entry.
TEST(TwoChoiceTest, OtherNamesAreNotTwoChoiceParameters) {
  EXPECT_EQ(FindTwoChoice("density"), nullptr);
  EXPECT_EQ(FindTwoChoice("platenin_locat"), nullptr);
}

// The cases show a reply split on dots into at most four octets, with extra parts dropped;
// "10.20.30" has eight characters and yields an empty fourth octet, while six-character "10.0.0"
// and the empty reply give no split.
TEST(AddressTest, LongRepliesAreSplitIntoFourOctets) {
  using Octets = std::array<std::string, 4>;
  EXPECT_EQ(SplitAddressReply("192.168.1.120"), (Octets{"192", "168", "1", "120"}));
  // What the forms write ends with a dot; it reads back as the same four octets.
  EXPECT_EQ(SplitAddressReply("10.0.0.9."), (Octets{"10", "0", "0", "9"}));
  EXPECT_EQ(SplitAddressReply("1.2.3.4.5.6"), (Octets{"1", "2", "3", "4"}));
  EXPECT_EQ(SplitAddressReply("10.0.0"), std::nullopt);  // 6 characters: edits left alone
  EXPECT_EQ(SplitAddressReply("10.20.30"), (Octets{"10", "20", "30", ""}));
  EXPECT_EQ(SplitAddressReply(""), std::nullopt);
}

// Surrounding spaces are trimmed from each octet and the value ends with a dot; an octet that is
// empty or only spaces blocks the whole write.
TEST(AddressTest, WrittenOnlyWhenEveryOctetHasText) {
  EXPECT_EQ(AddressValue({"192", "168", "1", "9"}), "192.168.1.9.");
  EXPECT_EQ(AddressValue({" 10", "0 ", "0", "1"}), "10.0.0.1.");
  EXPECT_EQ(AddressValue({"192", "168", "  ", "9"}), std::nullopt);
  EXPECT_EQ(AddressValue({"", "168", "1", "9"}), std::nullopt);
}

// The M08 form allows 30 for "zpl" and "epl", the M09 form only for "zpl"; any other reply,
// including "" and the upper-case "ZPL", gives 15.
TEST(DensityTest, RangeFollowsTheFirstProtocolReply) {
  EXPECT_EQ(DensityMaximumForReply(NamedForm::M08, "zpl"), 30);
  EXPECT_EQ(DensityMaximumForReply(NamedForm::M08, "epl"), 30);
  EXPECT_EQ(DensityMaximumForReply(NamedForm::M08, "tsc"), 15);
  EXPECT_EQ(DensityMaximumForReply(NamedForm::M08, ""), 15);
  EXPECT_EQ(DensityMaximumForReply(NamedForm::M08, "ZPL"), 15);
  EXPECT_EQ(DensityMaximumForReply(NamedForm::M09, "zpl"), 30);
  EXPECT_EQ(DensityMaximumForReply(NamedForm::M09, "epl"), 15);
}

// HaveEPL in the catalog is matched against the base name and adds EPL, M08NoEplModels matched
// against the listed name suppresses that in the M08 form, and M08DplModels on the listed name
// adds DPL.
TEST(ProtocolItemsTest, DefaultPairExtendedByEplAndDpl) {
  const std::map<std::string, std::string> catalog = {{"HaveEPL", ",M08 E,"}};
  const std::map<std::string, std::string> groups = {{"M08NoEplModels", ",M40,"},
                                                     {"M08DplModels", ",M08 Pro,"}};
  using Items = std::vector<std::string>;
  // Base name "M08" is not in ",M08 E,", so only the default pair is offered.
  EXPECT_EQ(NamedProtocolItems(NamedForm::M08, Context("M08", "M08", catalog, groups)),
            (Items{"TSC", "ZPL"}));
  EXPECT_EQ(NamedProtocolItems(NamedForm::M08, Context("M08 E", "M08 E", catalog, groups)),
            (Items{"TSC", "ZPL", "EPL"}));
  // The EPL test is skipped for a listed name of M08NoEplModels, whatever the base name.
  EXPECT_EQ(NamedProtocolItems(NamedForm::M08, Context("M08 E", "M40", catalog, groups)),
            (Items{"TSC", "ZPL"}));
  EXPECT_EQ(NamedProtocolItems(NamedForm::M08, Context("M08", "M08 Pro", catalog, groups)),
            (Items{"TSC", "ZPL", "DPL"}));
  // The M09 form knows neither group.
  EXPECT_EQ(NamedProtocolItems(NamedForm::M09, Context("M08 E", "M40", catalog, groups)),
            (Items{"TSC", "ZPL", "EPL"}));
  // The M09 form ignores M08DplModels, so the listed name "M08 Pro" adds no DPL here.
  EXPECT_EQ(NamedProtocolItems(NamedForm::M09, Context("M09", "M08 Pro", catalog, groups)),
            (Items{"TSC", "ZPL"}));
}

// "TSPL,ZPL,," yields two items, so empty entries are dropped, and EPL from HaveEPL is still
// appended after the catalog list.
TEST(ProtocolItemsTest, CatalogListReplacesTheDefaultPair) {
  const auto context = Context("M08 E", "M08 E",
                               {{"M08ParaSetProList", "TSPL,ZPL,,"}, {"HaveEPL", ",M08 E,"}});
  EXPECT_EQ(NamedProtocolItems(NamedForm::M08, context),
            (std::vector<std::string>{"TSPL", "ZPL", "EPL"}));
}

// In the M08 form a model named in M08KeepTscModels keeps "tsc"; the M09 form always turns it into
// "tspl", and other replies, empty included, pass through unchanged.
TEST(ProtocolReplyTest, TscBecomesTsplExceptForKeptModelsOfTheM08Form) {
  const auto plain = Context("M08", "M08", {}, {{"M08KeepTscModels", ",M08 Z,"}});
  const auto kept = Context("M08 Z", "M08 Z", {}, {{"M08KeepTscModels", ",M08 Z,"}});
  EXPECT_EQ(NormalisedProtocolReply(NamedForm::M08, "tsc", plain), "tspl");
  EXPECT_EQ(NormalisedProtocolReply(NamedForm::M08, "tsc", kept), "tsc");
  EXPECT_EQ(NormalisedProtocolReply(NamedForm::M09, "tsc", kept), "tspl");
  EXPECT_EQ(NormalisedProtocolReply(NamedForm::M08, "zpl", plain), "zpl");
  EXPECT_EQ(NormalisedProtocolReply(NamedForm::M08, "", plain), "");
}

// Both the TSC and the TSPL items write "tsc", so the written value cannot tell the two apart.
TEST(ProtocolReplyTest, WrittenValueIsLowercasedWithTsplAsTsc) {
  EXPECT_EQ(ProtocolValue("TSC"), "tsc");
  EXPECT_EQ(ProtocolValue("TSPL"), "tsc");
  EXPECT_EQ(ProtocolValue("ZPL"), "zpl");
  EXPECT_EQ(ProtocolValue("DPL"), "dpl");
}

// In the M08 form, "TSPL" selects the EPL code pages, as do EPL and DPL; in the M09 form, "TSPL"
// selects the TSC list.
TEST(CodePageListTest, FollowsTheSelectedProtocolText) {
  EXPECT_EQ(CodePageListForProtocolText(NamedForm::M08, "TSC"), CodePageListKind::Tsc);
  EXPECT_EQ(CodePageListForProtocolText(NamedForm::M08, "ZPL"), CodePageListKind::Zpl);
  EXPECT_EQ(CodePageListForProtocolText(NamedForm::M08, "EPL"), CodePageListKind::Epl);
  EXPECT_EQ(CodePageListForProtocolText(NamedForm::M08, "DPL"), CodePageListKind::Epl);
  EXPECT_EQ(CodePageListForProtocolText(NamedForm::M08, "TSPL"), CodePageListKind::Epl);
  EXPECT_EQ(CodePageListForProtocolText(NamedForm::M09, "TSPL"), CodePageListKind::Tsc);
  // A TSC printer shown with the default items keeps the TSC code pages in the M09 form too.
  EXPECT_EQ(CodePageListForProtocolText(NamedForm::M09, "TSC"), CodePageListKind::Tsc);
  EXPECT_EQ(CodePageListForProtocolText(NamedForm::M09, "ZPL"), CodePageListKind::Zpl);
}

// A protocol item index in one form and the density range, default density and code-page list that
// selecting it must produce.
struct ChangeCase {
  NamedForm form;
  int index;
  int maximum;
  int selected;
  CodePageListKind list;
};

class ProtocolChangeTest : public ::testing::TestWithParam<ChangeCase> {};

// In every case the default density is the maximum halved and rounded down: 15 gives 7 and 30
// gives 15.
TEST_P(ProtocolChangeTest, SetsDensityAndCodePages) {
  const ChangeCase& c = GetParam();
  const ProtocolChange change = ProtocolChangeFor(c.form, c.index);
  EXPECT_EQ(change.densityMaximum, c.maximum);
  EXPECT_EQ(change.densitySelected, c.selected);
  EXPECT_EQ(change.codePages, c.list);
}

// These cases go by item index alone; the same index maps differently in the two forms, for
// example index 2 gives 15 in M08 and 30 in M09.
INSTANTIATE_TEST_SUITE_P(
    Items, ProtocolChangeTest,
    ::testing::Values(ChangeCase{NamedForm::M08, 0, 15, 7, CodePageListKind::Tsc},
                      ChangeCase{NamedForm::M08, 1, 30, 15, CodePageListKind::Zpl},
                      ChangeCase{NamedForm::M08, 2, 15, 7, CodePageListKind::Epl},
                      ChangeCase{NamedForm::M08, 3, 30, 15, CodePageListKind::Zpl},
                      ChangeCase{NamedForm::M09, 0, 15, 7, CodePageListKind::Tsc},
                      ChangeCase{NamedForm::M09, 1, 30, 15, CodePageListKind::Zpl},
                      ChangeCase{NamedForm::M09, 2, 30, 15, CodePageListKind::Epl}));

// Both "tspl" and "tsc" name the TSC list, "EPL" matches the EPL list despite its case, "dpl"
// names no list even though a DPL item fills the EPL code pages, and an empty reply names none.
TEST(ProtocolChangeTest, ReplyNamesTheListItBelongsTo) {
  EXPECT_TRUE(ProtocolReplyNamesList("tspl", CodePageListKind::Tsc));
  EXPECT_TRUE(ProtocolReplyNamesList("tsc", CodePageListKind::Tsc));
  EXPECT_TRUE(ProtocolReplyNamesList("zpl", CodePageListKind::Zpl));
  EXPECT_TRUE(ProtocolReplyNamesList("EPL", CodePageListKind::Epl));
  EXPECT_FALSE(ProtocolReplyNamesList("zpl", CodePageListKind::Tsc));
  EXPECT_FALSE(ProtocolReplyNamesList("dpl", CodePageListKind::Epl));
  EXPECT_FALSE(ProtocolReplyNamesList("", CodePageListKind::Tsc));
}

// Filling replaces the items instead of appending, since the second fill leaves exactly the EPL
// list, and it selects the first entry.
TEST(CodePageListTest, FillerUsesTheNamedList) {
  ComboItems combo;
  FillCodePages(combo, CodePageListKind::Zpl);
  EXPECT_EQ(combo.items, ZplCodePageList());
  EXPECT_EQ(combo.selected, 0);
  FillCodePages(combo, CodePageListKind::Epl);
  EXPECT_EQ(combo.items, EplCodePageList());
}

// The eth_ip group lists M40(01) and excludes it, while com_parity's group lists only M40(02);
// density has no group, and NamedExclusionGroup gives "" for a parameter without one.
TEST(ExclusionTest, ExcludedParametersFollowTheirGroups) {
  const auto g1 = Context("M40(01)", "M40(01)", {},
                          {{"M08NoEthIpModels", ",M40(01),"}, {"M08NoComParityModels", ",M40(02),"}});
  EXPECT_TRUE(NamedParamExcluded("eth_ip", g1));
  EXPECT_FALSE(NamedParamExcluded("com_parity", g1));
  EXPECT_FALSE(NamedParamExcluded("density", g1));
  EXPECT_EQ(NamedExclusionGroup("com_stopbits"), "M08NoComStopBitsModels");
  EXPECT_EQ(NamedExclusionGroup("speed"), "");
}

// Every name either form reads must have a label key, otherwise its progress text could not be
// built; "{0}" is replaced by the label, and text without it is returned unchanged.
TEST(StatusTest, EveryReadParameterHasAStatusLabel) {
  for (NamedForm form : {NamedForm::M08, NamedForm::M09}) {
    for (std::string_view name : NamedReadOrder(form)) {
      EXPECT_FALSE(NamedStatusLabelKey(name).empty()) << name;
    }
  }
  EXPECT_EQ(NamedStatusText("Reading {0} …", "Density"), "Reading Density …");
  EXPECT_EQ(NamedStatusText("no placeholder", "Density"), "no placeholder");
}

// The write orders differ by form: M08 writes ppl first, M09 right after speed, and the relative
// order of com_stopbits and com_parity is reversed between them.
TEST(OrderTest, FormsDifferWhereTheirRoutinesDiffer) {
  const auto& m08 = NamedWriteOrder(NamedForm::M08);
  const auto& m09 = NamedWriteOrder(NamedForm::M09);
  auto position = [](const std::vector<std::string_view>& order, std::string_view name) {
    // Yields the order's size when the name is absent, which is how the sw_ribbon check shows M09
    // never writes it.
    return std::find(order.begin(), order.end(), name) - order.begin();
  };
  EXPECT_EQ(m08.front(), "ppl");
  EXPECT_EQ(position(m09, "ppl"), position(m09, "speed") + 1);
  EXPECT_EQ(position(m09, "sw_ribbon"), static_cast<long>(m09.size()));  // M09 has no print method
  EXPECT_LT(position(m08, "com_stopbits"), position(m08, "com_parity"));
  EXPECT_GT(position(m09, "com_stopbits"), position(m09, "com_parity"));
  // The M08 form reads the protocol twice: first for the density range, then for the combo.
  EXPECT_EQ(std::count(NamedReadOrder(NamedForm::M08).begin(), NamedReadOrder(NamedForm::M08).end(),
                       "ppl"),
            2);
  // The read order of M09 starts with version, which the cover setting depends on.
  EXPECT_EQ(NamedReadOrder(NamedForm::M09).front(), "version");
}

// NotHaveBT names base models without Bluetooth, and IsTealOff90 names models limited to ±90; the
// bt context lists "M09 D" there, but its base name "M08" is not a member, so it keeps 120.
TEST(ModelRulesTest, BluetoothReleasePaperAndTearOff) {
  const auto bt = Context("M08", "M08", {{"NotHaveBT", ",M14 Pro,"}, {"IsTealOff90", ",M09 D,"}},
                          {{"M08ReleasePaperModels", ",M08 Pro,"}});
  const auto pro = Context("M08 Pro", "M08 Pro", {{"NotHaveBT", ",M08 Pro,"}},
                           {{"M08ReleasePaperModels", ",M08 Pro,"}});
  const auto feature = Context("M09 D", "M09 D", {{"IsTealOff90", ",M09 D,"}}, {}, {"0135000001"});
  EXPECT_TRUE(NamedBluetoothInUse(bt));
  EXPECT_FALSE(NamedBluetoothInUse(pro));
  // In the M08 form release paper follows M08ReleasePaperModels; the M09 form ignores that group,
  // and in these cases it is settable only with permission 0135000001 granted.
  EXPECT_FALSE(NamedReleasePaperSettable(NamedForm::M08, bt));
  EXPECT_TRUE(NamedReleasePaperSettable(NamedForm::M08, pro));
  EXPECT_FALSE(NamedReleasePaperSettable(NamedForm::M09, pro));
  EXPECT_TRUE(NamedReleasePaperSettable(NamedForm::M09, feature));
  EXPECT_EQ(M09TearOffLimit(bt), 120);
  EXPECT_EQ(M09TearOffLimit(feature), 90);
  EXPECT_EQ(TearOffRangeText(90), "-90~+90");
}

TEST(ModelRulesTest, ControlRules) {
  // Paper type 0 selects sensor item 1 and every other type item 0; address edits are enabled only
  // for 1. The tear-off correction keeps a lone "-" and values within the limit, clamps "-100" to
  // "-90" and turns an empty entry into "0".
  EXPECT_EQ(SensorItemForPaperType(0), 1);
  EXPECT_EQ(SensorItemForPaperType(1), 0);
  EXPECT_EQ(SensorItemForPaperType(2), 0);
  EXPECT_TRUE(NamedAddressEditsEnabled(1));
  EXPECT_FALSE(NamedAddressEditsEnabled(0));
  EXPECT_EQ(CorrectM09TearOff("-", 90), "-");
  EXPECT_EQ(CorrectM09TearOff("-100", 90), "-90");
  EXPECT_EQ(CorrectM09TearOff("100", 120), "100");
  EXPECT_EQ(CorrectM09TearOff("", 120), "0");
}

}  // namespace
}  // namespace tarq
