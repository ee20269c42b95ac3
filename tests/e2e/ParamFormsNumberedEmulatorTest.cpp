// The numbered-key parameter forms (M14, M01P) against the printer emulator over TCP: each form
// reads its keys with getkey packets, shows them, and writes the changed settings key by key
// with setkey packets, then restarts the printer. The packets the emulator received (key, group
// byte, value bytes, in order), the "do" commands and the keys it stores afterwards are the
// assertions.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "WindowStall.h"
#include "core/Settings.h"
#include "params/forms/FormParaSet_M01P.h"
#include "params/forms/FormParaSet_M14.h"
#include "params/forms/ParaFormTexts.h"
#include "params/NumberedKeys.h"
#include "ProgramEmulatorFixture.h"

namespace tarq {
namespace {

// Tests the M14 and M01P numbered-key parameter forms against the printer emulator. The fixture
// seeds emulator keys by appending "key" lines to its saved state, then opens a form after
// clearing the journal, so the form's own reads are the only getkey entries. Tests then drive the
// form's named controls and compare the journal's getkey, setkey and do entries, the stored keys
// and the recorded prompts with expected strings. StartOn comes first in each test; a test clears
// the journal again before writing so that only the write's packets are compared. Hex renders
// bytes as two lowercase hex digits each, high nibble first, so "\x2d\x00" becomes "2d00"; seeding
// and comparison both use it.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char c : bytes) {
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

// A setkey or getkey packet as the emulator decoded it: "key/group/length[/value hex]".
std::string Packet(const emu::JournalEntry& entry) {
  // Joins the key and each decoded value with "/"; key 208 with values "1", "2" and "5000" gives
  // "208/1/2/5000".
  std::string text = entry.key;
  for (const std::string& value : entry.values) text += "/" + value;
  return text;
}

class NumberedFormsTest : public test::ProgramEmulatorFixture {
 protected:
  void TearDown() override {
    // The form is destroyed before the fixture's own teardown runs, and the group byte goes back
    // to 1 because the factory-mode tests set it to 0.
    form_.reset();
    Module().SetkeyGroupByte = 1;
    ProgramEmulatorFixture::TearDown();
  }

  // Sets numbered keys of the emulator (code → bytes), keeping the rest of its state.
  void SetKeys(const std::vector<std::pair<int, std::string>>& keys) {
    std::string error;
    // The seed round-trips the engine's whole saved state, so keys not listed keep what the state
    // already held; LoadState's result and error text are what get checked.
    const bool loaded = emulator_->WithEngine([&](emu::PrinterEngine& e) {
      std::string state = e.SaveState();
      for (const auto& [code, bytes] : keys) {
        state += "key " + std::to_string(code) + " " + Hex(bytes) + "\n";
      }
      return e.LoadState(state, &error);
    });
    // An ASSERT inside a void helper ends only this helper, not the calling test.
    ASSERT_TRUE(loaded) << error;
  }

  std::string StoredKey(int code) const {
    return emulator_->WithEngine([code](emu::PrinterEngine& e) {
      // An absent key comes back as the hex of the text "none", so it cannot be mistaken for an
      // empty value.
      return Hex(e.KeyValue(code).value_or(std::string("none")));
    });
  }

  // The context of the selected printer with some feature codes supported.
  static ModelContext WithFeatures(std::vector<std::string> codes) {
    ModelContext context = CurrentModelContext();
    auto permission = context.permission;
    // Codes are captured by value; listed codes report 1 and anything else falls through to the
    // printer's own permission, or 0 when it has none.
    context.permission = [codes, permission](std::string_view code) {
      if (std::find(codes.begin(), codes.end(), code) != codes.end()) return 1;
      return permission ? permission(code) : 0;
    };
    return context;
  }

  template <class Form>
  Form* Open(ModelContext context, NumberedKeyExchange exchange = DeviceNumberedKeyExchange()) {
    // Clearing here means KeysRead and Packets see only what the new form does while it is built
    // and shown.
    emulator_->ClearJournal();
    auto form = std::make_unique<Form>(std::move(context), std::move(exchange), window_.get());
    Form* raw = form.get();
    // form_ owns the dialog; the returned raw pointer stays valid until form_ is reset or the next
    // Open replaces it.
    form_ = std::move(form);
    form_->show();
    // Lets events queued by show run before the test inspects the controls.
    QApplication::processEvents();
    return raw;
  }

