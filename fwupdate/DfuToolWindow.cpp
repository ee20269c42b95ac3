// The update tool's window: device list, file choice, the dfu-util run and its result.
#include "fwupdate/DfuToolWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "fwupdate/ToolTexts.h"

namespace tarq::fwupdate {

namespace {

// Number of trailing output lines shown in the details box; LastLines drops blank lines at the end
// before taking them.
constexpr int kDetailLines = 15;

// Every caption in text:: is UTF-8, so each one goes through this before reaching a widget.
QString T(const char* text) { return QString::fromUtf8(text); }

// The tool's own settings (the last firmware folder).
QSettings ToolSettings() { return QSettings(QStringLiteral("Tarq"), QStringLiteral("Dfu Update Tool")); }
// ChooseFile stores the folder of the last chosen file under this key and reads it back as the
// dialog's start folder, falling back to the home folder.
const QString kLastFolderKey = QStringLiteral("lastFirmwareFolder");

// The default for chooser_; an empty string means the user cancelled, and ChooseFile then changes
// nothing.
QString DialogChooser(QWidget* parent, const QString& startFolder) {
  return QFileDialog::getOpenFileName(parent, T(text::kFileDialogTitle), startFolder,
                                      T(text::kFileDialogFilter));
}

// Each button gets an object name as well as a caption, so it can be looked up by name.
QPushButton* Button(const char* caption, const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(T(caption), parent);
  button->setObjectName(QString::fromLatin1(objectName));
  return button;
}

}  // namespace

// A non-empty TARQ_DFU_UTIL names the program to run; otherwise QProcess looks for "dfu-util" on
// the search path.
QString DfuUtilProgram() {
  const QString named = qEnvironmentVariable("TARQ_DFU_UTIL");
  return named.isEmpty() ? QStringLiteral("dfu-util") : named;
}

DfuToolWindow::DfuToolWindow(QWidget* parent) : QWidget(parent), chooser_(DialogChooser) {
  setWindowTitle(T(text::kWindowTitle));

  auto* intro = new QLabel(T(text::kIntro), this);
  intro->setWordWrap(true);

  deviceList_ = new QListWidget(this);
  deviceList_->setObjectName(QStringLiteral("deviceList"));
  deviceList_->setSelectionMode(QAbstractItemView::SingleSelection);
  deviceList_->setMinimumHeight(70);
  refreshButton_ = Button(text::kRefresh, "refreshButton", this);
  auto* devicesLabel = new QLabel(T(text::kDevicesLabel), this);
  devicesLabel->setBuddy(deviceList_);

  fileEdit_ = new QLineEdit(this);
  fileEdit_->setObjectName(QStringLiteral("fileEdit"));
  fileEdit_->setReadOnly(true);
  browseButton_ = Button(text::kBrowse, "browseButton", this);
  auto* fileLabel = new QLabel(T(text::kFileLabel), this);
  fileLabel->setBuddy(fileEdit_);

  progressBar_ = new QProgressBar(this);
  progressBar_->setObjectName(QStringLiteral("progressBar"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  // Shows the value followed by a space and a percent sign, for example "45 %".
  progressBar_->setFormat(QStringLiteral("%p %"));

  statusLabel_ = new QLabel(this);
  statusLabel_->setObjectName(QStringLiteral("statusLabel"));
  statusLabel_->setWordWrap(true);
  // Three lines of height are reserved, so a message that wraps does not push the rest of the
  // window around.
  statusLabel_->setMinimumHeight(statusLabel_->fontMetrics().lineSpacing() * 3);
  statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  statusLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  detailsLabel_ = new QLabel(T(text::kDetailsLabel), this);
  detailsBox_ = new QPlainTextEdit(this);
  detailsBox_->setObjectName(QStringLiteral("detailsBox"));
  detailsBox_->setReadOnly(true);
  detailsBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
  detailsBox_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Both stay hidden until ShowResult is given detail lines.
  detailsLabel_->hide();
  detailsBox_->hide();

  updateButton_ = Button(text::kUpdate, "updateButton", this);
  updateButton_->setDefault(true);
  cancelButton_ = Button(text::kCancel, "cancelButton", this);
  closeButton_ = Button(text::kClose, "closeButton", this);

  auto* deviceRow = new QHBoxLayout;
  deviceRow->addWidget(deviceList_, 1);
  auto* deviceButtons = new QVBoxLayout;
  deviceButtons->addWidget(refreshButton_);
  deviceButtons->addStretch(1);
  deviceRow->addLayout(deviceButtons);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(fileEdit_, 1);
  fileRow->addWidget(browseButton_);

  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch(1);
  buttonRow->addWidget(updateButton_);
  buttonRow->addWidget(cancelButton_);
  buttonRow->addWidget(closeButton_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addSpacing(6);
  layout->addWidget(devicesLabel);
  layout->addLayout(deviceRow);
  layout->addWidget(fileLabel);
  layout->addLayout(fileRow);
  layout->addSpacing(6);
  layout->addWidget(progressBar_);
  layout->addWidget(statusLabel_);
  layout->addWidget(detailsLabel_);
  layout->addWidget(detailsBox_, 1);
  layout->addStretch(0);
  layout->addLayout(buttonRow);
  resize(560, 380);

  // CancelRun arms this after terminate(); if dfu-util is still running when killGrace_ runs out,
  // it is killed. EndRun stops it, so a pending timeout cannot kill a later run's process.
  killTimer_ = new QTimer(this);
  killTimer_->setSingleShot(true);
  connect(killTimer_, &QTimer::timeout, this, [this] {
    if (process_ != nullptr) process_->kill();
  });

  connect(refreshButton_, &QPushButton::clicked, this, &DfuToolWindow::Refresh);
  connect(browseButton_, &QPushButton::clicked, this, &DfuToolWindow::ChooseFile);
  connect(updateButton_, &QPushButton::clicked, this, &DfuToolWindow::StartUpdate);
  connect(cancelButton_, &QPushButton::clicked, this, &DfuToolWindow::CancelRun);
  connect(closeButton_, &QPushButton::clicked, this, &QWidget::close);
  // A change of selection only re-checks which buttons are enabled.
  connect(deviceList_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });

  // The window opens with a list run already going.
  Refresh();
}

DfuToolWindow::~DfuToolWindow() {
  // Stop dfu-util before the window's parts go: its last signals must not reach them.
  if (process_ != nullptr) {
    // Disconnecting first keeps the finished() signal caused by the kill from calling OnFinished
    // on a window being torn down. The wait is capped at two seconds.
    process_->disconnect(this);
    process_->kill();
    process_->waitForFinished(2000);
  }
}

void DfuToolWindow::Refresh() {
  // There is a single process_, so nothing starts while a run is going.
  if (Busy()) return;
  // The list widget and devices_ are cleared together; FinishList refills both in the same order,
  // so row i is devices_[i].
  deviceList_->clear();
  devices_.clear();
  ShowResult(T(text::kSearching), true);
  Start(Run::List, {QStringLiteral("-l")});
}

void DfuToolWindow::ChooseFile() {
  QSettings settings = ToolSettings();
  const QString startFolder = settings.value(kLastFolderKey, QDir::homePath()).toString();
  const QString file = chooser_(this, startFolder);
  if (file.isEmpty()) return;
  fileEdit_->setText(file);
  settings.setValue(kLastFolderKey, QFileInfo(file).absolutePath());
}

void DfuToolWindow::StartUpdate() {
  const int row = deviceList_->currentRow();
  if (Busy() || row < 0 || row >= devices_.size()) return;
  // With no file chosen yet, the dialog opens; if it is cancelled the text stays empty and the
  // next check returns.
  if (fileEdit_->text().isEmpty()) ChooseFile();
  const QString file = fileEdit_->text();
  if (file.isEmpty()) return;
  // An unreadable file is reported without running dfu-util at all.
  if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable()) {
    ShowResult(T(text::kFileUnreadable), false);
    return;
  }
  const DfuDevice& device = devices_[row];
  // Always alternate setting 0 of the selected vendor:product.
  QStringList arguments{QStringLiteral("-d"), device.Id(), QStringLiteral("-a"), QStringLiteral("0")};
  // Two printers of one model in update mode at once: the USB port path tells dfu-util which.
  const auto sameId = std::count_if(devices_.begin(), devices_.end(),
                                    [&](const DfuDevice& d) { return d.Id() == device.Id(); });
  // The count includes the selected entry itself. For example, two entries fa57:df01 on paths 1-2
  // and 1-3 give 2, so "-p 1-3" is added when the second is selected.
  if (sameId > 1 && !device.path.isEmpty()) arguments << QStringLiteral("-p") << device.path;
  // -D downloads the file to the device; -R asks for a reset afterwards.
  arguments << QStringLiteral("-D") << file << QStringLiteral("-R");
  progressBar_->setValue(0);
  ShowResult(T(text::kStarting), true);
  Start(Run::Download, arguments);
}

void DfuToolWindow::CancelRun() {
  // A second click is ignored: the stop is already asked for and the kill timer is running.
  if (process_ == nullptr || cancelled_) return;
  cancelled_ = true;
  ShowResult(T(text::kStopping), true);
  // The process is asked to stop first; the kill timer forces it if it is still running after
  // killGrace_.
  process_->terminate();
  killTimer_->start(killGrace_);
}

void DfuToolWindow::Start(Run run, const QStringList& arguments) {
  run_ = run;
  // A fresh reader per run, so lines from the previous run cannot affect this run's outcome.
  output_ = OutputReader{};
  cancelled_ = false;
  process_ = new QProcess(this);
  process_->setProgram(DfuUtilProgram());
  process_->setArguments(arguments);
  // dfu-util's error lines reach the same reader as its normal output, and OutcomeOf searches
  // them.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  connect(process_, &QProcess::readyReadStandardOutput, this, &DfuToolWindow::OnOutput);
  connect(process_, &QProcess::finished, this, &DfuToolWindow::OnFinished);
  connect(process_, &QProcess::errorOccurred, this, &DfuToolWindow::OnError);
  UpdateButtons();
  // A program that cannot be found may fail inside start(): OnError ends the run then, so
  // nothing may use process_ after this line.
  process_->start();
}

void DfuToolWindow::OnOutput() {
  // After EndRun, process_ is null and output arriving late is dropped.
  if (process_ == nullptr) return;
  const auto progress = output_.Feed(process_->readAllStandardOutput());
  // Progress is shown only for an update run that is not being cancelled. A list run's output is
  // only collected, and after a cancel the status keeps its stopping message.
  if (!progress || run_ != Run::Download || cancelled_) return;
  progressBar_->setValue(progress->percent);
  // Only the Erase phase shows the erasing text; any other phase shows writing.
  const bool erasing = progress->phase.compare(QStringLiteral("Erase"), Qt::CaseInsensitive) == 0;
  ShowResult(T(erasing ? text::kErasing : text::kWriting).arg(progress->percent), true);
}

void DfuToolWindow::OnFinished(int exitCode, QProcess::ExitStatus status) {
  if (process_ == nullptr) return;
  // Reads whatever output is still buffered, so the last lines and error messages are included in
  // Lines().
  OnOutput();
  const bool normal = status == QProcess::NormalExit;
  const QStringList lines = output_.Lines();
  // When a list run fails with a recognised reason (for example LIBUSB_ERROR_ACCESS gives
  // PermissionDenied), FinishDownload shows that reason's message. Only a plain failure shows the
  // list-failed text. Success never gets there because the clean exit is taken first.
  if (run_ == Run::List) {
    if (cancelled_) {
      ShowResult(QString(), true);
    } else if (normal && exitCode == 0) {
      FinishList(output_.Text());
    } else if (const DfuOutcome outcome = OutcomeOf(normal, exitCode, lines);
               outcome == DfuOutcome::Failed) {
      ShowResult(T(text::kListFailed), false, output_.LastLines(kDetailLines));
    } else {
      FinishDownload(outcome);
    }
  } else {
    // A cancelled update is passed as Failed, but FinishDownload checks cancelled_ first and
    // reports it as cancelled.
    FinishDownload(cancelled_ ? DfuOutcome::Failed : OutcomeOf(normal, exitCode, lines));
  }
  // EndRun comes last, after every use of output_ and run_.
  EndRun();
}

void DfuToolWindow::OnError(QProcess::ProcessError error) {
  // A crash or a kill also ends in finished(); only a program that never ran ends here.
  if (process_ == nullptr || error != QProcess::FailedToStart) return;
  ShowResult(T(text::kMissing), false);
  EndRun();
}

void DfuToolWindow::FinishList(const QString& output) {
  // Items are added in the same order as devices_, which StartUpdate relies on when it indexes by
  // row.
  devices_ = PrintersInList(output);
  for (const DfuDevice& device : devices_) {
    // An empty serial or path shows as "-" in the entry.
    const QString serial = device.serial.isEmpty() ? QStringLiteral("-") : device.serial;
    const QString path = device.path.isEmpty() ? QStringLiteral("-") : device.path;
    deviceList_->addItem(T(text::kDeviceEntry).arg(device.Id(), serial, path));
  }
  if (!devices_.isEmpty()) {
    deviceList_->setCurrentRow(0);
    ShowResult(T(text::kFound), true);
  } else if (ListShowsPermissionProblem(output)) {
    ShowResult(T(text::kPermissionDenied), false, output_.LastLines(kDetailLines));
  } else {
    ShowResult(T(text::kNoDevice), false);
  }
}

void DfuToolWindow::FinishDownload(DfuOutcome outcome) {
  // A cancel takes precedence over whatever outcome the run produced.
  if (cancelled_) {
    ShowResult(T(text::kCancelled), false);
    return;
  }
  const QStringList details = output_.LastLines(kDetailLines);
  switch (outcome) {
    case DfuOutcome::Success:
      // The last progress shown may be below 100, so the bar is filled on success.
      progressBar_->setValue(100);
      ShowResult(T(text::kSuccess), true);
      break;
    case DfuOutcome::NoDevice:
      ShowResult(T(text::kNoDevice), false, details);
      break;
    case DfuOutcome::PermissionDenied:
      ShowResult(T(text::kPermissionDenied), false, details);
      break;
    case DfuOutcome::FileUnreadable:
      ShowResult(T(text::kFileUnreadable), false, details);
      break;
    case DfuOutcome::Failed:
      ShowResult(T(text::kFailed), false, details);
      break;
  }
}

void DfuToolWindow::EndRun() {
  killTimer_->stop();
  // Late signals from the process that is awaiting deletion must not re-enter the handlers.
  process_->disconnect(this);
  process_->deleteLater();
  process_ = nullptr;
  UpdateButtons();
}

void DfuToolWindow::ShowResult(const QString& message, bool good, const QStringList& details) {
  statusLabel_->setText(message);
  // An empty style sheet clears the red used for failures.
  statusLabel_->setStyleSheet(good ? QString() : QStringLiteral("color: #a01010;"));
  detailsBox_->setPlainText(details.join(QLatin1Char('\n')));
  // A call without details also hides details left over from an earlier result.
  detailsLabel_->setVisible(!details.isEmpty());
  detailsBox_->setVisible(!details.isEmpty());
}

void DfuToolWindow::UpdateButtons() {
  const bool busy = Busy();
  const int row = deviceList_->currentRow();
  deviceList_->setEnabled(!busy);
  refreshButton_->setEnabled(!busy);
  browseButton_->setEnabled(!busy);
  // Update needs an idle window and a selected row that exists in devices_.
  updateButton_->setEnabled(!busy && row >= 0 && row < devices_.size());
  cancelButton_->setEnabled(busy);
}

void DfuToolWindow::closeEvent(QCloseEvent* event) {
  // Stopping dfu-util mid-write leaves the printer without working firmware until the next
  // update: the window stays until the write ends or is cancelled on purpose.
  if (Busy() && run_ == Run::Download) {
    event->ignore();
    if (!cancelled_) ShowResult(T(text::kCloseWhileWriting), false);
    return;
  }
  // A running list run is cancelled and the window closes; if dfu-util is still running later, the
  // destructor kills it.
  if (Busy()) CancelRun();
  event->accept();
}

}  // namespace tarq::fwupdate
