// Picture → printer bitmap: decoding by exact extension, the scaled size, the nearest-colour rule,
// transparency, the 1-bit BMP working file and the printer's bitmap payload. Fixtures are drawn
// with QImage into a throw-away folder.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QImageReader>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "TempProgramFolder.h"
#include "core/mdlGlobalVar.h"
#include "download/PictureConversion.h"

namespace {

using tarq::Conversion;
using tarq::MonoBitmap;
using tarq::PictureError;
using tarq::test::TempProgramFolder;

// Each int is cut to one char, so 0xFF is stored as the byte FF and 0x80 as the byte 80.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// The default RGB32 has no alpha. Tests that need transparency pass ARGB32.
QImage Solid(int width, int height, QRgb colour, QImage::Format format = QImage::Format_RGB32) {
  QImage image(width, height, format);
  image.fill(colour);
  return image;
}

// A picture as rows of '#' (black) and '.' (white), for readable comparisons.
std::vector<std::string> Dots(const MonoBitmap& bitmap) {
  std::vector<std::string> rows;
  for (int y = 0; y < bitmap.height; ++y) {
    std::string row;
    // Uses the same bit order as FromDots, so Dots(FromDots(rows)) gives back rows.
    for (int x = 0; x < bitmap.width; ++x) row += bitmap.Black(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// Rows must be non-empty and all as long as the first one, because the width comes from
// rows.front(). Dots are packed most significant bit first, and 1 means black. Each row is padded
// with zero bits out to BytesPerRow().
MonoBitmap FromDots(const std::vector<std::string>& rows) {
  MonoBitmap bitmap;
  bitmap.height = static_cast<int>(rows.size());
  bitmap.width = static_cast<int>(rows.front().size());
  bitmap.rows.assign(static_cast<std::size_t>(bitmap.BytesPerRow()) * bitmap.height, 0);
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      if (rows[y][x] == '#') {
        // For example, x = 10 goes into byte 10 / 8 = 1 of its row, with mask 0x80 >> 2 = 0x20.
        bitmap.rows[y * bitmap.BytesPerRow() + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  return bitmap;
}

// Every test gets a fresh TempProgramFolder, and Path appends the name directly to its Program()
// path. Save returns the path even when saving fails, so a failed save shows up both in its own
// expectation and in whatever reads the file afterwards.
class PictureConversion : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_.Program() + name; }
  std::string Save(const QImage& image, const std::string& name, const char* format) const {
    const std::string path = Path(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), format)) << path;
    return path;
  }
  // This is the working file that ConvertToMonochrome writes and that BuildPrinterBitmap and
  // ReadMonochromeBmp read back.
  std::string Working() const { return Path("CBT.bmp"); }

  TempProgramFolder folder_;
};

// --- size ---------------------------------------------------------------------------------

struct ScaleCase {
  // Source size in dots. Multiplied by factor, it should round to dots.
  int size;
  double factor;
  int dots;
};

// Exact halves go to the even neighbour: 3 × 1.5 = 4.5 gives 4, and 7 × 2.5 = 17.5 is not listed,
// but 3 × 2.5 = 7.5 gives 8. The result must come out the same under every floating-point rounding
// mode, so the loop switches the mode for each pass.
TEST(ScaledDots, RoundsHalvesToTheEvenNeighbourInAnyRoundingMode) {
  const ScaleCase cases[] = {
      {3, 2.5, 8},     // 7.5 → 8
      {3, 1.5, 4},     // 4.5 → 4
      {5, 1.5, 8},     // 7.5 → 8
      {1, 2.5, 2},     // 2.5 → 2
      {3, 0.5, 2},     // 1.5 → 2
      {1, 0.5, 0},     // 0.5 → 0
      {7, 1.5, 10},    // 10.5 → 10
      {640, 1.5, 960}, {100, 1.5, 150}, {9, 1.0, 9}, {1, 0.4, 0},
      {333, 3.0, 999}, {7, 2.0, 14},   {0, 2.0, 0},
  };
  for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    const int saved = std::fegetround();
    std::fesetround(mode);
    for (const ScaleCase& c : cases) {
      EXPECT_EQ(tarq::ScaledDots(c.size, c.factor), c.dots)
          << c.size << " x " << c.factor << " in rounding mode " << mode;
    }
    // Restoring the saved mode keeps the changed mode from leaking into later tests.
    std::fesetround(saved);
  }
}

// ConvertPicture gives the bitmap without a working file. Each axis scales on its own: 3 × 2.5 =
// 7.5 rounds to 8, and 2 × 2.5 = 5.
TEST_F(PictureConversion, TwoAndAHalfTimesThreeDotsIsEight) {
  const std::string source = Save(Solid(3, 2, qRgb(0, 0, 0)), "narrow.png", "png");
  const Conversion c = tarq::ConvertPicture(source, 2.5);
  ASSERT_EQ(c.error, PictureError::None);
  EXPECT_EQ(c.bitmap.width, 8);
  EXPECT_EQ(c.bitmap.height, 5);  // 2 × 2.5 = 5
  EXPECT_EQ(Dots(c.bitmap), std::vector<std::string>(5, "########"));
}

// All three sizes round to 0 dots, for example 1 × 0.5 = 0.5 goes to even 0. The conversion still
// keeps at least one dot per axis. That single black dot shows up in the payload as the leftmost
// bit, 0x80.
TEST_F(PictureConversion, ShrinkingToNothingKeepsOneDot) {
  struct Case {
    int width, height;
    double factor;
  };
  for (const Case& c : {Case{1, 1, 0.4}, Case{3, 1, 0.1}, Case{1, 5, 0.5}}) {
    const std::string source = Save(Solid(c.width, c.height, qRgb(0, 0, 0)), "tiny.png", "png");
    const Conversion result = tarq::ConvertToMonochrome(source, Working(), c.factor);
    ASSERT_EQ(result.error, PictureError::None) << c.width << "x" << c.height << " at " << c.factor;
    EXPECT_EQ(result.bitmap.width, std::max(1, tarq::ScaledDots(c.width, c.factor)));
    EXPECT_EQ(result.bitmap.height, std::max(1, tarq::ScaledDots(c.height, c.factor)));
    EXPECT_TRUE(result.bitmap.Black(0, 0));
    const std::optional<std::string> payload = tarq::BuildPrinterBitmap(Working());
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(payload->substr(0, 5), Bytes({1, 0, 1, 0, 0x80}));
  }
}

// Only 300 dpi gets the wider limit of 1248. Every other value, including 0 and −1, gets 864. At
// 640 × 1.5 = 960 dots the picture is too wide for 864 but fits in 1248.
TEST_F(PictureConversion, WidthCheckAtTheTwoPrinterWidths) {
  EXPECT_EQ(tarq::MaxPictureWidth(300), 1248);
  for (const int dpi : {203, 200, 600, 0, -1}) EXPECT_EQ(tarq::MaxPictureWidth(dpi), 864) << dpi;

  const std::string source = Save(Solid(640, 100, qRgb(255, 255, 255)), "wide.bmp", "bmp");
  const Conversion c = tarq::ConvertToMonochrome(source, Working(), 1.5);
  ASSERT_EQ(c.error, PictureError::None);
  EXPECT_EQ(c.bitmap.width, 960);
  EXPECT_EQ(c.bitmap.height, 150);
  EXPECT_EQ(tarq::CheckImageWidth(Working(), tarq::MaxPictureWidth(203)), PictureError::TooWide);
  EXPECT_EQ(tarq::CheckImageWidth(Working(), tarq::MaxPictureWidth(300)), PictureError::None);
  // The limit itself is allowed, one dot more is not.
  EXPECT_EQ(tarq::CheckImageWidth(Working(), 960), PictureError::None);
  EXPECT_EQ(tarq::CheckImageWidth(Working(), 959), PictureError::TooWide);
}

// A file that is absent and a file that exists but is not a bitmap are reported as different
// errors.
TEST_F(PictureConversion, WidthCheckOfAMissingOrBrokenWorkingFile) {
  EXPECT_EQ(tarq::CheckImageWidth(Path("absent.bmp"), 864), PictureError::FileMissing);
  TempProgramFolder::Write(Path("broken.bmp"), "BM not really a bitmap");
  EXPECT_EQ(tarq::CheckImageWidth(Path("broken.bmp"), 864), PictureError::WorkingFileFailed);
}

// --- printer bitmap -------------------------------------------------------------------------

TEST_F(PictureConversion, NineByThreeBlackPictureGivesTheDocumentedPayload) {
  // 9 dots wide needs 2 bytes per row, and the ninth dot is 0x80 in the second byte. In the
  // expected bytes the second word is 1 for three rows, and 10 zero bytes fill 3 rows × 2 bytes up
  // to 16, that is 8 rows. Building from the file and building from memory must agree.
  const std::string source = Save(Solid(9, 3, qRgb(0, 0, 0)), "logo.bmp", "bmp");
  const Conversion c = tarq::ConvertToMonochrome(source, Working(), 1.0);
  ASSERT_EQ(c.error, PictureError::None);
  const std::string expected =
      Bytes({0x02, 0x00, 0x01, 0x00, 0xFF, 0x80, 0xFF, 0x80, 0xFF, 0x80}) + std::string(10, '\0');
  const std::optional<std::string> fromFile = tarq::BuildPrinterBitmap(Working());
  ASSERT_TRUE(fromFile.has_value());
  EXPECT_EQ(*fromFile, expected);
  EXPECT_EQ(tarq::BuildPrinterBitmap(c.bitmap), expected);
}

// "#.##..##" packs to 1011 0011 = 0xB3, and ".......#" packs to 0x01. The working file stores 0
// for black, which is why the payload byte is its bitwise inverse.
TEST_F(PictureConversion, EightWidePictureHasNoMaskedBits) {
  // The last byte of each row is the plain inverse of the working file's byte.
  const MonoBitmap picture = FromDots({"#.##..##", "########", ".......#"});
  ASSERT_TRUE(tarq::WriteMonochromeBmp(picture, Working()));
  const std::string file = TempProgramFolder::Read(Working());
  const std::optional<std::string> payload = tarq::BuildPrinterBitmap(Working());
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(payload->substr(0, 4), Bytes({1, 0, 1, 0}));
  EXPECT_EQ(payload->substr(4, 3), Bytes({0xB3, 0xFF, 0x01}));
  // File rows are bottom-up, 4 bytes each, after the 62-byte header and palette.
  for (int row = 0; row < 3; ++row) {
    // Row 0 of the picture is the last row in the file, so the file byte is taken at 62 + 4 × (2 −
    // row).
    const auto fileByte = static_cast<std::uint8_t>(file[62 + 4 * (2 - row)]);
    EXPECT_EQ(static_cast<std::uint8_t>((*payload)[4 + row]), static_cast<std::uint8_t>(~fileByte))
        << "row " << row;
  }
  // Five zero bytes pad three rows up to eight.
  EXPECT_EQ(payload->substr(7), std::string(5, '\0'));
}

// The data byte 0x40 is 0100 0000: the dots black, white, black, then five padding bits that are
// 0. Read through the palette, those padding bits would be black. Only the first three bits count,
// so the payload and the rows read back are both 1010 0000 = 0xA0.
TEST_F(PictureConversion, BitsPastTheWidthAreZeroWhateverTheFileHolds) {
  // A hand-made 3 × 1 BMP whose padding bits are all 0, which is black in its palette.
  std::string bmp = "BM" + Bytes({66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0});
  bmp += Bytes({40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 4, 0, 0, 0});
  bmp += std::string(16, '\0');
  bmp += Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
  bmp += Bytes({0x40, 0x00, 0x00, 0x00});  // black, white, black, then padding
  TempProgramFolder::Write(Working(), bmp);
  const std::optional<std::string> payload = tarq::BuildPrinterBitmap(Working());
  ASSERT_TRUE(payload.has_value());
  EXPECT_EQ(*payload, Bytes({1, 0, 1, 0, 0xA0}) + std::string(7, '\0'));
  const std::optional<MonoBitmap> read = tarq::ReadMonochromeBmp(Working());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->rows, std::vector<std::uint8_t>{0xA0});

