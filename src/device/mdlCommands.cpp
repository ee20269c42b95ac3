/*
 * Builds the byte strings of the printer's text commands (do, setval, getval), the binary
 * setkey/getkey packets and a few fixed escape sequences, and sends them through WriteForFamily.
 * Builders check values first and return an empty string to refuse. Send turns an empty string
 * into -1 without writing, so a refused value never reaches the port. Readers call DropLateReply
 * before asking and MarkReplyOutstanding when the answer falls short, so a late answer is not
 * taken for the next one. Senders differ in whether they call OpenCurrent and Release themselves.
 */
#include "device/mdlCommands.h"

#include <algorithm>
#include <cctype>

#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"

namespace tarq {

namespace {

// Entries hold their quotes so Key() compares the quoted form directly; matching is byte for byte,
// so changing any spelling changes which keys are accepted.
constexpr std::array<std::string_view, kKeyVocabularySize> kVocabulary = {
    "\"calibrate_sensor\"", "\"paper_learn\"", "\"factory_default\"", "\"reset_printer\"", "\"print_test_page\"",
    "\"configguration_page\"", "\"tph_test_page\"", "\"dump_text\"", "\"dfu\"", "\"update_firmware\"",
    "\"graph_sensor\"", "\"download\"", "\"delete\"", "\"print\"", "\"font_download_quick\"",
    "\"wifi_default\"", "\"wifi_read_params\"", "\"wifi_update_params\"", "\"wifi_scan\"", "\"reset_wifi\"",
    "\"bt_para_reset\"", "\"rfid_print\"", "\"rfid_calibrate\"", "\"enter_ota\"", "\"wifi_enter_ota\"",
    "\"com_baud\"", "\"com_flow\"", "\"com_wordlength\"", "\"com_stopbits\"", "\"com_parity\"",
    "\"bt_baud\"", "\"bt_name\"", "\"bt_pwd\"", "\"bt_mac\"", "\"eth_dhcp\"",
    "\"eth_ip\"", "\"eth_mask\"", "\"eth_gateway\"", "\"eth_mac\"", "\"wlan_ssid\"",
    "\"wlan_encry\"", "\"wlan_key\"", "\"wlan_dhcp\"", "\"wlan_ip\"", "\"wlan_mask\"",
    "\"wlan_gateway\"", "\"wlan_mac\"", "\"dpi\"", "\"dpl\"", "\"heat_adj\"",
    "\"density\"", "\"speed\"", "\"sw_ribbon\"", "\"sw_cutter\"", "\"sw_peeloff\"",
    "\"pwm\"", "\"dis_of_tearoff\"", "\"dis_of_thermal\"", "\"year\"", "\"month\"",
    "\"date\"", "\"hour\"", "\"minute\"", "\"second\"", "\"lcd_language\"",
    "\"lcd_pwd\"", "\"darkness\"", "\"print_speed\"", "\"label_width\"", "\"control_codes\"",
    "\"column_offset\"", "\"row_offset\"", "\"control_prefix\"", "\"format_prefix\"", "\"delimiter_char\"",
    "\"label_top\"", "\"letf_position\"", "\"print_width\"", "\"ppl\"", "\"unit\"",
    "\"media_sensor\"", "\"paper_width\"", "\"paper_height\"", "\"reference_x\"", "\"reference_y\"",
    "\"offset\"", "\"shift_x\"", "\"shift_y\"", "\"code_page\"", "\"country_code\"",
    "\"max_length\"", "\"print_mode\"", "\"version\"", "\"serial_no\"", "\"mileage_reset\"",
    "\"mileage\"", "\"cutter_cnt_reset\"", "\"cutter_cnt\"", "\"cut_piece\"", "\"direction\"",
    "\"mirron\"", "\"reprint_after_error\"", "\"media_power_up\"", "\"head_close\"", "\"tear_off\"",
    "\"printer_status\"", "\"front_ad\"", "\"print_method\"", "\"sensor_select\"", "\"heat_sw\"",
    "\"speed_sw\"", "\"top_of_form_backup\"", "\"calibration_paper_len\"", "\"calibration_gap_len\"", "\"fonts\"",
    "\"userfont_download\"", "\"bitmaps\"", "\"labels\"", "\"autoform\"", "\"autoform_switch\"",
    "\"use_capacity\"", "\"remain_capacity\"", "\"use_capacity_ram\"", "\"remain_capacity_ram\"", "\"lcd_logo_capacity\"",
    "\"lcd_mcu_ver\"", "\"lcd_osd_ver\"", "\"platenin_locat\"", "\"platenin_enter_pause\"", "\"font_language\"",
    "\"wifi_version\"", "\"wifi_mac\"", "\"wifi_mode\"", "\"wifi_port\"", "\"wifi_name\"",
    "\"wifi_password\"", "\"wifi_dhcp\"", "\"wifi_ip\"", "\"wifi_ap_channel\"", "\"wifi_sta_name\"",
    "\"wifi_sta_password\"", "\"wifi_sta_ip\"", "\"wifi_sta_auth\"", "\"wifi_sta_encry\"", "\"wifi_wep_keyid\"",
    "\"wifi_ap_name\"", "\"wifi_ap_ip\"", "\"wifi_ap_auth\"", "\"wifi_ap_password\"", "\"arabic_mode\"",
    "\"factory_produce_time\"", "\"pack_length\"", "\"pic_start_pos\"", "\"rfid_wr\"", "\"rfid_power_level\"",
    "\"rfid_rssi_level\"", "\"rfid_version\"", "\"update_method\"", "\"printer_version\"", "\"manu_id\"",
    "\"max_speed\"", "\"min_speed\"", "\"stickers_times\"",
};

// Accepted by Key() on top of the vocabulary, but not part of what KeyVocabulary() returns.
constexpr std::string_view kFurtherKeys[] = {kKeySaveParamZone, kKeyUnlockPara, kKeyOta,
                                             kKeyScanTrigger, kKeyVietMode};

std::string Lower(std::string_view text) {
  std::string value(text);
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A quoted key ("\"fonts\"") or a bare word: quotable once one enclosing pair is taken off.
bool QuotableFirstArgument(std::string_view first) {
  // Only one outer pair is stripped, and only when both ends are quotes: "\"fonts\"" becomes fonts
  // and passes, while a lone quote stays and fails.
  if (first.size() >= 2 && first.front() == '"' && first.back() == '"') {
    first = first.substr(1, first.size() - 2);
  }
  return QuotableValue(first);
}

std::string Frame(std::string_view body) {
  return std::string(kCommandPrefix) + std::string(body) + std::string(kCommandTerminator);
}

// The numeric key packet: the text prefix + verb + CR LF + filler + value, copied into an array
// of the packet's size (zero-filled past the text), then bytes 15–18 overwritten.
std::string KeyPacket(std::string_view verb, std::string_view filler, std::string_view value,
                      std::size_t size, std::uint8_t group, std::uint16_t code, std::uint8_t n) {
  std::string text = std::string(kCommandPrefix) + std::string(verb) +
                     std::string(kCommandTerminator) + std::string(filler) + std::string(value);
  // Every caller passes a size of at least 19, which the writes up to byte 18 need; text longer
  // than the size is cut, shorter text leaves zero bytes up to it.
  std::string packet(size, '\0');
  std::copy_n(text.begin(), std::min(text.size(), size), packet.begin());
  // These four writes replace whatever text landed at bytes 15 to 18: group, code low byte, code
  // high byte, n. For example, code 0x0102 puts 0x02 at 16 and 0x01 at 17.
  packet[15] = static_cast<char>(group);
  packet[16] = static_cast<char>(code & 0xFF);
  packet[17] = static_cast<char>(code >> 8);
  packet[18] = static_cast<char>(n);
  return packet;
}

// Every zero byte is dropped, inside the text as well as after it; the bytes 'O', 0, 'K', 0 give
// "OK".
std::string NonZeroText(const std::uint8_t* bytes, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (bytes[i] != 0) text += static_cast<char>(bytes[i]);
  }
  return text;
}

int Send(std::string_view bytes) {
  // An empty string is how the builders refuse, so it counts as failure without a write; any
  // nonzero WriteForFamily result also becomes -1.
  if (bytes.empty()) return -1;
  return WriteForFamily(bytes) == 0 ? 0 : -1;
}

}  // namespace

const std::array<std::string_view, kKeyVocabularySize>& KeyVocabulary() { return kVocabulary; }

std::string QuoteKey(std::string_view bareName) { return Quoted(bareName); }

// Gives the quoted key only when it is listed: "fonts" gives "\"fonts\"", while an unlisted name
// gives an empty string the caller can test.
std::string Key(std::string_view bareName) {
  const std::string quoted = Quoted(bareName);
  for (std::string_view key : kVocabulary) {
    if (key == quoted) return quoted;
  }
  for (std::string_view key : kFurtherKeys) {
    if (key == quoted) return quoted;
  }
  return {};
}

bool QuotableValue(std::string_view value) {
  // Bytes below 0x20, 0x7F and the double quote are refused; bytes from 0x80 up pass.
  return !HasControlByte(value) && value.find('"') == std::string_view::npos;
}

bool HasControlByte(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// The value is wrapped in quotes; CR, LF and tab appear as \r, \n and \t, other control bytes as
// \x and two upper-case hex digits, and all else as is. For example, 'A', CR, 0x1B shows as
// "A\r\x1B". A double quote inside is not escaped.
std::string ShownValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown = "\"";
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

namespace {

// A language text naming the value, or the English fallback when the language file has none.
std::string RefusalNaming(std::string_view key, std::string_view fallback, std::string_view value) {
  // Only the first "{0}" is replaced; a text without it comes back without the value.
  std::string text = LookupText(key);
  if (text.empty()) text = std::string(fallback);
  const std::size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, ShownValue(value));
  return text;
}

std::string ControlOrQuoteRefusal(std::string_view value) {
  return RefusalNaming("_Err_QuotedValue",
                       "The value {0} holds a control character or a double quote, which the "
                       "printer cannot take inside a command; nothing was sent.",
                       value);
}

}  // namespace

// An empty result means the value is accepted; otherwise it is the message to show.
std::string QuotedValueRefusal(std::string_view value) {
  return QuotableValue(value) ? std::string() : ControlOrQuoteRefusal(value);
}

std::string LineValueRefusal(std::string_view value) {
  // Double quotes are allowed here, unlike QuotedValueRefusal; only control bytes refuse.
  return HasControlByte(value) ? ControlOrQuoteRefusal(value) : std::string();
}

std::string ZplFieldRefusal(std::string_view value) {
  // Control bytes are checked first, so a value holding both kinds gets the control-character
  // message.
  if (HasControlByte(value)) return ControlOrQuoteRefusal(value);
  if (value.find_first_of("^~") == std::string_view::npos) return {};
  return RefusalNaming("_Err_ZplValue",
                       "The value {0} holds \"^\" or \"~\", which the printer reads as the start "
                       "of a command; nothing was sent.",
                       value);
}

std::string BuildDo(std::string_view key) { return Frame("do " + std::string(key)); }

std::string BuildDoArg(std::string_view key, std::string_view argument) {
  if (!QuotableValue(argument)) return {};
  return Frame("do " + std::string(key) + " " + Quoted(argument));
}

std::string BuildDoArgs(std::string_view key, std::string_view first, std::string_view second) {
  if (!QuotableFirstArgument(first) || !QuotableValue(second)) return {};
  // The first argument goes in as given, quoted key or bare word, and only the second is wrapped
  // in quotes.
  return Frame("do " + std::string(key) + " " + std::string(first) + " " + Quoted(second));
}

std::string BuildSetValue(std::string_view key, std::string_view value, bool lower) {
  if (!QuotableValue(value)) return {};
  // Lower-casing comes after the check, and the lowered text is what gets quoted.
  return Frame("setval " + std::string(key) + " " + Quoted(lower ? Lower(value) : std::string(value)));
}

std::string BuildGetValue(std::string_view key) { return Frame("getval " + std::string(key)); }

std::string BuildCls() { return std::string(kLabelStart); }
std::string BuildPrint() { return std::string(kLabelPrint); }

std::string BuildSetKeyText(std::uint8_t group, std::uint16_t code, std::string_view text, int n,
                            bool lower) {
  // An n outside 0..255 cannot fit the single count byte at 18, so the packet is refused as empty,
  // and a later Send reports -1.
  if (n < 0 || n > 255) return {};
  const std::string value = lower ? Lower(text) : std::string(text);
  // The packet is 19 bytes plus n, so the text is cut at that size or zero-padded up to it.
  return KeyPacket("setkey", "0000", value, 19 + static_cast<std::size_t>(n), group, code,
                   static_cast<std::uint8_t>(n));
}

std::string BuildSetKeyByte(std::uint8_t group, std::uint16_t code, std::uint8_t value) {
  std::string packet = KeyPacket("setkey", "00000", "", 20, group, code, 1);
  packet[19] = static_cast<char>(value);
  return packet;
}

std::string BuildSetKeyWord(std::uint8_t group, std::uint16_t code, int value) {
  std::string packet = KeyPacket("setkey", "000000", "", 21, group, code, 2);
  // Low byte first: 300 gives 0x2C at 19 and 0x01 at 20. A negative value gives a zero-truncated
  // quotient: -2 gives 0xFE and 0x00.
  packet[19] = static_cast<char>(value & 0xFF);
  packet[20] = static_cast<char>(static_cast<std::uint8_t>(value / 256));
  return packet;
}

std::string BuildSetKeyWordSigned(std::uint8_t group, std::uint16_t code, int value) {
  // Through int16 first, so -2 becomes 0xFFFE and is written as 0xFE, 0xFF.
  const auto word = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  std::string packet = KeyPacket("setkey", "000000", "", 21, group, code, 2);
  packet[19] = static_cast<char>(word & 0xFF);
  packet[20] = static_cast<char>(word >> 8);
  return packet;
}

std::string BuildGetKey(std::uint8_t group, std::uint16_t code, int replyLength) {
  // Refused like BuildSetKeyText when the length cannot fit the count byte.
  if (replyLength < 0 || replyLength > 255) return {};
  return KeyPacket("getkey", "0000", "", 19, group, code, static_cast<std::uint8_t>(replyLength));
}

std::string SelfTestEscCommand(bool m07Model) {
  // Six fixed bytes and then one selector byte: 1 for the m07 model, else 2.
  return std::string("\x1D\x28\x41\x02\x00\x00", 6) + static_cast<char>(m07Model ? 1 : 2);
}

std::string ModuleTestOtherCommand(bool printOtherCmdModel) {
  return printOtherCmdModel ? std::string("\x1B\x1B\x04", 3) : std::string("\x12\x56", 2);
}

std::string FactoryResetCommand(bool escM07Model) {
  return escM07Model ? std::string("\x1B\x1B\x20", 3) : std::string("\x1B\x21\x52", 3);
}

std::string DfuModeCommand(bool m14DfuModel) {
  return std::string(m14DfuModel ? kDfuModeM14 : kDfuModeText);
}

// Splits on spaces and keeps only tokens of exactly two hex digits; "1B 4 zz 0a" gives the two
// bytes 0x1B and 0x0A, and the other tokens are dropped silently.
std::string HexTextToBytes(std::string_view hexText) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string bytes;
  std::size_t i = 0;
  while (i < hexText.size()) {
    while (i < hexText.size() && hexText[i] == ' ') ++i;
    std::size_t end = i;
    while (end < hexText.size() && hexText[end] != ' ') ++end;
    const std::string_view pair = hexText.substr(i, end - i);
    if (pair.size() == 2 && digit(pair[0]) >= 0 && digit(pair[1]) >= 0) {
      bytes += static_cast<char>(digit(pair[0]) * 16 + digit(pair[1]));
    }
    i = end;
  }
  return bytes;
}

