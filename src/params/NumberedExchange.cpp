/*
 * Carries the numbered-key settings of the M14 and M01P forms between the printer and the state of
 * the form's controls. NumberedLayoutFor decides which keys a model takes and what items its
 * combos hold. ReadNumberedKeys walks the form's key table through a NumberedKeyExchange, keeps
 * each key's raw bytes and turns them into ShownKeys with ShowKeyBytes. BaselineOf encodes those
 * controls again with EncodeShownKey, so PlanKeyWrites can tell changed keys from exact round
 * trips. WriteNumberedKeys then sends the plan and the form's closing do commands, so the calls
 * must run in that order: read, baseline, plan, write.
 */
#include "params/NumberedExchange.h"

#include "core/Latin1.h"

#include <algorithm>
#include <exception>

#include "core/DebugLog.h"
#include "core/mdlGlobalVar.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "params/BlockField.h"
#include "params/FieldRules.h"

namespace tarq {

namespace {

namespace key = numbered_key;

// The library printer of the selected printer: the map name, or the name the selection itself
// creates when the printer has none.
std::string LibraryModel() {
  const std::string& map = Module().PrinterMapName;
  return map.empty() ? std::string("M30") : map;
}

// A "do" (and OpenCurrent) needs the family's library printer; the previous "do" released it.
void EnsurePrinter() {
  // Creates the printer only when the family has no handle, so repeated calls before a do reuse
  // the one printer.
  if (HandleForFamily() == nullptr) CreateForFamily(LibraryModel());
}

// The reply bytes of a getkey packet when exactly `length` came; the port is open already.
std::optional<std::string> KeyReply(std::uint8_t group, std::uint16_t code, int length) {
  // The length goes to the device call and is checked again here. A short or long reply, such as
  // one byte when a word was asked for, counts as no reply, so GetByte and GetWord never index
  // past the bytes that came.
  std::optional<std::string> reply = GetKeyReplyBytes(group, code, length);
  if (!reply || static_cast<int>(reply->size()) != length) return std::nullopt;
  return reply;
}

// Pending input goes to the debug log as a count: it may hold a Bluetooth PIN.
// Returns false when the printer has closed the link.
bool DrainToLog(const NumberedKeyExchange& x, const std::string& logTag) {
  // Without a Drain function the pending input counts as an empty string, so the link is taken as
  // open and zero bytes are logged.
  const std::optional<std::string> pending = x.Drain ? x.Drain() : std::optional<std::string>("");
  if (!pending) {
    WriteDebugLog(logTag + " pending input: the printer closed the connection");
    return false;
  }
  WriteDebugLog(logTag + " pending input: " + std::to_string(pending->size()) + " byte(s)");
  return true;
}

std::string TrimSpace(std::string_view text) {
  // Space and the controls tab through carriage return count as blanks; every other byte,
  // including UTF-8 lead and continuation bytes, is kept.
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Reads a little-endian word: bytes 0x34 then 0x12 give 0x1234. Fewer than two bytes give 0.
std::uint16_t WordOf(const std::string& bytes) {
  if (bytes.size() < 2) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) |
                                    (static_cast<unsigned char>(bytes[1]) << 8));
}

// Both ends are inclusive: Numbers(5, 10) gives the six items "5" to "10", and a low above high
// gives an empty list.
std::vector<std::string> Numbers(int low, int high) {
  std::vector<std::string> items;
  for (int n = low; n <= high; ++n) items.push_back(std::to_string(n));
  return items;
}

// A code without a combo list gets a reference to one shared static empty list, so callers can
// bound-check an index without a null test.
const std::vector<std::string>& ItemsOf(const NumberedLayout& layout, std::uint16_t code) {
  static const std::vector<std::string> kNone;
  const auto found = layout.items.find(code);
  return found == layout.items.end() ? kNone : found->second;
}

// Matches exact text only; -1 when absent, which the callers treat as leaving the selection
// unchanged.
int IndexOf(const std::vector<std::string>& items, std::string_view text) {
  const auto found = std::find(items.begin(), items.end(), text);
  return found == items.end() ? -1 : static_cast<int>(found - items.begin());
}

// An index of -1 (no selection) or one beyond the list gives an empty text, which the encoders
// then cannot parse or look up.
std::string ItemText(const NumberedLayout& layout, std::uint16_t code, const ShownKey& shown) {
  const std::vector<std::string>& items = ItemsOf(layout, code);
  if (shown.index < 0 || shown.index >= static_cast<int>(items.size())) return {};
  return items[static_cast<std::size_t>(shown.index)];
}

// The entry of a name=value list whose name is the number, selected when its value is an item.
void SelectEntry(const NumberedLayout& layout, std::uint16_t code,
                 const std::vector<std::string>& list, int number, ShownKey& shown) {
  // The stored number is looked up as an entry name, so byte 2 finds the entry named "2". A
  // missing name, or a value that is not among the combo items, leaves the selection as it was.
  const std::optional<std::string> value = ValueOfName(list, std::to_string(number));
  if (!value) return;
  const int index = IndexOf(ItemsOf(layout, code), *value);
  if (index >= 0) shown.index = index;
}

// The reverse of SelectEntry: the item text is found as an entry value, and that entry's name is
// parsed and sent as one byte. A name that is not a whole number sends 0, and an unknown text
// sends nothing.
std::optional<std::string> EntryByte(const std::vector<std::string>& list, const std::string& text) {
  const std::optional<std::string> number = NameOfValue(list, text);
  if (!number) return std::nullopt;
  return KeyByte(static_cast<int>(WholeNumber(*number).value_or(0)));
}

// Whether the key's word goes out as SetKeyWordSigned.
bool SignedWrite(const NumberedLayout& layout, const NumberedKeyRow& keyRow) {
  // M01P's stop position is written signed or plain according to its stop rules, not the table
  // flag, which is false for that row. Every other key uses its row's signedWord.
  if (layout.form == NumberedForm::M01P && keyRow.code == key::kStopPosition) {
    return layout.stopRules.raw;
  }
  return keyRow.signedWord;
}

}  // namespace

