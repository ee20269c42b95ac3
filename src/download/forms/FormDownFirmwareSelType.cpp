/*
 * Lets the user pick how firmware is sent, from the methods in kMethods. Each combo item carries
 * its method code as data, and the constructor preselects by looking up start.Preselected among
 * those codes. When no code matches, the index stays -1 and nothing is chosen. ShowSupportText
 * rewrites the explanation line on every index change. OkClick refuses to close without a choice
 * and stores the code, which Choose returns after a modal run.
 */
#include "download/forms/FormDownFirmwareSelType.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/MessageBoxes.h"
#include "download/forms/DownloadFormKit.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// The methods as code and the language key of their text, in the order the combo box shows them.
struct Method {
  std::string_view code;
  const char* textKey;
};
// The array order is the combo order, and each code is looked up with findData, which takes the
// first matching item.
constexpr Method kMethods[] = {
    {kFirmwareMethodDfu, "Lang_All_00010009_11"},
    {kFirmwareMethodBin, "Lang_All_00010009_12"},
};

template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

}  // namespace

TfrmDownFirmwareSelType::TfrmDownFirmwareSelType(const FirmwareMethodChoice& start, QWidget* parent)
    : QDialog(parent) {
  setObjectName("TfrmDownFirmwareSelType");
  setModal(true);
  setWindowTitle(DlQ("Lang_All_00210020_11"));
  auto* grid = new QGridLayout(this);
  edtLbl_DFirmwareType_ = Named(new QLineEdit(DlQ("Lang_All_00210018_11"), this), "edtLbl_DFirmwareType");
  edtLbl_DFirmwareType_->setReadOnly(true);
  edtLbl_DFirmwareType_->setFrame(false);
  cmbDownFirmwareType_ = Named(new QComboBox(this), "cmbDownFirmwareType");
  for (const Method& method : kMethods) {
    cmbDownFirmwareType_->addItem(DlQ(method.textKey), Q(method.code));
  }
  cmbDownFirmwareType_->setMinimumWidth(260);
  grid->addWidget(edtLbl_DFirmwareType_, 0, 0);
  grid->addWidget(cmbDownFirmwareType_, 0, 1);
  edtSupport_DFirmwareType_ = Named(new QLineEdit(this), "edtSupport_DFirmwareType");
  edtSupport_DFirmwareType_->setReadOnly(true);
  grid->addWidget(edtSupport_DFirmwareType_, 1, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  btnOk_ = Named(new QPushButton(DlQ("Lang_All_00010007_11"), this), "btnOk");
  btnCancel_ = Named(new QPushButton(DlQ("Lang_All_00010008_11"), this), "btnCancel");
  buttons->addStretch();
  buttons->addWidget(btnOk_);
  buttons->addWidget(btnCancel_);
  grid->addLayout(buttons, 2, 0, 1, 2);

  // No method is selected until the printer's answer or the user picks one.
  cmbDownFirmwareType_->setCurrentIndex(cmbDownFirmwareType_->findData(Q(start.Preselected)));
  // The lock applies only when the preselection matched an item; a locked start with an unknown
  // code still leaves the box usable.
  cmbDownFirmwareType_->setEnabled(!(start.Locked && cmbDownFirmwareType_->currentIndex() >= 0));
  // Called by hand once because the index was set before the change signal is connected below.
  ShowSupportText();
  connect(cmbDownFirmwareType_, &QComboBox::currentIndexChanged, this, [this] { ShowSupportText(); });
  connect(btnOk_, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
  ApplyLanguageFont(this);
}

void TfrmDownFirmwareSelType::ShowSupportText() {
  const int index = cmbDownFirmwareType_->currentIndex();
  if (index < 0) {
    edtSupport_DFirmwareType_->setText(DlQ("Lang_All_00210029_11"));
  } else {
    edtSupport_DFirmwareType_->setText(
        Q(DlTextWith("Lang_All_00210028_11", "{0}", S(cmbDownFirmwareType_->itemText(index)))));
  }
  // The cursor goes back to 0 so a long sentence shows from its start.
  edtSupport_DFirmwareType_->setCursorPosition(0);
  // The whole sentence stays readable: the field grows to it (and never shrinks back).
  const int wanted = edtSupport_DFirmwareType_->fontMetrics().horizontalAdvance(
                         edtSupport_DFirmwareType_->text()) + 16;
  if (wanted > edtSupport_DFirmwareType_->minimumWidth()) edtSupport_DFirmwareType_->setMinimumWidth(wanted);
}

void TfrmDownFirmwareSelType::OkClick() {
  const int index = cmbDownFirmwareType_->currentIndex();
  // Index -1 means no method was chosen: a message names the missing field and the dialog stays
  // open.
  if (index < 0) {
    InformationBox(DlTextWith("Lang_All_00010014_11", "{0}", DlText("Lang_All_00210019_11")));
    return;
  }
  // The item's data, the method code, is stored rather than its translated text.
  chosen_ = S(cmbDownFirmwareType_->itemData(index).toString());
  accept();
}

std::optional<std::string> TfrmDownFirmwareSelType::Choose(QWidget* parent,
                                                           const FirmwareMethodChoice& start) {
  TfrmDownFirmwareSelType dialog(start, parent);
  // Any close but OK gives nullopt; the code is read while the stack-held dialog still exists.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.ChosenCode();
}

}  // namespace tarq
