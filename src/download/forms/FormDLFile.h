// The file window (TfrmDLFile, and its variant TfrmDLFile_M08): stores a picture in the
// printer's flash as the printer's 1-bit bitmap with the threaded transfer, shows the converted
// picture, and lists, prints and deletes the stored pictures. The variant differs only in
// printing: it sets the print start position first.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "download/DownloadEngine.h"
#include "download/PictureConversion.h"
#include "download/forms/DownloadFormKit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace tarq {

enum class FileFormVariant { Plain, M08 };

class TfrmDLFile : public ThreadedDownloadDialog {
 public:
  explicit TfrmDLFile(FileFormVariant variant = FileFormVariant::Plain, QWidget* parent = nullptr);

  // The browse step after the file dialog: the name rule, then the path is taken.
  void ChooseFile(const QString& path);
  // True once the opening exchange (free space, list) is over, whatever its outcome.
  bool OpeningDone() const { return openingDone_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void OnTransferProgress(int sentKilobytes, int totalKilobytes) override;
  void OnTransferFinished(const std::optional<std::vector<StoredFile>>& list,
                          const std::optional<FreeSpace>& space) override;
  void OnTransferFailed() override;
  void SetPrinterButtonsEnabled(bool enabled) override;

 private:
  void BuildControls();
  void ApplyTexts();
  void FormShow();
  void Browse();
  void DownloadClick();
  void PictureButtonClick(QPushButton* button);
  void ShowSpace(const FreeSpace& space);
  void ShowPreview(const MonoBitmap& bitmap);
  void ShowProgress(bool shown);

  FileFormVariant variant_;
  bool shown_ = false;
  bool openingDone_ = false;
  long long remainingBytes_ = 0;

  QGroupBox* gpbDLFiles_;
  QLabel* lblImageTimes_;
  QComboBox* cmbImageTimes_;
  QLabel* lblFT_File_;
  QComboBox* cmbFileType_;
  QLabel* Label3_;
  QComboBox* ComboBox1_;
  QLabel* lblFN_File_;
  QLineEdit* txtFilePath_;
  QPushButton* Button7_;
  QPushButton* btnDLFile_;
  QProgressBar* ProgressBar2_;
  QLabel* lblProgressInfo_F_;
  QLabel* Label1_;
  QLabel* Label2_;
  QLabel* lblSpace_File_;
  QLabel* lblPreview_;
  QLabel* lblImage_File_;
  QLabel* lblTemplate_File_;
  QLabel* lblAutoTmp_File_;
  QTreeWidget* lvFonts_;
  QTreeWidget* ListView1_;
  QListWidget* lsbAutoTmp_;
  QPushButton* btnGetAllImage_;
  QPushButton* btnPrintImage_;
  QPushButton* btnDelCurImage_;
  QPushButton* btnDelAllImage_;
  QLabel* lblPrintImagePosition_ = nullptr;
  QLineEdit* edtPrintImagePosition_ = nullptr;
};

}  // namespace tarq
