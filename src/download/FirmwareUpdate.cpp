// The firmware formats and the BIN and update-package runs.
#include "download/FirmwareUpdate.h"

#include <algorithm>
#include <array>

namespace tarq {

namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
    table[i] = value;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLe32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A header text field: up to the first byte of 0x20 or less (bytes from 0x80 up belong to the
// text), the whole field when there is none.
std::string HeaderField(std::string_view header, std::size_t at, std::size_t size) {
  const std::string_view field = header.substr(at, size);
  const auto end = std::find_if(field.begin(), field.end(),
                                [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
  return std::string(field.begin(), end);
}

std::string SectionLabel(int index, const std::string& name) {
  std::string label = "section " + std::to_string(index + 1);
  if (!name.empty()) label += " (\"" + name + "\")";
  return label;
}

}  // namespace

// ---- Formats ----------------------------------------------------------------------------------

std::uint32_t FirmwareCrc32(std::string_view bytes) {
  std::uint32_t crc = 0;
  for (char c : bytes) {
    crc = kCrcTable[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

std::uint32_t OtaPacketCount(std::size_t fileSize, std::uint32_t packetSize) {
  if (fileSize == 0 || packetSize == 0) return 0;
  return static_cast<std::uint32_t>((fileSize + packetSize - 1) / packetSize);
}

std::string OtaPacket(std::string_view file, std::uint32_t index, std::uint32_t packetSize) {
  const std::uint64_t offset = static_cast<std::uint64_t>(index) * packetSize;
  if (packetSize == 0 || offset >= file.size()) return {};
  const std::size_t n = std::min<std::size_t>(packetSize, file.size() - offset);
  const std::string_view payload = file.substr(static_cast<std::size_t>(offset), n);
  std::string packet(kOtaPacketPrefix);
  packet.resize(kOtaHeaderSize);
  PutLe32(packet, 17, static_cast<std::uint32_t>(offset));
  PutLe32(packet, 21, static_cast<std::uint32_t>(n));
  PutLe32(packet, 25, FirmwareCrc32(payload));
  packet.append(payload);
  return packet;
}

bool OtaAckAccepted(std::string_view ack) {
  return ack.size() == kOtaAckSize && ack.substr(0, 3) == std::string_view("\x1B\x1C\x26", 3) &&
         ack[7] == '\0';
}

int PackageWalk::Steps() const {
  int steps = 0;
  for (const PackageSection& section : sections) {
    steps += 1 + static_cast<int>((static_cast<std::uint64_t>(section.length) + kPackageChunkSize - 1) /
                                  kPackageChunkSize);
  }
  return steps;
}

PackageWalk WalkUpdatePackage(std::string_view file) {
  PackageWalk walk;
  std::size_t offset = 0;
  while (offset < file.size()) {
    const int index = static_cast<int>(walk.sections.size());
    const std::size_t left = file.size() - offset;
    if (left < kPackageHeaderSize) {
      walk.error = SectionLabel(index, {}) + ": the header is cut short (" + std::to_string(left) +
                   " of " + std::to_string(kPackageHeaderSize) + " bytes)";
      walk.failedSection = index;
      return walk;
    }
    const std::string_view header = file.substr(offset, kPackageHeaderSize);
    PackageSection section;
    section.headerOffset = offset;
    section.length = GetLe32(header, 4);
    section.type = static_cast<unsigned char>(header[8]);
    section.name = HeaderField(header, 12, 32);
    section.version = HeaderField(header, 44, 32);
    const std::size_t dataLeft = left - kPackageHeaderSize;
    if (section.length > dataLeft) {
      walk.error = SectionLabel(index, section.name) + ": " + std::to_string(section.length) +
                   " data bytes declared, only " + std::to_string(dataLeft) +
                   " left in the file";
      walk.failedSection = index;
      return walk;
    }
    offset += kPackageHeaderSize + section.length;
    walk.sections.push_back(std::move(section));
  }
  if (walk.sections.empty()) walk.error = "the package has no sections (the file is empty)";
  return walk;
}

std::string PackageStatusKey(int status) {
  switch (status) {
    case 0:
      return {};
    case 1:
      return "FormGDL_err_Type";
    case 2:
      return "FormGDL_err_Head";
    case 3:
      return "FormGDL_err_Crc";
    case 4:
      return "FormGDL_err_Storage ";
    case 5:
      return "FormGDL_err_StorageCheck";
    case 6:
      return "FormGDL_err_Name";
    default:
      return "FormGDL_err_Other";
  }
}

}  // namespace tarq
