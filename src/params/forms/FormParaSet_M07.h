// The parameter forms of the M07 block layout: serial (M07), Bluetooth (M19), language and
// printer-configuration groups and the positioning group, each shown when the form has its
// fields.
//   T_frmParaSet_M07  baud rate, character set and code page, density 0–15, paper judgement
//                     (Auto, Label, Receipt, Black Mark; bytes 59 and 58), protocol, the three
//                     lengths 38–400 mm, the anti-interference range 0–100, the gap voltage
//                     0–3.3 V, heat, speed, positioning at power-on. The command family is
//                     determined afresh before the block is read. It is also the form of the
//                     models no catalog list names.
//   T_frmParaSet_M19  Bluetooth name (at most 9 characters) and PIN for the models of
//                     "M19_ParameterSetting_WithBT", character set, code page, character mode,
//                     protocol (changeable for "M19_ParameterSetting_WithProtocol"), paper type,
//                     density, heat, speed, positioning. A capable model's PIN must have four
//                     characters; a successful write is followed by "reset_printer".
#pragma once

#include "params/forms/BlockParaForm.h"

class QGroupBox;

namespace tarq {

class TM07FamilyForm : public TBlockParaForm {
  Q_OBJECT
 protected:
  TM07FamilyForm(std::string_view formName, ModelContext context, BlockExchange exchange,
                 QWidget* parent);
  void InitLanguage();

 private:
  void Arrange();
};

class T_frmParaSet_M07 : public TM07FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M07(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);

 protected:
  void BeforeRead() override;
};

class T_frmParaSet_M19 : public TM07FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M19(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
  bool BluetoothCapable() const { return bluetooth_; }

 protected:
  bool CheckBeforeSet() override;
  void AfterWrite() override;

 private:
  bool bluetooth_ = false;
};

}  // namespace tarq
