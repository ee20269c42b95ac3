// A Set nobody touched changes nothing on a printer that keeps its settings as named values or
// numbered keys. Every such emulator profile is opened as the program opens it (the main
// window's parameter button), with stored values that the form cannot show exactly — numbers
// off their lists, an unknown code page, a long Bluetooth name, a negative stop position — and
// Set is pressed untouched: the printer's whole stored state must be identical afterwards, the
// values the form could not show must not have been sent, and the form must name them.
//
// Then the faults of a printer that answers badly: one value or every value unanswered, and an
// answer that comes after its bound and must not pass for the next value's.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "core/Settings.h"
#include "device/Transport.h"
#include "emulator/Faults.h"
#include "emulator/ModelProfile.h"
#include "params/forms/FormParaSet_M01P.h"
#include "params/forms/FormParaSet_M08.h"
#include "params/forms/FormParaSet_M14.h"
#include "params/forms/ParaFormTexts.h"
#include "params/NumberedKeys.h"
#include "params/ParamVocabulary.h"
#include "ProgramEmulatorFixture.h"

namespace tarq {
namespace {

using emu::SettingsStyle;

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// A label's text without its trailing colon, as the form names it.
std::string Bare(std::string label) {
  for (const std::string colon : {":", "\xEF\xBC\x9A"}) {
    if (label.size() >= colon.size() && label.compare(label.size() - colon.size(), colon.size(), colon) == 0) {
      label.erase(label.size() - colon.size());
    }
  }
  return label;
}

std::string Le16(int value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// The key-value profiles of the emulator's table: a new one is covered without a change here.
std::vector<std::string> KeyValueProfiles() {
  std::vector<std::string> names;
  for (const emu::ModelProfile& profile : emu::AllProfiles()) {
    if (profile.style != SettingsStyle::Block) names.push_back(profile.name);
  }
  return names;
}

// Stored values a form cannot show exactly, and the ones it can but that typing limits or exit
// corrections used to change. `left` are the names (or key numbers) that must not be sent.
struct NamedStress {
  std::vector<std::pair<std::string, std::string>> values;
  std::set<std::string> left;   // not sent
  std::set<std::string> named;  // named by the form (an address is shown, just not sent back)
};
const NamedStress kNamedStress{
    {{"density", "40"},                   // above the density range
     {"heat_adj", "-7"},                  // not one of −50 … 50 in steps of 5
     {"code_page", "9999"},               // no such code page
     {"speed", "19"},                     // not in the model's speed list
     {"bt_mac", "00:1a:7d:da:7a:3f"},
     {"bt_name", "Warehouse-Line-3"},     // longer than the 10 characters one may type
     {"bt_pwd", "0000"},
     {"tear_off", "-150"},                // outside ±120, shown and written back as it is
     {"eth_dhcp", "off"},
     {"eth_ip", "192.168.1.120"},         // written with a dot after each octet: not sent back
     {"eth_mask", "255.255.255.0."}},     // in the written form already: sent back unchanged
    {"density", "heat_adj", "code_page", "speed", "eth_ip", "eth_gateway"},
    {"density", "heat_adj", "code_page", "speed"}};

struct NumberedStress {
  std::vector<std::pair<int, std::string>> keys;
  std::set<std::string> left;
};
const NumberedStress kM14Stress{
    {{206, "\x07"},                       // no such detection mode
     {203, "\x28"},                       // density 40: not in the list
     {208, Le16(-81)},                    // −81 dots: shown as −10 mm, which writes −80
     {416, "\xc8"},                       // 200: beyond the release-paper list
     {322, Le16(9999)},                   // no such code page
     {104, std::string("Warehouse-L3", 12)}},  // 12 characters, the typing limit is 10
    {"206", "203", "208", "416", "322"}};
const NumberedStress kM01PStress{
    {{203, "\x28"},                       // density item 40 of 16
     {414, "\x07"},                       // backlight item 7 of 4
     {208, Le16(-50)},                    // −50, once shown as "-5" and written as −6
     {416, "\xc8"},
     {238, Le16(1000)}},                  // four digits, the typing limit is 3
    {"203", "414", "208", "416"}};

class UntouchedSetTest : public test::ProgramEmulatorFixture {
 protected:
  void SetValues(const std::vector<std::pair<std::string, std::string>>& values) {
    emulator_->WithEngine([&](emu::PrinterEngine& e) {
      for (const auto& [key, value] : values) e.SetValue(key, value);
    });
  }
  void SetKeys(const std::vector<std::pair<int, std::string>>& keys) {
    std::string error;
    const bool loaded = emulator_->WithEngine([&](emu::PrinterEngine& e) {
      std::string state = e.SaveState();
      for (const auto& [code, bytes] : keys) {
        // Only keys the model has: the form reads no others.
        if (e.KeyValue(code)) state += "key " + std::to_string(code) + " " + Hex(bytes) + "\n";
      }
      return e.LoadState(state, &error);
    });
    ASSERT_TRUE(loaded) << error;
  }
  std::string State() const {
    return emulator_->WithEngine([](emu::PrinterEngine& e) { return e.SaveState(); });
  }
  std::string Value(const std::string& key) const {
    return emulator_->WithEngine([&](emu::PrinterEngine& e) { return e.Value(key).value_or("?"); });
  }

  // The names (getval/setval) or key numbers (getkey/setkey) of a kind, in order.
  std::vector<std::string> Keys(const std::string& kind) const {
    std::vector<std::string> keys;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == kind) keys.push_back(entry.key);
    }
    return keys;
  }
  static bool Has(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }
  bool SawError(const std::string& key) const {
    for (const auto& entry : prompt_->Entries()) {
      if (entry.kind == PromptKind::Error && entry.text == LookupText(key)) return true;
    }
    return false;
  }

