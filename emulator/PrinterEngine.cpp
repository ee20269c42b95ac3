// The printer's answers and state (the handling half of PrinterEngine).
#include "emulator/PrinterEngine.h"

#include "emulator/KeyVocabulary.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace tarq::emu {

namespace {

// Upper bound on the declared length of one update package section; HandlePackageHeader answers
// status 4 for anything larger. 16 * 1024 * 1024 is 16,777,216 bytes.
constexpr uint32_t kMaxPackageSection = 16 * 1024 * 1024;

Reply Text(const std::string& text) { return Reply{text}; }

// Accepts 3 to 34 characters that start with "R_" or "E_" and contain no space or double quote.
// For example, "E_logo.bmp" passes and "R_" alone fails on length. The first letter later selects
// the memory: UsedCapacity matches files by it, and TotalCapacity treats 'R' as RAM and any other
// letter as flash.
bool IsStoredName(const std::string& name) {
  if (name.size() < 3 || name.size() > 34) return false;
  if (name.compare(0, 2, "R_") != 0 && name.compare(0, 2, "E_") != 0) return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '"'; });
}

// Succeeds only when the whole string is a decimal number that fits in 32 bits. "12x" fails
// because parsing stops before the end, and an overflowing number fails through the error code. On
// failure from_chars leaves out unchanged, so callers keep whatever default they preset.
bool ParseUint(const std::string& text, uint32_t& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size() && !text.empty();
}

// ASCII upper-casing; the cast to unsigned char keeps bytes above 0x7F from reaching toupper as
// negative values.
std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// FactoryReset runs first so the values, keys, block, tag and status bytes exist. Each stored file
// named by the profile is then created as 1024 zero bytes, with its kind taken from its extension.
// dirty_ is cleared last, undoing the flag FactoryReset sets, so a freshly built engine does not
// count as changed.
PrinterEngine::PrinterEngine(const ModelProfile& profile, EngineTiming timing)
    : profile_(profile), timing_(timing) {
  FactoryReset();
  for (const auto& name : profile_.storedFiles) {
    files_[name] = Bytes(1024, '\0');
    fileKinds_[name] = KindOfFile(name);
  }
  journey_ = profile_.journey;
  firmware_.clear();
  dirty_ = false;
}

// Case-insensitive suffix match: "E_simsun.ttf" upper-cases to "E_SIMSUN.TTF" and ends in ".TTF",
// so it is a font. Any name without one of the four font suffixes is reported as a bitmap.
std::string PrinterEngine::KindOfFile(const std::string& storedName) {
  std::string upper = Upper(storedName);
  for (const char* font : {".TTF", ".PRTF", ".TTC", ".FNT"})
    if (upper.size() > 4 && upper.rfind(font) == upper.size() - std::string_view(font).size()) return "fonts";
  return "bitmaps";
}

// Rebuilds settings from the profile. The parameter block is created only for block-style models
// and is left empty otherwise. Entries in profile_.values are applied after the fixed fields, so
// they override them, for example a profile value for "dpi". Stored files, user fonts, journey_
// and firmware_ are left untouched.
void PrinterEngine::FactoryReset() {
  block_ = profile_.style == SettingsStyle::Block ? PowerOnBlock(profile_) : Bytes();
  values_.clear();
  values_["ppl"] = profile_.ppl;
  values_["version"] = profile_.versionText;
  if (!profile_.printerVersion.empty()) values_["printer_version"] = profile_.printerVersion;
  values_["dpi"] = std::to_string(profile_.dpi);
  if (!profile_.productionDate.empty()) values_["factory_produce_time"] = profile_.productionDate;
  if (!profile_.updateMethod.empty()) values_["update_method"] = profile_.updateMethod;
  if (!profile_.minSpeed.empty()) values_["min_speed"] = profile_.minSpeed;
  if (!profile_.maxSpeed.empty()) values_["max_speed"] = profile_.maxSpeed;
  values_["mileage"] = std::to_string(profile_.mileage);
  if (profile_.rfid) {
    values_["rfid_power_level"] = "100";
    values_["rfid_rssi_level"] = "60";
    values_["rfid_version"] = profile_.rfidVersion;
  }
  for (const auto& [k, v] : profile_.values) values_[k] = v;
  keys_.clear();
  for (const auto& k : profile_.keys) keys_[k.code] = k.value;
  rfidTag_ = profile_.rfidTag;
  status17_ = profile_.statusByte17;
  status18_ = profile_.statusByte18;
  dirty_ = true;
}

