// Checks every row of the built-in name and group table.
#include "catalog/BuiltInNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "catalog/CatalogFiles.h"
#include "CatalogTestSupport.h"
#include "core/BuiltInGroups.h"
#include "core/GlobalObjects.h"
#include "core/mdlGlobalFTNVar_Mobile.h"
#include "core/Roles.h"
#include "core/Settings.h"

namespace tarq {
namespace {

// Group building has to succeed on its own before the other tests read members, texts or problems
// from the built groups.
TEST(BuiltInTable, GroupsBuildWithoutProblems) {
  // BuildModelGroups must run before ModelGroupProblems, because the problem list is what that
  // build reports.
  BuildModelGroups();
  // With IsEmpty, a failure prints every reported problem instead of only a count.
  EXPECT_THAT(ModelGroupProblems(), ::testing::IsEmpty());
}

// A name followed by "(" + two digits + ")" or "(" + 32 hexadecimal characters + ")".
bool IsTaggedName(const std::string& text) {
  const auto open = text.rfind('(');
  // The rfind check comes first, so an empty text returns false before back() is reached. open ==
  // 0 rejects a bare tag such as "(02)", which has no name in front of it.
  if (open == std::string::npos || open == 0 || text.back() != ')') return false;
  // The tag is taken from between the last "(" and the final ")". For "M41(02)", size 7 and open 3
  // give substr(4, 2), which is "02".
  const std::string tag = text.substr(open + 1, text.size() - open - 2);
  return test::MatchesShape(tag, "99") || test::MatchesShape(tag, std::string(32, 'H'));
}

TEST(BuiltInTable, NamesAreUniqueAndWellFormedForTheirKind) {
  // Two separate sets are kept because ids and texts must each be unique within their own kind,
  // not across both.
  std::set<std::string> ids, texts;
  for (const auto& row : BuiltInNameRows()) {
    // Every failure in this iteration is labelled with the row id, so a bad row can be found in
    // the table.
    SCOPED_TRACE(row.id);
    // insert().second is false when the id is already in the set, so a repeated id fails at its
    // second row.
    EXPECT_TRUE(ids.insert(row.id).second) << "id twice";
    EXPECT_TRUE(texts.insert(row.text).second) << "text twice";
    const std::string text = row.text;
    switch (row.kind) {
      case BuiltInNameKind::Model:
        EXPECT_FALSE(text.empty());
        // Model names must be printable ASCII from space to tilde. They also may not contain ","
        // or "=", because group texts separate entries with commas and catalog files hold
        // key=value lines.
        for (char c : text) EXPECT_TRUE(c >= ' ' && c <= '~') << text;
        EXPECT_EQ(text.find(','), std::string::npos);
        EXPECT_EQ(text.find('='), std::string::npos);
        break;
      case BuiltInNameKind::Tagged: EXPECT_TRUE(IsTaggedName(text)) << text; break;
      case BuiltInNameKind::UsbId:
        EXPECT_TRUE(test::MatchesShape(text, "VID_HHHH&PID_HHHH")) << text;
        break;
      case BuiltInNameKind::UsbPrefix:
        // The pattern "VID_HHHH&PID_HHH" has 16 characters and is cut to the length of the text. A
        // 13-character prefix ends just after "PID_", and a 16-character prefix carries three PID
        // digits. A full four-digit id belongs to the UsbId kind instead.
        EXPECT_TRUE(text.size() >= 13 && text.size() <= 16 &&
                    test::MatchesShape(text, std::string("VID_HHHH&PID_HHH").substr(0, text.size())))
            << text;
        break;
    }
    // Our product line uses only our own vendor ids.
    if (row.kind == BuiltInNameKind::UsbId || row.kind == BuiltInNameKind::UsbPrefix) {
      // rfind(prefix, 0) == 0 is a starts-with test, and it applies to both the full ids and the
      // prefixes.
      EXPECT_TRUE(text.rfind("VID_FA57&", 0) == 0 || text.rfind("VID_FA58&", 0) == 0) << text;
    }
  }
  // The generated accessor and the lookup by id have to agree with the table's text. Lookup by an
  // unknown id gives nullopt instead of an empty string.
  EXPECT_EQ(BN_M14_BT(), "M14 BT");
  EXPECT_EQ(BuiltInNameById("Zephal_M250"), "Zephal M250");
  EXPECT_EQ(BuiltInNameById("NoSuchId"), std::nullopt);
}

TEST(BuiltInTable, EveryGroupHasMembersWithoutDuplicatesInListForm) {
  for (const auto& row : BuiltInGroupRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_STRNE(row.usedBy, "");
    const auto members = ModelGroupMembers(row.name);
    // An empty group ends the whole test here, not just this iteration, so the groups after it are
    // not checked.
    ASSERT_FALSE(members.empty());
    // If the set holds fewer entries than the member list, some member appears more than once.
    EXPECT_EQ(std::set<std::string>(members.begin(), members.end()).size(), members.size());
    const std::string text = ModelGroupText(row.name);
    // The list form starts and ends with a comma, so the first and last members are also enclosed
    // by commas, as the enclosed membership form requires.
    EXPECT_EQ(text.front(), ',');
    EXPECT_EQ(text.back(), ',');
    for (const auto& member : members) {
      EXPECT_FALSE(member.empty());
      EXPECT_TRUE(InModelList(text, member)) << member;
    }
  }
}

// USB id and prefix texts are collected so that no group can list one of them as a model.
TEST(BuiltInTable, GroupMembersAreModelNamesNotIdentityCodes) {
  std::set<std::string> codes;
  for (const auto& row : BuiltInNameRows()) {
    if (row.kind == BuiltInNameKind::UsbId || row.kind == BuiltInNameKind::UsbPrefix) {
      codes.insert(row.text);
    }
  }
  for (const auto& row : BuiltInGroupRows()) {
    for (const auto& member : ModelGroupMembers(row.name)) {
      EXPECT_EQ(codes.count(member), 0u) << row.name << " holds " << member;
    }
  }
}

// Every group another part of the program asks for by name.
const char* const kNamedGroups[] = {
    // settings object, permissions, Mobile_Bravik check
    "ReadPrtBasicInfoModels", "ModelsWithFrontLearnConfirmFlag", "ModelsWithCodePageSetting",
    "IsbtnSetArabic", "IsbtnDownloadImages", "M26_ParameterSetting", "M27_ParameterSetting",
    // main window
    "ModelsWithSelfTestCommand", "ModelsWithFrontLearnConfirm", "ModelsWithFrontLearnUsbCheck",
    "ModelsWithoutIdentityCheck", "ExtraModelsForM22Form", "ModelsCreatedAsM150", "ModelsWithRfid",
    "ModelsWithoutPrintText", "ModelsWithoutPrintTextForm1", "ModelsWithFrontLearnBytes",
    "ModelsNeverTransformed", "ModelsWithCommandTest",
    // parameter forms
    "ReleasePaperLongRangeModels", "M22FixedProtocolListModels", "M13NoCodePageModels",
    "M13NoReprintModels", "M13NoReprintNoticeModels", "M13SpeedByListedNameModels",
    "M13BluetoothModels", "M05FixedPrintMethodModels", "M15NoLanguageModels",
    "M08ReleasePaperModels", "M08KeepTscModels", "M08NoEplModels", "M08DplModels",
    "M08NoEthernetTabModels", "M08NoSerialTabModels", "M08NoEthDhcpModels", "M08NoEthIpModels",
    "M08NoEthMaskModels", "M08NoEthGatewayModels", "M08NoComBaudModels",
    "M08NoComWordLengthModels", "M08NoComStopBitsModels", "M08NoComParityModels",
    "ReleasePaperExcludedModels", "ReleasePaperKeyModels", "M14BluetoothModels",
    "M14MinSpeed2Models", "M14MinSpeed2ListedModels", "M14MaxSpeed6Models", "M14MaxSpeed5Models",
    "M14MaxSpeed5ListedModels", "M01PLongStopEditModels", "M01PPlainStopModels",
    "M01PRawStopModels", "KeyCodePageListAModels", "KeyCodePageListBModels", "SpeedMax4Models",
    // firmware, information, test print, RFID
    "DfuModeSwitchModels", "FirmwareVersionHiddenModels", "ProduceDateByFamilyReadModels",
    "CpclFormExemptNames", "TsplTextOnlyNames", "PrintModeQueryModels", "PrintModeKeyModels",
    "ReplyOneIsCpclModels", "ReplyZeroIsCpclModels", "ExtraFeedModels", "TestPrintHeightModels",
    "TestPrintLineModels", "TestPrintRowHeightModels", "RfidNoPrefaceModels",
    "RfidPrintPrefaceModels", "RfidCpclPageModels", "RfidPrintAfterModels",
    "RfidSeparateWriteModels", "RfidVersionModels",
    // USB identity check and feature switches
    "IdentityCheckModels", "IdentityRule1Models", "IdentityRule2Models", "IdentityRule3Models",
    "IdentityRule4Models", "IdentityRule5Models", "IdentityRule5AModels", "IdentityRule5BModels",
    "FtnGenerationMapModels", "FtnGeneration2Models", "FtnDebugEntryModels",
    "FtnReservedSwitchModels", "FtnGen1LabelModels", "FtnGen2LabelV2Models",
    "FtnGen2LabelV4Models"};

TEST(BuiltInTable, EveryGroupAskedForByNameIsAnsweredThroughTheBaseLayer) {
  test::CatalogFolder folder;  // installs the group source
  for (const char* name : kNamedGroups) {
    // Groups are looked up by name through the base layer, so each listed name must resolve to a
    // non-empty text.
    EXPECT_FALSE(BuiltInGroupText(name).empty()) << name;
  }
  // An unknown group gives an empty text, not an error.
  EXPECT_EQ(BuiltInGroupText("NoSuchGroupModels"), "");
}

TEST(BuiltInTable, EveryParameterSetKeyWithABuiltInListHasMembers) {
  // An assert is used so that a change in the key count stops the test before the loop checks a
  // different set of keys.
  ASSERT_EQ(KeysWithBuiltInList().size(), 38u);
  for (const auto& key : KeysWithBuiltInList()) {
    EXPECT_TRUE(IsModelGroup(key)) << key;
    EXPECT_FALSE(ModelGroupText(key).empty()) << key;
  }
}

TEST(BuiltInTable, SingleMemberGroupsHoldExactlyOneName) {
  // The release-paper exclusion is compared against "the one name" of its group.
  EXPECT_EQ(ModelGroupMembers("ReleasePaperExcludedModels").size(), 1u);
}

TEST(BuiltInTable, IncludedGroupsAreExpandedInOrder) {
  // The group's own list is expanded in place, keeping its order, with commas on both ends.
  EXPECT_EQ(ModelGroupText("M41FamilyModels"), ",M41,M41(01),M41(02),M41(03),");
  // The parameter-set key resolves to exactly the same text as the family group.
  EXPECT_EQ(ModelGroupText("M14_ParameterSetting"), ModelGroupText("M41FamilyModels"));
}

TEST(ResolveAlias, ThreeNamesStandForM01) {
  // All three aliases must resolve to M01, both through ResolveAlias and in the table itself.
  ASSERT_EQ(AliasTable().size(), 3u);
  for (const auto& [alias, target] : AliasTable()) {
    const AliasResult result = ResolveAlias(alias);
    EXPECT_TRUE(result.found) << alias;
    EXPECT_EQ(result.name, "M01");
    EXPECT_EQ(target, "M01");
  }
  // Only alias names resolve. The target name itself is not an alias.
  EXPECT_FALSE(ResolveAlias("M01").found);
  EXPECT_FALSE(ResolveAlias("m01 lite").found);  // case-sensitive
  EXPECT_FALSE(ResolveAlias("").found);
}

TEST(IdentityPredicates, MatchCodesAsSubstringsAndNeverAnEmptyCode) {
  const std::string device = "USB\\VID_FA57&PID_DF11\\0001";
  EXPECT_TRUE(IsDfuModeIdentity(device));
  EXPECT_TRUE(IsTarqBoardIdentity(device));
  EXPECT_FALSE(IsSecondBoardIdentity(device));
  EXPECT_FALSE(IsDfuModeIdentity("USB\\VID_FA57&PID_4101"));
  // Matching is a plain substring search, so text before and after the code does not matter.
  EXPECT_TRUE(IdentityContains("x" + BN_Usb_M41_A() + "y", BN_Usb_M41_A()));
  // A naive substring search would find an empty code in any text, so an empty code must never
  // match.
  EXPECT_FALSE(IdentityContains("anything", ""));
  EXPECT_FALSE(IdentityContains("", BN_Usb_M41_A()));
}

}  // namespace
}  // namespace tarq

