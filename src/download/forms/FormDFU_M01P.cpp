/*
 * The window that sends one binary firmware file to the printer. The file is picked with a file
 * dialog and read whole into memory when Download is pressed. Its bytes and the bin update options
 * go to RunBinUpdate on the run's worker thread. Progress reports drive the bar and the kilobyte
 * line, stages show on the stage line, and the end of the run restores the button and the browse
 * control. The download button doubles as the cancel button, and its caption tells which action a
 * press means.
 */
#include "download/forms/FormDFU_M01P.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>

#include "core/MessageBoxes.h"
#include "core/TextFile.h"
#include "download/forms/DownloadFormKit.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// Sets the object name and returns the same pointer, so a control is created and named in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

TfrmDFU_M01P::TfrmDFU_M01P(QWidget* parent) : FirmwareRunDialog(parent) {
  setObjectName("TfrmDFU_M01P");
  setModal(true);
  BuildControls();
  ApplyTexts();
  // Controls are built before WireRun, since the stage line it keeps must already exist.
  WireRun(lblStage_);
  run_.onProgress = [this](const FirmwareProgress& progress) {
    // The maximum is reset from every report, so the bar follows whatever total the run reports.
    proDL_->setMaximum(progress.total);
    proDL_->setValue(progress.done);
    ShowKilobytes(progress.doneKilobytes, progress.totalKilobytes);
  };
}

TfrmDFU_M01P::~TfrmDFU_M01P() = default;

void TfrmDFU_M01P::BuildControls() {
  auto* grid = new QGridLayout(this);
  int row = 0;
  lblSelectFile_ = Named(new QLabel(this), "lblSelectFile");
  txtFileName_ = Named(new QLineEdit(this), "txtFileName");
  txtFileName_->setReadOnly(true);
  txtFileName_->setMinimumWidth(320);
  Button2_ = Named(new QPushButton("...", this), "Button2");
  grid->addWidget(lblSelectFile_, row, 0);
  grid->addWidget(txtFileName_, row, 1);
  // The column is passed as row++ so the row advances after the last widget of that row.
  grid->addWidget(Button2_, row++, 2);
  btnDownload_ = Named(new QPushButton(this), "btnDownload");
  grid->addWidget(btnDownload_, row++, 1, 1, 2, Qt::AlignRight);
  proDL_ = Named(new QProgressBar(this), "proDL");
  proDL_->setTextVisible(false);
  grid->addWidget(proDL_, row++, 0, 1, 3);
  lblProgressInfo_ = Named(new QLabel(this), "lblProgressInfo");
  grid->addWidget(lblProgressInfo_, row++, 0, 1, 3);
  lblStage_ = Named(new QLabel(this), "lblStage");
  lblStage_->setWordWrap(true);
  grid->addWidget(lblStage_, row++, 0, 1, 3);
  btnClose_ = Named(new QPushButton(this), "btnClose");
  grid->addWidget(btnClose_, row++, 1, 1, 2, Qt::AlignRight);
  // The progress bar, kilobyte line and stage line stay hidden until a download starts.
  ShowProgress(false);

  connect(Button2_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(btnDownload_, &QPushButton::clicked, this, [this] { DownloadClick(); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmDFU_M01P::ApplyTexts() {
  setWindowTitle(DlQ("FormDFU_M01P_Caption"));
  lblSelectFile_->setText(DlQ("FormDFU_M01P_lblSelectFile"));
  btnDownload_->setText(DlQ("FormDownloadFont_btnDownload"));
  btnClose_->setText(DlQ("_Close"));
  ApplyLanguageFont(this);
}

void TfrmDFU_M01P::ShowProgress(bool shown) {
  proDL_->setVisible(shown);
  lblProgressInfo_->setVisible(shown);
  lblStage_->setVisible(shown);
}

void TfrmDFU_M01P::ShowKilobytes(int done, int total) {
  // "{1}" becomes the total at every occurrence and "{2}" the sent amount at its first: with done
  // 3 and total 10, "{2} / {1} KB" reads "3 / 10 KB".
  std::string text = DlTextWith("FormDownloadFont_lblProgressInfo", "{1}", std::to_string(total));
  const auto at = text.find("{2}");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(done));
  lblProgressInfo_->setText(Q(text));
}

void TfrmDFU_M01P::Browse() {
  const QString path = QFileDialog::getOpenFileName(this);
  if (!path.isEmpty()) ChooseFile(path);
}

void TfrmDFU_M01P::ChooseFile(const QString& path) {
  // A path picked while a run is going is ignored, so the shown file stays the one being sent.
  if (!run_.Running()) txtFileName_->setText(path);
}

void TfrmDFU_M01P::DownloadClick() {
  // The caption tells the state: the cancel caption means a press cancels, or after a failure only
  // restores the caption, and nothing new starts.
  if (btnDownload_->text() == DlQ("FormDownloadFont_btnDownload1")) {
    // Cancel, or after a failure only the caption goes back.
    run_.Cancel();
    btnDownload_->setText(DlQ("FormDownloadFont_btnDownload"));
    return;
  }
  // Covers a cancelled run that has not finished yet.
  if (run_.Running()) return;
  const std::string path = S(txtFileName_->text());
  std::error_code error;
  // The error_code overload makes a failing check read as false instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
    ErrorBox(DlText("_Err_FileNotExist"));
    return;
  }
  auto bytes = ReadFileBytes(path);
  if (!bytes) {
    ErrorBox(DlText("_Err_FileNotExist"));
    return;
  }
  BinUpdateOptions options;
  options.enterByKeyword = SelectedModelInCatalog("FTN_Dfu_Head_BinType1");
  options.timing = FirmwareTimingsOfWindows().bin;
  // Rounds up: 1025 bytes give (1025 + 1023) / 1024 = 2, and an empty file gives 0.
  const int totalKilobytes = static_cast<int>((bytes->size() + 1023) / 1024);
  // The bar shows empty until the first progress report sets the real total.
  proDL_->setMaximum(1);
  proDL_->setValue(0);
  ShowKilobytes(0, totalKilobytes);
  lblStage_->clear();
  ShowProgress(true);
  btnDownload_->setText(DlQ("FormDownloadFont_btnDownload1"));
  // Browsing stays off for the whole run; OnRunEnded turns it back on.
  Button2_->setEnabled(false);
  run_.Start([file = std::move(*bytes), options](FirmwareObserver& observer,
                                                  const std::atomic<bool>& cancel) {
    return RunBinUpdate(file, options, observer, cancel);
  });
}

void TfrmDFU_M01P::OnRunEnded(const FirmwareOutcome& outcome) {
  // Browsing comes back after every outcome; ShowRunEnd decides the button caption.
  Button2_->setEnabled(true);
  ShowRunEnd(outcome, btnDownload_, "FormDownloadFont_btnDownload", DlText("_DownloadSuccess"));
}

}  // namespace tarq