  template <class T = QWidget>
  T* Control(const char* name) {
    // EXPECT rather than ASSERT, so a missing control is reported by name and null is returned to
    // the caller.
    auto* control = form_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  std::string Text(const char* name) {
    // Combo boxes are looked up first; any other name is read as a line edit.
    if (auto* combo = form_->findChild<QComboBox*>(name)) return combo->currentText().toStdString();
    return Control<QLineEdit>(name)->text().toStdString();
  }
  void Choose(const char* combo, const std::string& text) {
    auto* box = Control<QComboBox>(combo);
    // findText needs an exact match; -1 means the item is absent and fails the assertion.
    const int index = box->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << combo << " has no " << text;
    box->setCurrentIndex(index);
  }
  // Text typed by the user (exit corrections act only on edits the user changed).
  void Type(const char* edit, const std::string& text) {
    QLineEdit* line = Control<QLineEdit>(edit);
    // Selecting all and inserting replaces the whole text through the edit's editing path instead
    // of setText.
    line->selectAll();
    line->insert(QString::fromStdString(text));
  }
  void ClickSet() { Control<QPushButton>("btnSet")->click(); }
  // Set and the printer's restart, which ends every write (setkey packets have no answer, so
  // the journal is complete once the restart is in it).
  void ClickSetAndWaitForRestart() {
    ClickSet();
    // Only the restart is awaited; the packets before it are already journaled when it arrives.
    ASSERT_TRUE(emulator_->WaitForCommand("do", "reset_printer").has_value());
  }

  std::vector<std::string> Packets(const std::string& kind) const {
    std::vector<std::string> packets;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == kind) packets.push_back(Packet(entry));
    }
    return packets;
  }
  std::vector<std::string> DoKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == "do") keys.push_back(entry.key);
    }
    return keys;
  }
  // The keys read, in order, with their group bytes ("key/group").
  std::vector<std::string> KeysRead() const {
    std::vector<std::string> keys;
    for (const auto& entry : emulator_->JournalEntries()) {
      // The first decoded value of a getkey entry is its group byte; at() throws if an entry has
      // none.
      if (entry.kind == "getkey") keys.push_back(entry.key + "/" + entry.values.at(0));
    }
    return keys;
  }

  bool SawPrompt(PromptKind kind, const std::string& text) const {
    for (const auto& entry : prompt_->Entries()) {
      // Kind and text must both match exactly, so a filled-in message is compared in full.
      if (entry.kind == kind && entry.text == text) return true;
    }
    return false;
  }

  // Held as the QDialog base so either form type fits; Open returns the concrete type.
  std::unique_ptr<QDialog> form_;
};

// --- T_frmParaSet_M14 ---

