/*
 * Builds a modal text box with a read-only memo over a fixed 48-pixel button strip, whose OK and
 * Cancel buttons are positioned by hand rather than by a layout. The constructor stacks memo and
 * strip in a margin-free vertical layout, so the strip spans the whole dialog width. Every resize
 * recomputes the button positions through OkLeftFor, and every show applies the language font
 * first.
 */
#include "ui/FormMsgBox.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/mdlConstLangVar.h"
#include "ui/LanguageFont.h"

namespace tarq {

namespace {
constexpr int kStripHeight = 48;
}  // namespace

TfrmFormMsgBox::TfrmFormMsgBox(const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmFormMsgBox");
  const TConstLangV* lang = ConstLangV();
  setWindowTitle(lang ? QString::fromStdString(lang->TitleMessage()) : QString());

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("memoMessage");
  memo_->setReadOnly(true);
  memo_->setPlainText(text);

  strip_ = new QWidget(this);
  strip_->setObjectName("pnlButtons");
  strip_->setFixedHeight(kStripHeight);
  ok_ = new QPushButton(lang ? QString::fromStdString(lang->OkText()) : QString(), strip_);
  ok_->setObjectName("btnOK");
  cancel_ = new QPushButton(lang ? QString::fromStdString(lang->CancelText()) : QString(), strip_);
  cancel_->setObjectName("btnCancel");
  for (QPushButton* button : {ok_, cancel_}) {
    button->setFixedSize(kButtonWidth, kButtonHeight);
    connect(button, &QPushButton::clicked, this, &QDialog::accept);
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(memo_, 1);
  layout->addWidget(strip_);
  // At 2 x 88 + 64 = 240 pixels, OkLeftFor gives 0, so the pair cannot start left of the window.
  setMinimumWidth(2 * kButtonWidth + kButtonGap);
  resize(420, 240);
}

int TfrmFormMsgBox::OkLeftFor(int clientWidth) {
  // For a width of 600: (600 - 176 - 64) / 2 = 180, and Cancel then lands at 180 + 88 + 64 = 332.
  return (clientWidth - 2 * kButtonWidth - kButtonGap) / 2;
}

void TfrmFormMsgBox::showEvent(QShowEvent* event) {
  ApplyLanguageFont(this);
  QDialog::showEvent(event);
}

void TfrmFormMsgBox::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  PlaceButtons();
}

void TfrmFormMsgBox::PlaceButtons() {
  const int okLeft = OkLeftFor(width());
  // (48 - 28) / 2 = 10 keeps the buttons vertically centred in the strip.
  const int top = (kStripHeight - ok_->height()) / 2;
  ok_->move(okLeft, top);
  cancel_->move(okLeft + ok_->width() + kButtonGap, top);
}

}  // namespace tarq
