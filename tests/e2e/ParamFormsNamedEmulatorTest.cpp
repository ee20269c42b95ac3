// The named-parameter forms (T_frmParaSet_M08, T_frmParaSet_M09) against the printer emulator
// over TCP: each form reads the printer's text variables with getval, shows them, and on Set
// writes them with setval in its order and restarts the printer with do "reset_printer". The
// getval / setval / do commands the emulator received, and the values it stores afterwards, are
// the assertions.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "core/Settings.h"
#include "core/WaitClock.h"
#include "emulator/Faults.h"
#include "ModelContextChanges.h"
#include "params/forms/FormParaSet_M08.h"
#include "params/forms/ParaFormTexts.h"
#include "ProgramEmulatorFixture.h"
#include "ui/RadioGroup.h"

namespace tarq {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

using test::ContextChanges;
using test::Changed;

class NamedFormsTest : public test::ProgramEmulatorFixture {
 protected:
  // Runs the fixture's own setup first, then swaps in a shortened wait function; the one it
  // replaces is kept in previousWait_ so a single test can go back to real waits.
  void SetUp() override {
    ProgramEmulatorFixture::SetUp();
    // The printer exchanges' fixed waits at a tenth (one test below runs with real waits).
    previousWait_ = SetWaitFunction([](int ms) {
      // Integer division: a 250 ms wait becomes 25 ms, and any wait under 10 ms becomes no wait at
      // all.
      std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
    });
  }
  void TearDown() override {
    // Destroys the form before the fixture's teardown. The form has window_ as its Qt parent, and
    // deleting it first removes it from that parent's children, so nothing the fixture then does
    // with the window reaches it.
    form_.reset();
    ProgramEmulatorFixture::TearDown();
  }

  void SetPrinterValue(const std::string& key, const std::string& value) {
    // Sets the value directly in the emulator's engine. Tests call this before Open so that the
    // form's getval replies carry it.
    emulator_->WithEngine([&](emu::PrinterEngine& e) { e.SetValue(key, value); });
  }
  std::string PrinterValue(const std::string& key) {
    // A key the engine has no value for reads as "?", which keeps it apart from a stored empty
    // string such as the cleared bt_mac.
    return emulator_->WithEngine([&](emu::PrinterEngine& e) { return e.Value(key).value_or("?"); });
  }

  // Opens the form and waits (bounded) until its reading is over.
  TNamedParaForm* Open(const std::string& kind, ModelContext context) {
    // Any kind other than "M08" builds the M09 form.
    if (kind == "M08") {
      form_ = std::make_unique<T_frmParaSet_M08>(std::move(context), DeviceNamedExchange(),
                                                 window_.get());
    } else {
      form_ = std::make_unique<T_frmParaSet_M09>(std::move(context), DeviceNamedExchange(),
                                                 window_.get());
    }
    // Taken before show(), because reading starts once the form is shown; ReadKeys then skips this
    // many getval entries, so only this form's reads are counted.
    readsBefore_ = CountOf("getval");
    form_->show();
    QElapsedTimer timer;
    timer.start();
    // Stops when reading is over, after 20 s, or at the first Error prompt. When the port cannot
    // be opened, ValuesWereRead stays false, and without the error check the loop would run the
    // full 20 s.
    while (!form_->ValuesWereRead() && timer.elapsed() < 20000) {
      // Processing events for at most 20 ms lets the form's exchange and timers make progress on
      // this thread.
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      if (!prompt_->Entries().empty() && prompt_->Entries().back().kind == PromptKind::Error) break;
    }
    // One more pass, so updates queued by the last reply are shown before the test inspects the
    // controls.
    QApplication::processEvents();
    return form_.get();
  }