// --- The exchange over the device layer ---

NumberedKeyExchange DeviceNumberedKeyExchange() {
  // Each member wraps one device-layer call. The members that open or use the family printer call
  // EnsurePrinter first, so they still work right after a Release.
  NumberedKeyExchange x;
  x.SetkeyGroup = [] { return CurrentSetkeyGroup(); };
  x.CreatePrinter = [] { return CreateTspl(LibraryModel()); };
  x.OpenPort = [] { return OpenTspl(CurrentPortString()); };
  x.ClosePort = [] { CloseTspl(); };
  x.OpenCurrent = [] {
    EnsurePrinter();
    return OpenCurrent();
  };
  x.Close = [] { CloseForFamily(); };
  // Later commands of the main window find a library printer, as after a selection.
  x.Release = [] {
    Release();
    EnsurePrinter();
  };
  x.OpenHeld = [] {
    EnsurePrinter();
    return OpenHeld();
  };
  x.CloseHeld = [] { CloseHeld(); };
  x.Hold = [] {
    EnsurePrinter();
    return HoldPrinterSession();
  };
  x.GetValue = [](std::string_view name) { return GetValue(Key(name)); };
  x.Drain = []() -> std::optional<std::string> {
    // The buffer is zeroed and the count clamped to 0..512, so a negative or oversized count
    // cannot take bytes from outside the buffer.
    std::uint8_t buffer[512] = {};
    int count = 0;
    const int result = ReadForFamily(buffer, sizeof buffer, &count);
    // Only a closed connection becomes nullopt. Every other read error counts as no pending input,
    // so DrainToLog logs zero bytes and reports the link as open.
    if (result == kErrConnectionClosed) return std::nullopt;
    if (result != 0) return std::string();
    return std::string(reinterpret_cast<const char*>(buffer),
                       static_cast<std::size_t>(std::clamp(count, 0, 512)));
  };
  x.GetText = [](std::uint8_t group, std::uint16_t code, int n) -> std::optional<std::string> {
    // A text key answers with its full length; no bytes at all means no answer.
    std::optional<std::string> reply = GetKeyReplyBytes(group, code, n);
    if (!reply || reply->empty()) return std::nullopt;
    // Every zero byte is dropped, not only the padding at the end, so "AB\0\0" comes back as "AB".
    std::string text;
    for (char c : *reply) {
      if (c != '\0') text += c;
    }
    return text;
  };
  x.GetByte = [](std::uint8_t group, std::uint16_t code) -> std::optional<std::uint8_t> {
    const std::optional<std::string> reply = KeyReply(group, code, 1);
    if (!reply) return std::nullopt;
    return static_cast<std::uint8_t>((*reply)[0]);
  };
  x.GetWord = [](std::uint8_t group, std::uint16_t code) -> std::optional<std::uint16_t> {
    const std::optional<std::string> reply = KeyReply(group, code, 2);
    if (!reply) return std::nullopt;
    return WordOf(*reply);
  };
  x.SetText = [](std::uint8_t group, std::uint16_t code, std::string_view text, int n) {
    return SetKeyText(group, code, text, n, false);
  };
  x.SetByte = [](std::uint8_t group, std::uint16_t code, std::uint8_t value) {
    return SetKeyByte(group, code, value);
  };
  x.SetWord = [](std::uint8_t group, std::uint16_t code, int value, bool twosComplement) {
    // The value arrives already negative when WriteNumberedKeys read the word as int16;
    // twosComplement only chooses the device call.
    return twosComplement ? SetKeyWordSigned(group, code, value) : SetKeyWord(group, code, value);
  };
  x.Do = [](std::string_view name) {
    EnsurePrinter();
    return DoKey(Key(name));
  };
  x.Firmware = [] { return FirmwareVersionText(ReadFirmwareParts(false)); };
  return x;
}

