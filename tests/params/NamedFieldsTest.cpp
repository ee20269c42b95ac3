// The named-parameter codecs without a printer: a reply shown in the picture of the controls,
// the value the controls write back, and which values a Set sends.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "params/NamedFields.h"

namespace tarq {
namespace {

std::string EchoKey(std::string_view k) { return std::string(k); }

NamedControls Initial(NamedForm form) {
  return InitialNamedControls(form, ModelContext{}, {"0=Off", "3=3"}, EchoKey);
}

struct ReplyCase {
  const char* name;
  const char* entry;
  const char* reply;
  std::optional<std::string> wire;  // what the controls write back after showing the reply
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class NamedReply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(NamedReply, ShownAndWrittenBack) {
  const ReplyCase& c = GetParam();
  NamedControls controls = Initial(NamedForm::M08);
  controls.combos["cmbDHCP"].selected = 1;  // addresses written only with DHCP off
  NamedReadNotes notes;
  ApplyNamedReply(NamedForm::M08, ModelContext{}, {"0=Off", "3=3"}, c.entry, c.reply, notes, controls);
  EXPECT_EQ(NamedWireValue(controls, {"0=Off", "3=3"}, c.entry), c.wire);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NamedReply,
    ::testing::Values(
        ReplyCase{"TwoChoiceMatch", "media_power_up", "calibation", "calibation"},
        ReplyCase{"TwoChoiceOther", "reprint_after_error", "maybe", "off"},
        ReplyCase{"CoverRadio", "<cover>", "on", "on"},
        ReplyCase{"ParityCase", "com_parity", "even", "even"},  // item "EVEN", lowercased on the wire
        ReplyCase{"HeatOffList", "heat_adj", "7", "-50"},      // not an item: item 0 stays
        ReplyCase{"MediaWord", "media_sensor", "black mark", "black mark"},
        ReplyCase{"BluetoothSuffix", "bt_name", "Shop-7113", "Shop"},
        ReplyCase{"AddressWithDot", "eth_ip", "10.0.0.5", "10.0.0.5."},
        ReplyCase{"AddressTooShort", "eth_ip", "1.2.3", std::nullopt},  // edits stay blank
        ReplyCase{"ReleaseNumber", "stickers_times", "3", "3"},
        ReplyCase{"ReleaseNotNumber", "stickers_times", "x", "0"}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

// The first "ppl" reply sets the density range, the second the command language.
TEST(NamedProtocol, FirstReplyRangeSecondLanguage) {
  NamedControls controls = Initial(NamedForm::M08);
  NamedReadNotes notes;
  ApplyNamedReply(NamedForm::M08, ModelContext{}, {}, "ppl", "zpl", notes, controls);
  EXPECT_EQ(controls.combos["cmbDensity"].items.size(), 31u);
  ApplyNamedReply(NamedForm::M08, ModelContext{}, {}, "ppl", "zpl", notes, controls);
  EXPECT_EQ(NamedWireValue(controls, {}, "ppl"), "zpl");
  // Choosing TSC by hand: 0–15 with "7" selected.
  ApplyNamedProtocolChoice(NamedForm::M08, 0, notes, controls);
  EXPECT_EQ(controls.combos["cmbDensity"].items.size(), 16u);
  EXPECT_EQ(NamedValueOf(controls, {}, "density"), "7");
}

// Untouched values go back only when exact; a changed one always; the cover variable by the name
// the version chose.
TEST(NamedPlan, ChangedAndExactValuesInWritingOrder) {
  NamedControls controls = Initial(NamedForm::M09);
  NamedReadNotes notes;
  std::map<std::string, std::string, std::less<>> replies = {
      {"com_parity", "none"}, {"heat_adj", "7"}, {"<cover>", "off"}};
  for (const auto& [entry, reply] : replies) {
    ApplyNamedReply(NamedForm::M09, ModelContext{}, {}, entry, reply, notes, controls);
  }
  const NamedBaseline baseline = NamedBaselineOf(NamedForm::M09, replies, controls, {}, "platenin_locat");
  EXPECT_EQ(baseline.unread, (std::vector<std::string>{"heat_adj"}));
  std::vector<NamedPlannedWrite> writes = PlanNamedWrites(NamedForm::M09, baseline, controls, {}, "platenin_locat", {});
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].name, "com_parity");
  EXPECT_EQ(writes[1].name, "platenin_locat");
  controls.combos["cmbHeatAdj"].selected = 2;  // "-40"
  writes = PlanNamedWrites(NamedForm::M09, baseline, controls, {}, "platenin_locat", {});
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].name, "heat_adj");
  EXPECT_EQ(writes[0].value, "-40");
}

}  // namespace
}  // namespace tarq
