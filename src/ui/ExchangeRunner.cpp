#include "ui/ExchangeRunner.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include "core/Prompt.h"
#include "core/Settings.h"
#include "device/PrinterSession.h"
#include "ui/QtText.h"
#include "ui/ThreadHandOff.h"

namespace tarq {

namespace {

// While the work runs, every prompt it raises is shown by the window thread, one at a time in
// the order raised (the work waits for each answer), whatever prompt is installed.
class WindowThreadPrompt : public IPrompt {
 public:
  explicit WindowThreadPrompt(std::shared_ptr<IPrompt> inner) : inner_(std::move(inner)) {}
  IPrompt& Inner() const { return inner_ ? *inner_ : *fallback_; }

  void Information(const std::string& caption, const std::string& text) override {
    CallOnWindowThread([&] { Inner().Information(caption, text); });
  }
  void Error(const std::string& caption, const std::string& text) override {
    CallOnWindowThread([&] { Inner().Error(caption, text); });
  }
  void Warning(const std::string& caption, const std::string& text) override {
    CallOnWindowThread([&] { Inner().Warning(caption, text); });
  }
  bool Question(const std::string& caption, const std::string& text) override {
    return CallOnWindowThread([&] { return Inner().Question(caption, text); });
  }
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override {
    return CallOnWindowThread([&] { return Inner().Input(caption, prompt, initial); });
  }
  void OwnMessage(const std::string& text) override {
    CallOnWindowThread([&] { Inner().OwnMessage(text); });
  }

 private:
  std::shared_ptr<IPrompt> inner_;
  std::shared_ptr<IPrompt> fallback_ = std::make_shared<ConsolePrompt>();
};

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// Keeps the window's controls from taking input while the work runs (the Cancel button
// excepted), and turns a close of the window into Cancel. Controls keep their enabled state, so
// what the form decides about them stays its own.
class ExchangeGuard : public QObject {
 public:
  ExchangeGuard(QWidget* window, QWidget* cancel, std::function<void()> onCancel)
      : window_(window), cancel_(cancel), onCancel_(std::move(onCancel)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || window_ == nullptr) return false;
    if (event->type() == QEvent::Close && widget == window_) {
      event->ignore();
      onCancel_();
      return true;
    }
    if (!IsInput(event->type())) return false;
    if (cancel_ != nullptr && (widget == cancel_ || cancel_->isAncestorOf(widget))) return false;
    return widget == window_ || window_->isAncestorOf(widget);
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> cancel_;
  std::function<void()> onCancel_;
};

// The busy line at the bottom of the window: the text and Cancel.
QWidget* NewBusyLine(QWidget* window, const std::string& busyText) {
  auto* line = new QWidget(window);
  line->setObjectName("busyLine");
  line->setAutoFillBackground(true);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(6, 3, 6, 3);
  auto* label = new QLabel(Q(busyText), line);
  label->setObjectName("lblBusy");
  std::string cancelText = LookupText("_Cancel");
  if (cancelText.empty()) cancelText = "Cancel";
  auto* cancel = new QPushButton(Q(cancelText), line);
  cancel->setObjectName("btnBusyCancel");
  row->addWidget(label, 1);
  row->addWidget(cancel);
  const QSize hint = line->sizeHint();
  const int height = hint.height();
  line->setGeometry(0, std::max(0, window->height() - height), std::max(window->width(), hint.width()),
                    height);
  line->raise();
  line->show();
  return line;
}

struct OverrideCursor {
  OverrideCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~OverrideCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

bool RunExchange(QWidget* window, const std::string& busyText, const std::function<void()>& work) {
  bool cancelled = false;
  auto cancel = [&cancelled] {
    cancelled = true;
    RequestCancel();
  };

  CancelScope scope;
  const std::shared_ptr<IPrompt> previous = SetPrompt(nullptr);
  SetPrompt(std::make_shared<WindowThreadPrompt>(previous));

  QPointer<QWidget> line = window ? NewBusyLine(window, busyText) : nullptr;
  QPushButton* cancelButton = line ? line->findChild<QPushButton*>("btnBusyCancel") : nullptr;
  if (cancelButton) {
    QObject::connect(cancelButton, &QPushButton::clicked, cancelButton, [cancel, cancelButton] {
      cancelButton->setEnabled(false);
      cancel();
    });
  }
  ExchangeGuard guard(window, cancelButton, cancel);
  if (window) qApp->installEventFilter(&guard);
  std::exception_ptr failure;
  {
    OverrideCursor cursor;
    QEventLoop loop;
    QObject relay;  // lives on the window thread: the worker's "done" is delivered there
    std::thread worker([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      PostToThreadOf(&relay, [&loop] { loop.quit(); });
    });
    loop.exec();  // the quit above is always delivered here, also when the work was quick
    worker.join();  // the work has returned: the thread only ends now
  }
  if (window) qApp->removeEventFilter(&guard);
  delete line.data();
  SetPrompt(previous);
  if (failure) std::rethrow_exception(failure);
  return !cancelled;
}

}  // namespace tarq
