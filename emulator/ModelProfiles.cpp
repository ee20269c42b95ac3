// The model table of the emulator (every model of the catalog by its product name) and the
// default parameter blocks of the four block layouts.
#include "emulator/ModelProfile.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tarq::emu {

namespace {

Bytes V(std::initializer_list<int> bytes) {
  Bytes out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

Bytes Le16(int value) { return V({value & 0xFF, (value >> 8) & 0xFF}); }

Bytes Text(const std::string& text, size_t width) {
  Bytes out = text.substr(0, width);
  out.resize(width, '\0');
  return out;
}

// Named values of the printers that keep their settings as text variables. The Bluetooth name
// is stored bare; the printer announces it with the end of its address (PrinterEngine).
std::vector<std::pair<std::string, std::string>> NamedValues(const std::string& ppl,
                                                             const std::string& version,
                                                             const std::string& btName) {
  return {
      {"ppl", ppl},
      {"version", version},
      {"bt_mac", btName.empty() ? "" : "00:1a:7d:da:71:13"},
      {"bt_name", btName},
      {"bt_pwd", btName.empty() ? "" : "0000"},
      {"media_power_up", "none"},
      {"sw_ribbon", "off"},
      {"reprint_after_error", "on"},
      {"media_sensor", "gap"},
      {"density", "8"},
      {"eth_dhcp", "on"},
      {"eth_ip", "192.168.1.120"},
      {"eth_mask", "255.255.255.0"},
      {"eth_gateway", "192.168.1.1"},
      {"heat_adj", "0"},
      {"speed", "4"},
      {"code_page", "850"},
      {"com_baud", "9600"},
      {"com_wordlength", "8"},
      {"com_stopbits", "1"},
      {"com_parity", "none"},
      {"print_mode", "tear"},
      {"tear_off", "0"},
      {"sensor_select", "transmissive"},
      {"platenin_locat", "on"},
      {"platenin_enter_pause", "on"},
      {"stickers_times", "0"},
  };
}

// Numbered keys of the M14 family (code: bytes).
std::vector<NumberedKey> M14Keys(bool bluetooth) {
  std::vector<NumberedKey> keys = {
      {206, V({0})},         // detection mode
      {203, V({8})},         // density
      {202, V({4})},         // speed
      {208, Le16(-80)},      // print stop position, dots, signed
      {416, V({0})},         // release paper
      {322, Le16(437)},      // code page
  };
  if (bluetooth) {
    keys.push_back({104, Text("M14-BT-7113", 12)});  // Bluetooth name
    keys.push_back({105, Text("0000", 4)});          // Bluetooth PIN (4 bytes; read as 6)
    keys.push_back({106, V({0})});                   // simple pairing on
  }
  return keys;
}

std::vector<NumberedKey> M01PKeys() {
  return {
      {203, V({8})},       // density item
      {202, V({6})},       // speed
      {108, V({1})},       // baud rate item
      {404, V({2})},       // buzzer volume
      {414, V({2})},       // backlight
      {208, Le16(5)},      // print stop position
      {236, V({1})},       // reprint switch
      {206, V({1})},       // paper type
      {416, V({0})},       // release paper
      {238, Le16(40)},     // black-mark height
      {312, V({1})},       // print mode
  };
}

// The profile of this name in a table under construction.
const ModelProfile& In(const std::vector<ModelProfile>& t, const std::string& name) {
  for (const auto& p : t)
    if (p.name == name) return p;
  throw std::logic_error("no profile " + name + " to build on");
}

// A catalog model built on another profile of the same form and command family: the same
// settings and answers under its own name (the printer reports that name in its version text).
ModelProfile& Like(std::vector<ModelProfile>& t, const std::string& base, const std::string& name) {
  ModelProfile p = In(t, base);
  p.name = name;
  p.aliases.clear();
  p.variant = false;
  if (!p.printerVersion.empty()) p.printerVersion = name + " V" + p.versionText;
  t.push_back(std::move(p));
  return t.back();
}

// A printer slower than the 4 ips of its layout's default block starts at its own top speed, as a
// real one leaves the factory: the speed byte of the layout set to `ips`.
ModelProfile& TopSpeed(ModelProfile& p, int ips) {
  static const std::vector<std::pair<std::string, int>> kSpeedOffset = {
      {"M01", 78}, {"M02", 126}, {"M50", 132}, {"M07", 92}};
  for (const auto& [layout, offset] : kSpeedOffset) {
    if (layout == p.blockLayout) p.blockPatches.push_back({offset, V({ips})});
  }
  return p;
}

// The command language of a printer that keeps named values: the protocol byte and "ppl" agree.
void SpeaksLanguage(ModelProfile& p, uint8_t family, const std::string& ppl) {
  p.family = family;
  p.ppl = ppl;
  for (auto& [key, value] : p.values)
    if (key == "ppl") value = ppl;
}

// Every model the printer entry dialog offers (the company list and the editions' own lists), by
// its catalog name. Each plays the parameter form the catalog opens for it, answers the command
// family the program detects for it and keeps its settings the way that form reads them; the
// catalog's features (Bluetooth, RFID, scanner, four-part version, update method) are added
// where it lists them. The names used before the profiles followed the catalog stay as aliases.
// Three firmware variants (no catalog names) open the forms of older firmware.
//
// The table is written out here, not read from the catalog files: the emulator is the printer's
// side and shares nothing with the program, so the test that runs the program's detection and
// form choice against every offered name (CatalogModelsTest) finds each place where the catalog
// and the printers disagree instead of agreeing by construction.
std::vector<ModelProfile> BuildTable() {
  const Bytes tag = V({0xE2, 0x00, 0x34, 0x12, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF});
  std::vector<ModelProfile> t;
  // name, form family, protocol byte, ppl, settings style, layout, version bytes, version texts …
  t.push_back({.name = "M04", .aliases = {"M02"}, .formFamily = "M02", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M02", .versionBytes = V({1, 3, 0}),
               .versionText = "1.03.0", .printerVersion = "M04 V1.03.0",
               .storedFiles = {"E_logo.GRF"}, .productionDate = "20240315", .journey = 1000,
               .mileage = 3937, .updateMethod = "dfu"});
  t.push_back({.name = "M03", .formFamily = "M02_M03", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M02",
               .versionBytes = V({1, 2, 3, 5}), .versionText = "1.2.3",
               .printerVersion = "M03 V1.2.3", .dpi = 300, .productionDate = "20231102",
               .journey = 25400, .mileage = 100000});
  t.push_back({.name = "M01", .formFamily = "M01", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M01", .versionBytes = V({1, 0, 2}),
               .versionText = "1.0.2", .printerVersion = "M01 V1.0.2",
               .productionDate = "20220801", .journey = 5000});
  t.push_back({.name = "M13", .formFamily = "M13", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M01", .versionBytes = V({1, 1, 0}),
               .versionText = "1.1.0", .printerVersion = "M13 V1.1.0",
               .productionDate = "20230110", .journey = 720});
  t.push_back({.name = "M50", .formFamily = "M05", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({2, 0, 1}),
               .versionText = "2.0.1", .printerVersion = "M50 V2.0.1", .dpi = 300,
               .productionDate = "20240102", .journey = 12000});
  t.push_back({.name = "M05", .formFamily = "M05", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({1, 5, 0}),
               .versionText = "1.5.0", .productionDate = "20210505", .journey = 90});
  t.push_back({.name = "M17", .formFamily = "M17", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({1, 7, 0}),
               .versionText = "1.7.0", .productionDate = "20240620", .journey = 30});
  t.push_back({.name = "M22", .formFamily = "M22", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({2, 2, 0}),
               .versionText = "2.2.0", .productionDate = "20240901", .journey = 10});
  // Firmware variants: older firmware, so the program opens the older form of the family.
  t.push_back({.name = "M01D", .formFamily = "M01_Deruvuz", .variant = true, .family = 1,
               .ppl = "tsc", .style = SettingsStyle::Block, .blockLayout = "M01",
               .versionBytes = V({0, 9, 5}), .versionText = "0.9.5", .productionDate = "20230415",
               .journey = 640});
  t.push_back({.name = "M02D", .formFamily = "M02_Deruvuz", .variant = true, .family = 1,
               .ppl = "tsc", .style = SettingsStyle::Block, .blockLayout = "M02",
               .versionBytes = V({1, 0, 0}), .versionText = "1.0.0", .productionDate = "20230416",
               .journey = 641});
  t.push_back({.name = "M05D", .formFamily = "M05_Deruvuz", .variant = true, .family = 1,
               .ppl = "tsc", .style = SettingsStyle::Block, .blockLayout = "M50",
               .versionBytes = V({0, 9, 8}), .versionText = "0.9.8", .productionDate = "20230417",
               .journey = 642});
  t.push_back({.name = "M16", .formFamily = "M16", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({1, 6, 0}),
               .versionText = "1.6.0", .productionDate = "20240516", .journey = 16});
  t.push_back({.name = "M18", .formFamily = "M18", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({1, 8, 0}),
               .versionText = "1.8.0", .productionDate = "20240518", .journey = 18});
  t.push_back({.name = "M20", .formFamily = "M20", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({2, 0, 0}),
               .versionText = "2.0.0", .productionDate = "20240520", .journey = 20});
  t.push_back({.name = "M21", .formFamily = "M21", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({2, 1, 0}),
               .versionText = "2.1.0", .productionDate = "20240521", .journey = 21});
  t.push_back({.name = "M07", .formFamily = "M07", .family = 0, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M07", .versionBytes = V({1, 0, 7}),
               .versionText = "1.0.7", .productionDate = "20220202", .journey = 400});
  t.push_back({.name = "M19", .formFamily = "M19", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M07", .versionBytes = V({1, 1, 9}),
               .versionText = "1.1.9", .productionDate = "20230303", .journey = 60});
  t.push_back({.name = "M08", .formFamily = "M08", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Named, .versionBytes = V({1, 0, 0}),
               .versionText = "1.00.8", .printerVersion = "M08 V1.00.8",
               .storedFiles = {"E_ARIAL.TTF"}, .productionDate = "20240412", .journey = 2000,
               .mileage = 50000, .updateMethod = "bin",
               .values = NamedValues("tsc", "1.00.8", "M08-BT")});
  t.push_back({.name = "M09", .formFamily = "M09", .family = 4, .ppl = "zpl",
               .style = SettingsStyle::Named, .versionBytes = V({1, 2, 0}),
               .versionText = "1.20.3", .printerVersion = "M09 V1.20.3",
               .productionDate = "20240730", .journey = 3000, .mileage = 7874,
               .values = NamedValues("zpl", "1.20.3", "")});
  t.push_back({.name = "M14", .formFamily = "M14", .family = 3, .ppl = "tsc",
               .style = SettingsStyle::Numbered, .versionBytes = V({1, 4, 0}),
               .versionText = "1.4.0", .productionDate = "20240201", .journey = 150,
               .mileage = 1200, .updateMethod = "dfu", .minSpeed = "2", .maxSpeed = "6",
               .keys = M14Keys(false)});
  t.push_back({.name = "M14 BT", .formFamily = "M14", .family = 3, .ppl = "tsc",
               .style = SettingsStyle::Numbered, .versionBytes = V({1, 4, 1}),
               .versionText = "1.4.1", .productionDate = "20240202", .journey = 151,
               .mileage = 1300, .updateMethod = "bin", .keys = M14Keys(true)});
  t.push_back({.name = "M01P", .formFamily = "M01P", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Numbered, .versionBytes = V({1, 0, 1}),
               .versionText = "1.0.1", .productionDate = "20230909", .journey = 800,
               .updateMethod = "bin", .otaPacketLength = 4096, .keys = M01PKeys()});
  t.push_back({.name = "M10", .formFamily = "M06", .family = 0, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50",
               .blockPatches = {{132, V({3})}},  // a 3 ips printer: speed 3
               .versionBytes = V({1, 1, 2}), .versionText = "1.1.2",
               .productionDate = "20221212", .journey = 70});
  // M11 and M12 open the M07 form: M11 from the M28 list, M12 as a model no parameter list names.
  t.push_back({.name = "M11", .formFamily = "M07", .family = 0, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M07", .versionBytes = V({1, 1, 1}),
               .versionText = "1.1.1", .productionDate = "20230505", .journey = 999});
  t.push_back({.name = "M12", .formFamily = "M07", .family = 3, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M07", .versionBytes = V({1, 1, 2}),
               .versionText = "1.1.2", .productionDate = "20230606", .journey = 888});
  // M150 and the Zephal M250 carry an RFID unit (and the M250 a scanner) beyond what the catalog
  // lists for them, so the RFID and scan-test windows have a TSPL block printer to talk to.
  t.push_back({.name = "M150", .formFamily = "M05", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({1, 5, 0, 2}),
               .versionText = "1.5.0", .printerVersion = "M150 V1.5.0B2",
               .productionDate = "20250110", .journey = 42, .rfid = true, .rfidTag = tag,
               .rfidVersion = "RF 2.1"});
  t.push_back({.name = "Zephal M250", .formFamily = "M05", .family = 1, .ppl = "tsc",
               .style = SettingsStyle::Block, .blockLayout = "M50", .versionBytes = V({2, 5, 0}),
               .versionText = "2.5.0", .printerVersion = "Zephal M250 V2.5.0", .dpi = 300,
               .flashCapacity = 8 * 1024 * 1024, .storedFiles = {"E_logo.GRF", "R_tmp.GRF"},
               .productionDate = "20250301", .journey = 77, .mileage = 254,
               .updateMethod = "bin", .rfid = true, .rfidTag = tag, .rfidVersion = "RF 3.0",
               .scanReply = "ABC\r\n123\r\n"});

  // The catalog's further names, each built on a profile of its form and command family.
  // M01 layout.
  for (const char* name : {"M01 Plus", "Ostrel L40", "N100"}) Like(t, "M01", name);
  for (const char* name : {"M13 BT", "Qz Q10", "M38"}) Like(t, "M13", name);
  // M02 layout.
  for (const char* name : {"M04 Net", "Frunda F3", "N200"}) Like(t, "M04", name);
  // M50 layout.
  for (const char* name : {"M05 S", "Lumbra L2"}) Like(t, "M05", name);
  {
    ModelProfile& bt = Like(t, "Zephal M250", "Zephal M250 BT");
    bt.rfid = false;
    bt.rfidTag.clear();
    bt.rfidVersion.clear();
    bt.scanReply.clear();
  }
  Like(t, "M10", "M06").blockPatches.clear();  // a 4 ips printer: the layout's speed
  Like(t, "M06", "Pexin P58");
  {
    ModelProfile& m15 = Like(t, "M16", "M15");
    m15.formFamily = "M15";
    m15.versionBytes = V({1, 5, 0});
    m15.versionText = "1.5.0";
    m15.productionDate = "20240515";
    m15.journey = 15;
  }
  for (const char* name : {"M35", "Yorrel Y1"}) Like(t, "M15", name);
  for (const char* name : {"M45", "M31", "Skenla S2"}) Like(t, "M16", name);
  for (const char* name : {"M32", "CH-58"}) Like(t, "M17", name);
  for (const char* name : {"M33", "Trelby T6"}) Like(t, "M18", name);
  for (const char* name : {"M34", "Cundor C9"}) Like(t, "M20", name);
  Like(t, "M21", "M36");
  for (const char* name : {"M37", "M22 Lite"}) Like(t, "M22", name);
  // M07 layout.
  for (const char* name : {"M07 II", "XB 80", "M28"}) Like(t, "M07", name);
  Like(t, "M19", "M19 BT").scanReply = "ABC\r\n123\r\n";  // the one model with the scan test
  for (const char* name : {"M39", "Mavrin MV3"}) Like(t, "M19", name);
  // The catalog gives these a top speed of 3 ips (no speed list of 4 or more names them).
  for (const char* name : {"M11", "Qz Q10", "Pexin P58", "Yorrel Y1", "M31", "Skenla S2", "M32",
                           "CH-58", "M33", "Trelby T6", "M34", "Cundor C9", "M36", "M37", "M07 II",
                           "XB 80", "M28", "M39", "Mavrin MV3"}) {
    for (auto& p : t)
      if (p.name == name) TopSpeed(p, 3);
  }
  // Named values: the language each answers to "ppl" is the one its catalog lists give it.
  {
    ModelProfile& pro = Like(t, "M08", "M08 Pro");
    pro.versionBytes = V({1, 0, 0, 8});  // a four-part version
    pro.rfid = true;
    pro.rfidTag = tag;
    pro.rfidVersion = "RF 2.1";
  }
  SpeaksLanguage(Like(t, "M08", "M08 Z"), 4, "zpl");
  SpeaksLanguage(Like(t, "M08", "M08 E"), 5, "epl");
  SpeaksLanguage(Like(t, "M08", "Glavey G80"), 4, "zpl");
  Like(t, "M08", "M40");
  for (const char* name : {"M09 D", "Droval D4"}) Like(t, "M09", name);
  // Numbered keys.
  {
    ModelProfile& pro = Like(t, "M14", "M14 Pro");  // asked with 1B 1B 08: TSPL
    pro.family = 1;
    pro.versionBytes = V({1, 4, 2, 0});
    pro.versionText = "1.4.2";
    // The program asks this model (FTN_GetFirmwareVer_Type1) for "printer_version".
    pro.printerVersion = "M14 Pro V1.4.2";
  }
  for (const char* name : {"M41", "M41(01)", "N300"}) Like(t, "M14", name).family = 1;
  Like(t, "M14 BT", "M41(02)").family = 1;
  for (const char* name : {"M01P BT", "EB 110", "M42"}) Like(t, "M01P", name);
  return t;
}

void Put(Bytes& b, size_t at, const Bytes& value) { b.replace(at, value.size(), value); }

void PutIp(Bytes& b, size_t at) {
  Put(b, at, V({192, 168, 1, 100, 255, 255, 255, 0, 192, 168, 1, 1}));
}

}  // namespace

const std::vector<ModelProfile>& AllProfiles() {
  static const std::vector<ModelProfile> table = BuildTable();
  return table;
}

const ModelProfile* FindProfile(const std::string& name) {
  auto named = [](const ModelProfile& p, auto&& same) {
    if (same(p.name)) return true;
    for (const auto& alias : p.aliases)
      if (same(alias)) return true;
    return false;
  };
  for (const auto& p : AllProfiles())
    if (named(p, [&](const std::string& n) { return n == name; })) return &p;
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string wanted = lower(name);
  for (const auto& p : AllProfiles())
    if (named(p, [&](const std::string& n) { return lower(n) == wanted; })) return &p;
  return nullptr;
}

const ModelProfile& DefaultProfile() { return *FindProfile("M04"); }

std::string FamilyWord(uint8_t family) {
  switch (family) {
    case 0: return "ESC";
    case 1: return "TSPL";
    case 3: return "CPCL";
    case 4: return "ZPL";
    case 5: return "EPL";
  }
  return "?";
}

void SealBlock(Bytes& block) {
  block.resize(256, '\0');
  PutLe16(block, 254, Sum16(std::string_view(block).substr(0, 254)));
}

bool BlockIsValid(const Bytes& block) {
  return block.size() == 256 && block[0] == 'x' &&
         GetLe16(block, 254) == Sum16(std::string_view(block).substr(0, 254));
}

Bytes PowerOnBlock(const ModelProfile& profile) {
  Bytes b = DefaultBlock(profile.blockLayout);
  if (b.empty()) return b;
  for (const auto& [offset, bytes] : profile.blockPatches) Put(b, offset, bytes);
  SealBlock(b);
  return b;
}

Bytes DefaultBlock(const std::string& layout) {
  Bytes b(256, '\0');
  b[0] = 'x';
  if (layout == "M01") {
    Put(b, 8, V({10}));                 // print stop position
    Put(b, 52, V({0}));                 // 9600 baud
    Put(b, 57, V({2}));                 // density
    Put(b, 58, V({0}));                 // code page
    Put(b, 68, V({2, 2}));              // buzzer, backlight
    Put(b, 76, V({1}));                 // reprint after error
    Put(b, 78, V({4, 0, 1}));           // speed, edge sensor, reprint notice
    Put(b, 82, V({30}));                // anti-stick minutes
    Put(b, 84, V({0, 0}));              // heat adjustment
    Put(b, 215, Text("M13-BT", 16));
    Put(b, 231, Text("0000", 4));
    Put(b, 236, V({1}));
  } else if (layout == "M02") {
    Put(b, 34, V({2}));                 // density
    Put(b, 55, V({0}));                 // code page
    Put(b, 58, V({1, 1}));              // paper type label, judgement label
    Put(b, 70, Le16(300 * 8));          // maximum label length 300 mm
    Put(b, 76, V({0}));                 // direct thermal
    Put(b, 83, V({1, 1}));              // auto positioning, DHCP
    PutIp(b, 88);
    Put(b, 100, V({1, 0}));             // reprint after error, no small labels
    Put(b, 104, V({30}));
    Put(b, 126, V({4}));                // speed
    Put(b, 128, Le16(0));               // heat adjustment
  } else if (layout == "M50") {
    Put(b, 4, V({0}));                  // 9600 baud
    Put(b, 9, Text("M22-BT", 16));
    Put(b, 25, Text("1234", 4));
    Put(b, 31, V({1}));
    Put(b, 34, V({8}));                 // density
    Put(b, 55, V({0, 0}));              // code page, character set
    Put(b, 58, V({1}));                 // label
    Put(b, 61, V({1}));                 // command language
    Put(b, 68, Le16(300 * 8));
    Put(b, 70, Le16(300 * 8));
    Put(b, 76, V({0}));
    Put(b, 83, V({1, 1}));
    PutIp(b, 88);
    Put(b, 100, V({1, 0}));
    Put(b, 105, V({0, 0, 0}));          // parity none, (106), stop bits 1
    Put(b, 113, V({1, 30}));            // reprint notice, anti-stick minutes
    Put(b, 130, Le16(0));
    Put(b, 132, V({4}));
    Put(b, 134, Le16(10 * 8));          // minimum label length 10 mm
    Put(b, 162, V({1}));
    Put(b, 199, Text("M17-BT", 16));
  } else if (layout == "M07") {
    Put(b, 4, V({0}));
    Put(b, 10, Text("M19BT", 10));
    Put(b, 20, Text("0000", 4));
    Put(b, 34, V({8}));
    Put(b, 55, V({0, 0}));
    Put(b, 58, V({1, 1}));              // label, judgement "Label"
    Put(b, 61, V({0}));                 // ESC protocol
    Put(b, 62, Le16(1241));             // gap voltage difference, about 1.0 V
    Put(b, 64, Le16(38 * 8));           // minimum label length
    Put(b, 66, V({50, 1}));             // anti-interference, character mode
    Put(b, 68, Le16(400 * 8));
    Put(b, 70, Le16(400 * 8));
    Put(b, 82, V({1}));
    Put(b, 90, Le16(0));
    Put(b, 92, V({4}));
  } else {
    return {};
  }
  SealBlock(b);
  return b;
}

}  // namespace tarq::emu