// ---- Senders ----------------------------------------------------------------------------------

int DoCommand(std::string_view key) {
  // Release runs whether or not the send succeeded; only a failed open skips it.
  if (!OpenCurrent()) return -1;
  const int result = Send(BuildDo(key));
  Release();
  return result;
}

int DoCommandFlag(std::string_view key, bool manage) {
  // With manage false, the caller does the OpenCurrent and Release, so several commands can go
  // between one pair.
  if (manage && !OpenCurrent()) return -1;
  const int result = Send(BuildDo(key));
  if (manage) Release();
  return result;
}

int DoCommandKeep(std::string_view key) {
  // Opens but leaves the Release to the caller.
  if (!OpenCurrent()) return -1;
  return Send(BuildDo(key));
}

int DoCommandArg(std::string_view key, std::string_view argument) {
  const std::string command = BuildDoArg(key, argument);
  if (command.empty()) return -1;  // refused before the port is touched
  // Like DoCommandKeep, no Release follows the send.
  if (!OpenCurrent()) return -1;
  return Send(command);
}

int DoCommandArgs(std::string_view key, std::string_view first, std::string_view second) {
  const std::string command = BuildDoArgs(key, first, second);
  if (command.empty()) return -1;
  if (!OpenCurrent()) return -1;
  return Send(command);
}

