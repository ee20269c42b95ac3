// The main window's handlers: selection, function-button layout, the fixed commands and the
// list management buttons.
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>

#include "CommandLibrary.h"
#include "DebugLog.h"
#include "FormAdvancedSettings.h"
#include "FormMain_Label.h"
#include "FormPrinterManage_Label.h"
#include "MessageBoxes.h"
#include "Prompt.h"
#include "Roles.h"
#include "Settings.h"
#include "TextTable.h"
#include "mdlGlobalFTNVar_Mobile.h"
#include "mdlGlobalVar.h"

namespace tarq {

namespace {

// Converts a std::string holding UTF-8 into a QString for the widgets.
QString Q(const std::string& text) { return QString::fromStdString(text); }


}  // namespace

// Builds a snapshot from the module-wide printer names and this window's port and force flags.
// FrontLearn and CommandTest come from the last lvPrinterListClick, so the snapshot matches the
// selected row only after that handler has run for it.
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

// Turns the selected row into module-wide printer names, command-library settings, permissions,
// the port and the function-button layout. RunIdentityPreCheck calls it before most actions, so
// that state matches the current row first.
void T_frmMain_Label::lvPrinterListClick() {
  auto& state = Module();
  QTreeWidgetItem* item = lvPrinterList_->currentItem();
  // 1. No row selected: restore the remembered one (once suppressed after the first show).
  if (item == nullptr || !item->isSelected()) {
    // suppressRestore_ is consumed once. The first empty-selection click after it was set leaves
    // the list unselected, and later ones reselect rememberedIndex_. topLevelItem returns null for
    // an index out of range, so then nothing is selected.
    if (suppressRestore_) {
      suppressRestore_ = false;
    } else if (auto* remembered = lvPrinterList_->topLevelItem(rememberedIndex_)) {
      lvPrinterList_->setCurrentItem(remembered);
    }
    return;
  }
  // 2.
  edtInfo_PrtVpid_->clear();
  const int index = lvPrinterList_->indexOfTopLevelItem(item);
  // During a rebuild the remembered index is kept, so the transient selections made by reloading
  // do not replace the user's choice.
  if (!rebuilding_) rememberedIndex_ = index;
  // Columns 0 to 4 fill the PrinterRecord fields in order. Name comes from column 0, and
  // PortString and Kind are used further down.
  const PrinterRecord row{item->text(0).toStdString(), item->text(1).toStdString(),
                          item->text(2).toStdString(), item->text(3).toStdString(),
                          item->text(4).toStdString()};
  // 3. Names.
  state.PrinterDefName = row.Name;
  std::string name = row.Name;
  // PrinterDefName keeps the row's own name. Only the working name is transformed, and not for
  // models in the ModelsNeverTransformed group.
  if (auto transformed = CommandLibrary::Instance().TransformPrtName(name)) {
    if (!lists_.InGroup("ModelsNeverTransformed", name)) name = *transformed;
  }
  // Without a ResolveNames service, the base and map names both equal the working name, while the
  // identity texts and force flags keep their defaults.
  ResolvedNames resolved;
  resolved.BasName = name;
  resolved.MapName = name;
  if (services_.ResolveNames) {
    resolved = services_.ResolveNames(row, name, txtPrtVpidTemp_->text().trimmed().toStdString());
  }
  txtPrtVpidS_->setText(Q(resolved.AllowedIdentities));
  // An empty identity clears the field rather than showing a bare "VPID:".
  edtInfo_PrtVpid_->setText(resolved.IdentityText.empty() ? QString()
                                                          : Q("VPID:" + resolved.IdentityText));
  state.PrinterBasName = resolved.BasName;
  frontLearnForce_ = resolved.FrontLearn;
  commandTestForce_ = resolved.CommandTest;
  // 4. Command library.
  auto& library = CommandLibrary::Instance();
  // Both names are handed to the library before DoAfterInitParaSetPermission, so that call sees
  // this row's printer.
  library.SetPrinterDefName(state.PrinterDefName);
  library.SetPrinterBasName(state.PrinterBasName);
  library.DoAfterInitParaSetPermission();
  // 6, 7.
  state.PrinterMapName = resolved.MapName;
  edtInfo_PrtName_->setText(Q(state.PrinterDefName));
  edtPrtBasName_->setText(Q(state.PrinterBasName));
  // 8.
  RefreshPermissions();
  // 9.
  portString_ = row.PortString;
  // The port and kind are stored before LayoutFunctionButtons, which reads portString_ through
  // CurrentPrinter and in LayoutWindow.
  portKind_ = row.Kind;
  // 10.
  LayoutFunctionButtons();
  // 11.
  if (services_.PrepareConnection) services_.PrepareConnection(portKind_, portString_);
  txtMap_->setText(Q(state.PrinterMapName));
}

// Puts one button in the slot numbered by buttonCounter_ and advances the counter, so call order
// decides position: the third button shown lands in slot 2.
void T_frmMain_Label::SetBtnPosi(QPushButton* button) {
  const Placement place = tarq::SetBtnPosi(buttonCounter_, button->width(), button->height());
  button->move(place.Left, place.Top);
  ++buttonCounter_;
  button->show();
}

void T_frmMain_Label::LayoutFunctionButtons() {
  // Reset so that every layout pass fills slots from 0; hidden buttons take no slot.
  buttonCounter_ = 0;
  for (const auto& plan : PlanFunctionButtons(CurrentPrinter(), lists_)) {
    // at() throws std::out_of_range if a plan names a button missing from functionButtons_.
    QPushButton* button = functionButtons_.at(plan.Name);
    if (plan.Shown) {
      SetBtnPosi(button);
    } else {
      button->hide();
    }
  }
  // A function whose form is not part of this build stays disabled.
  for (const auto& [name, button] : functionButtons_) {
    // Maps each function button to the forms that can serve it. A button stays enabled if at least
    // one of them is registered in services_.Forms, e.g. btnPrintText needs any one of its three.
    // Buttons absent from this table keep their enabled state.
    static const std::map<std::string, std::vector<std::string>> kForms = {
        {"btnPrinterInformation", {"T_frmPrinterInformation"}},
        {"btnPrintText", {"T_frmPrintTextLabel", "T_frmPrintText", "T_frmPrintTextLabelCpclM14bt"}},
        {"Button1", {"TfrmDLUF"}},
        {"Button2", {"TfrmDLFile", "TfrmDLFile_M08"}},
        {"Button3", {"TfrmDLF"}},
        {"Button4", {"T_frmPrinterStatus"}},
        {"btnCommandTest", {"T_frmCommandTest"}},
        {"btnScanTest", {"T_frmScanTest"}},
        {"btnRfidSet", {"TfrmRfidSet"}},
    };
    auto it = kForms.find(name);
    if (it == kForms.end()) continue;
    bool any = false;
    for (const auto& form : it->second) any = any || services_.Forms.count(form) > 0;
    button->setEnabled(any);
  }
  // The parameter forms and the firmware forms likewise.
  bool anyParameterForm = false;
  // rfind with position 0 is a starts-with test. Any registered form whose name begins with
  // T_frmParaSet_ enables parameter setting.
  for (const auto& [form, open] : services_.Forms) {
    anyParameterForm = anyParameterForm || form.rfind("T_frmParaSet_", 0) == 0;
  }
  functionButtons_.at("btnParameterSetting")->setEnabled(anyParameterForm);
  btnDFU_->setEnabled(services_.Forms.count("TfrmDFU") > 0);
  btnDFU2_->setEnabled(services_.Forms.count("TfrmDFU_M01P") > 0);
  // The count of buttons shown in this pass sizes the group box and the window.
  LayoutWindow(buttonCounter_);
}

void T_frmMain_Label::LayoutWindow(int shownButtons) {
  // Stacks the parts: the strip starts 6 px below the list and is 28 high, the group starts 6 px
  // below the strip, and the bottom buttons sit 10 px below the group. A list bottom of 199 gives
  // stripTop 206 and groupTop 240.
  const int stripTop = lvPrinterList_->geometry().bottom() + 1 + 6;
  scrollboxA_->setGeometry(kMargin, stripTop, 300, 28);
  const int groupTop = stripTop + 28 + 6;
  // Room for two button columns and three 33-px gaps.
  const int groupWidth = 3 * 33 + 2 * kFunctionButtonWidth;
  const int groupHeight = FunctionGroupHeight(shownButtons, kFunctionButtonHeight);
  gpbFunction_->setGeometry(kMargin, groupTop, groupWidth, groupHeight);
  // sboxSysPara_ takes exactly the function group's rectangle, so the two overlap.
  sboxSysPara_->setGeometry(gpbFunction_->geometry());
  const int bottomTop = groupTop + groupHeight + 10;
  btnDFU_->move(kMargin, bottomTop);
  btnDFU2_->move(btnDFU_->x() + btnDFU_->width() + 8, bottomTop);
  // Quit is right-aligned with the group's edge, and More sits 8 px to its left, so Quit must be
  // placed first.
  btnQuit_->move(kMargin + groupWidth - btnQuit_->width(), bottomTop);
  btnMore_->move(btnQuit_->x() - btnMore_->width() - 8, bottomTop);
  const bool debug = IsDebugMode();
  btnMore_->setVisible(debug);
  mitemTest_->menuAction()->setVisible(debug);
  btnDFU2_->setVisible(lists_.InCatalog("FTN_DfuBin_Visible", Module().PrinterBasName));
  // Hidden whenever the port string contains "COM" anywhere.
  btnDFU_->setVisible(portString_.find("COM") == std::string::npos);
  const int rows = ButtonRows(shownButtons);
  // Each button row adds its height plus 19 px. With groupTop 240, two rows of 30-px buttons and a
  // 25-px Quit, the height is 240 + 98 + 25 + 80 = 443.
  const int height = groupTop + rows * (kFunctionButtonHeight + 19) + btnQuit_->height() + 80;
  int width = 2 * kMargin + groupWidth;
  // In debug mode the window never becomes narrower than it is now.
  if (debug) width = std::max(width, this->width());
  resize(width, height);
}

// Reselects the remembered row only when nothing is selected. Returns false when no current item
// results, as on an empty list or a remembered index past its end.
bool T_frmMain_Label::RestoreSelectionWhenNone() {
  QTreeWidgetItem* item = lvPrinterList_->currentItem();
  if (item == nullptr || !item->isSelected()) {
    if (auto* remembered = lvPrinterList_->topLevelItem(rememberedIndex_)) {
      lvPrinterList_->setCurrentItem(remembered);
    }
  }
  return lvPrinterList_->currentItem() != nullptr;
}

// Resyncs the state with the current row, then asks the identity pre-check service whether to go
// on. It proceeds when the model is exempt, the basic-info feature is off or no service exists. A
// returned message blocks the action and is shown only if non-empty; nullopt lets it proceed.
bool T_frmMain_Label::RunIdentityPreCheck() {
  RestoreSelectionWhenNone();
  lvPrinterListClick();
  if (lists_.InGroup("ModelsWithoutIdentityCheck", Module().PrinterDefName)) return true;
  if (!IsModelFeatureOn(kFeatureReadPrtBasicInfo)) return true;
  if (!services_.IdentityPreCheck) return true;
  if (auto message = services_.IdentityPreCheck()) {
    if (!message->empty()) InformationBox(*message);
    return false;
  }
  return true;
}

void T_frmMain_Label::btnConnectTestClick() {
  RestoreSelectionWhenNone();
  // Without an OpenTspl service the result is -6, which is reported like any failed open.
  const int result = services_.OpenTspl ? services_.OpenTspl(portString_) : -6;
  if (result == 0) {
    InformationBox(LookupText("_ConnectOK"));
  } else {
    ErrorBoxWithCode("_Err_OpenPort", result);
  }
  // Closed whatever the open returned.
  if (services_.CloseTspl) services_.CloseTspl(portString_);
}

void T_frmMain_Label::btnDeletePrinterClick() {
  // Stops when no current row can be restored or the user declines.
  if (!RestoreSelectionWhenNone()) return;
  if (!WarningQuestion(deleteQuestion_)) return;
  const int index = lvPrinterList_->indexOfTopLevelItem(lvPrinterList_->currentItem());
  // takeTopLevelItem removes the item from the tree and hands it over, so it is deleted here.
  delete lvPrinterList_->takeTopLevelItem(index);
  // The remaining rows are rebuilt from the tree columns and saved. A failed save is reported, but
  // the list is still reloaded from the file.
  std::vector<PrinterRecord> rows;
  for (int i = 0; i < lvPrinterList_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lvPrinterList_->topLevelItem(i);
    rows.push_back({item->text(0).toStdString(), item->text(1).toStdString(),
                    item->text(2).toStdString(), item->text(3).toStdString(),
                    item->text(4).toStdString()});
  }
  if (!SavePrinterList(rows)) {
    ErrorBox(PrinterListFailureText());
  }
  // Keeps the same index selected, or the new last row when the last one was deleted. Deleting
  // index 4 of 5 leaves a count of 4, so index 3 is chosen.
  const int count = lvPrinterList_->topLevelItemCount();
  // The list shows what the file holds after the change.
  ReloadPrinterList(std::min(index, count - 1));
}

void T_frmMain_Label::btnAddPrinterClick() {
  RestoreSelectionWhenNone();
  if (printerDialog_ == nullptr) return;
  printerDialog_->SetAddMode();
  printerDialog_->exec();
  // Passes the row count from before the reload, which is the index just past the old rows.
  if (printerDialog_->Saved()) ReloadPrinterList(lvPrinterList_->topLevelItemCount());
  // Delete is enabled only while more than one printer is listed.
  btnDeletePrinter_->setEnabled(lvPrinterList_->topLevelItemCount() > 1);
}

void T_frmMain_Label::btnModifyPrinterClick() {
  if (!RestoreSelectionWhenNone() || printerDialog_ == nullptr) return;
  const QTreeWidgetItem* item = lvPrinterList_->currentItem();
  // The dialog gets the remembered index and the module's default name rather than column 0.
  // Columns 1 to 4 come from the current row.
  printerDialog_->SetModifyMode(rememberedIndex_, Module().PrinterDefName, item->text(1).toStdString(),
                                item->text(2).toStdString(), item->text(3).toStdString(),
                                item->text(4).toStdString());
  printerDialog_->exec();
  // Reloads keeping the edited row's index selected.
  if (printerDialog_->Saved()) ReloadPrinterList(rememberedIndex_);
}

void T_frmMain_Label::ShowOpenError(int code) { ErrorBoxWithCode("_Err_OpenPort", code); }

// Shared handler for the fixed-command buttons, where the sender's object name picks the command.
// It runs the pre-check, opens the port, detects the command family, then hands over to
// RunFixedCommand, which closes the port.
void T_frmMain_Label::MouseClick() {
  const std::string button = sender() ? sender()->objectName().toStdString() : std::string();
  if (!RunIdentityPreCheck()) return;
  // 1. Open.
  const int opened = services_.OpenTspl ? services_.OpenTspl(portString_) : -6;
  // Codes 0 and 5 both count as opened. Any other code is shown; outside debug mode the port is
  // then closed and the action stops, while in debug mode it carries on.
  if (opened != 0 && opened != 5) {
    ShowOpenError(opened);
    if (!IsDebugMode()) {
      if (services_.CloseTspl) services_.CloseTspl(portString_);
      return;
    }
  }
  // 2. Command family.
  auto& state = Module();
  // Set to 1 first so the first ShowProtocol displays 1, and it stays 1 when there is no
  // DetectProtocol service.
  state.ProtocolCode = 1;
  ShowProtocol("ProtocolType(02_01)");
  state.ProtocolCode = services_.DetectProtocol ? services_.DetectProtocol() : 1;
  ShowProtocol("ProtocolType(02_02)");
  if (IsDebugMode()) InformationBox("Test:ProtocolType:" + std::to_string(state.ProtocolCode));
  // 3. By button.
  RunFixedCommand(button);
}

// Dispatches on the button name. Command branches fall through to the close at the end. Form
// branches close the port before opening their form and return. Cancelled or refused branches
// close and return, so each path closes the port once.
void T_frmMain_Label::RunFixedCommand(const std::string& button) {
  auto& state = Module();
  const SelectedPrinter printer = CurrentPrinter();
  FixedCommandContext context;
  context.ProtocolCode = state.ProtocolCode;
  // The permission results travel in the context to the command builders below.
  context.PermissionSelfTest = Permission("0301000001");
  context.PermissionFactoryDefault = Permission("0304000001");
  auto close = [this] {
    if (services_.CloseTspl) services_.CloseTspl(portString_);
  };
  // Maps each command kind to its service, and a missing service makes the command do nothing. The
  // one exception is the self-test, which reports -6 as an open error.
  auto send = [&](const PrinterCommand& command) {
    switch (command.What) {
      case PrinterCommand::Kind::WriteBytes:
        if (services_.WriteBytes) services_.WriteBytes(command.Bytes);
        break;
      case PrinterCommand::Kind::Action:
        if (services_.DoCommand) services_.DoCommand(command.Action);
        break;
      case PrinterCommand::Kind::TsplSelfTest: {
        const int result = services_.TsplSelfTest ? services_.TsplSelfTest() : -6;
        if (result != 0) ShowOpenError(result);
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
  };
  // Closes first, and for a form name not registered in this build it only closes.
  auto openForm = [&](const std::string& form) {
    close();
    auto it = services_.Forms.find(form);
    if (it != services_.Forms.end()) it->second(this);
  };

  if (button == "btnPrintConfigInfo") {
    send(ConfigInfoCommand(printer, lists_, context));
  } else if (button == "btnStartLearn") {
    send(StartLearnCommand(printer, lists_));
  } else if (button == "btnFrontLearn") {
    if (FrontLearnNeedsConfirmation(printer, lists_, Permission("0302000001"))) {
      std::string question = TableText("Lang_All_00210090_11");
      const auto at = question.find("{0}");
      // Only the first {0} in the question becomes a line break.
      if (at != std::string::npos) question.replace(at, 3, "\n");
      if (!WarningQuestion(question)) {
        close();
        return;
      }
    }
    for (const auto& command : FrontLearnCommands(printer, lists_, services_.UsbIdentity,
                                                  services_.FirmwareModeUsbId)) {
      send(command);
    }
    // Shown once all front-learn commands have been sent, whatever they returned.
    InformationBox(TableText("Lang_All_00210379_11"));
  } else if (button == "btnModelTest") {
    send(ModelTestCommand(printer, lists_, context));
  } else if (button == "btnFactorySetting") {
    if (!WarningQuestion(restoreQuestion_)) {
      close();
      return;
    }
    send(FactorySettingCommand(printer, lists_, context));
  } else if (button == "btnPrinterInformation") {
    // Protocol code 0 refuses printer information with an error.
    if (state.ProtocolCode == 0) {
      ErrorBox(LookupText("_Err_ProtocolFunction"));
      close();
      return;
    }
    openForm("T_frmPrinterInformation");
    return;
  } else if (button == "Button1") {
    openForm("TfrmDLUF");
    return;
  } else if (button == "Button2") {
    // Models in the DLFile_M08 catalog get that variant of the download form.
    openForm(lists_.InCatalog("DLFile_M08", printer.BasName) ? "TfrmDLFile_M08" : "TfrmDLFile");
    return;
  } else if (button == "Button3") {
    openForm("TfrmDLF");
    return;
  } else if (button == "btnPrintText") {
    // Type 1 applies when the feature is on and the model is not excluded, type 2 when the
    // protocol code is 1, and 3 otherwise. In debug mode the user may override it, and input that
    // stoi cannot parse leaves it unchanged. Any type other than 1 or 2 opens T_frmPrintText.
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
    openForm(type == 1 ? "T_frmPrintTextLabelCpclM14bt"
                       : type == 2 ? "T_frmPrintTextLabel" : "T_frmPrintText");
    return;
  }
  // Reached by the command branches: the commands have been sent, so the port is closed.
  close();
}

void T_frmMain_Label::btnParameterSettingClick() {
  if (!RunIdentityPreCheck()) return;
  const int opened = services_.OpenTspl ? services_.OpenTspl(portString_) : -6;
  // Same success test as MouseClick, where codes 0 and 5 count as opened.
  if (opened != 0 && opened != 5) {
    ShowOpenError(opened);
    if (!IsDebugMode()) return;
  }
  auto& state = Module();
  state.ProtocolCode = services_.DetectProtocol ? services_.DetectProtocol() : 1;
  if (IsDebugMode()) {
    static const char* const kWords[] = {"ESC", "TSPL", "STAR", "CPCL", "ZPL", "EPL"};
    const int code = state.ProtocolCode;
    // Codes 0 to 5 get a name, e.g. 3 shows CPCL; other codes show as their number.
    const std::string word = (code >= 0 && code <= 5) ? kWords[code] : std::to_string(code);
    InformationBox("Test - PrtDefName:" + state.PrinterDefName + ",PrtBasName:" + state.PrinterBasName +
            ",ProtocolType:" + std::to_string(code) + ",Desc:" + word);
  }
  ParameterFormQueries queries;
  queries.FirmwareAtLeast = services_.FirmwareAtLeast;
  // True only when both the service and the configured ID exist and the reported USB identity
  // contains that ID.
  queries.UsbIdentityInFirmwareMode = [this] {
    if (!services_.UsbIdentity || services_.FirmwareModeUsbId.empty()) return false;
    return services_.UsbIdentity().find(services_.FirmwareModeUsbId) != std::string::npos;
  };
  const ParameterFormChoice choice = ChooseParameterForm(CurrentPrinter(), lists_, queries);
  if (IsDebugMode()) {
    // Row 20 gets a generic message. Other rows put the catalog text of the chosen list name into
    // {0}, or nothing without a Catalog function.
    if (choice.Row == 20) {
      InformationBox("Other Prt...(...)");
    } else {
      std::string text = LookupTableText("Lang_Pos_00010030_11");
      const auto at = text.find("{0}");
      if (at != std::string::npos) text.replace(at, 3, lists_.Catalog ? lists_.Catalog(choice.ListName) : "");
      InformationBox(text);
    }
  }
  auto it = services_.Forms.find(choice.FormName);
  // A chosen form not registered in this build is logged, and the port is closed instead of
  // opening it.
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
  // Pairs each button with its form and with whether the identity pre-check runs first; only
  // Button4 skips it. An unknown sender returns at once.
  static const std::map<std::string, std::pair<std::string, bool>> kForms = {
      // button → (form, runs the identity pre-check)
      {"btnCommandTest", {"T_frmCommandTest", true}},
      {"Button4", {"T_frmPrinterStatus", false}},
      {"btnScanTest", {"T_frmScanTest", true}},
      {"btnRfidSet", {"TfrmRfidSet", true}},
      {"btnDFU", {"TfrmDFU", true}},
      {"btnDFU2", {"TfrmDFU_M01P", true}},
  };
  auto it = kForms.find(button);
  if (it == kForms.end()) return;
  if (it->second.second && !RunIdentityPreCheck()) return;
  auto form = services_.Forms.find(it->second.first);
  if (form != services_.Forms.end()) form->second(this);
}

void T_frmMain_Label::btnGetProtocolTypeClick() {
  auto& state = Module();
  // Set to 1 first so the first ShowProtocol displays 1, and it stays 1 without a DetectProtocol
  // service.
  state.ProtocolCode = 1;
  ShowProtocol("ProtocolType(03_01)");
  state.ProtocolCode = services_.DetectProtocol ? services_.DetectProtocol() : 1;
  ShowProtocol("ProtocolType(03_02)");
}

void T_frmMain_Label::btnSetToolLangOrOtherClick() {
  const int index = cmbToolLang_->currentIndex();
  std::optional<std::size_t> chosen;
  // currentIndex is -1 when nothing is chosen, and then nullopt is passed.
  if (index >= 0) chosen = static_cast<std::size_t>(index);
  SetToolLanguage(languages_, chosen);
}

void T_frmMain_Label::btnGetToolLangOrOtherClick() {
  // The combo box changes only when a language index was read back.
  if (auto index = ReadToolLanguage(languages_)) {
    cmbToolLang_->setCurrentIndex(static_cast<int>(*index));
  }
}

// Opens the menu 10 px below the mouse pointer.
void T_frmMain_Label::btnMoreClick() { PMenuMore_->popup(QCursor::pos() + QPoint(0, 10)); }

void T_frmMain_Label::mitemGetPrtBasNameClick() {
  // Does nothing outside debug mode.
  if (!IsDebugMode()) return;
  InformationBox("Test - PrtDefName:" + Module().PrinterDefName + ",PrtBasName:" + Module().PrinterBasName);
}

}  // namespace tarq
