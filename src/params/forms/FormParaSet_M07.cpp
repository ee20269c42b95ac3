#include "params/forms/FormParaSet_M07.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "params/BlockFormRules.h"
#include "params/FieldRules.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/EditRules.h"

namespace tarq {

namespace {

constexpr ControlCaption kCaptions[] = {
    {"gpbBTSet", "_BTSet"},
    {"lblBTName", "_BTName"},
    {"lblBTNameLen", "FormParaSet_M07_lblBTNameLen"},
    {"lblBTPWD", "_BTPWD"},
    {"lblBTPWDLen", "FormParaSet_M50_lblBTPWDLen"},
    {"gpbCOMPortSet", "FormParaSet_M07_gpbCOMPortSet"},
    {"lblBaudRate", "FormParaSet_M07_lblBaudRate"},
    {"gpbLanguage", "FormParaSet_M07_gpbLanguage"},
    {"lblInternationalCharacter", "FormParaSet_M07_lblInternationalCharacter"},
    {"lblCodepage", "FormParaSet_M07_lblCodepage"},
    {"lblKero", "FormParaSet_M07_lblKero"},
    {"gpbPrinterConfig", "FormParaSet_M07_gpbPrinterConfig"},
    {"lblDensity", "FormParaSet_M07_lblDensity"},
    {"lblJudgePaperMode", "FormParaSet_M07_lblJudgePaperMode"},
    {"lblProtocolType", "FormParaSet_M07_lblProtocolType"},
    {"lblMarkMaxLength", "FormParaSet_M07_lblMarkMaxLength"},
    {"lblLabelMinLength", "FormParaSet_M07_lblLabelMinLength"},
    {"lblLabelMaxLength", "FormParaSet_M07_lblLabelMaxLength"},
    {"lblValleyThresholdRate", "FormParaSet_M07_lblValleyThresholdRate"},
    {"lblVoltageBetweenLabelGap", "FormParaSet_M07_lblVoltageBetweenLabelGap"},
    {"lblHeatAdj", "FormParaSet_M02_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_M02_lblPrintSpeed"},
    {"gpbAutoPosition", "FormParaSet_M07_gpbAutoPosition"},
};

// The voltage edit's exit correction: empty or not a number → "0", above 3.3 → "3.3". Only for
// a value the user changed: one nobody touched stays as the printer holds it.
void CorrectVoltage(QLineEdit* edit) {
  if (!WasChangedByUser(edit)) return;
  const std::string corrected = CorrectVoltageOnExit(edit->text().toStdString());
  if (corrected != edit->text().toStdString()) edit->setText(QString::fromStdString(corrected));
}

class VoltageExitCorrection : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      if (auto* edit = qobject_cast<QLineEdit*>(watched)) CorrectVoltage(edit);
    }
    return QObject::eventFilter(watched, event);
  }
};

// The PIN check of the Bluetooth forms: four characters after trimming, else the error box.
bool PinAccepted(QLineEdit* pin) {
  if (BluetoothPinLengthValid(pin->text().toStdString())) return true;
  ErrorBox(ParaText("_Err_BTPWD_Len"));
  return false;
}

}  // namespace

TM07FamilyForm::TM07FamilyForm(std::string_view formName, ModelContext context,
                               BlockExchange exchange, QWidget* parent)
    : TBlockParaForm(formName, std::move(context), std::move(exchange), parent) {
  BuildControls(Context().baseName, BlockFormConditions(formName, Context()));
  Arrange();
  if (auto* voltage = ControlAs<QLineEdit>("txtVoltageBetweenLabelGap")) {
    voltage->installEventFilter(new VoltageExitCorrection(voltage));
  }
}

