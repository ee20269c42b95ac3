// The printer's stored-file list and free-space replies, and the stored-name rule. Properties:
// every entry of a list has its two-character prefix taken off and rebuilt the same way; what the
// free-space line shows and what a download is checked against come from one reading; a name the
// rule accepts can go between the command's quotes and round-trips through the printer's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "device/mdlCommands.h"
#include "download/StoredFiles.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);

  const std::string text = StoredNameText(reply);
  FUZZ_CHECK(StoredNameBytes(text) == reply);  // Latin-1 bytes round-trip
  for (const StoredFile& file : ParseStoredList(text)) {
    FUZZ_CHECK(file.StoredName().size() == file.name.size() + 2);
  }

  const auto bytes = CapacityBytes(reply);
  const std::string shown = FormatCapacity(reply, "");
  FUZZ_CHECK(bytes.has_value() == !shown.empty());
  if (bytes) FUZZ_CHECK(shown == std::to_string(*bytes));

  if (CheckDownloadFileName(reply).empty()) {
    // An accepted name: no control byte, no quote, no separator, within U+00FF, 32 characters.
    const std::string sent = StoredNameBytes(reply);
    FUZZ_CHECK(QuotableValue(sent));
    FUZZ_CHECK(sent.find('/') == std::string::npos && sent.find('\\') == std::string::npos);
    FUZZ_CHECK(sent.size() <= 32);
    FUZZ_CHECK(StoredNameText(sent) == reply);
    FUZZ_CHECK(!BuildDoArgs(QuoteKey("download"), QuoteKey("fonts"), "E_" + sent).empty());
  }
  return 0;
}
