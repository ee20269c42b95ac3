#include "EditRules.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>
#include <QVariant>

namespace tarq {

namespace {

constexpr const char* kRangeLow = "ExitRangeLow";
constexpr const char* kRangeHigh = "ExitRangeHigh";
constexpr const char* kCorrected = "ExitCorrected";
constexpr const char* kUserChanged = "UserChanged";

// Marks an edit as changed by the user on every user edit (textEdited is never sent for setText).
void TrackUserChanges(QLineEdit* edit) {
  static constexpr const char* kTracked = "UserChangeTracked";
  if (edit->property(kTracked).toBool()) return;
  edit->setProperty(kTracked, true);
  QObject::connect(edit, &QLineEdit::textEdited, edit,
                   [edit](const QString&) { edit->setProperty(kUserChanged, true); });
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

// Refuses a user edit that makes the text longer than both the limit and the text before it, so a
// long stored value can be shortened but not lengthened. QLineEdit runs a validator on user edits
// only (setText is never refused), and before the edit's text changes, so the previous text is
// the one the edit last reported.
class TypingLimitValidator : public QValidator {
 public:
  TypingLimitValidator(QLineEdit* edit, int maxChars) : QValidator(edit), maxChars_(maxChars) {
    previous_ = edit->text();
    QObject::connect(edit, &QLineEdit::textChanged, this,
                     [this](const QString& text) { previous_ = text; });
  }

  State validate(QString& input, int&) const override {
    if (input.size() <= maxChars_ || input.size() <= previous_.size()) return Acceptable;
    return Invalid;
  }

 private:
  int maxChars_;
  QString previous_;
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
  TrackUserChanges(edit);
  edit->setMaxLength(32767);  // Qt's default: no cut of what the program shows
  edit->setValidator(new TypingLimitValidator(edit, maxChars));
}

bool WasChangedByUser(const QLineEdit* edit) { return edit->property(kUserChanged).toBool(); }

void ForgetUserChange(QLineEdit* edit) { edit->setProperty(kUserChanged, false); }

}  // namespace tarq
