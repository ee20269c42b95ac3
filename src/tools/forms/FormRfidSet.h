// TfrmRfidSet: the RFID settings window. Reads and writes the tag of the current label (a write
// optionally read back), calibrates the RFID unit and reads or sets its transmit power and RSSI
// threshold. Each action is one exchange run away from the window thread; its box follows.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarq {

struct RfidOutcome;

class TfrmRfidSet : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmRfidSet(QWidget* parent = nullptr);

  void btnRfidRClick();
  void btnRfidWClick();
  void btnRfidLearnClick();
  void btnReadParaClick();
  void btnWTranPowerClick();
  void btnWRssiStrengthClick();
  void edtRfidWChange();
  void pnlCDblClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs an action with the pressed button disabled; false when the user cancelled.
  bool Run(QPushButton* button, const std::function<void()>& work);
  void ShowOutcome(const RfidOutcome& outcome);
  void Log(const std::string& text);
  bool ReadLengthAccepted(int* length);

  QFrame* pnlC_ = nullptr;
  QLabel* lblRfidW_ = nullptr;
  QLineEdit* edtRfidW_ = nullptr;
  QLabel* lblRfidIpnutLen_ = nullptr;
  QCheckBox* chkWR_ = nullptr;
  QPushButton* btnRfidW_ = nullptr;
  QLabel* lblRfidRLen_ = nullptr;
  QLineEdit* edtRfidRLen_ = nullptr;
  QLabel* lblRfidR_ = nullptr;
  QLineEdit* edtRfidR_ = nullptr;
  QPushButton* btnRfidR_ = nullptr;
  QPushButton* btnRfidLearn_ = nullptr;
  QLabel* lblTranPower_ = nullptr;
  QLineEdit* edtTranPower_ = nullptr;
  QLabel* lblTranPowerRange_ = nullptr;
  QPushButton* btnWTranPower_ = nullptr;
  QLabel* lblRssiStrength_ = nullptr;
  QLineEdit* edtRssiStrength_ = nullptr;
  QLabel* lblRssiStrengthRange_ = nullptr;
  QPushButton* btnWRssiStrength_ = nullptr;
  QPushButton* btnReadPara_ = nullptr;
  QLabel* lblRfidVersion_ = nullptr;
  QLineEdit* edtRfidVersion_ = nullptr;
  QLabel* txtSupport_RfidVersion_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QPlainTextEdit* mmoInfo_ = nullptr;
  int logNumber_ = 0;
  bool versionModel_ = false;
};

}  // namespace tarq
