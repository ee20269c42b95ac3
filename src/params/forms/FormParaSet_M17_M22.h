// The Bluetooth parameter forms of the M50 block layout.
//   T_frmParaSet_M17  Bluetooth name (199–214), PIN (20–23) and simple pairing (162) for the
//                     models of the catalog list "M13WithBT" (shown but disabled for the others),
//                     language, paper type (continuous or label), the on/off groups, anti-stick
//                     time, density, heat, speed. A capable model's PIN must have four
//                     characters; a successful write is followed by "reset_printer".
//   T_frmParaSet_M22  Bluetooth name (9–24), PIN (25–28) and simple pairing (31) — the group is
//                     hidden for models without Bluetooth — code page, density, the command
//                     language (byte 61, only with its feature), paper type, the on/off groups,
//                     anti-stick time, speed, heat. Texts mostly from the M02 key set.
#pragma once

#include "params/forms/FormParaSet_M50.h"

namespace tarq {

class T_frmParaSet_M17 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M17(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
  bool BluetoothCapable() const { return bluetooth_; }

 protected:
  bool CheckBeforeSet() override;
  void AfterWrite() override;

 private:
  bool bluetooth_ = false;
};

class T_frmParaSet_M22 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M22(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
  bool BluetoothCapable() const { return bluetooth_; }
  bool ProtocolEditable() const { return protocolEditable_; }

 protected:
  void AfterFill() override;

 private:
  void InitLanguage();

  bool bluetooth_ = false;
  bool protocolEditable_ = false;
};

}  // namespace tarq
