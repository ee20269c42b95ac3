/*
 * Implements the row manager: Add creates rows the manager owns, Clear drops them, and LayOut
 * stacks the visible ones.
 */
#include "params/LayoutRows.h"

#include "core/DebugLog.h"

namespace tarq {

void TObj_Ult_PrtParaManage::Clear() {
  rows_.clear();
  placed_ = 0;
}

TObj_Ult_PrtPara* TObj_Ult_PrtParaManage::Add() {
  rows_.push_back(std::make_unique<TObj_Ult_PrtPara>());
  return rows_.back().get();
}

int TObj_Ult_PrtParaManage::LayOut(int top) {
  // Hiding every control first makes rows that became invisible disappear; only visible rows are
  // shown again. Example: from top 10, visible rows of heights 20 and 30 are placed at 10 and 36,
  // and 72 is returned.
  for (const auto& row : rows_) {
    for (RowControl* control : row->Controls) {
      if (control != nullptr) control->SetShown(false);
    }
  }
  int position = top;
  placed_ = 0;
  logLine_.clear();
  for (const auto& row : rows_) {
    if (!row->Visible) continue;
    for (RowControl* control : row->Controls) {
      if (control == nullptr) continue;
      control->SetShown(true);
      control->SetTop(position);
    }
    ++placed_;
    if (!logLine_.empty()) logLine_ += "; ";
    logLine_ += row->Name + ",Top:" + std::to_string(position) +
                ",TheHeight:" + std::to_string(row->Height) +
                ",SpaceOfHeight:" + std::to_string(kSpacing) +
                ",sum:" + std::to_string(row->Height + kSpacing);
    position += row->Height + kSpacing;
  }
  WriteDebugLog(logLine_);
  return position;
}

}  // namespace tarq
