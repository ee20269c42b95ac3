// The block field decoder of every block form (the first input byte picks it) on an arbitrary
// 256-byte parameter block: the form reads it without changing a byte, and the settings it
// shows, set again, leave a block that shows the same settings.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "params/BlockForms.h"
#include "params/BlockSettings.h"

using namespace tarq;

namespace {

// Every form bound once, with the item lists a model gives them.
const std::vector<std::vector<BoundField>>& BoundForms() {
  static const auto forms = [] {
    ItemEnvironment env;
    env.text = [](std::string_view key) { return std::string(key); };
    env.speeds = {"2", "3", "4", "5", "6"};
    env.protocols = {"0=ESC", "1=TSPL", "3=CPCL", "4=ZPL"};
    std::vector<std::vector<BoundField>> bound;
    for (const BlockFormSpec& form : BlockFormSpecs()) bound.push_back(BindFormFields(form, env));
    return bound;
  }();
  return forms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the form, the next 256 are the block.
  if (size < 1) return 0;
  const auto& forms = BoundForms();
  const std::vector<BoundField>& fields = forms[data[0] % forms.size()];
  ParamBlock block{};
  std::copy_n(data + 1, std::min(size - 1, block.size()), block.begin());
  const ParamBlock received = block;

  {
    const std::vector<SettingLine> lines = ReadSettings(fields, block);
    FUZZ_CHECK(lines.size() <= fields.size());
    FUZZ_CHECK(block == received);  // reading never changes the block
    (void)DecodeForm(fields, block);

    std::vector<std::string> assignments;
    for (const SettingLine& line : lines) {
      FUZZ_CHECK(!line.name.empty());
      assignments.push_back(line.name + "=" + line.value);
    }
    ParamBlock written = block;
    const ApplyResult result = ApplySettings(fields, assignments, written);
    if (!result.ok) {
      FUZZ_CHECK(written == block);  // a refused set writes nothing
      FUZZ_CHECK(!result.error.empty());
      return 0;
    }
    // What the form showed, set again, shows the same.
    const std::vector<SettingLine> again = ReadSettings(fields, written);
    FUZZ_CHECK(again.size() == lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      FUZZ_CHECK(again[i].name == lines[i].name);
      FUZZ_CHECK(again[i].value == lines[i].value);
    }
  }
  return 0;
}