void TM07FamilyForm::Arrange() {
  auto* page = new QVBoxLayout(this);

  if (Control("txtBTName") != nullptr) {
    page->addWidget(NewBluetoothGroup());
  }
  if (Control("cmbBaudRate") != nullptr) {
    auto* com = NewGroup("gpbCOMPortSet");
    auto* grid = new QGridLayout(com);
    int at = 0;
    AddRow(grid, at, "lblBaudRate", "cmbBaudRate");
    grid->setColumnStretch(1, 1);
    page->addWidget(com);
  }
  auto* language = NewGroup("gpbLanguage");
  auto* languageGrid = new QGridLayout(language);
  int languageRow = 0;
  AddRow(languageGrid, languageRow, "lblInternationalCharacter", "cmbInternationalCharacter");
  AddRow(languageGrid, languageRow, "lblCodepage", "cmbCodepage");
  AddRow(languageGrid, languageRow, "lblKero", "cmbKero");
  languageGrid->setColumnStretch(1, 1);
  page->addWidget(language);

  auto* config = NewGroup("gpbPrinterConfig");
  auto* grid = new QGridLayout(config);
  int at = 0;
  AddRow(grid, at, "lblDensity", "cmbDensity");
  AddRow(grid, at, "lblJudgePaperMode", "cmbJudgePaperMode");
  AddRow(grid, at, "lblProtocolType", "cmbProtocolType");
  AddRow(grid, at, "lblMarkMaxLength", "txtMarkMaxLength", "(38-400)mm");
  AddRow(grid, at, "lblLabelMinLength", "txtLabelMinLength", "(38-400)mm");
  AddRow(grid, at, "lblLabelMaxLength", "txtLabelMaxLength", "(38-400)mm");
  AddRow(grid, at, "lblValleyThresholdRate", "txtValleyThresholdRate", "(0-100)");
  AddRow(grid, at, "lblVoltageBetweenLabelGap", "txtVoltageBetweenLabelGap", "(0-3.3) V");
  AddRow(grid, at, "lblHeatAdj", "cmbHeatAdj");
  AddRow(grid, at, "lblPrintSpeed", "cmbPrintSpeed");
  grid->setColumnStretch(1, 1);
  page->addWidget(config);
  page->addWidget(Control("gpbAutoPosition"));
  page->addLayout(ButtonRow());
}

void TM07FamilyForm::InitLanguage() { SetCaptions(kCaptions); }

T_frmParaSet_M07::T_frmParaSet_M07(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM07FamilyForm("M07", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  // A model that only speaks Chinese has no language settings to change; the group's combos
  // still write what was read.
  if (IsOnlyChineseModel(Context())) Group("gpbLanguage")->hide();
  FinishOpening();
}

// The block is requested in the printer's command family, which is asked again here: the
// printer may have been switched since it was selected.
void T_frmParaSet_M07::BeforeRead() {
  const int opened = OpenTspl(CurrentPortString());
  if (opened != 0 && opened != 5) return;  // 5: open already; the read reports a failure
  // Detection talks through the TSPL library (the "ppl" query of two-language printers), so the
  // family is TSPL while it asks, whatever the last printer left behind.
  Module().ProtocolCode = 1;
  Module().ProtocolCode = DetectProtocol(ReadProtocolListsFromCatalog());
  CloseTspl();
}

T_frmParaSet_M19::T_frmParaSet_M19(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM07FamilyForm("M19", std::move(context), std::move(exchange), parent) {
  bluetooth_ = BlockFormConditions("M19", Context())(kWhenBluetooth);
  InitLanguage();
  InstallKeyFilter(ControlAs<QLineEdit>("txtBTName"), KeyFilter::BluetoothName);
  InstallKeyFilter(ControlAs<QLineEdit>("txtBTPWD"), KeyFilter::BluetoothPin);
  Control("txtBTName")->setEnabled(bluetooth_);
  Control("txtBTPWD")->setEnabled(bluetooth_);
  Control("cmbProtocolType")->setEnabled(IsProtocolEnabledM19(Context()));
  FinishOpening();
}

bool T_frmParaSet_M19::CheckBeforeSet() {
  return !bluetooth_ || PinAccepted(ControlAs<QLineEdit>("txtBTPWD"));
}

// The printer takes the new Bluetooth settings when it restarts.
void T_frmParaSet_M19::AfterWrite() { DoCommand(Key("reset_printer")); }

}  // namespace tarq
