// The command vocabulary and the builders and senders of every request sent to a printer:
// key-value text commands (getval / setval / do), numeric key packets (getkey / setkey) and the
// fixed commands of the printers' own languages. Byte strings are std::string (single-byte
// text; no code page conversion).
//
// Senders write through the port layer (WriteForFamily, which records the last error code).
// Which of them open and release the port is part of each one's contract (see below).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarq {

// ---- Framing ----------------------------------------------------------------------------------
inline constexpr std::string_view kCommandPrefix{"\x1B\x1C& V1 ", 7};  // 1B 1C 26 20 56 31 20
inline constexpr std::string_view kCommandTerminator = "\r\n";

// ---- Key vocabulary ---------------------------------------------------------------------------
inline constexpr std::size_t kKeyVocabularySize = 163;
// The keys, each inside its double quotes, in table order (spelling as the printers expect it,
// "configguration_page" and "letf_position" included).
const std::array<std::string_view, kKeyVocabularySize>& KeyVocabulary();
// The quoted key for a bare name that is in the vocabulary or among the further keys below;
// empty when the name is unknown.
std::string Key(std::string_view bareName);
// "\"" + name + "\"".
std::string QuoteKey(std::string_view bareName);

// Further keys: used with do, and viet_mode with set value "2".
inline constexpr std::string_view kKeySaveParamZone = "\"save_param_zone\"";
inline constexpr std::string_view kKeyUnlockPara = "\"unlock_para\"";
inline constexpr std::string_view kKeyOta = "\"ota\"";
inline constexpr std::string_view kKeyScanTrigger = "\"scan_trigger\"";
inline constexpr std::string_view kKeyVietMode = "\"viet_mode\"";
inline constexpr std::string_view kVietModeValue = "2";

// ---- Values inside a command ------------------------------------------------------------------
// The one rule for a value that goes between double quotes in a command (a setval value, a do
// argument, a name or a text inside a printer-language command): no control byte (00-1F, 7F)
// and no double quote. No printer language here has an escape for them: such a byte would end
// the value or the command, and what follows would be read as commands of its own.
bool QuotableValue(std::string_view value);
// A control byte (00-1F, 7F): never sendable inside a value, quoted or not.
bool HasControlByte(std::string_view value);
// The value for a message: printable bytes as they are, the others as \r, \n, \t or \xNN,
// inside double quotes.
std::string ShownValue(std::string_view value);
// Empty when the value is quotable; otherwise the language text "_Err_QuotedValue" naming the
// value (an English text when the language file has none).
std::string QuotedValueRefusal(std::string_view value);
// A value that runs to the end of its line (a CPCL TEXT line, a ZPL field): no control byte.
// Empty when it passes; else the same text as QuotedValueRefusal.
std::string LineValueRefusal(std::string_view value);
// A value inside a ZPL field (after "^FD", a font name after "^A@"): a line value without "^"
// or "~", which start ZPL commands. Empty when it passes; else LineValueRefusal's text or
// "_Err_ZplValue" naming the value.
std::string ZplFieldRefusal(std::string_view value);

// ---- Key-value builders (text only, nothing sent); key is the quoted key ------------------------
// A builder whose value (argument) breaks the rule above builds nothing: it returns an empty
// text, which every sender refuses to write. The first argument of BuildDoArgs is a quoted key
// or a bare word: it passes when it is quotable once its enclosing quotes are taken off.
std::string BuildDo(std::string_view key);
std::string BuildDoArg(std::string_view key, std::string_view argument);
std::string BuildDoArgs(std::string_view key, std::string_view first, std::string_view second);
std::string BuildSetValue(std::string_view key, std::string_view value, bool lower);
std::string BuildGetValue(std::string_view key);
std::string BuildCls();    // "CLS\r\n"
std::string BuildPrint();  // "PRINT\r\n"

// ---- Numeric key packets ----------------------------------------------------------------------
// setkey: prefix, "setkey", CR LF, group, code (16-bit LE), n, n value bytes (19 + n bytes).
// getkey: the same without value bytes, byte 18 the expected reply length (19 bytes).
// Text values are padded with zero bytes or cut to n; lower converts to lower case first.
// Each returns an empty string when n is outside 0..255.
std::string BuildSetKeyText(std::uint8_t group, std::uint16_t code, std::string_view text, int n,
                            bool lower);
std::string BuildSetKeyByte(std::uint8_t group, std::uint16_t code, std::uint8_t value);
// Low byte, then the value divided by 256 truncated toward zero (−2 → FE 00).
std::string BuildSetKeyWord(std::uint8_t group, std::uint16_t code, int value);
// 16-bit two's complement, low byte first (−2 → FE FF).
std::string BuildSetKeyWordSigned(std::uint8_t group, std::uint16_t code, int value);
std::string BuildGetKey(std::uint8_t group, std::uint16_t code, int replyLength);

