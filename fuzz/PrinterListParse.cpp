// The printer list on arbitrary file bytes: every record it yields is stored again as a line
// that reads back as the same record, and a stored list reads back record for record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "core/PrinterList.h"
#include "core/TextFile.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<PrinterRecord> records = ParsePrinterList(bytes);

  std::vector<std::string> stored;
  std::vector<PrinterRecord> cleaned;
  for (const PrinterRecord& record : records) {
    // A line never holds a line end, so no record is a blank line.
    const std::string line = ComposePrinterRecord(record);
    FUZZ_CHECK(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos);
    const PrinterRecord back = ParsePrinterRecord(line);
    // Storing is cleaning: a second round changes nothing.
    FUZZ_CHECK(ComposePrinterRecord(back) == line);
    FUZZ_CHECK(back.Name == CleanPrinterField(record.Name));
    FUZZ_CHECK(back.Kind == CleanPrinterField(record.Kind));
    FUZZ_CHECK(back.PortString == CleanPrinterField(record.PortString));
    FUZZ_CHECK(back.Version == CleanPrinterField(record.Version));
    cleaned.push_back(back);
    stored.push_back(line);
  }
  // The list is written back in the encoding it was read in.
  FUZZ_CHECK(ParsePrinterList(PrinterListBytes(stored, DecodeTextBytes(bytes).encoding)) == cleaned);

  // A single stored line, parsed directly (the printer entry dialog's path).
  const PrinterRecord one = ParsePrinterRecord(bytes);
  (void)one;
  return 0;
}
