// What the download windows share: their texts, the stored-file lists, printer exchanges away
// from the window thread inside a printer session, and the window that runs a threaded transfer.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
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

// A download window that sends a file with the threaded transfer. It hands the transfer's
// reports to the window thread, keeps the outcome until the transfer has ended (the port closed)
// and shows it then, and ends a running transfer when the window closes: the window thread's event
// loop keeps turning meanwhile, so a transfer thread posting to the window is never blocked.
class ThreadedDownloadDialog : public QDialog {
 public:
  bool TransferRunning() const;

 protected:
  explicit ThreadedDownloadDialog(QWidget* parent);
  // Reports still on their way are dropped; a running transfer is cancelled and waited for.
  ~ThreadedDownloadDialog() override;

  // Starts the transfer (the printer buttons go off); false when one still runs.
  bool StartTransfer(DownloadJob job);
  // Sets a running transfer's cancel flag; it ends as usual, without a failure box.
  void CancelTransfer();

  // The window's part; each runs on the window thread.
  virtual void OnTransferProgress(int sentKilobytes, int totalKilobytes) = 0;
  // All packets accepted: the refreshed list and free space (each nullopt when unread). The
  // success box follows once the port is closed.
  virtual void OnTransferFinished(const std::optional<std::vector<StoredFile>>& list,
                                  const std::optional<FreeSpace>& space) = 0;
  // The transfer stopped on a failure; its box follows.
  virtual void OnTransferFailed() = 0;
  // Off while a transfer runs, on again at its end.
  virtual void SetPrinterButtonsEnabled(bool enabled) = 0;

  void closeEvent(QCloseEvent* event) override;
  // Escape and the other ways a dialog ends: a running transfer is cancelled first.
  void done(int result) override;

 private:
  class Observer;
  void TransferEnded();
  void CancelAndWait();

  std::unique_ptr<Observer> observer_;
  ThreadedTransfer transfer_;
  std::optional<DownloadFailure> pendingFailure_;
  bool pendingSuccess_ = false;
};

// The bare name of a path.
std::string BareFileName(const std::string& path);

}  // namespace tarq
