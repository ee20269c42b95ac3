// Typing limits bound what the user types, never what the program shows; exit corrections touch
// only edits the user changed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/EditRules.h"

namespace tarq {
namespace {

void Type(QLineEdit* edit, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
  }
}

void Backspace(QLineEdit* edit) {
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)));
  QApplication::sendEvent(edit, &back);
}

void Leave(QLineEdit* edit) {
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
}

TEST(TypingLimit, ShowsALongerStoredTextWhole) {
  QLineEdit edit;
  InstallTypingLimit(&edit, 10);
  edit.setText("PrinterName-ABCD");  // 16 characters from the printer
  EXPECT_EQ(edit.text(), "PrinterName-ABCD");
  EXPECT_FALSE(WasChangedByUser(&edit));
}

TEST(TypingLimit, StopsTypingAtTheLimit) {
  QLineEdit edit;
  InstallTypingLimit(&edit, 4);
  Type(&edit, "123456");
  EXPECT_EQ(edit.text(), "1234");
  EXPECT_TRUE(WasChangedByUser(&edit));
}

TEST(TypingLimit, ALongStoredTextCanBeShortenedButNotLengthened) {
  QLineEdit edit;
  InstallTypingLimit(&edit, 3);
  edit.setText("12345");
  edit.end(false);
  Type(&edit, "6");
  EXPECT_EQ(edit.text(), "12345");
  Backspace(&edit);
  EXPECT_EQ(edit.text(), "1234");
  Type(&edit, "7");  // back to 5 would still be longer than the limit and than before
  EXPECT_EQ(edit.text(), "1234");
}

TEST(TypingLimit, BoundsAPaste) {
  QLineEdit edit;
  InstallTypingLimit(&edit, 4);
  QApplication::clipboard()->setText("abcdefgh");
  edit.paste();
  EXPECT_EQ(edit.text(), "");  // refused whole rather than cut somewhere the user did not see
  edit.setText("ab");
  edit.end(false);
  QApplication::clipboard()->setText("cd");
  edit.paste();
  EXPECT_EQ(edit.text(), "abcd");
}

TEST(ExitCorrection, LeavesAnUntouchedOutOfRangeValueAlone) {
  QLineEdit edit;
  InstallExitCorrection(&edit, WholeRange{38, 400});
  edit.setText("30");  // as read from the printer
  Leave(&edit);
  CorrectEditNow(&edit);
  EXPECT_EQ(edit.text(), "30");
}

TEST(ExitCorrection, CorrectsAnEditTheUserChanged) {
  QLineEdit edit;
  InstallExitCorrection(&edit, WholeRange{38, 400});
  edit.setText("300");
  edit.end(false);
  Type(&edit, "0");  // 3000
  Leave(&edit);
  EXPECT_EQ(edit.text(), "400");
  EXPECT_TRUE(WasChangedByUser(&edit));
  ForgetUserChange(&edit);
  EXPECT_FALSE(WasChangedByUser(&edit));
}

TEST(ExitCorrection, SetCorrectsAChangedEditThatStillHasFocus) {
  QLineEdit edit;
  InstallExitCorrection(&edit, WholeRange{0, 99});
  edit.setText("5");
  Backspace(&edit);  // empty, never left
  CorrectEditNow(&edit);
  EXPECT_EQ(edit.text(), "0");
}

}  // namespace
}  // namespace tarq
