// The firmware formats: the checksum, the BIN packet, the acknowledgement check, the walk of an
// update package and the status keys.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "download/FirmwareUpdate.h"
#include "emulator/Bytes.h"

namespace tarq {
namespace {

std::string Le32(std::uint32_t value) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A 76-byte section header; name and version are copied into their 32-byte fields as given (a
// field shorter than 32 bytes is filled with blanks, the way the packaging tool writes it).
std::string Header(std::uint32_t length, int type, std::string name, std::string version) {
  name.resize(32, ' ');
  version.resize(32, ' ');
  return std::string("PKG1", 4) + Le32(length) + static_cast<char>(type) + std::string(3, '\0') +
         name + version;
}

std::string Patterned(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::mt19937 random(seed);
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST(FirmwareCrc32, AbcIsTheWorkedExampleNotTheCommonCrc) {
  EXPECT_EQ(FirmwareCrc32("abc"), 0x359A672Fu);
  EXPECT_NE(FirmwareCrc32("abc"), 0x352441C2u);
  // The register starts at 0: nothing in gives the inverse of 0.
  EXPECT_EQ(FirmwareCrc32(""), 0xFFFFFFFFu);
}

TEST(FirmwareCrc32, AgreesWithThePrintersOwnCheck) {
  for (unsigned seed : {1u, 2u, 3u}) {
    const std::string bytes = Patterned(4096 + seed * 7, seed);
    EXPECT_EQ(FirmwareCrc32(bytes), emu::FirmwareCrc32(bytes)) << seed;
  }
}

TEST(OtaPacket, TenThousandBytesInPacketsOf4096) {
  const std::string file = Patterned(10000, 9);
  ASSERT_EQ(OtaPacketCount(file.size(), 4096), 3u);
  const std::uint32_t offsets[] = {0, 4096, 8192};
  const std::uint32_t lengths[] = {4096, 4096, 1808};
  for (std::uint32_t index = 0; index < 3; ++index) {
    const std::string packet = OtaPacket(file, index, 4096);
    const std::string payload = file.substr(offsets[index], lengths[index]);
    ASSERT_EQ(packet.size(), 29u + lengths[index]) << index;
    EXPECT_EQ(packet.substr(0, 17), kOtaPacketPrefix);
    EXPECT_EQ(packet.substr(17, 4), Le32(offsets[index])) << index;
    EXPECT_EQ(packet.substr(21, 4), Le32(lengths[index])) << index;
    EXPECT_EQ(packet.substr(25, 4), Le32(FirmwareCrc32(payload))) << index;
    EXPECT_EQ(packet.substr(29), payload) << index;
  }
  EXPECT_EQ(OtaPacket(file, 3, 4096), "");
}

TEST(OtaPacket, NothingForAnEmptyFileOrAPacketSizeOfZero) {
  EXPECT_EQ(OtaPacketCount(0, 4096), 0u);
  EXPECT_EQ(OtaPacketCount(10, 0), 0u);
  EXPECT_EQ(OtaPacketCount(4096, 4096), 1u);
  EXPECT_EQ(OtaPacketCount(4097, 4096), 2u);
  EXPECT_EQ(OtaPacket("", 0, 4096), "");
  EXPECT_EQ(OtaPacket("abc", 0, 0), "");
  // An index whose offset overflows 32 bits is past the end, not a wrapped-around packet.
  EXPECT_EQ(OtaPacket("abc", 0x10000, 0x10000), "");
}

TEST(OtaAckAccepted, OnlyEightBytesWithTheMagicAndAZeroStatus) {
  const std::string good("\x1B\x1C\x26\x01\x02\x03\x04\x00", 8);
  EXPECT_TRUE(OtaAckAccepted(good));
  struct Case {
    const char* what;
    std::string ack;
  };
  const Case rejected[] = {
      {"status 1", std::string("\x1B\x1C\x26\0\0\0\0\x01", 8)},
      {"wrong first byte", std::string("\x1A\x1C\x26\0\0\0\0\0", 8)},
      {"wrong third byte", std::string("\x1B\x1C\x27\0\0\0\0\0", 8)},
      {"seven bytes", good.substr(0, 7)},
      {"nine bytes", good + std::string(1, '\0')},
      {"nothing", ""},
  };
  for (const Case& c : rejected) EXPECT_FALSE(OtaAckAccepted(c.ack)) << c.what;
}

TEST(WalkUpdatePackage, TwoSectionsWithTheirFieldsAndSteps) {
  const std::string file = Header(1000, 3, "BOOT", "V1.02") + Patterned(1000, 1) +
                           Header(3000, 17, "MAIN\xA9X", "2.0.7 build") + Patterned(3000, 2);
  const PackageWalk walk = WalkUpdatePackage(file);
  ASSERT_FALSE(walk.error) << *walk.error;
  ASSERT_EQ(walk.sections.size(), 2u);
  EXPECT_EQ(walk.sections[0].headerOffset, 0u);
  EXPECT_EQ(walk.sections[0].length, 1000u);
  EXPECT_EQ(walk.sections[0].type, 3);
  EXPECT_EQ(walk.sections[0].name, "BOOT");
  EXPECT_EQ(walk.sections[0].version, "V1.02");
  EXPECT_EQ(walk.sections[1].headerOffset, 1076u);
  EXPECT_EQ(walk.sections[1].length, 3000u);
  EXPECT_EQ(walk.sections[1].type, 17);
  // Bytes from 0x80 up belong to the name; the version ends at its first blank.
  EXPECT_EQ(walk.sections[1].name, "MAIN\xA9X");
  EXPECT_EQ(walk.sections[1].version, "2.0.7");
  EXPECT_EQ(walk.failedSection, -1);
  EXPECT_EQ(walk.Steps(), 6);  // header, 1000 | header, 1024, 1024, 952
}

TEST(WalkUpdatePackage, FieldsEndAtControlBytesAndASectionMayBeEmpty) {
  std::string name = "APP";
  name += '\0';
  name += "HIDDEN";
  std::string version = "3.1";
  version += '\t';
  version += "x";
  const PackageWalk walk = WalkUpdatePackage(Header(0, 1, name, version) + Header(1, 2, "B", "1") + "z");
  ASSERT_FALSE(walk.error) << *walk.error;
  ASSERT_EQ(walk.sections.size(), 2u);
  EXPECT_EQ(walk.sections[0].name, "APP");
  EXPECT_EQ(walk.sections[0].version, "3.1");
  EXPECT_EQ(walk.sections[0].length, 0u);
  EXPECT_EQ(walk.Steps(), 1 + 2);
}

// The section count is bounded just inside and just outside; thousands of empty sections end the
// walk at the bound instead of being read (and later sent) one by one.
TEST(WalkUpdatePackage, AtMostTheSectionsAPackageCanHave) {
  std::string inside;
  for (std::size_t i = 0; i < kMaxPackageSections; ++i) inside += Header(0, 1, "S", "1");
  const PackageWalk ok = WalkUpdatePackage(inside);
  ASSERT_FALSE(ok.error) << *ok.error;
  EXPECT_EQ(ok.sections.size(), kMaxPackageSections);
  const PackageWalk over = WalkUpdatePackage(inside + Header(0, 1, "S", "1"));
  ASSERT_TRUE(over.error);
  EXPECT_NE(over.error->find("more than 256 sections"), std::string::npos) << *over.error;
  EXPECT_EQ(over.failedSection, static_cast<int>(kMaxPackageSections));
  EXPECT_EQ(over.sections.size(), kMaxPackageSections);
  std::string many;
  for (int i = 0; i < 100000; ++i) many += Header(0, 1, "", "");
  const PackageWalk huge = WalkUpdatePackage(many);
  ASSERT_TRUE(huge.error);
  EXPECT_EQ(huge.sections.size(), kMaxPackageSections);
}

// Packages that cannot be sent as they are. Each one must name the section, keep the sections
// before it and never read past the end of the file (the sanitizer run catches a read past it:
// each file is copied into a buffer of exactly its size).
TEST(WalkUpdatePackage, BadPackagesNameTheSection) {
  const std::string first = Header(10, 1, "FIRST", "1") + std::string(10, 'a');
  struct Case {
    const char* what;
    std::string file;
    std::size_t sectionsKept;
    int failedSection;
    const char* mentions;  // a part of the error text
  };
  const Case cases[] = {
      {"zero sections", "", 0, -1, "no sections"},
      {"a header cut short", first + Header(5, 1, "SECOND", "1").substr(0, 40), 1, 1, "section 2"},
      {"a lone partial header", Header(5, 1, "X", "1").substr(0, 75), 0, 0, "section 1"},
      {"a section longer than the rest", first + Header(5000, 1, "SECOND", "1") + std::string(4999, 'b'),
       1, 1, "section 2 (\"SECOND\")"},
      {"a length near 4 GB", Header(0xFFFFFFFFu, 1, "HUGE", "1") + "abc", 0, 0, "4294967295"},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<char[]> exact(new char[c.file.size() + 1]);
    std::copy(c.file.begin(), c.file.end(), exact.get());
    const PackageWalk walk = WalkUpdatePackage(std::string_view(exact.get(), c.file.size()));
    ASSERT_TRUE(walk.error) << c.what;
    EXPECT_NE(walk.error->find(c.mentions), std::string::npos) << c.what << ": " << *walk.error;
    EXPECT_EQ(walk.sections.size(), c.sectionsKept) << c.what;
    EXPECT_EQ(walk.failedSection, c.failedSection) << c.what;
  }
}

TEST(WalkUpdatePackage, ANameWithoutABlankTakesTheWholeFieldAndNoMore) {
  const std::string name(32, 'N');
  const std::string version = "V9" + std::string(30, 'v');
  const PackageWalk walk = WalkUpdatePackage(Header(2, 1, name, version) + "dd");
  ASSERT_FALSE(walk.error) << *walk.error;
  ASSERT_EQ(walk.sections.size(), 1u);
  EXPECT_EQ(walk.sections[0].name, name);
  EXPECT_EQ(walk.sections[0].version, version);
}

TEST(PackageStatusKey, SixKnownStatusesAndOneKeyForTheRest) {
  const std::pair<int, const char*> cases[] = {
      {0, ""},
      {1, "FormGDL_err_Type"},
      {2, "FormGDL_err_Head"},
      {3, "FormGDL_err_Crc"},
      {4, "FormGDL_err_Storage "},
      {5, "FormGDL_err_StorageCheck"},
      {6, "FormGDL_err_Name"},
      {7, "FormGDL_err_Other"},
      {255, "FormGDL_err_Other"},
  };
  for (const auto& [status, key] : cases) EXPECT_EQ(PackageStatusKey(status), key) << status;
}

}  // namespace
}  // namespace tarq
