// The USB identity check over a replaced device enumerator: rule order, first match wins, the
// result file, and the outcomes of the edge cases.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/IniFile.h"
#include "core/Roles.h"
#include "device/mdlUsbIdentity.h"
#include "device/UsbEnumerator.h"
#include "DeviceTestSupport.h"

namespace tarq {
namespace {

// Counts every call to Devices, and each call returns a copy of the same fixed list, so a test can
// see how often the check asked the enumerator.
class CountingEnumerator : public IUsbEnumerator {
 public:
  explicit CountingEnumerator(std::vector<UsbDeviceInfo> devices) : devices_(std::move(devices)) {}
  std::vector<UsbDeviceInfo> Devices() override {
    ++calls;
    return devices_;
  }
  int calls = 0;

 private:
  std::vector<UsbDeviceInfo> devices_;
};

// Only the vendor and product ids vary; the other fields stay the same for every device these
// tests build.
UsbDeviceInfo Device(const std::string& vid, const std::string& pid) {
  return UsbDeviceInfo{vid, pid, "", true, ""};
}

class UsbIdentity : public test::DeviceFixture {
 protected:
  // The error text is added to the language file, and the INI cache is cleared so the check reads
  // the new text. Q10 through Q60 need the check; any other model skips it.
  void SetUp() override {
    DeviceFixture::SetUp();
    test::TempProgramFolder::Write(
        folder_->Files() + "UtilityForLabelLanguage.ini",
        std::string(test::kLanguageFile) + "_Err_PrinterIdentity=Printer does not match\r\n");
    IniClearCache();
    rules_.needsCheckGroup = ",Q10,Q20,Q30,Q40,Q50,Q60,";
    rules_.rule1 = {",Q10,", "VID_7A51&PID_0101", "Q10 Gen1"};
    rules_.rule2 = {",Q10,Q20,", "VID_7A51&PID_0102", "Q10 Gen2"};
    rules_.rule3 = {",Q30,", "VID_7A51&PID_0300", "unused"};
    rules_.rule4 = {",Q40,", "VID_7A51&PID_0400", "Q40B"};
    rules_.rule5Group = ",Q50,";
    rules_.rule5A = {",Q50,", "VID_7A51&PID_05A0", "Q50A"};
    rules_.rule5B1 = {",Q50,", "VID_7A51&PID_05B1", "Q50B1"};
    rules_.rule5B2 = {",Q50,", "VID_7A51&PID_05B2", "Q50B2"};
    rules_.featureMatch = [this](const std::string& name, const std::string& identity,
                                 bool last) -> std::optional<UsbIdentityMatch> {
      // Each call is recorded as name|identity|last-or-more. Only Q60 on the last device matches,
      // which shows whether the check waits for that device.
      featureCalls_.push_back(name + "|" + identity + "|" + (last ? "last" : "more"));
      if (name == "Q60" && last) return UsbIdentityMatch{"Q60 Base", "VID_7A51&PID_0600"};
      return std::nullopt;
    };
  }
  // Each call installs a new enumerator, so one test can change the attached devices between
  // checks.
  std::shared_ptr<CountingEnumerator> Attach(std::vector<UsbDeviceInfo> devices) {
    auto enumerator = std::make_shared<CountingEnumerator>(std::move(devices));
    SetUsbEnumerator(enumerator);
    return enumerator;
  }
  // The cache is cleared before every read, because the check has just rewritten the result file.
  std::string Result(const std::string& name, const std::string& key) {
    IniClearCache();
    return IniRead(IdentityResultPath(name), IdentityNames().Section, key);
  }

  IdentityRuleSet rules_;
  std::vector<std::string> featureCalls_;
};

// A model outside the group passes without being found, and no result file or folder is written
// for it.
TEST_F(UsbIdentity, ModelsWithoutTheCheckPassUntouched) {
  Attach({});
  const IdentityCheckResult result = CheckUsbIdentity("Q99", rules_);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.found);
  EXPECT_FALSE(std::filesystem::exists(folder_->Program() + "PgmOrCdr/Q99"));
}

// With nothing attached, the check fails with the text from the language file and records 0
// matches, the model name, both rule codes for the model, and a time stamp with milliseconds.
TEST_F(UsbIdentity, NoDeviceAttachedFailsAndRecordsTheError) {
  Attach({});
  const IdentityCheckResult result = CheckUsbIdentity("Q10", rules_);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(result.message, "Printer does not match");
  EXPECT_EQ(Result("Q10", IdentityNames().KeyNo), "0");
  // The text keeps its trailing blank in the file (the INI reader trims values it reads).
  EXPECT_THAT(test::TempProgramFolder::Read(IdentityResultPath("Q10")),
              ::testing::HasSubstr("=ERROR:PVID does not match this Printer! \r\n"));
  EXPECT_EQ(Result("Q10", IdentityNames().KeyPrtName), "Q10");
  EXPECT_EQ(Result("Q10", IdentityNames().KeyVpid1), "VID_7A51&PID_0101 ,PrtName:Q10 Gen1");
  EXPECT_EQ(Result("Q10", IdentityNames().KeyVpid2), "VID_7A51&PID_0102 ,PrtName:Q10 Gen2");
  EXPECT_THAT(Result("Q10", IdentityNames().KeyTime),
              ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}-[0-9]{3}"));
}

// The first device matches no rule and is passed over. The second matches the Gen2 rule, whose
// code becomes the current identity and is recorded with its base name.
TEST_F(UsbIdentity, SecondGenerationGivesItsBaseNameAndRecordsIt) {
  Attach({Device("1D6B", "0002"), Device("7A51", "0102")});
  const IdentityCheckResult result = CheckUsbIdentity("Q10", rules_);
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.baseName, "Q10 Gen2");
  EXPECT_EQ(CurrentIdentityCode(), "VID_7A51&PID_0102");
  EXPECT_EQ(Result("Q10", IdentityNames().KeyNo), "1");
  EXPECT_EQ(Result("Q10", IdentityNames().KeyStr), "VID_7A51&PID_0102 ,PrtName:Q10 Gen2");
}

