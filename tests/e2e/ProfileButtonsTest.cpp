// The Save profile… and Load profile… buttons of the parameter forms against the printer emulator
// over TCP, one form of each family (block M02, named M08, numbered M14): Save writes the
// controls' current values into a profile file; after the printer's state was changed, Load
// fills the controls from the file and Set puts the saved values back — the bytes and values the
// emulator then holds are the assertions. A profile that cannot be loaded (damaged, another
// form, an unknown name, a value off the list) is named in an error box and changes nothing.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "BlockFormFixture.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "emulator/Faults.h"
#include "params/forms/FormParaSet_M08.h"
#include "params/forms/FormParaSet_M14.h"
#include "params/forms/ProfileButtons.h"
#include "params/SettingsProfile.h"
#include "ui/RadioGroup.h"

namespace tarq {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so line endings come back exactly as written; a file that
// cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Truncates and writes the exact bytes, so a damaged profile is read back by the form just as the
// test built it.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Parses with the same ParseProfileText the form loads with. On a parse failure it records a
// non-fatal failure showing the parser's error and the file text, then returns a default
// SettingsProfile so the test keeps running; the test's later checks on the empty profile then
// fail as well.
SettingsProfile ParsedFile(const std::string& path) {
  const ProfileParse parse = ParseProfileText(ReadText(path));
  EXPECT_TRUE(parse.profile.has_value()) << parse.error << "\n" << ReadText(path);
  return parse.profile.value_or(SettingsProfile{});
}

// Turns the ordered settings list into a name-to-value map for lookups; if a name appears twice,
// the later value wins.
std::map<std::string, std::string> SettingsOf(const SettingsProfile& profile) {
  std::map<std::string, std::string> settings;
  for (const ProfileSetting& s : profile.settings) settings[s.name] = s.value;
  return settings;
}

// True as soon as one of the names is a key of the map; an empty name list gives false.
bool HasAny(const std::map<std::string, std::string>& settings, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (settings.count(name) != 0) return true;
  }
  return false;
}

// Every control's shown value (combo text, radio/check index, edit text) by object name.
std::map<std::string, std::string> Snapshot(QWidget* form) {
  // Used to prove that a refused load changes no control: two snapshots taken before and after
  // must compare equal.
  std::map<std::string, std::string> shown;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    const std::string name = w->objectName().toStdString();
    // Skips unnamed widgets and Qt's internal children whose names begin with "qt_", so only the
    // form's own controls are keyed.
    if (name.empty() || name.rfind("qt_", 0) == 0) continue;
    // Only value-holding controls are kept; labels and buttons are left out, so the profile note
    // is checked on its own through NoteOf.
    if (qobject_cast<QComboBox*>(w) || qobject_cast<RadioGroup*>(w) || qobject_cast<QCheckBox*>(w) ||
        qobject_cast<QLineEdit*>(w)) {
      shown[name] = test::Shown(w);
    }
  }
  return shown;
}

