// The named parameters as a table and their codecs without a window: for every parameter of the
// M08/M09 forms the control that shows it (by object name) and the setting's name on the command
// line, how a reply changes the controls (NamedControls: combo items and selection, edit texts,
// radio items) and which value the controls write. The forms copy their widgets into
// NamedControls and back; the rules live here once.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/NamedParams.h"
#include "params/ParamVocabulary.h"

namespace tarq {

enum class NamedControlKind { Combo, Edit, Radio, Address, None };

struct NamedField {
  std::string_view entry;    // entry of the orders (the printer's variable, or kCoverVariable)
  NamedControlKind kind;
  std::string_view control;  // object name (for an address: the prefix of its four edits)
  std::string_view field;    // the setting's name on the command line
};
// Every entry of the read and write orders; "version" and "bt_mac" have no control.
const std::vector<NamedField>& NamedFieldTable();
const NamedField* FindNamedField(std::string_view entry);

// What the controls of a form show.
struct NamedControls {
  std::map<std::string, ComboItems, std::less<>> combos;  // object name → items, selection
  std::map<std::string, std::string, std::less<>> edits;  // object name → text
  std::map<std::string, int, std::less<>> radios;         // object name → item index
};

// What the reading learnt beyond the controls.
struct NamedReadNotes {
  int pplReads = 0;
  std::string protocolReply;  // the normalised reply of the protocol read
  std::string readCodePage;   // the reply of the code page read
  std::string btMac;
  std::string coverName = "platenin_enter_pause";
  int releaseReadIndex = -1;
  bool releaseEmpty = false;  // the release paper answered nothing (the form says so)
};

// One reply shown in the controls, as the form shows it (in reading order: the first "ppl"
// reply chooses the density range, the second the command language and its code page list).
void ApplyNamedReply(NamedForm form, const ModelContext& context,
                     const std::vector<std::string>& releaseList, std::string_view entry,
                     const std::string& reply, NamedReadNotes& notes, NamedControls& controls);

// The value the controls write for the parameter (before the wire's lowercasing); nullopt when
// it is not written (no selection, an address with a blank octet or while DHCP is on, a release
// entry that is no number …).
std::optional<std::string> NamedValueOf(const NamedControls& controls,
                                        const std::vector<std::string>& releaseList,
                                        std::string_view entry);
// The value as it goes on the wire: lowercased except "bt_name".
std::optional<std::string> NamedWireValue(const NamedControls& controls,
                                          const std::vector<std::string>& releaseList,
                                          std::string_view entry);

}  // namespace tarq

namespace tarq {

// Per parameter read: the reply, the wire value the controls gave right after reading (nullopt:
// none) and whether writing it gives the printer back its reply; the names (cover variable by
// its name) that could not be read or shown exactly, in writing order.
struct NamedBaseline {
  std::map<std::string, std::string, std::less<>> replies;
  std::map<std::string, std::optional<std::string>, std::less<>> readValues;
  std::map<std::string, bool, std::less<>> writesBack;
  std::vector<std::string> unread;
};
NamedBaseline NamedBaselineOf(NamedForm form, const std::map<std::string, std::string, std::less<>>& replies,
                              const NamedControls& controls,
                              const std::vector<std::string>& releaseList,
                              const std::string& coverName);

// The setval commands of a Set, in order: every parameter the user changed, and every other one
// that gives the printer back exactly what it reported; a parameter never read is never written.
// taken says which parameters the form takes part in now.
struct NamedPlannedWrite {
  std::string entry;
  std::string name;
  std::string value;
  bool lower = true;
};
std::vector<NamedPlannedWrite> PlanNamedWrites(NamedForm form, const NamedBaseline& baseline,
                                               const NamedControls& controls,
                                               const std::vector<std::string>& releaseList,
                                               const std::string& coverName,
                                               const std::function<bool(std::string_view)>& taken);
// The entry's wire value differs from the one right after reading.
bool NamedChangedSinceReading(const NamedBaseline& baseline, const NamedControls& controls,
                              const std::vector<std::string>& releaseList, std::string_view entry);

// The controls as the form shows them before reading, for a model (text: language lookup).
NamedControls InitialNamedControls(NamedForm form, const ModelContext& context,
                                   const std::vector<std::string>& releaseList,
                                   const std::function<std::string(std::string_view)>& text);

}  // namespace tarq

namespace tarq {

// Choosing a command-language item by hand: the density range and the code page list follow
// it; the printer's own code page is selected again when its protocol names the new list.
void ApplyNamedProtocolChoice(NamedForm form, int index, const NamedReadNotes& notes,
                              NamedControls& controls);
// Choosing a paper type by hand sets the sensor radio group.
void ApplyNamedPaperTypeChoice(int index, NamedControls& controls);

}  // namespace tarq