TEST_F(NumberedFormsTest, M14ShowsTheKeysAndWritesThemKeyByKeyWithTheirGroups) {
  StartOn("M14", "M14");
  // Factory mode: the keys that follow it go with group 0, the others with 1.
  Module().SetkeyGroupByte = 0;
  // Key 322 holds two bytes little-endian, 0x0010, which shows as code page 16.
  SetKeys({{206, "\x02"}, {203, "\x09"}, {202, "\x05"}, {416, "\x07"}, {322, std::string("\x10\x00", 2)}});
  // With this feature code granted, the form reports the code page as settable and reads key 322.
  auto* form = Open<T_frmParaSet_M14>(WithFeatures({"0142020002"}));
  ASSERT_TRUE(form->CodePageSettable());
  EXPECT_FALSE(form->BluetoothCapable());
  // In factory mode every read here carries group 0, while the write below sends 206–208 with
  // group 1 and 416 and 322 with group 0.
  EXPECT_EQ(KeysRead(), (std::vector<std::string>{"206/0", "203/0", "202/0", "208/0", "416/0", "322/0"}));
  EXPECT_EQ(Control<QComboBox>("cmbDetectMode")->currentIndex(), 1);  // key value 2
  EXPECT_EQ(Text("cmbDensity"), "9");
  EXPECT_EQ(Text("cmbPrintSpeed"), "5");
  EXPECT_EQ(Text("txtPrintToStop"), "-10");  // −80 dots
  EXPECT_EQ(Text("cmbReleasePaper"), "7");
  EXPECT_EQ(Text("cmbCodepage"), "16 : Multilingual : CP_850");
  EXPECT_TRUE(Control("pnlRowCodepage")->isVisible());
  EXPECT_FALSE(Control<QTabWidget>("PageControl1")->isTabVisible(2));  // no Bluetooth page
  EXPECT_FALSE(Control<QTabWidget>("PageControl1")->isTabVisible(1));
  EXPECT_TRUE(Control<QPushButton>("btnSet")->isEnabled());

  // Cleared so the comparison below holds only the write's packets.
  emulator_->ClearJournal();
  // Index 1 showed stored value 2; index 2 is written as value 01.
  Control<QComboBox>("cmbDetectMode")->setCurrentIndex(2);
  Choose("cmbDensity", "12");
  Choose("cmbPrintSpeed", "7");
  // 10 is written as 10 × 8 = 80 dots, 0x0050, little-endian "5000", the inverse of the −80 shown
  // above.
  Type("txtPrintToStop", "10");
  Choose("cmbReleasePaper", ParaText("Lang_All_00210026_11"));
  // Code page 45 is 0x2d, written as two bytes "2d00".
  Choose("cmbCodepage", "45 : West Europe : ISO-8859-1");
  ClickSetAndWaitForRestart();
  // Each entry reads key/group/length/value hex.
  EXPECT_EQ(Packets("setkey"), (std::vector<std::string>{
                                   "206/1/1/01", "203/1/1/0c", "202/1/1/07", "208/1/2/5000",
                                   "416/0/1/00", "322/0/2/2d00"}));
  // M14 saves the parameter zone before the restart.
  EXPECT_EQ(DoKeys(), (std::vector<std::string>{"save_param_zone", "reset_printer"}));
  EXPECT_EQ(StoredKey(208), "5000");
  EXPECT_EQ(StoredKey(322), "2d00");
  EXPECT_TRUE(SawPrompt(PromptKind::Information, LookupText("_ParaSet_OK")));
  EXPECT_EQ(form->result(), QDialog::Accepted);
}

struct StopCase {
  // Text typed into the stop-position edit.
  const char* typed;
  // Expected key 208 bytes in hex, little-endian.
  const char* bytes;
};

class M14StopPosition : public NumberedFormsTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(M14StopPosition, WrittenAsDotsInTwosComplement) {
  StartOn("M14", "M14");
  Open<T_frmParaSet_M14>(CurrentModelContext());
  Type("txtPrintToStop", GetParam().typed);
  ClickSetAndWaitForRestart();
  // Only the stored key is checked, so the value survived the whole write path.
  EXPECT_EQ(StoredKey(208), GetParam().bytes);
}

// Traces: −10 is −80 dots, 0xffb0, stored "b0ff"; −1 is −8, 0xfff8, "f8ff"; 37 is held to 10, 80
// dots, "5000"; "-" parses as nothing and is written as 0.
INSTANTIATE_TEST_SUITE_P(Positions, M14StopPosition,
                         ::testing::Values(StopCase{"10", "5000"}, StopCase{"-10", "b0ff"},
                                           StopCase{"-1", "f8ff"},
                                           StopCase{"37", "5000"},    // held within −10…10
                                           StopCase{"-", "0000"}));  // not a number: 0

TEST_F(NumberedFormsTest, M14WithoutAMaximumKeepsTheDesignSpeedsAndHidesTheCodePage) {
  StartOn("M14", "M14");  // in the minimum-speed group only
  Open<T_frmParaSet_M14>(CurrentModelContext());
  auto* speed = Control<QComboBox>("cmbPrintSpeed");
  // Without the speed feature the list is the design speeds 4 … 7, and no getval is sent to ask
  // the printer.
  ASSERT_EQ(speed->count(), 4);
  EXPECT_EQ(speed->itemText(0), "4");
  EXPECT_EQ(speed->itemText(3), "7");
  EXPECT_EQ(Packets("getval").size(), 0u);
  EXPECT_FALSE(Control("pnlRowCodepage")->isVisible());
  const std::vector<std::string> read = KeysRead();
  // The code page key is not read at all when its feature is not granted.
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string("322/1")), 0);
}

