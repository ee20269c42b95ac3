// The common life cycle of the parameter forms that exchange the 256-byte parameter block.
//
// A derived form names its block form (BlockForms.h), creates the controls with BuildControls,
// places them, and sets its texts; the base does the rest the same way for every form: on the
// first show it reads the block into a zero-filled buffer and fills the controls (SplitSetting);
// Set stores every shown field into the buffer (ReplacePrintSetting), writes it and reports the
// result; Close closes without writing. A failed read shows the returned error text and then
// either closes the form through the close timer or keeps it open with Set disabled — a block
// that was not read is never written. The read and the write each run over one printer session
// away from the window thread (RunExchange): the window repaints, shows a busy line and offers
// Cancel; a cancelled read counts as a failed one.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "params/BlockForms.h"
#include "params/forms/ParaFormDialog.h"
#include "params/forms/ProfileButtons.h"
#include "params/ParamVocabulary.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tarq {

class RadioGroup;

// A label's, group box's, radio group's or check box's caption: its object name and the
// language key of its text.
struct ControlCaption {
  const char* object;
  const char* key;
};

// How a form reads and writes the block: the device layer's ReadParameterBlock ("OK" or the
// error text) and WriteParameterBlock.
struct BlockExchange {
  std::function<std::string(ParamBlock&)> Read;
  std::function<bool(ParamBlock&)> Write;
  // The printer's firmware version for a saved profile ("V a.b.c"; empty when it gives none).
  // Asked once, when a profile is first saved; unset: profiles record no version.
  std::function<std::string()> Firmware;
};
BlockExchange DeviceBlockExchange();

class TBlockParaForm : public TParaFormDialog {
  Q_OBJECT
 public:
  // What the form does after a read failure.
  enum class ReadFailure { CloseByTimer, DisableSet };

  ~TBlockParaForm() override;

  const ParamBlock& Buffer() const { return buffer_; }
  bool BlockWasRead() const { return readOk_; }
  const std::string& FormName() const { return name_; }
  // The controls whose stored value the form could not show exactly (named on the form; their
  // bytes go back as read unless the user changes them).
  const std::vector<std::string>& NotShownExactly() const { return notShownExactly_; }

  void btnSetClick();
  void btnCloseClick();

  // The settings Set would write now, by setting name, item texts in English; a field whose
  // stored value the form cannot show exactly is left out unless the user changed it.
  std::vector<ProfileSetting> ProfileSettings();
  // Why the settings cannot be filled in (unknown name, value off the field's list or range);
  // empty when all can.
  std::string CheckProfileSettings(const std::vector<ProfileSetting>& settings) const;
  // Fills the named controls in the form's order, as the user's changes.
  ProfileFill FillProfileSettings(const std::vector<ProfileSetting>& settings);

 protected:
  TBlockParaForm(std::string_view formName, ModelContext context, BlockExchange exchange,
                 QWidget* parent);

  // Creates one control per field of the form (also the fields of rows the model does not show,
  // so a row list can hold them) and binds the fields whose condition holds. speedModel is the
  // name the speed list is built for; protocols the command-language list ("number=text"
  // entries) of a form that has one.
  void BuildControls(const std::string& speedModel, const FieldCondition& active,
                     std::vector<std::string> protocols = {});
  QWidget* Control(std::string_view name) const;
  template <class T>
  T* ControlAs(std::string_view name) const {
    return qobject_cast<T*>(Control(name));
  }
  bool IsBound(std::string_view control) const;

  // A label with its object name and text.
  QLabel* NewLabel(const char* objectName, const std::string& text);
  // The caption of a label, group box or radio group.
  static void SetCaption(QWidget* widget, const std::string& text);
  // Sets the caption of every listed control the form has to the text of its key.
  void SetCaptions(std::span<const ControlCaption> captions);
  // The profile buttons, then Set and Close side by side.
  QHBoxLayout* ButtonRow();

  // Layout parts the forms share.
  QGroupBox* NewGroup(const char* objectName);
  QGroupBox* Group(const char* objectName) const;
  // The label and the control in the next row of a grid, with a range label (named after the
  // label + "Range") when a range text is given; false, adding nothing, when the form has no
  // such control.
  bool AddRow(QGridLayout* grid, int& row, const char* label, const char* control,
              const std::string& range = {});
  // The Bluetooth group "gpbBTSet": name and PIN with their length hints, and simple pairing
  // when the form has it.
  QGroupBox* NewBluetoothGroup();
  // The address, subnet and gateway rows, four octet edits each with dots between.
  void AddAddressRows(QGridLayout* grid, int& row);
  // The anti-stick line: first label, edit, second label, 3 pixels apart.
  QHBoxLayout* NewStopPrintLine();

  // After the texts: the language font, and the size unless in debug mode.
  void FinishOpening();

  // Hooks of the life cycle, in order: before the block is read (on the first show; it runs with
  // the read away from the window thread, inside the read's printer session, and must not
  // touch widgets), after the
  // controls were filled, before Set stores anything (false stops the Set; the form stays
  // open), and after a successful write, before the success box.
  virtual void BeforeRead() {}
  virtual void AfterFill() {}
  virtual bool CheckBeforeSet() { return true; }
  virtual void AfterWrite() {}

  const ModelContext& Context() const { return context_; }
  void SetReadFailure(ReadFailure failure) { readFailure_ = failure; }

  QPushButton* btnSet_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  QTimer* Timer1_ = nullptr;

 private:
  void FormShow() override;
  void SplitSetting();
  void RememberShownValues();
  void ShowKeptAsRead();
  std::string FieldCaption(std::string_view control) const;
  void ReplacePrintSetting();
  void Timer1Timer();
  // The form's fields with their items in the profile's language (English).
  std::vector<BoundField> ProfileFields() const;

  std::string name_;
  const BlockFormSpec* spec_;
  ModelContext context_;
  BlockExchange exchange_;
  std::vector<BoundField> bound_;
  // What the fields were bound with, so they can be bound again with English items.
  std::string speedModel_;
  FieldCondition active_;
  std::vector<std::string> protocols_;
  ProfileButtons* profile_ = nullptr;
  std::map<std::string, QWidget*, std::less<>> controls_;
  ParamBlock buffer_{};
  std::vector<FieldValue> shown_;              // what each bound field showed once filled
  std::vector<std::string> notShownExactly_;   // controls showing a stand-in for their value
  QLabel* lblKeptAsRead_ = nullptr;
  bool readOk_ = false;
  std::optional<std::string> firmware_;  // asked for the first saved profile
  ReadFailure readFailure_ = ReadFailure::CloseByTimer;
};

}  // namespace tarq