  // A bitmap in memory with stray bits past its width.
  MonoBitmap stray;
  stray.width = 9;
  stray.height = 2;
  stray.rows = {0xFF, 0xFF, 0x00, 0x7F};
  EXPECT_EQ(tarq::BuildPrinterBitmap(stray),
            Bytes({2, 0, 1, 0, 0xFF, 0x80, 0x00, 0x00}) + std::string(12, '\0'));
}

// --- decoding -------------------------------------------------------------------------------

TEST_F(PictureConversion, RefusedFilesConvertNothing) {
  // The extension must be exactly png, bmp, jpg or gif in lower case for the file to be read.
  // PHOTO.PNG, .jpeg, .Bmp and a missing extension are refused before decoding. A factor that is
  // zero, negative or NaN is also refused up front.
  const QImage black = Solid(4, 4, qRgb(0, 0, 0));
  Save(black, "PHOTO.PNG", "png");
  Save(black, "photo.jpeg", "jpeg");
  Save(black, "photo.Bmp", "bmp");
  Save(black, "noextension", "png");
  Save(black, "good.png", "png");
  TempProgramFolder::Write(Path("text.png"), "this is not a picture\n");
  TempProgramFolder::Write(Path("empty.gif"), "");
  Save(black, "jpegdata.png", "jpeg");  // the extension, not the content, picks the decoder
  // At 400 or 90 times, 100 dots become 40000 or 9000 a side. The conversion reports these through
  // the decoder error.
  Save(Solid(100, 100, qRgb(0, 0, 0)), "small.png", "png");

  struct Case {
    const char* name;
    double factor;
    PictureError error;
  };
  const Case cases[] = {
      {"PHOTO.PNG", 1.0, PictureError::NotConverted},
      {"photo.jpeg", 1.0, PictureError::NotConverted},
      {"photo.Bmp", 1.0, PictureError::NotConverted},
      {"noextension", 1.0, PictureError::NotConverted},
      {"absent.png", 1.0, PictureError::FileMissing},
      {"text.png", 1.0, PictureError::DecoderFailed},
      {"empty.gif", 1.0, PictureError::DecoderFailed},
      {"jpegdata.png", 1.0, PictureError::DecoderFailed},
      {"good.png", 0.0, PictureError::NotConverted},
      {"good.png", -1.0, PictureError::NotConverted},
      {"good.png", std::nan(""), PictureError::NotConverted},
      {"small.png", 400.0, PictureError::DecoderFailed},  // 40000 dots a side
      {"small.png", 90.0, PictureError::DecoderFailed},   // 9000 × 9000 dots
  };
  for (const Case& c : cases) {
    // Deleting the working file first lets the last check prove that no failed case writes one.
    std::filesystem::remove(Working());
    const Conversion result = tarq::ConvertToMonochrome(Path(c.name), Working(), c.factor);
    EXPECT_EQ(result.error, c.error) << c.name << " at " << c.factor;
    // Only a decoder failure carries decoderText. Every other outcome leaves it empty.
    EXPECT_EQ(result.decoderText.empty(), c.error != PictureError::DecoderFailed) << c.name;
    EXPECT_FALSE(std::filesystem::exists(Working())) << c.name;
  }
}

