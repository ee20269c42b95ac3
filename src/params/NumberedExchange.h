// The numbered-key settings of the M14 and M01P forms without a window: which keys each form
// reads and writes (code, group, width, encoding, control), how a key's bytes become what its
// control shows and back, and the two exchanges with the printer — "read every key of the form"
// and "write these keys" — in exactly the order, groups and bytes the forms use.
//
// The forms and `tarq-cli params` both go through these functions: the form fills its controls
// from a read and collects them into ShownKeys for its Set; the command line changes ShownKeys
// by name. Nothing here shows a message box: the results say which box the caller shows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/NumberedKeys.h"
#include "params/PortHold.h"
#include "params/ParamVocabulary.h"

namespace tarq {

// How the numbered-key exchanges reach the printer. Byte and word reads and every write use the
// port opened with OpenCurrent; a read's result is empty when the printer sent too few bytes or
// the exchange failed.
struct NumberedKeyExchange {
  std::function<std::uint8_t()> SetkeyGroup;    // the group byte that follows factory mode
  std::function<int()> CreatePrinter;           // the library printer of the selected printer
  std::function<int()> OpenPort;                // OpenTspl on the current port
  std::function<void()> ClosePort;              // CloseTspl
  std::function<bool()> OpenCurrent;            // shows its own box when it fails
  std::function<void()> Close;                  // closes the port, keeps the library printer
  std::function<void()> Release;                // closes the port and frees the library printer
  std::function<bool()> OpenHeld;               // shows its own box when it fails
  std::function<void()> CloseHeld;
  std::function<std::string(std::string_view key)> GetValue;  // bare key name
  // Pending input, up to 512 bytes; nullopt when the printer has closed the link.
  std::function<std::optional<std::string>()> Drain;
  std::function<std::optional<std::string>(std::uint8_t, std::uint16_t, int)> GetText;
  std::function<std::optional<std::uint8_t>(std::uint8_t, std::uint16_t)> GetByte;
  std::function<std::optional<std::uint16_t>(std::uint8_t, std::uint16_t)> GetWord;
  std::function<int(std::uint8_t, std::uint16_t, std::string_view, int)> SetText;
  std::function<int(std::uint8_t, std::uint16_t, std::uint8_t)> SetByte;
  // twosComplement: SetKeyWordSigned, else SetKeyWord (the plain form).
  std::function<int(std::uint8_t, std::uint16_t, int, bool twosComplement)> SetWord;
  std::function<int(std::string_view key)> Do;  // bare key name; opens and releases itself
  // The firmware version for a saved profile ("V a.b.c"; empty when the printer gives none);
  // opens and closes the port itself. Unset: profiles record no version.
  std::function<std::string()> Firmware;
  // Holds the port from the speed limits to the last key read, and for a whole Set (empty: each
  // step opens for itself). The port check before reading stays a check of its own.
  PortHolder Hold;
};
// The exchange over the device layer's port of the selected printer.
NumberedKeyExchange DeviceNumberedKeyExchange();

enum class NumberedForm { M14, M01P };

// --- The key table ---

enum class KeyWidth { Text, Byte, Word };
enum class KeyControlKind { Edit, Combo, Check };

struct NumberedKeyRow {
  std::uint16_t code;
  KeyWidth width;
  int readLength;            // text keys: bytes asked for; others 1 or 2
  int writeLength;           // text keys: bytes written
  bool signedWord;           // words written in two's-complement form (SetKeyWordSigned)
  bool readsFixedGroup;      // read with group 1 instead of the factory-mode group
  bool writesFixedGroup;     // written with group 1 instead of the factory-mode group
  bool optional;             // a failure names the key in a box and the reading goes on
  std::string_view control;  // object name of the control
  std::string_view field;    // the setting's name on the command line
  std::string_view labelKey; // language key of the label that names the key
};

// The keys of a form in writing order (reading order differs only for M14's Bluetooth keys,
// which are read first and also written first).
const std::vector<NumberedKeyRow>& NumberedKeyTable(NumberedForm form);
const NumberedKeyRow* FindNumberedKey(NumberedForm form, std::uint16_t code);

// --- What the form offers for the model ---

// Which keys take part and the items of the combos, for the model (and, for M14, the printer's
// speed limits once read).
struct NumberedLayout {
  NumberedForm form = NumberedForm::M14;
  std::uint8_t group = kFixedKeyGroup;  // the group that follows factory mode
  std::map<std::uint16_t, bool> takes;  // key → read and written for this model
  std::map<std::uint16_t, std::vector<std::string>> items;  // combo key → item texts
  std::vector<std::string> releaseList;   // name=value
  std::vector<std::string> codePages;     // M14: name=value
  std::vector<std::string> reprintList;   // M01P: name=value
  std::vector<std::string> paperTypeList; // M01P: name=value
  M01PStopRules stopRules;                // M01P
  bool Takes(std::uint16_t code) const;
};
// The layout before the printer is asked anything (M14: the design speed items "4" … "7").
// text looks up a language key (the detection items, the release-paper list's timer entries).
NumberedLayout NumberedLayoutFor(NumberedForm form, const ModelContext& context, std::uint8_t group,
                                 const TextLookup& text);

// --- What the controls show ---

// A control's state: a combo's selected index (-1 none) or a check box's state (1 ticked), or an
// edit's text (UTF-8).
struct ShownKey {
  int index = 0;
  std::string text;
};
using ShownKeys = std::map<std::uint16_t, ShownKey>;

// The controls as the form shows them before reading.
ShownKeys DefaultShownKeys(const NumberedLayout& layout);
// The key's bytes as read (a text without its zero padding, a byte, a word low byte first) shown
// in its control; the state is left as it is when the form cannot show the value.
void ShowKeyBytes(const NumberedLayout& layout, std::uint16_t code, const std::string& stored,
                  ShownKeys& shown);
// The bytes the form writes for the key as the controls show it now (a word as its two bytes, a
// text as written); nullopt when it writes none.
std::optional<std::string> EncodeShownKey(const NumberedLayout& layout, std::uint16_t code,
                                          const ShownKeys& shown);
// The value of the key's control as text: an edit's text, a combo's item, "1"/"0" for a check.
std::string ShownKeyText(const NumberedLayout& layout, std::uint16_t code, const ShownKeys& shown);

// --- Reading ---

struct KeyReading {
  std::uint16_t code = 0;
  std::optional<std::string> stored;  // nullopt: could not be read
};
// A box the form shows after the exchange for an optional key that failed: "Lang_All_00010011_11"
// (read) or "Lang_All_00010013_11" (write) naming the key; error: what was raised, if anything.
struct KeyNotice {
  std::uint16_t code = 0;
  std::string error;
};

struct NumberedReadResult {
  int createError = 0;    // CreatePrinter failed with this code ("_Err_CreatePrinter")
  int openPortError = 0;  // OpenPort failed with this code ("_Err_OpenPort")
  bool opened = false;    // OpenCurrent succeeded (it showed its own box when not)
  std::string openFailure;  // the hold could not open the port: this text is to be shown
  bool complete = false;  // every key read: Set may write
  bool readDataBox = false;  // "_Err_ReadData" is to be shown
  NumberedLayout layout;     // M14: the speed items follow the printer's limits
  std::vector<KeyReading> keys;  // reading order
  std::vector<KeyNotice> notices;
  ShownKeys shown;  // the controls after reading
  const KeyReading* Find(std::uint16_t code) const;
};

// Reads every key of the form, from the port check to the last key, with each open and close
// step as the form has always made them. debugMode: a failed port check does not stop the
// reading. logTag names the form in the debug log (pending input is logged as a count only).
NumberedReadResult ReadNumberedKeys(const NumberedKeyExchange& x, NumberedLayout layout,
                                    const ModelContext& context, const std::string& logTag);

// --- Writing ---

// Per key read: what the controls showed right after reading, and whether writing that gives
// the printer back exactly what it reported.
struct KeyBaseline {
  std::optional<std::string> stored;
  std::optional<std::string> shown;
  bool writesBack = false;
};
std::map<std::uint16_t, KeyBaseline> BaselineOf(const NumberedReadResult& read);
// The keys that could not be read or shown exactly, in reading order.
std::vector<std::uint16_t> UnreadKeys(const NumberedReadResult& read,
                                      const std::map<std::uint16_t, KeyBaseline>& baseline);

struct KeyWrite {
  std::uint16_t code = 0;
  std::uint8_t group = kFixedKeyGroup;
  std::string bytes;  // as EncodeShownKey gives them
  bool twosComplement = false;  // a word sent with SetKeyWordSigned
};
// Whether the key's value differs from what the form showed right after reading.
bool KeyChanged(const std::map<std::uint16_t, KeyBaseline>& baseline, std::uint16_t code,
                const std::optional<std::string>& now);
// The setkey packets of a Set in order: every key the user changed, and every other one whose
// write gives the printer back what it reported; a key never read is never written.
std::vector<KeyWrite> PlanKeyWrites(const NumberedLayout& layout,
                                    const std::map<std::uint16_t, KeyBaseline>& baseline,
                                    const ShownKeys& shown);

struct NumberedWriteResult {
  bool opened = false;  // false: OpenCurrent failed (its box was shown), nothing written
  std::string openFailure;  // the hold could not open the port: this text is to be shown
  std::vector<KeyNotice> notices;
  // The printer did not take the Set: a key outside the optional ones could not be sent (the
  // writes stopped there and nothing was saved), a closing command could not be sent, or the
  // printer had closed the link by the drain between them.
  bool failed = false;
};
// Opens the port, sends the writes in order and ends with the form's do commands (M14:
// "save_param_zone", a drain, "reset_printer", then the library printer is released; M01P:
// "reset_printer"). An empty plan sends nothing. A key outside the optional ones that cannot be
// sent ends the writes: the commands that would save and restart are not sent.
NumberedWriteResult WriteNumberedKeys(const NumberedKeyExchange& x, NumberedForm form,
                                      const std::vector<KeyWrite>& writes,
                                      const std::string& logTag);

// Bytes of words and single bytes as the keys carry them.
std::string KeyByte(int value);
std::string KeyWordBytes(int value, bool twosComplement);

}  // namespace tarq