namespace tarq {
namespace {

TEST(IdentityRules, ReferToGroupsCodesAndModelsOfTheTable) {
  const auto& rules = IdentityRules();
  // Exactly seven rules exist, and their order is fixed by the list below.
  ASSERT_EQ(rules.size(), 7u);
  const std::vector<std::string> order = {"1", "2", "3", "4", "5A", "5B1", "5B2"};
  const std::string needCheck = ModelGroupText("IdentityCheckModels");
  std::set<std::string> codes;
  for (size_t i = 0; i < rules.size(); ++i) {
    SCOPED_TRACE(rules[i].rule);
    EXPECT_EQ(rules[i].rule, order[i]);
    EXPECT_TRUE(IsModelGroup(rules[i].group));
    // Each rule must use its own code, so no two rules can claim the same device.
    EXPECT_TRUE(codes.insert(rules[i].code).second);
    EXPECT_TRUE(test::MatchesShape(rules[i].code, "VID_HHHH&PID_HHHH"));
    for (const auto& name : ModelGroupMembers(rules[i].group)) {
      // A model is only checked against a rule when it is also in the general identity-check
      // group.
      EXPECT_TRUE(InModelList(needCheck, name)) << name << " is checked only when it needs it";
      // front() picks the rules whose name starts with "5", here 5A, 5B1 and 5B2. Their members
      // must also belong to the rule-5 group.
      if (rules[i].rule.front() == '5') {
        EXPECT_TRUE(InModelList(ModelGroupText("IdentityRule5Models"), name));
      }
    }
  }
}

}  // namespace
}  // namespace tarq

