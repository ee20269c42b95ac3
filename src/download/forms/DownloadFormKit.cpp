/*
 * Shared helpers for the download windows: language texts that fall back to their key, failure
 * boxes, two-column stored-file lists, printer work run in a session off the window thread, and
 * the base of the threaded-download window. That window owns an Observer that posts each transfer
 * report to the window thread through PostTo. Failure and success are only recorded there, and
 * TransferEnded shows them once the transfer reports its end, after the printer buttons come back
 * on. Closing or destroying the window cancels a running transfer first; closing keeps the event
 * loop turning while it waits.
 */
#include "download/forms/DownloadFormKit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <iterator>

#include "core/MessageBoxes.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "ui/ExchangeRunner.h"
#include "ui/QtText.h"
#include "ui/ThreadHandOff.h"

namespace tarq {

std::string DlText(std::string_view key) {
  std::string text = LookupText(key);
  return text.empty() ? std::string(key) : text;
}

QString DlQ(std::string_view key) { return Q(DlText(key)); }

// Replaces every occurrence, and the search resumes after the inserted value, so a value that
// itself contains the placeholder is not replaced again: "{1} of {1}" with "5" gives "5 of 5".
std::string DlTextWith(std::string_view key, std::string_view placeholder, std::string_view value) {
  std::string text = DlText(key);
  for (auto at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::string DownloadBusyText() { return DlText("FormDLF_Busy"); }

void ShowDownloadFailure(const DownloadFailure& failure) {
  const std::string caption = LookupText(failure.captionKey);
  // A failure names its text by language key or carries the text itself: either shows.
  const std::string text = DlText(failure.text);
  // Only this exact caption key gives a warning box; every other key gives an error box.
  if (failure.captionKey == "_MSG_Title_Warn") {
    Prompt().Warning(caption, text);
  } else {
    Prompt().Error(caption, text);
  }
}

std::string CapacityGroupSeparator() { return S(QLocale().groupSeparator()); }

void FillStoredList(QTreeWidget* list, const std::vector<StoredFile>& files) {
  // Clearing first makes each fill replace the rows instead of appending to them; each new item is
  // parented to the list and so becomes a top-level row owned by it.
  list->clear();
  for (const StoredFile& file : files) {
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, Q(MemoryItemText(file.memory)));
    row->setText(1, Q(file.name));
  }
}

StoredFile RowFile(const QTreeWidgetItem* row) {
  StoredFile file;
  // Any column text other than the RAM item text reads back as flash.
  file.memory = MemoryFromItemText(S(row->text(0)));
  file.name = S(row->text(1));
  return file;
}

QTreeWidgetItem* SelectedRow(QTreeWidget* list) {
  const auto selected = list->selectedItems();
  // With several rows selected, only the first item of selectedItems is returned.
  return selected.isEmpty() ? nullptr : selected.front();
}

std::vector<StoredFile> AllRows(QTreeWidget* list) {
  std::vector<StoredFile> files;
  for (int i = 0; i < list->topLevelItemCount(); ++i) files.push_back(RowFile(list->topLevelItem(i)));
  return files;
}

bool RunInSession(QWidget* window, const std::function<void()>& work, SessionLibrary library) {
  std::string failure;
  bool ran = false;
  // The failure text is only recorded inside the worker and shown after RunExchange returns, so
  // the error box opens on the calling thread.
  RunExchange(window, DownloadBusyText(), [&] {
    // The session is scoped to the lambda body, so it lasts exactly as long as work and ends
    // before RunExchange returns.
    PrinterSession session(library);
    if (!session.IsOpen()) {
      failure = session.Failure().text;
      return;
    }
    work();
    ran = true;
  });
  if (!failure.empty()) ErrorBox(failure);
  return ran;
}

void PostTo(QObject* receiver, std::function<void()> call) {
  // The QPointer turns null once the receiver is destroyed; it is checked when the call runs on
  // the receiver's thread, so a call reaching a deleted window is dropped.
  QPointer<QObject> guard(receiver);
  PostToThreadOf(receiver, [guard, call = std::move(call)] {
    if (guard) call();
  });
}

// Posts every report to the window; the window sets alive to false (on its thread) when it goes,
// so a report that arrives afterwards does nothing.
class ThreadedDownloadDialog::Observer : public TransferObserver {
 public:
  explicit Observer(ThreadedDownloadDialog* window) : window_(window) {}
  bool alive = true;

  void Progress(int sentKilobytes, int totalKilobytes) override {
    Post([sentKilobytes, totalKilobytes](ThreadedDownloadDialog& w) {
      w.OnTransferProgress(sentKilobytes, totalKilobytes);
    });
  }
  void Failed(const DownloadFailure& failure) override {
    // Only stored: the box waits for TransferEnded.
    Post([failure](ThreadedDownloadDialog& w) { w.pendingFailure_ = failure; });
  }
  void Finished(std::optional<std::vector<StoredFile>> list, std::optional<FreeSpace> space) override {
    Post([list = std::move(list), space = std::move(space)](ThreadedDownloadDialog& w) {
      w.OnTransferFinished(list, space);
      // Set after the window has taken the new list and space, so the success box in TransferEnded
      // follows them.
      w.pendingSuccess_ = true;
    });
  }
  void Ended() override {
    Post([](ThreadedDownloadDialog& w) { w.TransferEnded(); });
  }

 private:
  template <class F>
  void Post(F report) {
    // Two checks guard each report: PostTo drops it once the window object is gone, and alive
    // drops it once the window's destructor has started.
    PostTo(window_, [this, report = std::move(report)] {
      if (alive) report(*window_);
    });
  }
  ThreadedDownloadDialog* window_;
};

ThreadedDownloadDialog::ThreadedDownloadDialog(QWidget* parent)
    : QDialog(parent), observer_(std::make_unique<Observer>(this)) {}

ThreadedDownloadDialog::~ThreadedDownloadDialog() {
  // Cleared before cancelling, so reports posted while the transfer winds down do nothing.
  observer_->alive = false;
  transfer_.Cancel();
  transfer_.Wait();  // the transfer's threads only post to the window, never wait for it
}

bool ThreadedDownloadDialog::TransferRunning() const { return transfer_.Running(); }

bool ThreadedDownloadDialog::StartTransfer(DownloadJob job) {
  // Clears the previous transfer's outcome, so a stale failure or success box never shows for this
  // one.
  pendingFailure_.reset();
  pendingSuccess_ = false;
  SetPrinterButtonsEnabled(false);
  // On a failed start the buttons go back on at once, since no Ended report will come.
  if (transfer_.Start(std::move(job), *observer_)) return true;
  SetPrinterButtonsEnabled(true);
  return false;
}

void ThreadedDownloadDialog::CancelTransfer() {
  if (transfer_.Running()) transfer_.Cancel();
}

void ThreadedDownloadDialog::TransferEnded() {
  SetPrinterButtonsEnabled(true);
  // A failure wins over success.
  if (pendingFailure_) {
    const DownloadFailure failure = *pendingFailure_;
    // The failure is copied and cleared before the modal box opens, so the pending state is
    // already empty while the box's event loop runs.
    pendingFailure_.reset();
    OnTransferFailed();
    ShowDownloadFailure(failure);
  } else if (pendingSuccess_) {
    pendingSuccess_ = false;
    InformationBox(DlText("_DownloadSuccess"));
  }
}

void ThreadedDownloadDialog::CancelAndWait() {
  transfer_.Cancel();
  // Each turn handles pending events for up to 20 ms and then sleeps 5 ms, so reports posted by
  // the transfer threads are delivered while the wait goes on.
  while (transfer_.Running()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  transfer_.Wait();
}

void ThreadedDownloadDialog::closeEvent(QCloseEvent* event) {
  if (transfer_.Running()) CancelAndWait();
  QDialog::closeEvent(event);
}

void ThreadedDownloadDialog::done(int result) {
  if (transfer_.Running()) CancelAndWait();
  QDialog::done(result);
}

std::string BareFileName(const std::string& path) {
  // Only "/" separates: "/tmp/logo.bmp" gives "logo.bmp", a name without a slash is returned
  // whole, and "dir/" gives an empty name.
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tarq
