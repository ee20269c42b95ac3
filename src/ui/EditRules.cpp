#include "ui/EditRules.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVariant>

namespace tarq {

namespace {

constexpr const char* kRangeLow = "ExitRangeLow";
constexpr const char* kRangeHigh = "ExitRangeHigh";
constexpr const char* kCorrected = "ExitCorrected";
constexpr const char* kUserChanged = "UserChanged";

constexpr const char* kChangedBeforeEdit = "UserChangedBeforeEdit";
constexpr const char* kLastText = "TypingLimitLastText";
constexpr const char* kTextBefore = "TypingLimitTextBefore";

// Marks an edit as changed by the user on every user edit (textEdited is never sent for setText).
void TrackUserChanges(QLineEdit* edit) {
  static constexpr const char* kTracked = "UserChangeTracked";
  if (edit->property(kTracked).toBool()) return;
  edit->setProperty(kTracked, true);
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString&) {
    edit->setProperty(kChangedBeforeEdit, edit->property(kUserChanged).toBool());
    edit->setProperty(kUserChanged, true);
  });
}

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
  TrackUserChanges(edit);
  edit->setProperty(kCorrected, true);
  if (range) {
    edit->setProperty(kRangeLow, QVariant::fromValue<qlonglong>(range->low));
    edit->setProperty(kRangeHigh, QVariant::fromValue<qlonglong>(range->high));
  }
  edit->installEventFilter(new ExitCorrectionObject(edit));
}

void CorrectEditNow(QLineEdit* edit) {
  if (!edit->property(kCorrected).toBool() || !WasChangedByUser(edit)) return;
  std::optional<WholeRange> range;
  const QVariant low = edit->property(kRangeLow);
  if (low.isValid()) range = WholeRange{low.toLongLong(), edit->property(kRangeHigh).toLongLong()};
  const std::string corrected = CorrectOnExit(edit->text().toStdString(), range);
  if (corrected != edit->text().toStdString()) edit->setText(QString::fromStdString(corrected));
}

void InstallTypingLimit(QLineEdit* edit, int maxChars) {
  TrackUserChanges(edit);  // connected first, so its mark is set before the check below
  edit->setMaxLength(32767);  // Qt's default: no cut of what the program shows
  edit->setProperty(kLastText, edit->text());
  // The edit's last two texts, so the text before a user edit is known whichever of textChanged
  // and textEdited Qt sends first.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
    // A change undone from within textEdited is still reported afterwards with its old text.
    if (text != edit->text()) return;
    edit->setProperty(kTextBefore, edit->property(kLastText));
    edit->setProperty(kLastText, text);
  });
  // A user edit that makes the text longer than both the limit and the text before it is undone,
  // so a long stored value can be shortened but never lengthened.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, maxChars](const QString& text) {
    const QString last = edit->property(kLastText).toString();
    const QString before = last == text ? edit->property(kTextBefore).toString() : last;
    if (text.size() <= maxChars || text.size() <= before.size()) return;
    const int cursor = edit->cursorPosition() - static_cast<int>(text.size() - before.size());
    edit->setText(before);
    edit->setCursorPosition(std::max(0, cursor));
    edit->setProperty(kUserChanged, edit->property(kChangedBeforeEdit));
  });
}

bool WasChangedByUser(const QLineEdit* edit) { return edit->property(kUserChanged).toBool(); }

void ForgetUserChange(QLineEdit* edit) { edit->setProperty(kUserChanged, false); }

}  // namespace tarq