// --- The key table ---

const std::vector<NumberedKeyRow>& NumberedKeyTable(NumberedForm form) {
  using W = KeyWidth;
  // code, width, read, write, signed, read group 1, write group 1, optional, control, field, label
  static const std::vector<NumberedKeyRow> kM14 = {
      {key::kBluetoothName, W::Text, 12, 12, false, false, true, false, "txtBTName", "BTName", "_BTName"},
      {key::kBluetoothPin, W::Text, 6, 4, false, false, true, false, "txtBTPWD", "BTPWD", "_BTPWD"},
      {key::kSimplePairing, W::Byte, 1, 1, false, false, true, false, "chkSimplePairing",
       "SimplePairing", "FormParaSet_M17_chkSimplePairing"},
      {key::kPaperType, W::Byte, 1, 1, false, false, true, false, "cmbDetectMode", "DetectMode",
       "FormParaSet_M13_lblDetectMode"},
      {key::kDensity, W::Byte, 1, 1, false, false, true, false, "cmbDensity", "Density",
       "FormParaSet_M01_lblDensity"},
      {key::kPrintSpeed, W::Byte, 1, 1, false, false, true, false, "cmbPrintSpeed", "PrintSpeed",
       "FormParaSet_M02_lblPrintSpeed"},
      {key::kStopPosition, W::Word, 2, 2, true, false, true, false, "txtPrintToStop", "PrintToStop",
       "FormParaSet_M01_lblPrintToStop"},
      {key::kReleasePaper, W::Byte, 1, 1, false, false, false, true, "cmbReleasePaper",
       "ReleasePaper", "Lang_All_00210024_11"},
      {key::kCodePage, W::Word, 2, 2, false, false, false, false, "cmbCodepage", "Codepage",
       "Lang_All_00210218_11"},
  };
  // Here six keys are read and written in the fixed group, the black-mark height is read there but
  // written in the layout group, and the three optional lists use the layout group both ways.
  static const std::vector<NumberedKeyRow> kM01P = {
      {key::kDensity, W::Byte, 1, 1, false, true, true, false, "cmbDensity", "Density",
       "FormParaSet_M01_lblDensity"},
      {key::kPrintSpeed, W::Byte, 1, 1, false, true, true, false, "cmbPrintSpeed", "PrintSpeed",
       "FormParaSet_M02_lblPrintSpeed"},
      {key::kBaudRate, W::Byte, 1, 1, false, true, true, false, "cmbBaudRate", "BaudRate",
       "FormParaSet_M01_lblBaudRate"},
      {key::kBuzzer, W::Byte, 1, 1, false, true, true, false, "cmbBuzzerSound", "BuzzerSound",
       "FormParaSet_M01_lblBuzzerSound"},
      {key::kBacklight, W::Byte, 1, 1, false, true, true, false, "cmbBackLight", "BackLight",
       "FormParaSet_M01_lblBackLight"},
      {key::kStopPosition, W::Word, 2, 2, false, true, true, false, "txtPrintToStop", "PrintToStop",
       "Lang_All_00210106_13"},
      {key::kReprintSwitch, W::Byte, 1, 1, false, false, false, true, "cmbRePrintSwitch",
       "RePrintSwitch", "Lang_All_00210109_11"},
      {key::kPaperType, W::Byte, 1, 1, false, false, false, true, "cmbPaperMode", "PaperMode",
       "Lang_All_00210093_11"},
      {key::kReleasePaper, W::Byte, 1, 1, false, false, false, true, "cmbReleasePaper",
       "ReleasePaper", "Lang_All_00210024_11"},
      {key::kBlackMarkHeight, W::Word, 2, 2, false, true, false, false, "txtMinStudyPaperLength",
       "MinStudyPaperLength", "Lang_All_00210139_11"},
  };
  // Any form other than M14 gets the M01P table. The tables are static, so the row pointers
  // FindNumberedKey returns stay valid for the life of the program.
  return form == NumberedForm::M14 ? kM14 : kM01P;
}

// Searches in table order. Returns nullptr when the form has no row for the code, and
// WriteNumberedKeys then skips that write.
const NumberedKeyRow* FindNumberedKey(NumberedForm form, std::uint16_t code) {
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(form)) {
    if (keyRow.code == code) return &keyRow;
  }
  return nullptr;
}

// A code missing from the map counts as not taken, the same as one marked false.
bool NumberedLayout::Takes(std::uint16_t code) const {
  const auto found = takes.find(code);
  return found != takes.end() && found->second;
}

