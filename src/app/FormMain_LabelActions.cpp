// The main window's handlers: selection, function-button layout, the fixed commands and the
// list management buttons.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <algorithm>

#include "app/FormAdvancedSettings.h"
#include "app/FormMain_Label.h"
#include "app/FormPrinterManage_Label.h"
#include "core/CommandLibrary.h"
#include "core/DebugLog.h"
#include "core/mdlGlobalFTNVar_Mobile.h"
#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "core/Prompt.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "download/FirmwareUpdate.h"
#include "download/forms/DownloadFormKit.h"
#include "language/TextTable.h"
#include "params/ParamVocabulary.h"
#include "tools/forms/PrintToolFormsRegistry.h"
#include "ui/ExchangeRunner.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// The busy line while the window waits for a printer: "_Busy_Printer" with the printer's
// description for "{0}".
std::string WaitingFor(const std::string& printer) {
  // The busy text comes from the text table. When that lookup gives nothing, "{0}" alone makes the
  // line just the printer description. Only the first "{0}" is replaced: "Waiting for {0}" with "X
  // (USB)" gives "Waiting for X (USB)".
  std::string text = LookupText("_Busy_Printer");
  if (text.empty()) text = "{0}";
  const auto at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, printer);
  return text;
}

}  // namespace

// Runs a printer exchange away from the window thread (the window repaints and offers Cancel);
// its boxes still come from the window thread.
bool T_frmMain_Label::AwayFromWindow(const std::function<void()>& work) {
  // The busy line is built at call time from PrinterDescription, so it names whichever printer is
  // selected in the module state at that moment.
  return RunExchange(this, WaitingFor(PrinterDescription()), work);
}

namespace {


constexpr int kUsbPortKind = 1;  // KindFromText("USB")

}  // namespace

// Builds the snapshot that PlanFunctionButtons, ChooseParameterForm and ChooseFirmwareAction read.
// The names come from the shared module state that lvPrinterListClick sets, and the port and
// feature forces come from this window's fields. It therefore reflects the last row that was read.
SelectedPrinter T_frmMain_Label::CurrentPrinter() const {
  SelectedPrinter printer;
  printer.DefName = Module().PrinterDefName;
  printer.BasName = Module().PrinterBasName;
  printer.PortString = portString_;
  printer.FrontLearn = frontLearnForce_;
  printer.CommandTest = commandTestForce_;
  printer.DebugMode = IsDebugMode();
  return printer;
}

// Turns the list's current row into the shared printer state: the module names, the command
// library's names, the feature forces, the port fields and the button layout. RunIdentityPreCheck
// calls it before each printer action, so every action works on the row shown as selected.
void T_frmMain_Label::lvPrinterListClick() {
  auto& state = Module();
  QTreeWidgetItem* item = lvPrinterList_->currentItem();
  // 1. No row selected: restore the remembered one (once suppressed after the first show).
  if (item == nullptr || !item->isSelected()) {
    // The suppress flag swallows exactly one empty-selection event and then clears itself; later
    // empty selections jump back to the remembered row. topLevelItem returns null for an
    // out-of-range index, so a remembered index past the list's end restores nothing.
    if (suppressRestore_) {
      suppressRestore_ = false;
    } else if (auto* remembered = lvPrinterList_->topLevelItem(rememberedIndex_)) {
      lvPrinterList_->setCurrentItem(remembered);
    }
    // Returning here leaves the module state from the previous selection untouched.
    return;
  }
  // 2.
  edtInfo_PrtVpid_->clear();
  const int index = lvPrinterList_->indexOfTopLevelItem(item);
  // While the list is being rebuilt, row changes come from the reload rather than from the user,
  // so the remembered row is kept as it was.
  if (!rebuilding_) rememberedIndex_ = index;
  // The five columns fill PrinterRecord's fields in declaration order; of them, this method uses
  // Name, PortString and Kind.
  const PrinterRecord row{item->text(0).toStdString(), item->text(1).toStdString(),
                          item->text(2).toStdString(), item->text(3).toStdString(),
                          item->text(4).toStdString()};
  // 3. Names.
  state.PrinterDefName = row.Name;
  std::string name = row.Name;
  // The library may map the name to another model; a model in "ModelsNeverTransformed" keeps its
  // listed name even when a transformation exists. For example, a name A that transforms to B
  // becomes B unless A is in that group.
  if (auto transformed = CommandLibrary::Instance().TransformPrtName(name)) {
    if (!lists_.InGroup("ModelsNeverTransformed", name)) name = *transformed;
  }
  // Without a ResolveNames service the base name is the (possibly transformed) name, and the
  // allowed identities and identity text stay empty.
  ResolvedNames resolved;
  resolved.BasName = name;
  if (services_.ResolveNames) {
    // The temporary identity typed into the window is passed with surrounding spaces trimmed.
    resolved = services_.ResolveNames(row, name, txtPrtVpidTemp_->text().trimmed().toStdString());
  }
  txtPrtVpidS_->setText(Q(resolved.AllowedIdentities));
  // An empty identity leaves the field empty rather than showing a bare "VPID:" prefix.
  edtInfo_PrtVpid_->setText(resolved.IdentityText.empty() ? QString()
                                                          : Q("VPID:" + resolved.IdentityText));
  state.PrinterBasName = resolved.BasName;
  // 4. Command library: it must know both names before the map name is resolved, since the map
  // resolution asks it to transform the map model.
  auto& library = CommandLibrary::Instance();
  library.SetPrinterDefName(state.PrinterDefName);
  library.SetPrinterBasName(state.PrinterBasName);
  // Runs only after both names are set, so the permission step sees the newly selected printer.
  library.DoAfterInitParaSetPermission();
  // 5, 6. Feature variant and map name.
  NamedPrinter named;
  // Without an ApplyNames service the map name equals the base name, and the forces take
  // NamedPrinter's default values.
  named.MapName = state.PrinterBasName;
  if (services_.ApplyNames) named = services_.ApplyNames(state.PrinterDefName, state.PrinterBasName);
  frontLearnForce_ = named.FrontLearn;
  commandTestForce_ = named.CommandTest;
  state.PrinterMapName = named.MapName;
  // 7.
  edtInfo_PrtName_->setText(Q(state.PrinterDefName));
  edtPrtBasName_->setText(Q(state.PrinterBasName));
  // 8.
  RefreshPermissions();
  // 9.
  portString_ = row.PortString;
  portKind_ = row.Kind;
  // 10.
  LayoutFunctionButtons();
  // 11.
  if (services_.PrepareConnection) services_.PrepareConnection(portKind_, portString_);
  txtMap_->setText(Q(state.PrinterMapName));
}