// Rule three counts as a match (1 is recorded) but gives no new base name, so found stays false
// and only the code is recorded.
TEST_F(UsbIdentity, RuleThreeKeepsTheBaseName) {
  Attach({Device("7A51", "0300")});
  const IdentityCheckResult result = CheckUsbIdentity("Q30", rules_);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(Result("Q30", IdentityNames().KeyStr), "VID_7A51&PID_0300");
  EXPECT_EQ(Result("Q30", IdentityNames().KeyNo), "1");
}

// Three devices would match, yet the enumerator is asked only twice, so the check stops at the
// first match.
TEST_F(UsbIdentity, FirstMatchingDeviceWinsAndLaterOnesAreNotRead) {
  auto enumerator = Attach({Device("7A51", "0400"), Device("7A51", "0400"), Device("7A51", "0400")});
  const IdentityCheckResult result = CheckUsbIdentity("Q40", rules_);
  EXPECT_EQ(result.baseName, "Q40B");
  EXPECT_EQ(enumerator->calls, 2);  // the count, then the first device only
}

// The three sub-rules of rule five are tried one by one, and each device finds its own base name.
TEST_F(UsbIdentity, RuleFiveSubGroupsInOrder) {
  Attach({Device("7A51", "05B2")});
  EXPECT_EQ(CheckUsbIdentity("Q50", rules_).baseName, "Q50B2");
  Attach({Device("7A51", "05B1")});
  EXPECT_EQ(CheckUsbIdentity("Q50", rules_).baseName, "Q50B1");
  Attach({Device("7A51", "05A0")});
  EXPECT_EQ(CheckUsbIdentity("Q50", rules_).baseName, "Q50A");
}

// Each device is passed as USB\VID_x&PID_y, with the last one flagged; the match found there
// supplies both the base name and the recorded code.
TEST_F(UsbIdentity, FeatureObjectIsAskedLastAndToldWhichDeviceIsTheLast) {
  Attach({Device("AAAA", "0001"), Device("BBBB", "0002")});
  const IdentityCheckResult result = CheckUsbIdentity("Q60", rules_);
  EXPECT_THAT(featureCalls_, ::testing::ElementsAre("Q60|USB\\VID_AAAA&PID_0001|more",
                                                    "Q60|USB\\VID_BBBB&PID_0002|last"));
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.baseName, "Q60 Base");
  EXPECT_EQ(Result("Q60", IdentityNames().KeyStr), "VID_7A51&PID_0600");
}

// A name that tries to climb out with ".." still gives a path under PgmOrCdr with no "/../" in it.
TEST_F(UsbIdentity, ResultFileStaysInsideItsFolder) {
  const std::string path = IdentityResultPath("../M1/x");
  EXPECT_THAT(path, ::testing::StartsWith(folder_->Program() + "PgmOrCdr/"));
  EXPECT_EQ(path.find("/../"), std::string::npos);
}

// Without secondLevelMatch, a manual code finds nothing even though it equals rule 2. With it, the
// match comes from the callback, and the display text comes from displayIdentities unchanged.
TEST_F(UsbIdentity, ManualIdentityAndDisplayUseTheFeatureObject) {
  EXPECT_FALSE(CheckManualIdentity("Q10", "VID_7A51&PID_0102", rules_));
  rules_.secondLevelMatch = [](const std::string& name, const std::string& text)
      -> std::optional<UsbIdentityMatch> {
    if (text.find("PID_0102") != std::string::npos) return UsbIdentityMatch{name + "-2", "X"};
    return std::nullopt;
  };
  rules_.displayIdentities = [](const std::string&) { return std::string("VID_1&PID_1,VID_2&PID_2"); };
  auto match = CheckManualIdentity("Q10", "VID_7A51&PID_0102", rules_);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->baseName, "Q10-2");
  EXPECT_EQ(DisplayIdentityCodes("Q10", rules_), "VID_1&PID_1,VID_2&PID_2");
}

}  // namespace
}  // namespace tarq