NumberedLayout NumberedLayoutFor(NumberedForm form, const ModelContext& context, std::uint8_t group,
                                 const TextLookup& text) {
  NumberedLayout layout;
  layout.form = form;
  layout.group = group;
  // Every row of the form starts as taken, and the model checks below overwrite some entries with
  // false. These assignments must therefore come first.
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(form)) layout.takes[keyRow.code] = true;
  const bool release = ReleasePaperCapable(context);
  layout.takes[key::kReleasePaper] = release;
  // The release list and its items are built even when the model cannot release paper; Takes alone
  // keeps the key out of reading and writing.
  layout.releaseList = ReleasePaperList(ReleasePaperMaximumFor(context), text("Lang_All_00210026_11"));
  layout.items[key::kReleasePaper] = NameValueTexts(layout.releaseList);
  // A missing permission function counts as refusal, and only a return of exactly 1 grants the
  // key.
  const auto permitted = [&context](std::string_view code) {
    return context.permission && context.permission(code) == 1;
  };
  if (form == NumberedForm::M14) {
    const bool bluetooth = M14BluetoothCapable(context);
    for (std::uint16_t code : {key::kBluetoothName, key::kBluetoothPin, key::kSimplePairing}) {
      layout.takes[code] = bluetooth;
    }
    layout.takes[key::kCodePage] = M14CodePageSettable(context);
    // The names of this name=value list are parsed as code-page numbers: ShowKeyBytes selects an
    // entry by the stored word, and EncodeShownKey maps the chosen value back to its name.
    FillKeyCodePages(&layout.codePages, context);
    layout.items[key::kCodePage] = NameValueTexts(layout.codePages);
    layout.items[key::kDensity] = Numbers(0, 15);
    // A default SpeedRange gives the design speed items; ReadSpeedRange may replace them once the
    // printer reports its limits.
    layout.items[key::kPrintSpeed] = M14SpeedItems(SpeedRange{});
    std::vector<std::string> detect;
    // The three detection items come from language keys Item1 to Item3 in that order. The M14
    // detect helpers convert between these indexes and the key byte.
    for (int i = 1; i <= 3; ++i) {
      detect.push_back(text("FormParaSet_M13_cmbDetectMode_Item" + std::to_string(i)));
    }
    layout.items[key::kPaperType] = detect;
  } else {
    layout.takes[key::kReprintSwitch] = permitted("0125000001");
    layout.takes[key::kPaperType] = permitted("0121000001");
    layout.takes[key::kBlackMarkHeight] = permitted("0140000001");
    layout.stopRules = M01PStopRulesFor(context);
    layout.reprintList = M01PReprintList(text);
    layout.paperTypeList = M01PPaperTypeList(text);
    // The baud-rate byte is an index into this list, both when shown and when encoded, so the
    // order of the six rates is part of the key's meaning.
    layout.items[key::kBaudRate] = {"4800", "9600", "19200", "38400", "57600", "115200"};
    layout.items[key::kDensity] = Numbers(0, 15);
    layout.items[key::kBuzzer] = Numbers(0, 3);
    layout.items[key::kBacklight] = Numbers(0, 3);
    // Speeds run from 5 to 10, so the key byte minus 5 is the index: byte 7 selects "7" at index
    // 2.
    layout.items[key::kPrintSpeed] = Numbers(5, 10);
    layout.items[key::kReprintSwitch] = NameValueTexts(layout.reprintList);
    layout.items[key::kPaperType] = NameValueTexts(layout.paperTypeList);
  }
  return layout;
}

// --- Controls ---

ShownKeys DefaultShownKeys(const NumberedLayout& layout) {
  // Each row gets an entry with index 0, meaning the first item or an unticked box, and an empty
  // text.
  ShownKeys shown;
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(layout.form)) {
    ShownKey& value = shown[keyRow.code];
    value.index = 0;
    // A list the model cannot set shows no item.
    if (layout.form == NumberedForm::M01P &&
        (keyRow.code == key::kReprintSwitch || keyRow.code == key::kPaperType) &&
        !layout.Takes(keyRow.code)) {
      // With index -1, ItemText is empty. EncodeShownKey already refuses these keys through Takes,
      // so nothing is written for them.
      value.index = -1;
    }
  }
  return shown;
}

