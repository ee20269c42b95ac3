// Picture file → 1-bit printer bitmap: decoding with Qt's readers, scaling, the nearest-colour
// reduction, the 1-bit BMP working file and the printer's bitmap payload.
//
// Memory: the picture is decoded (at the scaled size when that is smaller, which lets the JPEG
// reader skip most of the work) and reduced scan line by scan line; at most the decoded picture,
// its scaled copy and the 1-bit result are held at once.
#include "download/PictureConversion.h"

#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QImageWriter>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/PlatformPaths.h"
#include "core/mdlGlobalVar.h"

namespace tarq {

namespace {

// The JPEG reader decodes with its fast integer transform below this quality.
constexpr int kFastJpegDecodeQuality = 49;
// Largest side of a converted picture. The printer takes at most 1248 dots across; the bound only
// keeps a mistaken magnification from asking for gigabytes.
constexpr int kMaxScaledSide = 32767;
constexpr std::int64_t kMaxScaledPixels = std::int64_t{64} * 1024 * 1024;

// Black is nearer than white when r² + g² + b² < (255 − r)² + (255 − g)² + (255 − b)², which
// reduces to r + g + b < 382.5: the plain sum of the channels decides, with no tie possible for
// whole values.
constexpr int kBlackSumLimit = 382;  // sums up to this are black

inline bool NearerBlack(int r, int g, int b) { return r + g + b <= kBlackSumLimit; }

// A straight-alpha pixel over white: c·a/255 + (255 − a) per channel; compared exactly by scaling
// the inequality sum < 382.5 by 2 × 255.
inline bool NearerBlackStraight(QRgb p) {
  const int a = qAlpha(p);
  const int scaled = (qRed(p) + qGreen(p) + qBlue(p)) * a + 765 * (255 - a);
  return 2 * scaled < 2 * 382 * 255 + 255;
}

std::string FileExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The decoder for an extension written exactly as one of the four; null for any other.
const char* DecoderFor(const std::string& extension) {
  if (extension == ".bmp") return "bmp";
  if (extension == ".jpg") return "jpeg";
  if (extension == ".png") return "png";
  if (extension == ".gif") return "gif";
  return nullptr;
}

// Packs one scan line: dot x is black when black(x); eight dots to a byte, leftmost in the most
// significant bit.
template <typename IsBlack>
void PackRow(std::uint8_t* out, int width, IsBlack black) {
  int x = 0;
  for (; x + 8 <= width; x += 8) {
    unsigned byte = 0;
    for (int bit = 0; bit < 8; ++bit) byte = (byte << 1) | (black(x + bit) ? 1u : 0u);
    *out++ = static_cast<std::uint8_t>(byte);
  }
  if (x < width) {
    unsigned byte = 0;
    for (int bit = 0; bit < 8; ++bit) byte = (byte << 1) | (x + bit < width && black(x + bit) ? 1u : 0u);
    *out = static_cast<std::uint8_t>(byte);
  }
}

// Each dot of the (already scaled) picture black or white, reading scan lines directly.
MonoBitmap Reduce(const QImage& source) {
  QImage image = source;
  switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB888:
    case QImage::Format_Grayscale8:
    case QImage::Format_Indexed8:
      break;
    default:
      // Qt's readers and its smooth scaling give the formats above; anything else (16-bit
      // channels, 1-bit palettes) is brought to straight alpha first.
      image = image.convertToFormat(QImage::Format_ARGB32);
      break;
  }
  MonoBitmap bitmap;
  bitmap.width = image.width();
  bitmap.height = image.height();
  const int bytesPerRow = bitmap.BytesPerRow();
  bitmap.rows.assign(static_cast<std::size_t>(bytesPerRow) * bitmap.height, 0);

  bool paletteBlack[256] = {};
  if (image.format() == QImage::Format_Indexed8) {
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < table.size() && i < 256; ++i) paletteBlack[i] = NearerBlackStraight(table[i]);
  }

