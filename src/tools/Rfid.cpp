/*
 * Runs each RFID action as one port exchange. An RfidExchange holds the printer session for the
 * action's lifetime and drains pending bytes at both ends. The read and write actions send the
 * rfid_print do command, the per-model preface, the rfid_wr value and the per-model trailer, then
 * read the reply. Model groups, looked up by the selected base name, decide which preface and
 * trailer a model gets. Replies come from bounded reads, taken once or polled within a time
 * budget, and become an RfidOutcome naming the box's language text. Power and RSSI writes check
 * the typed value before any port is opened.
 */
#include "tools/Rfid.h"

#include <cctype>
#include <chrono>
#include <cstdint>

#include "core/FunctionDispatch.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/PrinterSession.h"

namespace tarq {

namespace {

// Each drain is a single read of this size, so when more than 512 bytes are pending, the rest stay
// unread.
constexpr int kDrainBytes = 512;

std::string Upper(std::string_view text) {
  std::string out(text);
  // The unsigned char cast keeps std::toupper defined for bytes above 0x7F.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool InGroup(std::string_view group) {
  // Groups are always matched against the selected printer's base name, not its listed name.
  return ModelListSource::Program().InGroup(group, Module().PrinterBasName);
}

std::string WithValue(std::string text, std::string_view value) {
  // Only the first "%s" is replaced, so WriteLevel calls this twice to fill a two-value text:
  // first with 0, then with the maximum.
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

RfidOutcome Box(std::string_view key, bool error) {
  // The data stays empty here; RfidRead and RfidWriteVerify fill it in afterwards.
  return {std::string(key), LookupText(key), error, {}};
}

// One bounded read of up to 512 bytes on the session's library (the current family's).
std::string ReadOnce(int maximum = kDrainBytes) {
  std::string buffer(static_cast<std::size_t>(maximum), '\0');
  int count = 0;
  // A failed read and a read of zero bytes both give an empty string, so callers treat an error
  // the same as silence.
  if (ReadForFamily(reinterpret_cast<std::uint8_t*>(buffer.data()), maximum, &count) != kResultOk ||
      count <= 0) {
    return {};
  }
  // The clamp stops a reported count above the buffer size from keeping bytes that were never
  // read.
  buffer.resize(static_cast<std::size_t>(count > maximum ? maximum : count));
  return buffer;
}

// Reads until something comes or the time is up: the waits between reads and the reads' own
// time both count, so a printer that never answers ends the poll after about budgetMs.
std::string Poll(int budgetMs) {
  int spent = 0;
  while (true) {
    const auto start = std::chrono::steady_clock::now();
    std::string reply = ReadOnce();
    if (!reply.empty()) return reply;
    // The read's own duration counts too, so a read that blocks for its full bound still uses up
    // the budget. When reads return at once, a 5000 ms budget allows about 100 reads, 50 ms apart.
    spent += static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    if (spent >= budgetMs) return {};
    Wait(50);
    spent += 50;
  }
}

// The port held for one action: opened and drained at the start, drained and closed at the end.
class RfidExchange {
 public:
  RfidExchange() {
    // Clears bytes left over from an earlier exchange, so the first reply read belongs to this
    // action.
    if (session_.IsOpen()) ReadOnce();
  }
  ~RfidExchange() {
    // The destructor body runs before session_ is destroyed, so this last drain reads while the
    // port is still held.
    if (session_.IsOpen()) ReadOnce();
  }
  bool Open() const { return session_.IsOpen(); }
  // The key is empty, so the box text is the port layer's own failure text, and it is always an
  // error box.
  RfidOutcome OpenFailure() const { return {{}, session_.Failure().text, true, {}}; }
  bool Send(std::string_view bytes) { return session_.Request(bytes) == kResultOk; }
  bool SetWr(std::string_view value) { return Send(BuildSetValue(QuoteKey("rfid_wr"), value, false)); }
  // The command written before the tag command.
  bool Preface() {
    // Models in this group get no preface, and the step counts as sent.
    if (InGroup("RfidNoPrefaceModels")) return true;
    // Models in the print-preface group get PRINT first; every other model gets CLS.
    return Send(InGroup("RfidPrintPrefaceModels") ? BuildPrint() : BuildCls());
  }
  // The page written after it.
  bool Trailer() {
    // A model in both groups gets the CPCL page header and then PRINT. A model in neither group
    // sends nothing, and the step still succeeds.
    if (InGroup("RfidCpclPageModels") && !Send("! 0 200 200 240 1\r\n")) return false;
    if (InGroup("RfidPrintAfterModels") && !Send(BuildPrint())) return false;
    return true;
  }

 private:
  PrinterSession session_;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  // This match is case-sensitive, unlike the six-byte comparisons, which upper-case first.
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string NonZero(std::string_view reply) {
  std::string out;
  for (char c : reply) {
    if (c != '\0') out += c;
  }
  return out;
}

RfidOutcome WriteLevel(std::string_view key, std::string_view value, int maximum,
                       std::string_view rangeKey) {
  const std::string_view trimmed = TrimBlanks(value);
  // RfidLevel trims the value itself, and the trimmed view is what gets sent, so " 20 " goes out
  // as "20".
  if (!RfidLevel(value, maximum)) {
    std::string text = WithValue(LookupText(rangeKey), "0");
    text = WithValue(text, std::to_string(maximum));
    // A value out of range gives an information box, not an error box, and no port is opened.
    return {std::string(rangeKey), text, false, {}};
  }
  RfidExchange exchange;
  if (!exchange.Open()) return exchange.OpenFailure();
  if (!exchange.Send(BuildSetValue(QuoteKey(key), trimmed, false))) return Box("Lang00010008", true);
  // A short pause, then one read of the acknowledgement with no polling, so a late "OK" counts as
  // not accepted.
  Wait(50);
  const std::string reply = ReadOnce();
  // NULs are dropped and case is ignored, so "ok\0" matches. Both results are information boxes;
  // only a failed send gives an error box.
  return Box(Upper(NonZero(reply)) == "OK" ? "Lang00010005" : "Lang00010009", false);
}

}  // namespace

std::optional<int> RfidLevel(std::string_view value, int maximum) {
  const std::string_view trimmed = TrimBlanks(value);
  // At most three digits keeps std::stoi far from overflow. No sign is accepted, so negatives are
  // refused, and "007" reads as 7.
  if (trimmed.empty() || trimmed.size() > 3) return std::nullopt;
  for (char c : trimmed) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const int level = std::stoi(std::string(trimmed));
  if (level > maximum) return std::nullopt;
  return level;
}

std::optional<int> RfidReadLength(std::string_view text) {
  const std::string_view trimmed = TrimBlanks(text);
  // Two digits at most, then the range 1 to 12, so "0" and "13" are both refused.
  if (trimmed.empty() || trimmed.size() > 2) return std::nullopt;
  for (char c : trimmed) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const int length = std::stoi(std::string(trimmed));
  if (length < 1 || length > kRfidMaxReadLength) return std::nullopt;
  return length;
}

std::string RfidByteCountText(std::string_view data) {
  // Counts two characters per byte, so "ABCD" puts 2 into Lang00010007. An odd count gives no text
  // at all.
  if (data.size() % 2 != 0) return {};
  return WithValue(LookupText("Lang00010007"), std::to_string(data.size() / 2));
}

std::string RfidFilterData(std::string_view typed) {
  std::string out;
  for (char c : typed) {
    // The limit counts only kept characters, so dropped blanks or punctuation do not use it up.
    if (out.size() >= static_cast<std::size_t>(kRfidMaxDataChars)) break;
    if (std::isalnum(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

bool RfidIsReadFailure(std::string_view reply) {
  // "error" must match exactly, case included. The NG form must be exactly three bytes ending in
  // NUL.
  if (reply == "error") return true;
  return reply.size() == 3 && Upper(reply.substr(0, 2)) == "NG" && reply[2] == '\0';
}

RfidWriteReply RfidClassifyWriteReply(std::string_view reply) {
  // A six-byte reply must be the doubled acknowledgement, compared case-insensitively with its
  // NULs.
  if (reply.size() == 6) {
    const std::string up = Upper(reply);
    if (up == std::string("OK\0OK\0", 6)) return RfidWriteReply::Ok;
    if (up == std::string("NG\0NG\0", 6)) return RfidWriteReply::Refused;
  }
  // Replies of two to five bytes are matched by prefix: "ok" only in lower case and "NG" only in
  // upper case. Everything else, the empty reply included, is Unknown.
  if (reply.size() >= 2 && reply.size() <= 5) {
    if (StartsWith(reply, "ok")) return RfidWriteReply::Ok;
    if (StartsWith(reply, "NG")) return RfidWriteReply::Refused;
  }
  return RfidWriteReply::Unknown;
}

RfidOutcome RfidRead(int length) {
  RfidExchange exchange;
  if (!exchange.Open()) return exchange.OpenFailure();
  if (!exchange.Send(BuildDo(QuoteKey("rfid_print"))) || !exchange.Preface() ||
      !exchange.SetWr("r,h,2,1," + std::to_string(length))) {
    return Box("Lang00010002", true);
  }
  if (!exchange.Trailer()) return Box("Lang00010004", true);
  // One second for the tag read before polling starts, then up to five seconds for the reply.
  Wait(1000);
  const std::string reply = Poll(5000);
  if (reply.empty() || RfidIsReadFailure(reply)) return Box("Lang00010002", true);
  RfidOutcome outcome = Box("Lang00010003", false);
  // The reply is returned as it came, NUL bytes kept.
  outcome.data = reply;
  return outcome;
}

RfidOutcome RfidWrite(std::string_view data) {
  RfidExchange exchange;
  if (!exchange.Open()) return exchange.OpenFailure();
  if (!exchange.Send(BuildDo(QuoteKey("rfid_print"))) || !exchange.Preface() ||
      !exchange.SetWr("w,h,2,1," + std::string(data)) || !exchange.Trailer()) {
    return Box("Lang00010004", true);
  }
  // Three seconds for the write, then one read of up to six bytes, which is enough for "OK\0OK\0".
  Wait(3000);
  const std::string reply = ReadOnce(6);
  switch (RfidClassifyWriteReply(reply)) {
    case RfidWriteReply::Ok:
      return Box("Lang00010005", false);
    case RfidWriteReply::Refused:
      return Box("Lang00010004", false);
    case RfidWriteReply::Unknown:
      break;
  }
  // An Unknown reply, including no reply at all, gives Lang00010006 as an information box.
  return Box("Lang00010006", false);
}

RfidOutcome RfidWriteVerify(std::string_view data, int length) {
  RfidExchange exchange;
  if (!exchange.Open()) return exchange.OpenFailure();
  if (!exchange.Send(BuildDo(QuoteKey("rfid_print"))) || !exchange.Preface()) {
    return Box("Lang00010004", true);
  }
  bool sent = true;
  // Models in this group take the write and the read-back as two separate rfid_wr values. Other
  // models take one combined value carrying both the length and the data.
  if (InGroup("RfidSeparateWriteModels")) {
    sent = exchange.SetWr("w,h,2,1," + std::string(data)) &&
           exchange.SetWr("r,h,2,1," + std::to_string(length));
  } else {
    sent = exchange.SetWr("s,h,2,1," + std::to_string(length) + "," + std::string(data));
  }
  if (!sent) return Box("Lang00010004", true);
  // Here the wait comes before the trailer, whereas RfidWrite sends the trailer first and then
  // waits.
  Wait(3000);
  if (!exchange.Trailer()) return Box("Lang00010004", true);
  std::string reply = Poll(6000);
  // A printer acknowledges the write before it reads the tag back: "ok\0ok\0" ("NG\0NG\0" when
  // it refused). The acknowledgement is no tag data: it is taken off, and the read-back is
  // what follows it (polled for again when it had not come with it).
  const std::string acknowledgement = Upper(reply.substr(0, 6));
  // A reply under six bytes gives a shorter substring, which then matches neither acknowledgement.
  if (acknowledgement == std::string("NG\0NG\0", 6)) return Box("Lang00010004", false);
  if (acknowledgement == std::string("OK\0OK\0", 6)) {
    reply.erase(0, 6);
    // The read-back may come in a later read, so a second six-second poll waits for it.
    if (reply.empty()) reply = Poll(6000);
  }
  if (reply == "error" || (reply.size() == 3 && reply.substr(0, 2) == "NG" && reply[2] == '\0')) {
    return Box("Lang00010004", false);
  }
  RfidOutcome outcome;
  if (!reply.empty()) {
    // NULs are dropped and case is ignored on both sides, so "abcd\0" read back matches a typed
    // "ABCD".
    const std::string read = NonZero(reply);
    if (Upper(read) == Upper(data)) outcome = Box("Lang00010005", false);
    else outcome = Box("Lang00010006", false);
    outcome.data = read;
    return outcome;
  }
  // Nothing was read back after the acknowledgement, so the write is reported as not confirmed.
  return Box("Lang00010006", false);
}

RfidOutcome RfidCalibrate() {
  RfidExchange exchange;
  if (!exchange.Open()) return exchange.OpenFailure();
  // No reply is read: once the calibrate command is sent, the action reports Lang00010010.
  if (!exchange.Send(BuildDo(QuoteKey("rfid_calibrate")))) return Box("Lang00010008", true);
  return Box("Lang00010010", false);
}

RfidParameters RfidReadParameters(bool versionModel) {
  RfidParameters parameters;
  RfidExchange exchange;
  if (!exchange.Open()) {
    parameters.failure = exchange.OpenFailure().text;
    return parameters;
  }
  // From here the parameters count as opened, whatever the three reads give.
  parameters.opened = true;
  parameters.power = GetValueWait(QuoteKey("rfid_power_level"), 200);
  parameters.rssi = GetValueWait(QuoteKey("rfid_rssi_level"), 200);
  // For other models the version stays empty.
  if (versionModel) parameters.version = GetValueWait(QuoteKey("rfid_version"), 200);
  return parameters;
}

RfidOutcome RfidWritePower(std::string_view value) {
  return WriteLevel("rfid_power_level", value, kRfidMaxPower, "Lang00010011");
}

RfidOutcome RfidWriteRssi(std::string_view value) {
  return WriteLevel("rfid_rssi_level", value, kRfidMaxRssi, "Lang00010012");
}

bool RfidIsVersionModel() { return InGroup("RfidVersionModels"); }

}  // namespace tarq
