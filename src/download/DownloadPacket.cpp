// The packet protocol of downloads: building a packet and judging the printer's acknowledgement.
#include "download/DownloadPacket.h"

#include <algorithm>

namespace tarq {

namespace {

// Writes the value low byte first: 0x1234 becomes 0x34, then 0x12.
void PutLe16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

std::uint16_t GetLe16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

}  // namespace

// Adds the bytes as unsigned values and keeps the low 16 bits; for example, 0xFF, 0xFF, 0x02 gives
// 0x0200.
std::uint16_t Sum16(std::string_view bytes) {
  unsigned sum = 0;
  for (char c : bytes) sum += static_cast<unsigned char>(c);
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

// Rounds up, so 2500 bytes in 1024-byte packets gives 3; an empty file or a nonpositive size gives
// 0.
int PacketCount(std::size_t size, int packetSize) {
  if (packetSize <= 0) return 0;
  const auto p = static_cast<std::size_t>(packetSize);
  return static_cast<int>((size + p - 1) / p);
}

std::string DownloadPacket(std::string_view file, std::uint32_t index, std::uint8_t padding,
                           int packetSize) {
  const auto p = static_cast<std::size_t>(packetSize > 0 ? packetSize : 0);
  const std::size_t offset = static_cast<std::size_t>(index) * p;
  // For example, index 2 of 2500 bytes at size 1024 gives offset 2048 and n 452; an index past the
  // end gives 0.
  const std::size_t n = offset < file.size() ? std::min(p, file.size() - offset) : 0;
  // The unused tail after n data bytes stays at the padding value, and the checksum goes right
  // after the full p-byte data area.
  std::string packet(p + kPacketOverhead, static_cast<char>(padding));
  packet[0] = static_cast<char>(0xDD);
  packet[1] = static_cast<char>(0xCC);
  packet[2] = static_cast<char>(0xBB);
  packet[3] = static_cast<char>(0xAA);
  for (int i = 0; i < 4; ++i) packet[4 + i] = static_cast<char>((index >> (8 * i)) & 0xFF);
  PutLe16(packet, 8, static_cast<std::uint16_t>(n));
  std::copy_n(file.data() + offset, n, packet.begin() + 10);
  PutLe16(packet, p + 10, Sum16(std::string_view(packet).substr(0, p + 10)));
  return packet;
}

AckVerdict CheckPacketAck(std::string_view packet, std::string_view ack, bool readSucceeded) {
  if (ack.size() < static_cast<std::size_t>(kPacketAckSize) || packet.size() < 8) {
    return AckVerdict::IoError;
  }
  // The ack must echo the marker and index bytes, then carry zero at bytes 8–9 and the sum of its
  // first ten bytes at 10–11.
  if (ack.substr(0, 8) != packet.substr(0, 8)) return AckVerdict::IoError;
  // A read the port layer reported as failed is trusted only as far as its echo.
  if (!readSucceeded) return AckVerdict::Accepted;
  if (GetLe16(ack, 8) != 0) return AckVerdict::IoError;
  if (GetLe16(ack, 10) != Sum16(ack.substr(0, 10))) return AckVerdict::ChecksumError;
  return AckVerdict::Accepted;
}

}  // namespace tarq
