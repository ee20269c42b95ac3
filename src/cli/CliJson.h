// What tarq-cli writes as JSON (info and status with --json): printer texts made valid UTF-8, one
// shape for a failure, and the writing itself, through nlohmann::json.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>

namespace tarq::cli {

// A printer's text as JSON text: valid UTF-8 stays as it is; otherwise the bytes are single-byte
// text as the printers send it (Latin-1), so the output is always valid UTF-8.
nlohmann::ordered_json PrinterText(const std::string& bytes);
// PrinterText of the value, or null.
nlohmann::ordered_json PrinterValue(const std::optional<std::string>& value);

// The one line of a JSON value (invalid UTF-8, should any remain, replaced rather than thrown).
std::string JsonLine(const nlohmann::ordered_json& value);
void PrintJson(std::ostream& out, const nlohmann::ordered_json& value);
// The one shape of a failure: {"error": {"code": N, "text": "..."}}, N the port library's code
// (README, "Printer connections and troubleshooting").
void PrintJsonError(std::ostream& out, int code, const std::string& text);

}  // namespace tarq::cli
