#include "cli/CliJson.h"

#include "core/TextFile.h"

namespace tarq::cli {

nlohmann::ordered_json PrinterText(const std::string& bytes) {
  if (SanitizeUtf8(bytes) == bytes) return bytes;
  std::string latin;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      latin += c;
    } else {
      latin += static_cast<char>(0xC0 | (byte >> 6));
      latin += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return latin;
}

nlohmann::ordered_json PrinterValue(const std::optional<std::string>& value) {
  return value ? PrinterText(*value) : nlohmann::ordered_json(nullptr);
}

std::string JsonLine(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void PrintJson(std::ostream& out, const nlohmann::ordered_json& value) { out << JsonLine(value) << "\n"; }

void PrintJsonError(std::ostream& out, int code, const std::string& text) {
  nlohmann::ordered_json error;
  error["error"] = {{"code", code}, {"text", PrinterText(text)}};
  PrintJson(out, error);
}

}  // namespace tarq::cli