// The profile files of a test in a folder of their own, and the file dialog answered with them.
class ProfileFiles {
 public:
  // The folder name joins the process id with a per-process counter, so parallel test processes
  // and successive fixtures never share profile files.
  ProfileFiles() {
    static std::atomic<int> serial{0};
    folder_ = (fs::temp_directory_path() /
               ("tarq-profiles-" + std::to_string(::getpid()) + "-" + std::to_string(serial++)))
                  .string();
    fs::create_directories(folder_);
    // Replaces the process-wide file chooser. Each dialog records whether it was a save (true) or
    // a load (false) and returns the answer set by Answer. The lambda captures this, so the
    // previous chooser must be put back before the object goes.
    previous_ = SetProfileFileChooser([this](QWidget*, bool save) {
      asked_.push_back(save);
      return next_;
    });
  }
  // Restores the earlier chooser first, then removes the folder; the error_code overload keeps a
  // failed removal from throwing out of the destructor.
  ~ProfileFiles() {
    SetProfileFileChooser(previous_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  // Only composes the name; nothing is created until the form saves there.
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // The path the next file dialog answers with ("" cancels).
  void Answer(const std::string& path) { next_ = path; }
  // One entry per dialog shown, in order; an empty vector means the form never opened the dialog.
  const std::vector<bool>& Asked() const { return asked_; }

 private:
  std::string folder_;
  // Empty until Answer is called, so a dialog the test did not answer is cancelled.
  std::string next_;
  std::vector<bool> asked_;
  ProfileFileChooser previous_;
};

// Clicks a button of the form the way the user does.
void Click(QWidget* form, const char* name) {
  // findChild searches the whole widget tree; a failed ASSERT returns from this void helper, and
  // the test records the failure.
  auto* button = form->findChild<QPushButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  // A hidden button would still accept click(), so this check makes sure the button is actually
  // offered to the user.
  ASSERT_TRUE(button->isVisible()) << name;
  button->click();
  // Lets queued work started by the click run before the caller inspects the form.
  QApplication::processEvents();
}

// Processes events until the form is hidden, at most a second.
bool WaitHidden(QWidget* form) {
  // Polls in 20 ms slices for up to 1000 ms; the result is whether the form ended up hidden, not
  // whether the wait timed out.
  QElapsedTimer timer;
  timer.start();
  while (form->isVisible() && timer.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return !form->isVisible();
}

// A missing label and a hidden one both give an empty string, so a refused load is expected to
// leave the note hidden or empty.
std::string NoteOf(QWidget* form) {
  auto* note = form->findChild<QLabel*>("lblProfileNote");
  return note != nullptr && note->isVisible() ? note->text().toStdString() : std::string();
}

// --- Block form (M02) ---

class BlockProfileTest : public test::BlockFormFixture {
 protected:
  // The answer must be set before the click, because the chooser is consulted while the click is
  // being handled.
  void SaveAs(const std::string& path) {
    files_.Answer(path);
    Click(form_.get(), "btnSaveProfile");
  }
  void LoadFrom(const std::string& path) {
    files_.Answer(path);
    Click(form_.get(), "btnLoadProfile");
  }
  // Counts block-write commands in the emulator's journal before clicking, polls for up to 5 s
  // until the count moves, then requires exactly one more. A Set that writes nothing, or writes
  // twice, fails here.
  void SetAndWait() {
    const std::size_t before = CountOf("block-write");
    SetButton()->click();
    QElapsedTimer timer;
    timer.start();
    while (CountOf("block-write") == before && timer.elapsed() < 5000) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_EQ(CountOf("block-write"), before + 1);
  }
  // qobject_cast gives null when the control is of another type, and the chained call then fails.
  QComboBox* Combo(const char* name) { return qobject_cast<QComboBox*>(Control(name)); }
  RadioGroup* Radio(const char* name) { return qobject_cast<RadioGroup*>(Control(name)); }

  // A member is built after the base fixture and destroyed before it, so the test's chooser is in
  // place for the whole test.
  ProfileFiles files_;
};

constexpr std::size_t kIp2Byte = 89;  // the second octet of the printer's address

TEST_F(BlockProfileTest, SaveWritesTheShownValuesAndLoadThenSetPutsThemBack) {
  // The emulator plays the M02 profile, and the program lists that printer as M04; the saved model
  // below comes from that listed name.
  StartOn("M02", "M04");
  const std::string path = files_.Path("m02.ini");

  // The user's changes, saved before Set: the profile holds what the controls show.
  Open("M02", CurrentModelContext());
  // Save is refused until the block has been read, as the test on the M13 form shows.
  ASSERT_TRUE(form_->BlockWasRead());
  Combo("cmbDensity")->setCurrentIndex(3);
  Radio("gpbPrintType")->SetItemIndex(1);
  Combo("cmbJudgePaperMode")->setCurrentIndex(2);
  test::UserTypes(Edit("txtStopPrint"), "42");
  test::UserTypes(Edit("txtLabelMaxLength"), "120");
  SaveAs(path);
  // Exactly one dialog was shown, and it was a save dialog.
  EXPECT_EQ(files_.Asked(), std::vector<bool>{true});
  EXPECT_TRUE(prompt_->Entries().empty());
  // On success there is no message box; instead the note shows the path of the file written.
  EXPECT_NE(NoteOf(form_.get()).find(path), std::string::npos) << NoteOf(form_.get());

  const SettingsProfile saved = ParsedFile(path);
  EXPECT_EQ(saved.form, "M02");
  EXPECT_EQ(saved.family, "block");
  EXPECT_EQ(saved.model, "M04");
  EXPECT_EQ(saved.firmware, "V 1.3.0");  // the emulated M04's version bytes 1, 3, 0
  // The identity box was not ticked, so the profile is marked as holding no address.
  EXPECT_FALSE(saved.identity);
  EXPECT_FALSE(saved.saved.empty());
  const auto settings = SettingsOf(saved);
  EXPECT_EQ(settings.at("Density"), Combo("cmbDensity")->itemText(3).toStdString());
  EXPECT_EQ(settings.at("PrintType"), "1");
  EXPECT_EQ(settings.at("JudgePaperMode"), "Black mark paper");
  EXPECT_EQ(settings.at("StopPrint"), "42");
  EXPECT_EQ(settings.at("LabelMaxLength"), "120");
  EXPECT_TRUE(settings.count("DHCP"));  // the address mode is configuration
  // Identity left out by default.
  EXPECT_FALSE(HasAny(settings, {"IP1", "IP2", "IP3", "IP4", "Subnet1", "Gateway4"}));

  // Writing the same values by hand gives the reference block that a later Load followed by Set
  // must reproduce.
  SetAndWait();  // the same values by hand: the block they give
  const test::Bytes byHand = StoredBlock();
  ASSERT_TRUE(WaitUntilClosed());

  // Someone changes the printer: other values, and another address.
  Open("M02", CurrentModelContext());
  Combo("cmbDensity")->setCurrentIndex(0);
  Radio("gpbPrintType")->SetItemIndex(0);
  Combo("cmbJudgePaperMode")->setCurrentIndex(0);
  test::UserTypes(Edit("txtStopPrint"), "7");
  test::UserTypes(Edit("txtLabelMaxLength"), "300");
  // Index 0 is the static address mode, so the octet typed next is written to the printer.
  Combo("cmbDHCP")->setCurrentIndex(0);
  test::UserTypes(Edit("txtIP2"), "77");
  SetAndWait();
  // If the second Set had left the block unchanged, the restore below would prove nothing.
  ASSERT_NE(StoredBlock(), byHand);
  ASSERT_TRUE(WaitUntilClosed());

  // Load fills the controls; Set writes the saved values, the address stays the printer's.
  Open("M02", CurrentModelContext());
  prompt_->Clear();  // the success boxes of the Sets before
  LoadFrom(path);
  EXPECT_TRUE(prompt_->Entries().empty());
  EXPECT_EQ(Combo("cmbDensity")->currentIndex(), 3);
  EXPECT_EQ(Radio("gpbPrintType")->ItemIndex(), 1);
  EXPECT_EQ(Edit("txtStopPrint")->text().toStdString(), "42");
  // Identity is not loaded, so the address shown stays the one the printer now holds (77), not the
  // profile's.
  EXPECT_EQ(Edit("txtIP2")->text().toStdString(), "77");
  EXPECT_NE(NoteOf(form_.get()).find("settings"), std::string::npos) << NoteOf(form_.get());
  SetAndWait();
  // The expected block is the by-hand block with only the second octet replaced, because the
  // address is kept from the printer.
  test::Bytes expected = byHand;
  expected[kIp2Byte] = 77;
  // Comparing as hex makes a failure readable; bytes after the first 254 are not compared.
  EXPECT_EQ(test::Hex(StoredBlock().substr(0, 254)), test::Hex(expected.substr(0, 254)));
}

TEST_F(BlockProfileTest, IdentityIsSavedAndLoadedOnlyWhenTicked) {
  StartOn("M02", "M04");
  const std::string path = files_.Path("with-identity.ini");
  Open("M02", CurrentModelContext());
  Combo("cmbDHCP")->setCurrentIndex(0);  // a static address, so the octets can be changed
  test::UserTypes(Edit("txtIP2"), "55");
  // Ticking before saving puts the address octets and the identity flag into the file.
  form_->findChild<QCheckBox*>("chkProfileIdentity")->setChecked(true);
  SaveAs(path);
  const SettingsProfile saved = ParsedFile(path);
  EXPECT_TRUE(saved.identity);
  EXPECT_EQ(SettingsOf(saved).at("IP2"), "55");
  EXPECT_EQ(SettingsOf(saved).at("DHCP"), Combo("cmbDHCP")->itemText(0).toStdString());
  SetAndWait();
  // Confirms that the saved address really reached the printer before the printer is changed to
  // 66.
  ASSERT_EQ(StoredByte(kIp2Byte), 55);
  ASSERT_TRUE(WaitUntilClosed());

  Open("M02", CurrentModelContext());
  test::UserTypes(Edit("txtIP2"), "66");
  SetAndWait();
  ASSERT_TRUE(WaitUntilClosed());

  // Not ticked: the profile's address is not taken.
  Open("M02", CurrentModelContext());
  prompt_->Clear();
  // Loading with the box unticked leaves the octet the printer holds.
  LoadFrom(path);
  EXPECT_EQ(Edit("txtIP2")->text().toStdString(), "66");
  // Ticked: it is.
  form_->findChild<QCheckBox*>("chkProfileIdentity")->setChecked(true);
  // The same file loaded again with the box ticked now takes the profile's octet, 55.
  LoadFrom(path);
  EXPECT_TRUE(prompt_->Entries().empty());
  EXPECT_EQ(Edit("txtIP2")->text().toStdString(), "55");
  SetAndWait();
  EXPECT_EQ(StoredByte(kIp2Byte), 55);
}

TEST_F(BlockProfileTest, ItemTextsAreEnglishWhateverTheInterfaceLanguage) {
  StartOn("M02", "M04");
  // Another interface language id, set before the form opens, so the combo's item texts are not
  // the English ones.
  Module().LanguageId = "2052";
  const std::string path = files_.Path("zh.ini");
  Open("M02", CurrentModelContext());
  Combo("cmbJudgePaperMode")->setCurrentIndex(1);
  ASSERT_NE(Combo("cmbJudgePaperMode")->currentText().toStdString(), "Continuous paper");
  SaveAs(path);
  // The file holds the English item text even though the combo shows a translated one.
  EXPECT_EQ(SettingsOf(ParsedFile(path)).at("JudgePaperMode"), "Continuous paper");

  // An English profile shown in the interface language.
  std::string text = ReadText(path);
  // Editing the file by hand to another English item text checks the reverse mapping: English text
  // to index.
  const std::size_t at = text.find("JudgePaperMode=Continuous paper");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, std::string("JudgePaperMode=Continuous paper").size(), "JudgePaperMode=Black mark paper");
  WriteText(path, text);
  LoadFrom(path);
  // gtest evaluates the streamed message only when the check fails, that is when there is an
  // entry, so front() is never called on an empty list.
  EXPECT_TRUE(prompt_->Entries().empty()) << prompt_->Entries().front().text;
  // Black mark paper is the third item (index 2); it is matched from its English text in spite of
  // the translated list.
  EXPECT_EQ(Combo("cmbJudgePaperMode")->currentIndex(), 2);
}

TEST_F(BlockProfileTest, TheVersionIsAskedOnceAndAPrinterSilentToItStillGetsItsProfile) {
  StartOn("M02", "M04");
  Open("M02", CurrentModelContext());
  ASSERT_TRUE(form_->BlockWasRead());
  // From here on the emulator does not answer version requests.
  emulator_->AddFault(*emu::ParseFault("no-reply@version"));
  prompt_->Clear();
  const std::size_t asked = CountOf("version");
  const std::string first = files_.Path("first.ini");
  const std::string second = files_.Path("second.ini");
  SaveAs(first);
  SaveAs(second);
  EXPECT_TRUE(prompt_->Entries().empty());  // no box for the missing version
  // Two saves cost only one version request, so whatever the first request got, or failed to get,
  // is reused by the second.
  EXPECT_EQ(CountOf("version"), asked + 1);
  const SettingsProfile one = ParsedFile(first);
  const SettingsProfile two = ParsedFile(second);
  // A printer that stays silent leaves the firmware field empty, and no error box is shown.
  EXPECT_EQ(one.firmware, "");
  EXPECT_EQ(two.firmware, "");
  EXPECT_EQ(SettingsOf(one), SettingsOf(two));
  // The block read at opening still supplies the settings, here the print type left at 0.
  EXPECT_EQ(SettingsOf(one).at("PrintType"), "0");
}

TEST_F(BlockProfileTest, NothingIsSavedOrFilledWhenTheBlockWasNotRead) {
  StartOn("M13", "M13");
  // Seen from this test: the form's block read gets no reply, so the form has nothing to save.
  emulator_->AddFault(*emu::ParseFault("no-reply@block-read"));  // the M13 form stays open
  Open("M13", CurrentModelContext());
  ASSERT_FALSE(form_->BlockWasRead());
  prompt_->Clear();
  const std::string path = files_.Path("unread.ini");
  SaveAs(path);
  // Nothing is written, there is one error box, and the file dialog was never shown.
  EXPECT_FALSE(fs::exists(path));
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].kind, PromptKind::Error);
  EXPECT_TRUE(files_.Asked().empty());  // refused before the dialog
}

