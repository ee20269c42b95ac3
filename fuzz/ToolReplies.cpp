// The tools' replies as the information, status and RFID windows (and tarq-cli) decode them:
// version bytes, the journey counter, the printed length, the production date, the 20-byte
// status and the RFID write acknowledgement. Properties: every decoding ends; a value comes only
// from a reply of its form, and what it shows is what the form says.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "tools/PrinterReplies.h"
#include "tools/Rfid.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);

  if (const auto version = VersionText(reply)) {
    FUZZ_CHECK(size == 3 || size == 4);
    FUZZ_CHECK(version->rfind("V ", 0) == 0);
  }
  for (bool millimetres : {false, true}) {
    if (const auto journey = JourneyText(reply, millimetres)) {
      FUZZ_CHECK(size == 4);
      FUZZ_CHECK(journey->size() > 4 && journey->substr(journey->size() - 4) == " (m)");
    }
  }
  if (const auto metres = MileageText(reply)) {
    // Only an integer of at most 18 characters is a printed length; the text is metres.
    FUZZ_CHECK(size >= 1 && size <= 18);
    FUZZ_CHECK(!metres->empty() && metres->back() == 'm');
    for (char c : reply.substr(reply[0] == '-' ? 1 : 0)) FUZZ_CHECK(c >= '0' && c <= '9');
    for (char c : metres->substr(0, metres->size() - 1)) {
      FUZZ_CHECK((c >= '0' && c <= '9') || c == '.' || c == '-');
    }
  }
  if (const auto date = ProduceDateText(reply)) FUZZ_CHECK(date->size() == 8);
  const std::string shown = NonZeroText(reply);
  FUZZ_CHECK(shown.find('\0') == std::string::npos && shown.size() <= size);

  if (const auto words = DecodeStatus(reply)) {
    FUZZ_CHECK(size == kStatusReplyLength);
    FUZZ_CHECK(words->size() <= StatusWords().size());
    for (const StatusWord& word : *words) {
      FUZZ_CHECK((static_cast<unsigned char>(reply[static_cast<std::size_t>(word.byte)]) & word.bit) != 0);
    }
  }

  const RfidWriteReply write = RfidClassifyWriteReply(reply);
  if (write != RfidWriteReply::Unknown) FUZZ_CHECK(size >= 2 && size <= 6);
  if (RfidIsReadFailure(reply)) FUZZ_CHECK(size == 3 || size == 5);
  return 0;
}
