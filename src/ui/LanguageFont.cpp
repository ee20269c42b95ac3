#include "ui/LanguageFont.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>

#include "core/mdlGlobalVar.h"

namespace tarq {

namespace {

// A combo box shows its longest item whole ("Label paper (gap)"): its minimum width follows its
// size hint, so a layout cannot squeeze it and a combo box placed by hand is widened (never
// narrowed); the width follows the items when the list is refilled or translated later.
void FitComboBox(QComboBox* combo) {
  static constexpr const char* kFitted = "ComboFittedToItems";
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto fit = [combo] { combo->setMinimumWidth(combo->sizeHint().width()); };
  if (!combo->property(kFitted).toBool()) {
    combo->setProperty(kFitted, true);
    QObject::connect(combo->model(), &QAbstractItemModel::rowsInserted, combo, fit);
    QObject::connect(combo->model(), &QAbstractItemModel::rowsRemoved, combo, fit);
    QObject::connect(combo->model(), &QAbstractItemModel::dataChanged, combo, fit);
  }
  fit();
}

}  // namespace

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
    if (auto* combo = qobject_cast<QComboBox*>(child)) FitComboBox(combo);
  }
}

std::string QtTranslationName(std::string_view languageId) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"2052", "zh_CN"}, {"1028", "zh_TW"}, {"1033", "en"}, {"1041", "ja"},
      {"1049", "ru"},    {"1046", "pt_BR"}, {"1034", "es"}, {"1042", "ko"},
      {"7", "de"},       {"1040", "it"},    {"1036", "fr"},
  };
  for (const auto& [id, name] : kNames) {
    if (id == languageId) return std::string(name);
  }
  return {};
}

bool LoadQtTranslations(std::string_view languageId) {
  // One translator for the whole run, replaced when the language changes.
  static QTranslator* translator = nullptr;
  if (QCoreApplication::instance() == nullptr) return false;
  if (translator != nullptr) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
  }
  const std::string name = QtTranslationName(languageId);
  if (name.empty() || name == "en") return false;  // Qt's own texts are English
  auto loaded = std::make_unique<QTranslator>();
  if (!loaded->load(QString::fromStdString("qtbase_" + name),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    return false;
  }
  translator = loaded.release();
  QCoreApplication::installTranslator(translator);
  return true;
}

}  // namespace tarq