  // What the test saw of the form before it pressed Set (or gave up).
  struct Seen {
    std::string form;
    bool setEnabled = false;
    std::vector<std::string> unread;  // names (named forms) or key numbers (numbered forms)
    std::string unreadLabel;
    bool unreadLabelShown = false;
    std::map<std::string, std::string> edits;  // every line edit's text
    std::vector<std::string> narrowCombos;     // combo boxes that cut their longest item
  };

  // The combo boxes shown on any page whose text field is narrower than their longest item.
  static std::vector<std::string> NarrowCombos(QDialog* dialog) {
    std::vector<std::string> narrow;
    auto check = [&] {
      QApplication::processEvents();
      for (auto* combo : dialog->findChildren<QComboBox*>()) {
        if (!combo->isVisibleTo(dialog)) continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = combo->rect();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        int needed = 0;
        for (int i = 0; i < combo->count(); ++i) {
          needed = std::max(needed, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
        }
        const std::string name = combo->objectName().toStdString();
        if (field.width() < needed &&
            std::find(narrow.begin(), narrow.end(), name) == narrow.end()) {
          narrow.push_back(name);
        }
      }
    };
    check();
    for (auto* tabs : dialog->findChildren<QTabWidget*>()) {
      const int current = tabs->currentIndex();
      for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i)) continue;
        tabs->setCurrentIndex(i);
        check();
      }
      tabs->setCurrentIndex(current);
    }
    return narrow;
  }

  // Presses the main window's parameter button; when the form has finished reading, `act`
  // runs on it (true: press Set untouched; false: close it). Returns what was seen.
  Seen OpenAsTheProgramDoes(bool pressSet = true) {
    Seen seen;
    QTimer poll;
    QElapsedTimer elapsed;
    elapsed.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      auto* set = dialog->findChild<QPushButton*>("btnSet");
      if (set == nullptr) return;
      auto* named = qobject_cast<TNamedParaForm*>(dialog);
      auto* numbered = qobject_cast<TNumberedKeyForm*>(dialog);
      const bool errorShown = !prompt_->Entries().empty() &&
                              prompt_->Entries().back().kind == PromptKind::Error;
      // The M08 form reads after it is painted; the others while being shown.
      if (named && !set->isEnabled() && !errorShown && elapsed.elapsed() < 60000) return;
      poll.stop();
      seen.form = dialog->objectName().toStdString();
      seen.setEnabled = set->isEnabled();
      if (named) seen.unread = named->UnreadParameters();
      if (numbered) {
        for (std::uint16_t code : numbered->UnreadKeyCodes()) seen.unread.push_back(std::to_string(code));
      }
      if (auto* label = dialog->findChild<QLabel*>("lblUnread")) {
        seen.unreadLabel = label->text().toStdString();
        seen.unreadLabelShown = !label->isHidden();
      }
      for (auto* edit : dialog->findChildren<QLineEdit*>()) {
        seen.edits[edit->objectName().toStdString()] = edit->text().toStdString();
      }
      seen.narrowCombos = NarrowCombos(dialog);
      if (pressSet && set->isEnabled()) set->click();
      if (dialog->isVisible()) dialog->reject();  // a form that wrote nothing stays open
    });
    poll.start(20);
    Button("btnParameterSetting")->click();
    return seen;
  }

  // Every command sent has been handled (a Set ends with the printer's restart when it wrote).
  void WaitUntilQuiet() {
    emulator_->WaitForCommand("do", "reset_printer", 2000);
  }

  // The bounds before a test shortens them (the fixture's scope puts them back at the end).
  ReadTimeouts savedTimeouts_ = CurrentReadTimeouts();
};

