/*
 * Tests the pure decision functions that turn a selected printer and the model lists into a button
 * plan, button positions, a parameter form, printer commands and firmware actions. Lists builds a
 * ModelListSource from two maps, and Printer builds a SelectedPrinter. Each question the code may
 * ask is a lambda that records the call, so the tests check both the result and which questions
 * were asked, in what order. List values are comma-wrapped names such as ",M14,", and the cases
 * show that either the base name or the listed name can match.
 */
#include "core/FunctionDispatch.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace tarq {
namespace {

// Lists given as plain maps; a missing key is an empty list.
ModelListSource Lists(std::map<std::string, std::string> catalog,
                      std::map<std::string, std::string> groups = {}) {
  // Each lambda holds its own copy of its map, so the source stays valid after the argument maps
  // are gone; a key that is not present reads as an empty string, which matches no model.
  ModelListSource source;
  source.Catalog = [catalog](std::string_view key) {
    auto it = catalog.find(std::string(key));
    return it == catalog.end() ? std::string() : it->second;
  };
  source.Group = [groups](std::string_view key) {
    auto it = groups.find(std::string(key));
    return it == groups.end() ? std::string() : it->second;
  };
  return source;
}

// The port defaults to "USB", which the firmware cases rely on so that no confirmation about a
// non-USB port is asked.
SelectedPrinter Printer(std::string def, std::string bas, std::string port = "USB") {
  SelectedPrinter p;
  p.DefName = std::move(def);
  p.BasName = std::move(bas);
  p.PortString = std::move(port);
  return p;
}

// Keeps plan order and drops hidden entries, so comparing against a vector also checks the order
// of the buttons.
std::vector<std::string> Shown(const std::vector<ButtonVisibility>& plan) {
  std::vector<std::string> names;
  for (const auto& b : plan) {
    if (b.Shown) names.push_back(b.Name);
  }
  return names;
}

TEST(FunctionButtons, APlainModelGetsTheAlwaysButtonsInOrder) {
  const auto plan = PlanFunctionButtons(Printer("M02", "M02"), Lists({}));
  // The plan holds 16 entries, hidden ones included; with empty lists only six of them are shown.
  ASSERT_EQ(plan.size(), 16u);
  EXPECT_EQ(Shown(plan), (std::vector<std::string>{"btnPrinterInformation", "btnPrintText",
                                                   "btnPrintConfigInfo", "btnStartLearn",
                                                   "btnParameterSetting", "btnFactorySetting"}));
}

TEST(FunctionButtons, ListsAndGroupsAddAndRemoveButtons) {
  // Keys starting "NIs" hide a button that would otherwise show, while "Is" keys and the groups
  // add buttons. ModelsWithoutPrintText hides btnPrintText here through the listed name "Desk
  // M14".
  const auto lists = Lists({{"NIsbtnPrinterInformation", ",M14,"},
                            {"NIsbtnStartLearn", ",M14,"},
                            {"IsbtnFrontLearn", ",Desk M14,"},  // listed name counts too
                            {"IsbtnDLF", ",M14,"},
                            {"IsbtnModel", ",M14,"},
                            {"x1", ",M14,"},
                            {"IsbtnDLFont", ",M14,"},
                            {"IsbtnPrinterStatus", ",M14,"},
                            {"HaveScanTest", ",M14,"},
                            {"FTN_AdvancedSettings_0", ",M14,"}},
                           {{"ModelsWithoutPrintText", ",Desk M14,"},
                            {"ModelsWithCommandTest", ",M14,"},
                            {"ModelsWithRfid", ",M14,"}});
  // Printer("Desk M14", "M14") lets an entry match by either name.
  EXPECT_EQ(Shown(PlanFunctionButtons(Printer("Desk M14", "M14"), lists)),
            (std::vector<std::string>{"btnPrintConfigInfo", "btnFrontLearn", "btnParameterSetting",
                                      "btnFactorySetting", "Button2", "btnModelTest", "Button3",
                                      "Button1", "btnCommandTest", "Button4", "btnScanTest",
                                      "btnAdvancedSettings", "btnRfidSet"}));
}

TEST(FunctionButtons, FeatureObjectAndIdentityExceptionsDecideFrontLearnAndCommandTest) {
  auto lists = Lists({{"IsbtnFrontLearn", ",M01,"}, {"IsbtnCommandTest", ",M01,"}},
                     {{"ModelsWithoutIdentityCheck", ",Shop M01,"}});
  // Answers false when the named button is not in the plan at all.
  auto shown = [&](SelectedPrinter p, const std::string& button) {
    for (const auto& b : PlanFunctionButtons(p, lists)) {
      if (b.Name == button) return b.Shown;
    }
    return false;
  };
  SelectedPrinter p = Printer("M01", "M01");
  EXPECT_TRUE(shown(p, "btnFrontLearn"));
  EXPECT_TRUE(shown(p, "btnCommandTest"));
  // Off beats a list that names the model; further down, On shows the button for a model that no
  // list names.
  p.FrontLearn = FeatureForce::Off;
  p.CommandTest = FeatureForce::Off;
  EXPECT_FALSE(shown(p, "btnFrontLearn"));
  EXPECT_FALSE(shown(p, "btnCommandTest"));
  SelectedPrinter q = Printer("M02", "M02");
  q.FrontLearn = FeatureForce::On;
  q.CommandTest = FeatureForce::On;
  EXPECT_TRUE(shown(q, "btnFrontLearn"));
  EXPECT_TRUE(shown(q, "btnCommandTest"));
  // The identity exception hides the console even when forced on.
  SelectedPrinter r = Printer("Shop M01", "M01");
  r.CommandTest = FeatureForce::On;
  EXPECT_FALSE(shown(r, "btnCommandTest"));
  // Debug mode offers advanced settings to every model.
  q.DebugMode = true;
  EXPECT_TRUE(shown(q, "btnAdvancedSettings"));
}

TEST(FunctionButtons, TwoColumnPlacementAndGroupHeight) {
  const int w = 120, h = 30;
  // Worked layout with w=120 and h=30: the left column starts at 33 and the first row at 25. The
  // right column is at 2*33+120=186, and each row is h+19=49 lower than the last.
  EXPECT_EQ(SetBtnPosi(0, w, h).Left, 33);
  EXPECT_EQ(SetBtnPosi(0, w, h).Top, 25);
  EXPECT_EQ(SetBtnPosi(1, w, h).Left, 2 * 33 + w);
  EXPECT_EQ(SetBtnPosi(1, w, h).Top, 25);
  // Five buttons: rows 0 to 2, the fifth at the left of row 2.
  EXPECT_EQ(SetBtnPosi(4, w, h).Left, 33);
  EXPECT_EQ(SetBtnPosi(4, w, h).Top, 2 * (h + 19) + 25);
  // Two buttons per row, so 5 buttons need 3 rows and 6 buttons still need 3.
  EXPECT_EQ(ButtonRows(5), 3);
  // Group height is rows*(h+19)+30; with h=30 that is 3*49+30=177 for 5 or 6 buttons, and just 30
  // for an empty group.
  EXPECT_EQ(FunctionGroupHeight(5, h), 3 * (h + 19) + 30);
  EXPECT_EQ(FunctionGroupHeight(6, h), 3 * (h + 19) + 30);
  EXPECT_EQ(FunctionGroupHeight(0, h), 30);
}

// The row field is the number of the first rule in the form table that matches.
// firmwareModeIdentity and versionIsNew are the answers the two queries give.
struct FormCase {
  const char* name;
  std::map<std::string, std::string> catalog;
  std::map<std::string, std::string> groups;
  bool firmwareModeIdentity;
  bool versionIsNew;
  int row;
  const char* form;
};

class ParameterFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(ParameterFormTest, FirstMatchingRowPicksTheForm) {
  const FormCase& c = GetParam();
  std::vector<std::string> versionsAsked;
  ParameterFormQueries queries;
  queries.UsbIdentityInFirmwareMode = [&] { return c.firmwareModeIdentity; };
  queries.FirmwareAtLeast = [&](std::string_view v) {
    versionsAsked.emplace_back(v);
    return c.versionIsNew;
  };
  // Both names are "X", so any list value ",X," matches this printer.
  const auto choice = ChooseParameterForm(Printer("X", "X"), Lists(c.catalog, c.groups), queries);
  EXPECT_EQ(choice.Row, c.row);
  EXPECT_EQ(choice.FormName, c.form);
}

// Rules are tried in order and the first match wins: M04_NoNet at row 1 beats M14 even though both
// lists name the model. For the rows that check firmware, the version answer chooses between the
// plain form and the _Deruvuz form. Row 20 is the fallback when nothing matches, including "X,"
// without a leading comma, since a match needs the name between commas.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParameterFormTest,
    ::testing::Values(
        FormCase{"NoList", {}, {}, false, true, 20, "T_frmParaSet_M07"},
        FormCase{"M04NoNetBeatsM14", {{"M04_NoNetParameterSetting", ",X,"}, {"M14_ParameterSetting", ",X,"}}, {}, false, true, 1, "T_frmParaSet_M02_M03"},
        FormCase{"M13Plain", {{"M13_ParameterSetting", ",X,"}}, {}, false, true, 2, "T_frmParaSet_M13"},
        FormCase{"M13InFirmwareMode", {{"M13_ParameterSetting", ",X,"}}, {}, true, true, 2, "T_frmParaSet_M14"},
        FormCase{"M22ByGroup", {{"M09_ParameterSetting", ",X,"}}, {{"ExtraModelsForM22Form", ",X,"}}, false, true, 8, "T_frmParaSet_M22"},
        FormCase{"M01New", {{"M01_ParameterSetting", ",X,"}}, {}, false, true, 12, "T_frmParaSet_M01"},
        FormCase{"M01Old", {{"M01_ParameterSetting", ",X,"}}, {}, false, false, 12, "T_frmParaSet_M01_Deruvuz"},
        FormCase{"M28", {{"M28_ParameterSetting", ",X,"}}, {}, false, true, 13, "T_frmParaSet_M07"},
        FormCase{"M04New", {{"M04_ParameterSetting", ",X,"}}, {}, false, true, 16, "T_frmParaSet_M02"},
        FormCase{"M04Old", {{"M04_ParameterSetting", ",X,"}}, {}, false, false, 16, "T_frmParaSet_M02_Deruvuz"},
        FormCase{"M01P", {{"M01P_ParameterSetting", ",X,"}}, {}, false, true, 17, "T_frmParaSet_M01P"},
        FormCase{"M05Old", {{"M05_ParameterSetting", ",X,"}}, {}, false, false, 18, "T_frmParaSet_M05_Deruvuz"},
        FormCase{"M08", {{"M08_ParameterSetting", ",X,"}}, {}, false, true, 19, "T_frmParaSet_M08"},
        FormCase{"NoLeadingComma", {{"M08_ParameterSetting", "X,"}}, {}, false, true, 20, "T_frmParaSet_M07"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterForm, VersionIsAskedOnlyForTheRowsThatNeedIt) {
  std::vector<std::string> asked;
  ParameterFormQueries queries;
  queries.FirmwareAtLeast = [&](std::string_view v) {
    asked.emplace_back(v);
    return true;
  };
  // The M08 row picks its form without asking for a version.
  ChooseParameterForm(Printer("X", "X"), Lists({{"M08_ParameterSetting", ",X,"}}), queries);
  EXPECT_TRUE(asked.empty());
  ChooseParameterForm(Printer("X", "X"), Lists({{"M04_ParameterSetting", ",X,"}}), queries);
  // The M04 row asks once, for the threshold "1.03.0".
  EXPECT_EQ(asked, std::vector<std::string>{"1.03.0"});
}

struct CommandCase {
  const char* name;
  std::map<std::string, std::string> catalog;
  std::map<std::string, std::string> groups;
  // The three numbers are positional. The case names link {1,2,0} to a permission of two and
  // {1,0,1} to the factory permission, and the first number follows ProtocolWord (0 ESC, 1 TSPL, 3
  // CPCL).
  FixedCommandContext context;
  PrinterCommand expected;
};

// The self-test call is identified by its kind alone, with no payload.
const PrinterCommand kSelfTestCall{PrinterCommand::Kind::TsplSelfTest, {}, {}};

class ConfigInfoTest : public ::testing::TestWithParam<CommandCase> {};
TEST_P(ConfigInfoTest, Sends) {
  const auto& c = GetParam();
  // Printer("D", "B"): ",B," entries match the base name and ",D," entries the listed name.
  EXPECT_EQ(ConfigInfoCommand(Printer("D", "B"), Lists(c.catalog, c.groups), c.context), c.expected);
}
// A permission of two sends the text self-test even when GDS would otherwise give the action. For
// ESC models the two byte commands differ only in their last byte, depending on whether the M07
// list names the model; a TSPL M07 model gets the self-test call instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigInfoTest,
    ::testing::Values(
        CommandCase{"PermissionTwo", {{"GDS", ",B,"}}, {}, {1, 2, 0}, WriteCommand("SELFTEST\r\n")},
        CommandCase{"SelfTestGroupByListedName", {}, {{"ModelsWithSelfTestCommand", ",D,"}}, {1, 0, 0}, WriteCommand("SELFTEST\r\n")},
        CommandCase{"PrintSelfListedName", {{"M14_PrintSelf", ",D,"}}, {}, {1, 0, 0}, ActionCommand("configguration_page")},
        CommandCase{"Gds", {{"GDS", ",B,"}}, {}, {0, 0, 0}, ActionCommand("configguration_page")},
        CommandCase{"EscM07", {{"M07_ParameterSetting", ",B,"}}, {}, {0, 0, 0}, WriteCommand(std::string("\x1D\x28\x41\x02\x00\x00\x01", 7))},
        CommandCase{"Esc", {}, {}, {0, 0, 0}, WriteCommand(std::string("\x1D\x28\x41\x02\x00\x00\x02", 7))},
        CommandCase{"Tspl", {{"M07_ParameterSetting", ",B,"}}, {}, {1, 0, 0}, kSelfTestCall}),
    [](const auto& info) { return std::string(info.param.name); });

class ModelTestTest : public ::testing::TestWithParam<CommandCase> {};
TEST_P(ModelTestTest, Sends) {
  const auto& c = GetParam();
  EXPECT_EQ(ModelTestCommand(Printer("D", "B"), Lists(c.catalog, c.groups), c.context), c.expected);
}
// The protocol picks the text or byte command; ModelPrintOtherCMD applies with protocol 3, and GDS
// turns the test into the "tph_test_page" action.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelTestTest,
    ::testing::Values(
        CommandCase{"Tspl", {}, {}, {1, 0, 0}, WriteCommand("ZZZDENSITYTST\r\n")},
        CommandCase{"Esc", {}, {}, {0, 0, 0}, WriteCommand("\x12V")},
        CommandCase{"OtherCmd", {{"ModelPrintOtherCMD", ",B,"}}, {}, {3, 0, 0}, WriteCommand("\x1B\x1B\x04")},
        CommandCase{"Gds", {{"GDS", ",B,"}}, {}, {1, 0, 0}, ActionCommand("tph_test_page")}),
    [](const auto& info) { return std::string(info.param.name); });

