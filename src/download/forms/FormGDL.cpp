/*
 * Sends a chosen update package with the firmware run and shows what it holds. ChooseFile reads
 * and walks the file, keeping the bytes in file_ and the result in walk_. It sets walked_ only
 * when the walk reports no error, and walked_ is what enables the download button. DownloadClick
 * starts run_ with copies of file_ and walk_ and the package timing, and ChooseFile is refused
 * while run_ is running. Progress arrives through onProgress as steps done of a total, the
 * WaitingForResult stage disables the button, and OnRunEnded re-enables the controls and reports
 * the outcome.
 */
#include "download/forms/FormGDL.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/MessageBoxes.h"
#include "core/TextFile.h"
#include "download/forms/DownloadFormKit.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// Sets the Qt object name and returns the widget, so controls are built and named in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Why a walked file cannot be sent: the section it breaks at, or no section at all.
std::string WalkErrorText(const PackageWalk& walk) {
  // A negative failedSection means there is no section to blame; otherwise the number shown is
  // 1-based, so failedSection 2 reads as section 3.
  if (walk.failedSection < 0) return DlText("FormGDL_ErrPackageEmpty");
  const std::string section =
      DlTextWith("FormGDL_Section", "{0}", std::to_string(walk.failedSection + 1));
  return DlTextWith("FormGDL_ErrPackage", "{0}", section);
}

}  // namespace

TfrmGDL::TfrmGDL(QWidget* parent) : FirmwareRunDialog(parent) {
  setObjectName("TfrmGDL");
  setModal(true);
  BuildControls();
  ApplyTexts();
  // The stage label is handed to WireRun, and step counts from the run go to ShowSteps through
  // onProgress.
  WireRun(lblStage_);
  run_.onProgress = [this](const FirmwareProgress& progress) {
    ShowSteps(progress.done, progress.total);
  };
}

void TfrmGDL::OnStage(FirmwareObserver::Stage stage) {
  if (stage == FirmwareObserver::Stage::WaitingForResult) {
    // Every step is out: the button shows its download text again while the printer checks
    // the package, and waits for the result before it takes a new download.
    btnDownload_->setText(DlQ("FormDownloadFile_TSPL_btnDownload"));
    // The button stays off while the printer checks the package, so a second download cannot start
    // before the outcome.
    btnDownload_->setEnabled(false);
  }
}

TfrmGDL::~TfrmGDL() = default;

