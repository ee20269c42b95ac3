// Reading and writing the program's text files.
//
// Files the program reads may be UTF-8 (with or without a byte-order mark) or UTF-16LE with its
// mark, as a Windows editor leaves them. Inside the program text is UTF-8. Writes go to a
// temporary file that is renamed into place, so a crash never leaves a half-written file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarq {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LeBom };

struct DecodedText {
  std::string utf8;
  TextEncoding encoding = TextEncoding::Utf8;
};

// Decodes raw file bytes. Invalid UTF-8 sequences become U+FFFD so that later code always sees
// well-formed text.
DecodedText DecodeTextBytes(std::string_view bytes);

// Encodes UTF-8 text back to the given file encoding (adding the mark where it has one).
std::string EncodeText(std::string_view utf8, TextEncoding encoding);

// Reads and decodes a whole file; nullopt when it is missing or unreadable.
std::optional<DecodedText> ReadTextFile(const std::filesystem::path& path);

// Reads a file's raw bytes; nullopt when missing or unreadable.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes bytes to a temporary file beside the target ("<name>.tmp<process number>"), syncs it to
// the disk, renames it into place and syncs the folder, so a crash or power cut at any point
// leaves either the old file or the new one whole, never a torn or missing one. Temporary files
// of that name that a process no longer running left behind are removed first.
// Returns false (and leaves the old file untouched) when any step fails; *reason then gets the
// system's text for the failure ("Permission denied", "No space left on device", ...).
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* reason);

// WriteFileAtomic for a file whose path the user gave (a settings profile): the path must name a
// regular file or nothing; a device, a folder, a FIFO or a symbolic link in its place is refused
// and left as it is (*reason says so). The new file gets the permission bits in mode less the
// process's umask: 0666 for an ordinary file, 0600 for one that holds a secret (readable by its
// owner only from its first byte on).
bool WriteUserFileAtomic(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                         std::string* reason);

// A bounded read of a file that must be a regular file. It never blocks: the type is checked
// before opening and the open is non-blocking, so a FIFO, a device, a folder or a dangling
// symbolic link in the file's place is reported, not read.
enum class FileReadStatus { Ok, Missing, Unreadable };
struct CheckedRead {
  FileReadStatus status = FileReadStatus::Missing;
  std::string bytes;   // Ok: the whole file
  std::string reason;  // Unreadable: why, in words
};
// Removes "<name>.tmp<process number>" files beside target that an interrupted write of a process
// no longer running (or of this process) left behind; a running process's may be in use and stays.
void RemoveStaleTemporaryFiles(const std::filesystem::path& target);

CheckedRead ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

// UTF-8 <-> UTF-16 conversions (invalid input becomes U+FFFD).
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);

// ASCII-only case folding, as used for section and key names.
std::string AsciiLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Trims blanks (space, tab, CR, LF, vertical tab, form feed) from both ends.
std::string_view TrimBlanks(std::string_view text);

}  // namespace tarq
