/*
 * Gives a parameter form buttons to save and load settings profiles, plus a checkbox that decides
 * whether identity settings go along. The form supplies everything through ProfileFormAccess:
 * whether values were read, how to capture the current settings, how to check a loaded set and how
 * to fill the controls. A load reads, parses, matches the family and form, and checks every
 * setting before any control changes. A note label, created on first use, reports the outcome.
 */
#include "params/forms/ProfileButtons.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "params/NumberedKeys.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/ExchangeRunner.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// One chooser shared by every form; while it holds a callable, AskForFile uses it instead of
// opening a dialog.
ProfileFileChooser& Chooser() {
  static ProfileFileChooser chooser;
  return chooser;
}

// Qt's own dialog (not the desktop's), so it looks and behaves the same everywhere.
std::string AskForFile(QWidget* parent, bool save) {
  if (Chooser()) return Chooser()(parent, save);
  const QString title = Q(ParaText(save ? "FormParaSet_btnSaveProfile" : "FormParaSet_btnLoadProfile"));
  const QString filter = Q(ParaText("FormParaSet_ProfileFilter") + " (*.ini)");
  const QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
  const QString path = save ? QFileDialog::getSaveFileName(parent, title, {}, filter, nullptr, options)
                            : QFileDialog::getOpenFileName(parent, title, {}, filter, nullptr, options);
  // An empty path means the dialog was cancelled, and both click handlers then do nothing.
  return S(path);
}