void ShowKeyBytes(const NumberedLayout& layout, std::uint16_t code, const std::string& stored,
                  ShownKeys& shown) {
  ShownKey& value = shown[code];
  // Empty stored bytes read as 0 for byte keys, and through WordOf as 0 for word keys.
  const int byte = stored.empty() ? 0 : static_cast<unsigned char>(stored[0]);
  const std::uint16_t word = WordOf(stored);
  const std::vector<std::string>& items = ItemsOf(layout, code);
  const auto selectNumber = [&](int number) {
    const int index = IndexOf(items, std::to_string(number));
    if (index >= 0) value.index = index;  // none leaves the selection as it is
  };
  if (code == key::kBluetoothName || code == key::kBluetoothPin) {
    // Single-byte text shows as those characters, so the Set writes the same bytes back.
    value.text = Latin1ToUtf8(stored);
    return;
  }
  if (code == key::kReleasePaper) return SelectEntry(layout, code, layout.releaseList, byte, value);
  if (layout.form == NumberedForm::M14) {
    switch (code) {
      // The box is ticked only for byte 0, and EncodeShownKey writes the inverse. So 0 and 1
      // survive a round trip, but a stored 5 shows unticked and encodes back as 1.
      case key::kSimplePairing: value.index = byte == 0 ? 1 : 0; return;
      case key::kPaperType:
        // A byte with no detection item leaves the selection at its default.
        if (const std::optional<int> item = M14DetectItemFromKey(byte)) value.index = *item;
        return;
      case key::kDensity:
      case key::kPrintSpeed: return selectNumber(byte);
      case key::kStopPosition: value.text = std::to_string(M14StopMillimetres(word)); return;
      case key::kCodePage: return SelectEntry(layout, code, layout.codePages, word, value);
      default: return;
    }
  }
  switch (code) {
    case key::kDensity:
    case key::kBaudRate:
    case key::kBuzzer:
    case key::kBacklight:
      // For these four keys the byte is taken as the item index, and ItemIndexOrFirst gets the
      // byte together with the item count.
      value.index = ItemIndexOrFirst(byte, static_cast<int>(items.size()));
      return;
    case key::kPrintSpeed:
      // Speed items start at 5, so the byte is shifted down: byte 7 gives 2, the index of item
      // "7".
      value.index = ItemIndexOrFirst(byte - 5, static_cast<int>(items.size()));
      return;
    case key::kStopPosition:
      value.text = std::to_string(M01PStopFromKey(word, layout.stopRules));
      return;
    case key::kReprintSwitch: return SelectEntry(layout, code, layout.reprintList, byte, value);
    case key::kPaperType: return SelectEntry(layout, code, layout.paperTypeList, byte, value);
    // The black-mark height shows the raw word as a decimal with no conversion.
    case key::kBlackMarkHeight: value.text = std::to_string(word); return;
    default: return;
  }
}

std::string ShownKeyText(const NumberedLayout& layout, std::uint16_t code, const ShownKeys& shown) {
  const auto found = shown.find(code);
  // A code with no shown entry reads as a default ShownKey: index 0 and empty text.
  const ShownKey value = found == shown.end() ? ShownKey{} : found->second;
  const NumberedKeyRow* keyRow = FindNumberedKey(layout.form, code);
  if (keyRow == nullptr) return {};
  // The control kind comes from the first three letters of its object name. "chk" gives "1" only
  // for index 1, "cmb" gives the selected item text, and anything else gives the edit text.
  if (keyRow->control.substr(0, 3) == "chk") return value.index == 1 ? "1" : "0";
  if (keyRow->control.substr(0, 3) == "cmb") return ItemText(layout, code, value);
  return value.text;
}

std::optional<std::string> EncodeShownKey(const NumberedLayout& layout, std::uint16_t code,
                                          const ShownKeys& shown) {
  // A key the model does not take never encodes, so its baseline has no shown value and
  // PlanKeyWrites never plans it.
  if (!layout.Takes(code)) return std::nullopt;
  const auto found = shown.find(code);
  const ShownKey value = found == shown.end() ? ShownKey{} : found->second;
  const std::string item = ItemText(layout, code, value);
  // Parses an item as a whole number and keeps its low byte; an item that is not a number encodes
  // to nothing.
  const auto number = [](const std::string& text) -> std::optional<std::string> {
    const std::optional<long long> n = WholeNumber(text);
    if (!n) return std::nullopt;
    return KeyByte(static_cast<int>(*n));
  };
  switch (code) {
    // The name is trimmed, made single-byte and cut to 12 bytes, its write length. The PIN is cut
    // to 4 characters although 6 bytes are read, so a stored PIN longer than 4 does not count as
    // written back.
    case key::kBluetoothName: return SingleByteText(TrimSpace(value.text)).substr(0, 12);
    case key::kBluetoothPin: return TrimSpace(value.text).substr(0, 4);
    case key::kSimplePairing: return KeyByte(value.index == 1 ? 0 : 1);
    default: break;
  }
  if (layout.form == NumberedForm::M14) {
    switch (code) {
      case key::kPaperType: return KeyByte(M14DetectKeyFromItem(value.index));
      case key::kDensity:
      case key::kPrintSpeed: return number(item);
      case key::kStopPosition: {
        // An edit that is not a whole number counts as 0 millimetres. The dot count is split as a
        // signed word.
        const int millimetres = static_cast<int>(WholeNumber(value.text).value_or(0));
        return KeyWordBytes(M14StopDots(millimetres), true);
      }
      case key::kReleasePaper: {
        // On M14 an item that ReleasePaperNumber does not know means the key is not written.
        const std::optional<int> selected = ReleasePaperNumber(layout.releaseList, item);
        if (!selected) return std::nullopt;
        return KeyByte(*selected);
      }
      case key::kCodePage: {
        const std::optional<std::string> name = NameOfValue(layout.codePages, item);
        if (!name) return std::nullopt;
        // The word is the entry's name parsed as a number and written plain; a name of 300 gives
        // the bytes 0x2C 0x01.
        return KeyWordBytes(static_cast<int>(WholeNumber(*name).value_or(0)), false);
      }
      default: return std::nullopt;
    }
  }
  switch (code) {
    case key::kDensity:
    case key::kBaudRate:
    case key::kBuzzer:
    // These four keys write the selected index itself. With nothing selected (-1) the byte is 0,
    // the first item.
    case key::kBacklight: return KeyByte(std::max(0, value.index));
    // Speed writes the item's number, not its index: item "7" writes 7, and an empty or
    // non-numeric item writes 0.
    case key::kPrintSpeed: return KeyByte(static_cast<int>(WholeNumber(item).value_or(0)));
    case key::kStopPosition: {
      const int typed = static_cast<int>(WholeNumber(value.text).value_or(0));
      // The same raw flag chooses both this byte split and SetKeyWordSigned in SignedWrite, so the
      // bytes and the device call agree.
      return KeyWordBytes(M01PStopToKey(typed, layout.stopRules), layout.stopRules.raw);
    }
    case key::kReprintSwitch: return EntryByte(layout.reprintList, item);
    case key::kPaperType: return EntryByte(layout.paperTypeList, item);
    case key::kReleasePaper: return EntryByte(layout.releaseList, item);
    case key::kBlackMarkHeight: {
      const std::optional<long long> height = WholeNumber(value.text);
      // Heights outside 0..65535 and texts that are not numbers write nothing, rather than being
      // cut to 16 bits.
      if (!height || *height < 0 || *height > 0xFFFF) return std::nullopt;
      return KeyWordBytes(static_cast<int>(*height), false);
    }
    default: return std::nullopt;
  }
}