class FactoryTest : public ::testing::TestWithParam<CommandCase> {};
TEST_P(FactoryTest, Sends) {
  const auto& c = GetParam();
  EXPECT_EQ(FactorySettingCommand(Printer("D", "B"), Lists(c.catalog, c.groups), c.context), c.expected);
}
// A factory permission or the M14 list gives the action. Otherwise an M07 model on ESC gets its
// own bytes, and TSPL and plain models share the same reset bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FactoryTest,
    ::testing::Values(
        CommandCase{"Permission", {}, {}, {1, 0, 1}, ActionCommand("factory_default")},
        CommandCase{"M14List", {{"M14_FactorySetting", ",D,"}}, {}, {1, 0, 0}, ActionCommand("factory_default")},
        CommandCase{"EscM07", {{"M07_ParameterSetting", ",B,"}}, {}, {0, 0, 0}, WriteCommand("\x1B\x1B\x20")},
        CommandCase{"TsplM07", {{"M07_ParameterSetting", ",B,"}}, {}, {1, 0, 0}, WriteCommand("\x1B!R")},
        CommandCase{"Plain", {}, {}, {0, 0, 0}, WriteCommand("\x1B!R")}),
    [](const auto& info) { return std::string(info.param.name); });

// M14_AutoLearn matches the listed name, but GDS counts only when it names the base name: ",D," in
// GDS falls back to the learn text.
TEST(StartLearn, ActionForAutoLearnAndGdsElseTheLearnText) {
  EXPECT_EQ(StartLearnCommand(Printer("D", "B"), Lists({{"M14_AutoLearn", ",D,"}})),
            ActionCommand("calibrate_sensor"));
  EXPECT_EQ(StartLearnCommand(Printer("D", "B"), Lists({{"GDS", ",B,"}})),
            ActionCommand("calibrate_sensor"));
  EXPECT_EQ(StartLearnCommand(Printer("D", "B"), Lists({{"GDS", ",D,"}})),
            WriteCommand("ZZZLEARN\r\n"));
}

