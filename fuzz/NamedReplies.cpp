// The key-value replies of the named parameter forms: a reply per entry of the form's reading
// order taken from the input, shown in the controls as the form shows them. Every combo keeps a
// selection inside its items, and a Set right after reading writes nothing the printer did not
// report: each planned value is exactly the printer's own reply.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "params/NamedFields.h"

using namespace tarq;

namespace {

std::string EchoKey(std::string_view key) { return std::string(key); }

void CheckCombos(const NamedControls& controls) {
  for (const auto& [name, combo] : controls.combos) {
    FUZZ_CHECK(combo.selected >= -1);
    FUZZ_CHECK(combo.selected < static_cast<int>(combo.items.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const NamedForm form = input.ConsumeBool() ? NamedForm::M08 : NamedForm::M09;
  const std::vector<std::string> releaseList = {"0=Off", "3=3", "7=7"};
  const std::string coverName = "platenin_locat";
  const ModelContext context;
  NamedControls controls = InitialNamedControls(form, context, releaseList, EchoKey);
  CheckCombos(controls);

  NamedReadNotes notes;
  std::map<std::string, std::string, std::less<>> replies;
  for (std::string_view entry : NamedReadOrder(form)) {
    if (input.remaining_bytes() == 0) break;
    const std::string reply = input.ConsumeRandomLengthString(64);
    ApplyNamedReply(form, context, releaseList, entry, reply, notes, controls);
    CheckCombos(controls);
    replies[std::string(entry)] = reply;
  }

  const NamedBaseline baseline = NamedBaselineOf(form, replies, controls, releaseList, coverName);
  for (const auto& [entry, back] : baseline.writesBack) {
    if (back) FUZZ_CHECK(baseline.readValues.at(entry).has_value());
    FUZZ_CHECK(!NamedChangedSinceReading(baseline, controls, releaseList, entry));
  }
  const auto writes = PlanNamedWrites(form, baseline, controls, releaseList, coverName, {});
  for (const NamedPlannedWrite& write : writes) {
    FUZZ_CHECK(replies.count(write.entry) == 1);
    FUZZ_CHECK(baseline.writesBack.at(write.entry));
    const auto wire = NamedWireValue(controls, releaseList, write.entry);
    FUZZ_CHECK(wire.has_value());
    if (write.entry != "bt_name") FUZZ_CHECK(*wire == replies.at(write.entry));
  }

  // Choosing by hand after reading keeps every selection inside its items.
  if (input.remaining_bytes() > 0) {
    // A combo reports one of its items or none (-1).
    const auto pick = [&input, &controls](const char* combo) {
      const int count = static_cast<int>(controls.combos[combo].items.size());
      return input.ConsumeIntegralInRange(-1, count - 1);
    };
    ApplyNamedProtocolChoice(form, pick("cmbProtocol"), notes, controls);
    CheckCombos(controls);
    ApplyNamedPaperTypeChoice(pick("cmbJudgePaperMode"), controls);
    CheckCombos(controls);
  }
  return 0;
}