// buttonCounter_ is the slot index handed to the free SetBtnPosi, so the order of calls decides
// where each button lands. Each call takes the next slot.
void T_frmMain_Label::SetBtnPosi(QPushButton* button) {
  const Placement place = tarq::SetBtnPosi(buttonCounter_, button->width(), button->height());
  button->move(place.Left, place.Top);
  ++buttonCounter_;
  button->show();
}

void T_frmMain_Label::LayoutFunctionButtons() {
  // Reset so that the first shown button takes slot 0. After the loop the counter equals the
  // number of shown buttons, which LayoutWindow then uses.
  buttonCounter_ = 0;
  for (const auto& plan : PlanFunctionButtons(CurrentPrinter(), lists_)) {
    // Every name the plan returns must have a button in functionButtons_, since at() throws
    // std::out_of_range otherwise.
    QPushButton* button = functionButtons_.at(plan.Name);
    if (plan.Shown) {
      SetBtnPosi(button);
    } else {
      button->hide();
    }
  }
  // A function whose form is not part of this build stays disabled.
  for (const auto& [name, button] : functionButtons_) {
    // Built once, on the first call. A button missing from this table keeps whatever enabled state
    // it already had.
    static const std::map<std::string, std::vector<std::string>> kForms = {
        {"btnPrinterInformation", {"T_frmPrinterInformation"}},
        {"btnPrintText", {"T_frmPrintTextLabel", "T_frmPrintText", "T_frmPrintTextLabelCpclM14bt"}},
        {"Button1", {"TfrmDLF"}},
        {"Button2", {"TfrmDLFile", "TfrmDLFile_M08"}},
        {"Button3", {"TfrmDLUF"}},
        {"Button4", {"T_frmPrinterStatus"}},
        {"btnCommandTest", {"T_frmCommandTest"}},
        {"btnScanTest", {"T_frmScanTest"}},
        {"btnRfidSet", {"TfrmRfidSet"}},
    };
    auto it = kForms.find(name);
    if (it == kForms.end()) continue;
    bool any = false;
    // The button is enabled when at least one of its forms is registered. For example,
    // btnPrintText is enabled when only "T_frmPrintText" is registered.
    for (const auto& form : it->second) any = any || services_.Forms.count(form) > 0;
    button->setEnabled(any);
  }
  // The parameter forms and the firmware forms likewise.
  bool anyParameterForm = false;
  for (const auto& [form, open] : services_.Forms) {
    // rfind with position 0 is a prefix test: any registered form whose name starts with
    // "T_frmParaSet_" enables the parameter button.
    anyParameterForm = anyParameterForm || form.rfind("T_frmParaSet_", 0) == 0;
  }
  functionButtons_.at("btnParameterSetting")->setEnabled(anyParameterForm);
  // The firmware button leads to the method dialog, the firmware windows or the outside tool.
  btnDFU_->setEnabled(services_.Forms.count("TfrmGDL") > 0 || services_.Forms.count("TfrmDFU_M01P") > 0 ||
                      services_.StartUpdateTool != nullptr);
  // Matches OpenFormButtonClick, where btnDFU2 opens TfrmDFU_M01P.
  btnDFU2_->setEnabled(services_.Forms.count("TfrmDFU_M01P") > 0);
  // buttonCounter_ now holds the number of buttons the plan showed.
  LayoutWindow(buttonCounter_);
}