TEST_F(NumberedFormsTest, M14AsksThePrinterForItsSpeedsWhenSupported) {
  StartOn("M14", "M14");  // the printer answers 2 … 6
  Open<T_frmParaSet_M14>(WithFeatures({"0123000053"}));
  auto* speed = Control<QComboBox>("cmbPrintSpeed");
  ASSERT_EQ(speed->count(), 5);
  EXPECT_EQ(speed->itemText(0), "2");
  EXPECT_EQ(speed->itemText(4), "6");
  // The maximum is asked first, then the minimum.
  EXPECT_EQ(Packets("getval"), (std::vector<std::string>{"max_speed", "min_speed"}));
  EXPECT_EQ(Text("cmbPrintSpeed"), "4");  // the stored speed
}

TEST_F(NumberedFormsTest, M14BluetoothPageReadsAndWritesNamePinAndPairing) {
  StartOn("M14 BT", "M14 BT");
  auto* form = Open<T_frmParaSet_M14>(CurrentModelContext());
  ASSERT_TRUE(form->BluetoothCapable());
  EXPECT_TRUE(Control<QTabWidget>("PageControl1")->isTabVisible(2));
  // On a Bluetooth model the name key 104 is the first key read.
  EXPECT_EQ(KeysRead().at(0), "104/1");
  EXPECT_EQ(Text("txtBTName"), "M14-BT-7113");
  EXPECT_EQ(Text("txtBTPWD"), "0000");
  EXPECT_TRUE(Control<QCheckBox>("chkSimplePairing")->isChecked());
  // The base model's maximum speed group: "4", "5".
  EXPECT_EQ(Control<QComboBox>("cmbPrintSpeed")->count(), 2);

  // A PIN of the wrong length writes nothing and keeps the form open.
  emulator_->ClearJournal();
  // The padded four-character text is rejected with the length error; a short wait then confirms
  // that no setkey arrived.
  Type("txtBTPWD", " 12 ");
  ClickSet();
  EXPECT_TRUE(SawPrompt(PromptKind::Error, LookupText("_Err_BTPWD_Len")));
  EXPECT_FALSE(emulator_->WaitForCommand("setkey", "", 500).has_value());
  EXPECT_TRUE(form->isVisible());

  Type("txtBTName", " Shop-1 ");
  Type("txtBTPWD", "1234");
  Control<QCheckBox>("chkSimplePairing")->setChecked(false);
  ClickSetAndWaitForRestart();
  const std::vector<std::string> packets = Packets("setkey");
  ASSERT_GE(packets.size(), 3u);
  // Surrounding spaces are dropped and the name is padded with zero bytes to 12: six characters
  // plus six zeros.
  EXPECT_EQ(packets[0], "104/1/12/" + Hex("Shop-1") + "000000000000");
  // The PIN goes out as its ASCII bytes, one per digit.
  EXPECT_EQ(packets[1], "105/1/4/31323334");
  // With simple pairing unchecked the form writes 01.
  EXPECT_EQ(packets[2], "106/1/1/01");
  EXPECT_EQ(StoredKey(105), "31323334");
}

TEST_F(NumberedFormsTest, M14UnreadableReleasePaperShowsItsBoxAndStillReadsTheCodePage) {
  StartOn("M14", "M14");
  SetKeys({{322, std::string("\x2d\x00", 2)}});
  // The emulator does not answer the read of key 416, so that read fails while the others succeed.
  emulator_->AddFault(*emu::ParseFault("no-reply@getkey:416"));
  Open<T_frmParaSet_M14>(WithFeatures({"0142020002"}));
  // The box is the message template with the release-paper row's label filled in.
  const std::string box = FillPlaceholders(LookupText("Lang_All_00010011_11"), {LookupText("Lang_All_00210024_11")});
  EXPECT_TRUE(SawPrompt(PromptKind::Information, box)) << box;
  // Reading continues after the failed key, up to the code page key, which is read here with group
  // 1.
  EXPECT_EQ(KeysRead().back(), "322/1");
  EXPECT_EQ(Text("cmbCodepage"), "45 : West Europe : ISO-8859-1");
  EXPECT_TRUE(Control<QPushButton>("btnSet")->isEnabled());
}