  template <class T = QWidget>
  T* Find(const char* name) {
    auto* control = form_->findChild<T*>(name);
    // A missing control is reported with its name, but the null pointer is still returned to the
    // caller.
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
  // Text typed by the user (exit corrections act only on edits the user changed).
  void UserTypes(const char* name, const char* text) {
    // selectAll followed by insert replaces the whole text through the line edit's editing path,
    // not through setText. The tests use it where the form's correction must apply, as with "300"
    // in txtSubnet2 and "-130" in txtTearOff.
    QLineEdit* edit = Edit(name);
    edit->selectAll();
    edit->insert(QString::fromUtf8(text));
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  RadioGroup* Radio(const char* name) { return Find<RadioGroup>(name); }
  std::string Text(const char* name) {
    // A combo is checked before a line edit. For a combo the result is the shown text, not its
    // index.
    if (auto* combo = form_->findChild<QComboBox*>(name)) return combo->currentText().toStdString();
    if (auto* edit = form_->findChild<QLineEdit*>(name)) return edit->text().toStdString();
    ADD_FAILURE() << "no combo or edit " << name;
    return {};
  }
  std::vector<std::string> Items(const char* name) {
    std::vector<std::string> items;
    QComboBox* combo = Combo(name);
    // Item texts in combo order; the tests compare them with whole lists or count them.
    for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
    return items;
  }
  // A choice made by hand (the combo's handler runs as for the user).
  void Choose(const char* name, int index) {
    QComboBox* combo = Combo(name);
    // setCurrentIndex alone does not emit activated. Emitting it by hand runs the handlers tied to
    // a user's choice, such as the paper type setting the sensor radio group.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  bool TabVisible(const char* page) {
    // All the tab pages checked here sit in the QTabWidget named "pagecA".
    auto* tabs = Find<QTabWidget>("pagecA");
    QWidget* widget = form_->findChild<QWidget*>(page);
    EXPECT_NE(widget, nullptr) << page;
    // If the page is missing, indexOf gives -1 and isTabVisible returns false, so it reads as
    // hidden as well as failing the expectation.
    return tabs->isTabVisible(tabs->indexOf(widget));
  }

  // The keys read since the form was opened, in order.
  std::vector<std::string> ReadKeys() const {
    std::vector<std::string> keys;
    // Counts getval entries from the start of the journal. With readsBefore_ at 26, the 27th and
    // later reads are returned. Repeats are kept, which is why "ppl" appears twice in the expected
    // orders.
    std::size_t seen = 0;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind != "getval") continue;
      if (seen++ >= readsBefore_) keys.push_back(entry.key);
    }
    return keys;
  }
  // The setval commands received: key and value, in order.
  Pairs Written() const {
    // Unlike ReadKeys, this takes every setval in the journal, not only those since Open. A
    // command with no values gives "", and only the first value is used.
    Pairs written;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == "setval") {
        written.emplace_back(entry.key, entry.values.empty() ? "" : entry.values[0]);
      }
    }
    return written;
  }
  // Clicks Set and waits for the closing do "reset_printer".
  void SetAndWaitForRestart() {
    // The button is clicked directly; if it is disabled, no click is delivered and the wait below
    // fails.
    Find<QPushButton>("btnSet")->click();
    // The form ends a successful Set with do "reset_printer", so its arrival marks that all setval
    // commands before it have been sent.
    ASSERT_TRUE(emulator_->WaitForCommand("do", "reset_printer").has_value());
  }
  static bool Has(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
  }

  WaitFunction previousWait_;  // the real waits (the fixture's scope puts them back at the end)
  // Holds the one form a test opens. Open replaces it and TearDown releases it.
  std::unique_ptr<TNamedParaForm> form_;
  // The number of getval entries in the journal when Open was called.
  std::size_t readsBefore_ = 0;
};

// --- T_frmParaSet_M08 ---