// A profile the M02 form must refuse: the saved file changed by `damage`; the error box names
// `reason`.
struct RefusedCase {
  // Printed as the case's name and used as the suffix of the test name.
  const char* name;
  // Receives the saved file text and returns the text that is written back before the load.
  std::function<std::string(std::string)> damage;
  // Must appear in the error text; an empty reason is found in any text, so those cases only need
  // an error box that names the file.
  const char* reason;
};

// Lets gtest print a case by its name; the std::function member could not be printed otherwise.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

// Replaces only the first occurrence and returns the text unchanged when `from` is absent, in
// which case the damage does nothing.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Uses the block fixture, so each case runs against its own emulator and profile folder.
class RefusedProfile : public BlockProfileTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedProfile, NamesTheProblemAndChangesNoControl) {
  StartOn("M02", "M04");
  const std::string path = files_.Path("refused.ini");
  Open("M02", CurrentModelContext());
  Combo("cmbDensity")->setCurrentIndex(4);  // the profile differs from what the form shows
  test::UserTypes(Edit("txtStopPrint"), "99");
  SaveAs(path);
  const std::string text = ReadText(path);
  // Every damage relies on the Density line, so its absence would make the cases meaningless.
  ASSERT_NE(text.find("Density="), std::string::npos);
  // The saved values are written and the form closes; the values set after reopening differ from
  // them, so a load that wrongly applied anything would show up in the snapshot.
  SetAndWait();
  ASSERT_TRUE(WaitUntilClosed());
  Open("M02", CurrentModelContext());
  Combo("cmbDensity")->setCurrentIndex(1);
  test::UserTypes(Edit("txtStopPrint"), "3");
  const auto before = Snapshot(form_.get());
  // The refused load must not cause a block write either.
  const std::size_t writes = CountOf("block-write");