// --- Reading ---

const KeyReading* NumberedReadResult::Find(std::uint16_t code) const {
  // Returns the first reading with the code, in reading order; nullptr when the key was not read
  // at all.
  for (const KeyReading& reading : keys) {
    if (reading.code == code) return &reading;
  }
  return nullptr;
}

namespace {

// One key read as its stored bytes (a text without its zero padding, a byte, a word low byte
// first); nullopt when it could not be read.
std::optional<std::string> ReadKey(const NumberedKeyExchange& x, const NumberedLayout& layout,
                                   const NumberedKeyRow& keyRow) {
  // Rows marked readsFixedGroup use the fixed group; the others use the group the layout got from
  // factory mode.
  const std::uint8_t group = keyRow.readsFixedGroup ? kFixedKeyGroup : layout.group;
  switch (keyRow.width) {
    case KeyWidth::Text: return x.GetText(group, keyRow.code, keyRow.readLength);
    case KeyWidth::Byte: {
      const std::optional<std::uint8_t> value = x.GetByte(group, keyRow.code);
      if (!value) return std::nullopt;
      // Bytes and words are rebuilt as the same strings the encoders produce, so BaselineOf can
      // compare the two directly. For 0..65535 the signed split gives the plain low-high pair.
      return KeyByte(*value);
    }
    case KeyWidth::Word: {
      const std::optional<std::uint16_t> value = x.GetWord(group, keyRow.code);
      if (!value) return std::nullopt;
      return KeyWordBytes(*value, true);
    }
  }
  return std::nullopt;
}

// The port check before reading: the library printer, the port opened and closed again (the
// reading opens it for the printer's command family, which a printer taking one connection at a
// time would refuse while this one is open). False when the reading must not go on.
bool CheckPort(const NumberedKeyExchange& x, NumberedForm form, bool debugMode,
               NumberedReadResult& result) {
  // Only M14 creates the library printer here, and a creation error stops the reading before any
  // port opens.
  if (form == NumberedForm::M14) {
    result.createError = x.CreatePrinter ? x.CreatePrinter() : 0;
    if (result.createError != 0) return false;
  }
  result.openPortError = x.OpenPort ? x.OpenPort() : 0;
  // M01P always stops on a port error. M14 stops unless debug mode is on, in which case the code
  // stays in openPortError and the reading goes on.
  if (result.openPortError != 0 && (form == NumberedForm::M01P || !debugMode)) return false;
  // The port is closed again whether or not it opened, so the later open for the command family
  // finds it free.
  if (x.ClosePort) x.ClosePort();
  return true;
}

// M14: the printer's own speed limits, over a held port of their own.
void ReadSpeedRange(const NumberedKeyExchange& x, const ModelContext& context,
                    NumberedLayout& layout) {
  // Without OpenHeld nothing is read, and CloseHeld runs whether or not the open succeeded.
  const bool held = x.OpenHeld && x.OpenHeld();
  if (held) {
    // The callback returns max_speed and min_speed in that order. The items are replaced only when
    // the range asks for a refill.
    const SpeedRange range = M14SpeedRange(context, [&x] {
      return std::pair{x.GetValue("max_speed"), x.GetValue("min_speed")};
    });
    if (range.refill) layout.items[key::kPrintSpeed] = M14SpeedItems(range);
  }
  if (x.CloseHeld) x.CloseHeld();
}

}  // namespace