  const int w = image.width();
  for (int y = 0; y < image.height(); ++y) {
    const uchar* line = image.constScanLine(y);
    const auto* pixels = reinterpret_cast<const QRgb*>(line);
    std::uint8_t* out = bitmap.rows.data() + static_cast<std::size_t>(y) * bytesPerRow;
    switch (image.format()) {
      case QImage::Format_RGB32:
        PackRow(out, w, [pixels](int x) {
          const QRgb p = pixels[x];
          return NearerBlack(qRed(p), qGreen(p), qBlue(p));
        });
        break;
      case QImage::Format_ARGB32:
        PackRow(out, w, [pixels](int x) { return NearerBlackStraight(pixels[x]); });
        break;
      case QImage::Format_RGB888:
        PackRow(out, w, [line](int x) {
          const uchar* p = line + 3 * x;
          return NearerBlack(p[0], p[1], p[2]);
        });
        break;
      case QImage::Format_Grayscale8:
        PackRow(out, w, [line](int x) { return NearerBlack(line[x], line[x], line[x]); });
        break;
      case QImage::Format_Indexed8:
        PackRow(out, w, [line, &paletteBlack](int x) { return paletteBlack[line[x]]; });
        break;
      default:
        break;
    }
  }
  return bitmap;
}

// Little-endian field access for the BMP header.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
std::uint32_t Get16(const std::string& in, std::size_t at) {
  return static_cast<std::uint8_t>(in[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[at + 1])) << 8;
}
std::uint32_t Get32(const std::string& in, std::size_t at) { return Get16(in, at) | Get16(in, at + 2) << 16; }

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPaletteSize = 8;

std::size_t BmpStride(int width) { return (static_cast<std::size_t>(width) + 31) / 32 * 4; }

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const bool closed = std::fclose(file) == 0;
  return wrote && closed;
}

bool ValidBitmap(const MonoBitmap& bitmap) {
  return bitmap.width > 0 && bitmap.height > 0 &&
         bitmap.rows.size() >= static_cast<std::size_t>(bitmap.BytesPerRow()) * bitmap.height;
}

