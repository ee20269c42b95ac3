// The picture loader and bitmap builder on arbitrary picture files: the first input byte picks
// the extension (and with it the decoder) and the magnification, the rest is the file. A picture
// that converts gives a bitmap of the size it says, its working BMP reads back as the same
// bitmap, and the printer bitmap has the size its header announces with nothing set past the
// picture's width or height.
//
// Decoding is capped at 1 MB per picture (the program keeps Qt's 128 MB): a few bytes of header
// can announce a picture of millions of dots, and decoding, scaling and packing those at every
// run held the rate near 150 executions a second even at an 8 MB cap (most of the time went to
// filling fresh pages). A megabyte still holds a 512 x 512 picture of 32-bit dots, beyond every
// branch of the decoders and the converter. Large pictures are the unit tests' and the
// benchmark's job; here the decoders' refusal of them is what runs.
#include <QImageReader>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "ScratchFile.h"
#include "download/PictureConversion.h"

using namespace tarq;

namespace {

void CheckPrinterBitmap(const MonoBitmap& bitmap, const std::string& payload) {
  if (payload.empty()) return;  // too large for the header fields
  const auto byte = [&payload](std::size_t i) { return static_cast<std::uint8_t>(payload[i]); };
  const std::size_t bytesPerRow = byte(0) | (byte(1) << 8);
  const std::size_t bands = byte(2) | (byte(3) << 8);
  FUZZ_CHECK(bytesPerRow == static_cast<std::size_t>(bitmap.BytesPerRow()));
  FUZZ_CHECK(bands == static_cast<std::size_t>((bitmap.height + 7) / 8));
  FUZZ_CHECK(payload.size() == 4 + bytesPerRow * bands * 8);
  if (payload.size() > (1u << 16)) return;  // the dot-by-dot comparison for small pictures only
  for (std::size_t row = 0; row < bands * 8; ++row) {
    for (std::size_t x = 0; x < bytesPerRow * 8; ++x) {
      const bool set = byte(4 + row * bytesPerRow + x / 8) & (0x80 >> (x % 8));
      const bool inside = row < static_cast<std::size_t>(bitmap.height) &&
                          x < static_cast<std::size_t>(bitmap.width);
      FUZZ_CHECK(set == (inside && bitmap.Black(static_cast<int>(x), static_cast<int>(row))));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const bool capped = [] {
    QImageReader::setAllocationLimit(1);
    return true;
  }();
  (void)capped;
  static const char* const kExtensions[] = {".bmp", ".png", ".gif", ".jpg"};
  static const double kMagnifications[] = {1.0, 0.5, 2.0, 0.3};
  const char* extension = kExtensions[data[0] & 3];
  const double magnification = kMagnifications[(data[0] >> 2) & 3];
  static const std::string base = fuzz::ScratchPath("picture");
  static const std::string working = fuzz::ScratchPath("working.bmp");
  const std::string source = base + extension;
  if (!fuzz::WriteScratch(source, data + 1, size - 1)) std::abort();

  const Conversion converted = ConvertToMonochrome(source, working, magnification);
  if (converted.error == PictureError::None) {
    const MonoBitmap& bitmap = converted.bitmap;
    FUZZ_CHECK(bitmap.width >= 1 && bitmap.height >= 1);
    FUZZ_CHECK(bitmap.rows.size() ==
               static_cast<std::size_t>(bitmap.BytesPerRow()) * static_cast<std::size_t>(bitmap.height));
    const auto reread = ReadMonochromeBmp(working);
    FUZZ_CHECK(reread.has_value());
    FUZZ_CHECK(reread->width == bitmap.width && reread->height == bitmap.height);
    FUZZ_CHECK(reread->rows == bitmap.rows);
    CheckPrinterBitmap(bitmap, BuildPrinterBitmap(bitmap));
    (void)CheckImageWidth(working, MaxPictureWidth(203));
  } else if (converted.error == PictureError::DecoderFailed) {
    FUZZ_CHECK(!converted.decoderText.empty());
  }
  std::remove(source.c_str());
  return 0;
}
