// The numbered-key replies of the M14 and M01P forms: every key's bytes, the speed limits and
// each reply's success taken from the input, through the same read the forms make. Every combo
// keeps its selection inside its items, and a Set right after reading writes only keys whose
// bytes are exactly what the printer reported.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "params/NumberedExchange.h"

using namespace tarq;

namespace {

std::string EchoKey(std::string_view key) { return std::string(key); }

// A reply that is missing (nullopt) when the input says so or has run out.
std::optional<std::string> NextReply(FuzzedDataProvider& input, std::size_t maximum) {
  if (input.remaining_bytes() == 0 || input.ConsumeIntegral<std::uint8_t>() == 0xFF) return std::nullopt;
  return input.ConsumeRandomLengthString(maximum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const NumberedForm form = input.ConsumeBool() ? NumberedForm::M14 : NumberedForm::M01P;
  const std::uint8_t capabilities = input.ConsumeIntegral<std::uint8_t>();

  ModelContext context;
  context.baseName = "M14";
  context.listedName = "M14-B";
  // The model's groups and features, a few switched on by the input.
  context.catalog = [capabilities](std::string_view key) {
    return (capabilities & 1) ? std::string("M14,M14-B") : std::string();
  };
  context.group = [capabilities](std::string_view) {
    return (capabilities & 2) ? std::string("M14-B") : std::string();
  };
  context.permission = [capabilities](std::string_view) { return (capabilities & 4) ? 1 : 0; };
  const std::uint8_t group = (capabilities & 8) ? 0x21 : kFixedKeyGroup;
  const NumberedLayout layout = NumberedLayoutFor(form, context, group, EchoKey);

  NumberedKeyExchange x;
  x.SetkeyGroup = [group] { return group; };
  x.CreatePrinter = [] { return 0; };
  x.OpenPort = [] { return 0; };
  x.ClosePort = [] {};
  x.OpenCurrent = [] { return true; };
  x.Close = [] {};
  x.Release = [] {};
  x.OpenHeld = [] { return true; };
  x.CloseHeld = [] {};
  x.GetValue = [&input](std::string_view) { return NextReply(input, 16).value_or(""); };
  x.Drain = [&input] { return NextReply(input, 512).value_or(""); };
  x.GetText = [&input](std::uint8_t, std::uint16_t, int n) { return NextReply(input, n < 0 ? 0 : n); };
  x.GetByte = [&input](std::uint8_t, std::uint16_t) -> std::optional<std::uint8_t> {
    const auto reply = NextReply(input, 1);
    if (!reply || reply->size() != 1) return std::nullopt;
    return static_cast<std::uint8_t>((*reply)[0]);
  };
  x.GetWord = [&input](std::uint8_t, std::uint16_t) -> std::optional<std::uint16_t> {
    const auto reply = NextReply(input, 2);
    if (!reply || reply->size() != 2) return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>((*reply)[0]) |
                                      (static_cast<std::uint8_t>((*reply)[1]) << 8));
  };
  x.SetText = [](std::uint8_t, std::uint16_t, std::string_view, int) { return 0; };
  x.SetByte = [](std::uint8_t, std::uint16_t, std::uint8_t) { return 0; };
  x.SetWord = [](std::uint8_t, std::uint16_t, int, bool) { return 0; };
  x.Do = [](std::string_view) { return 0; };

  const NumberedReadResult read = ReadNumberedKeys(x, layout, context, "fuzz");
  for (const auto& [code, items] : read.layout.items) {
    const auto shown = read.shown.find(code);
    if (shown == read.shown.end()) continue;
    FUZZ_CHECK(shown->second.index >= -1 && shown->second.index < static_cast<int>(items.size()));
  }

  const auto baseline = BaselineOf(read);
  const auto writes = PlanKeyWrites(read.layout, baseline, read.shown);
  for (const KeyWrite& write : writes) {
    const auto key = baseline.find(write.code);
    FUZZ_CHECK(key != baseline.end() && key->second.stored.has_value());  // never a key not read
    FUZZ_CHECK(key->second.writesBack);
    FUZZ_CHECK(write.bytes == *key->second.stored);
  }
  for (const std::uint16_t code : UnreadKeys(read, baseline)) {
    FUZZ_CHECK(read.layout.Takes(code));
  }
  return 0;
}
