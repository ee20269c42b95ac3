// The parameter forms of the M01 family: T_frmParaSet_M01_Deruvuz (baud rate, code page,
// density, buzzer, backlight, sensor position, three positions, anti-stick time, the reprint and
// power-protection groups, heat adjustment, print speed) and T_frmParaSet_M01, which lacks the
// last three and takes its caption from "TARQ_ParaSet".
#pragma once

#include "params/forms/BlockParaForm.h"

namespace tarq {

class T_frmParaSet_M01_Deruvuz : public TBlockParaForm {
  Q_OBJECT
 public:
  T_frmParaSet_M01_Deruvuz(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);

 protected:
  T_frmParaSet_M01_Deruvuz(std::string_view formName, ModelContext context,
                           BlockExchange exchange, QWidget* parent);

 private:
  void Arrange();
  void InitLanguage();
};

class T_frmParaSet_M01 : public T_frmParaSet_M01_Deruvuz {
  Q_OBJECT
 public:
  T_frmParaSet_M01(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
};

}  // namespace tarq
