// The numbered-key codecs without a printer: a key's bytes as its control shows them, the bytes
// the control writes back, and which keys a Set sends. Expected bytes are written out by hand.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "params/NumberedExchange.h"

namespace tarq {
namespace {

namespace key = numbered_key;

// A model in the Bluetooth, release-paper and code-page lists; every feature supported.
ModelContext Model() {
  ModelContext context;
  context.baseName = "K1";
  context.listedName = "K1";
  context.catalog = [](std::string_view list) {
    return list == "M14_WithBT" ? std::string(",K1,") : std::string();
  };
  context.group = [](std::string_view group) {
    return group == "ReleasePaperKeyModels" ? std::string(",K1,") : std::string();
  };
  context.permission = [](std::string_view) { return 1; };
  return context;
}

std::string EchoKey(std::string_view k) { return std::string(k); }

NumberedLayout Layout(NumberedForm form) { return NumberedLayoutFor(form, Model(), 1, EchoKey); }

struct CodecCase {
  const char* name;
  NumberedForm form;
  std::uint16_t code;
  std::string stored;
  std::string shown;    // the control's value after reading
  std::string written;  // what the control writes back
};
void PrintTo(const CodecCase& c, std::ostream* os) { *os << c.name; }

class NumberedCodec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(NumberedCodec, ShowsTheBytesAndWritesTheControlBack) {
  const CodecCase& c = GetParam();
  const NumberedLayout layout = Layout(c.form);
  ShownKeys shown = DefaultShownKeys(layout);
  ShowKeyBytes(layout, c.code, c.stored, shown);
  EXPECT_EQ(ShownKeyText(layout, c.code, shown), c.shown);
  const std::optional<std::string> written = EncodeShownKey(layout, c.code, shown);
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(*written, c.written);
}

const NumberedForm M14 = NumberedForm::M14;
const NumberedForm M01P = NumberedForm::M01P;

INSTANTIATE_TEST_SUITE_P(
    Keys, NumberedCodec,
    ::testing::Values(
        // Detection: key 2 is the second item, key 1 the third; 5 is none and leaves item 0.
        CodecCase{"M14DetectGap", M14, key::kPaperType, "\x02", "FormParaSet_M13_cmbDetectMode_Item2", "\x02"},
        CodecCase{"M14DetectMark", M14, key::kPaperType, "\x01", "FormParaSet_M13_cmbDetectMode_Item3", "\x01"},
        CodecCase{"M14DetectUnknown", M14, key::kPaperType, "\x05", "FormParaSet_M13_cmbDetectMode_Item1",
                  std::string("\x00", 1)},
        CodecCase{"M14DensityOffList", M14, key::kDensity, "\x14", "0", std::string("\x00", 1)},
        CodecCase{"M14SpeedOnList", M14, key::kPrintSpeed, "\x06", "6", "\x06"},
        // −80 dots are −10 mm; 4 dots are no whole millimetre and go back as 0.
        CodecCase{"M14StopNegative", M14, key::kStopPosition, "\xb0\xff", "-10", "\xb0\xff"},
        CodecCase{"M14StopNotWhole", M14, key::kStopPosition, std::string("\x04\x00", 2), "0",
                  std::string("\x00\x00", 2)},
        CodecCase{"M14NameLatin1", M14, key::kBluetoothName, "Sh\xe9p", "Sh\xc3\xa9p", "Sh\xe9p"},
        CodecCase{"M14PairingOn", M14, key::kSimplePairing, std::string("\x00", 1), "1",
                  std::string("\x00", 1)},
        CodecCase{"M14PairingOther", M14, key::kSimplePairing, "\x05", "0", "\x01"},
        CodecCase{"M14ReleaseOff", M14, key::kReleasePaper, std::string("\x00", 1),
                  "Lang_All_00210026_11", std::string("\x00", 1)},
        CodecCase{"M14ReleaseSeven", M14, key::kReleasePaper, "\x07", "7", "\x07"},
        // M01P: items by index; the speed list starts at 5; an index off the list is item 0.
        CodecCase{"M01PSpeed", M01P, key::kPrintSpeed, "\x07", "7", "\x07"},
        CodecCase{"M01PSpeedBelow", M01P, key::kPrintSpeed, "\x02", "5", "\x05"},
        CodecCase{"M01PBaud", M01P, key::kBaudRate, "\x02", "19200", "\x02"},
        CodecCase{"M01PBaudOff", M01P, key::kBaudRate, "\x09", "4800", std::string("\x00", 1)},
        // The plain stop form: 12 as is; 65530 shows −5, which goes out as −6 (0xFA, −6/256 = 0).
        CodecCase{"M01PStop", M01P, key::kStopPosition, std::string("\x0c\x00", 2), "12",
                  std::string("\x0c\x00", 2)},
        CodecCase{"M01PStopNegative", M01P, key::kStopPosition, "\xfa\xff", "-5",
                  std::string("\xfa\x00", 2)},
        CodecCase{"M01PBlackMark", M01P, key::kBlackMarkHeight, std::string("\x14\x00", 2), "20",
                  std::string("\x14\x00", 2)}),
    [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

// The code page word names the list entry with that number; it goes back in the plain form.
TEST(NumberedCodecPages, CodePageNumberRoundTrips) {
  const NumberedLayout layout = Layout(M14);
  ShownKeys shown = DefaultShownKeys(layout);
  ShowKeyBytes(layout, key::kCodePage, std::string("\x10\x00", 2), shown);
  EXPECT_EQ(ShownKeyText(layout, key::kCodePage, shown).rfind("16 : ", 0), 0u);
  EXPECT_EQ(EncodeShownKey(layout, key::kCodePage, shown), std::string("\x10\x00", 2));
}

TEST(NumberedTable, GroupsAndWidthsOfTheWrites) {
  // M14: everything with group 1 except the release paper and the code page, which follow
  // factory mode; M01P: its three optional keys and the black-mark height follow it.
  std::vector<std::uint16_t> factoryM14, factoryM01P;
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(M14)) {
    if (!keyRow.writesFixedGroup) factoryM14.push_back(keyRow.code);
  }
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(M01P)) {
    if (!keyRow.writesFixedGroup) factoryM01P.push_back(keyRow.code);
  }
  EXPECT_EQ(factoryM14, (std::vector<std::uint16_t>{416, 322}));
  EXPECT_EQ(factoryM01P, (std::vector<std::uint16_t>{236, 206, 416, 238}));
  EXPECT_EQ(FindNumberedKey(M14, key::kBluetoothPin)->readLength, 6);
  EXPECT_EQ(FindNumberedKey(M14, key::kBluetoothPin)->writeLength, 4);
}

// Untouched keys go back only when that gives the printer what it reported; a changed key
// always; a key never read never.
TEST(NumberedPlan, WritesChangedKeysAndExactUntouchedOnes) {
  NumberedReadResult read;
  read.layout = NumberedLayoutFor(M01P, ModelContext{}, 0, EchoKey);
  read.shown = DefaultShownKeys(read.layout);
  read.keys = {{key::kDensity, std::string("\x03", 1)},
               {key::kPrintSpeed, std::string("\x02", 1)},  // off the list: shown as 5
               {key::kBaudRate, std::nullopt}};
  ShowKeyBytes(read.layout, key::kDensity, "\x03", read.shown);
  ShowKeyBytes(read.layout, key::kPrintSpeed, "\x02", read.shown);
  const auto baseline = BaselineOf(read);
  EXPECT_EQ(UnreadKeys(read, baseline), (std::vector<std::uint16_t>{key::kPrintSpeed, key::kBaudRate}));

  ShownKeys now = read.shown;
  std::vector<KeyWrite> writes = PlanKeyWrites(read.layout, baseline, now);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].code, key::kDensity);
  EXPECT_EQ(writes[0].group, 1);