NumberedReadResult ReadNumberedKeys(const NumberedKeyExchange& x, NumberedLayout layout,
                                    const ModelContext& context, const std::string& logTag) {
  NumberedReadResult result;
  // The result owns the layout from here on, so speed limits read below reach the caller through
  // result.layout.
  result.layout = std::move(layout);
  // The controls start at their defaults, so every early return still leaves each key showing
  // something.
  result.shown = DefaultShownKeys(result.layout);
  const NumberedForm form = result.layout.form;
  if (!CheckPort(x, form, context.debugMode, result)) return result;
  // Whatever the hold reports as a failure ends the reading, with its text left in openFailure for
  // the caller to show.
  const PortHold hold = x.Hold ? x.Hold() : PortHold{};
  if (!hold.Held()) {
    result.openFailure = hold.failure;
    return result;
  }
  // Speed limits are read before any key, so the speed items are final when ShowKeyBytes picks a
  // speed.
  if (form == NumberedForm::M14) ReadSpeedRange(x, context, result.layout);
  if (!(x.OpenCurrent && x.OpenCurrent())) return result;
  result.opened = true;
  // M14 drains pending input before the first key and logs only its byte count. A closed link is
  // logged but does not stop the reading.
  if (form == NumberedForm::M14) DrainToLog(x, logTag);

  bool optionalRaised = false;  // M01P: an error raised by an optional key skips the rest of them
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(form)) {
    // Keys the model does not take are neither read nor added to keys, so BaselineOf and
    // PlanKeyWrites never see them.
    if (!result.layout.Takes(keyRow.code)) continue;
    if (keyRow.optional && optionalRaised) continue;
    std::optional<std::string> stored;
    try {
      stored = ReadKey(x, result.layout, keyRow);
    } catch (const std::exception& error) {
      // An exception from a required key propagates to the caller. From an optional key it becomes
      // an unread entry plus a notice carrying the exception text.
      if (!keyRow.optional) throw;
      result.keys.push_back({keyRow.code, std::nullopt});
      result.notices.push_back({keyRow.code, error.what()});
      if (form == NumberedForm::M01P) optionalRaised = true;
      continue;
    }
    // The entry is kept even when nullopt, so UnreadKeys lists it and the baseline has an entry
    // for it.
    result.keys.push_back({keyRow.code, stored});
    if (stored) {
      ShowKeyBytes(result.layout, keyRow.code, *stored, result.shown);
      continue;
    }
    // An optional key that returned nothing gets a notice with an empty error, and the reading
    // goes on.
    if (keyRow.optional) {
      result.notices.push_back({keyRow.code, {}});
      continue;
    }
    // A key every model has could not be read: the reading ends, Set stays disabled. The
    // M01P form keeps quiet about it when an optional key already raised an error.
    if (x.Close) x.Close();
    result.readDataBox = !optionalRaised;
    return result;
  }
  // Once every row is done, Close ends the port but keeps the library printer, and only now may
  // Set write.
  if (x.Close) x.Close();
  result.complete = true;
  return result;
}

std::map<std::uint16_t, KeyBaseline> BaselineOf(const NumberedReadResult& read) {
  std::map<std::uint16_t, KeyBaseline> baseline;
  for (const KeyReading& reading : read.keys) {
    // stored holds the printer's bytes, and shown holds what the controls encode to right after
    // reading.
    KeyBaseline& key = baseline[reading.code];
    key.stored = reading.stored;
    key.shown = EncodeShownKey(read.layout, reading.code, read.shown);
    // An unread key or a display that loses information fails this test. For example, a
    // simple-pairing byte of 5 shows unticked, encodes back as 1 and does not write back.
    key.writesBack = key.stored && key.shown && *key.shown == *key.stored;
  }
  return baseline;
}

std::vector<std::uint16_t> UnreadKeys(const NumberedReadResult& read,
                                      const std::map<std::uint16_t, KeyBaseline>& baseline) {
  std::vector<std::uint16_t> unread;
  for (const KeyReading& reading : read.keys) {
    const auto key = baseline.find(reading.code);
    // A key counts as unread both when no bytes came and when its bytes did not survive showing
    // and encoding again.
    if (key == baseline.end() || !key->second.writesBack) unread.push_back(reading.code);
  }
  return unread;
}

// --- Writing ---

bool KeyChanged(const std::map<std::uint16_t, KeyBaseline>& baseline, std::uint16_t code,
                const std::optional<std::string>& now) {
  const auto key = baseline.find(code);
  // A code that was never read is never reported as changed.
  if (key == baseline.end()) return false;
  // The comparison is on encoded bytes, so choosing the same item again is no change, and nullopt
  // compares as a value of its own.
  return now != key->second.shown;
}

