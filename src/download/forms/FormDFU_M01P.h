// The BIN firmware window (TfrmDFU_M01P): sends a firmware image in checksummed "ota" packets
// with the firmware engine on a worker thread (update mode, packet size, packets and their
// acknowledgements), with its progress in kilobytes and a cancel that never freezes the window.
#pragma once

#include <string>

#include "download/FirmwareUpdate.h"
#include "download/forms/FirmwareFormKit.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tarq {

class TfrmDFU_M01P : public FirmwareRunDialog {
 public:
  explicit TfrmDFU_M01P(QWidget* parent = nullptr);
  ~TfrmDFU_M01P() override;

  // The browse step after the file dialog (any file).
  void ChooseFile(const QString& path);

 protected:
  void OnRunEnded(const FirmwareOutcome& outcome) override;

 private:
  void BuildControls();
  void ApplyTexts();
  void Browse();
  void DownloadClick();
  void ShowProgress(bool shown);
  void ShowKilobytes(int done, int total);

  QLabel* lblSelectFile_;
  QLineEdit* txtFileName_;
  QPushButton* Button2_;
  QPushButton* btnDownload_;
  QProgressBar* proDL_;
  QLabel* lblProgressInfo_;
  QLabel* lblStage_;
  QPushButton* btnClose_;

};

}  // namespace tarq
