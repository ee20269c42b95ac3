// Layout rows: stacking optional rows of controls without gaps (forms of M08, M13 and M14).
//
// A row holds controls it does not own, a visible flag, a name and a height. The manager owns its
// rows and lays them out from a start position: every control is hidden first, then each visible
// row's controls are shown at the running position, which advances by the row's height plus a
// spacing of 6 pixels. The placements are written to the debug log as one line. Forms wrap their
// widgets in RowControl; the logic needs no window.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarq {

class RowControl {
 public:
  virtual ~RowControl() = default;
  virtual void SetShown(bool shown) = 0;
  virtual void SetTop(int top) = 0;
};

class TObj_Ult_PrtPara {
 public:
  std::vector<RowControl*> Controls;  // not owned
  bool Visible = true;
  std::string Name;
  int Height = 0;

  void ClearControls() { Controls.clear(); }
  void AddControl(RowControl* control) { Controls.push_back(control); }
};

class TObj_Ult_PrtParaManage {
 public:
  static constexpr int kSpacing = 6;

  // Destroys the rows.
  void Clear();
  // Adds a row at the end and returns it (owned by the manager).
  TObj_Ult_PrtPara* Add();
  std::size_t Count() const { return rows_.size(); }
  TObj_Ult_PrtPara& Row(std::size_t index) { return *rows_.at(index); }

  // Lays the rows out from top; returns the bottom position. Writes the placement line to the
  // debug log (debug mode only).
  int LayOut(int top);
  // Rows placed by the last layout, and the line it logged.
  int Placed() const { return placed_; }
  const std::string& LastLogLine() const { return logLine_; }

 private:
  std::vector<std::unique_ptr<TObj_Ult_PrtPara>> rows_;
  int placed_ = 0;
  std::string logLine_;
};

}  // namespace tarq
