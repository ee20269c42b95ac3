// A widget as a control of a layout row (LayoutRows.h): showing, hiding and moving it to a top.
#pragma once

#include <QWidget>

#include "params/LayoutRows.h"

namespace tarq {

class WidgetRowControl : public RowControl {
 public:
  explicit WidgetRowControl(QWidget* widget) : widget_(widget) {}
  void SetShown(bool shown) override { widget_->setVisible(shown); }
  void SetTop(int top) override { widget_->move(widget_->x(), top); }
  QWidget* Widget() const { return widget_; }

 private:
  QWidget* widget_;
};

}  // namespace tarq
