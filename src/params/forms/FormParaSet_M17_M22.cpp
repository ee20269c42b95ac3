#include "params/forms/FormParaSet_M17_M22.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "core/MessageBoxes.h"
#include "device/mdlCommands.h"
#include "params/BlockFormRules.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/EditRules.h"

namespace tarq {

namespace {

// The M22 form's captions where they differ from the M50 key set.
constexpr ControlCaption kM22Captions[] = {
    {"lblCodepage", "FormParaSet_M08_lblCodepage"},
    {"lblDensity", "FormParaSet_M02_lblDensity"},
    {"gpbReprintWhenError", "FormParaSet_M02_gpbReprintWhenError"},
    {"gpbAutoPosition", "FormParaSet_M02_gpbAutoPosition"},
    {"gpbOther", "FormParaSet_M02_gpbOther"},
    {"lblJudgePaperMode", "FormParaSet_M02_lblJudgePaperMode"},
    {"lblStopPrint1", "FormParaSet_M02_lblStopPrint1"},
    {"lblStopPrint2", "FormParaSet_M02_lblStopPrint2"},
};

}  // namespace

T_frmParaSet_M17::T_frmParaSet_M17(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M17", std::move(context), std::move(exchange), parent) {
  bluetooth_ = BlockFormConditions("M17", Context())(kWhenBluetooth);
  InitLanguage();
  InstallKeyFilter(ControlAs<QLineEdit>("txtBTName"), KeyFilter::BluetoothName);
  InstallKeyFilter(ControlAs<QLineEdit>("txtBTPWD"), KeyFilter::BluetoothPin);
  for (const char* name : {"txtBTName", "txtBTPWD", "chkSimplePairing"}) {
    Control(name)->setEnabled(bluetooth_);
  }
  HideLanguageGroupForOnlyChinese();
  FinishOpening();
}

bool T_frmParaSet_M17::CheckBeforeSet() {
  if (!bluetooth_) return true;
  if (BluetoothPinLengthValid(ControlAs<QLineEdit>("txtBTPWD")->text().toStdString())) return true;
  ErrorBox(ParaText("_Err_BTPWD_Len"));
  return false;
}

// The printer takes the new Bluetooth settings when it restarts.
void T_frmParaSet_M17::AfterWrite() { DoCommand(Key("reset_printer")); }

T_frmParaSet_M22::T_frmParaSet_M22(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M22", std::move(context), std::move(exchange), parent, true) {
  const FieldCondition conditions = BlockFormConditions("M22", Context());
  bluetooth_ = conditions(kWhenBluetooth);
  protocolEditable_ = conditions(kWhenProtocolFeature);
  InitLanguage();
  auto* protocol = ControlAs<QComboBox>("cmbProtocolType");
  protocol->setEnabled(protocolEditable_);
  if (!protocolEditable_) protocol->setCurrentIndex(-1);
  // Without Bluetooth the group is not shown; the groups below it take its place.
  if (!bluetooth_) Group("gpbBTSet")->hide();
  FinishOpening();
}

void T_frmParaSet_M22::InitLanguage() {
  TM50FamilyForm::InitLanguage();
  SetCaptions(kM22Captions);
  SetCaption(findChild<QLabel*>("lblProtocolType"),
             ParaText("Lang_All_00210004_12") + ParaText("Lang_All_00010002_11"));
  auto* support = findChild<QLineEdit*>("txtSupport_ProtocolType");
  support->setText(QString::fromStdString(
      ParaText(protocolEditable_ ? "Lang_Pos_00010004_11" : "Lang_Pos_00010003_11")));
  // The whole remark is shown (the language font applies before the form is sized).
  support->setMinimumWidth(support->fontMetrics().horizontalAdvance(support->text()) + 16);
}

void T_frmParaSet_M22::AfterFill() {
  TM50FamilyForm::AfterFill();
  // The command language is neither shown nor written without its feature.
  if (!protocolEditable_) ControlAs<QComboBox>("cmbProtocolType")->setCurrentIndex(-1);
}

}  // namespace tarq