namespace tarq {
namespace {

// The base layer reads three groups by name once the catalog is installed.
TEST(BaseLayerGroups, ForcedPermissionsAndTheIdentityFeatureFollowTheGroups) {
  test::CatalogFolder folder;
  Module().PrinterBasName = "M38(01)";
  // Permissions are recalculated only when RefreshPermissions is called, so every name change is
  // followed by a refresh before the values are read.
  RefreshPermissions();
  // M38(01) forces the first permission on and the second off, and M14 Pro reverses both.
  EXPECT_EQ(Permission("0302000001"), 1);
  EXPECT_EQ(Permission("0142020002"), 0);
  Module().PrinterBasName = "M14 Pro";
  RefreshPermissions();
  EXPECT_EQ(Permission("0302000001"), 0);
  EXPECT_EQ(Permission("0142020002"), 1);

  // The global objects must exist before TarqVar() is used. The Build call fills the feature data
  // that IsModelFeatureOn reads.
  CreateGlobalObjects({"tarq-utility"});
  TarqVar()->FtnVar()->Build();
  Module().PrinterBasName = "M41(02)";
  // The feature is decided from the current PrinterBasName at each call, so switching names needs
  // no second Build.
  EXPECT_TRUE(IsModelFeatureOn(kFeatureReadPrtBasicInfo));
  Module().PrinterBasName = "M14";
  EXPECT_FALSE(IsModelFeatureOn(kFeatureReadPrtBasicInfo));
  // The objects are freed at the end so later tests do not inherit them.
  FreeGlobalObjects();
}

}  // namespace
}  // namespace tarq