TEST_F(NamedFormsTest, M08ShowsThePrintersValuesAndWritesTheChangesInOrder) {
  StartOn("M08", "M08");
  // This test keeps the full waits of the printer exchanges; the others run with a tenth.
  SetWaitFunction(previousWait_);  // this one with the real waits
  Open("M08", CurrentModelContext());
  ASSERT_TRUE(form_->ValuesWereRead());
  EXPECT_TRUE(Find<QPushButton>("btnSet")->isEnabled());
  // The full M08 read order with the emulator's default values. "ppl" is read first and again just
  // before "code_page".
  EXPECT_EQ(ReadKeys(),
            (std::vector<std::string>{"ppl", "version", "bt_mac", "bt_name", "bt_pwd",
                                      "media_power_up", "sw_ribbon", "reprint_after_error",
                                      "media_sensor", "density", "eth_dhcp", "eth_ip", "eth_mask",
                                      "eth_gateway", "heat_adj", "speed", "ppl", "code_page",
                                      "com_baud", "com_wordlength", "com_stopbits", "com_parity",
                                      "print_mode", "tear_off", "sensor_select", "platenin_locat"}));
  // Shown as the printer reported them.
  EXPECT_EQ(Text("txtBTName"), "M08-BT");  // "M08-BT-7113" without its suffix
  EXPECT_EQ(Text("txtBTPWD"), "0000");
  EXPECT_EQ(Radio("gpbAutoPosition")->ItemIndex(), 0);
  EXPECT_EQ(Radio("gpbPrintType")->ItemIndex(), 0);
  EXPECT_EQ(Radio("gpbReprintWhenError")->ItemIndex(), 1);
  EXPECT_EQ(Combo("cmbJudgePaperMode")->currentIndex(), 0);
  EXPECT_EQ(Items("cmbDensity").size(), 16u);  // "tsc": 0–15
  EXPECT_EQ(Text("cmbDensity"), "8");
  EXPECT_EQ(Text("cmbDHCP"), "ON");
  EXPECT_FALSE(Edit("txtIP1")->isEnabled());
  // The four octet edits joined give the printer's eth_ip, shown without a trailing dot.
  EXPECT_EQ(Text("txtIP1") + "." + Text("txtIP2") + "." + Text("txtIP3") + "." + Text("txtIP4"),
            "192.168.1.120");
  EXPECT_EQ(Text("txtSubnet1"), "255");
  EXPECT_EQ(Text("txtGateway4"), "1");
  EXPECT_EQ(Text("cmbPrintSpeed"), "4");
  EXPECT_EQ(Items("cmbPrintSpeed"), (std::vector<std::string>{"2", "3", "4", "5", "6"}));
  EXPECT_EQ(Text("cmbProtocol"), "TSC");
  EXPECT_EQ(Items("cmbCodepage"), TscCodePageList());
  EXPECT_EQ(Text("cmbCodepage"), "Multilingual(850)");
  EXPECT_EQ(Text("cmbParity"), "NONE");
  EXPECT_EQ(Combo("cmbPrintMode")->currentIndex(), 0);
  EXPECT_EQ(Text("txtTearOff"), "0");
  EXPECT_EQ(Radio("RadioGroup1")->ItemIndex(), 1);
  EXPECT_EQ(Radio("g5")->ItemIndex(), 1);
  // With the default values and context, the M08 cover setting uses platenin_locat.
  EXPECT_EQ(form_->CoverVariable(), "platenin_locat");
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage().toStdString(),
            ParaText("Lang_All_00210099_53"));
  EXPECT_TRUE(prompt_->Entries().empty());

  // Plain setText for edits that need no exit correction.
  Edit("txtBTName")->setText("Shop");
  Edit("txtBTPWD")->setText("1234");
  Radio("gpbPrintType")->SetItemIndex(1);
  Radio("gpbAutoPosition")->SetItemIndex(1);
  Choose("cmbDensity", 12);
  // Index 1 is "OFF". Turning DHCP off enables the address edits, which stay disabled while it is
  // "ON".
  Choose("cmbDHCP", 1);
  EXPECT_TRUE(Edit("txtIP1")->isEnabled());
  Edit("txtIP1")->setText("10");
  UserTypes("txtSubnet2", "300");  // held at 255
  Choose("cmbParity", 2);
  Choose("cmbPrintMode", 2);
  UserTypes("txtTearOff", "-130");  // held at −120
  Radio("g5")->SetItemIndex(0);
  SetAndWaitForRestart();

  // The write order is not the read order: code_page comes right after reprint_after_error, and
  // print_mode and tear_off come last. Addresses are written with a trailing dot, so
  // "10.168.1.120." is the read address with its first octet changed, and the corrected values go
  // out as "-120" and the untouched mask "255.255.255.0.".
  EXPECT_EQ(Written(), (Pairs{{"ppl", "tsc"},
                              {"bt_name", "Shop"},
                              {"bt_pwd", "1234"},
                              {"media_power_up", "calibation"},
                              {"sw_ribbon", "on"},
                              {"reprint_after_error", "on"},
                              {"code_page", "850"},
                              {"media_sensor", "gap"},
                              {"density", "12"},
                              {"eth_dhcp", "off"},
                              {"eth_ip", "10.168.1.120."},
                              {"eth_mask", "255.255.255.0."},
                              {"eth_gateway", "192.168.1.1."},
                              {"heat_adj", "0"},
                              {"speed", "4"},
                              {"com_baud", "9600"},
                              {"com_wordlength", "8"},
                              {"com_stopbits", "1"},
                              {"com_parity", "even"},
                              {"sensor_select", "transmissive"},
                              {"platenin_locat", "off"},
                              {"print_mode", "cutter"},
                              {"tear_off", "-120"}}));
  // The emulator stores exactly what was written, trailing dot included.
  EXPECT_EQ(PrinterValue("bt_name"), "Shop");
  EXPECT_EQ(PrinterValue("eth_ip"), "10.168.1.120.");
  EXPECT_EQ(PrinterValue("com_parity"), "even");
  // A successful Set closes the form as accepted, with no result box.
  EXPECT_EQ(form_->result(), QDialog::Accepted);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(prompt_->Entries().empty());  // no result box
}