// --- One case per key-value profile: an untouched Set changes nothing ---

class UntouchedSetOfEveryKeyValueProfile : public UntouchedSetTest,
                                           public ::testing::WithParamInterface<std::string> {};

TEST_P(UntouchedSetOfEveryKeyValueProfile, LeavesEveryStoredValueAsItWas) {
  StartOn(GetParam());
  const emu::ModelProfile& profile = *emu::FindProfile(GetParam());
  const bool named = profile.style == SettingsStyle::Named;
  const bool m14 = profile.formFamily == "M14";
  std::set<std::string> left;
  std::set<std::string> namedByForm;
  if (named) {
    SetValues(kNamedStress.values);
    left = kNamedStress.left;
    namedByForm = kNamedStress.named;
  } else {
    const NumberedStress& stress = m14 ? kM14Stress : kM01PStress;
    SetKeys(stress.keys);
    left = namedByForm = stress.left;
    // A model whose stop position goes out in two's-complement form writes −50 back as the
    // word it read: shown exactly, so written like any other value.
    if (!m14 && M01PStopRulesFor(CurrentModelContext()).raw) {
      left.erase("208");
      namedByForm.erase("208");
    }
  }
  const std::string before = State();
  emulator_->ClearJournal();

  const Seen seen = OpenAsTheProgramDoes();
  ASSERT_FALSE(seen.form.empty()) << "no parameter form opened";
  ASSERT_TRUE(seen.setEnabled) << seen.form;
  WaitUntilQuiet();

  // The printer holds exactly what it held.
  EXPECT_EQ(State(), before);
  const std::vector<std::string> read = Keys(named ? "getval" : "getkey");
  const std::vector<std::string> sent = Keys(named ? "setval" : "setkey");
  EXPECT_FALSE(sent.empty()) << "the values the form shows exactly are written back";
  for (const std::string& key : left) {
    if (!Has(read, key)) continue;  // not a value of this model's form
    EXPECT_FALSE(Has(sent, key)) << key << " would have changed but was written";
    if (namedByForm.count(key)) {
      EXPECT_TRUE(Has(seen.unread, key)) << key << " is not named by the form";
    }
  }
  EXPECT_TRUE(seen.unreadLabelShown);
  EXPECT_NE(seen.unreadLabel.find(Bare(LookupText(named ? "Lang_All_00210095_11"
                                                       : "FormParaSet_M01_lblDensity"))),
            std::string::npos)
      << seen.unreadLabel;
  // The long Bluetooth name and the negative stop position are shown whole.
  if (named && Has(read, "bt_name")) {
    EXPECT_EQ(seen.edits.at("txtBTName"), "Warehouse-Line-3");
    EXPECT_TRUE(Has(sent, "bt_name"));
  }
  if (!named && Has(read, "104")) {
    EXPECT_EQ(seen.edits.at("txtBTName"), "Warehouse-L3");
  }
  // −50 is stored as the word 65486: the models the catalog reads it signed for show −50, the
  // others the word less 65535 (which the two's-complement models write back as the same word).
  if (!named && !m14) {
    const bool plain = M01PStopRulesFor(CurrentModelContext()).plain;
    EXPECT_EQ(seen.edits.at("txtPrintToStop"), plain ? "-50" : "-49") << GetParam();
  }
  if (named) {
    EXPECT_EQ(seen.edits.at("txtTearOff"), "-150");
  }
  // Every choice reads whole ("Label paper (gap)" was cut).
  EXPECT_TRUE(seen.narrowCombos.empty()) << ::testing::PrintToString(seen.narrowCombos);
}