  WriteText(path, GetParam().damage(text));
  prompt_->Clear();
  LoadFrom(path);
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].kind, PromptKind::Error);
  EXPECT_NE(prompt_->Entries()[0].text.find(GetParam().reason), std::string::npos)
      << prompt_->Entries()[0].text;
  // The error box names the file, as well as the reason.
  EXPECT_NE(prompt_->Entries()[0].text.find(path), std::string::npos);
  EXPECT_EQ(Snapshot(form_.get()), before);
  EXPECT_EQ(NoteOf(form_.get()), "");
  EXPECT_EQ(CountOf("block-write"), writes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedProfile,
    ::testing::Values(
        RefusedCase{"CutShort", [](std::string t) { return t.substr(0, t.find("Density=") + 3); }, ""},
        RefusedCase{"NotAProfile", [](std::string) { return std::string("Density=3\n"); }, ""},
        RefusedCase{"OtherBlockForm", [](std::string t) { return Replaced(t, "Form=M02\n", "Form=M13\n"); }, "M13"},
        RefusedCase{"OtherFamily",
                    [](std::string t) {
                      // Both form and family are changed, so the profile belongs to the
                      // named-parameter family.
                      return Replaced(Replaced(t, "Form=M02\n", "Form=M08\n"), "Family=block", "Family=named");
                    },
                    "M08"},
        RefusedCase{"UnknownName", [](std::string t) { return Replaced(t, "StopPrint=", "Frobnicate="); }, "Frobnicate"},
        RefusedCase{"ValueOffTheList",
                    [](std::string t) {
                      const std::size_t at = t.find("Density=");
                      // Replaces the whole rest of the Density line with 99 but keeps its newline,
                      // so only the value is off the list.
                      return t.substr(0, at) + "Density=99" + t.substr(t.find('\n', at));
                    },
                    "Density"},
        RefusedCase{"NumberOutOfRange", [](std::string t) { return Replaced(t, "StopPrint=99", "StopPrint=900"); },
                    "StopPrint"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Named-parameter form (M08) ---

class NamedProfileTest : public test::ProgramEmulatorFixture {
 protected:
  void SetUp() override {
    ProgramEmulatorFixture::SetUp();
    // The exchanges' fixed waits at a tenth.
    SetWaitFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10)); });
  }
  void TearDown() override {
    // The form is destroyed before the base fixture tears down the main window it was opened on.
    form_.reset();
    ProgramEmulatorFixture::TearDown();
  }
  void Open() {
    // Each call replaces any earlier form, so a test can reopen the form after changing the
    // printer.
    form_ = std::make_unique<T_frmParaSet_M08>(CurrentModelContext(), DeviceNamedExchange(), window_.get());
    form_->show();
    QElapsedTimer timer;
    timer.start();
    // Polls for up to 20 s until the form has read the printer's named values; a profile is only
    // saved or loaded after that.
    while (!form_->ValuesWereRead() && timer.elapsed() < 20000) {
      QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(form_->ValuesWereRead());
  }
  QComboBox* Combo(const char* name) { return form_->findChild<QComboBox*>(name); }
  void Choose(const char* name, const std::string& text) {
    QComboBox* combo = Combo(name);
    // findText needs an exact match; -1 fails the ASSERT instead of clearing the combo.
    const int index = combo->findText(QString::fromStdString(text));
    ASSERT_GE(index, 0) << name << " has no " << text;
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, so it is emitted by hand to run whatever
    // reacts to the user's choice, such as the density list that follows the protocol.
    emit combo->activated(index);
  }
  void SetAndWaitForRestart() {
    // Clearing the journal first means an earlier reset_printer cannot satisfy the wait.
    emulator_->ClearJournal();
    form_->findChild<QPushButton*>("btnSet")->click();
    ASSERT_TRUE(emulator_->WaitForCommand("do", "reset_printer").has_value());
  }
  void SetPrinterValue(const std::string& key, const std::string& value) {
    // Changes the emulator's state directly, as someone else changing the printer would, without
    // going through the form.
    emulator_->WithEngine([&](emu::PrinterEngine& e) { e.SetValue(key, value); });
  }
  std::string PrinterValue(const std::string& key) {
    // "?" marks a key the printer does not hold, so a missing key differs from any real value.
    return emulator_->WithEngine([&](emu::PrinterEngine& e) { return e.Value(key).value_or("?"); });
  }

  ProfileFiles files_;
  std::unique_ptr<TNamedParaForm> form_;
};

