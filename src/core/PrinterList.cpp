#include "PrinterList.h"

#include "PlatformPaths.h"
#include "Settings.h"
#include "TextFile.h"
#include "mdlGlobalVar.h"

namespace tarq {

namespace {

constexpr std::string_view kEol = "\r\n";

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += kEol;
  }
  return text;
}

}  // namespace

std::string PrinterListPath() {
  std::string folder = Module().FilesFolder;
  if (folder.empty()) folder = ProgramFolderPath() + "files/";
  return folder + std::string(kPrinterListFile);
}

std::string CleanPrinterField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '|') {
      out += "\xC2\xA6";  // ¦
    } else if (c == '\r' || c == '\n' || c == '\t') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

std::string CleanPrinterNotes(std::string_view text) {
  const std::u16string wide = Utf8ToUtf16(CleanPrinterField(text));
  // Count characters, keeping a surrogate pair whole.
  std::size_t units = 0, characters = 0;
  while (units < wide.size() && characters < kMaxNotesCharacters) {
    const bool pair = wide[units] >= 0xD800 && wide[units] <= 0xDBFF && units + 1 < wide.size();
    units += pair ? 2 : 1;
    ++characters;
  }
  return Utf16ToUtf8(std::u16string_view(wide).substr(0, units));
}

std::string ComposePrinterRecord(std::string_view name, std::string_view kind,
                                 std::string_view portString, std::string_view notes,
                                 std::string_view version) {
  return CleanPrinterField(name) + "|" + CleanPrinterField(kind) + "|" +
         CleanPrinterField(portString) + "|" + CleanPrinterNotes(notes) + "|" +
         CleanPrinterField(version);
}

std::string ComposePrinterRecord(const PrinterRecord& record) {
  return ComposePrinterRecord(record.Name, record.Kind, record.PortString, record.Notes,
                              record.Version);
}

PrinterRecord ParsePrinterRecord(std::string_view line) {
  const auto pieces = SplitText(line, "|");
  PrinterRecord record;
  record.Name = pieces[0];
  if (pieces.size() > 1) record.Kind = pieces[1];
  if (pieces.size() > 2) record.PortString = pieces[2];
  if (pieces.size() > 3) record.Notes = pieces[3];
  if (pieces.size() > 4) record.Version = pieces[4];
  return record;
}

PrinterRecord DefaultPrinterRecord() {
  const auto& names = Module().ModelNameList;
  std::string name = (names && !names->empty()) ? names->front() : std::string(kFallbackPrinterName);
  return PrinterRecord{name, "USB", "USB", "", ""};
}

std::vector<PrinterRecord> LoadPrinterList() {
  const std::string path = PrinterListPath();
  auto lines = LoadTextLines(path);
  if (lines.empty()) {
    WriteFileAtomic(path, ComposePrinterRecord(DefaultPrinterRecord()) + std::string(kEol));
    lines = LoadTextLines(path);
    // A folder that cannot be written still shows the default printer.
    if (lines.empty()) return {DefaultPrinterRecord()};
  }
  std::vector<PrinterRecord> records;
  records.reserve(lines.size());
  for (const auto& line : lines) records.push_back(ParsePrinterRecord(line));
  return records;
}

bool AppendPrinterRecord(std::string_view line) {
  const std::string path = PrinterListPath();
  std::string text = ReadFileBytes(path).value_or(std::string());
  if (!text.empty() && text.back() != '\n') text += kEol;  // never glue onto the last record
  text += std::string(line);
  text += kEol;
  return WriteFileAtomic(path, text);
}

bool ReplacePrinterRecord(std::size_t index, std::string_view line) {
  const std::string path = PrinterListPath();
  auto lines = LoadTextLines(path);
  if (index >= lines.size()) return false;
  lines[index] = std::string(line);
  return WriteFileAtomic(path, JoinLines(lines));
}

bool SavePrinterList(const std::vector<PrinterRecord>& rows) {
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  // Rows already stored keep their notes whole; only separators and line breaks are cleaned.
  for (const auto& row : rows) {
    lines.push_back(CleanPrinterField(row.Name) + "|" + CleanPrinterField(row.Kind) + "|" +
                    CleanPrinterField(row.PortString) + "|" + CleanPrinterField(row.Notes) + "|" +
                    CleanPrinterField(row.Version));
  }
  return WriteFileAtomic(PrinterListPath(), JoinLines(lines));
}

}  // namespace tarq