void T_frmMain_Label::LayoutWindow(int shownButtons) {
  // The natural size follows the button count; it is also the smallest size, so Quit and the
  // status line always stay visible. Room the user adds goes to the printer list.
  const QSize extra(std::max(0, width() - naturalSize_.width()),
                    std::max(0, height() - naturalSize_.height()));
  // Stored for PlaceControls, which sizes the function group from it on every resize.
  shownButtons_ = shownButtons;
  // This matches the group top that PlaceControls computes at natural size: 30 + 168 + 6 + 28 + 6
  // = 238.
  const int groupTop = kListTop + kListHeight + 6 + kStripHeight + 6;
  // Three 33-pixel gaps plus two 200-pixel button columns give 499.
  const int groupWidth = 3 * 33 + 2 * kFunctionButtonWidth;
  const int rows = ButtonRows(shownButtons);
  // Each button row takes 30 + 19 = 49 pixels. With rows = 4 the height is 238 + 196 + 30 + 80 =
  // 544.
  const int height = groupTop + rows * (kFunctionButtonHeight + 19) + kBottomButtonHeight + 80;
  // 2 × 12 + 499 = 523.
  const int width = 2 * kMargin + groupWidth;
  naturalSize_ = QSize(width, height);
  setMinimumSize(naturalSize_);
  // extra was measured against the old natural size. Before the first show the window takes
  // exactly the new natural size; afterwards the room the user added is kept on top of it.
  QSize wanted = naturalSize_ + (shown_ ? extra : QSize());
  // In debug mode the window never narrows below its current width.
  if (IsDebugMode()) wanted.setWidth(std::max(wanted.width(), this->width()));
  resize(wanted);
  PlaceControls();
  const bool debug = IsDebugMode();
  btnMore_->setVisible(debug);
  mitemTest_->menuAction()->setVisible(debug);
  // btnDFU2 is visible only for base names in the "FTN_DfuBin_Visible" catalog; this is separate
  // from its enabled state.
  btnDFU2_->setVisible(lists_.InCatalog("FTN_DfuBin_Visible", Module().PrinterBasName));
  // Any port string containing "COM" hides the firmware button.
  btnDFU_->setVisible(portString_.find("COM") == std::string::npos);
}

void T_frmMain_Label::PlaceControls() {
  // Extra width widens both the list and the function group, while extra height goes only to the
  // list. Everything below the list moves down with it.
  const int extraWidth = std::max(0, width() - naturalSize_.width());
  const int extraHeight = std::max(0, height() - naturalSize_.height());
  lvPrinterList_->setGeometry(kMargin, kListTop, kListWidth + extraWidth, kListHeight + extraHeight);
  // geometry().right() is the list's last pixel column, so adding 1 gives the first column past
  // it. The side buttons start 8 pixels further right and stack with 8-pixel gaps.
  const int sideLeft = lvPrinterList_->geometry().right() + 1 + 8;
  int sideTop = kListTop;
  for (QPushButton* side : {btnAddPrinter_, btnModifyPrinter_, btnDeletePrinter_, btnConnectTest_}) {
    side->move(sideLeft, sideTop);
    sideTop += side->height() + 8;
  }
  const int stripTop = lvPrinterList_->geometry().bottom() + 1 + 6;
  scrollboxA_->setGeometry(kMargin, stripTop, 300, kStripHeight);
  const int groupTop = stripTop + kStripHeight + 6;
  const int groupWidth = 3 * 33 + 2 * kFunctionButtonWidth + extraWidth;
  // The group height comes from the shown button count stored by LayoutWindow.
  const int groupHeight = FunctionGroupHeight(shownButtons_, kFunctionButtonHeight);
  gpbFunction_->setGeometry(kMargin, groupTop, groupWidth, groupHeight);
  // The system options page covers exactly the function group's rectangle, so the two pages share
  // one place.
  sboxSysPara_->setGeometry(gpbFunction_->geometry());
  const int bottomTop = groupTop + groupHeight + 10;
  // The firmware buttons are as wide as their captions need.
  for (QPushButton* button : {btnDFU_, btnDFU2_}) {
    // A firmware button grows to its size hint but never shrinks below its current width.
    button->resize(std::max(button->width(), button->sizeHint().width()), button->height());
  }
  btnDFU_->move(kMargin, bottomTop);
  btnDFU2_->move(btnDFU_->x() + btnDFU_->width() + 8, bottomTop);
  // Quit is right-aligned with the group's right edge, and More sits 8 pixels to its left.
  btnQuit_->move(kMargin + groupWidth - btnQuit_->width(), bottomTop);
  btnMore_->move(btnQuit_->x() - btnMore_->width() - 8, bottomTop);
  lblStatus_->setGeometry(kMargin, bottomTop + btnQuit_->height() + 6, groupWidth, kStatusHeight);
}

void T_frmMain_Label::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // A resize can arrive before CreateControls has made the widgets; the null list pointer marks
  // that case.
  if (lvPrinterList_ != nullptr) PlaceControls();
}

// Returns whether the list has a current item after the attempt, so an empty list gives false.
// Unlike lvPrinterListClick, it ignores the one-time suppression.
bool T_frmMain_Label::RestoreSelectionWhenNone() {
  QTreeWidgetItem* item = lvPrinterList_->currentItem();
  if (item == nullptr || !item->isSelected()) {
    if (auto* remembered = lvPrinterList_->topLevelItem(rememberedIndex_)) {
      lvPrinterList_->setCurrentItem(remembered);
    }
  }
  return lvPrinterList_->currentItem() != nullptr;
}