TEST_F(PictureConversion, UnwritableWorkingFileIsReported) {
  const std::string source = Save(Solid(4, 4, qRgb(0, 0, 0)), "good.png", "png");
  // The folder does not exist, so writing the working file fails after the decode has already
  // succeeded.
  const Conversion c = tarq::ConvertToMonochrome(source, Path("no/such/folder/CBT.bmp"), 1.0);
  EXPECT_EQ(c.error, PictureError::WorkingFileFailed);
}

TEST_F(PictureConversion, GifGivesItsFirstFrame) {
  // A 2 × 1 two-frame GIF: frame 1 is black, white; frame 2 white, black. Palette black, white;
  // each frame is LZW with the minimum code size 2: clear, two pixel codes, end.
  const std::string gif = std::string("GIF89a") + Bytes({2, 0, 1, 0, 0x80, 0, 0}) +
                          Bytes({0, 0, 0, 0xFF, 0xFF, 0xFF}) +
                          Bytes({0x21, 0xF9, 4, 0, 10, 0, 0, 0}) +
                          Bytes({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0}) + Bytes({2, 2, 0x44, 0x0A, 0}) +
                          Bytes({0x21, 0xF9, 4, 0, 10, 0, 0, 0}) +
                          Bytes({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0}) + Bytes({2, 2, 0x0C, 0x0A, 0}) +
                          Bytes({0x3B});
  // The fixture is first checked through QImageReader, so a failure further down points at the
  // conversion and not at the GIF bytes.
  TempProgramFolder::Write(Path("two.gif"), gif);
  // The fixture is what it claims: Qt reads two frames, the second one reversed.
  QImageReader reader(QString::fromStdString(Path("two.gif")), "gif");
  QImage first, second;
  ASSERT_TRUE(reader.read(&first));
  ASSERT_TRUE(reader.read(&second));
  ASSERT_EQ(qRed(second.pixel(0, 0)), 255);
  ASSERT_EQ(qRed(second.pixel(1, 0)), 0);

  const Conversion c = tarq::ConvertToMonochrome(Path("two.gif"), Working(), 1.0);
  ASSERT_EQ(c.error, PictureError::None);
  // Only frame 1 is used, black then white. The reversed second frame would give ".#" instead.
  EXPECT_EQ(Dots(c.bitmap), std::vector<std::string>{"#."});
  EXPECT_EQ(Dots(*tarq::ReadMonochromeBmp(Working())), std::vector<std::string>{"#."});
}

