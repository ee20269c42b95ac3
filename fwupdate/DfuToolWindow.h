// The update tool's window: lists the printers in update (DFU) mode, asks for the firmware file
// and writes it with dfu-util, showing its progress and the result in plain words.
//
// dfu-util runs as a child process (QProcess); the window only reacts to its output and its end,
// so it never blocks. The program is `dfu-util` from PATH, or the one the environment variable
// TARQ_DFU_UTIL names. Cancel asks dfu-util to stop (SIGTERM) and kills it when it has not
// stopped after a grace time.
//
// Object names of the controls: deviceList, refreshButton, fileEdit, browseButton, updateButton,
// cancelButton, closeButton, progressBar, statusLabel, detailsBox.
#pragma once

#include <QProcess>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>

#include "fwupdate/DfuOutput.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tarq::fwupdate {

// The dfu-util program the tool runs: TARQ_DFU_UTIL when set, else "dfu-util" from PATH.
QString DfuUtilProgram();

class DfuToolWindow : public QWidget {
  Q_OBJECT
 public:
  // Asks for the firmware file, starting in the given folder; empty when the user cancels.
  using FileChooser = std::function<QString(QWidget* parent, const QString& startFolder)>;

  explicit DfuToolWindow(QWidget* parent = nullptr);
  ~DfuToolWindow() override;

  // Replaces the file dialog (tests).
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  // How long Cancel waits for dfu-util to stop before it kills it.
  void SetKillGrace(std::chrono::milliseconds grace) { killGrace_ = grace; }

  // Lists the printers in update mode again (the Refresh button; the window does it on start).
  void Refresh();
  bool Busy() const { return process_ != nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Run { List, Download };

  void ChooseFile();
  void StartUpdate();
  void CancelRun();
  void Start(Run run, const QStringList& arguments);
  void OnOutput();
  void OnFinished(int exitCode, QProcess::ExitStatus status);
  void OnError(QProcess::ProcessError error);
  void FinishList(const QString& output);
  void FinishDownload(DfuOutcome outcome);
  void EndRun();
  void ShowResult(const QString& text, bool good, const QStringList& details = {});
  void UpdateButtons();

  QListWidget* deviceList_;
  QPushButton* refreshButton_;
  QLineEdit* fileEdit_;
  QPushButton* browseButton_;
  QPushButton* updateButton_;
  QPushButton* cancelButton_;
  QPushButton* closeButton_;
  QProgressBar* progressBar_;
  QLabel* statusLabel_;
  QLabel* detailsLabel_;
  QPlainTextEdit* detailsBox_;
  QTimer* killTimer_;

  FileChooser chooser_;
  std::chrono::milliseconds killGrace_{3000};
  QList<DfuDevice> devices_;
  QProcess* process_ = nullptr;
  Run run_ = Run::List;
  OutputReader output_;
  bool cancelled_ = false;
};

}  // namespace tarq::fwupdate