// Reselects and rereads the row first so the checks below see the current printer's port kind and
// names. It returns false only when IdentityPreCheck returns a message; an empty message stops the
// action without a box.
bool T_frmMain_Label::RunIdentityPreCheck() {
  RestoreSelectionWhenNone();
  lvPrinterListClick();
  // A USB identity can only be read from a printer that is attached over USB: a network, serial
  // or parallel printer of the same model has nothing to compare.
  if (KindFromText(portKind_) != kUsbPortKind) return true;
  // Each of these early returns lets the action go ahead without the identity check.
  if (lists_.InGroup("ModelsWithoutIdentityCheck", Module().PrinterDefName)) return true;
  if (!IsModelFeatureOn(kFeatureReadPrtBasicInfo)) return true;
  if (!services_.IdentityPreCheck) return true;
  if (auto message = services_.IdentityPreCheck(Module().PrinterBasName)) {
    if (!message->empty()) InformationBox(*message);
    return false;
  }
  return true;
}

void T_frmMain_Label::btnConnectTestClick() {
  RestoreSelectionWhenNone();
  // Starts at -6, the same code used when no open service exists.
  int result = -6;
  AwayFromWindow([&] { result = services_.OpenTspl ? services_.OpenTspl(portString_) : -6; });
  if (result == 0) {
    InformationBox(LookupText("_ConnectOK"));
  } else {
    ErrorBoxWithCode("_Err_OpenPort", result);
  }
  // The port is closed whether or not it opened.
  if (services_.CloseTspl) services_.CloseTspl(portString_);
}

void T_frmMain_Label::btnDeletePrinterClick() {
  if (!RestoreSelectionWhenNone()) return;
  const QTreeWidgetItem* current = lvPrinterList_->currentItem();
  // The question names the row by column 0 and, in brackets, column 2.
  const std::string printer =
      current->text(0).toStdString() + " (" + current->text(2).toStdString() + ")";
  if (!WarningQuestion(NamingThePrinter(deleteQuestion_, printer))) return;
  const int index = lvPrinterList_->indexOfTopLevelItem(lvPrinterList_->currentItem());
  // takeTopLevelItem removes the row and hands its ownership to the caller, so the delete frees
  // it.
  delete lvPrinterList_->takeTopLevelItem(index);
  std::vector<PrinterRecord> rows;
  // The remaining rows are collected in display order; that is the order the file receives.
  for (int i = 0; i < lvPrinterList_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lvPrinterList_->topLevelItem(i);
    rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(),
                    item->text(2).toStdString(), item->text(3).toStdString(),
                    item->text(4).toStdString()});
  }
  // On failure the error is shown, and the list is still reloaded from the file afterwards.
  if (!SavePrinterList(rows)) {
    ErrorBox(PrinterListFailureText());
  }
  const int count = lvPrinterList_->topLevelItemCount();
  // The list shows what the file holds after the change.
  ReloadPrinterList(std::min(index, count - 1));
}

void T_frmMain_Label::btnAddPrinterClick() {
  // The result is ignored: adding works on an empty list too.
  RestoreSelectionWhenNone();
  if (printerDialog_ == nullptr) return;
  printerDialog_->SetAddMode();
  printerDialog_->exec();
  // Passes the row count from before the reload, which is the index one past the old last row.
  if (printerDialog_->Saved()) ReloadPrinterList(lvPrinterList_->topLevelItemCount());
  // With one row or none, Delete is disabled.
  btnDeletePrinter_->setEnabled(lvPrinterList_->topLevelItemCount() > 1);
}

void T_frmMain_Label::btnModifyPrinterClick() {
  if (!RestoreSelectionWhenNone() || printerDialog_ == nullptr) return;
  const QTreeWidgetItem* item = lvPrinterList_->currentItem();
  // The first name is Module().PrinterDefName, which lvPrinterListClick set from column 0; columns
  // 1 to 4 come straight from the row.
  printerDialog_->SetModifyMode(rememberedIndex_, Module().PrinterDefName, item->text(1).toStdString(),
                                item->text(2).toStdString(), item->text(3).toStdString(),
                                item->text(4).toStdString());
  printerDialog_->exec();
  // The edited row is reselected by its remembered index.
  if (printerDialog_->Saved()) ReloadPrinterList(rememberedIndex_);
}

void T_frmMain_Label::ShowOpenError(int code) { ErrorBoxWithCode("_Err_OpenPort", code); }

std::string T_frmMain_Label::PrinterDescription() const {
  return Module().PrinterDefName + " (" + portString_ + ")";
}

// Only the first "{0}" is replaced: "Delete {0}?" with "X (USB)" gives "Delete X (USB)?". A text
// without the marker gets the printer appended on a new line.
std::string T_frmMain_Label::NamingThePrinter(std::string text, const std::string& printer) {
  const auto at = text.find("{0}");
  if (at != std::string::npos) {
    text.replace(at, 3, printer);
  } else {
    text += "\n" + printer;
  }
  return text;
}