TEST_F(NamedFormsTest, M08WithAShortPinWritesNothingAndStaysOpen) {
  StartOn("M08", "M08");
  Open("M08", CurrentModelContext());
  ASSERT_TRUE(form_->ValuesWereRead());
  // Two digits padded with spaces are still rejected as too short.
  Edit("txtBTPWD")->setText(" 12 ");
  Find<QPushButton>("btnSet")->click();
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  EXPECT_EQ(prompt_->Entries().back().text, LookupText("_Err_BTPWD_Len"));
  EXPECT_TRUE(Written().empty());
  // The PIN check comes before any exchange: no setval and no do command were sent.
  EXPECT_EQ(CountOf("do"), 0u);
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(NamedFormsTest, M08WhosePortCannotBeOpenedReadsNothingAndNeverWrites) {
  StartOn("M08", "M08");
  // With the emulator stopped, the form's port cannot be opened. Open's loop then leaves at the
  // Error prompt instead of waiting 20 s.
  emulator_->Stop();
  Open("M08", CurrentModelContext());
  EXPECT_FALSE(form_->ValuesWereRead());
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
  // The error text contains the open-port message; it may carry more.
  EXPECT_NE(prompt_->Entries().back().text.find(LookupText("_Err_OpenPort")), std::string::npos);
  EXPECT_FALSE(Find<QPushButton>("btnSet")->isEnabled());
  const std::size_t boxes = prompt_->Entries().size();
  // Calling the slot directly goes around the disabled button. It adds no prompt and keeps the
  // form open, so values that were never read are not written.
  form_->btnSetClick();  // even when reached: nothing unread is written
  EXPECT_EQ(prompt_->Entries().size(), boxes);
  EXPECT_TRUE(form_->isVisible());
}

TEST_F(NamedFormsTest, M08LeavesOutExcludedParametersAndHidesPages) {
  StartOn("M08", "M08");
  SetPrinterValue("version", "2.01");
  // DHCP off makes the address edits editable, so the address rules below can be exercised.
  SetPrinterValue("eth_dhcp", "off");
  // The model is listed in the catalog groups that drop Bluetooth, the IP address, serial parity
  // and the serial tab.
  const ModelContext context = Changed(
      CurrentModelContext(),
      {{{"NotHaveBT", ",M08,"}},
       {{"M08NoEthIpModels", ",M08,"}, {"M08NoComParityModels", ",M08,"},
        {"M08NoSerialTabModels", ",M08,"}},
       {}});
  Open("M08", context);
  ASSERT_TRUE(form_->ValuesWereRead());
  const auto read = ReadKeys();
  // Excluded keys are not even read. stickers_times is absent because this model is not in the
  // release-paper group.
  for (const char* key : {"bt_mac", "bt_name", "bt_pwd", "eth_ip", "com_parity", "stickers_times"}) {
    EXPECT_FALSE(Has(read, key)) << key;
  }
  // Related keys outside the excluded groups are still read, such as the mask next to the excluded
  // IP and the stop bits next to the excluded parity.
  for (const char* key : {"eth_mask", "com_stopbits", "platenin_enter_pause"}) {
    EXPECT_TRUE(Has(read, key)) << key;
  }
  EXPECT_FALSE(TabVisible("tabsUserParaBt"));
  EXPECT_FALSE(TabVisible("tabsCOM"));
  EXPECT_TRUE(TabVisible("tabsEthernetSetting"));  // hidden only with both groups
  EXPECT_FALSE(TabVisible("tabsUserParaB"));        // release paper not settable
  // "off" from the printer is shown as "OFF".
  EXPECT_EQ(Text("cmbDHCP"), "OFF");

  Edit("txtIP1")->setText("10");
  Edit("txtSubnet3")->setText("  ");  // one blank octet: the mask is not written
  // The printer holds its addresses without the written form's trailing dot, so an untouched
  // address is not written back; a changed one is.
  Edit("txtGateway4")->setText("2");
  // Even with txtIP1 changed, eth_ip is not written, because the model is in the no-IP group.
  SetAndWaitForRestart();
  std::set<std::string> keys;
  for (const auto& [key, value] : Written()) keys.insert(key);
  // eth_mask is left out because one octet is blank. platenin_locat is absent because, with this
  // version and context, the form reads and writes platenin_enter_pause instead.
  for (const char* key : {"bt_name", "bt_pwd", "eth_ip", "eth_mask", "com_parity", "platenin_locat"}) {
    EXPECT_EQ(keys.count(key), 0u) << key;
  }
  // eth_gateway was changed and is written; eth_dhcp is written on every Set in these tests.
  for (const char* key : {"eth_dhcp", "eth_gateway", "com_stopbits", "platenin_enter_pause"}) {
    EXPECT_EQ(keys.count(key), 1u) << key;
  }
}

TEST_F(NamedFormsTest, M08WithAutomaticAddressWritesNoAddress) {
  StartOn("M08", "M08");
  Open("M08", CurrentModelContext());
  ASSERT_TRUE(form_->ValuesWereRead());
  // The default reply keeps DHCP on, so the address edits stay as read.
  ASSERT_EQ(Text("cmbDHCP"), "ON");
  Edit("txtIP1")->setText("10");
  Edit("txtBTPWD")->setText("4321");
  SetAndWaitForRestart();
  std::set<std::string> keys;
  for (const auto& [key, value] : Written()) keys.insert(key);
  EXPECT_EQ(keys.count("eth_dhcp"), 1u);
  // With DHCP on, no address is written even though txtIP1 was changed. The stored eth_ip keeps
  // its original value without the trailing dot.
  for (const char* key : {"eth_ip", "eth_mask", "eth_gateway"}) EXPECT_EQ(keys.count(key), 0u) << key;
  EXPECT_EQ(PrinterValue("eth_ip"), "192.168.1.120");
}

TEST_F(NamedFormsTest, M08ZplPrinterSelectsZplAndProtocolChangesFollowTheRules) {
  StartOn("M08", "M08");
  SetPrinterValue("ppl", "zpl");
  SetPrinterValue("code_page", "1252");
  Open("M08", CurrentModelContext());
  ASSERT_TRUE(form_->ValuesWereRead());
  // An M08 offers both protocols, and the printer's "zpl" selects the second.
  EXPECT_EQ(Items("cmbProtocol"), (std::vector<std::string>{"TSC", "ZPL"}));
  EXPECT_EQ(Text("cmbProtocol"), "ZPL");
  EXPECT_EQ(Items("cmbCodepage"), ZplCodePageList());
  EXPECT_EQ(Text("cmbCodepage"), "Latin(1252)");
  // The density range depends on the protocol: 31 items for ZPL and 16 for TSC.
  EXPECT_EQ(Items("cmbDensity").size(), 31u);  // "zpl": 0–30
  EXPECT_EQ(Text("cmbDensity"), "8");

  Choose("cmbProtocol", 0);
  EXPECT_EQ(Items("cmbDensity").size(), 16u);
  // Switching by hand to TSC rebuilds the density list and selects "7".
  EXPECT_EQ(Text("cmbDensity"), "7");
  EXPECT_EQ(Items("cmbCodepage"), TscCodePageList());
  // The printer reported ZPL, so its code page cannot be matched in the TSC list and the first
  // entry is selected.
  EXPECT_EQ(Combo("cmbCodepage")->currentIndex(), 0);  // not the printer's protocol
  Choose("cmbProtocol", 1);
  // Back on ZPL, density becomes "15" and the printer's own code page is restored.
  EXPECT_EQ(Text("cmbDensity"), "15");
  EXPECT_EQ(Text("cmbCodepage"), "Latin(1252)");  // the printer's code page again
  Edit("txtBTPWD")->setText("0000");
  SetAndWaitForRestart();
  const Pairs written = Written();
  ASSERT_FALSE(written.empty());
  // The protocol is written first, before anything that depends on it.
  EXPECT_EQ(written.front(), (std::pair<std::string, std::string>{"ppl", "zpl"}));
  EXPECT_EQ(PrinterValue("density"), "15");
  EXPECT_EQ(PrinterValue("code_page"), "1252");
}

TEST_F(NamedFormsTest, M08PaperTypeFromThePrinterLeavesTheSensorButAChoiceByHandSetsIt) {
  StartOn("M08", "M08");
  SetPrinterValue("media_sensor", "black mark");
  SetPrinterValue("sensor_select", "transmissive");
  Open("M08", CurrentModelContext());
  ASSERT_TRUE(form_->ValuesWereRead());
  // The reply "black mark" selects index 1.
  EXPECT_EQ(Combo("cmbJudgePaperMode")->currentIndex(), 1);
  // The reply only sets the paper type; the sensor group keeps the value read for sensor_select.
  EXPECT_EQ(Radio("RadioGroup1")->ItemIndex(), 1);  // nothing else set by the reply
  // A choice by hand also sets the sensor: index 2 gives item 0 and index 0 gives item 1.
  Choose("cmbJudgePaperMode", 2);
  EXPECT_EQ(Radio("RadioGroup1")->ItemIndex(), 0);
  Choose("cmbJudgePaperMode", 0);
  EXPECT_EQ(Radio("RadioGroup1")->ItemIndex(), 1);
}

TEST_F(NamedFormsTest, M08ReleasePaperIsReadShownAndWritten) {
  StartOn("M08", "M08");
  SetPrinterValue("stickers_times", "30");
  // Adds the model to the release-paper group, so stickers_times is read and the page is shown.
  Open("M08", Changed(CurrentModelContext(), {{}, {{"M08ReleasePaperModels", ",M08,"}}, {}}));
  ASSERT_TRUE(form_->ValuesWereRead());
  EXPECT_TRUE(Has(ReadKeys(), "stickers_times"));
  EXPECT_TRUE(TabVisible("tabsUserParaB"));
  EXPECT_TRUE(Combo("cmbReleasePaper")->isEnabled());
  EXPECT_EQ(Text("txtSupport_ReleasePaper"), ParaText("Lang_Pos_00010004_11"));
  EXPECT_EQ(Text("cmbReleasePaper"), "30");
  // Index 0 is "off" and index n is n, so the reply "30" is shown at index 30.
  EXPECT_EQ(Items("cmbReleasePaper").size(), 128u);  // off, 1 … 127
  const std::string label = ParaText("Lang_All_00210024_11") + ParaText("Lang_All_00010002_11");
  EXPECT_EQ(Text("txtReleasePaperTip"), label + ParaText("Lang_All_00210026_11"));
  // Only setCurrentIndex, without activated, and the tip still follows it; index 45 stands for 45.
  Combo("cmbReleasePaper")->setCurrentIndex(45);
  std::string chosen = ParaText("Lang_All_00210027_11");
  // The tip template's "{0}" placeholder is filled with the chosen number.
  chosen.replace(chosen.find("{0}"), 3, "45");
  EXPECT_EQ(Text("txtReleasePaperTip"), label + chosen);
  Edit("txtBTPWD")->setText("0000");
  SetAndWaitForRestart();
  ASSERT_FALSE(Written().empty());
  // stickers_times is the last setval, after all other settings.
  EXPECT_EQ(Written().back(), (std::pair<std::string, std::string>{"stickers_times", "45"}));
  EXPECT_EQ(PrinterValue("stickers_times"), "45");
}

TEST_F(NamedFormsTest, M08EmptyReleasePaperReplyIsReported) {
  StartOn("M08", "M08");
  // The emulator gives no reply to the stickers_times read only; every other getval is answered
  // normally.
  emulator_->AddFault(emu::ParseFault("no-reply@getval:stickers_times").value());
  Open("M08", Changed(CurrentModelContext(), {{}, {}, {"0135000001"}}));
  // An empty reply for this one value does not stop reading from counting as finished.
  ASSERT_TRUE(form_->ValuesWereRead());
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  // It is reported once, as information rather than an error, naming the release-paper setting.
  EXPECT_EQ(prompt_->Entries()[0].kind, PromptKind::Information);
  std::string text = ParaText("Lang_All_00010011_11");
  text.replace(text.find("{0}"), 3, ParaText("Lang_All_00210024_11"));
  EXPECT_EQ(prompt_->Entries()[0].text, text);
  // The combo is left at index 0, "off".
  EXPECT_EQ(Combo("cmbReleasePaper")->currentIndex(), 0);
}

TEST_F(NamedFormsTest, M08WithoutBluetoothAddressNeitherAsksForNorWritesThePin) {
  StartOn("M08", "M08");
  // An empty Bluetooth address makes the form skip the Bluetooth name and PIN entirely.
  SetPrinterValue("bt_mac", "");
  Open("M08", CurrentModelContext());
  ASSERT_TRUE(form_->ValuesWereRead());
  EXPECT_FALSE(Has(ReadKeys(), "bt_name"));
  EXPECT_FALSE(Find<QWidget>("gpbBTSet")->isEnabled());
  // Set succeeds with the default PIN because there is no Bluetooth to check.
  SetAndWaitForRestart();  // no PIN box: there is no Bluetooth to set
  for (const auto& [key, value] : Written()) {
    EXPECT_NE(key, "bt_name");
    EXPECT_NE(key, "bt_pwd");
  }
  // The stored name is unchanged, since nothing was written to it.
  EXPECT_EQ(PrinterValue("bt_name"), "M08-BT");
}

TEST_F(NamedFormsTest, M08OptionalGroupsFollowTheCatalogAndDebugMode) {
  StartOn("M08", "M08");
  ModelContext context = Changed(CurrentModelContext(),
                                 {{{"OnlyChinese", ",M08,"}, {"ProtocolDisable", ",M08,"}}, {}, {}});
  context.debugMode = true;
  Open("M08", context);
  ASSERT_TRUE(form_->ValuesWereRead());
  EXPECT_TRUE(Find<QWidget>("gpbLanguage")->isHidden());
  EXPECT_FALSE(Combo("cmbCodepage")->isEnabled());
  EXPECT_FALSE(Combo("cmbProtocol")->isEnabled());
  // In debug mode the release-paper page is shown although the model cannot set it.
  EXPECT_TRUE(TabVisible("tabsUserParaB"));
  EXPECT_FALSE(Combo("cmbReleasePaper")->isEnabled());
  EXPECT_EQ(Text("txtSupport_ReleasePaper"), ParaText("Lang_Pos_00010003_11"));
  // In this debug context tmA runs every 2000 ms.
  EXPECT_EQ(Find<QTimer>("tmA")->interval(), 2000);
  // The status text of the finished read is cleared by its timer.
  EXPECT_TRUE(Find<QTimer>("tmStatusClear")->isActive());
  EXPECT_EQ(Find<QTimer>("tmStatusClear")->interval(), 5000);
  // Hidden and disabled, the code page is still written.
  Edit("txtBTPWD")->setText("0000");
  SetAndWaitForRestart();
  bool codePageWritten = false;
  // Matches the key and the value, to show that the shown TSC default "850" is sent although the
  // user cannot change it.
  for (const auto& [key, value] : Written()) codePageWritten |= key == "code_page" && value == "850";
  EXPECT_TRUE(codePageWritten);
}

// --- T_frmParaSet_M09 ---

TEST_F(NamedFormsTest, M09ReadsWhileShownAndWritesInItsOwnOrder) {
  StartOn("M09", "M09");
  // The IsTealOff90 group gives the ±90 tear-off range checked below.
  Open("M09", Changed(CurrentModelContext(), {{{"IsTealOff90", ",M09,"}}, {}, {}}));
  ASSERT_TRUE(form_->ValuesWereRead());
  // M09 reads "version" before "ppl". With defaults it reads no Bluetooth name, PIN or release
  // paper, and it uses platenin_enter_pause.
  EXPECT_EQ(ReadKeys(),
            (std::vector<std::string>{"version", "ppl", "bt_mac", "media_power_up",
                                      "reprint_after_error", "media_sensor", "density", "eth_dhcp",
                                      "eth_ip", "eth_mask", "eth_gateway", "heat_adj", "speed",
                                      "ppl", "code_page", "com_baud", "com_wordlength",
                                      "com_parity", "com_stopbits", "print_mode", "tear_off",
                                      "sensor_select", "platenin_enter_pause"}));
  // M09 has no print-type group and no status bar.
  EXPECT_EQ(form_->findChild<QWidget*>("gpbPrintType"), nullptr);
  EXPECT_EQ(form_->findChild<QWidget*>("StatusBar1"), nullptr);
  EXPECT_FALSE(TabVisible("tabsB"));
  // The default emulator protocol is ZPL, so density has 31 items and code pages use the ZPL
  // names.
  EXPECT_EQ(Text("cmbProtocol"), "ZPL");
  EXPECT_EQ(Items("cmbDensity").size(), 31u);
  EXPECT_EQ(Text("cmbCodepage"), "Latin(850)");
  EXPECT_EQ(Find<QLabel>("lblTearOffRange")->text().toStdString(), "-90~+90");

  // Leaving the tear-off edit: a lone "-" stays, a value outside ±90 is held at the bound.
  Edit("txtTearOff")->setText("-");
  // The same focus-out event is sent to each edit to run its exit correction.
  QFocusEvent leave(QEvent::FocusOut);
  QApplication::sendEvent(Edit("txtTearOff"), &leave);
  // setText is not a user edit, and a lone "-" is left as it is.
  EXPECT_EQ(Text("txtTearOff"), "-");
  UserTypes("txtTearOff", "-100");
  QApplication::sendEvent(Edit("txtTearOff"), &leave);
  EXPECT_EQ(Text("txtTearOff"), "-90");
  UserTypes("txtIP2", "");
  QApplication::sendEvent(Edit("txtIP2"), &leave);
  // Octets are only made non-empty: "" becomes "0" and "999" is kept.
  EXPECT_EQ(Text("txtIP2"), "0");  // octets only made non-empty
  UserTypes("txtIP2", "999");
  QApplication::sendEvent(Edit("txtIP2"), &leave);
  EXPECT_EQ(Text("txtIP2"), "999");
  // Switching to TSC by hand selects the first TSC code page and resets density to "7", both
  // written below.
  Choose("cmbProtocol", 0);
  // Index 1 is written as "2" stop bits.
  Choose("cmbStopBits", 1);
  SetAndWaitForRestart();  // no Bluetooth address reported: no PIN check
  // M09 writes no address while DHCP is on, writes "ppl" after "speed" rather than first, and
  // writes parity before stop bits.
  EXPECT_EQ(Written(), (Pairs{{"media_power_up", "none"},
                              {"reprint_after_error", "on"},
                              {"code_page", "usa"},
                              {"media_sensor", "gap"},
                              {"density", "7"},
                              {"eth_dhcp", "on"},
                              {"heat_adj", "0"},
                              {"speed", "4"},
                              {"ppl", "tsc"},
                              {"com_baud", "9600"},
                              {"com_wordlength", "8"},
                              {"com_parity", "none"},
                              {"com_stopbits", "2"},
                              {"sensor_select", "transmissive"},
                              {"platenin_enter_pause", "on"},
                              {"print_mode", "tear"},
                              {"tear_off", "-90"}}));
  EXPECT_EQ(form_->result(), QDialog::Accepted);
}

TEST_F(NamedFormsTest, M09TscPrinterKeepsTheTscCodePages) {
  StartOn("M09", "M09");
  SetPrinterValue("ppl", "tsc");
  SetPrinterValue("code_page", "437");
  Open("M09", CurrentModelContext());
  ASSERT_TRUE(form_->ValuesWereRead());
  EXPECT_EQ(Text("cmbProtocol"), "TSC");
  EXPECT_EQ(Items("cmbCodepage"), TscCodePageList());
  EXPECT_EQ(Text("cmbCodepage"), "United States(437)");
  EXPECT_EQ(Items("cmbDensity").size(), 16u);
}

TEST_F(NamedFormsTest, M09WithBluetoothChecksThePinAndWritesNameAsTyped) {
  StartOn("M09", "M09");
  SetPrinterValue("bt_mac", "00:1a:7d:da:71:99");
  // The emulator announces the name with a suffix, and the form shows it without one.
  SetPrinterValue("bt_name", "Label");  // announced as "Label-7199"
  SetPrinterValue("bt_pwd", "9876");
  // The extra codes in the context's third group put the release-paper tab and the stickers_times
  // read on this M09.
  Open("M09", Changed(CurrentModelContext(), {{}, {}, {"0135000001", "9902010002"}}));
  ASSERT_TRUE(form_->ValuesWereRead());
  EXPECT_EQ(Text("txtBTName"), "Label");
  EXPECT_TRUE(TabVisible("tabsB"));
  EXPECT_TRUE(Has(ReadKeys(), "stickers_times"));
  // Two digits fail the PIN check, and nothing is written.
  Edit("txtBTPWD")->setText("98");
  Find<QPushButton>("btnSet")->click();
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().text, LookupText("_Err_BTPWD_Len"));
  EXPECT_TRUE(Written().empty());
  Edit("txtBTName")->setText("ShopFront");
  Edit("txtBTPWD")->setText("1357");
  SetAndWaitForRestart();
  const Pairs written = Written();
  ASSERT_GE(written.size(), 2u);
  // The name is written exactly as typed, followed by the PIN, and they are the first two setval
  // commands.
  EXPECT_EQ(written[0], (std::pair<std::string, std::string>{"bt_name", "ShopFront"}));
  EXPECT_EQ(written[1], (std::pair<std::string, std::string>{"bt_pwd", "1357"}));
  EXPECT_EQ(written.back().first, "stickers_times");
}

