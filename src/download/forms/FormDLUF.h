// The user-font window (TfrmDLUF): downloads a user font for one of five double-byte encodings
// with the timer-driven transfer, one packet per tick of its 10 ms timer. Each tick's packet
// exchange runs on a worker thread and the tick re-arms the timer when it returns, so the window
// never waits on the printer; the form holds the port in a printer session for the transfer.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <thread>

#include "device/PrinterSession.h"
#include "download/DownloadEngine.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tarq {

// A user font of this size or more is refused (at most 3060 KB).
inline constexpr long long kUserFontSizeLimit = 3133441;

class TfrmDLUF : public QDialog {
 public:
  explicit TfrmDLUF(QWidget* parent = nullptr);
  ~TfrmDLUF() override;

  // The browse step after the file dialog: the size limit, then the path is taken.
  void ChooseFile(const QString& path);
  // True from the handshake until the last packet, a failure or a cancel.
  bool Sending() const { return sending_ || tickRunning_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape and the other ways a dialog ends: a running transfer is asked about first.
  void done(int result) override;

 private:
  void ApplyTexts();
  void Browse();
  void DownloadClick();
  void Tick();
  void TickDone(PacketOutcome outcome);
  void ShowProgress();
  // Stops the timer and cancels a packet on its way; the port closes once no packet is out.
  void StopTransfer();
  void WaitForTick();
  // Before the window goes: a running download is stopped only after the user said OK, and then
  // the window says the font in the printer is incomplete. False when it keeps running.
  bool StopBeforeClosing();

  QLabel* lblSelectFile_;
  QLineEdit* txtFileName_;
  QPushButton* Button2_;
  QLabel* lblFontID_;
  QComboBox* cmbFontID_;
  QPushButton* btnDownload_;
  QProgressBar* proDLFont_;
  QLabel* lblProgressInfo_;
  QPushButton* btnClose_;
  QTimer* timSend_;

  std::unique_ptr<PrinterSession> session_;
  std::unique_ptr<TransferState> state_;
  Pacing pacing_;
  std::thread tick_;
  bool tickRunning_ = false;
  bool sending_ = false;
};

}  // namespace tarq
