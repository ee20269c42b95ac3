// A picture file (BMP, JPEG, PNG, GIF) becomes the printer's 1-bit bitmap: scaled by a
// magnification, each dot black or white whichever is nearer to the source colour, written as a
// 1-bit BMP working file, checked against the printable width and packed into the printer's
// bitmap layout.
//
// Printer bitmap (little-endian): bytes per row B = ceil(width / 8) (2 bytes), bands
// H8 = ceil(height / 8) (2 bytes), then B × H8 × 8 row bytes, top row first, the most significant
// bit the leftmost dot, 1 = black; rows past the height and bits past the width are 0.
//
// The decoders are Qt's (QtGui) inside the implementation; this header is Qt-free so tarq-cli
// uses it too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarq {

// A 1-bit picture in memory: rows of ceil(width / 8) bytes, top row first, most significant bit
// leftmost, 1 = black.
struct MonoBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rows;
  int BytesPerRow() const { return (width + 7) / 8; }
  bool Black(int x, int y) const;
};

enum class PictureError {
  None,
  FileMissing,       // "_Err_FileNotExist"
  NotConverted,      // unknown extension (compared exactly: ".bmp" ".jpg" ".png" ".gif")
  DecoderFailed,     // "_E_IC", then the decoder's own text
  WorkingFileFailed, // the working file could not be written or read
  TooWide,           // "_E_ITW"
};

// round(factor × size) with halves to the even neighbour (2.5 × 3 = 7.5 → 8).
int ScaledDots(int size, double factor);

// The converted picture: decode by extension (a GIF's first frame), stretch the whole picture to
// ScaledDots(w) × ScaledDots(h), nearest of black and white per dot (transparent parts count as
// white). error None on success; decoderText holds the decoder's message on DecoderFailed.
// A side that rounds to nothing keeps one dot; a magnification that is not a positive number
// converts nothing (NotConverted); a result over 32767 dots a side or 64 Mi dots in all is a
// DecoderFailed (a mistaken magnification, not a printable picture).
struct Conversion {
  PictureError error = PictureError::None;
  std::string decoderText;
  MonoBitmap bitmap;
};
Conversion ConvertPicture(const std::string& sourcePath, double magnification);

// ConvertPicture, then the result written to the working file as a 1-bit BMP (palette black,
// white; a 0 bit is black).
Conversion ConvertToMonochrome(const std::string& sourcePath, const std::string& workingFile,
                               double magnification);

// 1-bit BMP working file ↔ MonoBitmap.
bool WriteMonochromeBmp(const MonoBitmap& bitmap, const std::string& path);
std::optional<MonoBitmap> ReadMonochromeBmp(const std::string& path);

// The widest picture a printer takes: 1248 dots at 300 dpi, 864 otherwise.
int MaxPictureWidth(int dpi);
// None, FileMissing (working file absent), WorkingFileFailed or TooWide.
PictureError CheckImageWidth(const std::string& workingFile, int maxWidth);

// The printer bitmap payload of a 1-bit picture (header included); empty for an empty bitmap or
// one too large for the 2-byte header fields.
std::string BuildPrinterBitmap(const MonoBitmap& bitmap);
// The same read from the working file; nullopt when it cannot be read.
std::optional<std::string> BuildPrinterBitmap(const std::string& workingFile);

// Where the working file "CBT.bmp" lives: the program folder, or the user data folder when the
// program folder is read-only (WritableFolderFor).
std::string WorkingPicturePath();

// Saves a 1-bit picture as PNG or BMP chosen by the path's extension (".png" / ".bmp", any
// letter case); false for another extension or a failed write.
bool SavePicturePreview(const MonoBitmap& bitmap, const std::string& path);

}  // namespace tarq
