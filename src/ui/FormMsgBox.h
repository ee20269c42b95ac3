// TfrmFormMsgBox: the program's own message box. Caption "_MSG_Title_Message" and the buttons
// "_OK" and "_Cancel" come from the early language holder; the text stands in a read-only
// multi-line box above a bottom button strip; both buttons just close the window.
#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tarq {

class TfrmFormMsgBox : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmFormMsgBox(const QString& text, QWidget* parent = nullptr);

  static constexpr int kButtonGap = 64;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceButtons();

  QPlainTextEdit* memo_;
  QWidget* strip_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace tarq
