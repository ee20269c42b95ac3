/*
 * Turns each transport exchange into one hex log line, with secret bytes written as "**".
 * JournalingTransport first forwards each call to the inner transport, then logs it, passing the
 * bytes sent and received through one ExchangeMasker. The masker keeps state between calls: a
 * secret getval or getkey marks the reply that follows, and a block read request or write header
 * marks the 256 block bytes after it, which may span several reads or writes. Each Sent clears the
 * reply mark and any pending block read, so this state lasts only until the next write.
 */
#include "device/JournalingTransport.h"

#include <algorithm>

#include "core/DebugLog.h"

namespace tarq {

// Each byte becomes two upper-case digits, high nibble first, so 0xA7 gives "A7". Bytes after the
// first get a leading space, so n bytes give 3n−1 characters and zero bytes give "".
std::string HexBytes(const std::uint8_t* data, std::size_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(length * 3);
  for (std::size_t i = 0; i < length; ++i) {
    if (i) text += ' ';
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

std::string HexBytes(std::string_view bytes) {
  return HexBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string HexBytesMasked(const std::uint8_t* data, std::size_t length,
                           const std::vector<bool>& hidden) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(length * 3);
  for (std::size_t i = 0; i < length; ++i) {
    if (i) text += ' ';
    // hidden may be shorter than the data; bytes past its end are shown.
    if (i < hidden.size() && hidden[i]) {
      text += "**";
      continue;
    }
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 0x0F];
  }
  return text;
}

// The masker keeps only a reference to its secrets, so this function-local static gives every
// default masker one object that lives to the end of the program.
const LogSecrets& DefaultLogSecrets() {
  static const LogSecrets secrets = {
      // Bluetooth PIN, WLAN key, the printer panel's password; the Wi-Fi module's passwords
      // (wifi_password, wifi_sta_password, wifi_ap_password).
      {"bt_pwd", "wlan_key", "lcd_pwd"},
      {"wifi_*password"},
      // The Bluetooth PIN key of the numbered-key forms.
      {105},
      // The Bluetooth PIN fields of the block layouts: M50 (M17) and M07 20–23, M50 (M22)
      // 25–28, M01 231–234.
      {{20, 23}, {25, 28}, {231, 234}},
  };
  return secrets;
}

bool IsSecretKey(const LogSecrets& secrets, std::string_view key) {
  for (const std::string& name : secrets.keys) {
    // Exact names are compared first. Each pattern is then split at its first star, and a key
    // matches when it starts with the part before the star and ends with the part after it.
    if (key == name) return true;
  }
  for (const std::string& pattern : secrets.keyPatterns) {
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos) {
      if (key == pattern) return true;
      continue;
    }
    const std::string_view prefix = std::string_view(pattern).substr(0, star);
    const std::string_view suffix = std::string_view(pattern).substr(star + 1);
    // The size check stops the prefix and suffix from overlapping. "wifi_*password" matches
    // "wifi_password" (5 + 8 = 13 characters) and "wifi_sta_password", but not "wifi_word".
    if (key.size() >= prefix.size() + suffix.size() && key.substr(0, prefix.size()) == prefix &&
        key.substr(key.size() - suffix.size()) == suffix) {
      return true;
    }
  }
  return false;
}

namespace {

// kBlockSize bytes follow a block read request or a write header. A read request must be the whole
// write; a write header need only start it.
constexpr std::size_t kBlockSize = 256;
constexpr std::string_view kPrefix = "\x1B\x1C& V1 ";
constexpr std::string_view kBlockReadTspl = "ZZZCR\n";
constexpr std::string_view kBlockReadOther = "\x12\x62";
constexpr std::string_view kBlockWriteTspl = "ZZZCW ";
constexpr std::string_view kBlockWriteOther = "\x12\x63";

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The text between the first pair of double quotes from position `from`: its start and length.
bool QuotedAt(std::string_view text, std::size_t from, std::size_t* start, std::size_t* length) {
  const std::size_t open = text.find('"', from);
  if (open == std::string_view::npos) return false;
  const std::size_t close = text.find('"', open + 1);
  *start = open + 1;
  *length = (close == std::string_view::npos ? text.size() : close) - *start;
  return true;
}

}  // namespace

std::string ExchangeMasker::MaskedBlockBytes(const std::uint8_t* data, std::size_t length,
                                             std::size_t* offset, std::size_t* left,
                                             std::vector<bool>* hidden) const {
  // Only the first take bytes count as block bytes. Their position is offset plus index, so the
  // ranges keep their meaning when a block arrives in pieces. Example: with 200 bytes already
  // counted, a 40-byte piece covers positions 200 to 239, and its bytes 31 to 34 are hidden for
  // the range 231–234.
  const std::size_t take = std::min(length, *left);
  for (std::size_t i = 0; i < take; ++i) {
    const std::size_t at = *offset + i;
    for (const auto& [first, last] : secrets_.blockRanges) {
      if (at >= first && at <= last) (*hidden)[i] = true;
    }
  }
  *offset += take;
  *left -= take;
  // Bytes past the end of the block are formatted too, but never checked against the ranges.
  return HexBytesMasked(data, length, *hidden);
}

void ExchangeMasker::MaskKeywordCommands(std::string_view bytes, std::vector<bool>* hidden) {
  for (std::string_view verb : {"setval ", "getval "}) {
    // Each search resumes after the previous match, so several commands in one write are all
    // handled.
    for (std::size_t at = bytes.find(verb); at != std::string_view::npos;
         at = bytes.find(verb, at + verb.size())) {
      std::size_t keyStart = 0;
      std::size_t keyLength = 0;
      if (!QuotedAt(bytes, at + verb.size(), &keyStart, &keyLength)) continue;
      // The key belongs to this command only when nothing but blanks stands before its quote.
      const std::string_view between = bytes.substr(at + verb.size(), keyStart - 1 - at - verb.size());
      if (between.find_first_not_of(' ') != std::string_view::npos) continue;
      if (!IsSecretKey(secrets_, bytes.substr(keyStart, keyLength))) continue;
      if (verb == "getval ") {
        // A secret getval hides nothing in its own write; it only marks the reply.
        hideReply_ = true;
        continue;
      }
      // The value: between the next pair of quotes on the line, or all of the line after the key.
      const std::size_t afterKey = keyStart + keyLength + 1;
      std::size_t lineEnd = bytes.find_first_of("\r\n", afterKey);
      if (lineEnd == std::string_view::npos) lineEnd = bytes.size();
      std::size_t valueStart = 0;
      std::size_t valueLength = 0;
      if (afterKey < lineEnd && QuotedAt(bytes.substr(0, lineEnd), afterKey, &valueStart, &valueLength)) {
        for (std::size_t i = valueStart; i < valueStart + valueLength; ++i) (*hidden)[i] = true;
      } else {
        for (std::size_t i = std::min(afterKey, lineEnd); i < lineEnd; ++i) (*hidden)[i] = true;
      }
    }
  }
}

std::string ExchangeMasker::Sent(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr) return {};
  std::vector<bool> hidden(length, false);
  // Each write starts a new exchange: a reply hidden for the previous write is shown again, and a
  // pending block read is dropped.
  hideReply_ = false;
  blockInLeft_ = 0;
  // The block that follows a write header.
  if (blockOutLeft_ > 0) return MaskedBlockBytes(data, length, &blockOutAt_, &blockOutLeft_, &hidden);

