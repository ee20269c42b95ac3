/*
 * Builds every distributor and customer edition from one row table and picks the one to use from a
 * tool type and an edition tag. Each row-driven class finds its row by its own class name when
 * constructed and copies the row's protocol sources, caption, version, model-list, map and
 * language values into the public fields of TOemClass. CreateEdition then stores both texts and
 * the suffix and calls SetEditionIdentity, which sets the identifier and folder code and settles
 * the user-data folder. FillModelList and MapName read those fields later. Adding an edition needs
 * a class declaration, a row, a constructor line and a factory entry, and the row's class name
 * must match the class.
 */
#include "catalog/mdlOemClass.h"

#include <stdexcept>

#include "catalog/BuiltInNames.h"
#include "core/DebugLog.h"
#include "core/mdlGlobalVar.h"
#include "core/PlatformPaths.h"
#include "core/Prompt.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "core/TextFile.h"

namespace tarq {

namespace {

// Shown only by editions whose row has version mode 1; the constructor leaves VersionText empty
// for every other mode.
constexpr const char* kVersion = "V1.0.0.0";
// Mode 1 with no list: the file's protocol list is used as it stands.
const ProtocolSource kFile{1, ""};

// Append adds the given list after the file's list, and Replace uses it instead of the file's
// list. Each list here starts and ends with a comma.
ProtocolSource Append(const char* list) { return {3, list}; }
ProtocolSource Replace(const char* list) { return {2, list}; }

}  // namespace

// One row per edition. Languages: language row, 2052, 1033, 1042, 7, 1040, 1036.
const std::vector<EditionRow>& EditionRows() {
  // A function-local static, built once on first use and never changed afterwards. TOemRowEdition
  // keeps a reference to its row, and that reference stays valid only because these rows are never
  // moved or freed. Rows are matched by class name, not by tag, so the order of rows does not
  // matter.
  static const std::vector<EditionRow> rows = {
      // tool type, tag, class, display name, suffix, version mode, caption mode,
      // model-list mode, own models, map mode, map lines, protocols (TSPL, ESC, CPCL, ZPL),
      // languages, printer-dialog mode, identifier, folder code
      {"Mobile", "Mobile_Bravik", "TOemMobileBravik", "Bravik", "", 1, 1,
       1, "OemMobileBravikModels", 2, {"Bravik B2=M26", "Bravik B3=M27"},
       {kFile, Append(",Bravik B2,"), Append(",Bravik B3,"), kFile},
       {1, 1, 1, 0, 1, 0, 0}, 0, "4B7E2A91C03D4F58A6E1B92D07C5F3A8", "BV20001BRV"},
      {"Mobile", "Mobile_Printer", "TOemMobile_Printer", "", "", 0, 2,
       2, "OemMobilePrinterModels", 1, {"MP 210=M26", "M60=M26"},
       {kFile, Append(",MP 210,M60,"), kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "9D03F6B2E18A4C7D95B0A4E63F21C8D7", "MP20002PRT"},
      {"Mobile", "Mobile_Logistics", "TOemMobile_Logistics", "Logistics", "", 1, 1,
       1, "OemMobileLogisticsModels", 1, {"LG 300=M27", "M61=M27"},
       {kFile, kFile, Replace(",LG 300,M61,M27,"), kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "1E6C84A0B7D24F3981C5E0A7D2B49F66", "LG20003LOG"},
      {"Mobile", "Mobile_Velmo", "TOemMobile_Velmo", "Velmo", " Mobile", 1, 1,
       2, "OemMobileVelmoModels", 2, {"Velmo V2=M26"},
       {kFile, Append(",Velmo V2,"), kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "C5A1092E7F3B46D8B1E4D60A93F2C715", "VM20004VLM"},
      {"Label", "Label_Ostrel", "TOemLabelOstrel", "Ostrel", "", 1, 1,
       2, "OemLabelOstrelModels", 2, {"Ostrel L40=M01"},
       {Append(",Ostrel L40,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "7F2D3B8A61C04E9FA5D2B71C08E6F349", "OS10001OST"},
      {"Label", "Label_Frunda", "TOemLabelFrunda", "Frunda", "", 1, 1,
       1, "OemLabelFrundaModels", 1, {"Frunda F3=M04"},
       {Append(",Frunda F3,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "2A9E61D4C8B7403F9E15A2D6B0C7F813", "FR10002FRD"},
      {"Label", "Label_Glavey", "TOemLabelGlavey", "Glavey", "", 1, 1,
       2, "OemLabelGlaveyModels", 2, {"Glavey G80=M08"},
       {kFile, kFile, kFile, Append(",Glavey G80,")},
       {1, 1, 1, 0, 0, 0, 1}, 0, "E03B7C915A2D48F6B8C1D4E7A29F0B53", "GL10003GLV"},
      {"Label", "Label_Qz_OfWx", "TOemLabel_Qz_OfWx", "Qz", "", 1, 1,
       2, "OemLabelQzModels", 2, {"Qz Q10=M13"},
       {Append(",Qz Q10,"), kFile, kFile, kFile},
       {1, 1, 0, 0, 0, 0, 0}, 0, "5C8F1A2E70B94D36A1E8C3F5B7D20A94", "QZ10004QZW"},
      {"Label", "Label_Lumbra", "TOemLabel_Lumbra", "Lumbra", "", 1, 1,
       1, "OemLabelLumbraModels", 1, {"Lumbra L2=M05"},
       {Append(",Lumbra L2,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 2, "8B4D0E6A3F1C47A2B9D5E8F01C6A3B27", "LU10005LMB"},
      {"Label", "Label_CrossBorderEBussiness", "TOemLabel_CrossBorderEBussiness", "XB",
       " Cross-border", 1, 1,
       2, "OemLabelCrossBorderModels", 2, {"XB 80=M07"},
       {kFile, Append(",XB 80,"), kFile, kFile},
       {1, 1, 1, 1, 1, 1, 1}, 0, "0D7A5B2C9E3F41688F1A6C4D2B0E9C75", "XB10006CRB"},
      {"Label", "Label_Pexin_OfWx_OrQz", "TOemLabel_Pexin_OfWx_OrQz", "Pexin", "", 1, 1,
       2, "OemLabelPexinModels", 2, {"Pexin P58=M06"},
       {kFile, Append(",Pexin P58,"), kFile, kFile},
       {1, 1, 0, 0, 0, 0, 0}, 0, "F6E29A0B4C7D43158A2E9B1D6C0F7A38", "PX10007PXN"},
      {"Label", "Label_ElectricBusiness", "TOemLabel_ElectricBusiness", "EB", " E-Business", 1,
       1, 2, "OemLabelElectricBusinessModels", 2, {"EB 110=M01P"},
       {Append(",EB 110,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "3A1F8C6D2B9E45A7B3C0E4F6A8D21B09", "EB10008ELB"},
      {"Label", "Label_Velmo_M41", "TOemLabel_Velmo_M41", "Velmo", " M41", 1, 1,
       1, "OemLabelVelmoM41Models", 0, {},
       {kFile, kFile, kFile, kFile},
       {0, 1, 0, 0, 0, 0, 0}, 0, "6E0B3D9A1C5F4B27A8E2D7C19F4B0A63", "VL10009VLM"},
      {"Label", "Label_Droval", "TOemLabel_Droval", "Droval", "", 1, 1,
       2, "OemLabelDrovalModels", 2, {"Droval D4=M09"},
       {kFile, kFile, kFile, Append(",Droval D4,")},
       {1, 1, 1, 0, 0, 0, 0}, 0, "B2C7E5A08D1F4963B4A0C8E2F6D1A957", "DR10010DRV"},
      {"Label", "Label_M14", "TOemLabel_M14", "M14", "", 1, 1,
       1, "OemLabelM14Models", 0, {},
       {kFile, kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "", ""},
      {"Label", "Label_Yorrel", "TOemLabel_Yorrel", "Yorrel", "", 1, 1,
       2, "OemLabelYorrelModels", 2, {"Yorrel Y1=M15"},
       {Append(",Yorrel Y1,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "D49A2F7C0E6B41358C7D1A9E3B5F2C80", "YR10012YRL"},
      {"Label", "Label_Skenla", "TOemLabel_Skenla", "Skenla", "", 1, 1,
       2, "OemLabelSkenlaModels", 2, {"Skenla S2=M16"},
       {Append(",Skenla S2,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 1, 0}, 0, "1B8E4C2A6D0F47939E2B5C8A1D7F3E46", "SK10013SKN"},
      {"Label", "Label_Channel", "TOemLabel_Channel", "Channel", "", 1, 1,
       2, "OemLabelChannelModels", 2, {"CH-58=M17"},
       {Append(",CH-58,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "A7D3F0B91E2C4856BD9A3E7F0C1B4D28", "CH10014CHN"},
      {"Label", "Label_Trelby_Custom", "TOemLabel_Trelby", "Trelby", "", 1, 1,
       1, "OemLabelTrelbyModels", 1, {"Trelby T6=M18"},
       {Replace(",Trelby T6,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 2, "4C0E9B6A2D8F41F3A6B1C9E0D7F2A583", "TB10015TRB"},
      {"Label", "Label_M38", "TOemLabel_M38", "M38", "", 1, 1,
       1, "OemLabelM38Models", 0, {},
       {kFile, kFile, kFile, kFile},
       {0, 1, 0, 0, 0, 0, 0}, 0, "", ""},
      {"Label", "Label_Mavrin", "TOemLabel_Mavrin", "Mavrin", "", 1, 1,
       2, "OemLabelMavrinModels", 2, {"Mavrin MV3=M19"},
       {Append(",Mavrin MV3,"), kFile, kFile, kFile},
       {1, 1, 1, 1, 0, 0, 0}, 0, "9F5B1D3E7A0C42C8B5E9D2A6F1C0B374", "MV10017MVR"},
      {"Label", "Label_Neutral_OfAllA", "TOemLabel_Neutral_OfAllA", "", "", 1, 1,
       2, "OemLabelNeutralModels", 2, {"N100=M01", "N200=M04"},
       {Append(","), Append(",,"), Append(",,"), Append("")},
       {1, 1, 1, 0, 0, 0, 0}, 0, "2E7C0A5F9B3D4E1688A4C1F7E0B3D962", "NT10018NTR"},
      {"Label", "Label_Cundor", "TOemLabel_Cundor", "Cundor", "", 1, 1,
       2, "OemLabelCundorModels", 2, {"Cundor C9=M20"},
       {Append(",Cundor C9,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "C1A6E8D2F04B4795A3C6E1B8D9F0A2C4", "CD10019CND"},
      {"Label", "Label_Zephal", "TOemLabel_Zephal", "Zephal", "", 1, 1,
       2, "OemLabelZephalModels", 2, {"Zephal M250=M150", "Zephal M250 BT=M150"},
       {Append(",Zephal M250,Zephal M250 BT,"), kFile, kFile, kFile},
       {1, 1, 1, 0, 0, 0, 0}, 0, "87B2D4F1A9C0463E9D5B7A2C0E8F1D36", "ZP10020ZPH"},
  };
  return rows;
}

namespace {

// Linear search by class name. A class with no row throws, so a missing row shows up as soon as
// that edition is constructed rather than as an edition left with default values.
const EditionRow& RowOf(std::string_view className) {
  for (const auto& row : EditionRows()) {
    if (className == row.className) return row;
  }
  throw std::logic_error("edition row missing: " + std::string(className));
}

}  // namespace

// Only copies values here; identifier and folder code wait for SetEditionIdentity, so the
// user-data folder is created only when CreateEdition asks for it.
TOemRowEdition::TOemRowEdition(const EditionRow& row) : row_(row) {
  ProtocolTspl = row.protocols.tspl;
  ProtocolEsc = row.protocols.esc;
  ProtocolCpcl = row.protocols.cpcl;
  ProtocolZpl = row.protocols.zpl;
  VersionMode = row.versionMode;
  // Any version mode other than 1 leaves VersionText empty, even though the mode itself is still
  // copied.
  if (VersionMode == 1) VersionText = kVersion;
  CaptionMode = row.captionMode;
  DisplayName = row.displayName;
  ModelListMode = row.modelListMode;
  // OwnModelList comes from the built-in group named in the row, not from the map lines, so an
  // edition can offer models that it does not map.
  OwnModelList = ModelGroupMembers(row.ownModelGroup);
  MapMode = row.mapMode;
  MapLines = row.mapLines;
  // The seven language values are read by position in the row order: language row, then 2052,
  // 1033, 1042, 7, 1040 and 1036.
  ShowLanguageRow = row.languages[0];
  OfferLanguage2052 = row.languages[1];
  OfferLanguage1033 = row.languages[2];
  OfferLanguage1042 = row.languages[3];
  OfferLanguage7 = row.languages[4];
  OfferLanguage1040 = row.languages[5];
  OfferLanguage1036 = row.languages[6];
  PrinterDialogMode = row.printerDialogMode;
}

// The rows for M14 and M38 have an empty identifier and folder code, so SettleUserDataFolder sends
// those editions to the shared fallback folder.
void TOemRowEdition::SetEditionIdentity() {
  Identifier = row_.identifier;
  FolderCode = row_.folderCode;
  SettleUserDataFolder();
}

// Stringizing the class name is what links each class to its row, so renaming a class without
// renaming its className in the row makes its constructor throw.
#define TARQ_EDITION_CTOR(Class) \
  Class::Class() : TOemRowEdition(RowOf(#Class)) {}
TARQ_EDITION_CTOR(TOemMobileBravik)
TARQ_EDITION_CTOR(TOemMobile_Printer)
TARQ_EDITION_CTOR(TOemMobile_Logistics)
TARQ_EDITION_CTOR(TOemMobile_Velmo)
TARQ_EDITION_CTOR(TOemLabelOstrel)
TARQ_EDITION_CTOR(TOemLabelFrunda)
TARQ_EDITION_CTOR(TOemLabelGlavey)
TARQ_EDITION_CTOR(TOemLabel_Qz_OfWx)
TARQ_EDITION_CTOR(TOemLabel_Lumbra)
TARQ_EDITION_CTOR(TOemLabel_CrossBorderEBussiness)
TARQ_EDITION_CTOR(TOemLabel_Pexin_OfWx_OrQz)
TARQ_EDITION_CTOR(TOemLabel_ElectricBusiness)
TARQ_EDITION_CTOR(TOemLabel_Velmo_M41)
TARQ_EDITION_CTOR(TOemLabel_Droval)
TARQ_EDITION_CTOR(TOemLabel_M14)
TARQ_EDITION_CTOR(TOemLabel_Yorrel)
TARQ_EDITION_CTOR(TOemLabel_Skenla)
TARQ_EDITION_CTOR(TOemLabel_Channel)
TARQ_EDITION_CTOR(TOemLabel_Trelby)
TARQ_EDITION_CTOR(TOemLabel_M38)
TARQ_EDITION_CTOR(TOemLabel_Mavrin)
TARQ_EDITION_CTOR(TOemLabel_Neutral_OfAllA)
TARQ_EDITION_CTOR(TOemLabel_Cundor)
TARQ_EDITION_CTOR(TOemLabel_Zephal)
#undef TARQ_EDITION_CTOR

std::vector<std::string> TOemLabel_Velmo_M41::ModelsToOffer() const {
  // Starts from a copy of the row's own list, so the extra entries never stay in OwnModelList and
  // are rebuilt on each fill.
  std::vector<std::string> models = OwnModelList;
  if (Module().ProgrammerSwitch) {
    models.push_back(BN_M41_G1());
    models.push_back(BN_M41_G2());
  }
  // One entry joins two built-in names around the literal "____x," text, and it is added only when
  // HasRealMarker is true.
  if (HasRealMarker()) models.push_back(BN_M41_G3() + "____x," + BN_M42());
  return models;
}

// Takes the first line whose text before its first '=' equals the name, so an earlier duplicate
// wins. For example, "Bravik B2" against "Bravik B2=M26" returns true with "M26". Lines without
// '=' are skipped, and a miss returns a default answer.
NameAnswer TOemClass::MapName(std::string_view name) const {
  for (const auto& line : MapLines) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (std::string_view(line).substr(0, eq) == name) return {true, line.substr(eq + 1)};
  }
  return {};
}

// The list is cleared first, so the caller's old contents never survive a fill.
void TOemClass::FillModelList(std::vector<std::string>& list) const {
  list.clear();
  // Any mode other than 1, including 0 and 2 and any unlisted value, reads the company list file.
  // Each line is trimmed of blanks before it is added.
  if (ModelListMode != 1) {
    const auto& state = Module();
    // An empty FilesFolder falls back to the "files/" folder under the program folder, and an
    // empty file name falls back to the label list file.
    const std::string folder =
        state.FilesFolder.empty() ? ProgramFolderPath() + "files/" : state.FilesFolder;
    const std::string file = state.CompanyPrinterListFile.empty() ? "CompanyPrinterList_Label.txt"
                                                                  : state.CompanyPrinterListFile;
    for (const auto& line : LoadTextLines(folder + file)) {
      list.emplace_back(TrimBlanks(line));
    }
  }
  // Mode 2 appends the own models after the file lines. Mode 0 and any unlisted mode add none.
  if (ModelListMode == 1 || ModelListMode == 2) {
    for (const auto& model : ModelsToOffer()) list.push_back(model);
  }
  if (IsDebugMode()) {
    std::string joined;
    // Joins the entries with commas and no leading comma. For example, two entries "A" and "B"
    // give "A,B".
    for (size_t i = 0; i < list.size(); ++i) joined += (i ? "," : "") + list[i];
    WriteDebugLog("Test_PrtList____x:" + joined);
    Prompt().Information(LookupText("_MSG_Title_Message"), "Test_PrtList____x:" + joined);
  }
}

// The folder-code path needs both the identifier and the folder code. If either is empty, the
// shared TarqUtility folder is used. Each path ends in "/".
bool TOemClass::SettleUserDataFolder() {
  const std::string root = LocalAppDataFolder();
  if (!Identifier.empty() && !FolderCode.empty()) {
    const std::string codeFolder = root + FolderCode + "/";
    UserDataFolderPath = codeFolder + "OcUserData/";
    // The code folder is created before the OcUserData folder inside it. The result is false if
    // either of the two cannot be created.
    return EnsureFolder(codeFolder) && EnsureFolder(UserDataFolderPath);
  }
  UserDataFolderPath = root + "TarqUtility/";
  return EnsureFolder(UserDataFolderPath);
}

std::unique_ptr<TOemClass> CreateEdition(const std::string& toolType,
                                         const std::string& editionTag) {
  using Factory = std::unique_ptr<TOemClass> (*)();
  // The factory table repeats the tool type and tag of each row, and both must match exactly for a
  // class to be chosen.
  struct Choice {
    const char* toolType;
    const char* tag;
    Factory make;
  };
#define TARQ_CHOICE(Tool, Tag, Class) \
  {Tool, Tag, []() -> std::unique_ptr<TOemClass> { return std::make_unique<Class>(); }}
  static const Choice kChoices[] = {
      TARQ_CHOICE("Mobile", "Mobile_Bravik", TOemMobileBravik),
      TARQ_CHOICE("Mobile", "Mobile_Printer", TOemMobile_Printer),
      TARQ_CHOICE("Mobile", "Mobile_Logistics", TOemMobile_Logistics),
      TARQ_CHOICE("Mobile", "Mobile_Velmo", TOemMobile_Velmo),
      TARQ_CHOICE("Label", "Label_Ostrel", TOemLabelOstrel),
      TARQ_CHOICE("Label", "Label_Frunda", TOemLabelFrunda),
      TARQ_CHOICE("Label", "Label_Glavey", TOemLabelGlavey),
      TARQ_CHOICE("Label", "Label_Qz_OfWx", TOemLabel_Qz_OfWx),
      TARQ_CHOICE("Label", "Label_Lumbra", TOemLabel_Lumbra),
      TARQ_CHOICE("Label", "Label_CrossBorderEBussiness", TOemLabel_CrossBorderEBussiness),
      TARQ_CHOICE("Label", "Label_Pexin_OfWx_OrQz", TOemLabel_Pexin_OfWx_OrQz),
      TARQ_CHOICE("Label", "Label_ElectricBusiness", TOemLabel_ElectricBusiness),
      TARQ_CHOICE("Label", "Label_Velmo_M41", TOemLabel_Velmo_M41),
      TARQ_CHOICE("Label", "Label_Droval", TOemLabel_Droval),
      TARQ_CHOICE("Label", "Label_M14", TOemLabel_M14),
      TARQ_CHOICE("Label", "Label_Yorrel", TOemLabel_Yorrel),
      TARQ_CHOICE("Label", "Label_Skenla", TOemLabel_Skenla),
      TARQ_CHOICE("Label", "Label_Channel", TOemLabel_Channel),
      TARQ_CHOICE("Label", "Label_Trelby_Custom", TOemLabel_Trelby),
      TARQ_CHOICE("Label", "Label_M38", TOemLabel_M38),
      TARQ_CHOICE("Label", "Label_Mavrin", TOemLabel_Mavrin),
      TARQ_CHOICE("Label", "Label_Neutral_OfAllA", TOemLabel_Neutral_OfAllA),
      TARQ_CHOICE("Label", "Label_Cundor", TOemLabel_Cundor),
      TARQ_CHOICE("Label", "Label_Zephal", TOemLabel_Zephal),
  };
#undef TARQ_CHOICE
  std::unique_ptr<TOemClass> edition;
  for (const auto& choice : kChoices) {
    if (toolType == choice.toolType && editionTag == choice.tag) {
      edition = choice.make();
      break;
    }
  }
  // An unknown pair falls back to the base class, whose SetEditionIdentity and EditionSuffix do
  // nothing.
  if (!edition) edition = std::make_unique<TOemClass>();
  edition->ToolType = toolType;
  edition->EditionTag = editionTag;
  // Suffix is taken only after construction, because EditionSuffix is virtual and reads the row
  // through the derived object.
  edition->Suffix = edition->EditionSuffix();
  edition->SetEditionIdentity();
  // Row editions have already settled the folder inside SetEditionIdentity, where the path is
  // always set to something non-empty. So in practice only the base fallback reaches this line.
  if (edition->UserDataFolderPath.empty()) edition->SettleUserDataFolder();
  return edition;
}

TOemClass* CurrentEdition() {
  TTarqVar* settings = TarqVar();
  if (settings == nullptr) return nullptr;
  // Returns null both when the settings object is missing and when its edition is not a TOemClass.
  return dynamic_cast<TOemClass*>(settings->Edition());
}

// ShowLanguageRow is not consulted here, and any id outside the six listed returns false.
bool TOemClass::OffersInterfaceLanguage(std::string_view languageId) const {
  if (languageId == "2052") return OfferLanguage2052 != 0;
  if (languageId == "1033") return OfferLanguage1033 != 0;
  if (languageId == "1042") return OfferLanguage1042 != 0;
  if (languageId == "7") return OfferLanguage7 != 0;
  if (languageId == "1040") return OfferLanguage1040 != 0;
  if (languageId == "1036") return OfferLanguage1036 != 0;
  return false;
}

}  // namespace tarq
