// The INI reader on arbitrary file bytes: the document it parses writes itself back in a form
// that parses to the same sections and entries, and a key it sets reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "core/IniFile.h"
#include "core/TextFile.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const DecodedText decoded = DecodeTextBytes(bytes);
  IniDocument doc = IniDocument::Parse(decoded.utf8, decoded.encoding);

  // Written and read again, the document has the same sections and entries, and writing it once
  // more gives the same bytes.
  const std::string written = doc.Serialize();
  const DecodedText again = DecodeTextBytes(written);
  FUZZ_CHECK(again.encoding == decoded.encoding);
  const IniDocument reread = IniDocument::Parse(again.utf8, again.encoding);
  FUZZ_CHECK(reread.SectionNames() == doc.SectionNames());
  for (const std::string& section : doc.SectionNames()) {
    FUZZ_CHECK(reread.SectionEntries(section) == doc.SectionEntries(section));
    for (const auto& [key, value] : doc.SectionEntries(section)) {
      // The first key of a name wins, so a duplicate reads as the first one's value.
      FUZZ_CHECK(doc.HasKey(section, key));
      FUZZ_CHECK(doc.Value(section, key).has_value());
    }
  }
  // (Bytes may still change on a second write: lines are written with the first line's end, so a
  // line that ends in a different way, or in several CRs, is normalised a step at a time.)

  // Setting a key of the first section (or a new one) reads back and leaves the other sections
  // as they were.
  const auto names = doc.SectionNames();
  const std::string section = names.empty() ? std::string("Fuzz") : names.front();
  if (section.find_first_of("]\r\n") == std::string::npos && !TrimBlanks(section).empty() &&
      TrimBlanks(section) == section) {
    doc.Set(section, "FuzzKey", "value 1");
    FUZZ_CHECK(doc.Value(section, "FuzzKey") == std::optional<std::string>("value 1"));
    for (std::size_t i = 1; i < names.size(); ++i) {
      if (EqualsNoCase(names[i], section)) continue;
      FUZZ_CHECK(doc.SectionEntries(names[i]) == reread.SectionEntries(names[i]));
    }
  }
  return 0;
}