// ---- Fixed commands ---------------------------------------------------------------------------
inline constexpr std::string_view kBlockReadTspl{"ZZZCR\n", 6};        // 5A 5A 5A 43 52 0A
inline constexpr std::string_view kBlockReadOther{"\x12\x62", 2};
inline constexpr std::string_view kBlockWriteTspl{"ZZZCW ", 6};        // 5A 5A 5A 43 57 20
inline constexpr std::string_view kBlockWriteOther{"\x12\x63", 2};
inline constexpr std::string_view kProtocolQuery{"\x1B\x1B\x08", 3};
inline constexpr std::string_view kFirmwareVersionQuery = "ZZZGETVERSION\r\n";
inline constexpr std::string_view kMileageQuery = "ZZZGETJOURNEY\r\n";
inline constexpr std::string_view kSelfTestTspl = "SELFTEST\r\n";
inline constexpr std::string_view kLabelLearn = "ZZZLEARN\r\n";
inline constexpr std::string_view kFrontLearnHex = "5A 5A 5A 46 52 4F 4E 54 0d 0a";
inline constexpr std::string_view kModuleTestTspl = "ZZZDENSITYTST\r\n";
inline constexpr std::string_view kDfuModeText = "ZZZDFUMODE\r\n";
inline constexpr std::string_view kDfuModeM14{"\x1D\x75\x55\xAA", 4};
inline constexpr std::string_view kLabelStart = "CLS\r\n";
inline constexpr std::string_view kLabelPrint = "PRINT\r\n";
inline constexpr std::string_view kLabelPrintOne = "PRINT 1\r\n";
inline constexpr std::string_view kTestPrintLeadIn{"\x1B\x53", 2};

// ESC self-test: 1D 28 41 02 00 00 d (d = 1 for M07 parameter-form models, else 2).
std::string SelfTestEscCommand(bool m07Model);
// Module test of families other than TSPL: 1B 1B 04 for ModelPrintOtherCMD models, else 12 56.
std::string ModuleTestOtherCommand(bool printOtherCmdModel);
// Factory reset without key-value commands: 1B 1B 20 for ESC-family M07 models, else 1B 21 52.
std::string FactoryResetCommand(bool escM07Model);
// Enter firmware mode: 1D 75 55 AA for M14_DfuMode models, else "ZZZDFUMODE\r\n".
std::string DfuModeCommand(bool m14DfuModel);
// "5A 5A 0d" → the bytes; pairs of hex digits separated by blanks. Invalid pairs are skipped.
std::string HexTextToBytes(std::string_view hexText);

// ---- Senders (0 = sent, -1 = not sent, unless noted) --------------------------------------------
// Opens with OpenCurrent, writes, releases. A failed open returns -1 (after OpenCurrent's box).
int DoCommand(std::string_view key);
// Opens and releases only when manage is set; a failed open returns -1.
int DoCommandFlag(std::string_view key, bool manage);
// Opens with OpenCurrent and keeps the port open.
int DoCommandKeep(std::string_view key);
int DoCommandArg(std::string_view key, std::string_view argument);
int DoCommandArgs(std::string_view key, std::string_view first, std::string_view second);
// Write only (the port is open already).
int SetValue(std::string_view key, std::string_view value);
int SetValueLower(std::string_view key, std::string_view value);
// Write (nothing for an empty key), wait 50 ms (or the given wait), read once into 512 bytes;
// the reply's non-zero bytes as text; empty on any failure. No open.
// The getval and getkey senders drop a late answer to an earlier request before they write
// (DropLateReply of the port layer), and mark their own answer outstanding when it did not come
// whole, so a slow printer's answer is never read as the answer to the next key.
std::string GetValue(std::string_view key);
std::string GetValueWait(std::string_view key, int milliseconds);
// Opens, writes, waits 50 ms, reads up to length bytes, releases. 0 when the open failed,
// -1 on a failed write or read, else the count.
int GetValueBytes(std::string_view key, std::uint8_t* buffer, int length);

// Numeric key senders: write only; 0 = sent, -1 = write failed (or n outside 0..255).
int SetKeyText(std::uint8_t group, std::uint16_t code, std::string_view text, int n, bool lower);
int SetKeyByte(std::uint8_t group, std::uint16_t code, std::uint8_t value);
int SetKeyWord(std::uint8_t group, std::uint16_t code, int value);
int SetKeyWordSigned(std::uint8_t group, std::uint16_t code, int value);
// Write, wait 50 ms, read up to 128 bytes; the non-zero bytes as text; empty on failure. No open.
std::string GetKeyText(std::uint8_t group, std::uint16_t code, int n);
// GetKeyText's exchange returning the raw reply bytes (up to min(n, 128)); nullopt when the write
// or the read failed. No open. For diagnostics (tarq-cli getkey).
std::optional<std::string> GetKeyReplyBytes(std::uint8_t group, std::uint16_t code, int n);
// Open (0 returned when it fails), write, wait 50 ms, read 1 (2) bytes, release. The count, or
// -1 on a failed write or read. The word is little-endian and set only when both bytes came.
int GetKeyByte(std::uint8_t group, std::uint16_t code, std::uint8_t* value);
int GetKeyWord(std::uint8_t group, std::uint16_t code, std::uint16_t* value);
// GetKeyByte that opens and releases only when manage is set.
int GetKeyByteFlag(std::uint8_t group, std::uint16_t code, std::uint8_t* value, bool manage);
// As DoCommand.
int DoKey(std::string_view key);
// Writes the front-sensor learn bytes (from their stored hexadecimal text). No open.
int SendFrontLearn();

// The group byte of the numbered keys that follow the factory mode (Module().SetkeyGroupByte).
std::uint8_t CurrentSetkeyGroup();

}  // namespace tarq
