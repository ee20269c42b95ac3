#include "EditRules.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>

namespace tarq {

namespace {

constexpr const char* kRangeLow = "ExitRangeLow";
constexpr const char* kRangeHigh = "ExitRangeHigh";
constexpr const char* kCorrected = "ExitCorrected";

class KeyFilterObject : public QObject {
 public:
  KeyFilterObject(KeyFilter filter, QObject* parent) : QObject(parent), filter_(filter) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & Qt::ControlModifier) return false;
    const QString text = key->text();
    if (text.isEmpty()) return false;  // arrows, home, end …
    for (const QChar c : text) {
      if (!KeyAccepted(filter_, c.unicode())) return true;  // discarded
    }
    return false;
  }

 private:
  KeyFilter filter_;
};

class ExitCorrectionObject : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      if (auto* edit = qobject_cast<QLineEdit*>(watched)) CorrectEditNow(edit);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

void InstallKeyFilter(QLineEdit* edit, KeyFilter filter) {
  edit->installEventFilter(new KeyFilterObject(filter, edit));
}

void InstallExitCorrection(QLineEdit* edit, std::optional<WholeRange> range) {
  edit->setProperty(kCorrected, true);
  if (range) {
    edit->setProperty(kRangeLow, QVariant::fromValue<qlonglong>(range->low));
    edit->setProperty(kRangeHigh, QVariant::fromValue<qlonglong>(range->high));
  }
  edit->installEventFilter(new ExitCorrectionObject(edit));
}

void CorrectEditNow(QLineEdit* edit) {
  if (!edit->property(kCorrected).toBool()) return;
  std::optional<WholeRange> range;
  const QVariant low = edit->property(kRangeLow);
  if (low.isValid()) range = WholeRange{low.toLongLong(), edit->property(kRangeHigh).toLongLong()};
  const std::string corrected = CorrectOnExit(edit->text().toStdString(), range);
  if (corrected != edit->text().toStdString()) edit->setText(QString::fromStdString(corrected));
}

}  // namespace tarq
