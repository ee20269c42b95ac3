// T_frmScanTest: the scan test window. Start checks the width and the port, then a timer runs up
// to 10 cycles; each cycle triggers the scanner and prints what it read (away from the window
// thread), and the test ends with the first printed label or after the tenth cycle.
#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tarq {

class T_frmScanTest : public QDialog {
  Q_OBJECT
 public:
  explicit T_frmScanTest(QWidget* parent = nullptr);

  void btnScanTestClick();
  // One timer tick (the timer's handler; tests call it in place of waiting for the timer).
  void tmrScanTestTimer();
  int Cycles() const { return cycles_; }

 private:
  QGroupBox* grpTestParam_ = nullptr;
  QLabel* lblPrintWidth_ = nullptr;
  QLineEdit* edtPrintWidth_ = nullptr;
  QLabel* lblPrintWidthUnit_ = nullptr;
  QLabel* lblPrintHeight_ = nullptr;
  QLineEdit* edtPrintHeight_ = nullptr;
  QLabel* lblPrintHeightUnit_ = nullptr;
  QPushButton* btnScanTest_ = nullptr;
  QTimer* tmrScanTest_ = nullptr;
  int cycles_ = 0;
};

}  // namespace tarq
