// A transport wrapper that records every exchange in hexadecimal: "TX <port> <n>: 1B 1C …" for
// bytes sent, "RX <port> <n>: …" for bytes received, and the result code of failed calls. The
// lines go to a sink, by default the debug log (written only in debug mode).
//
// Users send that log to us, so secrets never appear in it: each secret byte is written as "**"
// (the count and every other byte stay). Secret are the value of a setval of a secret key and
// the reply to its getval, the value of a setkey of the Bluetooth PIN key and the reply to its
// getkey, and the PIN bytes of a 256-byte parameter block read or written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/Transport.h"

namespace tarq {

// "1B 1C 26" for the bytes given (upper-case hex, one space between bytes).
std::string HexBytes(const std::uint8_t* data, std::size_t length);
std::string HexBytes(std::string_view bytes);

// What the log keeps secret.
struct LogSecrets {
  std::vector<std::string> keys;            // key-value keys, without quotes
  std::vector<std::string> keyPatterns;     // "prefix*suffix": every key of that shape
  std::vector<std::uint16_t> numberedKeys;  // numbered keys (setkey / getkey)
  // Byte ranges [first, last] of the parameter block: the Bluetooth PIN fields of every block
  // layout (the layout of a block on the wire is not known here, so all of them are hidden).
  std::vector<std::pair<std::size_t, std::size_t>> blockRanges;
};
const LogSecrets& DefaultLogSecrets();
bool IsSecretKey(const LogSecrets& secrets, std::string_view key);

// Follows the exchanges of one connection and hides their secret bytes.
class ExchangeMasker {
 public:
  explicit ExchangeMasker(const LogSecrets& secrets = DefaultLogSecrets()) : secrets_(secrets) {}
  // The hex text of bytes sent / received, secret bytes as "**".
  std::string Sent(const std::uint8_t* data, std::size_t length);
  std::string Received(const std::uint8_t* data, std::size_t length);

 private:
  std::string MaskedBlockBytes(const std::uint8_t* data, std::size_t length, std::size_t* offset,
                               std::size_t* left, std::vector<bool>* hidden) const;
  // Marks the values of secret setvals (and notes a secret getval's reply) anywhere in bytes.
  void MaskKeywordCommands(std::string_view bytes, std::vector<bool>* hidden);
  const LogSecrets& secrets_;
  bool hideReply_ = false;       // the next bytes received answer a secret getval / getkey
  std::size_t blockInLeft_ = 0;  // block bytes still to come in
  std::size_t blockInAt_ = 0;
  std::size_t blockOutLeft_ = 0;  // block bytes still to go out after a write header
  std::size_t blockOutAt_ = 0;
};

// The hex text of bytes with the marked ones as "**".
std::string HexBytesMasked(const std::uint8_t* data, std::size_t length,
                           const std::vector<bool>& hidden);

class JournalingTransport : public ITransport {
 public:
  using Sink = std::function<void(std::string_view line)>;
  // With an empty sink the lines go to WriteDebugLog.
  explicit JournalingTransport(std::unique_ptr<ITransport> inner, Sink sink = {});

  int Open() override;
  int Write(const std::uint8_t* data, std::size_t length) override;
  int Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count) override;
  void Close() override;
  bool IsOpen() const override { return inner_->IsOpen(); }
  std::string Describe() const override { return inner_->Describe(); }

 private:
  void Log(const std::string& line);
  std::unique_ptr<ITransport> inner_;
  Sink sink_;
  ExchangeMasker masker_;
};

}  // namespace tarq
