// Recognising commands in the received byte stream (the parsing half of PrinterEngine).
#include "emulator/PrinterEngine.h"

#include <array>

namespace tarq::emu {

namespace {

constexpr std::string_view kPrefix("\x1b\x1c& V1 ", 7);
constexpr size_t kMaxKeywordLine = 1024;  // bytes after the prefix up to CR LF
constexpr size_t kMaxTextLine = 4096;
constexpr uint32_t kMaxOtaPayload = 1024 * 1024;

struct Fixed {
  std::string_view bytes;
  const char* kind;
  const char* key;
  size_t payload;  // bytes that follow the fixed part
};

using namespace std::string_view_literals;

// Fixed commands; the download packet's payload length depends on the model and is set apart.
constexpr std::array kFixed = {
    Fixed{"ZZZCR\n"sv, "block-read", "ZZZCR", 0},
    Fixed{"ZZZCR\r\n"sv, "block-read", "ZZZCR", 0},
    Fixed{"ZZZCW "sv, "block-write", "ZZZCW", 256},
    Fixed{"\x12\x62"sv, "block-read", "12 62", 0},
    Fixed{"\x12\x63"sv, "block-write", "12 63", 256},
    Fixed{"\x1b\x1b\x08"sv, "protocol-query", "1B 1B 08", 0},
    Fixed{"ZZZGETVERSION\r\n"sv, "version", "ZZZGETVERSION", 0},
    Fixed{"ZZZGETJOURNEY\r\n"sv, "mileage", "ZZZGETJOURNEY", 0},
    Fixed{"SELFTEST\r\n"sv, "selftest", "SELFTEST", 0},
    Fixed{"\x1d\x28\x41\x02\x00\x00"sv, "selftest", "1D 28 41", 1},
    Fixed{"ZZZLEARN\r\n"sv, "learn", "ZZZLEARN", 0},
    Fixed{"ZZZFRONT\r\n"sv, "front-learn", "ZZZFRONT", 0},
    Fixed{"ZZZDENSITYTST\r\n"sv, "module-test", "ZZZDENSITYTST", 0},
    Fixed{"\x12\x56"sv, "module-test", "12 56", 0},
    Fixed{"\x1b\x1b\x04"sv, "module-test", "1B 1B 04", 0},
    Fixed{"\x1b\x1b\x20"sv, "factory-reset", "1B 1B 20", 0},
    Fixed{"\x1b\x21\x52"sv, "factory-reset", "1B 21 52", 0},
    Fixed{"ZZZDFUMODE\r\n"sv, "firmware-mode", "ZZZDFUMODE", 0},
    Fixed{"\x1d\x75\x55\xaa"sv, "firmware-mode", "1D 75 55 AA", 0},
    Fixed{"\x1b\x53"sv, "test-print-lead-in", "1B 53", 0},
};
constexpr std::string_view kPacketMagic("\xdd\xcc\xbb\xaa", 4);

enum class Match { No, Partial, Full };

Match StartsWith(std::string_view buf, std::string_view literal) {
  if (buf.size() >= literal.size()) return buf.substr(0, literal.size()) == literal ? Match::Full : Match::No;
  return literal.substr(0, buf.size()) == buf ? Match::Partial : Match::No;
}

bool Printable(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// Splits a keyword line ("do \"download\" \"fonts\" \"E_a.TTF\"") into words; quoted words lose
// their quotes. Returns false when a quote is not closed.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      size_t end = line.find(' ', i);
      if (end == std::string_view::npos) end = line.size();
      words.emplace_back(line.substr(i, end - i));
      i = end;
    }
  }
  return true;
}

}  // namespace

PrinterEngine::Parsed PrinterEngine::ParseKeyword(std::string_view buf) const {
  Parsed p;
  std::string_view rest = buf.substr(kPrefix.size());
  for (std::string_view verb : {"getkey\r\n"sv, "setkey\r\n"sv}) {
    Match m = StartsWith(rest, verb);
    if (m == Match::Partial) return p;  // need more
    if (m != Match::Full) continue;
    size_t head = kPrefix.size() + verb.size() + 4;  // group, code (2), length
    if (buf.size() < head) return p;
    unsigned group = static_cast<unsigned char>(buf[15]);
    unsigned code = GetLe16(buf, 16);
    unsigned n = static_cast<unsigned char>(buf[18]);
    bool set = verb[0] == 's';
    size_t total = set ? head + n : head;
    if (buf.size() < total) return p;
    p.status = ParseStatus::Complete;
    p.length = total;
    p.command.kind = set ? "setkey" : "getkey";
    p.command.key = std::to_string(code);
    p.command.values = {std::to_string(group), std::to_string(n)};
    if (set) p.command.values.push_back(ToHex(buf.substr(head, n)));
    return p;
  }
  bool partialVerb = false;
  for (std::string_view verb : {"do "sv, "setval "sv, "getval "sv}) {
    Match m = StartsWith(rest, verb);
    if (m == Match::Partial) partialVerb = true;
    if (m != Match::Full) continue;
    size_t end = rest.find("\r\n");
    if (end == std::string_view::npos || end > kMaxKeywordLine) {
      if (rest.size() <= kMaxKeywordLine + 1) return p;  // need more
      p.status = ParseStatus::Skip;
      p.length = buf.size();
      p.note = "oversized keyword command";
      return p;
    }
    std::vector<std::string> words;
    std::string_view line = rest.substr(0, end);
    size_t total = kPrefix.size() + end + 2;
    if (!SplitWords(line, words) || words.size() < 2) {
      p.status = ParseStatus::Skip;
      p.length = total;
      p.note = "malformed keyword command";
      return p;
    }
    p.command.kind = words[0];
    p.command.key = words[1];
    p.command.values.assign(words.begin() + 2, words.end());
    if (words[0] == "do" && words[1] == "ota") {
      // A firmware packet: offset, length and CRC (4 bytes each), then the payload.
      if (buf.size() < total + 12) return p;
      uint32_t n = GetLe32(buf, total + 4);
      if (n > kMaxOtaPayload) {
        p.status = ParseStatus::Skip;
        p.length = total + 12;
        p.note = "firmware packet longer than the printer takes";
        return p;
      }
      if (buf.size() < total + 12 + n) return p;
      p.command.kind = "ota-packet";
      p.command.values = {std::to_string(GetLe32(buf, total)), std::to_string(n),
                          ToHex(buf.substr(total + 8, 4))};
      total += 12 + n;
    }
    p.status = ParseStatus::Complete;
    p.length = total;
    return p;
  }
  if (partialVerb || rest.empty()) return p;
  p.status = ParseStatus::Skip;
  p.length = kPrefix.size();
  p.note = "unknown keyword verb";
  return p;
}

PrinterEngine::Parsed PrinterEngine::ParseText(std::string_view buf) const {
  Parsed p;
  size_t i = 0;
  for (; i < buf.size() && i < kMaxTextLine; ++i) {
    unsigned char c = static_cast<unsigned char>(buf[i]);
    if (c == '\n') break;
    if (c < 0x20 && c != '\t' && c != '\r') break;
  }
  bool newline = i < buf.size() && buf[i] == '\n';
  bool stopped = i < buf.size() && !newline;  // a control byte or the length bound
  std::string_view line = buf.substr(0, i);
  if (!newline && !stopped) {
    // The line may go on; a ZPL format is complete at its ^XZ.
    if (line.size() < 3 || line.substr(line.size() - 3) != "^XZ") return p;
  }
  p.status = ParseStatus::Complete;
  p.length = newline ? i + 1 : i;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  bool zzz = line.substr(0, 3) == "ZZZ";
  p.command.kind = zzz ? "unknown" : "print";
  size_t wordEnd = line.find_first_of(" ,");
  p.command.key = std::string(line.substr(0, wordEnd == std::string_view::npos ? line.size() : wordEnd));
  p.command.values = {std::string(line)};
  if (!newline) p.note = i >= kMaxTextLine ? "text line too long, cut" : "text without line end";
  return p;
}

PrinterEngine::Parsed PrinterEngine::ParsePackage(std::string_view buf) const {
  Parsed p;
  if (packageRemaining_ > 0) {
    size_t n = std::min<size_t>(buf.size(), packageRemaining_);
    p.status = ParseStatus::Complete;
    p.length = n;
    p.command.kind = "package-data";
    p.command.values = {std::to_string(n)};
    return p;
  }
  if (buf.size() < 76) return p;
  p.status = ParseStatus::Complete;
  p.length = 76;
  p.command.kind = "package-header";
  auto field = [&](size_t at) {
    std::string s;
    for (size_t i = at; i < at + 32 && static_cast<unsigned char>(buf[i]) > 0x20; ++i) s.push_back(buf[i]);
    return s;
  };
  p.command.key = field(12);
  p.command.values = {std::to_string(GetLe32(buf, 4)), std::to_string(static_cast<unsigned char>(buf[8])),
                      field(44)};
  return p;
}

size_t PrinterEngine::GarbageLength(std::string_view buf) const {
  // Skip at least one byte, then up to the next byte that can start a command.
  size_t i = 1;
  for (; i < buf.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(buf[i]);
    if (c == 0x1B || c == 0x12 || c == 0x1D || c == 0xDD || Printable(c)) break;
  }
  return i;
}

PrinterEngine::Parsed PrinterEngine::Parse(std::string_view buf) const {
  Parsed p;
  if (buf.empty()) return p;
  if (packageMode_) return ParsePackage(buf);

  bool partial = false;
  switch (StartsWith(buf, kPrefix)) {
    case Match::Full: return ParseKeyword(buf);
    case Match::Partial: partial = true; break;
    case Match::No: break;
  }
  for (const Fixed& f : kFixed) {
    Match m = StartsWith(buf, f.bytes);
    if (m == Match::Partial) partial = true;
    if (m != Match::Full) continue;
    size_t total = f.bytes.size() + f.payload;
    if (buf.size() < total) return p;
    p.status = ParseStatus::Complete;
    p.length = total;
    p.command.kind = f.kind;
    p.command.key = f.key;
    if (f.payload == 1) p.command.values = {std::to_string(static_cast<unsigned char>(buf[f.bytes.size()]))};
    return p;
  }
  switch (StartsWith(buf, kPacketMagic)) {
    case Match::Full: {
      size_t total = profile_.downloadPacketLength + 12;
      if (buf.size() < total) return p;
      p.status = ParseStatus::Complete;
      p.length = total;
      p.command.kind = "download-packet";
      p.command.values = {std::to_string(GetLe32(buf, 4)), std::to_string(GetLe16(buf, 8))};
      return p;
    }
    case Match::Partial: partial = true; break;
    case Match::No: break;
  }
  if (Printable(static_cast<unsigned char>(buf[0]))) {
    Parsed text = ParseText(buf);
    if (text.status == ParseStatus::NeedMore && !partial) return text;
    if (text.status == ParseStatus::Complete) {
      // "SELFTEST" and friends without their line end are a fixed command still arriving.
      if (partial && text.note == "text without line end") return p;
      return text;
    }
    return p;
  }
  if (partial) return p;
  p.status = ParseStatus::Skip;
  p.length = GarbageLength(buf);
  p.note = "unrecognised bytes";
  return p;
}

}  // namespace tarq::emu