TEST_F(NumberedFormsTest, M14FailedBasicKeySkipsTheRestAndDisablesSet) {
  StartOn("M14", "M14");
  // A failure on a basic key stops reading right after it and leaves Set disabled.
  emulator_->AddFault(*emu::ParseFault("no-reply@getkey:203"));
  Open<T_frmParaSet_M14>(CurrentModelContext());
  EXPECT_EQ(KeysRead(), (std::vector<std::string>{"206/1", "203/1"}));
  EXPECT_TRUE(SawPrompt(PromptKind::Error, LookupText("_Err_ReadData")));
  EXPECT_FALSE(Control<QPushButton>("btnSet")->isEnabled());
  ClickSet();
  // Clicking the disabled button sends nothing within the wait.
  EXPECT_FALSE(emulator_->WaitForCommand("setkey", "", 500).has_value());
}

TEST_F(NumberedFormsTest, M14OpeningFailuresShowTheCodeReadNothingAndDisableSet) {
  StartOn("M14", "M14");
  NumberedKeyExchange noPrinter = DeviceNumberedKeyExchange();
  // A nonzero code from CreatePrinter is shown after the message text and a colon, and no key is
  // read.
  noPrinter.CreatePrinter = [] { return 1015; };
  Open<T_frmParaSet_M14>(CurrentModelContext(), noPrinter);
  EXPECT_TRUE(SawPrompt(PromptKind::Error, LookupText("_Err_CreatePrinter") + ":1015"));
  EXPECT_TRUE(KeysRead().empty());
  EXPECT_FALSE(Control<QPushButton>("btnSet")->isEnabled());
  form_.reset();

  NumberedKeyExchange noPort = DeviceNumberedKeyExchange();
  // Port opening returning −4 takes the same path, with its own message.
  noPort.OpenPort = [] { return -4; };
  Open<T_frmParaSet_M14>(CurrentModelContext(), noPort);
  EXPECT_TRUE(SawPrompt(PromptKind::Error, LookupText("_Err_OpenPort") + ":-4"));
  EXPECT_TRUE(KeysRead().empty());
  EXPECT_FALSE(Control<QPushButton>("btnSet")->isEnabled());
  ClickSet();
  EXPECT_FALSE(emulator_->WaitForCommand("setkey", "", 300).has_value());
}

TEST_F(NumberedFormsTest, M14RowsStackWithoutGapsWhenTheCodePageIsHidden) {
  StartOn("M14", "M14");
  auto* form = Open<T_frmParaSet_M14>(CurrentModelContext());
  // Six rows are placed, and the tip row sits directly below the release-paper row with the
  // layout's spacing between them, leaving no gap for the hidden code page row.
  EXPECT_EQ(form->Rows().Placed(), 6);
  QWidget* tip = Control("pnlRowReleaseTip");
  QWidget* release = Control("pnlRowReleasePaper");
  EXPECT_EQ(tip->y(), release->y() + release->height() + TObj_Ult_PrtParaManage::kSpacing);
  EXPECT_EQ(Control<QLineEdit>("txtSupport_ReleasePaper")->text().toStdString(),
            LookupText("Lang_Pos_00010004_11"));
  EXPECT_TRUE(Control("cmbReleasePaper")->isEnabled());
}

// --- T_frmParaSet_M01P ---

const std::vector<std::string> kAllM01PFeatures = {"0125000001", "0121000001", "0140000001"};

