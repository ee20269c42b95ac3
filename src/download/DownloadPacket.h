// The packet protocol of downloads: a file travels in fixed-size packets, each acknowledged by
// the printer.
//
// Packet (P + 12 bytes, multi-byte fields little-endian):
//   0  4  magic DD CC BB AA
//   4  4  packet index, 0 for the first packet
//   8  2  payload length n = min(P, file size - index * P)
//  10  P  n file bytes, then the padding byte up to P bytes (every packet has the full length)
// P+10 2  Sum16 of bytes 0 .. P+9
// Acknowledgement (12 bytes): the packet's bytes 0..7 echoed, a 16-bit status (0 = accepted),
// Sum16 of its first 10 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarq {

inline constexpr int kDownloadPacketSize = 1024;  // P of every font, user-font and picture transfer
inline constexpr int kPacketOverhead = 12;
inline constexpr int kPacketAckSize = 12;
inline constexpr std::uint8_t kPaddingThreaded = 0x00;     // fonts and pictures
inline constexpr std::uint8_t kPaddingTimerDriven = 0xFF;  // user fonts

// Sum of the byte values modulo 65536.
std::uint16_t Sum16(std::string_view bytes);

// Packets a file of `size` bytes takes (size / packetSize rounded up; 0 for an empty file).
int PacketCount(std::size_t size, int packetSize = kDownloadPacketSize);

// The packet of the given index for `file` (payload from index * packetSize).
std::string DownloadPacket(std::string_view file, std::uint32_t index, std::uint8_t padding,
                           int packetSize = kDownloadPacketSize);

enum class AckVerdict {
  Accepted,
  IoError,        // fewer than 12 bytes, a wrong echo, or (read reported success) a non-zero status
  ChecksumError,  // the read reported success and the acknowledgement's own sum is wrong
};

// Checks an acknowledgement against the packet it answers. readSucceeded is the port layer's
// verdict on the read: when it reported an error although 12 bytes arrived, only the echo counts.
AckVerdict CheckPacketAck(std::string_view packet, std::string_view ack, bool readSucceeded);

}  // namespace tarq