void TfrmGDL::BuildControls() {
  auto* column = new QVBoxLayout(this);
  gpbSelectFile_ = Named(new QGroupBox(this), "gpbSelectFile");
  auto* grid = new QGridLayout(gpbSelectFile_);
  lblSelectFile_ = Named(new QLabel(gpbSelectFile_), "lblSelectFile");
  txtFileName_ = Named(new QLineEdit(gpbSelectFile_), "txtFileName");
  txtFileName_->setReadOnly(true);
  txtFileName_->setMinimumWidth(320);
  Button2_ = Named(new QPushButton("...", gpbSelectFile_), "Button2");
  grid->addWidget(lblSelectFile_, 0, 0);
  grid->addWidget(txtFileName_, 0, 1);
  grid->addWidget(Button2_, 0, 2);
  lvDetails_ = Named(new QTreeWidget(gpbSelectFile_), "lvDetails");
  lvDetails_->setColumnCount(4);
  lvDetails_->setRootIsDecorated(false);
  lvDetails_->setMaximumHeight(80);
  grid->addWidget(lvDetails_, 1, 0, 1, 3);
  column->addWidget(gpbSelectFile_);

  btnDownload_ = Named(new QPushButton(this), "btnDownload");
  btnDownload_->setEnabled(false);  // until a package that can be sent is chosen
  column->addWidget(btnDownload_, 0, Qt::AlignRight);
  proDL_ = Named(new QProgressBar(this), "proDL");
  proDL_->setTextVisible(false);
  column->addWidget(proDL_);
  lblProgressInfo_ = Named(new QLabel(this), "lblProgressInfo");
  column->addWidget(lblProgressInfo_);
  lblStage_ = Named(new QLabel(this), "lblStage");
  lblStage_->setWordWrap(true);
  column->addWidget(lblStage_);
  btnClose_ = Named(new QPushButton(this), "btnClose");
  column->addWidget(btnClose_, 0, Qt::AlignRight);
  // The progress bar, counts and stage text are hidden until a download starts.
  ShowProgress(false);

  connect(Button2_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(btnDownload_, &QPushButton::clicked, this, [this] { DownloadClick(); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { close(); });
}

void TfrmGDL::ApplyTexts() {
  setWindowTitle(DlQ("FormDownloadFile_TSPL_Cpation"));
  gpbSelectFile_->setTitle(DlQ("FormGDL_gpbSelectFile"));
  lblSelectFile_->setText(DlQ("FormDownloadFile_TSPL_lblImagesList"));
  lvDetails_->setHeaderLabels({DlQ("FormGDL_lvDetails_Col1"), DlQ("FormGDL_lvDetails_Col2"),
                               DlQ("FormGDL_lvDetails_Col3"), DlQ("FormGDL_lvDetails_Col4")});
  btnDownload_->setText(DlQ("FormDownloadFile_TSPL_btnDownload"));
  btnClose_->setText(DlQ("_Close"));
  ApplyLanguageFont(this);
}

void TfrmGDL::ShowProgress(bool shown) {
  proDL_->setVisible(shown);
  lblProgressInfo_->setVisible(shown);
  lblStage_->setVisible(shown);
}

void TfrmGDL::ShowSteps(int done, int total) {
  proDL_->setMaximum(total);
  proDL_->setValue(done);
  // {1} is the total step count and {2} the steps done; 3 of 10 fills in 10 and 3.
  std::string text = DlTextWith("FormGDL_lblProgressInfo", "{1}", std::to_string(total));
  const auto at = text.find("{2}");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(done));
  lblProgressInfo_->setText(Q(text));
}

void TfrmGDL::Browse() {
  const QString path = QFileDialog::getOpenFileName(this);
  if (!path.isEmpty()) ChooseFile(path);
}

void TfrmGDL::ChooseFile(const QString& path) {
  // Refused during a run, so the field and details keep showing the package being sent.
  if (run_.Running()) return;
  txtFileName_->setText(path);
  lvDetails_->clear();
  // Cleared before the read, so a failed read or a bad walk leaves the download button off.
  walked_ = false;
  btnDownload_->setEnabled(false);
  auto bytes = ReadFileBytes(S(path));
  if (!bytes) {
    ErrorBox(DlText("_Err_FileNotExist"));
    return;
  }
  file_ = std::move(*bytes);
  walk_ = WalkUpdatePackage(file_);
  // Details are shown even for a failed walk, as long as it found at least one section.
  if (!walk_.sections.empty()) {
    // The details show the header of the package's last section.
    const PackageSection& last = walk_.sections.back();
    auto* row = new QTreeWidgetItem(lvDetails_);
    row->setText(0, QString::fromLatin1(last.name.data(), static_cast<int>(last.name.size())));
    row->setText(1, QString::number(last.length));
    row->setText(2,
                 QString::fromLatin1(last.version.data(), static_cast<int>(last.version.size())));
    row->setText(3, QString::number(last.type));
  }
  if (walk_.error) {
    // Said now, before anything goes to the printer; the download stays off.
    ErrorBox(WalkErrorText(walk_));
    return;
  }
  walked_ = true;
  btnDownload_->setEnabled(true);
}

void TfrmGDL::DownloadClick() {
  if (btnDownload_->text() == DlQ("FormDownloadFile_TSPL_btnDownload1")) {
    // Cancel, or after a failure only the caption goes back.
    run_.Cancel();
    btnDownload_->setText(DlQ("FormDownloadFile_TSPL_btnDownload"));
    return;
  }
  // A press during a run, or with no cleanly walked package, does nothing.
  if (run_.Running() || !walked_) return;
  const std::string path = S(txtFileName_->text());
  std::error_code error;
  // The path is checked again at press time in case the file went away; the error_code overload
  // reports a filesystem error as false instead of throwing.
  if (path.empty() || !std::filesystem::exists(path, error)) {
    ErrorBox(DlText("_Err_FileNotExist"));
    return;
  }
  ShowProgress(true);
  ShowSteps(0, walk_.Steps());
  lblStage_->clear();
  btnDownload_->setText(DlQ("FormDownloadFile_TSPL_btnDownload1"));
  Button2_->setEnabled(false);
  const PackageUpdateTiming timing = FirmwareTimingsOfWindows().package;
  // The worker gets its own copies of the bytes and the walk, plus the cancel flag the run sets.
  run_.Start([file = file_, walk = walk_, timing](FirmwareObserver& observer,
                                                   const std::atomic<bool>& cancel) {
    return RunPackageUpdate(file, walk, timing, observer, cancel);
  });
}

void TfrmGDL::OnRunEnded(const FirmwareOutcome& outcome) {
  Button2_->setEnabled(true);
  // The download is enabled again only if the current file walked without error.
  btnDownload_->setEnabled(walked_);
  std::string success = DlText("_DownloadSuccess");
  // Models listed under UpdateRestart get the restart note appended to the success text.
  if (SelectedModelInCatalog("UpdateRestart")) success += "\r\n" + DlText("msgRP");
  ShowRunEnd(outcome, btnDownload_, "FormDownloadFile_TSPL_btnDownload", success);
}

}  // namespace tarq
