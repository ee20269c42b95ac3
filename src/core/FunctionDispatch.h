// The main window's decisions, without widgets: which function buttons a model gets and where
// they go, which parameter form a model opens, and what each fixed-command button sends.
//
// Model lists come through ModelListSource: catalog lists of the "ParameterSet" section (with the
// built-in members the catalog appends) and the built-in model groups. Tests give their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

struct ModelListSource {
  // A "ParameterSet" list of the printer-type catalog, for example "IsbtnDLF".
  std::function<std::string(std::string_view key)> Catalog;
  // A built-in model group, for example "ModelsWithRfid".
  std::function<std::string(std::string_view group)> Group;

  // Reads the shipped catalog file and the catalog's built-in groups.
  static ModelListSource Program();

  bool InCatalog(std::string_view key, std::string_view name) const;
  bool InGroup(std::string_view group, std::string_view name) const;
};

// A feature object's say on a button: none, forced on (1) or forced off (2).
enum class FeatureForce { None = 0, On = 1, Off = 2 };

struct SelectedPrinter {
  std::string DefName;   // as listed
  std::string BasName;   // base name after resolution
  std::string PortString;
  FeatureForce FrontLearn = FeatureForce::None;
  FeatureForce CommandTest = FeatureForce::None;
  bool DebugMode = false;
};

// The function buttons in layout order, each with whether it is shown.
struct ButtonVisibility {
  std::string Name;
  bool Shown;
};
std::vector<ButtonVisibility> PlanFunctionButtons(const SelectedPrinter& printer,
                                                  const ModelListSource& lists);

// Geometry of the function page and the window after the button pass.
struct Placement {
  int Left = 0;
  int Top = 0;
};
// The place of the k-th shown button inside the function group.
Placement SetBtnPosi(int k, int buttonWidth, int buttonHeight);
// Rows used by k shown buttons (two per row, rounded up).
int ButtonRows(int shownButtons);
int FunctionGroupHeight(int shownButtons, int buttonHeight);

// Which parameter form the parameter button opens.
struct ParameterFormChoice {
  int Row = 0;              // 1..20 in the order of the dispatch table
  std::string ListName;     // the list that matched; empty for row 20
  std::string FormName;     // e.g. "T_frmParaSet_M01"
};
struct ParameterFormQueries {
  // True when the printer's USB identity contains the firmware-mode identity.
  std::function<bool()> UsbIdentityInFirmwareMode;
  // True when the printer's firmware version is at least the given one.
  std::function<bool(std::string_view version)> FirmwareAtLeast;
};
ParameterFormChoice ChooseParameterForm(const SelectedPrinter& printer, const ModelListSource& lists,
                                        const ParameterFormQueries& queries);

// What a fixed-command button sends.
struct PrinterCommand {
  enum class Kind {
    WriteBytes,       // bytes written with the TSPL library's write
    Action,           // keyword action (do) with its own open and release
    TsplSelfTest,     // the TSPL library's self-test call
    GetFrontAd,       // GetValue("front_ad")
    SendFrontLearn,   // the stored front-learn bytes
    ReadOnly,         // GetValue with an empty key: wait and read only
  };
  Kind What = Kind::WriteBytes;
  std::string Bytes;   // WriteBytes
  std::string Action;  // Action
  bool operator==(const PrinterCommand&) const = default;
};
PrinterCommand WriteCommand(std::string bytes);
PrinterCommand ActionCommand(std::string action);

struct FixedCommandContext {
  int ProtocolCode = 1;
  int PermissionSelfTest = 0;       // Permission0301000001
  int PermissionFactoryDefault = 0; // Permission0304000001
};

PrinterCommand ConfigInfoCommand(const SelectedPrinter& printer, const ModelListSource& lists,
                                 const FixedCommandContext& context);
PrinterCommand StartLearnCommand(const SelectedPrinter& printer, const ModelListSource& lists);
PrinterCommand ModelTestCommand(const SelectedPrinter& printer, const ModelListSource& lists,
                                const FixedCommandContext& context);
PrinterCommand FactorySettingCommand(const SelectedPrinter& printer, const ModelListSource& lists,
                                     const FixedCommandContext& context);

// Front learn: whether to ask first, and the commands in order. usbIdentity is asked only for the
// models whose front learn depends on it.
bool FrontLearnNeedsConfirmation(const SelectedPrinter& printer, const ModelListSource& lists,
                                 int permissionFrontLearnConfirm);
std::vector<PrinterCommand> FrontLearnCommands(const SelectedPrinter& printer,
                                               const ModelListSource& lists,
                                               const std::function<std::string()>& usbIdentity,
                                               std::string_view firmwareModeUsbId);

// The firmware button. The printer is asked for its update method only for the models with the
// feature FTNNo_Dfu_UpdateMethod1 (catalog list "FTN_Dfu_UpdateMethod1") outside the built-in
// group DfuModeSwitchModels; its reply may fix the method, else the user picks it. Then the DFU
// decision: an update-package window, the BIN window, or the DFU mode command and the update tool.
inline constexpr std::string_view kFirmwareMethodDfu = "DFU 01";
inline constexpr std::string_view kFirmwareMethodBin = "BIN 01";

struct FirmwareMethodChoice {
  std::string Preselected;  // a method code, or empty: the user chooses
  bool Locked = false;      // the choice cannot be changed
  bool operator==(const FirmwareMethodChoice&) const = default;
};
// The method dialog's start from the printer's "update_method" reply (compared in upper case).
FirmwareMethodChoice MethodChoiceFromReply(std::string_view reply);

struct FirmwareAction {
  enum class Kind {
    Stop,        // nothing more (a port failure was shown, or the user cancelled)
    OpenForm,    // Form
    StartTool,   // ModeCommand first when it is not empty, then the outside update tool
  };
  Kind What = Kind::Stop;
  std::string Form;         // "TfrmGDL" or "TfrmDFU_M01P"
  std::string ModeCommand;  // "ZZZDFUMODE\r\n", 1D 75 55 AA or empty (no command)
  bool operator==(const FirmwareAction&) const = default;
};

struct FirmwareQueries {
  // getval "update_method"; nullopt when the port did not open (the caller showed why).
  std::function<std::optional<std::string>()> UpdateMethod;
  // The method dialog; the chosen code, nullopt for Cancel.
  std::function<std::optional<std::string>(const FirmwareMethodChoice& start)> ChooseMethod;
  // The connected printer's USB identity text.
  std::function<std::string()> UsbIdentity;
  // The text a USB identity of a printer in DFU mode contains.
  std::string DfuModeUsbId;
  // Asked before a mode command goes to a printer that is not connected by USB: the update tool
  // finds printers in update mode on USB only, so such a printer would be left in its update
  // mode with nothing to update it. True to send it all the same; absent or false stops.
  std::function<bool()> ConfirmWithoutUsb;
};

// Whether the button first asks the printer for its update method.
bool AsksUpdateMethod(const SelectedPrinter& printer, const ModelListSource& lists);
// The whole decision; the queries are asked only on the paths that need them, in order.
FirmwareAction ChooseFirmwareAction(const SelectedPrinter& printer, const ModelListSource& lists,
                                    const FirmwareQueries& queries);
// The DFU decision alone (after the method step, or for the models without it).
FirmwareAction DfuDecision(const SelectedPrinter& printer, const ModelListSource& lists,
                           const FirmwareQueries& queries);

// The family word shown with a protocol code ("ESC", "TSPL", "CPCL", "ZPL"; others as numbers).
std::string ProtocolWord(int code);

}  // namespace tarq
