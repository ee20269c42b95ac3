/*
 * Reads and writes text files in the encodings UTF-8, UTF-8 with BOM and UTF-16LE with BOM. It
 * also offers checked byte reads and a few ASCII string helpers. DecodeTextBytes tells the
 * encoding from the BOM and returns sanitised UTF-8, and EncodeText turns UTF-8 back into that
 * encoding's bytes, so a decoded file can be written back in the form it had. Both writers go
 * through ReplaceAtomically. It clears stale temporary files, writes a temporary file named with
 * the process id, syncs it, renames it over the target and then syncs the folder.
 */
#include "core/TextFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tarq {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// Picks 1 to 4 bytes by range. For example, U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|0x29 =
// 0xA9. The callers here only pass values up to 0x10FFFF.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at text[i]; advances i. Returns kReplacement for an invalid sequence
// (consuming one byte).
char32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // A lead byte of 0x80 to 0xBF, or of 0xF8 and above, fits none of the patterns and goes to the
  // replacement branch.
  int len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4; cp = b0 & 0x07; min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the text also yields one replacement and skips one byte.
  if (i + len > text.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // Six bits per continuation byte. E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (C0 80 decodes to 0, which is below 0x80), values above 0x10FFFF and
  // surrogate code points.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

}  // namespace

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // Fast path for runs of ASCII.
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out.push_back(bytes[i++]);
      continue;
    }
    const size_t start = i;
    const char32_t cp = NextCodePoint(bytes, i);
    // A real U+FFFD (EF BF BD) also decodes to kReplacement, but it is copied unchanged. Each
    // invalid byte becomes its own three-byte U+FFFD, so the output can be longer than the input.
    if (cp == kReplacement && !(i - start == 3 && bytes.substr(start, 3) == "\xEF\xBF\xBD")) {
      AppendUtf8(out, kReplacement);
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

// Invalid bytes become U+FFFD. Code points above 0xFFFF are split into surrogates: U+1F600 gives v
// = 0xF600, so D83D and DE00.
std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp >= 0x10000) {
      const char32_t v = cp - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t cp = utf16[i];
    // A high surrogate without a following low one, or a lone low surrogate, becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

DecodedText DecodeTextBytes(std::string_view bytes) {
  DecodedText result;
  // Only a UTF-8 or UTF-16LE BOM is recognised; any other text, including one without a BOM, is
  // decoded as UTF-8.
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    result.encoding = TextEncoding::Utf8Bom;
    result.utf8 = SanitizeUtf8(bytes.substr(kUtf8Bom.size()));
  } else if (bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) {
    result.encoding = TextEncoding::Utf16LeBom;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // Starts after the two BOM bytes and builds little-endian units; an odd trailing byte is
    // dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
    result.utf8 = Utf16ToUtf8(units);
  } else {
    result.encoding = TextEncoding::Utf8;
    result.utf8 = SanitizeUtf8(bytes);
  }
  return result;
}

// The inverse of DecodeTextBytes: decoding and then encoding with the returned encoding keeps the
// file's BOM and byte order.
std::string EncodeText(std::string_view utf8, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      return std::string(utf8);
    case TextEncoding::Utf8Bom:
      return std::string(kUtf8Bom) + std::string(utf8);
    case TextEncoding::Utf16LeBom: {
      std::string out(kUtf16LeBom);
      for (char16_t u : Utf8ToUtf16(utf8)) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
      }
      return out;
    }
  }
  // Reached only for a value outside the enumerators handled above; the text is then returned as
  // plain UTF-8.
  return std::string(utf8);
}

// A missing path, or one that is not a regular file after following links, gives nullopt, as does
// a stream error while copying.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buffer).str();
}

std::optional<DecodedText> ReadTextFile(const std::filesystem::path& path) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return DecodeTextBytes(*bytes);
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes) {
  return WriteFileAtomic(path, bytes, nullptr);
}

// Removes files named target + ".tmp" + 1 to 9 digits when the digits are this process's id or
// name a process that no longer exists. For example, "Option.ini.tmp4321" goes when process 4321
// is gone. The nine-digit limit keeps stol within range.
void RemoveStaleTemporaryFiles(const std::filesystem::path& target) {
  const std::string prefix = target.filename().string() + ".tmp";
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(digits);
    const bool ours = pid == static_cast<long>(::getpid());
    // Another process's file stays unless kill reports ESRCH. Any other error, such as EPERM,
    // means the process exists; a pid of 0 is always kept.
    if (!ours && (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) continue;
    std::error_code removeError;
    std::filesystem::remove(entry.path(), removeError);
  }
}

