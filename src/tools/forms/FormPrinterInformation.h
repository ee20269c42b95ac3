// T_frmPrinterInformation: the printer's production date, the printed length of its print head
// and its firmware version, read when the window opens. Rows a model does not have are hidden
// and take no space.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

namespace tarq {

class T_frmPrinterInformation : public QDialog {
  Q_OBJECT
 public:
  explicit T_frmPrinterInformation(QWidget* parent = nullptr);
  // True once the opening read has ended (successfully or not).
  bool ReadDone() const { return readDone_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ReadInformation();

  QWidget* pnlPrinterInformation_;
  QLabel* lblProduceDate_;
  QLabel* lblProduceDateV_;
  QLabel* lblPrintLength_;
  QLabel* lblPrintLengthV_;
  QLabel* lblFirmwareVer_;
  QLabel* lblFirmwareVerV_;
  QPushButton* btnClose_;
  bool shown_ = false;
  bool readDone_ = false;
};

}  // namespace tarq
