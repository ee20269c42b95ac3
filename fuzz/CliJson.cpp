// tarq-cli's JSON: whatever bytes a printer answers, the line written is JSON that parses, and its
// text is the printer's (valid UTF-8 as it came, other bytes as Latin-1 characters).
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "cli/CliJson.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  nlohmann::ordered_json value;
  value["productionDate"] = cli::PrinterText(bytes);
  value["printedLength"] = nullptr;
  value["error"] = {{"code", 1011}, {"text", cli::PrinterText(bytes)}};
  const std::string line = cli::JsonLine(value);
  FUZZ_CHECK(line.find('\n') == std::string::npos);
  const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, /*allow_exceptions=*/false);
  FUZZ_CHECK(!parsed.is_discarded());
  const std::string text = parsed.at("productionDate").get<std::string>();
  // Every input byte is one character or part of its own UTF-8 sequence: never fewer bytes out.
  FUZZ_CHECK(text.size() >= bytes.size());
  FUZZ_CHECK(parsed.at("error").at("code") == 1011);
  return 0;
}