void T_frmMain_Label::ShowStatus(const std::string& button, const std::string& error) {
  std::string caption;
  auto it = functionButtons_.find(button);
  // The '&' mnemonic markers are removed from the caption. A button that is not a function button,
  // or has an empty caption, is named by its object name instead.
  if (it != functionButtons_.end()) caption = it->second->text().remove('&').toStdString();
  if (caption.empty()) caption = button;
  std::string text = LookupText(error.empty() ? "FormMain_Label_StatusSent"
                                              : "FormMain_Label_StatusFailed");
  // Fallback templates are used when the table lookup yields nothing. Each marker is replaced
  // once, in the order {0}, {1}, {2}.
  if (text.empty()) text = error.empty() ? "{0}: {1}" : "{0}: {1}: {2}";
  for (const auto& [marker, value] :
       {std::pair<std::string, std::string>{"{0}", caption}, {"{1}", PrinterDescription()},
        {"{2}", error}}) {
    const auto at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), value);
  }
  lblStatus_->setText(Q(text));
  lblStatus_->setToolTip(Q(text));  // the whole text when the window is too narrow for it
}

void T_frmMain_Label::MouseClick() {
  // The sending button's object name selects the command. A call with no sender gives an empty
  // name, which in RunFixedCommand only closes the port.
  const std::string button = sender() ? sender()->objectName().toStdString() : std::string();
  // Cleared before any check so that an action that stops early leaves no stale status.
  lblStatus_->clear();
  lblStatus_->setToolTip(QString());
  if (!RunIdentityPreCheck()) return;
  // 1. Open.
  int opened = -6;
  const bool openedInTime =
      AwayFromWindow([&] { opened = services_.OpenTspl ? services_.OpenTspl(portString_) : -6; });
  if (!openedInTime) {  // the user cancelled: nothing more for this button
    if (services_.CloseTspl) services_.CloseTspl(portString_);
    return;
  }
  // Open codes 0 and 5 both count as open. In debug mode the handler goes on after a failed open,
  // so the commands can still be tried.
  if (opened != 0 && opened != 5) {
    ShowOpenError(opened);
    ShowStatus(button, LookupText("_Err_OpenPort") + ":" + std::to_string(opened));
    if (!IsDebugMode()) {
      if (services_.CloseTspl) services_.CloseTspl(portString_);
      return;
    }
  }
  // 2. Command family.
  auto& state = Module();
  // The code is reset to 1 and shown before detection, then shown again with the detected value.
  // If the exchange is cancelled, detected stays 1 unless the work already ran.
  state.ProtocolCode = 1;
  ShowProtocol("ProtocolType(02_01)");
  int detected = 1;
  const bool detectedInTime =
      AwayFromWindow([&] { detected = services_.DetectProtocol ? services_.DetectProtocol() : 1; });
  state.ProtocolCode = detected;
  ShowProtocol("ProtocolType(02_02)");
  if (!detectedInTime) {
    if (services_.CloseTspl) services_.CloseTspl(portString_);
    return;
  }
  if (IsDebugMode()) InformationBox("Test:ProtocolType:" + std::to_string(state.ProtocolCode));
  // 3. By button.
  RunFixedCommand(button);
}

