// What the printer stores: its two memories with their name prefixes, the kind words of the
// stored categories, the list reply, the rule for names a file may be stored under, and the
// free-space line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

enum class StorageMemory { Ram, Flash };

inline constexpr std::string_view kRamPrefix = "R_";
inline constexpr std::string_view kFlashPrefix = "E_";
inline constexpr std::string_view kKindFonts = "fonts";
inline constexpr std::string_view kKindBitmaps = "bitmaps";

// "R_" or "E_".
std::string_view StoragePrefix(StorageMemory memory);
// The selector item text of a memory (language keys "FormDLFile_cmbLakeBoart1" RAM,
// "FormDLFile_cmbLakeBoart2" flash).
std::string MemoryItemText(StorageMemory memory);
// The capacity keys of a memory: "use_capacity_ram"/"remain_capacity_ram" or
// "use_capacity"/"remain_capacity".
std::string_view UsedCapacityKey(StorageMemory memory);
std::string_view RemainingCapacityKey(StorageMemory memory);

// One entry of a list reply: the memory (RAM when the stored name starts with "R", flash
// otherwise) and the name without its two-character prefix.
struct StoredFile {
  StorageMemory memory = StorageMemory::Flash;
  std::string name;
  // The prefix rebuilt from the memory, then the name ("E_logo.GRF").
  std::string StoredName() const;
};

// The comma-separated list reply of getval "fonts" / "bitmaps"; empty entries are skipped.
std::vector<StoredFile> ParseStoredList(std::string_view reply);

// A list row's memory from the text its memory column shows: the RAM item text is RAM,
// anything else flash.
StorageMemory MemoryFromItemText(std::string_view itemText);

// The rule for a name a file is stored under (the bare file name, UTF-8): more than 32
// characters → "_Err_FileNameLength" formatted with 33; a blank or a character above U+00FF →
// "msgASCIIFileName"; a control character (C0, DEL, C1), a double quote or a path separator
// ("/", "\\") → "msgFileNameCharacters". Empty when the name is acceptable.
std::string CheckDownloadFileName(std::string_view fileName);

// A stored name goes to the printer one byte per character (Latin-1: the name rule keeps it within
// U+00FF; a character beyond becomes "?"), and the printer's list comes back the same way, so a
// name round-trips: "café.TTF" is stored as the bytes 63 61 66 E9 2E 54 54 46.
std::string StoredNameBytes(std::string_view utf8Name);
std::string StoredNameText(std::string_view latin1Bytes);

// A picture's stored name: the file name with its last three characters replaced by "GRF"
// ("logo.bmp" → "logo.GRF").
std::string GrfStoredName(std::string_view fileName);

// The one reading of a capacity reply ("100000", "100000\r\n", " 1234.6"): the number rounded to
// a whole one, blanks and line ends around it ignored; nullopt when it is not a number. What the
// free-space line shows and what a download is checked against both come from it.
std::optional<long long> CapacityBytes(std::string_view replyText);

// A capacity reply as a number with thousands separators and no decimals ("1234567" with "," →
// "1,234,567"); empty when the text is not a number.
std::string FormatCapacity(std::string_view replyText, std::string_view groupSeparator);

// "FormDLF_SpaceInfo" with "{0}" the formatted remaining and "{1}" the formatted used capacity.
std::string FreeSpaceLine(std::string_view remainingReply, std::string_view usedReply,
                          std::string_view groupSeparator);

}  // namespace tarq
