// The parameter forms of the M02 family: T_frmParaSet_M02 (density, print method, network
// addresses, reprint, small labels, positioning at power-on, paper judgement, maximum label
// length, code page, anti-stick time), T_frmParaSet_M02_Deruvuz (density 0–15, heat adjustment
// and print speed, no maximum label length) and T_frmParaSet_M02_M03 (no network settings, with
// heat adjustment and print speed).
#pragma once

#include "params/forms/BlockParaForm.h"

class QGroupBox;

namespace tarq {

class TM02FamilyForm : public TBlockParaForm {
  Q_OBJECT
 public:
  void cmbDHCPChange();

 protected:
  TM02FamilyForm(std::string_view formName, ModelContext context, BlockExchange exchange,
                 QWidget* parent);
  void AfterFill() override { cmbDHCPChange(); }

  // Texts of the two anti-stick labels when the language file has none; an empty second text
  // means the second label keeps the given text without a lookup.
  void InitLanguage(std::string_view stopPrint1Default, std::string_view stopPrint2Default,
                    std::string_view stopPrint2Fixed = {});

 private:
  void Arrange();
};

class T_frmParaSet_M02 : public TM02FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M02(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M02_Deruvuz : public TM02FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M02_Deruvuz(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

class T_frmParaSet_M02_M03 : public TM02FamilyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M02_M03(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

}  // namespace tarq