// Each branch either hands over to a form (openForm closes the port first) or sends its command
// and falls through to the final close. Branches that return early close the port themselves.
void T_frmMain_Label::RunFixedCommand(const std::string& button) {
  auto& state = Module();
  const SelectedPrinter printer = CurrentPrinter();
  FixedCommandContext context;
  context.ProtocolCode = state.ProtocolCode;
  context.PermissionSelfTest = Permission("0301000001");
  context.PermissionFactoryDefault = Permission("0304000001");
  auto close = [this] {
    if (services_.CloseTspl) services_.CloseTspl(portString_);
  };
  // Sends one command; the error text when it failed, else empty.
  auto sendHere = [&](const PrinterCommand& command) -> std::string {
    int result = 0;
    switch (command.What) {
      case PrinterCommand::Kind::WriteBytes:
        result = services_.WriteBytes ? services_.WriteBytes(command.Bytes) : -6;
        break;
      case PrinterCommand::Kind::Action:
        result = services_.DoCommand ? services_.DoCommand(command.Action) : -6;
        break;
      case PrinterCommand::Kind::TsplSelfTest: {
        result = services_.TsplSelfTest ? services_.TsplSelfTest() : -6;
        if (result != 0) {
          ShowOpenError(result);
          return LookupText("_Err_OpenPort") + ":" + std::to_string(result);
        }
        break;
      }
      case PrinterCommand::Kind::GetFrontAd:
        if (services_.GetValue) services_.GetValue("front_ad");
        break;
      case PrinterCommand::Kind::SendFrontLearn:
        if (services_.SendFrontLearn) services_.SendFrontLearn();
        break;
      case PrinterCommand::Kind::ReadOnly:
        if (services_.GetValue) services_.GetValue("");
        break;
    }
    // A missing service counts as -6 and so becomes a write error. A WriteBytes result of 3, for
    // example, gives the "_Err_WriteData" text followed by ":3".
    return result == 0 ? std::string() : LookupText("_Err_WriteData") + ":" + std::to_string(result);
  };
  // Every command goes out away from the window thread (a self-test or a read may wait for the
  // printer); the status line is set here afterwards.
  auto send = [&](const PrinterCommand& command) -> std::string {
    std::string error;
    AwayFromWindow([&] { error = sendHere(command); });
    return error;
  };
  // The port is closed before the form opens. If the form is not registered, nothing opens, but
  // the port is closed all the same.
  auto openForm = [&](const std::string& form) {
    close();
    auto it = services_.Forms.find(form);
    if (it != services_.Forms.end()) it->second(this);
  };

  if (button == "btnPrintConfigInfo") {
    ShowStatus(button, send(ConfigInfoCommand(printer, lists_, context)));
  } else if (button == "btnStartLearn") {
    ShowStatus(button, send(StartLearnCommand(printer, lists_)));
  } else if (button == "btnFrontLearn") {
    // Whether to ask depends on the printer, the lists and the permission. The "{0}" in the
    // question becomes a line break.
    if (FrontLearnNeedsConfirmation(printer, lists_, Permission("0302000001"))) {
      std::string question = TableText("Lang_All_00210090_11");
      const auto at = question.find("{0}");
      if (at != std::string::npos) question.replace(at, 3, "\n");
      if (!WarningQuestion(question)) {
        close();
        return;
      }
    }
    std::string error;
    const auto commands = FrontLearnCommands(printer, lists_, services_.UsbIdentity,
                                             services_.FirmwareModeUsbId);
    // The commands go out together: a Cancel ends the rest of them too.
    AwayFromWindow([&] {
      for (const auto& command : commands) {
        const std::string failed = sendHere(command);
        // Only the first failure is kept for the status line.
        if (error.empty()) error = failed;
      }
    });
    ShowStatus(button, error);
    // The information box follows the status line whether or not a command failed.
    InformationBox(TableText("Lang_All_00210379_11"));
  } else if (button == "btnModelTest") {
    ShowStatus(button, send(ModelTestCommand(printer, lists_, context)));
  } else if (button == "btnFactorySetting") {
    if (!WarningQuestion(NamingThePrinter(restoreQuestion_, PrinterDescription()))) {
      close();
      return;
    }
    ShowStatus(button, send(FactorySettingCommand(printer, lists_, context)));
  } else if (button == "btnPrinterInformation") {
    // A detected protocol code of 0 refuses the information window and closes the port.
    if (state.ProtocolCode == 0) {
      ErrorBox(LookupText("_Err_ProtocolFunction"));
      close();
      return;
    }
    openForm("T_frmPrinterInformation");
    return;
  } else if (button == "Button1") {
    // The font button (caption "FormMain_Label_btnDLF", shown for the "IsbtnDLFont" models) opens
    // the font window and the user-font button (Button3, "FormMain_Label_btnDLUF", the "x1"
    // models) the user-font window: each opens the window its caption names.
    openForm("TfrmDLF");
    return;
  } else if (button == "Button2") {
    // Base names in the "DLFile_M08" catalog get the M08 variant of the file window.
    openForm(lists_.InCatalog("DLFile_M08", printer.BasName) ? "TfrmDLFile_M08" : "TfrmDLFile");
    return;
  } else if (button == "Button3") {
    openForm("TfrmDLUF");
    return;
  } else if (button == "btnPrintText") {
    // Type 3 is the default. Type 1 applies when the feature is on and the model is not excluded;
    // otherwise a protocol code of 1 gives type 2. The debug prompt can override the result, and a
    // non-numeric entry keeps the computed type because stoi's exception is caught.
    int type = 3;
    if (IsModelFeatureOn("FTNNo_btnPrintText_Form1") &&
        !lists_.InGroup("ModelsWithoutPrintTextForm1", printer.DefName)) {
      type = 1;
    } else if (state.ProtocolCode == 1) {
      type = 2;
    }
    if (IsDebugMode()) {
      if (auto typed = Prompt().Input("Title:Test - PrintType", "PrintType:", std::to_string(type))) {
        try {
          type = std::stoi(*typed);
        } catch (const std::exception&) {
        }
      }
    }
    // The two label windows get the model's maximum printable width in mm.
    if (type == 1 || type == 2) setProperty(kPrintTextPaperWidthProperty, Q(ModelPaperWidth()).toInt());
    // Any type other than 1 or 2, including a typed value, opens T_frmPrintText.
    openForm(type == 1 ? "T_frmPrintTextLabelCpclM14bt"
                       : type == 2 ? "T_frmPrintTextLabel" : "T_frmPrintText");
    return;
  }
  // Buttons not matched above, and the branches that sent commands, end here with the port closed.
  close();
}

