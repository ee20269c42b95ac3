// The named-parameter forms: T_frmParaSet_M08 and T_frmParaSet_M09 configure printers that keep
// their settings as named text variables, each read with getval and written with setval; a Set
// ends with the do command "reset_printer".
//
// Both forms show the same controls (the M09 form has no print method group) and share the
// reading and writing in TNamedParaForm. They differ in arrangement and timing:
//   T_frmParaSet_M08  pages for the parameters, network, serial port, Bluetooth and release paper,
//                     a status bar with the reading progress; reads after a 10 ms deferred-read
//                     timer so the form is painted first; per-model exclusion groups.
//   T_frmParaSet_M09  one parameter page (all groups) and a release-paper page; reads while it is
//                     being shown.
// Values the printer did not report are never written: when the port cannot be opened for
// reading, Set stays disabled.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "params/forms/NamedParaForm.h"
#include "params/forms/ParaFormRegistry.h"
#include "params/LayoutRows.h"

class QStatusBar;
class QTimer;

namespace tarq {

class WidgetRowControl;

class T_frmParaSet_M08 : public TNamedParaForm {
  Q_OBJECT
 public:
  T_frmParaSet_M08(ModelContext context, NamedExchange exchange, QWidget* parent = nullptr);
  ~T_frmParaSet_M08() override;

  QStatusBar* StatusBar() const { return StatusBar1_; }
  // The layout rows of the release-paper page (rows placed by the last layout).
  const TObj_Ult_PrtParaManage& Rows() const { return rows_; }

 protected:
  void BeforeReading(std::string_view name) override;

 private:
  void FormShow() override;
  void tmReadTimer();
  void tmStatusClearTimer();
  void tmATimer();

  QStatusBar* StatusBar1_ = nullptr;
  QTimer* tmRead_ = nullptr;
  QTimer* tmStatusClear_ = nullptr;
  QTimer* tmA_ = nullptr;
  TObj_Ult_PrtParaManage rows_;
  std::vector<std::unique_ptr<WidgetRowControl>> rowControls_;
};

class T_frmParaSet_M09 : public TNamedParaForm {
  Q_OBJECT
 public:
  T_frmParaSet_M09(ModelContext context, NamedExchange exchange, QWidget* parent = nullptr);

  int TearOffLimit() const { return tearOffLimit_; }

 private:
  void FormShow() override;

  int tearOffLimit_ = 120;
};

// Adds T_frmParaSet_M08 and T_frmParaSet_M09 to the main window's form openers.
void RegisterNamedParaForms(FormOpeners& forms);

}  // namespace tarq
