/*
 * Turns a selected printer and its model-list memberships into UI and command decisions: which
 * function buttons show and where, which parameter form opens, which bytes or action each
 * fixed-command button sends, and the firmware-update path. Every membership test goes through
 * ModelListSource, so the decisions are pure functions of the printer, the lists and the supplied
 * query callbacks. Each decision is a first-match chain, so the order of the checks decides which
 * rule wins when a model is in several lists. The callbacks are invoked only on the branches that
 * need them.
 */
#include "core/FunctionDispatch.h"

#include <cctype>

#include "core/BuiltInGroups.h"
#include "core/mdlGlobalFTNVar_Mobile.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"

namespace tarq {

namespace {

// Function-group layout in pixels: the vertical gap between rows, the first row's top, and the
// left margin (also used as the gap between the two columns). The last is extra group height
// beyond the button rows.
constexpr int kButtonGapY = 19;
constexpr int kButtonTop = 25;
constexpr int kButtonLeft = 33;
constexpr int kGroupExtraHeight = 30;

}  // namespace

ModelListSource ModelListSource::Program() {
  ModelListSource source;
  // Each call rereads the "ParameterSet" entry of the printer-type list file for the key.
  source.Catalog = [](std::string_view key) {
    return ReadCatalog(Module().PrinterTypeListFile, "ParameterSet", key);
  };
  source.Group = [](std::string_view group) { return ToModelListText(BuiltInGroupText(group)); };
  return source;
}

bool ModelListSource::InCatalog(std::string_view key, std::string_view name) const {
  // False when no Catalog callback is set or the name is empty, so an empty model name never
  // matches any list.
  return Catalog && !name.empty() && InModelList(Catalog(key), name);
}

bool ModelListSource::InGroup(std::string_view group, std::string_view name) const {
  return Group && !name.empty() && InModelList(Group(group), name);
}

std::vector<ButtonVisibility> PlanFunctionButtons(const SelectedPrinter& p,
                                                  const ModelListSource& lists) {
  const std::string& bas = p.BasName;
  const std::string& def = p.DefName;
  // An explicit On or Off from the feature object overrides the list-based answer; None keeps it.
  auto forced = [](FeatureForce force, bool otherwise) {
    if (force == FeatureForce::On) return true;
    if (force == FeatureForce::Off) return false;
    return otherwise;
  };
  bool commandTest = false;
  // A DefName in ModelsWithoutIdentityCheck hides the command-test button even when CommandTest is
  // forced On.
  if (!lists.InGroup("ModelsWithoutIdentityCheck", def)) {
    commandTest = forced(p.CommandTest, lists.InCatalog("IsbtnCommandTest", bas) ||
                                            lists.InGroup("ModelsWithCommandTest", bas));
  }
  // The vector order is the layout order used with SetBtnPosi. Some checks test only BasName,
  // others both names, and btnAdvancedSettings also shows in debug mode.
  return {
      {"btnPrinterInformation", !lists.InCatalog("NIsbtnPrinterInformation", bas)},
      {"btnPrintText", !lists.InGroup("ModelsWithoutPrintText", bas) &&
                           !lists.InGroup("ModelsWithoutPrintText", def)},
      {"btnPrintConfigInfo", true},
      {"btnStartLearn", !lists.InCatalog("NIsbtnStartLearn", bas)},
      {"btnFrontLearn", forced(p.FrontLearn, lists.InCatalog("IsbtnFrontLearn", bas) ||
                                                 lists.InCatalog("IsbtnFrontLearn", def))},
      {"btnParameterSetting", true},
      {"btnFactorySetting", true},
      {"Button2", lists.InCatalog("IsbtnDLF", bas)},
      {"btnModelTest", lists.InCatalog("IsbtnModel", bas)},
      {"Button3", lists.InCatalog("x1", bas)},
      {"Button1", lists.InCatalog("IsbtnDLFont", bas)},
      {"btnCommandTest", commandTest},
      {"Button4", lists.InCatalog("IsbtnPrinterStatus", bas)},
      {"btnScanTest", lists.InCatalog("HaveScanTest", bas)},
      {"btnAdvancedSettings", lists.InCatalog("FTN_AdvancedSettings_0", bas) || p.DebugMode},
      {"btnRfidSet", lists.InGroup("ModelsWithRfid", bas)},
  };
}

// Two buttons per row, with even k in the left column. Example: k = 3, width 100, height 30 gives
// top 1 * (30 + 19) + 25 = 74 and left 2 * 33 + 100 = 166.
Placement SetBtnPosi(int k, int buttonWidth, int buttonHeight) {
  Placement place;
  place.Top = (k / 2) * (buttonHeight + kButtonGapY) + kButtonTop;
  place.Left = (k % 2 == 0) ? kButtonLeft : 2 * kButtonLeft + buttonWidth;
  return place;
}

// Rounds up: 5 buttons need 3 rows, and 0 buttons need 0.
int ButtonRows(int shownButtons) { return (shownButtons + 1) / 2; }

// Example: 5 shown buttons of height 30 give 3 * 49 + 30 = 177.
int FunctionGroupHeight(int shownButtons, int buttonHeight) {
  return ButtonRows(shownButtons) * (buttonHeight + kButtonGapY) + kGroupExtraHeight;
}

ParameterFormChoice ChooseParameterForm(const SelectedPrinter& p, const ModelListSource& lists,
                                        const ParameterFormQueries& queries) {
  const std::string& bas = p.BasName;
  // A missing FirmwareAtLeast callback counts as "older", which selects the "_Deruvuz" variant of
  // the form.
  auto versionAtLeast = [&](std::string_view version) {
    return queries.FirmwareAtLeast && queries.FirmwareAtLeast(version);
  };
  auto in = [&](std::string_view key) { return lists.InCatalog(key, bas); };
  // The first matching list wins, so a model in several lists gets the earliest row.
  if (in("M04_NoNetParameterSetting")) return {1, "M04_NoNetParameterSetting", "T_frmParaSet_M02_M03"};
  if (in("M13_ParameterSetting")) {
    // A printer whose USB identity shows firmware mode opens the M14 form, even though it is
    // listed for M13.
    const bool dfu = queries.UsbIdentityInFirmwareMode && queries.UsbIdentityInFirmwareMode();
    return {2, "M13_ParameterSetting", dfu ? "T_frmParaSet_M14" : "T_frmParaSet_M13"};
  }
  if (in("M14_ParameterSetting")) return {3, "M14_ParameterSetting", "T_frmParaSet_M14"};
  if (in("M18_ParameterSetting")) return {4, "M18_ParameterSetting", "T_frmParaSet_M18"};
  if (in("M15_ParameterSetting")) return {5, "M15_ParameterSetting", "T_frmParaSet_M15"};
  if (in("M16_ParameterSetting")) return {6, "M16_ParameterSetting", "T_frmParaSet_M16"};
  if (in("M17_ParameterSetting")) return {7, "M17_ParameterSetting", "T_frmParaSet_M17"};
  if (in("M22_ParameterSetting") || lists.InGroup("ExtraModelsForM22Form", bas)) {
    return {8, "M22_ParameterSetting", "T_frmParaSet_M22"};
  }
  if (in("M19_ParameterSetting")) return {9, "M19_ParameterSetting", "T_frmParaSet_M19"};
  if (in("M09_ParameterSetting")) return {10, "M09_ParameterSetting", "T_frmParaSet_M09"};
  if (in("M21_ParameterSetting")) return {11, "M21_ParameterSetting", "T_frmParaSet_M21"};
  if (in("M01_ParameterSetting")) {
    return {12, "M01_ParameterSetting",
            versionAtLeast("1.0.0") ? "T_frmParaSet_M01" : "T_frmParaSet_M01_Deruvuz"};
  }
  if (in("M07_ParameterSetting")) return {13, "M07_ParameterSetting", "T_frmParaSet_M07"};
  // M28 shares row 13 and the M07 form with M07.
  if (in("M28_ParameterSetting")) return {13, "M28_ParameterSetting", "T_frmParaSet_M07"};
  if (in("M06_ParameterSetting")) return {14, "M06_ParameterSetting", "T_frmParaSet_M06"};
  if (in("M20_ParameterSetting")) return {15, "M20_ParameterSetting", "T_frmParaSet_M20"};
  if (in("M04_ParameterSetting")) {
    return {16, "M04_ParameterSetting",
            versionAtLeast("1.03.0") ? "T_frmParaSet_M02" : "T_frmParaSet_M02_Deruvuz"};
  }
  if (in("M01P_ParameterSetting")) return {17, "M01P_ParameterSetting", "T_frmParaSet_M01P"};
  if (in("M05_ParameterSetting")) {
    return {18, "M05_ParameterSetting",
            versionAtLeast("1.0.0") ? "T_frmParaSet_M05" : "T_frmParaSet_M05_Deruvuz"};
  }
  if (in("M08_ParameterSetting")) return {19, "M08_ParameterSetting", "T_frmParaSet_M08"};
  // No list matched: row 20, an empty list name, and the M07 form as the default.
  return {20, "", "T_frmParaSet_M07"};
}

PrinterCommand WriteCommand(std::string bytes) {
  return PrinterCommand{PrinterCommand::Kind::WriteBytes, std::move(bytes), {}};
}

PrinterCommand ActionCommand(std::string action) {
  return PrinterCommand{PrinterCommand::Kind::Action, {}, std::move(action)};
}

PrinterCommand ConfigInfoCommand(const SelectedPrinter& p, const ModelListSource& lists,
                                 const FixedCommandContext& c) {
  // A self-test permission of 2 overrides every model list.
  if (c.PermissionSelfTest == 2) return WriteCommand("SELFTEST\r\n");
  if (lists.InGroup("ModelsWithSelfTestCommand", p.DefName)) return WriteCommand("SELFTEST\r\n");
  if (lists.InCatalog("M14_PrintSelf", p.DefName) || lists.InCatalog("M14_PrintSelf", p.BasName) ||
      lists.InCatalog("GDS", p.BasName)) {
    return ActionCommand("configguration_page");
  }
  if (c.ProtocolCode == 0 && lists.InCatalog("M07_ParameterSetting", p.BasName)) {
    // The length 7 is given explicitly because the bytes contain zeros. Built from a plain C
    // string, they would stop at the first zero.
    return WriteCommand(std::string("\x1D\x28\x41\x02\x00\x00\x01", 7));
  }
  if (c.ProtocolCode == 0) return WriteCommand(std::string("\x1D\x28\x41\x02\x00\x00\x02", 7));
  // Every protocol code other than 0 falls through to the TSPL library's self-test call.
  return PrinterCommand{PrinterCommand::Kind::TsplSelfTest, {}, {}};
}

PrinterCommand StartLearnCommand(const SelectedPrinter& p, const ModelListSource& lists) {
  if (lists.InCatalog("M14_AutoLearn", p.DefName) || lists.InCatalog("M14_AutoLearn", p.BasName) ||
      lists.InCatalog("GDS", p.BasName)) {
    return ActionCommand("calibrate_sensor");
  }
  return WriteCommand("ZZZLEARN\r\n");
}

PrinterCommand ModelTestCommand(const SelectedPrinter& p, const ModelListSource& lists,
                                const FixedCommandContext& c) {
  if (lists.InCatalog("GDS", p.BasName)) return ActionCommand("tph_test_page");
  // Protocol 1 is checked only after the GDS list, so a GDS model still gets the keyword action.
  if (c.ProtocolCode == 1) return WriteCommand("ZZZDENSITYTST\r\n");
  if (!lists.InCatalog("ModelPrintOtherCMD", p.BasName)) return WriteCommand("\x12\x56");
  return WriteCommand("\x1B\x1B\x04");
}

PrinterCommand FactorySettingCommand(const SelectedPrinter& p, const ModelListSource& lists,
                                     const FixedCommandContext& c) {
  // A factory-default permission of 1 selects the keyword action before any model list is
  // consulted.
  if (c.PermissionFactoryDefault == 1) return ActionCommand("factory_default");
  if (lists.InCatalog("M14_FactorySetting", p.DefName) ||
      lists.InCatalog("M14_FactorySetting", p.BasName) || lists.InCatalog("GDS", p.BasName)) {
    return ActionCommand("factory_default");
  }
  // The ESC-specific bytes are sent only when the model is in the M07 list and the protocol code
  // is 0; otherwise the general bytes are sent.
  if (lists.InCatalog("M07_ParameterSetting", p.BasName) && c.ProtocolCode == 0) {
    return WriteCommand("\x1B\x1B\x20");
  }
  return WriteCommand("\x1B\x21\x52");
}

bool FrontLearnNeedsConfirmation(const SelectedPrinter& p, const ModelListSource& lists,
                                 int permissionFrontLearnConfirm) {
  // A model in the confirm group, by either name, or a permission of exactly 1 requires
  // confirmation.
  return lists.InGroup("ModelsWithFrontLearnConfirm", p.BasName) ||
         lists.InGroup("ModelsWithFrontLearnConfirm", p.DefName) || permissionFrontLearnConfirm == 1;
}

std::vector<PrinterCommand> FrontLearnCommands(const SelectedPrinter& p,
                                               const ModelListSource& lists,
                                               const std::function<std::string()>& usbIdentity,
                                               std::string_view firmwareModeUsbId) {
  using Kind = PrinterCommand::Kind;
  const PrinterCommand frontAd{Kind::GetFrontAd, {}, {}};
  if (lists.InGroup("ModelsWithoutIdentityCheck", p.DefName)) return {frontAd};
  if (lists.InGroup("ModelsWithFrontLearnBytes", p.BasName)) return {{Kind::SendFrontLearn, {}, {}}};
  if (lists.InGroup("ModelsWithFrontLearnUsbCheck", p.BasName) ||
      lists.InGroup("ModelsWithFrontLearnUsbCheck", p.DefName)) {
    // The identity callback is invoked only here; without a callback the identity is empty.
    const std::string identity = usbIdentity ? usbIdentity() : std::string();
    // The empty() test is needed because find of an empty string returns 0, which would count
    // every identity as being in firmware mode.
    if (firmwareModeUsbId.empty() || identity.find(firmwareModeUsbId) == std::string::npos) {
      // A printer not in firmware mode gets the stored learn bytes followed by a wait-and-read.
      return {{Kind::SendFrontLearn, {}, {}}, {Kind::ReadOnly, {}, {}}};
    }
    return {frontAd};
  }
  return {frontAd};
}

FirmwareMethodChoice MethodChoiceFromReply(std::string_view reply) {
  std::string upper(reply);
  // The reply is upper-cased, so "dfu" or "Bin" match as well.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "DFU") return {std::string(kFirmwareMethodDfu), true};
  if (upper == "BIN") return {std::string(kFirmwareMethodBin), true};
  // Any other reply leaves the method open and unlocked for the user to pick.
  return {};
}

namespace {

bool InDfuModeSwitchGroup(const SelectedPrinter& p, const ModelListSource& lists) {
  return lists.InGroup("DfuModeSwitchModels", p.BasName) ||
         lists.InGroup("DfuModeSwitchModels", p.DefName);
}

// The DFU mode commands: text for most models, four bytes for the "M14_DfuMode" ones.
const std::string kDfuModeText = "ZZZDFUMODE\r\n";
const std::string kDfuModeBinary("\x1D\x75\x55\xAA", 4);

FirmwareAction OpenFirmwareForm(std::string form) {
  return {FirmwareAction::Kind::OpenForm, std::move(form), {}};
}

// The update tool with its mode command first. The tool reaches a printer in update mode on USB
// only: for a printer connected otherwise the mode command is sent only when the user says so.
FirmwareAction StartTool(const SelectedPrinter& p, std::string modeCommand,
                         const FirmwareQueries& queries) {
  // A prefix test: rfind at position 0 matches only a PortString starting with "USB".
  const bool onUsb = p.PortString.rfind("USB", 0) == 0;
  // An empty mode command skips the confirmation, because nothing is sent to the printer before
  // the tool starts.
  if (!modeCommand.empty() && !onUsb) {
    // A missing ConfirmWithoutUsb callback, or a false answer, returns Stop.
    if (!queries.ConfirmWithoutUsb || !queries.ConfirmWithoutUsb()) return {};
  }
  return {FirmwareAction::Kind::StartTool, {}, std::move(modeCommand)};
}

}  // namespace

bool AsksUpdateMethod(const SelectedPrinter& p, const ModelListSource& lists) {
  return lists.InCatalog("FTN_Dfu_UpdateMethod1", p.BasName) && !InDfuModeSwitchGroup(p, lists);
}

FirmwareAction ChooseFirmwareAction(const SelectedPrinter& p, const ModelListSource& lists,
                                    const FirmwareQueries& queries) {
  if (AsksUpdateMethod(p, lists)) {
    // Each missing callback, or a nullopt from one (port failure or Cancel), ends in Stop.
    if (!queries.UpdateMethod) return {};
    const std::optional<std::string> reply = queries.UpdateMethod();
    if (!reply) return {};
    if (!queries.ChooseMethod) return {};
    const std::optional<std::string> method = queries.ChooseMethod(MethodChoiceFromReply(*reply));
    if (!method) return {};
    // A "BIN 01" choice opens the BIN window directly. Any other code falls through to
    // DfuDecision.
    if (*method == kFirmwareMethodBin) return OpenFirmwareForm("TfrmDFU_M01P");
    // "DFU 01" (or anything else) goes on to the DFU decision.
  }
  return DfuDecision(p, lists, queries);
}

FirmwareAction DfuDecision(const SelectedPrinter& p, const ModelListSource& lists,
                           const FirmwareQueries& queries) {
  const std::string& bas = p.BasName;
  if (lists.InCatalog("IsbtnGDL", bas)) return OpenFirmwareForm("TfrmGDL");
  if (lists.InCatalog("M01P_DFU", bas)) return OpenFirmwareForm("TfrmDFU_M01P");
  if (InDfuModeSwitchGroup(p, lists)) {
    // These printers change their USB identity in DFU mode: one already there takes the BIN
    // window, any other gets the text command and the tool.
    const std::string identity = queries.UsbIdentity ? queries.UsbIdentity() : std::string();
    // Without the empty() test, an empty DfuModeUsbId would match every identity, because find of
    // an empty string returns 0.
    if (!queries.DfuModeUsbId.empty() && identity.find(queries.DfuModeUsbId) != std::string::npos) {
      return OpenFirmwareForm("TfrmDFU_M01P");
    }
    return StartTool(p, kDfuModeText, queries);
  }
  // "DFUWithoutCMD" is searched for the name and a comma only, so a name that ends another
  // listed name counts too.
  const std::string withoutCommand = lists.Catalog ? lists.Catalog("DFUWithoutCMD") : std::string();
  if (!bas.empty() && InModelListTail(withoutCommand, bas)) {
    // The tool starts without a mode command and bypasses StartTool, so no USB confirmation is
    // asked.
    return {FirmwareAction::Kind::StartTool, {}, {}};
  }
  const bool binary = lists.InCatalog("M14_DfuMode", bas) || lists.InCatalog("M14_DfuMode", p.DefName);
  // A model in "M14_DfuMode", by either name, gets the four-byte command; all others get the text
  // command.
  return StartTool(p, binary ? kDfuModeBinary : kDfuModeText, queries);
}

std::string ProtocolWord(int code) {
  switch (code) {
    case 0: return "ESC";
    case 1: return "TSPL";
    case 3: return "CPCL";
    case 4: return "ZPL";
    // Unlisted codes show as their digits; for example, code 2 gives "2".
    default: return std::to_string(code);
  }
}

}  // namespace tarq