int SetValue(std::string_view key, std::string_view value) {
  // Calls neither OpenCurrent nor Release and writes through the port as the caller left it; a
  // refused value returns -1 unsent.
  return Send(BuildSetValue(key, value, false));
}

int SetValueLower(std::string_view key, std::string_view value) {
  return Send(BuildSetValue(key, value, true));
}

std::string GetValueWait(std::string_view key, int milliseconds) {
  // With an empty key nothing is sent; the call only waits and reads, picking up the answer to an
  // earlier request.
  if (!key.empty()) {
    DropLateReply();
    if (Send(BuildGetValue(key)) != 0) return {};
  }
  // The wait comes before the read so the printer has time to begin answering.
  Wait(milliseconds);
  std::uint8_t buffer[512] = {};
  int count = 0;
  const int result =
      ReadEofForFamily(buffer, 0, 512, 0, static_cast<std::uint8_t>(512 & 0xFF), &count);
  // No answer within the bounds: it may still come, and must not pass for the next one's.
  if (!key.empty() && (result != 0 || count <= 0)) MarkReplyOutstanding();
  if (result != 0) return {};
  // The count is clamped to the buffer before zero bytes are stripped.
  return NonZeroText(buffer, std::clamp(count, 0, 512));
}

std::string GetValue(std::string_view key) { return GetValueWait(key, 50); }

