// TfrmFormMsgBox: the program's own message box. Caption "_MSG_Title_Message" and the buttons
// "_OK" and "_Cancel" come from the early language holder; the text stands in a read-only
// multi-line box above a bottom button strip; both buttons just close the window.
//
// Button rule, on every resize: OK stands at half of (client width - 2 x button width - 64) and
// Cancel 64 pixels right of OK, so the pair is centred with a 64-pixel gap. The window is never
// narrower than the pair, so OK never leaves the window on the left.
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
  static constexpr int kButtonWidth = 88;
  static constexpr int kButtonHeight = 28;

  // Left position of OK for a client width (the button rule).
  static int OkLeftFor(int clientWidth);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void PlaceButtons();

  QPlainTextEdit* memo_;
  QWidget* strip_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace tarq