// The file's text, or nullopt with the reason.
std::optional<std::string> ReadProfileFile(const std::string& path, std::string* error) {
  // stat comes first, so a missing path, a directory or a device is refused with a reason before
  // anything is opened.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  // A profile is a few hundred bytes; anything far larger is no profile.
  if (!S_ISREG(info.st_mode) || info.st_size > 1024 * 1024) {
    *error = "not a profile file";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ProfileFileChooser SetProfileFileChooser(ProfileFileChooser chooser) {
  // Returns the previous chooser so a caller can put it back; setting an empty chooser brings the
  // dialog back.
  ProfileFileChooser previous = std::move(Chooser());
  Chooser() = std::move(chooser);
  return previous;
}

ProfileButtons::ProfileButtons(QWidget* form, ProfileFormAccess access)
    : QObject(form), form_(form), access_(std::move(access)) {
  setObjectName("ProfileButtons");
  btnSave_ = new QPushButton(Q(ParaText("FormParaSet_btnSaveProfile") + "…"), form);
  btnSave_->setObjectName("btnSaveProfile");
  btnLoad_ = new QPushButton(Q(ParaText("FormParaSet_btnLoadProfile") + "…"), form);
  btnLoad_->setObjectName("btnLoadProfile");
  chkIdentity_ = new QCheckBox(Q(ParaText("FormParaSet_chkProfileIdentity")), form);
  chkIdentity_->setObjectName("chkProfileIdentity");
  connect(btnSave_, &QPushButton::clicked, this, &ProfileButtons::btnSaveProfileClick);
  connect(btnLoad_, &QPushButton::clicked, this, &ProfileButtons::btnLoadProfileClick);
}

void ProfileButtons::AddTo(QBoxLayout* buttonRow) {
  // Inserted at the front in this order, so save, load and the checkbox come before whatever the
  // row already holds.
  buttonRow->insertWidget(0, btnSave_);
  buttonRow->insertWidget(1, btnLoad_);
  buttonRow->insertWidget(2, chkIdentity_);
}

void ProfileButtons::ShowNote(const std::string& text) {
  if (lblNote_ == nullptr) {
    lblNote_ = new QLabel(form_);
    lblNote_->setObjectName("lblProfileNote");
    lblNote_->setWordWrap(true);
    // Above the buttons where they close the form's layout, else at its end.
    if (auto* box = qobject_cast<QBoxLayout*>(form_->layout())) {
      // With more than one item in the layout, the label goes before the last one; with one or
      // none, it is appended. When the layout is not a box layout, the label stays a child of the
      // form outside any layout.
      box->insertWidget(box->count() > 1 ? box->count() - 1 : box->count(), lblNote_);
    }
  }
  lblNote_->setText(Q(text));
  lblNote_->show();
}

void ProfileButtons::btnSaveProfileClick() {
  // An empty ready callback counts as not ready, so a form that supplies none can neither save nor
  // load.
  if (!access_.ready || !access_.ready()) {
    ErrorBox(ParaText("FormParaSet_ProfileNotRead"));
    return;
  }
  const std::string path = AskForFile(form_, true);
  if (!path.empty()) SaveTo(path);
}

void ProfileButtons::btnLoadProfileClick() {
  if (!access_.ready || !access_.ready()) {
    ErrorBox(ParaText("FormParaSet_ProfileNotRead"));
    return;
  }
  const std::string path = AskForFile(form_, false);
  if (!path.empty()) LoadFrom(path);
}

std::string AskFirmwareOnce(QWidget* form, const std::function<std::string()>& ask,
                            const std::string& busyText, std::optional<std::string>* kept) {
  // Asks only while nothing is kept. When RunExchange returns true, the answer is kept, even an
  // empty one; when it returns false, nothing is kept and the next call asks again.
  if (!kept->has_value() && ask) {
    std::string version;
    if (RunExchange(form, busyText, [&] { version = ask(); })) *kept = version;
  }
  return kept->value_or(std::string());
}

bool ProfileButtons::SaveTo(const std::string& path) {
  // Checked again here so a call that does not come from the button is refused the same way.
  if (!access_.ready || !access_.ready()) {
    ErrorBox(ParaText("FormParaSet_ProfileNotRead"));
    return false;
  }
  SettingsProfile profile;
  profile.model = access_.model;
  profile.form = access_.form;
  profile.family = access_.family;
  profile.firmware = access_.firmware ? access_.firmware() : std::string();
  profile.saved = S(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
  profile.identity = chkIdentity_->isChecked();
  profile.settings = access_.capture();
  // Identity settings are dropped after capture, so the count in the note is the number of
  // settings actually written.
  if (!profile.identity) profile.settings = WithoutIdentity(profile.family, profile.settings);
  std::string error;
  if (!WriteProfileFile(path, WriteProfileText(profile), HoldsSecret(profile), &error)) {
    ErrorBox(FillPlaceholders(ParaText("FormParaSet_ProfileSaveFailed"), {path, error}));
    return false;
  }
  ShowNote(FillPlaceholders(ParaText("FormParaSet_ProfileSaved"),
                            {path, std::to_string(profile.settings.size())}));
  return true;
}

bool ProfileButtons::LoadFrom(const std::string& path) {
  if (!access_.ready || !access_.ready()) {
    ErrorBox(ParaText("FormParaSet_ProfileNotRead"));
    return false;
  }
  // Each refusal shows the path and the reason in one error box and makes LoadFrom return false.
  const auto refuse = [&path](const std::string& why) {
    ErrorBox(FillPlaceholders(ParaText("FormParaSet_ProfileRefused"), {path, why}));
    return false;
  };
  std::string error;
  const std::optional<std::string> text = ReadProfileFile(path, &error);
  if (!text) return refuse(error);
  const ProfileParse parsed = ParseProfileText(*text);
  if (!parsed.profile) return refuse(parsed.error);
  const SettingsProfile& profile = *parsed.profile;
  // A profile saved from another family or form is refused before its settings are looked at.
  const std::string mismatch = ProfileFormMismatch(profile, access_.family, access_.form);
  if (!mismatch.empty()) return refuse(mismatch);
  // The identity settings of the profile only when the user asks for them.
  const std::vector<ProfileSetting> settings =
      chkIdentity_->isChecked() ? profile.settings : WithoutIdentity(profile.family, profile.settings);
  // All of it is checked before any control changes.
  const std::string wrong = access_.check(settings);
  if (!wrong.empty()) return refuse(wrong);
  const ProfileFill fill = access_.fill(settings);
  std::string note = FillPlaceholders(ParaText("FormParaSet_ProfileLoaded"),
                                      {std::to_string(fill.filled), path});
  // The settings the form did not let the user change are named after the count, separated by
  // commas.
  if (!fill.locked.empty()) {
    std::string names;
    for (const std::string& name : fill.locked) names += (names.empty() ? "" : ", ") + name;
    note += " " + FillPlaceholders(ParaText("FormParaSet_ProfileLocked"), {names});
  }
  ShowNote(note);
  return true;
}

std::string ProfileText(std::string_view key) {
  // Same fallback chain as ParaText, except that the first source is the language file's catalog
  // under kProfileLanguageId.
  std::string text = ReadCatalog(Module().LanguageFileName, kProfileLanguageId, key);
  if (!text.empty()) return text;
  const std::string_view fallback = ParaDefaultCaption(key);
  return std::string(fallback.empty() ? key : fallback);
}

std::string TranslatedItem(const std::vector<std::string>& from, const std::vector<std::string>& to,
                           const std::string& text) {
  // Lists of different lengths cannot be paired by position, so the text comes back unchanged, as
  // it also does when the text is not in from. Example: with from {"Off", "On"} and to {"Aus",
  // "Ein"}, the text "On" is at index 1 and gives "Ein".
  if (from.size() != to.size()) return text;
  const auto it = std::find(from.begin(), from.end(), text);
  return it == from.end() ? text : to[static_cast<std::size_t>(it - from.begin())];
}

bool ChangeableOnForm(const QWidget* control, const QWidget* form) {
  if (control == nullptr || !control->isEnabledTo(form)) return false;
  for (const QWidget* w = control; w != nullptr && w != form; w = w->parentWidget()) {
    // A stack hides every page except its current one, and tab widgets hold their pages in one, so
    // a control on another tab still counts as changeable.
    const bool pageOfStack = qobject_cast<const QStackedWidget*>(w->parentWidget()) != nullptr;
    // A widget excludes the control only when it is hidden and was explicitly shown or hidden; one
    // that was never shown or hidden itself does not.
    if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) && !pageOfStack) {
      return false;
    }
  }
  return true;
}

std::string UnknownSettingText(const std::string& name, const std::vector<std::string>& known) {
  std::string list;
  for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
  // Example: the name "foo" with known {"a", "b"} gives "unknown setting foo (this form has: a,
  // b)".
  return "unknown setting " + name + " (this form has: " + list + ")";
}

}  // namespace tarq