  now[key::kPrintSpeed].index = 3;  // "8"
  now[key::kBaudRate].index = 1;    // could not be read, but the user chose a value
  now[key::kBuzzer].index = 2;      // never read: stays out
  writes = PlanKeyWrites(read.layout, baseline, now);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[1].code, key::kPrintSpeed);
  EXPECT_EQ(writes[1].bytes, "\x08");
  EXPECT_EQ(writes[2].code, key::kBaudRate);
  EXPECT_EQ(writes[2].bytes, "\x01");
}


// A Set against an exchange that records what was sent and fails where a case says: the printer
// that did not take the Set must be told apart from the one that did.
struct WriteCase {
  const char* name;
  NumberedForm form;
  std::set<std::uint16_t> failingKeys;  // their writes return -1
  std::set<std::string> failingDo;      // these do commands return -1
  bool linkClosedAtDrain;
  bool failed;
  std::vector<std::uint16_t> notices;
  std::vector<std::string> trace;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class NumberedWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(NumberedWrite, ReportsWhetherThePrinterTookTheSet) {
  const WriteCase& c = GetParam();
  std::vector<std::string> trace;
  NumberedKeyExchange x;
  x.OpenCurrent = [] { return true; };
  x.Release = [&] { trace.push_back("release"); };
  const auto sent = [&](std::uint16_t code) {
    trace.push_back("key " + std::to_string(code));
    return c.failingKeys.count(code) ? -1 : 0;
  };
  x.SetByte = [&](std::uint8_t, std::uint16_t code, std::uint8_t) { return sent(code); };
  x.SetWord = [&](std::uint8_t, std::uint16_t code, int, bool) { return sent(code); };
  x.Do = [&](std::string_view name) {
    trace.push_back("do " + std::string(name));
    return c.failingDo.count(std::string(name)) ? -1 : 0;
  };
  x.Drain = [&]() -> std::optional<std::string> {
    trace.push_back("drain");
    if (c.linkClosedAtDrain && trace.size() > 1) return std::nullopt;  // only the drain after saving
    return std::string();
  };
  std::vector<KeyWrite> writes;
  if (c.form == M14) {
    writes = {{key::kPaperType, 1, "\x02"},
              {key::kDensity, 1, "\x05"},
              {key::kReleasePaper, 0, "\x01"},
              {key::kCodePage, 0, std::string("\x10\x00", 2)}};
  } else {
    writes = {{key::kDensity, 1, "\x03"}, {key::kPrintSpeed, 1, "\x04"}};
  }
  const NumberedWriteResult result = WriteNumberedKeys(x, c.form, writes, "test");
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.failed, c.failed);
  std::vector<std::uint16_t> notices;
  for (const KeyNotice& notice : result.notices) notices.push_back(notice.code);
  EXPECT_EQ(notices, c.notices);
  EXPECT_EQ(trace, c.trace);
}