TEST(FrontLearn, ConfirmationAndCommandsFollowTheGroups) {
  using Kind = PrinterCommand::Kind;
  const auto lists = Lists({}, {{"ModelsWithFrontLearnConfirm", ",D,"},
                                {"ModelsWithFrontLearnBytes", ",BYTES,"},
                                {"ModelsWithFrontLearnUsbCheck", ",USBC,"},
                                {"ModelsWithoutIdentityCheck", ",NOID,"}});
  // Confirmation is needed when the front-learn confirm group names the model, or when the third
  // argument is non-zero, whatever the groups say.
  EXPECT_TRUE(FrontLearnNeedsConfirmation(Printer("D", "B"), lists, 0));
  EXPECT_FALSE(FrontLearnNeedsConfirmation(Printer("E", "B"), lists, 0));
  EXPECT_TRUE(FrontLearnNeedsConfirmation(Printer("E", "B"), lists, 1));

  int asked = 0;
  auto identity = [&](std::string value) {
    // asked is captured by reference and value by copy, so each returned query answers with its
    // own identity while all of them add to one counter.
    return [&asked, value] {
      ++asked;
      return value;
    };
  };
  const PrinterCommand frontAd{Kind::GetFrontAd, {}, {}};
  const PrinterCommand bytes{Kind::SendFrontLearn, {}, {}};
  const PrinterCommand readOnly{Kind::ReadOnly, {}, {}};
  const std::string dfu = "VID_7A31&PID_D";
  // A model in the identity-exception group gets GetFrontAd without its identity being asked. A
  // base name in the bytes group sends the learn bytes, also unasked, as the count of 0 shows.
  EXPECT_EQ(FrontLearnCommands(Printer("NOID", "BYTES"), lists, identity(""), dfu),
            std::vector<PrinterCommand>{frontAd});
  EXPECT_EQ(FrontLearnCommands(Printer("D", "BYTES"), lists, identity(""), dfu),
            std::vector<PrinterCommand>{bytes});
  EXPECT_EQ(asked, 0);
  // The USB-check group asks for the identity. One that lacks the DFU prefix gets the bytes
  // followed by a read, and one that contains it gets GetFrontAd; the count of 2 shows only these
  // two cases asked.
  EXPECT_EQ(FrontLearnCommands(Printer("USBC", "B"), lists, identity("USB\\VID_7A31&PID_0101"), dfu),
            (std::vector<PrinterCommand>{bytes, readOnly}));
  EXPECT_EQ(FrontLearnCommands(Printer("D", "USBC"), lists, identity("USB\\VID_7A31&PID_D001"), dfu),
            std::vector<PrinterCommand>{frontAd});
  EXPECT_EQ(asked, 2);
  // A model in no group falls back to GetFrontAd.
  EXPECT_EQ(FrontLearnCommands(Printer("D", "B"), lists, identity(""), dfu),
            std::vector<PrinterCommand>{frontAd});
}