int GetValueBytes(std::string_view key, std::uint8_t* buffer, int length) {
  // Returns 0 when the port does not open. Returns -1 when the buffer is null, the length is
  // negative, or the send or the read fails. Otherwise returns the bytes read, clamped to length.
  if (!OpenCurrent()) return 0;
  int result = -1;
  if (buffer != nullptr && length >= 0 && Send(BuildGetValue(key)) == 0) {
    Wait(50);
    int count = 0;
    if (ReadEofForFamily(buffer, 0, length, 0, static_cast<std::uint8_t>(length & 0xFF), &count) ==
        0) {
      result = std::clamp(count, 0, length);
    }
  }
  Release();
  return result;
}

int SetKeyText(std::uint8_t group, std::uint16_t code, std::string_view text, int n, bool lower) {
  return Send(BuildSetKeyText(group, code, text, n, lower));
}

int SetKeyByte(std::uint8_t group, std::uint16_t code, std::uint8_t value) {
  return Send(BuildSetKeyByte(group, code, value));
}

int SetKeyWord(std::uint8_t group, std::uint16_t code, int value) {
  return Send(BuildSetKeyWord(group, code, value));
}

int SetKeyWordSigned(std::uint8_t group, std::uint16_t code, int value) {
  return Send(BuildSetKeyWordSigned(group, code, value));
}

