// T_frmPrinterStatus: the printer's condition as a list of status words, read when the window
// opens, on Refresh and, while the check box is ticked, on a timer, so a technician can watch a
// printer recover (paper loaded, cover closed).
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace tarq {

class T_frmPrinterStatus : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kAutoRefreshMs = 2000;

  explicit T_frmPrinterStatus(QWidget* parent = nullptr);
  // How many readings have ended since the window opened.
  int Readings() const { return readings_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private slots:
  void btnRefreshClick();

 private:
  QLabel* lblPrinterStatus_;
  QPlainTextEdit* RichEdit1_;
  QPushButton* btnRefresh_;
  QPushButton* btnClose_;
  QCheckBox* chkAutoRefresh_;
  QTimer* timRefresh_;
  bool shown_ = false;
  bool reading_ = false;
  int readings_ = 0;
};

}  // namespace tarq
