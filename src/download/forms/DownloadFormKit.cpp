#include "download/forms/DownloadFormKit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocale>
#include <QThread>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/MessageBoxes.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "ui/ExchangeRunner.h"
#include "ui/QtText.h"

namespace tarq {

std::string DlText(std::string_view key) {
  std::string text = LookupText(key);
  return text.empty() ? std::string(key) : text;
}

QString DlQ(std::string_view key) { return Q(DlText(key)); }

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
  if (failure.captionKey == "_MSG_Title_Warn") {
    Prompt().Warning(caption, text);
  } else {
    Prompt().Error(caption, text);
  }
}

std::string CapacityGroupSeparator() { return S(QLocale().groupSeparator()); }

void FillStoredList(QTreeWidget* list, const std::vector<StoredFile>& files) {
  list->clear();
  for (const StoredFile& file : files) {
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, Q(MemoryItemText(file.memory)));
    row->setText(1, Q(file.name));
  }
}

StoredFile RowFile(const QTreeWidgetItem* row) {
  StoredFile file;
  file.memory = MemoryFromItemText(S(row->text(0)));
  file.name = S(row->text(1));
  return file;
}

QTreeWidgetItem* SelectedRow(QTreeWidget* list) {
  const auto selected = list->selectedItems();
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
  RunExchange(window, DownloadBusyText(), [&] {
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
  QPointer<QObject> guard(receiver);
  QMetaObject::invokeMethod(
      receiver,
      [guard, call = std::move(call)] {
        if (guard) call();
      },
      Qt::QueuedConnection);
}

void PostingTransferObserver::Progress(int sentKilobytes, int totalKilobytes) {
  PostTo(receiver_, [this, sentKilobytes, totalKilobytes] {
    if (onProgress) onProgress(sentKilobytes, totalKilobytes);
  });
}

void PostingTransferObserver::Failed(const DownloadFailure& failure) {
  PostTo(receiver_, [this, failure] {
    if (onFailed) onFailed(failure);
  });
}

void PostingTransferObserver::Finished(std::optional<std::vector<StoredFile>> list,
                                       std::optional<FreeSpace> space) {
  PostTo(receiver_, [this, list = std::move(list), space = std::move(space)] {
    if (onFinished) onFinished(list, space);
  });
}

void PostingTransferObserver::Ended() {
  PostTo(receiver_, [this] {
    if (onEnded) onEnded();
  });
}

void CancelAndWait(ThreadedTransfer& transfer) {
  transfer.Cancel();
  while (transfer.Running()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  transfer.Wait();
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

std::string BareFileName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tarq
