// The exchanges of the named-parameter forms (T_frmParaSet_M08, T_frmParaSet_M09) without a
// window: which parameters the form takes part in for the model, "read every parameter of the
// form" (getval in the form's order over one open port) and "write these values" (setval in
// order, then do "reset_printer"). The forms show the replies and collect what they write;
// nothing here shows a message box.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "params/NamedParams.h"
#include "params/PortHold.h"
#include "params/ParamVocabulary.h"

namespace tarq {

// How the forms talk to the printer: the port layer's OpenCurrent and CloseForFamily, getval,
// setval (lower: the value is lowercased before sending) and do; names are bare variable names.
struct NamedExchange {
  std::function<bool()> Open;
  std::function<void()> Close;
  std::function<std::string(std::string_view name)> Get;
  std::function<void(std::string_view name, std::string_view value, bool lower)> Set;
  std::function<void(std::string_view name)> Do;
  // Holds the port for the whole read or Set (empty: each step opens for itself).
  PortHolder Hold;
};
NamedExchange DeviceNamedExchange();

// Whether the parameter (entry of the orders) is read and written for the model: the Bluetooth
// name and PIN only once a Bluetooth address was read (M08: and the model has the Bluetooth
// page, which also decides "bt_mac"); the release paper when settable; M08 leaves out the
// model's exclusion groups, M09 the print method.
bool NamedParamTaken(NamedForm form, const ModelContext& context, bool releaseSettable,
                     bool bluetoothRead, std::string_view entry);

struct NamedReading {
  std::string entry;  // entry of the read order (kCoverVariable for the cover variable)
  std::string name;   // the variable asked for
  std::string reply;
};
struct NamedReadResult {
  bool opened = false;     // false: the port could not be opened (its box was shown, or …
  std::string openFailure; // … the hold could not open it: this text is to be shown)
  bool anyAnswer = false;  // the printer answered at least one parameter
  std::string coverName = "platenin_enter_pause";
  std::vector<NamedReading> replies;  // in reading order ("ppl" twice)
  // The last reply of the entry; empty when it was not read.
  std::string Reply(std::string_view entry) const;
};
// Opens the port, reads every parameter the form takes for the model in its order, closes the
// port. beforeReading (may be empty) runs before each parameter, with its entry.
NamedReadResult ReadNamedValues(const NamedExchange& x, NamedForm form, const ModelContext& context,
                                bool releaseSettable,
                                const std::function<void(std::string_view entry)>& beforeReading);

struct NamedWrite {
  std::string name;  // the variable
  std::string value;
  bool lower = true;  // lowercased on the wire ("bt_name" is not)
};
// Opens the port, sends setval for each value in order, closes the port and restarts the
// printer with do "reset_printer". Nothing is sent for an empty list. False when nothing was
// sent (empty list or the port could not be opened; openFailure, when given, receives the text
// to show when the hold could not open it).
bool WriteNamedValues(const NamedExchange& x, const std::vector<NamedWrite>& writes,
                      std::string* openFailure = nullptr);

}  // namespace tarq