TEST_F(NumberedFormsTest, M01PShowsTheKeysAndWritesThemInOrderWithTheirGroups) {
  StartOn("M01P", "M01P");
  Module().SetkeyGroupByte = 0;
  auto* form = Open<T_frmParaSet_M01P>(WithFeatures(kAllM01PFeatures));
  // The optional keys 236, 206 and 416 are read with group 0 here; the rest, including 238, use
  // group 1.
  EXPECT_EQ(KeysRead(), (std::vector<std::string>{"203/1", "202/1", "108/1", "404/1", "414/1",
                                                  "208/1", "236/0", "206/0", "416/0", "238/1"}));
  EXPECT_EQ(Text("cmbDensity"), "8");
  EXPECT_EQ(Text("cmbPrintSpeed"), "6");  // item 6 − 5
  EXPECT_EQ(Text("cmbBaudRate"), "9600");
  EXPECT_EQ(Text("cmbBuzzerSound"), "2");
  EXPECT_EQ(Text("cmbBackLight"), "2");
  EXPECT_EQ(Text("txtPrintToStop"), "5");
  EXPECT_EQ(Text("cmbRePrintSwitch"), LookupText("Lang_All_00210107_11"));
  EXPECT_EQ(Text("cmbPaperMode"), LookupText("Lang_All_00210094_13"));
  EXPECT_EQ(Text("cmbReleasePaper"), LookupText("Lang_All_00210026_11"));
  EXPECT_EQ(Text("txtMinStudyPaperLength"), "40");

  emulator_->ClearJournal();
  Choose("cmbDensity", "3");
  Choose("cmbPrintSpeed", "10");
  Choose("cmbBaudRate", "115200");
  Choose("cmbBuzzerSound", "0");
  Choose("cmbBackLight", "3");
  Type("txtPrintToStop", "-9");  // a plain-stop model: as typed
  Choose("cmbRePrintSwitch", LookupText("Lang_All_00210108_11"));
  Choose("cmbPaperMode", LookupText("Lang_All_00210094_12"));
  Choose("cmbReleasePaper", "30");
  // Other traces: speed 10 is 0a, release 30 is 1e, −9 is 0xfff7 sent as "f700", and 300 is 0x012c
  // sent as "2c01".
  Type("txtMinStudyPaperLength", "300");
  ClickSetAndWaitForRestart();
  EXPECT_EQ(Packets("setkey"),
            (std::vector<std::string>{"203/1/1/03", "202/1/1/0a", "108/1/1/05", "404/1/1/00",
                                      "414/1/1/03", "208/1/2/f700", "236/0/1/00", "206/0/1/02",
                                      "416/0/1/1e", "238/0/2/2c01"}));
  // Unlike M14, this form sends no save_param_zone, only the restart.
  EXPECT_EQ(DoKeys(), (std::vector<std::string>{"reset_printer"}));
  EXPECT_EQ(StoredKey(238), "2c01");
  EXPECT_TRUE(SawPrompt(PromptKind::Information, LookupText("msgSRP")));
  EXPECT_EQ(form->result(), QDialog::Accepted);
}

struct M01PStopCase {
  const char* name;
  const char* listed;      // listed model (decides the stop-position rules)
  // A std::string, so the two key bytes may contain zero bytes.
  std::string stored;      // key 208 before reading
  const char* shown;       // what the form shows
  const char* typed;
  const char* written;     // value bytes sent
};

class M01PStopPosition : public NumberedFormsTest,
                         public ::testing::WithParamInterface<M01PStopCase> {};

TEST_P(M01PStopPosition, ReadsAndWritesByTheModelsRules) {
  const M01PStopCase& c = GetParam();
  StartOn("M01P", c.listed);
  SetKeys({{208, c.stored}});
  Open<T_frmParaSet_M01P>(CurrentModelContext());
  EXPECT_EQ(Text("txtPrintToStop"), c.shown);
  emulator_->ClearJournal();
  Type("txtPrintToStop", c.typed);
  ClickSetAndWaitForRestart();
  std::vector<std::string> packets = Packets("setkey");
  // rfind from position 0 is a prefix test, which finds the first packet for key 208.
  auto stop = std::find_if(packets.begin(), packets.end(),
                           [](const std::string& p) { return p.rfind("208/", 0) == 0; });
  // The key must be written even when the typed value equals the shown one.
  ASSERT_NE(stop, packets.end());
  EXPECT_EQ(*stop, std::string("208/1/2/") + c.written);
}