// 1600 × 0.1 = 160 and 1200 × 0.1 = 120. The black band's 533 columns shrink to about 53. Columns
// 50–56 are left unchecked because the reduced decode and the scaling blur that edge.
TEST_F(PictureConversion, JpegShrunkWhileDecodingKeepsItsShapes) {
  // Left third black, the rest white; large enough that the reader decodes at a fraction.
  QImage image = Solid(1600, 1200, qRgb(255, 255, 255));
  for (int y = 0; y < 1200; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < 533; ++x) line[x] = qRgb(0, 0, 0);
  }
  const std::string source = Save(image, "photo.jpg", "jpeg");
  const Conversion c = tarq::ConvertPicture(source, 0.1);
  ASSERT_EQ(c.error, PictureError::None);
  ASSERT_EQ(c.bitmap.width, 160);
  ASSERT_EQ(c.bitmap.height, 120);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) {
      if (x < 50) {
        EXPECT_TRUE(c.bitmap.Black(x, y)) << x << "," << y;
      } else if (x > 56) {
        EXPECT_FALSE(c.bitmap.Black(x, y)) << x << "," << y;
      }
    }
  }
}

// At full size the JPEG reader takes its fast transform: the shapes and colours still come out
// as dots of the right kind (a mid grey above and below the threshold included).
TEST_F(PictureConversion, JpegAtFullSizeKeepsItsShapes) {
  // There are four bands of 40 columns: black, white, grey 110 (3 × 110 = 330 ≤ 382, so black) and
  // grey 150 (450, so white).
  QImage image = Solid(160, 120, qRgb(255, 255, 255));
  for (int y = 0; y < 120; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < 40; ++x) line[x] = qRgb(0, 0, 0);
    for (int x = 80; x < 120; ++x) line[x] = qRgb(110, 110, 110);  // sum 330: black
    for (int x = 120; x < 160; ++x) line[x] = qRgb(150, 150, 150);  // sum 450: white
  }
  const std::string source = Save(image, "photo.jpg", "jpeg");
  const Conversion c = tarq::ConvertPicture(source, 1.0);
  ASSERT_EQ(c.error, PictureError::None);
  ASSERT_EQ(c.bitmap.width, 160);
  ASSERT_EQ(c.bitmap.height, 120);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; x += 1) {
      const int inBand = x % 40;
      // Each band's four outer columns on each side are skipped, leaving columns 4–35 of each band
      // checked.
      if (inBand < 4 || inBand > 35) continue;  // compression blurs the band edges
      const bool black = x < 40 || (x >= 80 && x < 120);
      EXPECT_EQ(c.bitmap.Black(x, y), black) << x << "," << y;
    }
  }
}

