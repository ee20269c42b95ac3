/*
 * Keeps an owned, ordered list of rows and stacks the visible ones downward from a start position.
 * Each placed row advances the position by its height plus kSpacing.
 */
#include "PrtParaRows.h"

#include <QWidget>

#include "DebugLog.h"

namespace tarq {

void TObj_Ult_PrtParaManage::Clear() {
  rows_.clear();
  placed_ = 0;
}

TObj_Ult_PrtPara* TObj_Ult_PrtParaManage::Add() {
  rows_.push_back(std::make_unique<TObj_Ult_PrtPara>());
  return rows_.back().get();
}

int TObj_Ult_PrtParaManage::Layout(int top) {
  for (const auto& row : rows_) {
    // Hiding every control first means rows whose Visible flag is false stay hidden after this
    // call.
    for (QWidget* control : row->Controls()) control->hide();
  }
  int position = top;
  placed_ = 0;
  QString log;
  for (const auto& row : rows_) {
    if (!row->Visible) continue;
    for (QWidget* control : row->Controls()) {
      control->move(control->x(), position);
      control->show();
    }
    ++placed_;
    log += QStringLiteral("%1,Top:%2,TheHeight:%3,SpaceOfHeight:%4,sum:%5;")
               .arg(row->Name)
               .arg(position)
               .arg(row->Height)
               .arg(kSpacing)
               .arg(row->Height + kSpacing);
    // With top 10 and visible heights 20 and 25, rows sit at 10 and 36, and the result is 67 with
    // the trailing spacing included.
    position += row->Height + kSpacing;
  }
  lastLog_ = log;
  WriteDebugLog(log.toStdString());
  return position;
}

}  // namespace tarq
