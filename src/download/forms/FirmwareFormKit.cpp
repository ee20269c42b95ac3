#include "download/forms/FirmwareFormKit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "download/forms/DownloadFormKit.h"
#include "params/ParamVocabulary.h"
#include "ui/QtText.h"

namespace tarq {

FirmwareWindowTimings& FirmwareTimingsOfWindows() {
  static FirmwareWindowTimings timings;
  return timings;
}

std::string FirmwareStageText(FirmwareObserver::Stage stage) {
  switch (stage) {
    case FirmwareObserver::Stage::EnteringUpdateMode: return DlText("FormFirmware_StageEntering");
    case FirmwareObserver::Stage::AskingPacketSize: return DlText("FormFirmware_StageAsking");
    case FirmwareObserver::Stage::Sending: return DlText("FormFirmware_StageSending");
    case FirmwareObserver::Stage::WaitingForResult: return DlText("FormFirmware_StageWaiting");
  }
  return {};
}

bool SelectedModelInCatalog(std::string_view key) {
  const ModelContext context = CurrentModelContext();
  return context.catalog && !context.baseName.empty() &&
         InModelList(context.catalog(key), context.baseName);
}

// What the worker and the window share. `delivering` is cleared when the window no longer wants
// the reports (closing, or the run object going away); posted reports look at it on arrival.
struct FirmwareRun::Shared {
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{true};
  std::atomic<bool> delivering{true};
};

namespace {

class PostingFirmwareObserver : public FirmwareObserver {
 public:
  PostingFirmwareObserver(std::function<void(std::function<void()>)> post, FirmwareRun& run)
      : post_(std::move(post)), run_(run) {}

  void StageChanged(Stage stage) override {
    post_([run = &run_, stage] {
      if (run->onStage) run->onStage(stage);
    });
  }
  void Progress(const FirmwareProgress& progress) override {
    post_([run = &run_, progress] {
      if (run->onProgress) run->onProgress(progress);
    });
  }

 private:
  std::function<void(std::function<void()>)> post_;
  FirmwareRun& run_;
};

}  // namespace

FirmwareRun::FirmwareRun(QObject* window) : window_(window), shared_(std::make_shared<Shared>()) {}

FirmwareRun::~FirmwareRun() {
  shared_->delivering = false;
  shared_->cancel = true;
  if (worker_.joinable()) worker_.join();
}

bool FirmwareRun::Start(Work work) {
  if (Running()) return false;
  if (worker_.joinable()) worker_.join();
  // A fresh state per run: a report of an earlier run can never reach this one.
  shared_->delivering = false;
  shared_ = std::make_shared<Shared>();
  shared_->finished = false;
  auto shared = shared_;
  // Every call goes through the window's event queue and is dropped once the run is no longer
  // delivering (the window closes or a new run started).
  auto post = [window = window_, shared](std::function<void()> call) {
    PostTo(window, [shared, call = std::move(call)] {
      if (shared->delivering) call();
    });
  };
  worker_ = std::thread([this, shared, post, work = std::move(work)] {
    PostingFirmwareObserver observer(post, *this);
    FirmwareOutcome outcome = work(observer, shared->cancel);
    post([run = this, outcome] {
      if (run->onEnded) run->onEnded(outcome);
    });
    shared->finished = true;
  });
  return true;
}

bool FirmwareRun::Running() const { return !shared_->finished.load(); }

void FirmwareRun::Cancel() { shared_->cancel = true; }

void FirmwareRun::CancelAndWait() {
  shared_->delivering = false;
  shared_->cancel = true;
  while (!shared_->finished.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  if (worker_.joinable()) worker_.join();
}

FirmwareRunDialog::FirmwareRunDialog(QWidget* parent) : QDialog(parent), run_(this) {}

void FirmwareRunDialog::WireRun(QLabel* stageLine) {
  stageLine_ = stageLine;
  run_.onStage = [this](FirmwareObserver::Stage stage) {
    stageLine_->setText(Q(FirmwareStageText(stage)));
    stageLine_->setVisible(true);
    OnStage(stage);
  };
  run_.onEnded = [this](const FirmwareOutcome& outcome) { OnRunEnded(outcome); };
}

void FirmwareRunDialog::ShowRunEnd(const FirmwareOutcome& outcome, QPushButton* button,
                                   std::string_view downloadKey, const std::string& successText) {
  stageLine_->clear();
  stageLine_->setVisible(false);
  switch (outcome.kind) {
    case FirmwareOutcome::Kind::Succeeded:
      button->setText(DlQ(downloadKey));
      InformationBox(successText);
      break;
    case FirmwareOutcome::Kind::Failed:
      // The button keeps the text it has (cancel while sending) until the user presses it.
      ShowDownloadFailure(outcome.failure);
      break;
    case FirmwareOutcome::Kind::Cancelled:
      button->setText(DlQ(downloadKey));
      break;
  }
}

bool FirmwareRunDialog::StopRunningUpdate() {
  if (!run_.Running()) return true;
  // Stopping leaves the printer in its update mode: asked first, and said afterwards.
  if (!WarningQuestion(DlText("FormFirmware_StopQuestion"))) return false;
  if (!run_.Running()) return true;  // it ended while the question was open
  run_.CancelAndWait();
  InformationBox(DlText("FormFirmware_Stopped"));
  return true;
}

void FirmwareRunDialog::closeEvent(QCloseEvent* event) {
  if (!StopRunningUpdate()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void FirmwareRunDialog::done(int result) {
  if (!StopRunningUpdate()) return;
  QDialog::done(result);
}

}  // namespace tarq
