// The dialog every parameter form is: FormShow runs once, on the first show, so a form is
// filled from the printer when it appears and never again while it stays open.
#pragma once

#include <QDialog>

class QShowEvent;

namespace tarq {

class TParaFormDialog : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  virtual void FormShow() = 0;

 private:
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
  }

  bool shown_ = false;
};

}  // namespace tarq