TEST(ProtocolWords, KnownFamiliesAndNumbers) {
  EXPECT_EQ(ProtocolWord(0), "ESC");
  EXPECT_EQ(ProtocolWord(1), "TSPL");
  EXPECT_EQ(ProtocolWord(3), "CPCL");
  EXPECT_EQ(ProtocolWord(4), "ZPL");
  // A number with no known family comes back as its decimal text; 2 is one of them.
  EXPECT_EQ(ProtocolWord(5), "5");
  EXPECT_EQ(ProtocolWord(2), "2");
}

// ---- Firmware button ------------------------------------------------------------------------

// A catalog shaped like the shipped one, with a DFU-mode-switch group and its USB identity.
ModelListSource FirmwareLists() {
  return Lists({{"FTN_Dfu_UpdateMethod1", ",M01P,M01P BT,M42,"},
                {"IsbtnGDL", ",M01P BT,M08,"},
                {"M01P_DFU", ",M01P,M01P BT,"},
                {"DFUWithoutCMD", ",M01P BT,M10,XM30,"},
                {"M14_DfuMode", ",M14 Pro,Shop M16,"}},
               {{"DfuModeSwitchModels", ",M42,Desk M43,"}});
}
// Matched against the reported USB identity; an identity that contains this text is taken as DFU
// mode.
constexpr const char* kDfuId = "VID_FA57&PID_DF";