// --- nearest colour --------------------------------------------------------------------------

struct ColourCase {
  // Whether the colour should come out as a black dot.
  QRgb colour;
  bool black;  // nearer to (0,0,0) than to (255,255,255)
};

// The colours where the nearest-colour rule and a grey threshold (qGray ≥ 128 is white) disagree,
// and the edges of the rule itself: r + g + b ≤ 382 is black.
const ColourCase kColours[] = {
    {qRgb(255, 0, 255), false},   // magenta: sum 510, grey 127
    {qRgb(255, 0, 200), false},   // sum 455, grey 118
    {qRgb(0, 255, 60), true},     // sum 315, grey 136
    {qRgb(100, 255, 0), true},    // sum 355, grey 161
    {qRgb(0, 0, 255), true},      // blue
    {qRgb(200, 200, 0), false},   // olive-yellow
    {qRgb(127, 128, 127), true},  // sum 382
    {qRgb(127, 128, 128), false}, // sum 383
    {qRgb(0, 0, 0), true},
    {qRgb(255, 255, 255), false},
};

// A colour counts when the two rules differ. For example, magenta has grey 127, which is black by
// threshold, but its sum is 510, which is white by the rule. At least four such entries must stay
// in the table.
TEST(NearestColour, CasesDisagreeWithAGreyThreshold) {
  // Guards the table: without these the tests below could not tell the two rules apart.
  int disagreeing = 0;
  for (const ColourCase& c : kColours) disagreeing += (qGray(c.colour) < 128) != c.black;
  EXPECT_GE(disagreeing, 4);
}

// Every fixture is drawn in RGB32 and then converted, so each format carries the same ten colours.
// Only the file's pixel storage changes: opaque alpha, an 8-bit palette, or 16 bits a channel.
TEST_F(PictureConversion, EachDotTakesTheNearerOfBlackAndWhite) {
  const int n = static_cast<int>(std::size(kColours));
  std::string expected;
  for (const ColourCase& c : kColours) expected += c.black ? '#' : '.';

  struct Fixture {
    const char* name;
    const char* format;
    QImage::Format imageFormat;
  };
  for (const Fixture& f : {Fixture{"colours.png", "png", QImage::Format_RGB32},
                           Fixture{"colours.bmp", "bmp", QImage::Format_RGB32},
                           Fixture{"alpha.png", "png", QImage::Format_ARGB32},
                           Fixture{"indexed.png", "png", QImage::Format_Indexed8},
                           Fixture{"deep.png", "png", QImage::Format_RGBA64}}) {
    QImage image(n, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < n; ++x) image.setPixel(x, y, kColours[x].colour);
    }
    image = image.convertToFormat(f.imageFormat);
    const std::string source = Save(image, f.name, f.format);
    const Conversion c = tarq::ConvertPicture(source, 1.0);
    ASSERT_EQ(c.error, PictureError::None) << f.name;
    EXPECT_EQ(Dots(c.bitmap), std::vector<std::string>(2, expected)) << f.name;
  }
}

