/*
 * Builds the advanced-settings dialog from two fixed-size buttons that start hidden; only the
 * buttons handed to PlaceButtons are moved into a three-column grid and shown, and the dialog is
 * then sized to that grid. Outside debug mode the list is empty, so neither button appears. The
 * factory-parameter button asks CommandLibrary to show the form named "UltSetIDSN".
 */
#include "app/FormAdvancedSettings.h"

#include <QPushButton>

#include "core/CommandLibrary.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "language/TextTable.h"
#include "ui/LanguageFont.h"

namespace tarq {

TfrmAdvancedSettings::TfrmAdvancedSettings(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAdvancedSettings");
  setWindowTitle(QString::fromStdString(LookupTableText("Lang_All_00210172_14")));

  // This button gets no text or connection here and is never placed.
  btnSetBTFunction_ = new QPushButton(this);
  btnSetBTFunction_->setObjectName("btnSetBTFunction");
  btnSetBTFunction_->setFixedSize(150, 32);
  btnSetBTFunction_->hide();

  btnFactoryParaSet_ = new QPushButton(this);
  btnFactoryParaSet_->setObjectName("btnFactoryParaSet");
  btnFactoryParaSet_->setText(QString::fromStdString(LookupTableText("Lang_All_00210172_12")));
  btnFactoryParaSet_->setFixedSize(150, 32);
  btnFactoryParaSet_->hide();
  connect(btnFactoryParaSet_, &QPushButton::clicked, this,
          &TfrmAdvancedSettings::btnFactoryParaSetClick);

  ApplyLanguageFont(this);
  std::vector<QPushButton*> placed;
  if (IsDebugMode()) placed.push_back(btnFactoryParaSet_);
  PlaceButtons(placed);
}

void TfrmAdvancedSettings::PlaceButtons(const std::vector<QPushButton*>& placed) {
  // The cell size is taken from btnFactoryParaSet_, so every placed button is laid out as 150 by
  // 32.
  const int buttonWidth = btnFactoryParaSet_->width();
  const int buttonHeight = btnFactoryParaSet_->height();
  for (size_t k = 0; k < placed.size(); ++k) {
    const int column = static_cast<int>(k % kColumns);
    const int row = static_cast<int>(k / kColumns);
    placed[k]->move(kMargin + column * (buttonWidth + kGap), kMargin + row * (buttonHeight + kGap));
    placed[k]->show();
  }
  // One placed button: rows = 1, height 2*6 + 32 + 0 = 44; width is always 2*6 + 3*150 + 2*6 =
  // 474, whatever the count.
  const int rows = static_cast<int>((placed.size() + kColumns - 1) / kColumns);
  const int width = 2 * kMargin + kColumns * buttonWidth + 2 * kGap;
  // With no placed button the formula leaves a strip of one margin.
  const int height = 2 * kMargin + rows * buttonHeight + (rows - 1) * kGap;
  setFixedSize(width, height);
}

void TfrmAdvancedSettings::btnFactoryParaSetClick() {
  CommandLibrary::Instance().ShowForm("UltSetIDSN");
}

}  // namespace tarq