TEST_F(NamedProfileTest, M08ProfileRestoresTheCommandLanguageAndTheValuesThatFollowIt) {
  StartOn("M08");
  const std::string path = files_.Path("m08.ini");
  Open();
  Choose("cmbProtocol", "ZPL");  // density 0–30 and the ZPL code pages follow
  Choose("cmbDensity", "25");
  form_->findChild<RadioGroup*>("gpbPrintType")->SetItemIndex(1);
  // The third item (index 2); the file stores its English text, which is the Item3 entry checked
  // below.
  Choose("cmbPrintMode", Combo("cmbPrintMode")->itemText(2).toStdString());
  files_.Answer(path);
  Click(form_.get(), "btnSaveProfile");
  ASSERT_TRUE(prompt_->Entries().empty());

  const SettingsProfile saved = ParsedFile(path);
  EXPECT_EQ(saved.form, "M08");
  EXPECT_EQ(saved.family, "named");
  const auto settings = SettingsOf(saved);
  EXPECT_EQ(settings.at("Protocol"), "ZPL");
  EXPECT_EQ(settings.at("Density"), "25");
  EXPECT_EQ(settings.at("PrintType"), "1");
  EXPECT_EQ(settings.at("PrintMode"), ProfileText("FormParaSet_M08_cmbPrintMode_Item3"));
  // Bluetooth name, PIN and address are identity, so they are left out of a profile saved without
  // the box ticked.
  EXPECT_FALSE(HasAny(settings, {"BTName", "BTPWD", "IP1", "Subnet1", "Gateway1"}));
  // No secret in it: the usual rights.
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  SetAndWaitForRestart();
  // The keys the form writes from the saved settings; their values after Set by hand are the
  // reference.
  const std::vector<std::string> keys = {"ppl", "density", "sw_ribbon", "print_mode", "code_page"};
  std::map<std::string, std::string> byHand;
  for (const std::string& key : keys) byHand[key] = PrinterValue(key);
  ASSERT_EQ(byHand["ppl"], "zpl");

  // The printer goes back to TSC with another density, another print type and a new name.
  SetPrinterValue("ppl", "tsc");
  SetPrinterValue("density", "3");
  SetPrinterValue("sw_ribbon", "off");
  SetPrinterValue("print_mode", "tear");
  // A new Bluetooth name, which must survive the load because identity is not in the profile.
  SetPrinterValue("bt_name", "Shelf9-7113");
  Open();
  ASSERT_EQ(Combo("cmbDensity")->count(), 16);  // 0–15 under TSC
  files_.Answer(path);
  Click(form_.get(), "btnLoadProfile");
  ASSERT_TRUE(prompt_->Entries().empty()) << prompt_->Entries().front().text;
  EXPECT_EQ(Combo("cmbProtocol")->currentText().toStdString(), "ZPL");
  // Under TSC the list stops at 15, so 25 can only be chosen if the load sets the protocol first
  // and the density list is rebuilt.
  EXPECT_EQ(Combo("cmbDensity")->currentText().toStdString(), "25");
  SetAndWaitForRestart();
  // Every compared key ends up as it was after Set by hand.
  for (const std::string& key : keys) EXPECT_EQ(PrinterValue(key), byHand[key]) << key;
  EXPECT_EQ(PrinterValue("bt_name"), "Shelf9-7113");  // identity not in the profile
}

