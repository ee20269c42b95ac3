/*
 * Maps status word names to bits of status bytes 17 and 18, and turns a --status text into the
 * bytes to raise and how many status answers they last. ParseStatusWords first splits off an
 * optional *N count, then looks up each comma-separated word in the StatusBits table and ORs its
 * bit into the right byte.
 */
#include "emulator/StatusWords.h"

namespace tarq::emu {

const std::vector<StatusBit>& StatusBits() {
  static const std::vector<StatusBit> bits = {
      {"head-hot", 18, 0x01},      {"standby", 18, 0x02},       {"printing", 18, 0x04},
      {"tof-error", 18, 0x08},     {"paper-out", 18, 0x10},     {"ribbon-out", 18, 0x20},
      {"paper-jam", 18, 0x40},     {"label-skip", 18, 0x80},    {"calibrating", 17, 0x01},
      {"cutter-error", 17, 0x02},  {"form-error", 17, 0x04},    {"memory-error", 17, 0x08},
      {"illegal-command", 17, 0x10}, {"cover-open", 17, 0x20},
  };
  return bits;
}

std::optional<RaisedStatus> ParseStatusWords(std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<RaisedStatus> {
    if (error) *error = why;
    return std::nullopt;
  };
  RaisedStatus raised;
  // Only the first '*' splits, so a second one fails as a non-digit. At most six digits keep n
  // below a million, well within int. "paper-out*3" gives clearAfter 3 and leaves "paper-out" to
  // split.
  const std::size_t star = text.find('*');
  if (star != std::string_view::npos) {
    const std::string_view count = text.substr(star + 1);
    if (count.empty() || count.size() > 6) return fail("the count after * must be a number");
    int n = 0;
    for (char c : count) {
      if (c < '0' || c > '9') return fail("the count after * must be a number");
      n = n * 10 + (c - '0');
    }
    if (n == 0) return fail("the count after * must be at least 1");
    raised.clearAfter = n;
    text = text.substr(0, star);
  }
  // "none" keeps both bytes zero but keeps any count, so "none*2" is accepted.
  if (text == "none") return raised;
  std::size_t start = 0;
  // The <= checks the word after the last comma. An empty text or a trailing comma yields an empty
  // word, which matches no name and fails. A repeated word only sets the same bit again.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, end - start);
    bool known = false;
    for (const StatusBit& bit : StatusBits()) {
      if (word == bit.name) {
        (bit.byte == 17 ? raised.byte17 : raised.byte18) |= bit.bit;
        known = true;
      }
    }
    if (!known) return fail("not a status word: \"" + std::string(word) + "\"");
    start = end + 1;
  }
  return raised;
}

}  // namespace tarq::emu
