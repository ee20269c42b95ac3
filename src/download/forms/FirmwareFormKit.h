// What the firmware windows share: a firmware run on a worker thread whose reports reach the
// window on its own thread, the line that says what a run waits for, the model's catalog lists
// and the waits of the runs (the prescribed ones; tests of the windows may shorten them).
#pragma once

#include <QDialog>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "download/FirmwareUpdate.h"

class QLabel;
class QPushButton;

namespace tarq {

// The waits the firmware windows give their runs.
struct FirmwareWindowTimings {
  BinUpdateTiming bin;
  PackageUpdateTiming package;
};
// Prescribed by default; a test may shorten them for the windows it opens.
FirmwareWindowTimings& FirmwareTimingsOfWindows();

// The busy line of a stage: what the run is doing or waiting for.
std::string FirmwareStageText(FirmwareObserver::Stage stage);

// Whether the selected printer's base name is in a "ParameterSet" list of the catalog.
bool SelectedModelInCatalog(std::string_view key);

// One firmware run (RunBinUpdate or RunPackageUpdate) on a worker thread. The run's reports and
// its end are posted to the window, so the handlers run on the window thread. The worker never
// shows a box nor waits for the window, so waiting for it from the window thread is safe.
class FirmwareRun {
 public:
  using Work =
      std::function<FirmwareOutcome(FirmwareObserver& observer, const std::atomic<bool>& cancel)>;

  explicit FirmwareRun(QObject* window);
  // Cancels a run still going and waits for its thread; its reports still on their way are
  // dropped.
  ~FirmwareRun();
  FirmwareRun(const FirmwareRun&) = delete;
  FirmwareRun& operator=(const FirmwareRun&) = delete;

  std::function<void(FirmwareObserver::Stage)> onStage;
  std::function<void(const FirmwareProgress&)> onProgress;
  // Delivered once per run, after every report of it.
  std::function<void(const FirmwareOutcome&)> onEnded;

  // Starts work on a worker thread; false when a run is still going.
  bool Start(Work work);
  // True from Start until the worker has finished (its end may still be on its way).
  bool Running() const;
  // Asks the run to stop: it stops before its next step and ends every wait early.
  void Cancel();
  // Cancels and waits for the worker while the window thread's event loop keeps turning, so the
  // window keeps painting; the end of the run is dropped (the window is closing).
  void CancelAndWait();

 private:
  struct Shared;
  QObject* window_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
};

// A firmware window: its run, the stage line that says what the run waits for, the end of a run
// as every firmware window shows it, and a close, Escape or the window's X that asks before it
// stops a running update (the window keeps painting while the worker ends).
class FirmwareRunDialog : public QDialog {
 public:
  bool UpdateRunning() const { return run_.Running(); }

 protected:
  explicit FirmwareRunDialog(QWidget* parent);

  // Wires the run to the window: each stage shows on stageLine, the end goes to OnRunEnded.
  void WireRun(QLabel* stageLine);
  // The window's part of a stage (after the stage line shows it).
  virtual void OnStage(FirmwareObserver::Stage /*stage*/) {}
  virtual void OnRunEnded(const FirmwareOutcome& outcome) = 0;
  // The common end: the stage line goes; a success puts downloadKey's text back on the button
  // and shows successText, a cancel puts the text back, a failure shows its box and the button
  // keeps its cancel text until pressed.
  void ShowRunEnd(const FirmwareOutcome& outcome, QPushButton* button, std::string_view downloadKey,
                  const std::string& successText);

  void closeEvent(QCloseEvent* event) override;
  void done(int result) override;
  // Before the window goes while an update runs: asks (OK/Cancel, Cancel the default); on OK stops
  // the run and says the printer stays in its update mode. False when the user keeps it running.
  bool StopRunningUpdate();

  FirmwareRun run_;

 private:
  QLabel* stageLine_ = nullptr;
};

}  // namespace tarq