// Palette index 0 is magenta and index 1 is (0,255,60), so the dots 0, 1, 0 must read ".#.". The
// check runs through both a BMP and a PNG.
TEST_F(PictureConversion, TwoColourPaletteColoursAreJudgedByTheirRgb) {
  // A 1-bit picture whose two colours fall on opposite sides of the grey threshold and the
  // nearest-colour rule: magenta is nearer white, (0,255,60) nearer black.
  QImage image(3, 1, QImage::Format_Mono);
  image.setColorTable({qRgb(255, 0, 255), qRgb(0, 255, 60)});
  image.setPixel(0, 0, 0);
  image.setPixel(1, 0, 1);
  image.setPixel(2, 0, 0);
  for (const char* format : {"bmp", "png"}) {
    const Conversion c =
        tarq::ConvertPicture(Save(image, std::string("palette.") + format, format), 1.0);
    ASSERT_EQ(c.error, PictureError::None) << format;
    EXPECT_EQ(Dots(c.bitmap), std::vector<std::string>{".#."}) << format;
  }
}

// A grey v sums to 3v. 3 × 127 = 381 is within 382, but 3 × 128 = 384 is not. So values 0–127 come
// out black and 128–255 white, in 8-bit and in 16-bit grey alike.
TEST_F(PictureConversion, GreyLevelsSplitBetween127And128) {
  QImage ramp(256, 1, QImage::Format_Grayscale8);
  for (int x = 0; x < 256; ++x) ramp.scanLine(0)[x] = static_cast<uchar>(x);
  const std::string expected = std::string(128, '#') + std::string(128, '.');
  for (const QImage::Format format : {QImage::Format_Grayscale8, QImage::Format_Grayscale16}) {
    const std::string source = Save(ramp.convertToFormat(format), "ramp.png", "png");
    const Conversion c = tarq::ConvertPicture(source, 1.0);
    ASSERT_EQ(c.error, PictureError::None);
    EXPECT_EQ(Dots(c.bitmap), std::vector<std::string>{expected}) << format;
  }
}

TEST_F(PictureConversion, TransparencyIsSeenOverWhite) {
  // Black at alpha a over white is 255 − a in each channel: black up to a = 128.
  QImage image(6, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(0, 0, 0, 0));
  image.setPixel(1, 0, qRgba(0, 0, 0, 100));  // 155 each: white
  image.setPixel(2, 0, qRgba(0, 0, 0, 200));  // 55 each: black
  image.setPixel(3, 0, qRgba(0, 0, 0, 255));
  image.setPixel(4, 0, qRgba(255, 255, 255, 0));
  // Opaque blue sums to 255, so it is black. Fully transparent white stays white.
  image.setPixel(5, 0, qRgba(0, 0, 255, 255));
  const Conversion c = tarq::ConvertPicture(Save(image, "alpha.png", "png"), 1.0);
  ASSERT_EQ(c.error, PictureError::None);
  EXPECT_EQ(Dots(c.bitmap), std::vector<std::string>{"..##.#"});

  // Scaled: a fully transparent black picture stays white when stretched.
  const Conversion scaled =
      tarq::ConvertPicture(Save(Solid(3, 2, qRgba(0, 0, 0, 0), QImage::Format_ARGB32),
                                "clear.png", "png"),
                           2.0);
  ASSERT_EQ(scaled.error, PictureError::None);
  // 3 × 2 dots scaled by 2.0 gives 6 × 4. The transparent black is still blended over white after
  // scaling.
  EXPECT_EQ(Dots(scaled.bitmap), std::vector<std::string>(4, "......"));
}

// --- working file ---------------------------------------------------------------------------