namespace {

// Repeats partial writes and retries after EINTR. A zero-byte write is reported as EIO so that the
// caller's errno always holds a cause.
bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The temporary file is created with mode (less the umask), written, synced, renamed into place.
bool ReplaceAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                       std::string* reason) {
  // Stores the error text only when reason is given, and always gives false.
  auto fail = [reason](int error) {
    if (reason != nullptr) *reason = std::strerror(error);
    return false;
  };
  // The temporary name is per process, so two processes never share one. Leftovers from ended
  // processes are cleared first.
  RemoveStaleTemporaryFiles(path);
  std::filesystem::path temp = path;
  temp += ".tmp" + std::to_string(::getpid());
  {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0) return fail(errno);
    int error = 0;
    if (!WriteAll(fd, bytes)) error = errno;
    // The bytes must be on the disk before the rename can make them the file: otherwise a power
    // cut after the rename may leave an empty or partial file under the real name.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // The first error wins; a close error is kept only when nothing failed before it.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return fail(error);
    }
  }
  // On POSIX a rename replaces an existing target in one step. On failure the temporary file is
  // removed and the target keeps its old contents.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    return fail(error);
  }
  // The rename lives in the folder: sync the folder too, or after a power cut the folder may still
  // name the old file (or none). The new file is in place already, so a folder that cannot be
  // opened or synced (some file systems refuse) is not a failure of the write.
  const std::filesystem::path folder =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* reason) {
  // The new file gets mode 0666 less the umask.
  return ReplaceAtomically(path, bytes, 0666, reason);
}

bool WriteUserFileAtomic(const std::filesystem::path& path, std::string_view bytes, unsigned mode,
                         std::string* reason) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link at the path is refused as well. A missing path
  // goes on to be created.
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    if (reason != nullptr) *reason = "not a regular file; it was left as it is";
    return false;
  }
  return ReplaceAtomically(path, bytes, mode, reason);
}

// Three outcomes: the default-constructed result for a missing path, Unreadable with a reason, or
// Ok with the bytes. A symbolic link is followed, but a link to a missing file counts as
// unreadable rather than missing.
CheckedRead ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
  CheckedRead result;
  auto unreadable = [&result](std::string why) {
    result.status = FileReadStatus::Unreadable;
    result.reason = std::move(why);
    return result;
  };
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return result;  // missing
    return unreadable(std::strerror(errno));
  }
  struct stat info = link;
  if (S_ISLNK(link.st_mode) && ::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return unreadable("a symbolic link to a missing file");
    return unreadable(std::strerror(errno));
  }
  auto notRegular = [](mode_t mode) -> std::string {
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
    if (S_ISSOCK(mode)) return "not a regular file (a socket)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
    return "not a regular file";
  };
  if (!S_ISREG(info.st_mode)) return unreadable(notRegular(info.st_mode));
  // The limit is printed in whole MB rounded down: a maxBytes of 10485760 reads "larger than 10
  // MB".
  auto tooLarge = [&] {
    return unreadable("larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MB");
  };
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return tooLarge();
  // Non-blocking, in case something else took the file's place since the check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return unreadable(std::strerror(errno));
  // Closes the descriptor on every return from here on.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &info) != 0) return unreadable(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) return unreadable(notRegular(info.st_mode));
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(std::strerror(errno));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // A file that grows past the limit while it is read is refused, even though its size passed
    // the check above.
    if (bytes.size() > maxBytes) return tooLarge();  // it grew while being read
  }
  result.status = FileReadStatus::Ok;
  result.bytes = std::move(bytes);
  return result;
}

// Only A to Z change; bytes of 0x80 and above are left as they are, so UTF-8 sequences pass
// through intact.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// An ASCII-only comparison; the texts must have the same length, byte for byte.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Returns a view into text, so the result must not outlive it. A text of only blanks gives an
// empty view.
std::string_view TrimBlanks(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

}  // namespace tarq
