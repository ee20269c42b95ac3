// Shared parts of the block parameter form tests: the form classes by name (the registry's), reading and changing
// controls as a user would, changing the model context, and a fixture that puts a block into the
// emulator, opens a form on it and reads back what the emulator stored.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/mdlReplies.h"
#include "ModelContextChanges.h"
#include "params/BlockFormRules.h"
#include "params/forms/FormParaSet_M01.h"
#include "params/forms/FormParaSet_M02.h"
#include "params/forms/FormParaSet_M07.h"
#include "params/forms/FormParaSet_M13.h"
#include "params/forms/FormParaSet_M17_M22.h"
#include "params/forms/FormParaSet_M50.h"
#include "params/forms/ParaFormRegistry.h"
#include "ProgramEmulatorFixture.h"
#include "ui/RadioGroup.h"

namespace tarq::test {

using Bytes = std::string;
// Every block form class by its name without "T_frmParaSet_", from the program's own registry
// (a form the program offers is covered without a change here).
inline std::map<std::string, const BlockParaFormEntry*> BlockFormFactories() {
  std::map<std::string, const BlockParaFormEntry*> factories;
  for (const BlockParaFormEntry& entry : BlockParaForms()) {
    factories[std::string(entry.name.substr(std::string_view("T_frmParaSet_").size()))] = &entry;
  }
  return factories;
}

inline std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// What a control shows, as text: the combo's text, the radio group's or check box's index, the
// edit's text.
inline std::string Shown(QWidget* control) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->currentText().toStdString();
  if (auto* group = qobject_cast<RadioGroup*>(control)) return std::to_string(group->ItemIndex());
  if (auto* check = qobject_cast<QCheckBox*>(control)) return check->isChecked() ? "1" : "0";
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text().toStdString();
  return "?";
}

// Changes a control as a user would: a combo or radio group by item index, a check box by 0/1,
// an edit by its text.
inline void Change(QWidget* control, const std::string& value) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    combo->setCurrentIndex(std::stoi(value));
  } else if (auto* group = qobject_cast<RadioGroup*>(control)) {
    group->SetItemIndex(std::stoi(value));
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    check->setChecked(value == "1");
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(QString::fromStdString(value));
  }
}

// Replaces an edit's text as a user does (select all, then type or paste over it): the edit then
// counts as changed by the user, its typing limit applies and so does its exit correction.
inline void UserTypes(QLineEdit* edit, const std::string& text) {
  edit->selectAll();
  if (text.empty()) {
    edit->del();
  } else {
    edit->insert(QString::fromStdString(text));
  }
}

// Moves a combo box's selection with the arrow keys, as a user does (steps > 0 down, < 0 up).
inline void UserMovesSelection(QComboBox* combo, int steps) {
  for (int i = 0; i != steps; i += steps > 0 ? 1 : -1) {
    QKeyEvent press(QEvent::KeyPress, steps > 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(combo, &press);
  }
}

class BlockFormFixture : public ProgramEmulatorFixture {
 protected:
  void TearDown() override {
    form_.reset();
    ProgramEmulatorFixture::TearDown();
  }

  // Starts the emulator with the profile and the program with one printer listed on it.
  Bytes StoredBlock() const {
    return emulator_->WithEngine([](emu::PrinterEngine& e) { return e.Block(); });
  }
  unsigned char StoredByte(std::size_t at) const {
    return static_cast<unsigned char>(StoredBlock()[at]);
  }

  // Puts a block (with a fresh checksum) into the emulator.
  void LoadBlock(const Bytes& block) {
    ParameterBlock b{};
    std::copy(block.begin(), block.end(), b.begin());
    StoreBlockChecksum(b);
    emulator_->WithEngine([&](emu::PrinterEngine& e) { e.SetBlock(Bytes(b.begin(), b.end())); });
  }

  // The emulator's block with every byte the form does not show (for this model) replaced by a
  // pattern, so a form that touches a byte it should not is seen.
  Bytes PatternedBlock(const std::string& form, const ModelContext& context) {
    Bytes block = StoredBlock();
    std::set<std::size_t> shown;
    for (const BlockField& field : FormFields(*FindBlockForm(form), BlockFormConditions(form, context))) {
      for (std::size_t at : FieldBytes(field)) shown.insert(at);
    }
    for (std::size_t at = 1; at < 254; ++at) {
      if (shown.count(at) == 0) block[at] = static_cast<char>((at * 37 + 11) & 0xFF);
    }
    return block;
  }

  TBlockParaForm* Open(const std::string& form, ModelContext context) {
    form_ = BlockFormFactories().at(form)->create(std::move(context), DeviceBlockExchange(), window_.get());
    form_->show();
    QApplication::processEvents();
    return form_.get();
  }

  QWidget* Control(const char* name) {
    auto* control = form_->findChild<QWidget*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QLineEdit* Edit(const char* name) { return qobject_cast<QLineEdit*>(Control(name)); }
  QPushButton* SetButton() { return form_->findChild<QPushButton*>("btnSet"); }

  // Processes events until the form is hidden, at most a second.
  bool WaitUntilClosed() {
    QElapsedTimer timer;
    timer.start();
    while (form_->isVisible() && timer.elapsed() < 1000) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return !form_->isVisible();
  }

  // Journal position of the first command of a kind (and key), -1 when none came.
  long Position(const std::string& kind, const std::string& key = {}) const {
    const auto entries = emulator_->JournalEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].kind == kind && (key.empty() || entries[i].key == key)) return static_cast<long>(i);
    }
    return -1;
  }

  std::unique_ptr<TBlockParaForm> form_;
};

// One form's round trip: open on a patterned block, check shown values, change fields, Set; the
// stored block must hold exactly the expected changes.
struct FormCase {
  const char* name;
  const char* form;
  const char* profile;  // emulator profile
  const char* listed;   // listed model of the printer
  ContextChanges context;
  std::vector<std::pair<const char*, std::string>> shown;    // control → text before changes
  std::vector<std::pair<const char*, std::string>> changes;  // control → new value
  std::vector<std::pair<std::size_t, unsigned>> bytes;       // offset → stored byte after Set
  std::vector<const char*> absent;                           // controls the form must not have
};

inline void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class BlockFormRoundTrip : public BlockFormFixture, public ::testing::WithParamInterface<FormCase> {};

}  // namespace tarq::test