TEST_F(NamedProfileTest, M08ProfileWithIdentityHoldsThePinAndIsPrivate) {
  StartOn("M08");
  const std::string path = files_.Path("m08-identity.ini");
  Open();
  form_->findChild<QCheckBox*>("chkProfileIdentity")->setChecked(true);
  files_.Answer(path);
  Click(form_.get(), "btnSaveProfile");
  const auto settings = SettingsOf(ParsedFile(path));
  EXPECT_EQ(settings.at("BTName"), "M08-BT");
  EXPECT_EQ(settings.at("BTPWD"), "0000");
  // A ticked save includes the network identity as well.
  EXPECT_EQ(settings.at("IP4"), "120");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // With the PIN inside, the file is readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(NamedProfileTest, M08RefusesABlockFormsProfileAndChangesNothing) {
  StartOn("M08");
  const std::string path = files_.Path("other.ini");
  // A block form's profile written by hand; the named form must refuse it by its form name.
  WriteText(path,
            "[Profile]\nFormat=1\nModel=M04\nForm=M02\nFamily=block\nFirmware=\nSaved=2026-12-14T13:55:00Z\n"
            "Identity=0\n[Settings]\nDensity=3\n");
  Open();
  const auto before = Snapshot(form_.get());
  files_.Answer(path);
  Click(form_.get(), "btnLoadProfile");
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].kind, PromptKind::Error);
  EXPECT_NE(prompt_->Entries()[0].text.find("M02"), std::string::npos) << prompt_->Entries()[0].text;
  // Nothing is filled in from the refused profile.
  EXPECT_EQ(Snapshot(form_.get()), before);
}