  const std::string_view bytes(reinterpret_cast<const char*>(data), length);
  if (bytes == kBlockReadTspl || bytes == kBlockReadOther) {
    blockInLeft_ = kBlockSize;
    blockInAt_ = 0;
  } else if (StartsWith(bytes, kBlockWriteTspl) || StartsWith(bytes, kBlockWriteOther)) {
    const std::size_t header =
        StartsWith(bytes, kBlockWriteTspl) ? kBlockWriteTspl.size() : kBlockWriteOther.size();
    blockOutLeft_ = kBlockSize;
    blockOutAt_ = 0;
    // When a header is sent together with block data, the rest is counted from block position 0
    // and its marks are shifted past the header. Example: "ZZZCW " followed by 250 bytes leaves 6
    // block bytes for the next write. Only the marks of this call are used; its text is discarded.
    if (length > header) {
      std::vector<bool> rest(length - header, false);
      MaskedBlockBytes(data + header, length - header, &blockOutAt_, &blockOutLeft_, &rest);
      std::copy(rest.begin(), rest.end(), hidden.begin() + static_cast<std::ptrdiff_t>(header));
    }
  } else {
    // Every setval and getval in the write, with the command prefix or without (a raw send or
    // console text may hold several, or type them bare).
    MaskKeywordCommands(bytes, &hidden);
    const std::string_view command =
        StartsWith(bytes, kPrefix) ? bytes.substr(kPrefix.size()) : std::string_view();
    // The key number is read little-endian from bytes 16 and 17 of the whole write, counting the
    // prefix: 0x69 and 0x00 give 105. Writes shorter than 19 bytes are not checked.
    if ((StartsWith(command, "setkey") || StartsWith(command, "getkey")) && length >= 19) {
      const std::uint16_t code = static_cast<std::uint16_t>(data[16] | (data[17] << 8));
      const bool secret = std::find(secrets_.numberedKeys.begin(), secrets_.numberedKeys.end(),
                                    code) != secrets_.numberedKeys.end();
      if (secret && StartsWith(command, "getkey")) hideReply_ = true;
      if (secret && StartsWith(command, "setkey")) {
        for (std::size_t i = 19; i < length; ++i) hidden[i] = true;
      }
    }
  }
  return HexBytesMasked(data, length, hidden);
}

