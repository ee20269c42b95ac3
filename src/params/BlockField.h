// One field of the 256-byte parameter block and the binder that moves a value between the
// block's bytes and what the field's control shows.
//
// A field is a row of a layout table: where its bytes are, how they are encoded, the range or
// item list of its control and the control's name. The binder is the same for every field:
// DecodeField turns the bytes into the control's value (selected item, radio item, check state or
// edit text), EncodeField stores a control's value into the bytes of that field and touches no
// other byte. Items are passed in resolved (texts as the control shows them), since some lists
// depend on the model or the language.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

inline constexpr std::size_t kParamBlockSize = 256;
using ParamBlock = std::array<std::uint8_t, kParamBlockSize>;
using ParamBlockView = std::span<const std::uint8_t, kParamBlockSize>;
using ParamBlockSpan = std::span<std::uint8_t, kParamBlockSize>;

enum class FieldEncoding {
  Index,          // 1 byte: the item index; a value outside the list selects item 0
  Flag,           // 1 byte: radio item 0/1; any non-zero value reads as 1
  Number,         // 1 byte unsigned, shown as decimal text
  Length,         // 2 bytes little-endian: dots at 8 per millimetre, shown in millimetres
  Speed,          // 1 byte: inches per second; the list starts at "2"
  Heat,           // 2 bytes: signed, low byte then 255 (negative) or 0
  CodePage,       // 1 byte: code page number, shown as its name in the code page table (or
                  // the listed item of the same number when that name is not listed)
  Text,           // single-byte characters, zero-padded
  Pairing,        // 1 byte: check box ticked when the byte is 1; written 1 or 0
  PaperJudgeM02,  // byte offset: item index + 1; byte auxOffset: paper type code derived
  PaperJudgeM07,  // byte offset: item index; byte auxOffset: paper type code derived
  Voltage,        // 2 bytes little-endian: raw 12-bit reading, shown in volts (3.3 V = 4096)
  NamedNumber,    // 1 byte: a number; items are "number=text" entries, the text is shown
};

// Where a combo's or radio group's items come from.
enum class ItemSource {
  None,                   // an edit or check box
  Fixed,                  // items are the texts themselves
  LanguageKeys,           // items are language keys (common words or form keys)
  DefaultCodePages,       // the 46 names of the default code page list
  InternationalCharSets,  // the 16 international character sets
  SpeedList,              // "2" … the model's maximum speed
  HeatList,               // "-50" … "50" in steps of 5
  ProtocolList,           // the model's command-language name=value list
};

enum class ControlKind { Combo, Radio, Edit, Check };

struct FieldRange {
  double low = 0;
  double high = 0;
};

struct BlockField {
  std::string_view id;       // unique within its layout
  std::string_view control;  // the control's object name, e.g. "cmbDensity"
  std::size_t offset = 0;
  std::size_t size = 1;
  FieldEncoding encoding = FieldEncoding::Number;
  ItemSource source = ItemSource::None;
  std::vector<std::string_view> items;  // texts (Fixed) or language keys (LanguageKeys)
  std::optional<FieldRange> range;      // exit correction range of an edit
  std::size_t maxChars = 0;             // edits: at most this many characters (0: no limit)
  std::size_t auxOffset = 0;            // paper judgement: the derived paper type byte
};

ControlKind KindOf(const BlockField& field);
// The bytes the field occupies (offset … offset + size − 1, plus auxOffset for judgements).
std::vector<std::size_t> FieldBytes(const BlockField& field);

// A control's value: the selected item (combo, radio, check: 0/1; -1 no selection) or the
// edit's text.
struct FieldValue {
  int index = -1;
  std::string text;

  static FieldValue Item(int i) { return FieldValue{i, {}}; }
  static FieldValue Edit(std::string t) { return FieldValue{-1, std::move(t)}; }
  bool operator==(const FieldValue&) const = default;
};

// Resolves language keys to texts (form or command line).
using TextLookup = std::function<std::string(std::string_view key)>;

// What a field's items are resolved from.
struct ItemEnvironment {
  TextLookup text;                      // for LanguageKeys; the key itself when empty
  std::vector<std::string> speeds;      // for SpeedList (FillSpeedList of the model)
  std::vector<std::string> protocols;   // for ProtocolList ("number=text" entries)
};

// The items the field's control holds; empty for edits and check boxes.
std::vector<std::string> ResolveItems(const BlockField& field, const ItemEnvironment& env);
// "-50", "-45", … "50".
const std::vector<std::string>& HeatAdjustItems();
// The shown texts of a name=value list (the part after the first "=").
std::vector<std::string> NameValueTexts(const std::vector<std::string>& list);

// Block bytes → the control's value. The items are the control's items.
FieldValue DecodeField(const BlockField& field, ParamBlockView block,
                       const std::vector<std::string>& items);

// The control's value → the block's bytes of this field. Returns false, leaving every byte
// unchanged, when the value cannot be stored: no selected item (except the M02 judgement, whose
// "no selection" is stored as 0), an index outside the items, or edit text that is not a number
// (an empty number edit stores 0, as its exit correction makes it "0"). Numbers are held within
// the field's range (or what its bytes can hold) before they are stored, so an address octet
// typed as 300 stores 255; text is trimmed and cut only where the field's bytes end. maxChars
// bounds typing, not storing: a longer name the printer holds is written back whole.
bool EncodeField(const BlockField& field, ParamBlockSpan block, const FieldValue& value,
                 const std::vector<std::string>& items);

// True when the control can show the stored value as it is: writing back what DecodeField chose
// gives the field's bytes unchanged. False for a list field whose stored value is in no item
// (an index beyond the list, a speed or heat the list does not offer, a code page number the
// table or the list lacks, a command language the model's list does not name), where the control
// shows a stand-in (item 0 or nothing). Edits, radio groups and check boxes always count as
// shown: their text or on/off state is the stored value by the field's rule.
bool ShownExactly(const BlockField& field, ParamBlockView block,
                  const std::vector<std::string>& items);

// What the form would show, as one line of text: the combo item text, the edit text, "0"/"1" for
// a radio group or check box ("" for a combo without selection).
std::string ShownText(const BlockField& field, const FieldValue& value,
                      const std::vector<std::string>& items);

// The reverse of ShownText, for typed settings: a combo takes an item text (exact first, then
// without letter case), a radio group or check box "0" or "1", an edit a number within the
// field's range (or what its bytes can hold) or a text within maxChars. Returns nullopt and sets
// *error to a short English reason when the text is refused.
std::optional<FieldValue> ParseShownText(const BlockField& field, std::string_view text,
                                         const std::vector<std::string>& items,
                                         std::string* error = nullptr);

// The text fields' byte rules. Writing: trimmed text, one byte per character (characters above
// 255 become "?"), the rest of the field zero. Reading: bytes up to the first one below 33.
std::string DecodeBlockText(ParamBlockView block, std::size_t offset, std::size_t size);
void EncodeBlockText(ParamBlockSpan block, std::size_t offset, std::size_t size,
                     std::string_view text);

// Voltage conversion: raw × 3.3 / 4096 rounded to one decimal ("3.3", "0", "1.7");
// volts × 4096 / 3.3 rounded to the nearest integer, halves to even.
std::string VoltageText(unsigned raw);
unsigned VoltageRaw(double volts);
// The same computed exactly from the typed decimal text (so a typed value that lands on a half
// rounds to even without floating-point error); nullopt when the text is not a number.
std::optional<unsigned> VoltageRawFromText(std::string_view text);

}  // namespace tarq
