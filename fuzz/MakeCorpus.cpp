// Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/: a few small inputs per
// target made with the program's own builders (commands, packets, blocks, pictures) and the
// shipped files, so the fuzzers start from inputs that reach deep into each parser.
//   build-fuzz/bin/fuzz_make_corpus <source folder>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/TextFile.h"
#include "device/mdlCommands.h"
#include "device/mdlReplies.h"
#include "download/FirmwareUpdate.h"
#include "emulator/ModelProfile.h"
#include "emulator/PrinterEngine.h"

namespace fs = std::filesystem;
using namespace tarq;

namespace {

fs::path gCorpus;

void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path folder = gCorpus / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str().substr(0, limit);
}

std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

std::string PackageHeader(std::uint32_t length, int type, const std::string& name,
                          const std::string& version) {
  std::string header(kPackageHeaderSize, '\0');
  header.replace(4, 4, Le32(length));
  header[8] = static_cast<char>(type);
  header.replace(12, std::min<std::size_t>(name.size(), 32), name.substr(0, 32));
  header.replace(44, std::min<std::size_t>(version.size(), 32), version.substr(0, 32));
  return header;
}

// Text with embedded zero bytes.
template <std::size_t N>
std::string B(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// An input for a target that reads it through FuzzedDataProvider: strings and pieces come from
// the front, numbers and choices from the back (the first one taken is the last byte).
std::string Provider(const std::string& front, const std::vector<std::uint8_t>& choicesInOrder) {
  std::string input = front;
  for (auto it = choicesInOrder.rbegin(); it != choicesInOrder.rend(); ++it) input += static_cast<char>(*it);
  return input;
}

std::string ImageBytes(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes.toStdString();
}

QImage SmallPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.fillRect(1, 1, width / 2, height / 3, Qt::black);
  painter.drawLine(0, height - 1, width - 1, 0);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_corpus <source folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const fs::path source = argv[1];
  gCorpus = source / "fuzz" / "corpus";

  // INI files: the shipped small ones, one in UTF-16LE, odd lines.
  Seed("fuzz_ini_reader", "option.ini", ReadFile(source / "files" / "Option.ini", 4096));
  Seed("fuzz_ini_reader", "protocol.ini", ReadFile(source / "files" / "ProtocolType.ini", 4096));
  Seed("fuzz_ini_reader", "map.ini", ReadFile(source / "files" / "PrinterMap.ini", 4096));
  const std::string odd = "; comment\n[A]\nk = \"quoted\" \nK=second\n[a]\nx=1\n=empty name\nno equals\n[B\r\n";
  Seed("fuzz_ini_reader", "odd.ini", odd);
  Seed("fuzz_ini_reader", "utf16.ini", EncodeText("[Sec]\r\nKey=Wert ü\r\n", TextEncoding::Utf16LeBom));

  // Printer lists: the three encodings, blank lines, more and fewer fields.
  const std::string list = "M01|USB|USB|front desk|1.2\r\nM30|NET|NET,127.0.0.1:9100||\r\n\r\nM02\r\n"
                           "M03|COM|COM1,BAUDRATE_9600|a|b|extra\n";
  Seed("fuzz_printer_list", "utf8.txt", list);
  Seed("fuzz_printer_list", "bom.txt", EncodeText(list, TextEncoding::Utf8Bom));
  Seed("fuzz_printer_list", "utf16.txt", EncodeText(list, TextEncoding::Utf16LeBom));

  // Port strings and subnets.
  for (const char* text : {"USB", "COM1,BAUDRATE_115200", "COM-ttyUSB0,BAUDRATE_9600", "LPT1",
                           "NET,127.0.0.1", "NET,printer.invalid:9101", "192.168.1.7/24",
                           "10.0.0.1"}) {
    Seed("fuzz_port_string", std::string(text).substr(0, 12), text);
  }

  // Replies: a valid block in one piece and in two, a getval text, getkey bytes, a version.
  ParameterBlock block{};
  const auto& profile = tarq::emu::DefaultProfile();
  const tarq::emu::Bytes power = tarq::emu::PowerOnBlock(profile);
  for (std::size_t i = 0; i < block.size() && i < power.size(); ++i) block[i] = power[i];
  block[0] = kParameterBlockMarker;
  StoreBlockChecksum(block);
  const std::string blockText(reinterpret_cast<const char*>(block.data()), block.size());
  // Piece lengths: 0xFE a whole read, else that many bytes; the family choice comes first.
  Seed("fuzz_replies", "whole-block",
       Provider(blockText + "zpl" + "M14-BT-7113" + "123456" + B("\x07\x10\x00\x01\x01\x02\x03") + "1.2.3",
                {0, 0xFE, 3, 11, 6, 0, 6, 1, 2, 1, 3}));
  Seed("fuzz_replies", "split-block", Provider(blockText, {0, 128, 128, 0xFF, 0xFF}));
  // Block fields: the first byte picks the form.
  Seed("fuzz_block_fields", "power-on", std::string(1, '\0') + blockText);
  Seed("fuzz_block_fields", "zeros", std::string(1, '\x05') + std::string(256, '\0'));
  Seed("fuzz_block_fields", "ones", std::string(1, '\x0B') + std::string(256, '\xFF'));

  // Named replies: every reply as the emulator's printers give them.
  // Replies in reading order, each ended by a backslash and a newline; the last byte picks M08.
  Seed("fuzz_named_replies", "m08",
       Provider("1.2.3\\\nzpl\\\n12\\\ncalibation\\\n10.0.0.5.\\\nM08-BT-7113\\\neven\\\n3", {1}));
  Seed("fuzz_named_replies", "m09", Provider("2.0\\\ntsc\\\ntsc\\\non\\\nblack mark\\\n0", {0}));

  // Numbered replies: the form, the model's capabilities, then one "present" byte per reply.
  Seed("fuzz_numbered_replies", "m14",
       Provider("8\\\n2\\\n\\\nM14-BT-7113\\\n123456\\\n" + B("\x00\\\n\x02\\\n\x10\x00"),
                {1, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  Seed("fuzz_numbered_replies", "m01p",
       Provider(B("\x01\\\n\xF8\xFF\\\n\x00\\\n\x20\x00"), {0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Console hex pages.
  Seed("fuzz_console_hex", "plain", "1B 40 0x1D,56\r\n41");
  Seed("fuzz_console_hex", "bad", "1B 4G 00");
  Seed("fuzz_console_hex", "double-byte", "B0 A1 41 0d 0a");

  // Update packages: two sections, a short header, a section longer than the file.
  const std::string two = PackageHeader(10, 3, "BOOT", "V1.02") + std::string(10, 'a') +
                          PackageHeader(0, 17, "MAIN", "2.0.7 build");
  Seed("fuzz_update_package", "two-sections", two);
  Seed("fuzz_update_package", "cut-header", two.substr(0, 100));
  Seed("fuzz_update_package", "too-long", PackageHeader(5000, 1, "APP", "1") + "xyz");
  Seed("fuzz_update_package", "ack", B("\x1B\x1C\x26\x01\x02\x03\x04\x00"));

  // Pictures: one per decoder (first byte: the extension and the magnification), and the
  // working BMP written by the program itself.
  const QImage picture = SmallPicture(24, 10);
  Seed("fuzz_picture", "bmp", std::string("\x00", 1) + ImageBytes(picture, "BMP"));
  Seed("fuzz_picture", "png", std::string("\x01", 1) + ImageBytes(picture, "PNG"));
  Seed("fuzz_picture", "gif", std::string("\x02", 1) +
                                  B("GIF89a\x02\x00\x02\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                    "\x2c\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x44\x0a\x00\x3b"));
  Seed("fuzz_picture", "jpg", std::string("\x07", 1) + ImageBytes(SmallPicture(8, 8), "JPG"));
  Seed("fuzz_mono_bmp", "qt-mono", ImageBytes(picture.convertToFormat(QImage::Format_Mono), "BMP"));

  // The emulator's received bytes: key-value commands, numbered keys, the block, fixed commands.
  const std::string kv = BuildGetValue(Key("ppl")) + BuildSetValue(Key("density"), "12", true) +
                         BuildDo(Key("reset_printer")) + BuildGetKey(1, 104, 12) +
                         BuildSetKeyText(1, 104, "Shelf", 12, false) + BuildSetKeyWordSigned(1, 208, -2);
  // The profile, then per piece its size and the pause after it.
  Seed("fuzz_emulator_commands", "key-values",
       Provider(kv, {0, 63, 0, 63, 0, 63, 2, 63, 0, 63, 3}));
  const std::string blockCommands = std::string(kBlockReadTspl) + std::string(kBlockWriteTspl) + blockText +
                                    std::string(kProtocolQuery) + std::string(kFirmwareVersionQuery);
  Seed("fuzz_emulator_commands", "block", Provider(blockCommands, {1, 5, 0, 5, 0, 63, 0, 63, 0, 63, 0, 63, 0, 63, 0}));
  Seed("fuzz_emulator_commands", "garbage-then-getval",
       Provider(B("\x01\x02junk") + BuildGetValue(Key("version")), {2, 5, 4, 39, 0}));

  // The emulator's texts: its own saved state, a fault rule, status words, an address.
  tarq::emu::PrinterEngine engine(profile);
  Seed("fuzz_emulator_texts", "state", engine.SaveState());
  Seed("fuzz_emulator_texts", "fault", "late=300@getval*2");
  Seed("fuzz_emulator_texts", "listen", "127.0.0.1:9100");
  Seed("fuzz_emulator_texts", "status", "paper-out,cover-open*3");
  return 0;
}
