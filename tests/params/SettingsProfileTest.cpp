// Settings profiles without a printer: the file text written and read back, the refusal of
// damaged and foreign files, the identity and secret settings, the form check and the
// field-by-field comparison.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/SettingsProfile.h"

namespace tarq {
namespace {

// Carries a value with " = " inside and an empty value, so the round trip shows the reader splits
// at the first "=" and keeps empty values.
SettingsProfile Sample() {
  SettingsProfile profile;
  profile.model = "M04";
  profile.form = "M02_Deruvuz";
  profile.family = "block";
  profile.firmware = "V 1.3.0";
  profile.saved = "2026-12-14T13:55:00Z";
  profile.identity = true;
  profile.settings = {{"Density", "3"},
                      {"PrintType", "Thermal transfer"},
                      {"CodePage", "437 = USA, Standard Europe"},  // "=" inside a value
                      {"BTName", ""},
                      {"IP1", "192"}};
  return profile;
}

// The exact text WriteProfileText gives for Sample(): Format=1 is written though Sample() leaves
// format at its default, Identity=1 stands for true, and Count holds the number of settings, here
// 5.
const std::string kSampleText =
    "[Profile]\n"
    "Format=1\n"
    "Model=M04\n"
    "Form=M02_Deruvuz\n"
    "Family=block\n"
    "Firmware=V 1.3.0\n"
    "Saved=2026-12-14T13:55:00Z\n"
    "Identity=1\n"
    "Count=5\n"
    "[Settings]\n"
    "Density=3\n"
    "PrintType=Thermal transfer\n"
    "CodePage=437 = USA, Standard Europe\n"
    "BTName=\n"
    "IP1=192\n";

// Checks every field, format included, so a round trip that loses one shows which.
void ExpectSameProfile(const SettingsProfile& a, const SettingsProfile& b) {
  EXPECT_EQ(a.format, b.format);
  EXPECT_EQ(a.model, b.model);
  EXPECT_EQ(a.form, b.form);
  EXPECT_EQ(a.family, b.family);
  EXPECT_EQ(a.firmware, b.firmware);
  EXPECT_EQ(a.saved, b.saved);
  EXPECT_EQ(a.identity, b.identity);
  EXPECT_EQ(a.settings, b.settings);
}

TEST(SettingsProfileText, WrittenInTheDocumentedLayout) {
  EXPECT_EQ(WriteProfileText(Sample()), kSampleText);
}

TEST(SettingsProfileText, ReadsBackWhatWasWritten) {
  const ProfileParse parse = ParseProfileText(WriteProfileText(Sample()));
  ASSERT_TRUE(parse.profile) << parse.error;
  EXPECT_TRUE(parse.error.empty());
  ExpectSameProfile(*parse.profile, Sample());
}

// The writer turns the line break into a blank, so "Density=15" stays inside the BTName value
// instead of becoming a second setting on reading.
TEST(SettingsProfileText, ALineBreakInAValueCannotStartALineOfItsOwn) {
  SettingsProfile profile = Sample();
  profile.settings = {{"BTName", "Shop\nDensity=15"}};
  const ProfileParse parse = ParseProfileText(WriteProfileText(profile));
  ASSERT_TRUE(parse.profile) << parse.error;
  ASSERT_EQ(parse.profile->settings.size(), 1u);
  EXPECT_EQ(parse.profile->settings[0].name, "BTName");
  EXPECT_EQ(parse.profile->settings[0].value, "Shop Density=15");
}

TEST(SettingsProfileText, AcceptsWhatAnEditorMakesOfIt) {
  // Windows line ends, a byte-order mark, comments, blank lines, blanks around "=", no Count.
  const std::string text =
      "\xEF\xBB\xBF[Profile]\r\n"
      "; copied from the shop printer\r\n"
      "Format = 1\r\n"
      "Form=M14\r\n"
      "Family=numbered\r\n"
      "\r\n"
      "[Settings]\r\n"
      "# darker for the new labels\r\n"
      "Density = 9 \r\n"
      "DetectMode=Gap labels\r\n";
  // Blanks around "=" and at a value's end are dropped ("9 " gives "9"), lines starting with ";"
  // or "#" are skipped, Model and Count may be absent, and a missing Identity reads as false.
  const ProfileParse parse = ParseProfileText(text);
  ASSERT_TRUE(parse.profile) << parse.error;
  EXPECT_EQ(parse.profile->form, "M14");
  EXPECT_EQ(parse.profile->family, "numbered");
  EXPECT_FALSE(parse.profile->identity);
  EXPECT_EQ(parse.profile->settings,
            (std::vector<ProfileSetting>{{"Density", "9"}, {"DetectMode", "Gap labels"}}));
}

TEST(SettingsProfileText, AHandWrittenFileMayEndWithoutALineBreak) {
  // With no Count line, a last line that still has Name=Value form is kept; with Count, or when
  // the name itself is cut, the refusal cases below report the line as cut short.
  const ProfileParse parse = ParseProfileText("[Profile]\nFormat=1\nForm=M13\nFamily=block\n"
                                              "[Settings]\nDensity=3");
  ASSERT_TRUE(parse.profile) << parse.error;
  EXPECT_EQ(parse.profile->settings, (std::vector<ProfileSetting>{{"Density", "3"}}));
}

struct RefusalCase {
  const char* name;
  std::string text;
  const char* reason;  // a part of the error text
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SettingsProfileRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The reason only has to appear inside the error, which may carry more, such as a line number.
TEST_P(SettingsProfileRefusal, RefusedWithTheReason) {
  const RefusalCase& c = GetParam();
  const ProfileParse parse = ParseProfileText(c.text);
  EXPECT_FALSE(parse.profile);
  EXPECT_NE(parse.error.find(c.reason), std::string::npos) << parse.error;
}

const std::string kHead = "[Profile]\nFormat=1\nForm=M13\nFamily=block\n";

// Format must be the number 1, Form and Family present and non-empty, and Family a known name (zpl
// is not); Identity is 0 or 1, and unknown or repeated keys are refused. Lines number from 1 at
// [Profile]. A last line without a break is cut short when Count is given or it has no "="; a
// Count above the settings found, a second [Profile], or a control character in a name is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsProfileRefusal,
    ::testing::Values(
        RefusalCase{"Empty", "", "empty"},
        RefusalCase{"NotAProfile", "Density=3\n", "does not start with [Profile]"},
        RefusalCase{"OtherIniFile", "[General]\nToolLang=1033\n", "unexpected section [General]"},
        RefusalCase{"NewerFormat", "[Profile]\nFormat=2\nForm=M13\nFamily=block\n[Settings]\n",
                    "format 2"},
        RefusalCase{"FormatNotANumber", "[Profile]\nFormat=one\nForm=M13\nFamily=block\n[Settings]\n",
                    "line 2: Format one"},
        RefusalCase{"NoFormat", "[Profile]\nForm=M13\nFamily=block\n[Settings]\n", "Format is missing"},
        RefusalCase{"NoForm", "[Profile]\nFormat=1\nFamily=block\n[Settings]\n", "Form is missing"},
        RefusalCase{"EmptyForm", "[Profile]\nFormat=1\nForm=\nFamily=block\n[Settings]\n",
                    "Form is missing"},
        RefusalCase{"NoFamily", "[Profile]\nFormat=1\nForm=M13\n[Settings]\n", "Family is missing"},
        RefusalCase{"UnknownFamily", "[Profile]\nFormat=1\nForm=M13\nFamily=zpl\n[Settings]\n",
                    "line 4: Family zpl"},
        RefusalCase{"IdentityNotABoolean", kHead + "Identity=yes\n[Settings]\n", "Identity must be 0 or 1"},
        RefusalCase{"UnknownProfileKey", kHead + "Colour=red\n[Settings]\n", "unknown profile key Colour"},
        RefusalCase{"CutBeforeSettings", kHead, "[Settings] section is missing"},
        RefusalCase{"LineWithoutEquals", kHead + "[Settings]\nDensity=3\nPrintType\n",
                    "line 7: \"PrintType\" is not Name=Value"},
        RefusalCase{"ValueWithoutName", kHead + "[Settings]\n=3\n", "line 6: a value without a name"},
        // Found by the fuzz target: "r\rly" would be written back as "r ly", next to a real one.
        RefusalCase{"ControlCharacterInAName", kHead + "[Settings]\nr\rly=1\nr ly=2\n",
                    "line 6: the name holds a control character"},
        RefusalCase{"SettingTwice", kHead + "[Settings]\nDensity=3\nDensity=4\n",
                    "line 7: the setting Density is given twice"},
        RefusalCase{"ProfileKeyTwice", kHead + "Form=M14\n[Settings]\n", "line 5: Form is given twice"},
        RefusalCase{"LastLineCutShort", kHead + "Count=2\n[Settings]\nDensity=3\nPrintType=Therm",
                    "line 8 is cut short"},
        RefusalCase{"CutInsideAName", kHead + "[Settings]\nDensity=3\nPrintTy", "line 7 is cut short"},
        RefusalCase{"CutBetweenLines", kHead + "Count=3\n[Settings]\nDensity=3\nPrintType=Thermal\n",
                    "Count says 3 settings, the file holds 2"},
        RefusalCase{"SecondProfileSection", kHead + "[Settings]\n[Profile]\n",
                    "unexpected section [Profile]"}));

// The count bound, just inside and just outside; and a duplicate among many settings is found
// (the check is a set of names, no longer a search per line).
std::string ManySettings(std::size_t n, const std::string& last = "") {
  // Settings S0=0, S1=1 and so on for n lines, then the extra text `last` appended as it is.
  std::string text = kHead + "[Settings]\n";
  for (std::size_t i = 0; i < n; ++i) text += "S" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  return text + last;
}

// kMaxProfileSettings itself is accepted and one more refused, the error quoting 1000; then S3
// repeated after 999 settings must still be reported.
TEST(SettingsProfileBounds, AtMostTheSettingsAFormCanHave) {
  const ProfileParse inside = ParseProfileText(ManySettings(kMaxProfileSettings));
  ASSERT_TRUE(inside.profile) << inside.error;
  EXPECT_EQ(inside.profile->settings.size(), kMaxProfileSettings);
  const ProfileParse outside = ParseProfileText(ManySettings(kMaxProfileSettings + 1));
  EXPECT_FALSE(outside.profile);
  EXPECT_NE(outside.error.find("more than 1000 settings"), std::string::npos) << outside.error;
  const ProfileParse twice = ParseProfileText(ManySettings(999, "S3=7\n"));
  EXPECT_NE(twice.error.find("the setting S3 is given twice"), std::string::npos) << twice.error;
}

// Matches by name and trims the values' outer blanks, so B's " 2 " equals "2"; a name missing on
// one side leaves that side's value unset.
TEST(SettingsProfileCompare, FindsEveryDifferenceByName) {
  const std::vector<ProfileSetting> profile = {{"A", "1"}, {"B", "2"}, {"C", "3"}};
  const std::vector<ProfileSetting> printer = {{"B", " 2 "}, {"C", "4"}, {"D", "5"}};
  const std::vector<SettingDifference> d = CompareSettings(profile, printer);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].name, "A");
  EXPECT_FALSE(d[0].printerValue);
  EXPECT_EQ(d[1].name, "C");
  EXPECT_EQ(d[1].printerValue, "4");
  EXPECT_EQ(d[2].name, "D");
  EXPECT_FALSE(d[2].profileValue);
}