TEST_F(PictureConversion, MonochromeBmpRoundTripAndLayout) {
  // 13 dots need 2 bytes per row, padded to 4 in the file, so the size is 62 + 4 × 5 = 82, as the
  // size field shows. The bottom row "##.......##.." inverts to 0011 1111 1001 1000 = 3F 98, with
  // the padding bits 0. The top row, stored last, inverts to 7F F0.
  const MonoBitmap picture =
      FromDots({"#...........#", ".#.#.#.#.#.#.", "#############", ".............", "##.......##.."});
  ASSERT_TRUE(tarq::WriteMonochromeBmp(picture, Working()));
  const std::string file = TempProgramFolder::Read(Working());
  ASSERT_EQ(file.size(), 62u + 4 * 5);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(file.substr(2, 4), Bytes({82, 0, 0, 0}));
  EXPECT_EQ(file.substr(10, 4), Bytes({62, 0, 0, 0}));
  EXPECT_EQ(file.substr(28, 2), Bytes({1, 0}));                          // 1 bit per dot
  EXPECT_EQ(file.substr(54, 8), Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));  // black, white
  // Bottom row first; 0 is black.
  // Bits past the width and the row padding are 0.
  EXPECT_EQ(file.substr(62, 4), Bytes({0x3F, 0x98, 0, 0}));
  EXPECT_EQ(file.substr(62 + 4 * 4, 4), Bytes({0x7F, 0xF0, 0, 0}));

  const std::optional<MonoBitmap> back = tarq::ReadMonochromeBmp(Working());
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(Dots(*back), Dots(picture));

  // Another reader sees the same picture.
  QImage seen(QString::fromStdString(Working()), "bmp");
  ASSERT_FALSE(seen.isNull());
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      EXPECT_EQ(qGray(seen.pixel(x, y)) == 0, picture.Black(x, y)) << x << "," << y;
    }
  }
}

