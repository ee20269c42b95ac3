/*
 * Implements each prompt as a modal Qt dialog parented to the active window, routing every call
 * through CallOnWindowThread so the dialog runs on the window thread. Each public method wraps a
 * matching Here function, which builds and runs the dialog and converts its result. The lambdas
 * capture their arguments by reference, which holds because the caller blocks until the dialog has
 * closed.
 */
#include "ui/QtPrompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "ui/FormMsgBox.h"
#include "ui/QtText.h"
#include "ui/ThreadHandOff.h"

namespace tarq {

namespace {

// A box is always shown by the window thread: called from another thread (an exchange that
// runs on a worker), the call is handed to the window thread and waits for its answer, so boxes
// come one at a time in the order the work raises them.

void ShowBoxHere(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
  // With only an OK button the box reports nothing back, and when there is no active window the
  // box has no parent.
  QMessageBox box(icon, Q(caption), Q(text), QMessageBox::Ok, QApplication::activeWindow());
  box.setObjectName("MessageBox");
  box.exec();
}

void ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
  CallOnWindowThread([&] { ShowBoxHere(icon, caption, text); });
}

}  // namespace

void QtPrompt::Information(const std::string& caption, const std::string& text) {
  ShowBox(QMessageBox::Information, caption, text);
}

void QtPrompt::Error(const std::string& caption, const std::string& text) {
  ShowBox(QMessageBox::Critical, caption, text);
}

void QtPrompt::Warning(const std::string& caption, const std::string& text) {
  ShowBox(QMessageBox::Warning, caption, text);
}

bool QtPrompt::Question(const std::string& caption, const std::string& text) {
  return CallOnWindowThread([&] { return QuestionHere(caption, text); });
}

bool QtPrompt::QuestionHere(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Question, Q(caption), Q(text),
                  QMessageBox::Ok | QMessageBox::Cancel, QApplication::activeWindow());
  box.setObjectName("QuestionBox");
  // Cancel is the default, so pressing Enter without choosing answers false.
  box.setDefaultButton(QMessageBox::Cancel);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Any outcome other than OK, including closing the box, returns false.
  return box.exec() == QMessageBox::Ok;
}

std::optional<std::string> QtPrompt::Input(const std::string& caption, const std::string& prompt,
                                           const std::string& initial) {
  return CallOnWindowThread([&] { return InputHere(caption, prompt, initial); });
}

std::optional<std::string> QtPrompt::InputHere(const std::string& caption,
                                               const std::string& prompt,
                                               const std::string& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(QApplication::activeWindow(), Q(caption), Q(prompt),
                                             QLineEdit::Normal, Q(initial), &ok);
  // A cancelled dialog yields no value, while an accepted empty field yields an empty string.
  if (!ok) return std::nullopt;
  return text.toStdString();
}

void QtPrompt::OwnMessage(const std::string& text) {
  CallOnWindowThread([&] { OwnMessageHere(text); });
}

void QtPrompt::OwnMessageHere(const std::string& text) {
  TfrmFormMsgBox box(Q(text), QApplication::activeWindow());
  // The box's result is ignored, since both of its buttons accept.
  box.exec();
}

void ShowBox(QMessageBox::Icon icon, const std::string& caption, const std::string& text) {
  CallOnWindowThread([&] { ShowBoxHere(icon, caption, text); });
}

}  // namespace tarq