// One expected answer of IsIdentitySetting for a family and a setting name.
struct IdentityCase {
  const char* family;
  const char* name;
  bool identity;
};

TEST(SettingsProfileIdentity, TheAddressOctetsAndBluetoothSettingsOfEveryFamily) {
  // Address octet settings such as IP1, IP4, Subnet2 and Gateway3 count as identity, as do BTName
  // and BTPWD; DHCP, IP, IP5, IP12 and SimplePairing do not, so a name must match exactly, not by
  // prefix.
  const IdentityCase cases[] = {
      {"block", "IP1", true},         {"block", "IP4", true},        {"block", "Subnet2", true},
      {"block", "Gateway3", true},    {"block", "BTName", true},     {"block", "BTPWD", true},
      {"named", "IP1", true},         {"named", "Gateway4", true},   {"named", "BTPWD", true},
      {"numbered", "BTName", true},   {"numbered", "BTPWD", true},
      // The address mode, speeds and look-alike names configure the printer.
      {"block", "DHCP", false},       {"named", "DHCP", false},      {"block", "IP", false},
      {"block", "IP5", false},        {"block", "IP12", false},      {"block", "Density", false},
      {"block", "ProtocolType", false}, {"numbered", "PrintSpeed", false},
      {"block", "SimplePairing", false}};
  for (const IdentityCase& c : cases) {
    EXPECT_EQ(IsIdentitySetting(c.family, c.name), c.identity) << c.family << " " << c.name;
  }
}

