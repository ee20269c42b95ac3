#include "core/PrinterList.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "core/PlatformPaths.h"
#include "core/Settings.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

constexpr std::string_view kEol = "\r\n";

// Why the last read or write of the list failed; empty after a success.
struct Failure {
  bool reading = false;  // the existing file could not be read
  std::string reason;
};
Failure gLastFailure;

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    text += line;
    text += kEol;
  }
  return text;
}

// The non-blank lines of decoded text, each without its line end.
std::vector<std::string> NonBlankLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos <= text.size()) {
    const auto end = text.find('\n', pos);
    std::string line(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!TrimBlanks(line).empty()) lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  return lines;
}

// The list file as it is now.
struct ListFile {
  FileReadStatus status = FileReadStatus::Missing;
  std::string bytes;  // raw
  DecodedText decoded;
  std::string reason;
};

ListFile ReadListFile(const std::string& path) {
  ListFile file;
  CheckedRead read = ReadRegularFile(path, kMaxPrinterListBytes);
  file.status = read.status;
  file.reason = std::move(read.reason);
  if (file.status == FileReadStatus::Ok) {
    file.bytes = std::move(read.bytes);
    file.decoded = DecodeTextBytes(file.bytes);
  }
  return file;
}

bool RefuseUnreadable(const ListFile& file) {
  if (file.status != FileReadStatus::Unreadable) return false;
  gLastFailure = {true, file.reason};
  return true;
}

// Writes the whole list: through a symbolic link to its target, atomically.
bool WriteListBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::path target = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    std::error_code ec;
    target = std::filesystem::canonical(path, ec);
    if (ec) {
      gLastFailure = {false, ec.message()};
      return false;
    }
  }
  std::string reason;
  if (!WriteFileAtomic(target, bytes, &reason)) {
    gLastFailure = {false, reason};
    return false;
  }
  gLastFailure = {};
  return true;
}

// Rewrites the list from lines, keeping the encoding of the file it replaces.
bool WriteListLines(const std::string& path, const ListFile& old, const std::vector<std::string>& lines) {
  const TextEncoding encoding =
      old.status == FileReadStatus::Ok ? old.decoded.encoding : TextEncoding::Utf8;
  return WriteListBytes(path, PrinterListBytes(lines, encoding));
}

}  // namespace

std::string PrinterListPath() {
  const ModuleState& state = Module();
  std::string folder = state.FilesFolder;
  if (folder.empty()) {
    folder = WritableFolder() + "files/";
  } else if (!state.ProgramFolder.empty() && folder == state.ProgramFolder + "files/") {
    // The program folder's own files/: read-only once installed, and the list is then the
    // user's own copy in the user data folder.
    folder = WritableFolderFor(state.ProgramFolder) + "files/";
  }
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

std::string PrinterListBytes(const std::vector<std::string>& lines, TextEncoding encoding) {
  const std::string text = JoinLines(lines);
  // Without the mark, a first record beginning with U+FEFF would be read back as a marked file
  // and lose that character.
  if (encoding == TextEncoding::Utf8 && text.rfind("\xEF\xBB\xBF", 0) == 0) {
    encoding = TextEncoding::Utf8Bom;
  }
  return EncodeText(text, encoding);
}

std::vector<PrinterRecord> ParsePrinterList(std::string_view fileBytes) {
  const auto lines = NonBlankLines(DecodeTextBytes(fileBytes).utf8);
  std::vector<PrinterRecord> records;
  records.reserve(lines.size());
  for (const auto& line : lines) records.push_back(ParsePrinterRecord(line));
  return records;
}

PrinterRecord DefaultPrinterRecord() {
  const auto& names = Module().ModelNameList;
  std::string name = (names && !names->empty()) ? names->front() : std::string(kFallbackPrinterName);
  return PrinterRecord{name, "USB", "USB", "", ""};
}

std::string PrinterListFailureText() {
  const std::string lead =
      LookupText(gLastFailure.reading ? "_Err_ReadPrinterList" : "_Err_SavePrinterList");
  return (lead.empty() ? "" : lead + "\n") + PrinterListPath() + ": " + gLastFailure.reason;
}

std::vector<PrinterRecord> LoadPrinterList() {
  const std::string path = PrinterListPath();
  ListFile file = ReadListFile(path);
  if (RefuseUnreadable(file)) {
    ErrorBox(PrinterListFailureText());
    return {DefaultPrinterRecord()};
  }
  std::vector<PrinterRecord> records = ParsePrinterList(file.bytes);
  if (records.empty()) {
    // Missing or empty: the default printer, in the file's own encoding.
    WriteListLines(path, file, {ComposePrinterRecord(DefaultPrinterRecord())});
    file = ReadListFile(path);
    records = ParsePrinterList(file.bytes);
    // A folder that cannot be written still shows the default printer.
    if (records.empty()) return {DefaultPrinterRecord()};
  }
  gLastFailure = {};
  return records;
}

bool AppendPrinterRecord(std::string_view line) {
  const std::string path = PrinterListPath();
  const ListFile file = ReadListFile(path);
  if (RefuseUnreadable(file)) return false;
  const std::string record = std::string(line) + std::string(kEol);
  if (file.status == FileReadStatus::Missing) return WriteListBytes(path, record);
  // The old bytes stay as they are; the new line is added in the file's encoding and never glued
  // onto a last record without a line end.
  std::string bytes = file.bytes;
  std::string added;
  const auto& text = file.decoded.utf8;
  if (!text.empty() && text.back() != '\n') added += kEol;
  added += record;
  if (file.decoded.encoding == TextEncoding::Utf16LeBom) {
    if (bytes.size() % 2 != 0) bytes.pop_back();  // a stray last byte, never read as text
    bytes += EncodeText(added, TextEncoding::Utf16LeBom).substr(2);  // without the mark
  } else {
    bytes += added;
  }
  return WriteListBytes(path, bytes);
}

bool ReplacePrinterRecord(std::size_t index, std::string_view line) {
  const std::string path = PrinterListPath();
  const ListFile file = ReadListFile(path);
  if (RefuseUnreadable(file)) return false;
  auto lines = NonBlankLines(file.decoded.utf8);
  if (index >= lines.size()) {
    gLastFailure = {false, "record " + std::to_string(index + 1) + " is not in the list"};
    return false;
  }
  lines[index] = std::string(line);
  return WriteListLines(path, file, lines);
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
  const std::string path = PrinterListPath();
  const ListFile file = ReadListFile(path);
  if (RefuseUnreadable(file)) return false;
  return WriteListLines(path, file, lines);
}

}  // namespace tarq
