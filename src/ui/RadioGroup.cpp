/*
 * Wraps a group box whose radio buttons are registered in an exclusive QButtonGroup with their
 * index as id, so the checked id is the selected index. The vector keeps the buttons in order for
 * index lookups, and SetItems rebuilds both.
 */
#include "ui/RadioGroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

namespace tarq {

RadioGroup::RadioGroup(const QString& objectName, QWidget* parent)
    : QGroupBox(parent), group_(new QButtonGroup(this)) {
  setObjectName(objectName);
  new QHBoxLayout(this);
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // Only the newly checked button reports, so a change of selection emits once and clearing the
    // selection emits nothing.
    if (checked) emit ItemIndexChanged(id);
  });
}

void RadioGroup::SetItems(const QStringList& items) {
  // This is read before the old buttons are deleted. If the list shrinks past it, for example
  // index 2 with two new items, SetItemIndex clears the selection.
  const int keep = ItemIndex();
  for (QRadioButton* button : buttons_) {
    group_->removeButton(button);
    delete button;
  }
  buttons_.clear();
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setObjectName(objectName() + "_" + QString::number(i));
    group_->addButton(button, i);
    layout()->addWidget(button);
    buttons_.push_back(button);
  }
  SetItemIndex(keep);
}

int RadioGroup::ItemIndex() const { return group_->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    buttons_[index]->setChecked(true);
    return;
  }
  // An exclusive group cannot uncheck its checked button directly.
  group_->setExclusive(false);
  for (QRadioButton* button : buttons_) button->setChecked(false);
  group_->setExclusive(true);
}

QRadioButton* RadioGroup::Button(int index) const {
  return index >= 0 && index < Count() ? buttons_[index] : nullptr;
}

}  // namespace tarq