// For named, IP1, BTPWD and Subnet1 drop out and the rest keep their order.
TEST(SettingsProfileIdentity, WithoutIdentityKeepsTheRestInOrder) {
  const std::vector<ProfileSetting> settings = {{"DHCP", "OFF"}, {"IP1", "10"}, {"Density", "3"},
                                                {"BTPWD", "1234"}, {"Subnet1", "255"},
                                                {"PrintSpeed", "4"}};
  EXPECT_EQ(WithoutIdentity("named", settings),
            (std::vector<ProfileSetting>{{"DHCP", "OFF"}, {"Density", "3"}, {"PrintSpeed", "4"}}));
}

// BTPWD with an empty value does not make HoldsSecret true, "1234" does; IsSecretSetting counts
// WifiPassword but not BTName, which is identity yet no secret.
TEST(SettingsProfileIdentity, AProfileWithAPinHoldsASecret) {
  SettingsProfile profile = Sample();
  EXPECT_FALSE(HoldsSecret(profile));
  profile.settings.push_back({"BTPWD", ""});
  EXPECT_FALSE(HoldsSecret(profile)) << "an empty PIN reveals nothing";
  profile.settings.back().value = "1234";
  EXPECT_TRUE(HoldsSecret(profile));
  EXPECT_TRUE(IsSecretSetting("WifiPassword"));
  EXPECT_FALSE(IsSecretSetting("BTName"));
}