// The last byte's bits past the width (none when the width is a multiple of 8).
std::uint8_t TailMask(int width) {
  const int used = width % 8;
  return used == 0 ? 0x00 : static_cast<std::uint8_t>(0xFFu >> used);
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

bool MonoBitmap::Black(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  const std::size_t at = static_cast<std::size_t>(y) * BytesPerRow() + x / 8;
  return at < rows.size() && (rows[at] & (0x80u >> (x % 8))) != 0;
}

int ScaledDots(int size, double factor) {
  const double exact = static_cast<double>(size) * factor;
  if (!(exact > 0)) return 0;  // also NaN
  if (exact >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  // Halves go to the even neighbour, whatever rounding mode the process is in.
  const double below = std::floor(exact);
  const double rest = exact - below;
  double rounded = below;
  if (rest > 0.5) {
    rounded = below + 1;
  } else if (rest == 0.5) {
    rounded = std::fmod(below, 2.0) == 0.0 ? below : below + 1;
  }
  return static_cast<int>(rounded);
}

Conversion ConvertPicture(const std::string& sourcePath, double magnification) {
  Conversion result;
  if (!FileExists(sourcePath)) {
    result.error = PictureError::FileMissing;
    return result;
  }
  const char* decoder = DecoderFor(FileExtension(sourcePath));
  if (decoder == nullptr || !std::isfinite(magnification) || magnification <= 0) {
    result.error = PictureError::NotConverted;
    return result;
  }

  // The extension alone picks the decoder: a ".png" holding JPEG data fails rather than being
  // decoded by whatever Qt would guess from the content.
  QImageReader reader(QString::fromStdString(sourcePath), QByteArray(decoder));
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(false);

  const auto failed = [&result](const QString& text) {
    result.error = PictureError::DecoderFailed;
    result.decoderText = text.toStdString();
    return result;
  };

  // A side that rounds to nothing keeps one dot.
  const auto scaledSize = [magnification](QSize size) {
    return QSize(std::max(1, ScaledDots(size.width(), magnification)),
                 std::max(1, ScaledDots(size.height(), magnification)));
  };
  const auto tooLarge = [](QSize size) {
    return size.width() > kMaxScaledSide || size.height() > kMaxScaledSide ||
           std::int64_t{size.width()} * size.height() > kMaxScaledPixels;
  };
  const auto tooLargeText = [](QSize size) {
    return QStringLiteral("The scaled picture (%1 x %2 dots) is too large")
        .arg(size.width())
        .arg(size.height());
  };

  const QSize original = reader.size();  // from the header, before decoding; may be unknown
  QSize target;
  if (original.isValid() && !original.isEmpty()) {
    target = scaledSize(original);
    if (tooLarge(target)) return failed(tooLargeText(target));
    // Shrinking while decoding: the JPEG reader then decodes at a fraction of the size.
    if (target.width() <= original.width() && target.height() <= original.height() &&
        target != original) {
      reader.setScaledSize(target);
    } else if (std::string_view(decoder) == "jpeg") {
      // Read at full size (the reader smooths its own shrinking only at a high quality): below
      // quality 50 the JPEG reader takes its fast integer transform. A picture that becomes
      // black and white dots does not need the finer one, and decoding is nearly all the time
      // a large photo takes.
      reader.setQuality(kFastJpegDecodeQuality);
    }
  }

  QImage image;
  if (!reader.read(&image)) return failed(reader.errorString());
  if (!target.isValid()) {
    target = scaledSize(image.size());
    if (tooLarge(target)) return failed(tooLargeText(target));
  }
  if (image.size() != target) {
    image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull()) return failed(QStringLiteral("Not enough memory to scale the picture"));
  }
  result.bitmap = Reduce(image);
  return result;
}

Conversion ConvertToMonochrome(const std::string& sourcePath, const std::string& workingFile,
                               double magnification) {
  Conversion result = ConvertPicture(sourcePath, magnification);
  if (result.error == PictureError::None && !WriteMonochromeBmp(result.bitmap, workingFile)) {
    result.error = PictureError::WorkingFileFailed;
  }
  return result;
}

bool WriteMonochromeBmp(const MonoBitmap& bitmap, const std::string& path) {
  if (!ValidBitmap(bitmap)) return false;
  const std::size_t stride = BmpStride(bitmap.width);
  const std::size_t imageSize = stride * bitmap.height;
  const std::size_t offset = kFileHeaderSize + kInfoHeaderSize + kPaletteSize;
  if (offset + imageSize > std::numeric_limits<std::uint32_t>::max()) return false;

  std::string out;
  out.reserve(offset + imageSize);
  out += "BM";
  Put32(out, static_cast<std::uint32_t>(offset + imageSize));
  Put32(out, 0);  // reserved
  Put32(out, static_cast<std::uint32_t>(offset));
  Put32(out, kInfoHeaderSize);
  Put32(out, static_cast<std::uint32_t>(bitmap.width));
  Put32(out, static_cast<std::uint32_t>(bitmap.height));  // positive: bottom row first
  Put16(out, 1);                                          // planes
  Put16(out, 1);                                          // bits per pixel
  Put32(out, 0);                                          // uncompressed
  Put32(out, static_cast<std::uint32_t>(imageSize));
  Put32(out, 11811);  // 300 dpi in dots per metre, both ways
  Put32(out, 11811);
  Put32(out, 2);  // colours used
  Put32(out, 2);  // colours important
  out.append("\x00\x00\x00\x00", 4);  // index 0: black
  out.append("\xFF\xFF\xFF\x00", 4);  // index 1: white

  // The file stores 0 for black, the bitmap 1: each byte inverted, the bits past the width and
  // the row padding left 0.
  const int bytesPerRow = bitmap.BytesPerRow();
  const std::uint8_t tail = TailMask(bitmap.width);
  std::string row(stride, '\0');
  for (int y = bitmap.height - 1; y >= 0; --y) {
    const std::uint8_t* source = bitmap.rows.data() + static_cast<std::size_t>(y) * bytesPerRow;
    for (int i = 0; i < bytesPerRow; ++i) {
      std::uint8_t byte = static_cast<std::uint8_t>(~source[i]);
      if (i == bytesPerRow - 1) byte &= static_cast<std::uint8_t>(~tail);
      row[i] = static_cast<char>(byte);
    }
    out += row;
  }
  return WriteWholeFile(path, out);
}

std::optional<MonoBitmap> ReadMonochromeBmp(const std::string& path) {
  const std::optional<std::string> file = ReadWholeFile(path);
  if (!file) return std::nullopt;
  const std::string& in = *file;
  if (in.size() < kFileHeaderSize + kInfoHeaderSize || in[0] != 'B' || in[1] != 'M') {
    return std::nullopt;
  }
  const std::uint64_t pixelOffset = Get32(in, 10);
  const std::uint64_t infoSize = Get32(in, 14);
  // BITMAPINFOHEADER or one of its longer successors; the core header has no colours-used field.
  if (infoSize < kInfoHeaderSize || kFileHeaderSize + infoSize > in.size()) return std::nullopt;
  const auto width = static_cast<std::int32_t>(Get32(in, 18));
  const auto rawHeight = static_cast<std::int32_t>(Get32(in, 22));
  const std::uint32_t planes = Get16(in, 26);
  const std::uint32_t bitCount = Get16(in, 28);
  const std::uint32_t compression = Get32(in, 30);
  const std::uint32_t coloursUsed = Get32(in, 46);
  if (planes != 1 || bitCount != 1 || compression != 0) return std::nullopt;
  if (coloursUsed != 0 && coloursUsed != 2) return std::nullopt;
  if (width <= 0 || rawHeight == 0 || rawHeight == std::numeric_limits<std::int32_t>::min()) {
    return std::nullopt;
  }
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -std::int64_t{rawHeight} : rawHeight;

  const std::uint64_t paletteAt = kFileHeaderSize + infoSize;
  if (paletteAt + kPaletteSize > in.size() || pixelOffset < paletteAt + kPaletteSize) {
    return std::nullopt;
  }
  const std::uint64_t stride = BmpStride(width);
  if (pixelOffset > in.size() || stride * static_cast<std::uint64_t>(height) > in.size() - pixelOffset) {
    return std::nullopt;  // truncated pixel data
  }

  // Palette entries are blue, green, red, reserved; a set file bit means entry 1.
  const auto entryBlack = [&in, paletteAt](int index) {
    const std::size_t at = paletteAt + 4 * index;
    return NearerBlack(static_cast<std::uint8_t>(in[at + 2]), static_cast<std::uint8_t>(in[at + 1]),
                       static_cast<std::uint8_t>(in[at]));
  };
  const bool zeroBlack = entryBlack(0);
  const bool oneBlack = entryBlack(1);

  MonoBitmap bitmap;
  bitmap.width = width;
  bitmap.height = static_cast<int>(height);
  const int bytesPerRow = bitmap.BytesPerRow();
  bitmap.rows.assign(static_cast<std::size_t>(bytesPerRow) * bitmap.height, 0);
  const std::uint8_t tail = TailMask(width);
  for (int y = 0; y < bitmap.height; ++y) {
    const int fileRow = topDown ? y : bitmap.height - 1 - y;
    const std::size_t from = pixelOffset + stride * static_cast<std::size_t>(fileRow);
    std::uint8_t* target = bitmap.rows.data() + static_cast<std::size_t>(y) * bytesPerRow;
    for (int i = 0; i < bytesPerRow; ++i) {
      const auto bits = static_cast<std::uint8_t>(in[from + i]);
      std::uint8_t black = static_cast<std::uint8_t>((zeroBlack ? ~bits : 0) | (oneBlack ? bits : 0));
      if (i == bytesPerRow - 1) black &= static_cast<std::uint8_t>(~tail);
      target[i] = black;
    }
  }
  return bitmap;
}

int MaxPictureWidth(int dpi) { return dpi == 300 ? 1248 : 864; }

PictureError CheckImageWidth(const std::string& workingFile, int maxWidth) {
  if (!FileExists(workingFile)) return PictureError::FileMissing;
  const std::optional<MonoBitmap> bitmap = ReadMonochromeBmp(workingFile);
  if (!bitmap) return PictureError::WorkingFileFailed;
  return bitmap->width > maxWidth ? PictureError::TooWide : PictureError::None;
}

std::string BuildPrinterBitmap(const MonoBitmap& bitmap) {
  if (!ValidBitmap(bitmap)) return {};
  const int bytesPerRow = bitmap.BytesPerRow();
  const int bands = (bitmap.height + 7) / 8;
  if (bytesPerRow > 0xFFFF || bands > 0xFFFF) return {};  // beyond the 2-byte header fields

  std::string out;
  Put16(out, static_cast<std::uint32_t>(bytesPerRow));
  Put16(out, static_cast<std::uint32_t>(bands));
  out.resize(4 + static_cast<std::size_t>(bytesPerRow) * bands * 8, '\0');
  const std::uint8_t tail = TailMask(bitmap.width);
  for (int y = 0; y < bitmap.height; ++y) {
    const std::uint8_t* source = bitmap.rows.data() + static_cast<std::size_t>(y) * bytesPerRow;
    char* target = out.data() + 4 + static_cast<std::size_t>(y) * bytesPerRow;
    for (int i = 0; i < bytesPerRow; ++i) {
      std::uint8_t byte = source[i];
      if (i == bytesPerRow - 1) byte &= static_cast<std::uint8_t>(~tail);
      target[i] = static_cast<char>(byte);
    }
  }
  return out;
}

std::optional<std::string> BuildPrinterBitmap(const std::string& workingFile) {
  const std::optional<MonoBitmap> bitmap = ReadMonochromeBmp(workingFile);
  if (!bitmap) return std::nullopt;
  std::string payload = BuildPrinterBitmap(*bitmap);
  if (payload.empty()) return std::nullopt;
  return payload;
}

std::string WorkingPicturePath() {
  const ModuleState& state = Module();
  const std::string program =
      state.ProgramFolder.empty() ? ProgramFolderPath() : WithTrailingSlash(state.ProgramFolder);
  const std::string folder = WritableFolderFor(program);
  if (folder != program) EnsureFolder(folder);
  return folder + "CBT.bmp";
}

bool SavePicturePreview(const MonoBitmap& bitmap, const std::string& path) {
  if (!ValidBitmap(bitmap)) return false;
  const std::string extension = LowerAscii(FileExtension(path));
  if (extension == ".bmp") return WriteMonochromeBmp(bitmap, path);
  if (extension != ".png") return false;

  // Format_Mono is most significant bit first like the bitmap; index 1 (a set bit) is black.
  QImage image(bitmap.width, bitmap.height, QImage::Format_Mono);
  if (image.isNull()) return false;
  image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  const int bytesPerRow = bitmap.BytesPerRow();
  const std::uint8_t tail = TailMask(bitmap.width);
  for (int y = 0; y < bitmap.height; ++y) {
    uchar* line = image.scanLine(y);
    std::memcpy(line, bitmap.rows.data() + static_cast<std::size_t>(y) * bytesPerRow, bytesPerRow);
    line[bytesPerRow - 1] &= static_cast<uchar>(~tail);
  }
  // Encoded in memory first, then written with every write checked: a full disk is a failure,
  // not an empty file reported as written.
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, QByteArray("png"));
  if (!writer.write(image)) return false;
  return WriteWholeFile(path, encoded.toStdString());
}

}  // namespace tarq