// What the queries saw, and what the decision did.
struct FirmwareRun {
  FirmwareAction action;
  std::vector<std::string> asked;  // "update_method", "dialog:<preselected>:<locked>", "usb"
};

struct FirmwareCase {
  const char* name;
  const char* def;
  const char* bas;
  std::optional<std::string> reply;   // nullopt: the port did not open
  std::optional<std::string> choice;  // the dialog's answer; nullopt: Cancel
  const char* usb;
  FirmwareAction expected;
  std::vector<std::string> asked;
};

// Every query appends to run.asked before answering, so the list records both which questions were
// asked and their order.
FirmwareRun RunFirmwareDecision(const FirmwareCase& c) {
  FirmwareRun run;
  FirmwareQueries q;
  q.UpdateMethod = [&]() -> std::optional<std::string> {
    run.asked.push_back("update_method");
    return c.reply;
  };
  q.ChooseMethod = [&](const FirmwareMethodChoice& start) -> std::optional<std::string> {
    run.asked.push_back("dialog:" + start.Preselected + ":" + (start.Locked ? "locked" : "free"));
    return c.choice;
  };
  q.UsbIdentity = [&] {
    run.asked.push_back("usb");
    return std::string(c.usb);
  };
  q.DfuModeUsbId = kDfuId;
  run.action = ChooseFirmwareAction(Printer(c.def, c.bas), FirmwareLists(), q);
  return run;
}

