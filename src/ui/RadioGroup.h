// A captioned group of radio buttons with one selected item, as the parameter forms use for their
// on/off and two-choice settings: ItemIndex is the selected item (-1 none).
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QButtonGroup;
class QRadioButton;

namespace tarq {

class RadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit RadioGroup(const QString& objectName, QWidget* parent = nullptr);

  // Replaces the items; the selection is kept when its index still exists.
  void SetItems(const QStringList& items);
  int Count() const { return static_cast<int>(buttons_.size()); }
  int ItemIndex() const;
  // -1 (or an index outside the items) clears the selection.
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const;

 signals:
  void ItemIndexChanged(int index);

 private:
  QButtonGroup* group_;
  std::vector<QRadioButton*> buttons_;
};

}  // namespace tarq
