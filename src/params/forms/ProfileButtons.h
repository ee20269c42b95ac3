// The "Save profile…" and "Load profile…" buttons every parameter form carries, with the
// identity check box beside them and the note line that reports what they did.
//
// Save writes the settings the form's Set would write now, by their setting names and with item
// texts in English, into a profile file (params/SettingsProfile.h); the identity settings
// (address octets, Bluetooth name and PIN) only when the box is ticked, and a file that holds a
// PIN is readable by its owner only. Load reads a profile and checks all of it first — a damaged
// file, a profile of another form, a name the form does not have or a value it does not take is
// named in an error box and no control changes; otherwise the named controls are filled as the
// user would fill them, and Set writes them as usual.
//
// The family part (which controls carry which setting, and how an English item text becomes the
// shown one and back) is the form's own: it hands the buttons a ProfileFormAccess.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "params/SettingsProfile.h"

class QCheckBox;
class QLabel;
class QBoxLayout;
class QPushButton;
class QWidget;

namespace tarq {

// What a filling did: how many settings were filled, and the ones the form shows locked for
// this model or in its present state (left as they are).
struct ProfileFill {
  int filled = 0;
  std::vector<std::string> locked;
};

struct ProfileFormAccess {
  std::string family;  // "block", "named" or "numbered"
  std::string form;    // without "T_frmParaSet_"
  std::string model;
  // True once the printer's values were read (Set could write); nothing is saved or filled
  // before.
  std::function<bool()> ready;
  // The firmware version when the form knows it (may be empty).
  std::function<std::string()> firmware;
  // The settings Set would write now, in the form's order, item texts in English; values the
  // form could not read or show exactly are left out unless the user changed them.
  std::function<std::vector<ProfileSetting>()> capture;
  // Why the settings cannot be filled in (the first setting at fault); empty when all can.
  std::function<std::string(const std::vector<ProfileSetting>&)> check;
  // Fills the controls with checked settings.
  std::function<ProfileFill(const std::vector<ProfileSetting>&)> fill;
};

// The firmware version for a form's profiles: `ask` run once off the window thread (with
// `busyText` shown), its answer kept in `*kept`; empty when `ask` is unset or was cancelled.
std::string AskFirmwareOnce(QWidget* form, const std::function<std::string()>& ask,
                            const std::string& busyText, std::optional<std::string>* kept);

// The file dialog: asked for a file to save into (save) or to load; empty when cancelled.
using ProfileFileChooser = std::function<std::string(QWidget* parent, bool save)>;
// Replaces the file dialog (a test gives the path); an empty function restores the dialog.
// Returns the one in place before.
ProfileFileChooser SetProfileFileChooser(ProfileFileChooser chooser);

class ProfileButtons : public QObject {
  Q_OBJECT
 public:
  ProfileButtons(QWidget* form, ProfileFormAccess access);

  // The buttons and the identity box at the start of the form's button row.
  void AddTo(QBoxLayout* buttonRow);

  void btnSaveProfileClick();
  void btnLoadProfileClick();

  QPushButton* SaveButton() const { return btnSave_; }
  QPushButton* LoadButton() const { return btnLoad_; }

  // Saves to / loads from the path (the buttons ask for it first); false when refused or failed
  // (the error box was shown).
  bool SaveTo(const std::string& path);
  bool LoadFrom(const std::string& path);

 private:
  void ShowNote(const std::string& text);

  QWidget* form_;
  ProfileFormAccess access_;
  QPushButton* btnSave_ = nullptr;
  QPushButton* btnLoad_ = nullptr;
  QCheckBox* chkIdentity_ = nullptr;
  QLabel* lblNote_ = nullptr;
};

// --- Helpers the family parts share ---

// A language key's text in English (the profile's language), else the form's default caption,
// else the key.
std::string ProfileText(std::string_view key);
// The item of `to` at the position of `text` in `from`, when both lists have that position;
// otherwise the text itself (a list whose items are no language texts reads the same in both).
std::string TranslatedItem(const std::vector<std::string>& from, const std::vector<std::string>& to,
                           const std::string& text);
// False when the user could not change the control on the form now: it is disabled, or it or a
// group holding it is hidden (a page of a tab widget that is merely not on top still counts as
// shown).
bool ChangeableOnForm(const QWidget* control, const QWidget* form);
// "unknown setting X (this form has: A, B, …)".
std::string UnknownSettingText(const std::string& name, const std::vector<std::string>& known);

}  // namespace tarq