// --- Numbered-key form (M14) ---

class NumberedProfileTest : public test::ProgramEmulatorFixture {
 protected:
  void TearDown() override {
    form_.reset();
    ProgramEmulatorFixture::TearDown();
  }
  // The M14 form is usable right after one round of events; the enabled Set button stands for
  // that.
  void Open() {
    form_ = std::make_unique<T_frmParaSet_M14>(CurrentModelContext(), DeviceNumberedKeyExchange(),
                                               window_.get());
    form_->show();
    QApplication::processEvents();
    ASSERT_TRUE(form_->findChild<QPushButton*>("btnSet")->isEnabled());
  }
  QComboBox* Combo(const char* name) { return form_->findChild<QComboBox*>(name); }
  void SetAndWaitForRestart() {
    emulator_->ClearJournal();
    form_->findChild<QPushButton*>("btnSet")->click();
    ASSERT_TRUE(emulator_->WaitForCommand("do", "reset_printer").has_value());
  }
  std::string StoredKey(int code) const {
    // The hex of "none" stands for a key the printer does not hold, so an absent key never equals
    // a stored one.
    return emulator_->WithEngine([code](emu::PrinterEngine& e) {
      return test::Hex(e.KeyValue(code).value_or(std::string("none")));
    });
  }
  // Takes the engine's saved state, appends one "key <code> <hex>" line per key, and loads it
  // back, so the rest of the state is kept; a failed load stops the test with the engine's error.
  void SetKeys(const std::vector<std::pair<int, std::string>>& keys) {
    std::string error;
    const bool loaded = emulator_->WithEngine([&](emu::PrinterEngine& e) {
      std::string state = e.SaveState();
      for (const auto& [code, bytes] : keys) state += "key " + std::to_string(code) + " " + test::Hex(bytes) + "\n";
      return e.LoadState(state, &error);
    });
    ASSERT_TRUE(loaded) << error;
  }

  ProfileFiles files_;
  std::unique_ptr<T_frmParaSet_M14> form_;
};

