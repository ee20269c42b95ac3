/*
 * Turns printer texts into JSON strings that are valid UTF-8, and writes each JSON value as one
 * compact line, with every failure in the same error shape.
 */
#include "cli/CliJson.h"

#include "core/Latin1.h"
#include "core/TextFile.h"

namespace tarq::cli {

nlohmann::ordered_json PrinterText(const std::string& bytes) {
  // Bytes that sanitizing leaves unchanged are kept as they are; any other text is read as
  // Latin-1, where each byte stands for one character, so every input converts.
  if (SanitizeUtf8(bytes) == bytes) return bytes;
  return Latin1ToUtf8(bytes);
}

nlohmann::ordered_json PrinterValue(const std::optional<std::string>& value) {
  return value ? PrinterText(*value) : nlohmann::ordered_json(nullptr);
}

std::string JsonLine(const nlohmann::ordered_json& value) {
  // An indent of -1 gives one line with no newlines, ensure_ascii false keeps non-ASCII characters
  // as UTF-8, and the replace handler substitutes invalid UTF-8 instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void PrintJson(std::ostream& out, const nlohmann::ordered_json& value) { out << JsonLine(value) << "\n"; }

void PrintJsonError(std::ostream& out, int code, const std::string& text) {
  nlohmann::ordered_json error;
  error["error"] = {{"code", code}, {"text", PrinterText(text)}};
  PrintJson(out, error);
}

}  // namespace tarq::cli