// An empty text means the profile fits. Same family, other form: the message names both forms;
// other family too: each form also gets its family's description, "parameter block" or "numbered
// keys".
TEST(SettingsProfileForm, LoadsOnlyIntoTheSameFormOfTheSameFamily) {
  SettingsProfile profile = Sample();
  EXPECT_EQ(ProfileFormMismatch(profile, "block", "M02_Deruvuz"), "");
  EXPECT_EQ(ProfileFormMismatch(profile, "block", "M13"),
            "the profile is for form M02_Deruvuz, the printer uses form M13");
  EXPECT_EQ(ProfileFormMismatch(profile, "numbered", "M14"),
            "the profile is for form M02_Deruvuz (parameter block), the printer uses form M14 "
            "(numbered keys)");
  profile.form = "M08";
  profile.family = "named";
  EXPECT_EQ(ProfileFormMismatch(profile, "named", "M09"),
            "the profile is for form M08, the printer uses form M09");
}

// Blanks at the ends of a value are trimmed on both sides before comparing.
TEST(SettingsProfileCompare, EqualOnceTheBlanksAtTheEndsAreTrimmed) {
  EXPECT_TRUE(CompareSettings({{"Density", " 3"}, {"BTName", "Shop "}},
                              {{"Density", "3"}, {"BTName", "Shop"}})
                  .empty());
}

TEST(SettingsProfileCompare, NamesEachDifferenceInTheProfilesOrderThenThePrintersExtras) {
  // Differences follow the profile's order first (Density, Speed, Gone), then the printer's extra
  // names in the printer's order (Extra, Inner); the equal PrintType is left out.
  const std::vector<SettingDifference> differences =
      CompareSettings({{"Density", "3"}, {"PrintType", "Direct thermal"}, {"Speed", "4"},
                       {"Gone", "1"}},
                      {{"Extra", "x"}, {"Speed", "5"}, {"PrintType", "Direct thermal"},
                       {"Density", "7"}, {"Inner", "a b"}});
  ASSERT_EQ(differences.size(), 5u);
  EXPECT_EQ(differences[0].name, "Density");
  EXPECT_EQ(differences[0].profileValue, "3");
  EXPECT_EQ(differences[0].printerValue, "7");
  EXPECT_EQ(differences[1].name, "Speed");
  EXPECT_EQ(differences[2].name, "Gone");
  EXPECT_EQ(differences[2].profileValue, "1");
  EXPECT_EQ(differences[2].printerValue, std::nullopt);
  EXPECT_EQ(differences[3].name, "Extra");
  EXPECT_EQ(differences[3].profileValue, std::nullopt);
  EXPECT_EQ(differences[3].printerValue, "x");
  EXPECT_EQ(differences[4].name, "Inner");
}

// Only the ends are trimmed: a doubled inner blank or a change of case is still a difference.
TEST(SettingsProfileCompare, InnerBlanksAndCaseCount) {
  EXPECT_EQ(CompareSettings({{"BTName", "a b"}}, {{"BTName", "a  b"}}).size(), 1u);
  EXPECT_EQ(CompareSettings({{"DHCP", "off"}}, {{"DHCP", "OFF"}}).size(), 1u);
}

}  // namespace
}  // namespace tarq
