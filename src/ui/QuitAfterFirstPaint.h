// An event filter that ends the application right after the watched window's first paint;
// the start-up benchmark uses it (tarq-utility with TARQ_QUIT_AFTER_FIRST_PAINT, and its bare
// comparison window).
#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace tarq {

class QuitAfterFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      QTimer::singleShot(0, [] { QApplication::quit(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

}  // namespace tarq