namespace {

// A getkey answer has the length the packet asked for; fewer bytes read (none came, a part is
// late, or more than one read takes) leave the rest to arrive later.
void NoteKeyReply(int result, int count, int asked) {
  // With 4 bytes asked, reading 3 marks the reply outstanding, while reading 4 does not.
  if (result != 0 || count < asked) MarkReplyOutstanding();
}

}  // namespace

// An n the builder refuses makes Send fail, so an empty string returns before any read; at most
// 128 bytes are read, and zero bytes are dropped from the text.
std::string GetKeyText(std::uint8_t group, std::uint16_t code, int n) {
  DropLateReply();
  if (Send(BuildGetKey(group, code, n)) != 0) return {};
  Wait(50);
  std::uint8_t buffer[256] = {};
  int count = 0;
  const int result =
      ReadEofForFamily(buffer, 0, 128, 0, static_cast<std::uint8_t>(256 & 0xFF), &count);
  NoteKeyReply(result, count, n);
  if (result != 0) return {};
  return NonZeroText(buffer, std::clamp(count, 0, 128));
}

// Zero bytes are kept, unlike GetKeyText, and at most min(n, 128) bytes are read; nullopt means
// the send or the read failed.
std::optional<std::string> GetKeyReplyBytes(std::uint8_t group, std::uint16_t code, int n) {
  DropLateReply();
  if (Send(BuildGetKey(group, code, n)) != 0) return std::nullopt;
  Wait(50);
  std::uint8_t buffer[256] = {};
  int count = 0;
  const int maximum = std::min(n, 128);
  const int result =
      ReadEofForFamily(buffer, 0, maximum, 0, static_cast<std::uint8_t>(256 & 0xFF), &count);
  NoteKeyReply(result, count, n);
  if (result != 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(buffer), std::clamp(count, 0, maximum));
}