std::optional<std::string> PrinterEngine::Value(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<Bytes> PrinterEngine::KeyValue(int code) const {
  auto it = keys_.find(code);
  if (it == keys_.end()) return std::nullopt;
  return it->second;
}

// Bytes only accumulate here; Next consumes them one command at a time.
void PrinterEngine::Append(std::string_view bytes) { input_.append(bytes); }

// Produces at most one exchange per call. With nothing buffered, only the update-package timers
// can produce an exchange. Otherwise the parser either asks for more bytes, reports how many bytes
// to skip, or yields a command that Handle answers. Whatever length the parser reports is removed
// from the front of the buffer.
std::optional<Exchange> PrinterEngine::Next(int idleMs) {
  if (input_.empty()) {
    // The package ends only when at least one section was announced, every announced byte has
    // arrived and the line has been idle long enough. This test comes before the abandon test, so
    // a complete package is accepted even when both idle limits have passed.
    if (packageMode_ && packageRemaining_ == 0 && packageSections_ > 0 && idleMs >= timing_.packageEndAfterMs) {
      // The package is complete: the printer reports its final status.
      packageMode_ = false;
      firmwareMode_ = false;
      Exchange e;
      e.command.kind = "package-end";
      // The values carry the section count and the byte total, which includes the 76 counted for
      // each header.
      e.command.values = {std::to_string(packageSections_), std::to_string(packageBytes_)};
      e.reply = Reply{Bytes(1, '\0'), -1, 0, 1};
      e.note = "update package accepted";
      packageSections_ = 0;
      packageBytes_ = 0;
      return e;
    }
    if (packageMode_ && idleMs >= timing_.packageAbandonAfterMs) {
      packageMode_ = false;
      packageRemaining_ = 0;
      packageSections_ = 0;
      Exchange e;
      e.command.kind = "package-abandoned";
      e.note = "update package stopped midway";
      return e;
    }
    return std::nullopt;
  }
  Parsed p = Parse(input_);
  if (p.status == ParseStatus::NeedMore) {
    if (idleMs < timing_.truncateAfterMs) return std::nullopt;
    // Given up: the rest never came.
    bool text = std::all_of(input_.begin(), input_.end(), [](char ch) {
      unsigned char c = static_cast<unsigned char>(ch);
      return (c >= 0x20 && c != 0x7F && c < 0x80) || c == '\t' || c == '\r';
    });
    Exchange e;
    e.command.raw = input_;
    if (text) {
      e.command.kind = "print";
      std::string line = input_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The key is the text up to the first space or comma, or the whole line if there is neither;
      // "PRINT 1,1" gives "PRINT". This exchange is returned without going through Handle, so it
      // does not advance journey_.
      e.command.key = line.substr(0, line.find_first_of(" ,"));
      e.command.values = {line};
      e.note = "text without line end";
    } else {
      e.command.kind = "skipped";
      e.note = "truncated command";
    }
    input_.clear();
    return e;
  }
  Command c = std::move(p.command);
  // The raw bytes are copied before they are erased from the buffer.
  c.raw = input_.substr(0, p.length);
  input_.erase(0, p.length);
  if (p.status == ParseStatus::Skip) {
    Exchange e;
    c.kind = "skipped";
    e.command = std::move(c);
    e.note = p.note;
    return e;
  }
  Exchange e = Handle(std::move(c));
  if (e.note.empty()) e.note = p.note;
  return e;
}

// A restart time of zero means no restart, a negative time means the printer never comes back, and
// a positive time is the restart delay in milliseconds.
std::string PrinterEngine::RestartNote() const {
  if (timing_.updateRestartMs == 0) return "in update mode, waiting for firmware packets";
  if (timing_.updateRestartMs < 0) return "restarting into update mode; it never comes back";
  return "restarting into update mode for " + std::to_string(timing_.updateRestartMs) +
         " ms, then waiting for firmware packets";
}

void PrinterEngine::PackageRefused() {
  packageMode_ = false;
  firmwareMode_ = false;
  packageRemaining_ = 0;
  packageSections_ = 0;
  packageBytes_ = 0;
}

// Leftover bytes are reported as skipped and dropped only outside package mode. In package mode
// they stay buffered for the next connection. An active download and RFID arming never survive a
// close. Returns nothing when no bytes were left over.
std::optional<Exchange> PrinterEngine::ConnectionClosed() {
  // The update mode outlives the connection: the utility sends do "dfu" on one connection and
  // the package on the next.
  std::optional<Exchange> left;
  if (!input_.empty() && !packageMode_) {
    Exchange e;
    e.command.kind = "skipped";
    e.command.raw = input_;
    e.note = "connection closed inside a command";
    left = e;
  }
  if (!packageMode_) input_.clear();
  download_ = Download{};
  rfidArmed_ = false;
  return left;
}

// Dispatches on the parsed kind. Simple kinds are answered inline, and the others are handed to
// their own handlers, which build the whole exchange. A kind with no branch gets an exchange with
// no reply and no note.
Exchange PrinterEngine::Handle(Command c) {
  const std::string& kind = c.kind;
  Exchange e;
  // Any command other than a download packet or print text cancels a running download. A getval
  // sent between packets therefore makes the following packets fail with status 3.
  if (kind != "download-packet" && kind != "print" && download_.active) download_.active = false;
  if (kind == "protocol-query") {
    e.reply = Reply{Bytes(1, static_cast<char>(profile_.family))};
  } else if (kind == "block-read") {
    if (block_.size() == 256) {
      Bytes out = block_;
      // The checksum is sealed into a copy, so the stored block itself is not changed by reading.
      SealBlock(out);
      e.reply = Reply{out, 254};
    } else {
      e.note = "this model keeps no parameter block";
    }
  } else if (kind == "block-write") {
    // The block is the last 256 bytes of the raw command. The checks run in order: the model must
    // keep a block, the marker must be 'x', and the checksum must match. Nothing is stored unless
    // all three pass.
    Bytes block = c.raw.substr(c.raw.size() - 256);
    if (block_.size() != 256) {
      e.note = "refused: this model keeps no parameter block";
    } else if (block[0] != 'x') {
      e.note = "refused: marker is not x";
    } else if (!BlockIsValid(block)) {
      e.note = "refused: block checksum does not match";
    } else {
      block_ = block;
      dirty_ = true;
      e.note = "stored";
    }
  } else if (kind == "version") {
    e.reply = Reply{profile_.versionBytes};
  } else if (kind == "mileage") {
    Bytes out(4, '\0');
    // journey_ is sent most significant byte first: 300 becomes 00 00 01 2C.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((journey_ >> (24 - 8 * i)) & 0xFF);
    e.reply = Reply{out};
  } else if (kind == "getval") {
    return HandleGetval(std::move(c));
  } else if (kind == "setval") {
    return HandleSetval(std::move(c));
  } else if (kind == "do") {
    return HandleDo(std::move(c));
  } else if (kind == "getkey") {
    return HandleGetkey(std::move(c));
  } else if (kind == "setkey") {
    return HandleSetkey(std::move(c));
  } else if (kind == "download-packet") {
    return HandleDownloadPacket(std::move(c));
  } else if (kind == "ota-packet") {
    return HandleOtaPacket(std::move(c));
  } else if (kind == "package-header") {
    return HandlePackageHeader(std::move(c));
  } else if (kind == "package-data") {
    // Data bytes count down the length announced by the last header. Package end requires this
    // count to reach exactly zero.
    packageRemaining_ -= static_cast<uint32_t>(c.raw.size());
    packageBytes_ += c.raw.size();
  } else if (kind == "factory-reset") {
    FactoryReset();
    e.note = "settings restored to the model's defaults";
  } else if (kind == "firmware-mode") {
    firmwareMode_ = true;
    // The DFU key only sets firmware mode. Any other key also enters OTA mode and discards any
    // collected firmware image.
    if (c.key == "ZZZDFUMODE") {
      // The printer turns into a USB DFU device: the outside update tool takes over from here.
      e.note = "in DFU mode: the outside update tool takes over over USB";
    } else {
      otaMode_ = true;
      firmware_.clear();
      if (timing_.updateRestartMs != 0) e.restartMs = timing_.updateRestartMs;
      e.note = RestartNote();
    }
  } else if (kind == "print" && c.key == "PRINT") {
    journey_ += 30 * 10;  // about 30 mm of label per printed page, in journey units
    dirty_ = true;
  }
  e.command = std::move(c);
  return e;
}

uint32_t PrinterEngine::TotalCapacity(char memory) const {
  // An override set on the engine wins over the profile. Only 'R' selects RAM; every other letter
  // selects flash.
  if (memory == 'R') return ramCapacity_.value_or(profile_.ramCapacity);
  return flashCapacity_.value_or(profile_.flashCapacity);
}

// Sums the sizes of files whose name starts with the memory letter, in 64 bits, then clamps the
// sum to the capacity. The clamp keeps remain_capacity from wrapping below zero. User fonts are
// not counted.
uint32_t PrinterEngine::UsedCapacity(char memory) const {
  uint64_t used = 0;
  for (const auto& [name, data] : files_)
    if (name[0] == memory) used += data.size();
  return static_cast<uint32_t>(std::min<uint64_t>(used, TotalCapacity(memory)));
}

// Joins the names of one kind with commas. With no match the result is empty, which HandleGetval
// reports as "no value for this key".
std::string PrinterEngine::FileList(const std::string& kind) const {
  std::string out;
  for (const auto& [name, k] : fileKinds_) {
    if (k != kind) continue;
    if (!out.empty()) out += ",";
    out += name;
  }
  return out;
}

// A Bluetooth module announces itself as the stored name, "-" and the last four hexadecimal
// digits of its address ("M08-BT" on 00:1a:7d:da:71:13 answers "M08-BT-7113"); setval stores
// the name alone.
std::string PrinterEngine::BluetoothNameAnswer() const {
  // Colons and any other non-hex characters are dropped, and the digits are upper-cased. The bare
  // name is returned when it is empty or when fewer than four hex digits remain.
  const std::string name = Value("bt_name").value_or("");
  std::string digits;
  for (char c : Value("bt_mac").value_or("")) {
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (name.empty() || digits.size() < 4) return name;
  return name + "-" + digits.substr(digits.size() - 4);
}

// Computed keys are checked before stored values, so a stored "fonts" or "use_capacity" value is
// never answered. An empty answer counts as no answer, and the note then says whether the key is
// known at all.
Exchange PrinterEngine::HandleGetval(Command c) {
  Exchange e;
  const std::string& key = c.key;
  std::optional<Reply> reply;
  // "use_capacity" and "remain_capacity" refer to flash ('E'); the "_ram" variants refer to RAM.
  if (key == "use_capacity" || key == "use_capacity_ram") {
    reply = Text(std::to_string(UsedCapacity(key == "use_capacity" ? 'E' : 'R')));
  } else if (key == "remain_capacity" || key == "remain_capacity_ram") {
    char m = key == "remain_capacity" ? 'E' : 'R';
    reply = Text(std::to_string(TotalCapacity(m) - UsedCapacity(m)));
  } else if (key == "fonts" || key == "bitmaps") {
    reply = Text(FileList(key));
  } else if (key == "printer_status") {
    // The status answer is 20 bytes, all zero except bytes 17 and 18. StatusAnswered is called
    // only after the reply is built from the current bytes.
    Bytes status(20, '\0');
    status[17] = static_cast<char>(status17_);
    status[18] = static_cast<char>(status18_);
    reply = Reply{status};
    StatusAnswered();
  } else if (key == "pack_length") {
    Bytes out(4, '\0');
    // The OTA packet length is sent as a little-endian 32-bit number.
    PutLe32(out, 0, profile_.otaPacketLength);
    reply = Reply{out};
  } else if (key == "bt_name") {
    reply = Text(BluetoothNameAnswer());
  } else if (auto v = Value(key)) {
    reply = Text(*v);
  }
  if (reply && !reply->bytes.empty()) {
    e.reply = reply;
  } else if (!IsKnownKey(key)) {
    e.note = "unknown key";
  } else {
    e.note = "no value for this key";
  }
  e.command = std::move(c);
  return e;
}

// An unknown key is refused with a note and no reply. RFID keys are answered at once. Any other
// known key is stored verbatim with no reply, and a missing value is stored as an empty string.
Exchange PrinterEngine::HandleSetval(Command c) {
  Exchange e;
  const std::string& key = c.key;
  const std::string value = c.values.empty() ? std::string() : c.values[0];
  if (!IsKnownKey(key)) {
    e.note = "unknown key";
  } else if (key == "rfid_wr") {
    // "r,h,2,1,LEN", "w,h,2,1,DATA" or "s,h,2,1,LEN,DATA"; answers come at once.
    std::vector<std::string> parts;
    std::stringstream ss(value);
    for (std::string part; std::getline(ss, part, ',');) parts.push_back(part);
    // Gives the first len tag bytes as upper-case hex; tag bytes 0x12 0xAB give "12AB". A tag
    // shorter than len yields fewer digits.
    auto tagHex = [&](uint32_t len) { return Upper(ToHex(rfidTag_.substr(0, len))); };
    uint32_t len = 0;
    Bytes data;
    if (!profile_.rfid) {
      // Both answers carry their NUL bytes: "NG\0" is 3 bytes and "ok\0ok\0" is 6.
      e.reply = Text(std::string("NG\0", 3));
      e.note = "no RFID unit";
    } else if (parts.size() == 5 && parts[0] == "r" && ParseUint(parts[4], len) && len >= 1 && len <= 12) {
      e.reply = Text(tagHex(len));
    } else if (parts.size() == 5 && parts[0] == "w" && FromHex(parts[4], data) && !data.empty() &&
               data.size() <= 12) {
      // Overwrites the front of the tag with the written bytes and keeps the rest. A tag shorter
      // than the data becomes the data.
      rfidTag_.replace(0, data.size(), data);
      dirty_ = true;
      e.reply = Text(std::string("ok\0ok\0", 6));
    } else if (parts.size() == 6 && parts[0] == "s" && ParseUint(parts[4], len) && len >= 1 && len <= 12 &&
               FromHex(parts[5], data) && !data.empty() && data.size() <= 12) {
      rfidTag_.replace(0, data.size(), data);
      dirty_ = true;
      e.reply = Text(tagHex(len));
    } else {
      e.reply = Text("error");
      e.note = "malformed RFID request";
    }
    // The request is still answered without rfid_print; only the note records that the unit was
    // not armed.
    if (!rfidArmed_) e.note += e.note.empty() ? "sent without rfid_print" : "; sent without rfid_print";
  } else if (key == "rfid_power_level" || key == "rfid_rssi_level") {
    uint32_t v = 0;
    // Power accepts 0 to 150 and RSSI 0 to 255. The text is stored as sent, so "080" is kept with
    // its leading zero.
    uint32_t max = key == "rfid_power_level" ? 150 : 255;
    if (profile_.rfid && ParseUint(value, v) && v <= max) {
      values_[key] = value;
      dirty_ = true;
      e.reply = Text("ok");
    } else {
      e.reply = Text("error");
    }
  } else {
    values_[key] = value;
    dirty_ = true;
  }
  e.command = std::move(c);
  return e;
}

Exchange PrinterEngine::HandleDo(Command c) {
  Exchange e;
  const std::string& key = c.key;
  const auto& args = c.values;
  if (key == "download") {
    // This branch repeats the validity checks of the next one, so only well-formed requests are
    // refused for space. For example, with 1000 bytes of flash all used, 200 of them by E_A,
    // re-downloading E_A leaves 800 < 1000 and is accepted.
    if (args.size() == 2 && (args[0] == "fonts" || args[0] == "bitmaps") && IsStoredName(args[1]) &&
        UsedCapacity(args[1][0]) - (files_.count(args[1]) ? files_.at(args[1]).size() : 0) >=
            TotalCapacity(args[1][0])) {
      // The file it would replace is counted as freed.
      e.reply = Text("NG");
      e.note = "refused: memory full";
    } else if (args.size() == 2 && (args[0] == "fonts" || args[0] == "bitmaps") && IsStoredName(args[1])) {
      // The download starts at packet 0, and the file is emptied so the packets rebuild it from
      // its first byte.
      download_ = Download{true, false, args[0], args[1], 0};
      files_[args[1]].clear();
      fileKinds_[args[1]] = args[0];
      dirty_ = true;
      e.reply = Text("OK");
    } else {
      e.reply = Text("NG");
      e.note = "refused: expected a kind word and a stored name";
    }
  } else if (key == "userfont_download") {
    static const std::vector<std::string> encodings = {"gbk", "big5", "jis", "euc", "ascii"};
    if (args.size() == 1 && std::find(encodings.begin(), encodings.end(), args[0]) != encodings.end()) {
      // User fonts are keyed by encoding, kept apart from stored files, and never checked against
      // capacity.
      download_ = Download{true, true, "userfont", args[0], 0};
      userFonts_[args[0]].clear();
      dirty_ = true;
      e.reply = Text("OK");
    } else {
      e.reply = Text("NG");
      e.note = "refused: unknown encoding";
    }
  } else if (key == "delete") {
    // Only the name is checked; the first argument is not compared with the file's kind.
    if (args.size() == 2 && files_.count(args[1])) {
      files_.erase(args[1]);
      fileKinds_.erase(args[1]);
      dirty_ = true;
      e.reply = Text("OK");
    } else {
      e.reply = Text("NG");
      e.note = "no such stored file";
    }
  } else if (key == "print") {
    // The picture is looked up by its bare name under both memory prefixes. There is no reply
    // either way.
    bool found = args.size() == 2 && (files_.count("E_" + args[1]) || files_.count("R_" + args[1]));
    e.note = found ? "printing the stored picture" : "no such stored picture";
  } else if (key == "factory_default") {
    FactoryReset();
    e.note = "settings restored to the model's defaults";
  } else if (key == "dfu") {
    // Package mode survives ConnectionClosed, so the package may arrive on a later connection.
    packageMode_ = true;
    packageRemaining_ = 0;
    packageSections_ = 0;
    packageBytes_ = 0;
    firmwareMode_ = true;
    e.note = "waiting for an update package";
  } else if (key == "enter_ota") {
    otaMode_ = true;
    firmware_.clear();
    if (timing_.updateRestartMs != 0) e.restartMs = timing_.updateRestartMs;
    e.note = RestartNote();
  } else if (key == "scan_trigger") {
    if (!profile_.scanReply.empty()) e.reply = Text(profile_.scanReply);
    else e.note = "no scanner";
  } else if (key == "rfid_print") {
    // Arms only RFID models; ConnectionClosed disarms it.
    rfidArmed_ = profile_.rfid;
    if (!profile_.rfid) e.note = "no RFID unit";
  } else if (!IsKnownKey(key)) {
    e.note = "unknown key";
  }
  e.command = std::move(c);
  return e;
}

// The key and the second value are converted with stoi, so the parser must supply a numeric key
// and at least two values. The answer is cut or zero-padded to n bytes: 3 stored bytes with n = 5
// give the 3 bytes plus two NULs. If n is 0 there is no reply and no note.
Exchange PrinterEngine::HandleGetkey(Command c) {
  Exchange e;
  int code = std::stoi(c.key);
  size_t n = static_cast<size_t>(std::stoi(c.values[1]));
  auto it = keys_.find(code);
  if (it == keys_.end()) {
    e.note = "unknown key number";
  } else if (n > 0) {
    Bytes out = it->second.substr(0, n);
    out.resize(n, '\0');
    e.reply = Reply{out};
  }
  e.command = std::move(c);
  return e;
}

Exchange PrinterEngine::HandleSetkey(Command c) {
  Exchange e;
  int code = std::stoi(c.key);
  size_t n = static_cast<size_t>(std::stoi(c.values[1]));
  if (!keys_.count(code)) {
    e.note = "unknown key number";
  } else {
    // Only an existing code is changed. Its new value is the last n raw bytes, so its length
    // becomes n.
    keys_[code] = c.raw.substr(c.raw.size() - n);
    dirty_ = true;
  }
  e.command = std::move(c);
  return e;
}

// Packet layout: the index is a little-endian 32-bit number at byte 4 and the payload length a
// little-endian 16-bit number at byte 8. The payload starts at byte 10, and a 16-bit sum of the
// first P+10 bytes sits at P+10. With P = 512, the checksum is at 522 and the packet is 524 bytes.
// The order of the checks decides which status is sent when several apply.
Exchange PrinterEngine::HandleDownloadPacket(Command c) {
  Exchange e;
  const Bytes& pk = c.raw;
  const uint32_t P = profile_.downloadPacketLength;
  uint32_t index = GetLe32(pk, 4);
  uint16_t n = GetLe16(pk, 8);
  uint16_t status = 0;
  if (!download_.active) {
    status = 3;
    e.note = "refused: no download started";
  } else if (GetLe16(pk, P + 10) != Sum16(std::string_view(pk).substr(0, P + 10))) {
    status = 1;
    e.note = "refused: packet checksum does not match";
  } else if (index != download_.nextIndex) {
    status = 2;
    e.note = "refused: expected packet " + std::to_string(download_.nextIndex);
  } else if (n > P) {
    status = 4;
    e.note = "refused: payload longer than the packet";
  } else if (!download_.userFont &&
             UsedCapacity(download_.name[0]) + n > TotalCapacity(download_.name[0])) {
    status = 5;
    e.note = "refused: memory full";
  } else {
    Bytes& target = download_.userFont ? userFonts_[download_.name] : files_[download_.name];
    target.append(pk, 10, n);
    // Only an accepted packet advances the index, so after a refusal the sender can resend the
    // same index.
    ++download_.nextIndex;
    dirty_ = true;
  }
  // The ack echoes the first 8 packet bytes, puts the status at byte 8 and a sum of its first 10
  // bytes at byte 10. The status is also added to the command values for the log.
  Bytes ack(12, '\0');
  ack.replace(0, 8, pk.substr(0, 8));
  PutLe16(ack, 8, status);
  PutLe16(ack, 10, Sum16(std::string_view(ack).substr(0, 10)));
  c.values.push_back(std::to_string(status));
  e.reply = Reply{ack, 10, 8, 2};
  e.command = std::move(c);
  return e;
}

// The payload is the last n raw bytes, and its CRC is the little-endian 32-bit number just before
// it. An offset of 0 restarts the image. Any other offset must equal the bytes collected so far,
// so pieces append only in sequence. A value that fails to parse stays 0.
Exchange PrinterEngine::HandleOtaPacket(Command c) {
  Exchange e;
  const Bytes& raw = c.raw;
  uint32_t offset = 0, n = 0;
  ParseUint(c.values[0], offset);
  ParseUint(c.values[1], n);
  std::string_view payload = std::string_view(raw).substr(raw.size() - n);
  uint32_t crc = GetLe32(raw, raw.size() - n - 4);
  uint8_t status = 0;
  if (crc != FirmwareCrc32(payload)) {
    status = 1;
    e.note = "refused: firmware CRC does not match";
  } else if (offset != 0 && offset != firmware_.size()) {
    status = 2;
    e.note = "refused: expected offset " + std::to_string(firmware_.size());
  } else {
    if (offset == 0) firmware_.clear();
    firmware_.append(payload);
    firmwareMode_ = true;
  }
  // An 8-byte ack: three fixed leading bytes, the offset as little-endian 32 bits at bytes 3 to 6,
  // and the status at byte 7.
  Bytes ack("\x1b\x1c\x26\0\0\0\0\0", 8);
  PutLe32(ack, 3, offset);
  ack[7] = static_cast<char>(status);
  c.values.push_back(std::to_string(status));
  e.reply = Reply{ack, -1, 7, 1};
  e.command = std::move(c);
  return e;
}

// A nameless section gets status 6, checked before size; a section over the limit gets status 4.
// An accepted header sets the data countdown, counts one section and adds 76 bytes to the total. A
// refusal leaves package mode, and either way the status goes back as a single byte.
Exchange PrinterEngine::HandlePackageHeader(Command c) {
  Exchange e;
  uint32_t length = 0;
  ParseUint(c.values[0], length);
  uint8_t status = 0;
  if (c.key.empty()) {
    status = 6;
    e.note = "refused: section without a name";
  } else if (length > kMaxPackageSection) {
    status = 4;
    e.note = "refused: section larger than the storage";
  }
  if (status == 0) {
    packageRemaining_ = length;
    ++packageSections_;
    packageBytes_ += 76;
  } else {
    packageMode_ = false;
  }
  e.reply = Reply{Bytes(1, static_cast<char>(status)), -1, 0, 1};
  e.command = std::move(c);
  return e;
}

// State file: one item per line, values in hex so any byte survives.
std::string PrinterEngine::SaveState() const {
  // Key codes and journey_ are written in decimal and everything else in hex. Each file needs a
  // kind entry, because at() throws when one is missing. Firmware, update modes and the download
  // state are not saved.
  std::ostringstream out;
  out << "tarq-printer-state 1\n";
  out << "model " << ToHex(profile_.name) << "\n";
  out << "block " << ToHex(block_) << "\n";
  out << "journey " << journey_ << "\n";
  out << "tag " << ToHex(rfidTag_) << "\n";
  out << "status " << ToHex(Bytes{static_cast<char>(status17_), static_cast<char>(status18_)}) << "\n";
  for (const auto& [k, v] : values_) out << "value " << ToHex(k) << " " << ToHex(v) << "\n";
  for (const auto& [k, v] : keys_) out << "key " << k << " " << ToHex(v) << "\n";
  for (const auto& [k, v] : files_)
    out << "file " << ToHex(k) << " " << ToHex(fileKinds_.at(k)) << " " << ToHex(v) << "\n";
  for (const auto& [k, v] : userFonts_) out << "userfont " << ToHex(k) << " " << ToHex(v) << "\n";
  return out.str();
}

bool PrinterEngine::LoadState(const std::string& text, std::string* error) {
  // Everything is read into locals and committed only after the last line, so a failing file
  // leaves the engine as it was.
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "tarq-printer-state 1") return fail("not a printer state file");
  Bytes block, tag, name, status;
  uint32_t journey = journey_;
  std::map<std::string, std::string> values;
  std::map<int, Bytes> keys;
  std::map<std::string, Bytes> files, userFonts;
  std::map<std::string, std::string> kinds;
  int number = 1;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    std::istringstream ls(line);
    std::string word, a, b, c;
    ls >> word >> a >> b >> c;
    Bytes x, y, z;
    bool ok = true;
    // A state file saved for another model is rejected at its model line.
    if (word == "model") ok = FromHex(a, name) && name == profile_.name;
    else if (word == "block") ok = FromHex(a, block) && (block.empty() || BlockIsValid(block));
    else if (word == "journey") ok = ParseUint(a, journey);
    else if (word == "tag") ok = FromHex(a, tag);
    else if (word == "status") ok = FromHex(a, status) && status.size() == 2;
    else if (word == "value") {
      ok = FromHex(a, x) && FromHex(b, y);
      values[x] = y;
    }
    else if (word == "key") {
      uint32_t code = 0;
      ok = ParseUint(a, code) && FromHex(b, y);
      keys[static_cast<int>(code)] = y;
    } else if (word == "file") {
      ok = FromHex(a, x) && FromHex(b, y) && FromHex(c, z) && IsStoredName(x);
      files[x] = z;
      kinds[x] = y;
    } else if (word == "userfont") {
      ok = FromHex(a, x) && FromHex(b, y);
      userFonts[x] = y;
    } else {
      ok = false;
    }
    if (!ok) return fail("line " + std::to_string(number) + " is not valid for model " + profile_.name);
  }
  // This catches a file that has no model line at all.
  if (name != profile_.name) return fail("the state file names no model");
  block_ = block;
  journey_ = journey;
  rfidTag_ = tag;
  // The status bytes change only when the file carried them. A file without a journey line keeps
  // the current journey_.
  if (status.size() == 2) RaiseStatus(static_cast<uint8_t>(status[0]), static_cast<uint8_t>(status[1]), -1);
  values_ = values;
  keys_ = keys;
  files_ = files;
  fileKinds_ = kinds;
  userFonts_ = userFonts;
  // Freshly loaded state counts as unchanged.
  dirty_ = false;
  return true;
}

}  // namespace tarq::emu
