// The parameter forms of the M50 block layout. They share one arrangement — Bluetooth, serial,
// language and network groups on the left with the print settings, the on/off groups, the
// "other" group (paper type and lengths) and the anti-stick row on the right — and each form
// shows the groups its fields fill:
//   T_frmParaSet_M05         serial, language, network, print method, lengths 0–500 mm, density 1–7
//   T_frmParaSet_M05_Deruvuz as M05 without the lengths, with heat adjustment and print speed
//   T_frmParaSet_M06         as M05 without the print method, with heat and speed; static or
//                            automatic address; maximum lengths 38–400 mm
//   T_frmParaSet_M15         language, paper type, the on/off groups, density, heat, speed
//   T_frmParaSet_M16         as M15 without language, with the lengths and small labels
//   T_frmParaSet_M18         paper type, the on/off groups, density, heat, speed
//   T_frmParaSet_M20         as M06 without serial and network settings, lengths 0–500 mm
//   T_frmParaSet_M21         as M18 with small labels
// The Bluetooth forms of this layout (M17, M22) are in FormParaSet_M17_M22.h.
#pragma once

#include "params/forms/BlockParaForm.h"

class QGroupBox;

namespace tarq {

class TM50FamilyForm : public TBlockParaForm {
  Q_OBJECT
 public:
  // The twelve address edits follow the address mode (forms with network settings).
  void cmbDHCPChange();

 protected:
  // withProtocolList: the form has the command-language combo (M22), whose list is built for
  // the model when the controls are created.
  TM50FamilyForm(std::string_view formName, ModelContext context, BlockExchange exchange,
                 QWidget* parent, bool withProtocolList = false);
  void AfterFill() override { cmbDHCPChange(); }

  // The captions of the M50 key set (heat and speed from the M02 set).
  void InitLanguage();
  // For a model in "OnlyChinese" the language group is hidden; its combos are still written.
  void HideLanguageGroupForOnlyChinese();

 private:
  void Arrange();
};

class T_frmParaSet_M05 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M05(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M05_Deruvuz : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M05_Deruvuz(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M06 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M06(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M15 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M15(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M16 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M16(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M18 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M18(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M20 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M20(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M21 : public TM50FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M21(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

}  // namespace tarq
