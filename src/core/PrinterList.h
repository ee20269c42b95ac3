// The printer list store: "PrinterList.txt" in the files folder, one printer per line,
// five fields joined with "|": name, port kind, port string, notes, tool version.
//
// Every rewrite goes to a temporary file renamed into place, so the list survives a crash or a
// full disk; a list that is a symbolic link is written through to its target, and temporary files
// left by an interrupted save are removed at the next save. A change keeps the file's encoding
// (UTF-8, with or without its mark, or UTF-16LE). A list that exists but cannot be read (no
// permission, a folder, FIFO or dangling link in its place, larger than 10 MB) is never replaced:
// it is reported and every change is refused. Fields are cleaned before they are stored so that a record never shifts its fields:
// a "|" typed in the notes (or any field) is stored as "¦", line breaks become blanks, and the
// notes keep at most 64 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextFile.h"

namespace tarq {

inline constexpr std::string_view kPrinterListFile = "PrinterList.txt";
inline constexpr std::size_t kMaxNotesCharacters = 64;
// A list larger than this is refused rather than read.
inline constexpr std::size_t kMaxPrinterListBytes = 10 * 1024 * 1024;
// The name of the default record when the model list offers no name.
inline constexpr std::string_view kFallbackPrinterName = "M02";

struct PrinterRecord {
  std::string Name;
  std::string Kind;
  std::string PortString;
  std::string Notes;
  std::string Version;

  bool operator==(const PrinterRecord&) const = default;
};

std::string PrinterListPath();

// The five texts joined with "|" (each cleaned as described above).
std::string ComposePrinterRecord(std::string_view name, std::string_view kind,
                                 std::string_view portString, std::string_view notes,
                                 std::string_view version);
std::string ComposePrinterRecord(const PrinterRecord& record);

// Splits one stored line: pieces 1-3, piece 4 and 5 when present; later pieces are ignored.
PrinterRecord ParsePrinterRecord(std::string_view line);

// The records of a list file's raw bytes (any of the list's encodings), one per non-blank line.
std::vector<PrinterRecord> ParsePrinterList(std::string_view fileBytes);

// The bytes of a list file holding these lines, each ended by CR LF, in the encoding given. A
// list without a mark whose first line begins with U+FEFF is written with the UTF-8 mark, so the
// character stays part of the first record.
std::string PrinterListBytes(const std::vector<std::string>& lines, TextEncoding encoding);

// The default record: the first model name offered, "USB", "USB", empty notes and version.
PrinterRecord DefaultPrinterRecord();

// Reads the list; when the file is missing or yields no line it is created anew holding only the
// default record, and read again. A file that exists but cannot be read is left alone: an error
// box names it and the reason, and the default record is returned without being stored.
std::vector<PrinterRecord> LoadPrinterList();

// Each returns false when the file could not be written or the existing file could not be read
// (the old file is then unchanged); PrinterListFailureText() then says why.
bool AppendPrinterRecord(std::string_view line);
// Replaces the record at a 0-based index counted over the non-blank lines; blank lines are
// dropped by the rewrite. An index past the end changes nothing and returns false.
bool ReplacePrinterRecord(std::size_t index, std::string_view line);
// Rewrites the whole file from rows (the list view's rows, in view order).
bool SavePrinterList(const std::vector<PrinterRecord>& rows);

// The path of the list and the reason the last read or write failed, for an error box
// ("…/PrinterList.txt: Permission denied").
std::string PrinterListFailureText();

// A field as it is stored: "|" → "¦", CR/LF/TAB → blank.
std::string CleanPrinterField(std::string_view text);
// Notes as stored: cleaned and cut to 64 characters (not bytes).
std::string CleanPrinterNotes(std::string_view text);

}  // namespace tarq
