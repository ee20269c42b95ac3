// The update package window (TfrmGDL): shows what a chosen update package holds (its last
// section's header) and sends it to the printer with the firmware engine on a worker thread,
// with its progress in steps, the printer's status texts and a cancel that never freezes the
// window.
#pragma once

#include <string>

#include "download/FirmwareUpdate.h"
#include "download/forms/FirmwareFormKit.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tarq {

class TfrmGDL : public FirmwareRunDialog {
 public:
  explicit TfrmGDL(QWidget* parent = nullptr);
  ~TfrmGDL() override;

  // The browse step after the file dialog: the file is read and walked.
  void ChooseFile(const QString& path);

 protected:
  void OnStage(FirmwareObserver::Stage stage) override;
  void OnRunEnded(const FirmwareOutcome& outcome) override;

 private:
  void BuildControls();
  void ApplyTexts();
  void Browse();
  void DownloadClick();
  void ShowProgress(bool shown);
  void ShowSteps(int done, int total);

  std::string file_;
  PackageWalk walk_;
  bool walked_ = false;

  QGroupBox* gpbSelectFile_;
  QLabel* lblSelectFile_;
  QLineEdit* txtFileName_;
  QPushButton* Button2_;
  QTreeWidget* lvDetails_;
  QPushButton* btnDownload_;
  QProgressBar* proDL_;
  QLabel* lblProgressInfo_;
  QLabel* lblStage_;
  QPushButton* btnClose_;

};

}  // namespace tarq