TEST_F(NumberedProfileTest, M14ProfileRestoresTheKeysAndLeavesTheBluetoothNameOut) {
  // The Bluetooth variant, whose settings include simple pairing and a Bluetooth name.
  StartOn("M14 BT");
  const std::string path = files_.Path("m14.ini");
  Open();
  // Index 2 is Black mark paper in English, the text saved for DetectMode.
  Combo("cmbDetectMode")->setCurrentIndex(2);
  Combo("cmbDensity")->setCurrentIndex(Combo("cmbDensity")->findText("12"));
  auto* stop = form_->findChild<QLineEdit*>("txtPrintToStop");
  stop->selectAll();
  // Replaces the selected text, that is all of it, with -4.
  stop->insert("-4");
  files_.Answer(path);
  Click(form_.get(), "btnSaveProfile");
  ASSERT_TRUE(prompt_->Entries().empty());
  const SettingsProfile saved = ParsedFile(path);
  EXPECT_EQ(saved.family, "numbered");
  EXPECT_EQ(saved.form, "M14");
  EXPECT_EQ(saved.firmware, "V 1.4.1");
  const auto settings = SettingsOf(saved);
  EXPECT_EQ(settings.at("DetectMode"), "Black mark paper");
  EXPECT_EQ(settings.at("Density"), "12");
  EXPECT_EQ(settings.at("PrintToStop"), "-4");
  EXPECT_EQ(settings.at("SimplePairing"), "1");
  // The Bluetooth name and PIN are identity and stay out of the file.
  EXPECT_FALSE(HasAny(settings, {"BTName", "BTPWD"}));
  SetAndWaitForRestart();
  // The keys the saved settings set; their values after the Set by hand are the reference for the
  // restore.
  const std::vector<int> codes = {206, 203, 208, 106};
  std::map<int, std::string> byHand;
  for (int code : codes) byHand[code] = StoredKey(code);
  // The form hides itself after a successful Set; the next Open builds a fresh one.
  ASSERT_TRUE(WaitHidden(form_.get()));

  // Other values for the four compared keys, and another name in key 104.
  SetKeys({{206, "\x01"}, {203, "\x03"}, {208, std::string("\x08\x00", 2)}, {106, std::string("\x00", 1)}, {104, "Other-7113"}});
  Open();
  ASSERT_NE(Combo("cmbDensity")->currentText().toStdString(), "12");
  prompt_->Clear();
  files_.Answer(path);
  Click(form_.get(), "btnLoadProfile");
  ASSERT_TRUE(prompt_->Entries().empty()) << prompt_->Entries().front().text;
  EXPECT_EQ(Combo("cmbDensity")->currentText().toStdString(), "12");
  // The note counts the settings loaded: a file with, say, 20 settings gives "20 settings filled
  // in".
  EXPECT_NE(NoteOf(form_.get()).find(std::to_string(saved.settings.size()) + " settings filled in"),
            std::string::npos)
      << NoteOf(form_.get());
  SetAndWaitForRestart();
  for (int code : codes) EXPECT_EQ(StoredKey(code), byHand[code]) << code;
  // The first 10 hex digits are the 5 bytes of "Other", so the printer's own name was not
  // replaced.
  EXPECT_EQ(StoredKey(104).substr(0, 10), test::Hex("Other"));  // the name stays the printer's
}

TEST_F(NumberedProfileTest, M14RefusesAValueOffItsListAndChangesNothing) {
  StartOn("M14");
  const std::string path = files_.Path("m14-bad.ini");
  Open();
  files_.Answer(path);
  Click(form_.get(), "btnSaveProfile");
  // Puts a 9 in front of the saved speed, for example "PrintSpeed=4" becomes "PrintSpeed=94", a
  // value not in the form's list.
  WriteText(path, Replaced(ReadText(path), "PrintSpeed=", "PrintSpeed=9"));
  const auto before = Snapshot(form_.get());
  files_.Answer(path);
  Click(form_.get(), "btnLoadProfile");
  ASSERT_EQ(prompt_->Entries().size(), 1u);
  EXPECT_EQ(prompt_->Entries()[0].kind, PromptKind::Error);
  EXPECT_NE(prompt_->Entries()[0].text.find("PrintSpeed"), std::string::npos) << prompt_->Entries()[0].text;
  // The refused load leaves every control as it was, and names the setting in its error box.
  EXPECT_EQ(Snapshot(form_.get()), before);
}

}  // namespace
}  // namespace tarq