const std::vector<std::string> kWholeM14Set = {"drain",   "key 206", "key 203", "key 416", "key 322",
                                               "do save_param_zone", "drain", "do reset_printer", "release"};

INSTANTIATE_TEST_SUITE_P(
    Sets, NumberedWrite,
    ::testing::Values(
        WriteCase{"M14Taken", M14, {}, {}, false, false, {}, kWholeM14Set},
        // A basic key that cannot be sent ends the writes: nothing after it, nothing saved.
        WriteCase{"M14BasicKeyNotSent", M14, {key::kDensity}, {}, false, true, {},
                  {"drain", "key 206", "key 203", "release"}},
        // An optional key is told about and the Set goes on.
        WriteCase{"M14OptionalKeyNotSent", M14, {key::kReleasePaper}, {}, false, false,
                  {key::kReleasePaper}, kWholeM14Set},
        WriteCase{"M14SaveNotSent", M14, {}, {"save_param_zone"}, false, true, {}, kWholeM14Set},
        WriteCase{"M14RestartNotSent", M14, {}, {"reset_printer"}, false, true, {}, kWholeM14Set},
        // The printer closed the link while the keys went out: the writes went into the socket
        // but the drain finds the connection gone.
        WriteCase{"M14LinkClosedBeforeSaving", M14, {}, {}, true, true, {}, kWholeM14Set},
        WriteCase{"M01PTaken", M01P, {}, {}, false, false, {}, {"key 203", "key 202", "do reset_printer"}},
        WriteCase{"M01PBasicKeyNotSent", M01P, {key::kDensity}, {}, false, true, {}, {"key 203"}},
        WriteCase{"M01PRestartNotSent", M01P, {}, {"reset_printer"}, false, true, {},
                  {"key 203", "key 202", "do reset_printer"}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarq
