/*
 * Turns raw printer replies into the text the information and status windows show. Each decoder
 * returns nullopt for a reply of the wrong size or shape rather than a guessed value. The status
 * words live in one static table, and DecodeStatus walks it in order, so its result always keeps
 * table order.
 */
#include "tools/PrinterReplies.h"

#include "core/Numbers.h"

namespace tarq {

std::optional<std::string> VersionText(std::string_view bytes) {
  // Any count other than three or four means the reply is cut or padded. Each byte is printed as
  // an unsigned decimal, so the bytes 1, 2, 3, 4 give "V 1.2.3.Beta4".
  if (bytes.size() != 3 && bytes.size() != 4) return std::nullopt;
  auto part = [&](std::size_t i) { return std::to_string(static_cast<unsigned char>(bytes[i])); };
  std::string text = "V " + part(0) + "." + part(1) + "." + part(2);
  if (bytes.size() == 4 && bytes[3] != 0) text += ".Beta" + part(3);
  return text;
}

std::optional<std::string> JourneyText(std::string_view bytes, bool journeyMm) {
  if (bytes.size() != 4) return std::nullopt;
  std::uint64_t n = 0;
  // The first byte is the most significant, so a reply of 0, 0, 3, 232 gives n = 1000.
  for (std::size_t i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(bytes[i]);
  // With n = 1000 the JourneyMM counter gives 1.0, and the other counter gives 1000 / 10 × 3 / 100
  // = 3.0, before FormatDecimal shortens them.
  const double value = journeyMm ? static_cast<double>(n) / 1000.0
                                 : static_cast<double>(n) / 10.0 * 3.0 / 100.0;
  return FormatDecimal(value) + " (m)";
}

std::optional<std::string> MileageText(std::string_view reply) {
  // The eighteen characters include the sign, so a negative reply carries at most 17 digits.
  if (reply.empty() || reply.size() > 18) return std::nullopt;
  const bool negative = reply[0] == '-';
  std::string_view digits = negative ? reply.substr(1) : reply;
  if (digits.empty()) return std::nullopt;
  // At most 18 digits: below 10^18, so n × 254 fits easily in 128 bits.
  unsigned __int128 n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  // n × 2.54 / 100 metres is n × 254 / 100 hundredths; rounded to the nearest hundredth in
  // integers, so 0.005 steps never fall to binary rounding.
  const unsigned __int128 hundredths = (n * 254 + 50) / 100;
  // Whole metres stay below 2.54 × 10^16, within 64 bits.
  std::string text = std::to_string(static_cast<unsigned long long>(hundredths / 100));
  // Worked: n = 5 gives (1270 + 50) / 100 = 13 hundredths, so 0 whole metres and fraction 13,
  // printed "0.13m". n = 1 gives 3 hundredths, printed "0.03m".
  const unsigned fraction = static_cast<unsigned>(hundredths % 100);
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    // A trailing zero in the fraction is dropped, so 10 hundredths print as ".1", never ".10".
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  // The sign is added only when the rounded value is not zero, so "-0" gives "0m" while "-1" gives
  // "-0.03m".
  if (negative && hundredths != 0) text = "-" + text;
  return text + "m";
}

std::string NonZeroText(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    // NUL bytes are dropped wherever they sit, not only at the end.
    if (c != 0) text += c;
  }
  return text;
}

std::optional<std::string> ProduceDateText(std::string_view reply) {
  if (reply.size() != 8) return std::nullopt;
  return std::string(reply);
}

const std::array<StatusWord, 14>& StatusWords() {
  // As a function-local static, the table is built once on the first call, and C++ makes that
  // first initialisation thread-safe.
  static const std::array<StatusWord, 14> words = {{
      {18, 0x01, "FormPrinterStatus_HeadTooHot", "HeadTooHot", "print head too hot"},
      {18, 0x02, "FormPrinterStatus_StandBy", "StandBy", "standing by"},
      {18, 0x04, "FormPrinterStatus_Printing", "Printing", "printing"},
      {18, 0x08, "FormPrinterStatus_TOF_Error", "TOF_Error", "top-of-form (gap or mark) not found"},
      {18, 0x10, "FormPrinterStatus_LabelEnd", "LabelEnd", "paper out"},
      {18, 0x20, "FormPrinterStatus_RibbonEnd", "RibbonEnd", "ribbon out"},
      {18, 0x40, "FormPrinterStatus_LabelSeizing", "LabelSeizing", "paper jam"},
      {18, 0x80, "FormPrinterStatus_LabelJumpping", "LabelJumpping", "label skipped"},
      {17, 0x01, "FormPrinterStatus_LabelCalibrating", "LabelCalibrating", "calibrating the label sensor"},
      {17, 0x02, "FormPrinterStatus_CutterError", "CutterError", "cutter error"},
      {17, 0x04, "FormPrinterStatus_FormError", "FormError", "label format error"},
      {17, 0x08, "FormPrinterStatus_MemoryWriteError", "MemoryWriteError", "memory write error"},
      {17, 0x10, "FormPrinterStatus_IllegalCommand", "IllegalCommand", "illegal command received"},
      {17, 0x20, "FormPrinterStatus_CoverOpen", "CoverOpen", "cover open"},
  }};
  return words;
}

std::optional<std::vector<StatusWord>> DecodeStatus(std::string_view reply) {
  if (reply.size() != kStatusReplyLength) return std::nullopt;
  std::vector<StatusWord> set;
  for (const StatusWord& word : StatusWords()) {
    // The size check above guarantees that the table's byte indices 17 and 18 lie inside the
    // reply.
    if (static_cast<unsigned char>(reply[static_cast<std::size_t>(word.byte)]) & word.bit) {
      set.push_back(word);
    }
  }
  return set;
}

}  // namespace tarq
