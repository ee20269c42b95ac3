// Layout rows: stack optional rows of controls from a start position without gaps.
//
// TObj_Ult_PrtPara is one row (controls not owned, a visible flag, a name, a height);
// TObj_Ult_PrtParaManage owns an ordered list of rows and lays out the visible ones, 6 pixels
// apart, logging the placements to the debug log.
#pragma once

#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace tarq {

class TObj_Ult_PrtPara {
 public:
  void Clear() { controls_.clear(); }
  void Add(QWidget* control) { controls_.push_back(control); }
  const std::vector<QWidget*>& Controls() const { return controls_; }

  bool Visible = true;
  QString Name;
  int Height = 0;

 private:
  std::vector<QWidget*> controls_;
};

class TObj_Ult_PrtParaManage {
 public:
  static constexpr int kSpacing = 6;

  void Clear();
  TObj_Ult_PrtPara* Add();
  const std::vector<std::unique_ptr<TObj_Ult_PrtPara>>& Rows() const { return rows_; }
  int Placed() const { return placed_; }

  // Hides every control, then shows and places the visible rows from top; returns the bottom.
  int Layout(int top);
  // The log line of the last layout.
  const QString& LastLog() const { return lastLog_; }

 private:
  std::vector<std::unique_ptr<TObj_Ult_PrtPara>> rows_;
  int placed_ = 0;
  QString lastLog_;
};

}  // namespace tarq
