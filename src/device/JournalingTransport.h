// A transport wrapper that records every exchange in hexadecimal: "TX <port> <n>: 1B 1C …" for
// bytes sent, "RX <port> <n>: …" for bytes received, and the result code of failed calls. The
// lines go to a sink, by default the debug log (written only in debug mode).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Transport.h"

namespace tarq {

// "1B 1C 26" for the bytes given (upper-case hex, one space between bytes).
std::string HexBytes(const std::uint8_t* data, std::size_t length);
std::string HexBytes(std::string_view bytes);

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
};

}  // namespace tarq
