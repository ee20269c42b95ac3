// The set-up of the test print, scan test and RFID window tests: the exchange fixture (program
// folder, catalog and language modules, the printer emulator) plus the recorded message boxes
// and real typing into a window's controls.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <string>

#include "../logic/PrintToolsEmulator.h"
#include "core/Prompt.h"
#include "core/Settings.h"

namespace tarq::test {

class PrintToolFormsFixture : public PrintToolsEmulator {
 protected:
  template <class W>
  static W* Find(QWidget* form, const char* name) {
    auto* widget = form->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  static void Click(QWidget* form, const char* name) {
    auto* button = Find<QPushButton>(form, name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name;
    button->click();
    QApplication::processEvents();
  }

  // Types the text key by key into a focused line edit, as the user would.
  static void Type(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    for (char c : text) {
      const QString key = QString(QChar(c));
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
      QApplication::sendEvent(edit, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
      QApplication::sendEvent(edit, &release);
    }
  }

  // The boxes shown so far, as "kind:text" (E error, I information).
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const auto& entry : prompt_->Entries()) {
      const char* kind = entry.kind == PromptKind::Error         ? "E:"
                         : entry.kind == PromptKind::Information ? "I:"
                                                                 : "?:";
      boxes.push_back(kind + entry.text);
    }
    return boxes;
  }
};

}  // namespace tarq::test
