// The font window (TfrmDLF): downloads a font file into the printer's flash with the threaded
// transfer, lists the stored fonts, deletes one or all of them and prints a test text in a
// stored font.
#pragma once

#include <memory>
#include <string>

#include "download/DownloadEngine.h"
#include "download/forms/DownloadFormKit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTreeWidget;

namespace tarq {

class TfrmDLF : public ThreadedDownloadDialog {
 public:
  explicit TfrmDLF(QWidget* parent = nullptr);

  // The browse step after the file dialog: the name rule, then the path is taken.
  void ChooseFile(const QString& path);
  // The command text of a test print of the selected font (empty without a selection).
  // The test print's command text; empty with *refusal set when the name or text cannot be sent.
  std::string TestPrintText(std::string* refusal) const;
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
  void DeleteClick(bool all);
  void ListClick();
  void TestFontClick();
  void ShowSpace(const FreeSpace& space);
  void ShowProgress(bool shown);

  bool shown_ = false;
  bool openingDone_ = false;
  int protocol_ = 1;
  std::string maxWidth_;
  std::string fileName_;
  long long remainingBytes_ = 0;

  QLabel* lblFontID_;
  QComboBox* cmbFontID_;
  QLabel* lblSelectFont_;
  QLineEdit* txtFilePath_F_;
  QPushButton* Button2_;
  QPushButton* btnDLFont_;
  QProgressBar* proDLFont_;
  QLabel* lblProgressInfo_F_;
  QLabel* Label1_;
  QLabel* Label2_;
  QLabel* lblSpace_Font_;
  QTreeWidget* lvFonts_;
  QPushButton* btnDeleteCurFont_;
  QPushButton* btnDeleteAllFont_;
  QLabel* lblTestTextF_;
  QTextEdit* rtTestText_;
  QLabel* lblPrintableWidth_;
  QLineEdit* txtPrintableWidth_;
  QLabel* lblMultiple1_;
  QLabel* lblPrintableHeight_;
  QLineEdit* txtPrintableHeigh_;
  QLabel* Label3_;
  QGroupBox* gpbLanguage_;
  QCheckBox* cbxLanguage_;
  QLabel* lblInternationalCharacter_;
  QComboBox* cmbInternationalCharacter_;
  QPushButton* btnTestFont_;
};

}  // namespace tarq