// Qt writes this file with palette index 0 as white, the reverse of the working file. So the
// reader must go by the palette, not by the bit value. fill(0) makes everything white before the
// two black dots are set.
TEST_F(PictureConversion, ReadsOtherOneBitBmpLayouts) {
  // Written by Qt with the palette white, black; and a top-down file made by hand.
  QImage mono(10, 2, QImage::Format_Mono);
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mono.fill(0);
  mono.setPixel(0, 0, 1);
  mono.setPixel(9, 1, 1);
  const std::string qtFile = Save(mono, "qt.bmp", "bmp");
  const std::optional<MonoBitmap> fromQt = tarq::ReadMonochromeBmp(qtFile);
  ASSERT_TRUE(fromQt.has_value());
  EXPECT_EQ(Dots(*fromQt), (std::vector<std::string>{"#.........", ".........#"}));

  std::string topDown = "BM" + Bytes({70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0});
  topDown += Bytes({40, 0, 0, 0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0});  // height −2
  topDown += std::string(24, '\0');
  topDown += Bytes({0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
  topDown += Bytes({0x80, 0, 0, 0, 0x40, 0, 0, 0});  // top row white-black, then black-white
  TempProgramFolder::Write(Path("topdown.bmp"), topDown);
  const std::optional<MonoBitmap> fromHand = tarq::ReadMonochromeBmp(Path("topdown.bmp"));
  ASSERT_TRUE(fromHand.has_value());
  EXPECT_EQ(Dots(*fromHand), (std::vector<std::string>{".#", "#."}));
}

TEST_F(PictureConversion, MalformedOrTruncatedBmpIsRefused) {
  const MonoBitmap picture = FromDots({"#.#.#.#.#.#", "###########", "#.........#"});
  ASSERT_TRUE(tarq::WriteMonochromeBmp(picture, Working()));
  const std::string good = TempProgramFolder::Read(Working());
  ASSERT_TRUE(tarq::ReadMonochromeBmp(Working()).has_value());

  // Every shorter prefix of a good file is refused (the sanitizer watches for reads past it).
  for (std::size_t length = 0; length < good.size(); ++length) {
    TempProgramFolder::Write(Path("cut.bmp"), good.substr(0, length));
    EXPECT_FALSE(tarq::ReadMonochromeBmp(Path("cut.bmp")).has_value()) << length << " bytes";
    EXPECT_FALSE(tarq::BuildPrinterBitmap(Path("cut.bmp")).has_value()) << length << " bytes";
  }

  struct Patch {
    const char* what;
    std::size_t at;
    std::string bytes;
  };
  const Patch patches[] = {
      {"magic", 0, "XM"},
      {"pixel offset past the end", 10, Bytes({0xFF, 0xFF, 0, 0})},
      {"pixel offset inside the palette", 10, Bytes({58, 0, 0, 0})},
      {"core header size", 14, Bytes({12, 0, 0, 0})},
      {"header size past the end", 14, Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
      {"width 0", 18, Bytes({0, 0, 0, 0})},
      {"negative width", 18, Bytes({0xF5, 0xFF, 0xFF, 0xFF})},
      {"huge width", 18, Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
      {"height 0", 22, Bytes({0, 0, 0, 0})},
      {"huge height", 22, Bytes({0xFF, 0xFF, 0xFF, 0x7F})},
      {"lowest height", 22, Bytes({0, 0, 0, 0x80})},
      {"two planes", 26, Bytes({2, 0})},
      {"24 bits per dot", 28, Bytes({24, 0})},
      {"run-length compressed", 30, Bytes({1, 0, 0, 0})},
      {"three colours", 46, Bytes({3, 0, 0, 0})},
  };
  for (const Patch& p : patches) {
    std::string bad = good;
    // Each patch is applied to a fresh copy of the good file, so only one field is wrong at a
    // time.
    bad.replace(p.at, p.bytes.size(), p.bytes);
    TempProgramFolder::Write(Path("bad.bmp"), bad);
    EXPECT_FALSE(tarq::ReadMonochromeBmp(Path("bad.bmp")).has_value()) << p.what;
  }
  EXPECT_FALSE(tarq::ReadMonochromeBmp(Path("absent.bmp")).has_value());
}

// 9 dots need 2 bytes per row, so two rows need 4 bytes and 3 are too few. The in-memory
// BuildPrinterBitmap reports this by returning an empty string instead of an optional.
TEST(MonochromeBmp, EmptyOrShortBitmapsAreNotWritten) {
  TempProgramFolder folder;
  const std::string path = folder.Program() + "x.bmp";
  MonoBitmap empty;
  EXPECT_FALSE(tarq::WriteMonochromeBmp(empty, path));
  MonoBitmap shortRows;
  shortRows.width = 9;
  shortRows.height = 2;
  shortRows.rows.assign(3, 0xFF);  // needs 4
  EXPECT_FALSE(tarq::WriteMonochromeBmp(shortRows, path));
  EXPECT_EQ(tarq::BuildPrinterBitmap(shortRows), "");
  EXPECT_FALSE(tarq::SavePicturePreview(shortRows, folder.Program() + "x.png"));
  // Refusing the write leaves no file behind.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WorkingPicturePath, ProgramFolderWhenWritableElseUserData) {
  TempProgramFolder folder;
  // With nothing set, the working file goes in the temporary program folder.
  EXPECT_EQ(tarq::WorkingPicturePath(), folder.Program() + "CBT.bmp");
  // Once the program has settled its folder at start-up, that one counts.
  tarq::Module().ProgramFolder = folder.Files();
  EXPECT_EQ(tarq::WorkingPicturePath(), folder.Files() + "CBT.bmp");
  // Clearing ProgramFolder keeps this value out of the checks below.
  tarq::Module().ProgramFolder.clear();

  // A program folder that cannot hold files (for any user): its path runs through a file.
  TempProgramFolder::Write(folder.Program() + "plainfile", "x");
  ::setenv("TARQ_PROGRAM_FOLDER", (folder.Program() + "plainfile/bin").c_str(), 1);
  const std::string fallback = folder.AppData() + "TarqUtility/CBT.bmp";
  EXPECT_EQ(tarq::WorkingPicturePath(), fallback);
  EXPECT_TRUE(std::filesystem::is_directory(folder.AppData() + "TarqUtility"));

  // The working file really goes there.
  const MonoBitmap dot = FromDots({"#"});
  EXPECT_TRUE(tarq::WriteMonochromeBmp(dot, tarq::WorkingPicturePath()));
  EXPECT_TRUE(std::filesystem::exists(fallback));
}

TEST(SavePicturePreview, PngOrBmpByExtensionInAnyCase) {
  TempProgramFolder folder;
  const MonoBitmap picture = FromDots({"#..#.......#", ".##........."});
  // The preview format is picked by the extension in any letter case, unlike ConvertToMonochrome,
  // which needs the exact lower-case extension.
  for (const char* name : {"p.png", "p.PNG", "p.bmp", "p.Bmp"}) {
    const std::string path = folder.Program() + name;
    ASSERT_TRUE(tarq::SavePicturePreview(picture, path)) << name;
    QImage seen(QString::fromStdString(path));  // the content decides here
    ASSERT_FALSE(seen.isNull()) << name;
    ASSERT_EQ(seen.size(), QSize(12, 2)) << name;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(qGray(seen.pixel(x, y)) == 0, picture.Black(x, y)) << name << " " << x << "," << y;
      }
    }
  }
  const std::string png = TempProgramFolder::Read(folder.Program() + "p.png");
  // A PNG file begins with one byte and then "PNG". This shows that the .png name really produced
  // a PNG and not a BMP.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // Any extension other than png or bmp is refused and no file is created, including a name that
  // only contains ".png" before another extension.
  for (const char* name : {"p.jpg", "p.gif", "p", "p.png.txt"}) {
    EXPECT_FALSE(tarq::SavePicturePreview(picture, folder.Program() + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(folder.Program() + name)) << name;
  }
  EXPECT_FALSE(tarq::SavePicturePreview(picture, folder.Program() + "missing/p.png"));
}

}  // namespace