namespace {

// Writes a getkey packet for `length` bytes and reads them; the count or -1.
int ReadKeyBytes(std::uint8_t group, std::uint16_t code, std::uint8_t* bytes, int length) {
  DropLateReply();
  if (Send(BuildGetKey(group, code, length)) != 0) return -1;
  Wait(50);
  int count = 0;
  // The plain family read, asked for exactly the length the packet named.
  const int result = ReadForFamily(bytes, length, &count);
  NoteKeyReply(result, count, length);
  if (result != 0) return -1;
  return std::clamp(count, 0, length);
}

}  // namespace

int GetKeyByteFlag(std::uint8_t group, std::uint16_t code, std::uint8_t* value, bool manage) {
  if (manage && !OpenCurrent()) return 0;
  std::uint8_t byte = 0;
  const int count = ReadKeyBytes(group, code, &byte, 1);
  // The value is written only when exactly one byte came; the count is returned either way, and it
  // is 0 when the port did not open.
  if (count == 1 && value) *value = byte;
  if (manage) Release();
  return count;
}

int GetKeyByte(std::uint8_t group, std::uint16_t code, std::uint8_t* value) {
  return GetKeyByteFlag(group, code, value, true);
}

int GetKeyWord(std::uint8_t group, std::uint16_t code, std::uint16_t* value) {
  if (!OpenCurrent()) return 0;
  std::uint8_t bytes[2] = {};
  const int count = ReadKeyBytes(group, code, bytes, 2);
  // Low byte first: the bytes 0x2C, 0x01 give 300.
  if (count == 2 && value) *value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  Release();
  return count;
}

int DoKey(std::string_view key) { return DoCommand(key); }

// The hex text is converted at each call; tokens that are not two hex digits are dropped, and an
// empty result makes Send return -1.
int SendFrontLearn() { return Send(HexTextToBytes(kFrontLearnHex)); }

std::uint8_t CurrentSetkeyGroup() { return Module().SetkeyGroupByte; }

}  // namespace tarq