void T_frmMain_Label::btnParameterSettingClick() {
  if (!RunIdentityPreCheck()) return;
  int opened = -6;
  const bool openedInTime =
      AwayFromWindow([&] { opened = services_.OpenTspl ? services_.OpenTspl(portString_) : -6; });
  if (!openedInTime) {  // the user cancelled
    if (services_.CloseTspl) services_.CloseTspl(portString_);
    return;
  }
  if (opened != 0 && opened != 5) {
    ShowOpenError(opened);
    // Outside debug mode a failed open stops here; in debug mode detection and form choice go on.
    if (!IsDebugMode()) return;
  }
  // Detection starts from the TSPL family, as for every other function: a family left behind by
  // an ESC or CPCL printer would frame the language query wrongly.
  auto& state = Module();
  state.ProtocolCode = 1;
  int detected = 1;
  const bool detectedInTime =
      AwayFromWindow([&] { detected = services_.DetectProtocol ? services_.DetectProtocol() : 1; });
  state.ProtocolCode = detected;
  if (!detectedInTime) {
    if (services_.CloseTspl) services_.CloseTspl(portString_);
    return;
  }
  if (IsDebugMode()) {
    static const char* const kWords[] = {"ESC", "TSPL", "STAR", "CPCL", "ZPL", "EPL"};
    const int code = state.ProtocolCode;
    // Codes 0 to 5 are shown with their word from the table above; any other code is shown as its
    // number.
    const std::string word = (code >= 0 && code <= 5) ? kWords[code] : std::to_string(code);
    InformationBox("Test - PrtDefName:" + state.PrinterDefName + ",PrtBasName:" + state.PrinterBasName +
            ",ProtocolType:" + std::to_string(code) + ",Desc:" + word);
  }
  ParameterFormQueries queries;
  if (services_.FirmwareAtLeast) {
    // Each version query runs away from the window thread. A cancelled query leaves atLeast false.
    queries.FirmwareAtLeast = [this](std::string_view version) {
      bool atLeast = false;
      AwayFromWindow([&] { atLeast = services_.FirmwareAtLeast(version); });
      return atLeast;
    };
  }
  // True only when the UsbIdentity service exists, the firmware-mode id is non-empty and the
  // identity string contains that id.
  queries.UsbIdentityInFirmwareMode = [this] {
    if (!services_.UsbIdentity || services_.FirmwareModeUsbId.empty()) return false;
    return services_.UsbIdentity().find(services_.FirmwareModeUsbId) != std::string::npos;
  };
  const ParameterFormChoice choice = ChooseParameterForm(CurrentPrinter(), lists_, queries);
  if (IsDebugMode()) {
    if (choice.Row == 20) {
      InformationBox("Other Prt...(...)");
    } else {
      std::string text = LookupTableText("Lang_Pos_00010030_11");
      const auto at = text.find("{0}");
      if (at != std::string::npos) text.replace(at, 3, lists_.Catalog ? lists_.Catalog(choice.ListName) : "");
      InformationBox(text);
    }
  }
  // A chosen form that is not registered is logged and the port closed; a registered form opens
  // with the port still open.
  auto it = services_.Forms.find(choice.FormName);
  if (it == services_.Forms.end()) {
    WriteDebugLog("Parameter form not in this build: " + choice.FormName);
    if (services_.CloseTspl) services_.CloseTspl(portString_);
    return;
  }
  it->second(this);
}

void T_frmMain_Label::btnAdvancedSettingsClick() {
  if (!RunIdentityPreCheck()) return;
  TfrmAdvancedSettings form(this);
  form.exec();
}

void T_frmMain_Label::OpenFormButtonClick() {
  const std::string button = sender() ? sender()->objectName().toStdString() : std::string();
  // The bool decides whether the identity pre-check runs: Button4 opens the status window without
  // it.
  static const std::map<std::string, std::pair<std::string, bool>> kForms = {
      // button → (form, runs the identity pre-check)
      {"btnCommandTest", {"T_frmCommandTest", true}},
      {"Button4", {"T_frmPrinterStatus", false}},
      {"btnScanTest", {"T_frmScanTest", true}},
      {"btnRfidSet", {"TfrmRfidSet", true}},
      {"btnDFU2", {"TfrmDFU_M01P", true}},
  };
  // btnDFU goes to the firmware decision before the table is consulted.
  if (button == "btnDFU") {
    FirmwareButtonClick();
    return;
  }
  auto it = kForms.find(button);
  if (it == kForms.end()) return;
  if (it->second.second && !RunIdentityPreCheck()) return;
  if (button == "btnScanTest") {
    // The scan test needs the port: it is tried first (0 and 5 count as open).
    int opened = -6;
    const bool openedInTime =
        AwayFromWindow([&] { opened = services_.OpenTspl ? services_.OpenTspl(portString_) : -6; });
    // The port is closed right after the test, whatever the result. The form opens only when the
    // open returned 0 or 5.
    if (services_.CloseTspl) services_.CloseTspl(portString_);
    if (!openedInTime) return;
    if (opened != 0 && opened != 5) {
      ShowOpenError(opened);
      return;
    }
  }
  auto form = services_.Forms.find(it->second.first);
  if (form == services_.Forms.end()) return;
  form->second(this);
  if (button == "btnCommandTest") {
    // The console used a library printer of its own; the selected printer's is made afresh.
    const std::string& map = Module().PrinterMapName;
    // Runs after the form call returns. Map names in "ModelsCreatedAsM150" are created as "M150"
    // instead of under their own map name.
    const int created = CreateTspl(lists_.InGroup("ModelsCreatedAsM150", map) ? "M150" : map);
    if (created != 0) ErrorBoxWithCode("_Err_CreatePrinter", created);
  }
}