class FirmwareDecisionTable : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareDecisionTable, AsksWhatItNeedsAndChoosesTheWay) {
  const FirmwareRun run = RunFirmwareDecision(GetParam());
  EXPECT_EQ(run.action, GetParam().expected);
  EXPECT_EQ(run.asked, GetParam().asked);
}

// A default-constructed action is the stop result.
const FirmwareAction kStop{};
FirmwareAction Form(const char* form) { return {FirmwareAction::Kind::OpenForm, form, {}}; }
FirmwareAction Tool(std::string command) {
  return {FirmwareAction::Kind::StartTool, {}, std::move(command)};
}
const std::string kZzz = "ZZZDFUMODE\r\n";
// Built with an explicit length so the string holds exactly these four bytes.
const std::string kBinaryMode("\x1D\x75\x55\xAA", 4);

// Only models with the update-method feature, outside the DFU-mode-switch group, reach the method
// step. A "bin" or "dfu" reply preselects and locks the dialog, while any other reply leaves it
// free with nothing preselected. No reply, meaning the port did not open, stops before the dialog,
// and Cancel in the dialog stops too. Switch-group models ask only for the USB identity, and the
// remaining models ask nothing.
INSTANTIATE_TEST_SUITE_P(
    Models, FirmwareDecisionTable,
    ::testing::Values(
        // The method step: the reply fixes and locks the choice, in any case of letters.
        FirmwareCase{"BinReplyLocksBin", "M01P", "M01P", "bin", "BIN 01", "",
                     Form("TfrmDFU_M01P"), {"update_method", "dialog:BIN 01:locked"}},
        FirmwareCase{"DfuReplyLocksDfuThenPackageModel", "M01P BT", "M01P BT", "Dfu", "DFU 01", "",
                     Form("TfrmGDL"), {"update_method", "dialog:DFU 01:locked"}},
        FirmwareCase{"OtherReplyLetsTheUserChoose", "M01P", "M01P", "ota", "BIN 01", "",
                     Form("TfrmDFU_M01P"), {"update_method", "dialog::free"}},
        FirmwareCase{"EmptyReplyLetsTheUserChoose", "M01P", "M01P", "", "DFU 01", "",
                     Form("TfrmDFU_M01P"), {"update_method", "dialog::free"}},
        FirmwareCase{"CancelStops", "M01P", "M01P", "bin", std::nullopt, "", kStop,
                     {"update_method", "dialog:BIN 01:locked"}},
        FirmwareCase{"PortFailureStopsBeforeTheDialog", "M01P", "M01P", std::nullopt, "BIN 01", "",
                     kStop, {"update_method"}},
        // The DFU decision.
        FirmwareCase{"PackageModel", "M08", "M08", "", "", "", Form("TfrmGDL"), {}},
        // A DFU-mode-switch model skips the method step even with the feature; its identity
        // decides, by base name or by listed name.
        FirmwareCase{"SwitchModelAlreadyInDfuMode", "M42", "M42", "", "",
                     "USB\\VID_FA57&PID_DF01\\7&2B", Form("TfrmDFU_M01P"), {"usb"}},
        FirmwareCase{"SwitchModelInNormalMode", "M42", "M42", "", "", "USB\\VID_FA57&PID_4101",
                     Tool(kZzz), {"usb"}},
        FirmwareCase{"SwitchGroupByListedName", "Desk M43", "M14 Pro", "", "",
                     "USB\\VID_FA57&PID_4101", Tool(kZzz), {"usb"}},
        // Any other model: the mode command (binary for "M14_DfuMode") then the tool …
        FirmwareCase{"PlainModelGetsTheTextCommand", "M02", "M02", "", "", "", Tool(kZzz), {}},
        FirmwareCase{"BinaryCommandByBaseName", "M14 Pro", "M14 Pro", "", "", "",
                     Tool(kBinaryMode), {}},
        FirmwareCase{"BinaryCommandByListedName", "Shop M16", "M16", "", "", "",
                     Tool(kBinaryMode), {}},
        // … unless its name and a comma occur in "DFUWithoutCMD": no command at all.
        FirmwareCase{"WithoutCommand", "M10", "M10", "", "", "", Tool(""), {}},
        FirmwareCase{"WithoutCommandMatchesTheEndOfAnotherName", "M30", "M30", "", "", "",
                     Tool(""), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FirmwareDecision, MethodChoiceFromReply) {
  // The reply must be exactly the word, in any case of letters; a leading space or a longer word
  // gives the default choice, unlocked and empty.
  EXPECT_EQ(MethodChoiceFromReply("bin"), (FirmwareMethodChoice{"BIN 01", true}));
  EXPECT_EQ(MethodChoiceFromReply("DFU"), (FirmwareMethodChoice{"DFU 01", true}));
  EXPECT_EQ(MethodChoiceFromReply("dFu"), (FirmwareMethodChoice{"DFU 01", true}));
  EXPECT_EQ(MethodChoiceFromReply(" bin"), FirmwareMethodChoice{});
  EXPECT_EQ(MethodChoiceFromReply("binary"), FirmwareMethodChoice{});
}

// The update tool reaches a printer in update mode on USB only: a printer on another port gets a
// mode command only when the question says so; one that needs no command gets the tool unasked.
TEST(FirmwareDecision, APrinterNotOnUsbGetsTheModeCommandOnlyWhenConfirmed) {
  for (const char* port : {"NET,10.1.2.3", "COM1,BAUDRATE_9600", "LPT1"}) {
    SCOPED_TRACE(port);
    FirmwareQueries q;
    // With no ConfirmWithoutUsb query set, a printer off USB that would need a mode command stops.
    EXPECT_EQ(DfuDecision(Printer("M02", "M02", port), FirmwareLists(), q), kStop) << "no question: stop";
    int asked = 0;
    bool answer = false;
    q.ConfirmWithoutUsb = [&] {
      ++asked;
      return answer;
    };
    EXPECT_EQ(DfuDecision(Printer("M02", "M02", port), FirmwareLists(), q), kStop);
    answer = true;
    // Once confirmed, each model gets its usual mode command, text or binary; asked reaches 3
    // across the refusal and the two confirmations.
    EXPECT_EQ(DfuDecision(Printer("M02", "M02", port), FirmwareLists(), q), Tool(kZzz));
    EXPECT_EQ(DfuDecision(Printer("M14 Pro", "M14 Pro", port), FirmwareLists(), q), Tool(kBinaryMode));
    EXPECT_EQ(asked, 3);
    // A model in DFUWithoutCMD needs no mode command, so it gets the tool without being asked.
    EXPECT_EQ(DfuDecision(Printer("M10", "M10", port), FirmwareLists(), q), Tool(""));
    EXPECT_EQ(asked, 3) << "no mode command, no question";
  }
  FirmwareQueries never;
  // Fails the test if a USB printer is ever asked to confirm.
  never.ConfirmWithoutUsb = [] {
    ADD_FAILURE() << "asked for a USB printer";
    return false;
  };
  EXPECT_EQ(DfuDecision(Printer("M02", "M02", "USB"), FirmwareLists(), never), Tool(kZzz));
}

TEST(FirmwareDecision, NoDfuIdentityConfiguredMeansNotInDfuMode) {
  FirmwareQueries q;
  q.UsbIdentity = [] { return std::string("USB\\VID_FA57&PID_DF01"); };
  // DfuModeUsbId is left unset here, so even a DFU-looking identity is read as normal mode and the
  // switch model gets the text mode command.
  EXPECT_EQ(DfuDecision(Printer("M42", "M42"), FirmwareLists(), q), Tool(kZzz));
}

}  // namespace
}  // namespace tarq