std::string ExchangeMasker::Received(const std::uint8_t* data, std::size_t length) {
  if (data == nullptr) return {};
  // Every byte starts hidden when the last write asked for a secret. The mark stays set for every
  // read until the next write.
  std::vector<bool> hidden(length, hideReply_);
  if (blockInLeft_ > 0) return MaskedBlockBytes(data, length, &blockInAt_, &blockInLeft_, &hidden);
  return HexBytesMasked(data, length, hidden);
}

JournalingTransport::JournalingTransport(std::unique_ptr<ITransport> inner, Sink sink)
    : inner_(std::move(inner)), sink_(std::move(sink)) {}

void JournalingTransport::Log(const std::string& line) {
  if (sink_) {
    sink_(line);
  } else {
    WriteDebugLog(line);
  }
}

int JournalingTransport::Open() {
  const int result = inner_->Open();
  Log("OPEN " + inner_->Describe() + " result " + std::to_string(result));
  return result;
}

int JournalingTransport::Write(const std::uint8_t* data, std::size_t length) {
  // The masker sees the bytes even when the write failed, so its block and reply state moves on as
  // if they had gone out.
  const int result = inner_->Write(data, length);
  std::string line = "TX " + inner_->Describe() + " " + std::to_string(length) + ": " +
                     masker_.Sent(data, length);
  if (result != 0) line += " (result " + std::to_string(result) + ")";
  Log(line);
  return result;
}

int JournalingTransport::Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count) {
  const int result = inner_->Read(buffer, maximum, count);
  // A null count logs zero bytes.
  const std::size_t got = count ? *count : 0;
  std::string line = "RX " + inner_->Describe() + " " + std::to_string(got) + ": " +
                     masker_.Received(buffer, got);
  if (result != 0) line += " (result " + std::to_string(result) + ")";
  Log(line);
  return result;
}

void JournalingTransport::Close() {
  // The line is written before closing, and only when the port is open, so a repeated Close adds
  // no line.
  if (inner_->IsOpen()) Log("CLOSE " + inner_->Describe());
  inner_->Close();
}

}  // namespace tarq