TEST_F(NamedFormsTest, M09WhosePortCannotBeOpenedStaysOpenWithSetDisabled) {
  StartOn("M09", "M09");
  emulator_->Stop();
  Open("M09", CurrentModelContext());
  EXPECT_FALSE(form_->ValuesWereRead());
  EXPECT_TRUE(form_->isVisible());
  EXPECT_FALSE(Find<QPushButton>("btnSet")->isEnabled());
  ASSERT_FALSE(prompt_->Entries().empty());
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Error);
}

// --- The main window's parameter button opens the forms ---

class NamedParameterButton : public NamedFormsTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(NamedParameterButton, OpensTheModelsFormAndSetReachesThePrinter) {
  const std::string model = GetParam();
  StartOn(model, model);
  std::string opened;
  // The parameter form is modal, so the test acts on it from a 20 ms polling timer that runs
  // inside the form's own event loop.
  QTimer poll;
  QElapsedTimer elapsed;
  elapsed.start();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    auto* set = modal->findChild<QPushButton*>("btnSet");
    if (set == nullptr) return;
    // Set stays disabled while reading; the timer waits for it for up to 20 s, then goes on
    // anyway.
    if (!set->isEnabled() && elapsed.elapsed() < 20000) return;  // still reading
    poll.stop();
    opened = modal->objectName().toStdString();
    // Index 3 stands for density "3", because both density lists start at 0.
    if (auto* density = modal->findChild<QComboBox*>("cmbDensity")) density->setCurrentIndex(3);
    // Sets a valid PIN where a PIN edit exists, so the PIN check cannot stop the Set.
    if (auto* pin = modal->findChild<QLineEdit*>("txtBTPWD")) pin->setText("2468");
    set->click();
  });
  poll.start(20);
  Button("btnParameterSetting")->click();
  // Checked after the click returns, since the fields are filled in by the timer while the form is
  // open.
  EXPECT_EQ(opened, "T_frmParaSet_" + model);
  ASSERT_TRUE(emulator_->WaitForCommand("do", "reset_printer").has_value());
  EXPECT_EQ(PrinterValue("density"), "3");
}

// Runs the button test once for each named-parameter model.
INSTANTIATE_TEST_SUITE_P(Models, NamedParameterButton, ::testing::Values("M08", "M09"));

}  // namespace
}  // namespace tarq
