#include "LanguageFont.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include "mdlGlobalVar.h"

namespace tarq {

bool TakesLanguageFont(const QWidget* widget) {
  if (widget == nullptr) return false;
  // Panels: frames, and plain containers named as panels.
  if (widget->objectName().startsWith(QLatin1String("pnl"))) return true;
  return qobject_cast<const QLabel*>(widget) != nullptr ||
         qobject_cast<const QAbstractButton*>(widget) != nullptr ||   // buttons, radio, check
         qobject_cast<const QAbstractItemView*>(widget) != nullptr || // list views
         qobject_cast<const QGroupBox*>(widget) != nullptr ||         // group boxes, radio groups
         qobject_cast<const QLineEdit*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
         qobject_cast<const QTabWidget*>(widget) != nullptr ||        // page controls
         qobject_cast<const QComboBox*>(widget) != nullptr ||
         qobject_cast<const QTextEdit*>(widget) != nullptr ||         // rich text boxes
         qobject_cast<const QPlainTextEdit*>(widget) != nullptr ||
         qobject_cast<const QFrame*>(widget) != nullptr;
}

void ApplyLanguageFont(QWidget* form) {
  if (form == nullptr) return;
  const auto& state = Module();
  QFont font = form->font();
  if (!state.FontName.empty()) font.setFamily(QString::fromStdString(state.FontName));
  if (state.FontSize > 0) font.setPointSize(state.FontSize);
  form->setFont(font);
  form->setProperty(kFontCharsetProperty, state.FontCharset);
  for (QWidget* child : form->findChildren<QWidget*>()) {
    if (!TakesLanguageFont(child)) continue;
    child->setFont(font);
    child->setProperty(kFontCharsetProperty, state.FontCharset);
    if (auto* label = qobject_cast<QLabel*>(child)) label->adjustSize();
  }
}

}  // namespace tarq