void T_frmMain_Label::FirmwareButtonClick() {
  if (!RunIdentityPreCheck()) return;
  FirmwareQueries queries;
  // ChooseFirmwareAction decides which of these queries to call and when; every printer exchange
  // inside them runs away from the window thread.
  queries.UpdateMethod = [this]() -> std::optional<std::string> {
    std::optional<std::string> reply;
    DownloadFailure failure;
    // A cancel returns nullopt without a box. A query that gives no reply but reports failure text
    // shows that failure.
    if (!AwayFromWindow([&] { reply = QueryUpdateMethod(&failure); })) return std::nullopt;
    if (!reply && !failure.text.empty()) ShowDownloadFailure(failure);
    return reply;
  };
  queries.ChooseMethod = [this](const FirmwareMethodChoice& start) -> std::optional<std::string> {
    // Without a chooser service no method is chosen.
    if (!services_.ChooseFirmwareMethod) return std::nullopt;
    return services_.ChooseFirmwareMethod(this, start);
  };
  queries.UsbIdentity = [this] {
    std::string identity;
    if (services_.UsbIdentity) AwayFromWindow([&] { identity = services_.UsbIdentity(); });
    return identity;
  };
  queries.DfuModeUsbId = services_.FirmwareModeUsbId;
  queries.ConfirmWithoutUsb = [this] {
    std::string text = LookupText("FormMain_Label_DfuNeedsUsb");
    // {0} becomes the definition name and {1} the port string, each replaced once.
    for (const auto& [mark, value] : {std::pair<const char*, std::string>{"{0}", Module().PrinterDefName},
                                      std::pair<const char*, std::string>{"{1}", portString_}}) {
      const auto at = text.find(mark);
      if (at != std::string::npos) text.replace(at, 3, value);
    }
    return WarningQuestion(text);
  };
  const FirmwareAction action = ChooseFirmwareAction(CurrentPrinter(), lists_, queries);
  switch (action.What) {
    case FirmwareAction::Kind::Stop:
      return;
    case FirmwareAction::Kind::OpenForm: {
      auto form = services_.Forms.find(action.Form);
      if (form == services_.Forms.end()) {
        WriteDebugLog("Firmware form not in this build: " + action.Form);
        return;
      }
      form->second(this);
      return;
    }
    case FirmwareAction::Kind::StartTool:
      break;
  }
  // Only the StartTool path reaches here. An optional mode command goes first, and a cancelled or
  // failed send stops before the tool starts.
  if (!action.ModeCommand.empty()) {
    // The mode command alone; the printer then waits for the tool in its DFU mode.
    const bool binary = action.ModeCommand == kDfuModeM14;
    std::optional<DownloadFailure> failure;
    if (!AwayFromWindow([&] { failure = SendDfuModeCommand(binary); })) return;
    if (failure) {
      ShowDownloadFailure(*failure);
      return;
    }
  }
  if (!services_.StartUpdateTool) return;
  // A returned value names the program that could not be started; no value means the tool was
  // launched.
  if (const auto missing = services_.StartUpdateTool()) {
    // A technician must see which program was looked for, not only that nothing happened.
    std::string text = LookupText("FormMain_Label_ErrUpdateTool");
    if (text.empty()) text = "{0}";
    const auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, *missing);
    ErrorBox(text);
  }
}

// Runs detection without opening or closing the port here. The code is shown before (03_01) and
// after (03_02) detection.
void T_frmMain_Label::btnGetProtocolTypeClick() {
  auto& state = Module();
  state.ProtocolCode = 1;
  ShowProtocol("ProtocolType(03_01)");
  int detected = 1;
  AwayFromWindow([&] { detected = services_.DetectProtocol ? services_.DetectProtocol() : 1; });
  state.ProtocolCode = detected;
  ShowProtocol("ProtocolType(03_02)");
}

void T_frmMain_Label::btnSetToolLangOrOtherClick() {
  std::optional<std::size_t> chosen;
  // An index of -1 (nothing chosen) passes an empty optional.
  if (cmbToolLang_->currentIndex() >= 0) {
    chosen = IndexOfLanguageId(languages_, cmbToolLang_->currentData().toString().toStdString());
  }
  SetToolLanguage(languages_, chosen);
}

void T_frmMain_Label::btnGetToolLangOrOtherClick() {
  if (auto index = ReadToolLanguage(languages_)) {
    // When the read language's id is not in the combo, findData returns -1, which clears the
    // selection.
    cmbToolLang_->setCurrentIndex(cmbToolLang_->findData(Q(languages_[*index].id)));
  }
}

// The menu opens 10 pixels below the cursor.
void T_frmMain_Label::btnMoreClick() { PMenuMore_->popup(QCursor::pos() + QPoint(0, 10)); }

void T_frmMain_Label::mitemGetPrtBasNameClick() {
  // Outside debug mode the item does nothing.
  if (!IsDebugMode()) return;
  InformationBox("Test - PrtDefName:" + Module().PrinterDefName + ",PrtBasName:" + Module().PrinterBasName);
}

}  // namespace tarq