std::vector<KeyWrite> PlanKeyWrites(const NumberedLayout& layout,
                                    const std::map<std::uint16_t, KeyBaseline>& baseline,
                                    const ShownKeys& shown) {
  std::vector<KeyWrite> writes;
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(layout.form)) {
    const auto key = baseline.find(keyRow.code);
    if (key == baseline.end()) continue;  // never read: never written
    const std::optional<std::string> now = EncodeShownKey(layout, keyRow.code, shown);
    if (!now) continue;
    // A key is written when the user changed it, or when rewriting it gives back exactly what the
    // printer reported. An unchanged key that would not round-trip is left alone, so the printer
    // keeps its own value.
    if (!KeyChanged(baseline, keyRow.code, now) && !key->second.writesBack) continue;
    // The write group comes from the row's writesFixedGroup, which can differ from the group the
    // key was read in.
    writes.push_back({keyRow.code, keyRow.writesFixedGroup ? kFixedKeyGroup : layout.group, *now,
                      SignedWrite(layout, keyRow)});
  }
  return writes;
}

NumberedWriteResult WriteNumberedKeys(const NumberedKeyExchange& x, NumberedForm form,
                                      const std::vector<KeyWrite>& writes,
                                      const std::string& logTag) {
  NumberedWriteResult result;
  if (writes.empty()) return result;  // nothing to write: no restart either
  const PortHold hold = x.Hold ? x.Hold() : PortHold{};
  if (!hold.Held()) {
    result.openFailure = hold.failure;
    return result;
  }
  // OpenCurrent shows its own box when it fails; opened then stays false and nothing is sent.
  if (!(x.OpenCurrent && x.OpenCurrent())) return result;
  result.opened = true;
  if (form == NumberedForm::M14) DrainToLog(x, logTag);
  bool skipOptional = false;
  for (const KeyWrite& write : writes) {
    const NumberedKeyRow* keyRow = FindNumberedKey(form, write.code);
    // A write whose code is not in the form's table is skipped without a notice.
    if (keyRow == nullptr) continue;
    if (keyRow->optional && skipOptional) continue;
    const auto send = [&]() -> int {
      switch (keyRow->width) {
        case KeyWidth::Text: return x.SetText(write.group, write.code, write.bytes, keyRow->writeLength);
        case KeyWidth::Byte:
          return x.SetByte(write.group, write.code,
                           static_cast<std::uint8_t>(write.bytes.empty() ? 0 : write.bytes[0]));
        case KeyWidth::Word: {
          const std::uint16_t word = WordOf(write.bytes);
          // A signed word is reinterpreted as int16 before the call: bytes 0xFE 0xFF give -2
          // rather than 65534.
          const int value = write.twosComplement ? static_cast<std::int16_t>(word) : word;
          return x.SetWord(write.group, write.code, value, write.twosComplement);
        }
      }
      return 0;
    };
    // A required key that fails stops all further writes, optional ones included, and an exception
    // from it propagates.
    if (!keyRow->optional) {
      if (send() != 0) {
        WriteDebugLog(logTag + " key " + std::to_string(write.code) +
                      " could not be sent: the writes stop, nothing is saved");
        result.failed = true;
        break;
      }
      continue;
    }
    try {
      if (send() != 0) {
        result.notices.push_back({write.code, {}});
        // The M01P form skips its other optional keys after a failure, except after the
        // release paper.
        if (form == NumberedForm::M01P && write.code != key::kReleasePaper) skipOptional = true;
      }
    } catch (const std::exception& error) {
      // An exception on either form, even from release paper, skips the optional keys that follow.
      result.notices.push_back({write.code, error.what()});
      skipOptional = true;
    }
  }
  if (result.failed) {
    // After a failed required write, M14 frees its library printer, and neither save nor reset is
    // sent.
    if (form == NumberedForm::M14 && x.Release) x.Release();
    return result;
  }
  if (form == NumberedForm::M14) {
    // Each closing step runs even after an earlier one failed; a failure only sets failed. On M14
    // a link closed at the drain also marks the Set as failed.
    if (x.Do("save_param_zone") != 0) result.failed = true;
    if (!DrainToLog(x, logTag)) result.failed = true;
    if (x.Do("reset_printer") != 0) result.failed = true;
    if (x.Release) x.Release();
  } else {
    // M01P sends only the reset and keeps its library printer.
    if (x.Do("reset_printer") != 0) result.failed = true;
  }
  return result;
}

// Keeps the low eight bits: 300 becomes 44, and -1 becomes 0xFF.
std::string KeyByte(int value) { return std::string(1, static_cast<char>(value & 0xFF)); }

std::string KeyWordBytes(int value, bool twosComplement) {
  // The signed form takes the high byte with a shift and the plain form with division. So -2 gives
  // 0xFE 0xFF signed but 0xFE 0x00 plain, since -2 / 256 is 0. For 0..65535 both give the same
  // bytes, for example 300 gives 0x2C 0x01.
  const int high = twosComplement ? (value >> 8) : value / 256;
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(high & 0xFF)};
}

}  // namespace tarq