// The last lambda names each instance after its name field, so failures report the case by name.
INSTANTIATE_TEST_SUITE_P(
    Models, M01PStopPosition,
    ::testing::Values(
        // M01P BT: two's complement, negative positions one lower.
        M01PStopCase{"RawMinusOne", "M01P BT", std::string("\xfe\xff", 2), "-1", "-1", "feff"},
        M01PStopCase{"RawFive", "M01P BT", std::string("\x63\x00", 2), "99", "5", "0500"},
        // EB 110: neither group; a negative position goes out as its low byte and a zero byte.
        M01PStopCase{"OtherMinusOne", "EB 110", std::string("\x05\x00", 2), "5", "-1", "fe00"},
        // M01P: the signed value as is.
        M01PStopCase{"PlainMinusOne", "M01P", std::string("\x05\x00", 2), "5", "-1", "ff00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NumberedFormsTest, M01PUnreadableReprintSwitchStillReadsPaperTypeAndReleasePaper) {
  StartOn("M01P", "M01P");
  // Seeds the paper type and release-paper keys the form shows below.
  SetKeys({{206, "\x02"}, {416, "\x09"}});
  // The emulator does not answer key 236, so the reprint switch alone fails to read.
  emulator_->AddFault(*emu::ParseFault("no-reply@getkey:236"));
  Open<T_frmParaSet_M01P>(WithFeatures(kAllM01PFeatures));
  // The box names the failed row by its label with a suffix appended.
  const std::string label = LookupText("Lang_All_00210109_11") + LookupText("Lang_All_00010002_11");
  EXPECT_TRUE(SawPrompt(PromptKind::Information,
                        FillPlaceholders(LookupText("Lang_All_00010011_11"), {label})));
  EXPECT_EQ(Text("cmbPaperMode"), LookupText("Lang_All_00210094_12"));
  // The keys after the failed one are still read and shown, and Set stays enabled.
  EXPECT_EQ(Text("cmbReleasePaper"), "9");
  EXPECT_EQ(Text("txtMinStudyPaperLength"), "40");
  EXPECT_TRUE(Control<QPushButton>("btnSet")->isEnabled());
}

// An error raised while reading one of the optional keys names itself in the box, skips the
// rest of them, and keeps the black-mark height's read failure silent.
TEST_F(NumberedFormsTest, M01PErrorRaisedByAnOptionalKeySkipsTheRestOfThem) {
  StartOn("M01P", "M01P");
  // Both the black-mark height read and the reprint switch fail, the latter by throwing before the
  // request reaches the emulator.
  emulator_->AddFault(*emu::ParseFault("no-reply@getkey:238"));
  NumberedKeyExchange exchange = DeviceNumberedKeyExchange();
  auto getByte = exchange.GetByte;
  // Only the reprint switch code throws; every other code goes through the device call saved
  // above.
  exchange.GetByte = [getByte](std::uint8_t group, std::uint16_t code) {
    if (code == numbered_key::kReprintSwitch) throw std::runtime_error("the port went away");
    return getByte(group, code);
  };
  Open<T_frmParaSet_M01P>(WithFeatures(kAllM01PFeatures), exchange);
  const std::string label = LookupText("Lang_All_00210109_11") + LookupText("Lang_All_00010002_11");
  // The exception's message follows the filled template after a blank line.
  EXPECT_TRUE(SawPrompt(PromptKind::Information,
                        FillPlaceholders(LookupText("Lang_All_00010011_11"), {label}) +
                            "\n\nthe port went away"));
  // No getkey for 236, 206 or 416 appears: the thrown error skips them, while key 238 is still
  // requested.
  EXPECT_EQ(KeysRead(), (std::vector<std::string>{"203/1", "202/1", "108/1", "404/1", "414/1",
                                                  "208/1", "238/1"}));
  EXPECT_FALSE(SawPrompt(PromptKind::Error, LookupText("_Err_ReadData")));
  // After the thrown error Set is disabled, though the read-data error box is not shown.
  EXPECT_FALSE(Control<QPushButton>("btnSet")->isEnabled());
}

TEST_F(NumberedFormsTest, M01PBlackMarkHeightOutsideItsRangeWritesNothing) {
  StartOn("M01P", "M01P");
  auto* form = Open<T_frmParaSet_M01P>(WithFeatures(kAllM01PFeatures));
  emulator_->ClearJournal();
  // 7 is below the height's range of 8 … 999, so the form shows the range box and keeps itself
  // open.
  Type("txtMinStudyPaperLength", "7");
  ClickSet();
  const std::string box = FillPlaceholders(LookupText("Lang_All_00010021_11"),
                                           {LookupText("Lang_All_00210139_11"), "8", "999"});
  EXPECT_TRUE(SawPrompt(PromptKind::Information, box)) << box;
  EXPECT_NE(box.find("999"), std::string::npos);
  EXPECT_FALSE(emulator_->WaitForCommand("setkey", "", 500).has_value());
  EXPECT_TRUE(form->isVisible());
}

TEST_F(NumberedFormsTest, M01PWithoutFeaturesLeavesTheOptionalRowsAlone) {
  StartOn("M01P", "M01P");
  Open<T_frmParaSet_M01P>(CurrentModelContext());
  EXPECT_FALSE(Control("cmbRePrintSwitch")->isEnabled());
  EXPECT_EQ(Control<QComboBox>("cmbRePrintSwitch")->currentIndex(), -1);
  EXPECT_EQ(Control<QComboBox>("cmbPaperMode")->currentIndex(), -1);
  EXPECT_TRUE(Control<QLineEdit>("txtMinStudyPaperLength")->isReadOnly());
  EXPECT_EQ(Text("txtMinStudyPaperLength"), "");
  EXPECT_EQ(Text("txtTip_RePrintSwitch"), LookupText("Lang_Pos_00010003_11"));
  // Without the features the form reads 416 in place of 236, 206 and 238.
  EXPECT_EQ(KeysRead(), (std::vector<std::string>{"203/1", "202/1", "108/1", "404/1", "414/1",
                                                  "208/1", "416/1"}));
  emulator_->ClearJournal();
  ClickSetAndWaitForRestart();
  std::vector<std::string> keys;
  // Keeps each packet's key, the text before its first "/".
  for (const std::string& p : Packets("setkey")) keys.push_back(p.substr(0, p.find('/')));
  // The write covers only the keys that were read.
  EXPECT_EQ(keys, (std::vector<std::string>{"203", "202", "108", "404", "414", "208", "416"}));
}

TEST_F(NumberedFormsTest, M01PLongStopEditTakesThreeCharactersAndIsHeldWithinRange) {
  StartOn("M01P", "M01P");
  ModelContext context = CurrentModelContext();
  auto group = context.group;
  context.group = [group](std::string_view name) {
    // The group text is comma-delimited; listing M01P here gives it the long stop edit, and every
    // other group name goes to the original lookup.
    return name == "M01PLongStopEditModels" ? std::string(",M01P,") : group(name);
  };
  Open<T_frmParaSet_M01P>(context);
  auto* edit = Control<QLineEdit>("txtPrintToStop");
  edit->clear();
  for (const char* key : {"1", "a", "5", "0", "7"}) {
    // Each key event carries only its text, so the edit's own input handling decides what is
    // accepted.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(edit, &press);
  }
  // "a" is refused and "7" would be a fourth character, so three digits remain.
  EXPECT_EQ(edit->text(), "150");
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(edit, &out);
  // Leaving the edit holds the value within range: 150 becomes 99.
  EXPECT_EQ(edit->text(), "99");
}

// --- The main window's parameter button opens the numbered-key forms ---

struct ButtonCase {
  // Printer profile the emulator starts with.
  const char* profile;
  const char* listed;
  // Object name the opened dialog must have.
  const char* form;
};

class NumberedFormButton : public NumberedFormsTest,
                           public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(NumberedFormButton, OpensTheModelsFormAndSetReachesThePrinter) {
  StartOn(GetParam().profile, GetParam().listed);
  std::string opened;
  test::WhenModalFormReady act([&](QWidget* modal) {
    opened = modal->objectName().toStdString();
    // Index 11 of the density list; the stored key 203 checked below as "0b" is that value.
    if (auto* density = modal->findChild<QComboBox*>("cmbDensity")) density->setCurrentIndex(11);
    if (auto* set = modal->findChild<QPushButton*>("btnSet")) set->click();
    // A form that could not write stays open; closing it ends the test instead of hanging it.
    if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible()) dialog->reject();
  });
  Button("btnParameterSetting")->click();
  EXPECT_EQ(opened, GetParam().form);
  ASSERT_TRUE(emulator_->WaitForCommand("do", "reset_printer").has_value());
  EXPECT_EQ(StoredKey(203), "0b");
  // The last prompt is an information box, the form's success message rather than an error.
  EXPECT_EQ(prompt_->Entries().back().kind, PromptKind::Information);
}

INSTANTIATE_TEST_SUITE_P(Models, NumberedFormButton,
                         ::testing::Values(ButtonCase{"M14", "M14", "T_frmParaSet_M14"},
                                           ButtonCase{"M01P", "M01P", "T_frmParaSet_M01P"}));

}  // namespace
}  // namespace tarq
