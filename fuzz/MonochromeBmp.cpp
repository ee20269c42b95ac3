// The 1-bit BMP reader of the working file on arbitrary file bytes (a working file left behind
// or edited by hand is read as it is): a bitmap it reads has the size it says, is written again
// as a file that reads back the same, and builds a printer bitmap of the announced size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCheck.h"
#include "ScratchFile.h"
#include "download/PictureConversion.h"

using namespace tarq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchPath("mono.bmp");
  static const std::string copy = fuzz::ScratchPath("mono-copy.bmp");
  if (!fuzz::WriteScratch(path, data, size)) std::abort();
  const auto bitmap = ReadMonochromeBmp(path);
  if (!bitmap) return 0;
  FUZZ_CHECK(bitmap->width >= 1 && bitmap->height >= 1);
  FUZZ_CHECK(bitmap->rows.size() ==
             static_cast<std::size_t>(bitmap->BytesPerRow()) * static_cast<std::size_t>(bitmap->height));
  // Bits past the width are never black.
  const int tailBits = bitmap->BytesPerRow() * 8 - bitmap->width;
  if (tailBits > 0) {
    const std::uint8_t tailMask = static_cast<std::uint8_t>((1u << tailBits) - 1);
    for (int y = 0; y < bitmap->height; ++y) {
      FUZZ_CHECK((bitmap->rows[static_cast<std::size_t>(y + 1) * bitmap->BytesPerRow() - 1] & tailMask) == 0);
    }
  }
  FUZZ_CHECK(WriteMonochromeBmp(*bitmap, copy));
  const auto again = ReadMonochromeBmp(copy);
  FUZZ_CHECK(again && again->width == bitmap->width && again->height == bitmap->height &&
             again->rows == bitmap->rows);
  const std::string payload = BuildPrinterBitmap(*bitmap);
  if (!payload.empty()) {
    const std::size_t bands = static_cast<std::size_t>((bitmap->height + 7) / 8);
    FUZZ_CHECK(payload.size() == 4 + static_cast<std::size_t>(bitmap->BytesPerRow()) * bands * 8);
  }
  const auto fromFile = BuildPrinterBitmap(path);
  FUZZ_CHECK(fromFile && *fromFile == payload);
  return 0;
}