INSTANTIATE_TEST_SUITE_P(Profiles, UntouchedSetOfEveryKeyValueProfile,
                         ::testing::ValuesIn(KeyValueProfiles()),
                         [](const auto& info) {
                           std::string name;
                           for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// --- A printer that answers badly ---

TEST_F(UntouchedSetTest, NamedValueWithoutAnswerIsNotWrittenAndIsNamed) {
  StartOn("M08");
  emulator_->AddFault(*emu::ParseFault("no-reply@getval:heat_adj"));
  const std::string before = State();
  emulator_->ClearJournal();
  const Seen seen = OpenAsTheProgramDoes();
  ASSERT_TRUE(seen.setEnabled);
  WaitUntilQuiet();
  const std::vector<std::string> sent = Keys("setval");
  EXPECT_FALSE(Has(sent, "heat_adj"));
  EXPECT_TRUE(Has(sent, "density"));  // the others are written back as read
  EXPECT_TRUE(Has(sent, "speed"));
  EXPECT_EQ(seen.unread, (std::vector<std::string>{"heat_adj"}));
  // Named as in a sentence: the caption without its trailing colon, at the end of the line.
  const std::string caption = CaptionWithoutColon(LookupText("FormParaSet_M02_lblHeatAdj"));
  ASSERT_FALSE(caption.empty());
  ASSERT_GE(seen.unreadLabel.size(), caption.size());
  EXPECT_EQ(seen.unreadLabel.substr(seen.unreadLabel.size() - caption.size()), caption);
  EXPECT_EQ(State(), before);
}

TEST_F(UntouchedSetTest, SilentNamedPrinterLeavesSetDisabledAndWritesNothing) {
  // Shorter bounds: every value waits for its answer in vain.
  ReadTimeouts fast = savedTimeouts_;
  fast.firstByteMs = 100;
  SetReadTimeouts(fast);
  StartOn("M08");
  emulator_->AddFault(*emu::ParseFault("no-reply@getval"));
  emulator_->ClearJournal();
  const Seen seen = OpenAsTheProgramDoes();
  EXPECT_EQ(seen.form, "T_frmParaSet_M08");
  EXPECT_FALSE(seen.setEnabled);
  EXPECT_TRUE(SawError("_Err_ReadData"));
  EXPECT_TRUE(Has(seen.unread, "density"));
  EXPECT_TRUE(Has(seen.unread, "heat_adj"));
  EXPECT_TRUE(seen.unreadLabelShown);
  EXPECT_TRUE(Keys("setval").empty());
  EXPECT_TRUE(Keys("do").empty());  // no restart
}

TEST_F(UntouchedSetTest, LateNamedAnswerIsNotTakenForTheNextValue) {
  StartOn("M08");
  SetValues({{"heat_adj", "10"}, {"speed", "4"}, {"code_page", "850"}});
  // The answer comes after the read bound (50 ms wait + 500 ms), within the next read's.
  emulator_->AddFault(*emu::ParseFault("late=800@getval:heat_adj"));
  const std::string before = State();
  emulator_->ClearJournal();
  const Seen seen = OpenAsTheProgramDoes();
  ASSERT_TRUE(seen.setEnabled);
  WaitUntilQuiet();
  const std::vector<std::string> sent = Keys("setval");
  EXPECT_FALSE(Has(sent, "heat_adj"));
  EXPECT_EQ(seen.unread, (std::vector<std::string>{"heat_adj"}));
  EXPECT_EQ(Value("speed"), "4");
  EXPECT_EQ(Value("code_page"), "850");
  EXPECT_EQ(State(), before);
}

// The numbered forms with a model's features, opened directly (the command library of the test
// program supports none of them).
class NumberedFaultTest : public UntouchedSetTest {
 protected:
  void TearDown() override {
    form_.reset();
    UntouchedSetTest::TearDown();
  }
  static ModelContext WithFeatures(std::vector<std::string> codes) {
    ModelContext context = CurrentModelContext();
    auto permission = context.permission;
    context.permission = [codes, permission](std::string_view code) {
      if (std::find(codes.begin(), codes.end(), code) != codes.end()) return 1;
      return permission ? permission(code) : 0;
    };
    return context;
  }
  template <class Form>
  Form* Open(ModelContext context) {
    auto form = std::make_unique<Form>(std::move(context), DeviceNumberedKeyExchange(), window_.get());
    Form* raw = form.get();
    form_ = std::move(form);
    form_->show();
    QApplication::processEvents();
    return raw;
  }
  void SetUntouched() {
    form_->findChild<QPushButton*>("btnSet")->click();
    WaitUntilQuiet();
  }
  std::unique_ptr<TNumberedKeyForm> form_;
};

TEST_F(NumberedFaultTest, OptionalKeyWithoutAnswerIsNotWrittenAndIsNamed) {
  StartOn("M01P");
  emulator_->AddFault(*emu::ParseFault("no-reply@getkey:236"));
  const std::string before = State();
  emulator_->ClearJournal();
  auto* form = Open<T_frmParaSet_M01P>(WithFeatures({"0125000001", "0121000001", "0140000001"}));
  EXPECT_EQ(form->UnreadKeyCodes(), (std::vector<std::uint16_t>{236}));
  EXPECT_FALSE(form->findChild<QLabel*>("lblUnread")->isHidden());
  SetUntouched();
  const std::vector<std::string> sent = Keys("setkey");
  EXPECT_FALSE(Has(sent, "236"));
  EXPECT_TRUE(Has(sent, "206"));
  EXPECT_TRUE(Has(sent, "238"));
  EXPECT_EQ(State(), before);
}

TEST_F(NumberedFaultTest, LateKeyAnswerIsNotTakenForTheNextKey) {
  StartOn("M14");
  SetKeys({{416, "\x07"}, {322, Le16(45)}});
  emulator_->AddFault(*emu::ParseFault("late=800@getkey:416"));
  const std::string before = State();
  emulator_->ClearJournal();
  auto* form = Open<T_frmParaSet_M14>(WithFeatures({"0142020002"}));
  // The code page after the late release paper is its own: 45, not 07 and a byte of 45.
  EXPECT_EQ(form->findChild<QComboBox*>("cmbCodepage")->currentText().toStdString(),
            ValueOfName(form->CodePages(), "45").value_or("?"));
  EXPECT_EQ(form->UnreadKeyCodes(), (std::vector<std::uint16_t>{416}));
  SetUntouched();
  EXPECT_FALSE(Has(Keys("setkey"), "416"));
  EXPECT_TRUE(Has(Keys("setkey"), "322"));
  EXPECT_EQ(State(), before);
}

TEST_F(NumberedFaultTest, SilentNumberedPrinterWritesNothing) {
  StartOn("M14");
  emulator_->AddFault(*emu::ParseFault("no-reply@getkey"));
  emulator_->ClearJournal();
  auto* form = Open<T_frmParaSet_M14>(CurrentModelContext());
  EXPECT_TRUE(SawError("_Err_ReadData"));
  EXPECT_FALSE(form->findChild<QPushButton*>("btnSet")->isEnabled());
  EXPECT_EQ(form->UnreadKeyCodes(), (std::vector<std::uint16_t>{206}));  // the first key failed
  form->btnSetClick();
  EXPECT_FALSE(emulator_->WaitForCommand("setkey", "", 300).has_value());
  EXPECT_TRUE(Keys("do").empty());
}

// An untouched Set whose values all could not be shown writes nothing and does not restart.
TEST_F(NumberedFaultTest, SetWithNothingToWriteSendsNoRestart) {
  StartOn("M14");
  SetKeys({{206, "\x07"}, {203, "\x28"}, {202, "\x09"}, {208, Le16(-81)}, {416, "\xc8"}});
  const std::string before = State();
  emulator_->ClearJournal();
  Open<T_frmParaSet_M14>(CurrentModelContext());
  form_->findChild<QPushButton*>("btnSet")->click();
  EXPECT_FALSE(emulator_->WaitForCommand("do", "", 500).has_value());
  EXPECT_TRUE(Keys("setkey").empty());
  EXPECT_EQ(form_->result(), QDialog::Accepted);
  EXPECT_EQ(State(), before);
}

}  // namespace
}  // namespace tarq
