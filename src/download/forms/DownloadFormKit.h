// What the download windows share: their texts, the stored-file lists, printer exchanges away
// from the window thread inside a printer session, and the hand-over of a threaded transfer's
// reports to the window thread.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/PrinterSession.h"
#include "download/DownloadEngine.h"
#include "download/StoredFiles.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace tarq {

// The text of a language key; the key itself when the language file has none, so a missing
// text shows up instead of an empty caption.
std::string DlText(std::string_view key);
QString DlQ(std::string_view key);
// The text of a key with "{n}" replaced by the value.
std::string DlTextWith(std::string_view key, std::string_view placeholder, std::string_view value);

// The busy line while a download window waits for the printer ("FormDLF_Busy").
std::string DownloadBusyText();

// The box of a failure: a warning under "_MSG_Title_Warn", an error otherwise.
void ShowDownloadFailure(const DownloadFailure& failure);

// The thousands separator of the locale the capacities are shown in.
std::string CapacityGroupSeparator();

// Stored-file lists: two columns, the memory's item text and the name without its prefix.
void FillStoredList(QTreeWidget* list, const std::vector<StoredFile>& files);
// The row's file: its memory from the memory column, its name from the second column.
StoredFile RowFile(const QTreeWidgetItem* row);
// The selected row, or null.
QTreeWidgetItem* SelectedRow(QTreeWidget* list);
// Every row's file, in list order.
std::vector<StoredFile> AllRows(QTreeWidget* list);

// Runs work on a worker thread inside a printer session (RunExchange: the window keeps
// repainting and offers Cancel). When the port does not open, the session's failure text is shown
// in an error box and work does not run. True when work ran to its end.
bool RunInSession(QWidget* window, const std::function<void()>& work,
                  SessionLibrary library = SessionLibrary::CurrentFamily);

// Hands a call to the receiver's thread (the window thread); dropped when the receiver is gone
// by the time it arrives.
void PostTo(QObject* receiver, std::function<void()> call);

// A transfer observer that posts every report to a window; the window's handlers run on the
// window thread. Set the handlers before the transfer starts.
class PostingTransferObserver : public TransferObserver {
 public:
  explicit PostingTransferObserver(QObject* receiver) : receiver_(receiver) {}

  std::function<void(int sentKilobytes, int totalKilobytes)> onProgress;
  std::function<void(const DownloadFailure&)> onFailed;
  std::function<void(std::optional<std::vector<StoredFile>>, std::optional<FreeSpace>)> onFinished;
  std::function<void()> onEnded;

  void Progress(int sentKilobytes, int totalKilobytes) override;
  void Failed(const DownloadFailure& failure) override;
  void Finished(std::optional<std::vector<StoredFile>> list, std::optional<FreeSpace> space) override;
  void Ended() override;

 private:
  QObject* receiver_;
};

// Cancels a running transfer and waits for its threads. The window thread's event loop keeps
// turning meanwhile, so a thread posting to the window is never blocked by the wait.
void CancelAndWait(ThreadedTransfer& transfer);

// The whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
// The bare name of a path.
std::string BareFileName(const std::string& path);

}  // namespace tarq
