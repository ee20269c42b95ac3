#include "JournalingTransport.h"

#include "DebugLog.h"

namespace tarq {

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
  const int result = inner_->Write(data, length);
  std::string line = "TX " + inner_->Describe() + " " + std::to_string(length) + ": " +
                     (data ? HexBytes(data, length) : std::string());
  if (result != 0) line += " (result " + std::to_string(result) + ")";
  Log(line);
  return result;
}

int JournalingTransport::Read(std::uint8_t* buffer, std::size_t maximum, std::size_t* count) {
  const int result = inner_->Read(buffer, maximum, count);
  const std::size_t got = count ? *count : 0;
  std::string line = "RX " + inner_->Describe() + " " + std::to_string(got) + ": " +
                     HexBytes(buffer, got);
  if (result != 0) line += " (result " + std::to_string(result) + ")";
  Log(line);
  return result;
}

void JournalingTransport::Close() {
  if (inner_->IsOpen()) Log("CLOSE " + inner_->Describe());
  inner_->Close();
}

}  // namespace tarq
