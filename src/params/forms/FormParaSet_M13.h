// The parameter form of the M13 family: rows stacked without gaps (Bluetooth settings for the
// models that have them, density, heat adjustment, paper detection, print speed, code page,
// positions, anti-stick time, the reprint groups, the buttons), each shown or hidden for the
// model; a second page holds the print stop position. A failed read keeps the form open with
// Set disabled.
#pragma once

#include <memory>
#include <vector>

#include "params/forms/BlockParaForm.h"
#include "params/LayoutRows.h"

class QLabel;
class QTabWidget;

namespace tarq {

class WidgetRowControl;

class T_frmParaSet_M13 : public TBlockParaForm {
  Q_OBJECT
 public:
  T_frmParaSet_M13(ModelContext context, BlockExchange exchange, QWidget* parent = nullptr);
  ~T_frmParaSet_M13() override;

  void cmbDetectModeChange();
  bool BluetoothCapable() const { return bluetooth_; }
  // The row list, as laid out when the form was created.
  const TObj_Ult_PrtParaManage& Rows() const { return rows_; }

 protected:
  void AfterFill() override;

 private:
  void FormCreate();
  void InitLanguage();
  void PlaceRows();
  QWidget* NewRow(const char* name, bool visible, std::initializer_list<QWidget*> widgets);

  bool bluetooth_ = false;
  QWidget* page1_ = nullptr;
  QTabWidget* PageControl1_ = nullptr;
  TObj_Ult_PrtParaManage rows_;
  std::vector<std::unique_ptr<WidgetRowControl>> rowControls_;
  std::vector<QLabel*> rowLabels_;
};

}  // namespace tarq
