// T_frmCommandTest: the command console. Five pages of command text, typed as text or as
// hexadecimal byte values, sent once or repeatedly at an interval to the selected printer through
// the ESC port library, with an optional read after each send; what comes back is shown as
// hexadecimal text.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "tools/ConsolePort.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;

namespace tarq {

class T_frmCommandTest : public QDialog {
  Q_OBJECT
 public:
  explicit T_frmCommandTest(QWidget* parent = nullptr);
  ~T_frmCommandTest() override;

  // Replaces the current page with a file's contents (btnLoadFile after its file dialog).
  void LoadFile(const QString& path);
  // True while repeat sending runs (its thread has not ended yet).
  bool Repeating() const;
  int SentCount() const { return counter_; }
  // The key filters of the pages and the number fields.
  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void btnSendClick();
  void btnReadDataClick();
  void btnLoadFileClick();
  void btnClearCurTabClick();
  void btnClearAllTabClick();
  void DataTypeChanged();
  void chkRecycleClick();

 private:
  void BuildControls();
  void ApplyTexts();
  QPlainTextEdit* CurrentPage() const;
  bool OpenPort();
  void AppendReceived(const std::string& bytes);
  void ShowCounter();
  void RepeatEnded();
  void StopRepeat();
  std::string BusyText() const;

  QTabWidget* tabCommandPages_;
  QPlainTextEdit* pages_[5];
  QGroupBox* gpbDataType_;
  QRadioButton* rdoChar_;
  QRadioButton* rdoHex_;
  QCheckBox* chkRecycle_;
  QLineEdit* txtSleepTime_;
  QLabel* lblRecycleTimes_;
  QLabel* lblRecycleTerTime_;
  QCheckBox* chkSendAndRead_;
  QLineEdit* txtReadLen_;
  QLabel* lblReadDataLen_;
  QPushButton* btnSend_;
  QLabel* lblSendTip_;
  QPushButton* btnReadData_;
  QLabel* lblReadData_;
  QPlainTextEdit* txtReadData_;
  QPushButton* btnLoadFile_;
  QLineEdit* txtLoadFileName_;
  QPushButton* btnClearCurTab_;
  QPushButton* btnClearAllTab_;
  QPushButton* btnClose_;
  QTimer* timHintTip_;

  ConsolePort port_;
  RepeatSender repeat_;
  bool shown_ = false;
  bool stopCaption_ = false;  // btnSend shows the stop caption
  bool hexMode_ = true;       // the mode the pages are written in
  int counter_ = 0;
};

}  // namespace tarq
