// Editions: the general label edition, the mobile edition and the distributor and customer
// editions. An edition decides the caption and version text, the models the printer dialog
// offers, the edition's own name map, how the protocol lists are combined, the interface
// languages offered and the user-data folder. Exactly one edition object exists; the settings
// object owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/mdlFtnA_Base.h"
#include "core/mdlTarqVar.h"

namespace tarq {

struct ProtocolSource {
  // 2: the edition's list replaces the file's; 3: file list + "," + edition list; else the file.
  int Mode = 1;
  std::string List;
};

class TOemClass : public TEditionObject {
 public:
  TOemClass() = default;
  ~TOemClass() override = default;

  // Slot 0: identifier, folder code and the user-data folder. Base: nothing.
  virtual void SetEditionIdentity() {}
  // Slot 1: the text after the product word in the caption. Base: empty.
  virtual std::string EditionSuffix() const { return {}; }

  // The user-data folder with a trailing "/" (settled by CreateEdition).
  std::string UserDataFolder() const override { return UserDataFolderPath; }
  // The interface languages the main window's chooser offers (one switch each).
  bool OffersInterfaceLanguage(std::string_view languageId) const override;

  // The edition's map: exact, case-sensitive match of the name part.
  NameAnswer MapName(std::string_view name) const;
  // Clears the list and fills it by the model-list mode.
  void FillModelList(std::vector<std::string>& list) const;

  // Fields, in the documented order.
  std::string ToolType, EditionTag;
  ProtocolSource ProtocolTspl, ProtocolEsc, ProtocolCpcl, ProtocolZpl;
  int VersionMode = 0;  // 1: the window shows VersionText
  std::string VersionText;
  int CaptionMode = 0;  // 1: display name + product word + suffix; 2: FormMain_Label_Caption
  std::string DisplayName;
  std::string Suffix;
  int ModelListMode = 0;  // 0 company list file, 1 own list, 2 file then own
  std::vector<std::string> OwnModelList;
  int MapMode = 0;  // 0 PrinterMap.ini, 1 own map only, 2 both (file first)
  std::vector<std::string> MapLines;  // "name=base name"
  std::string PathSeparator = "/";
  std::string Identifier;   // 32 hexadecimal characters
  std::string FolderCode;   // two letters, five digits, three letters
  std::string UserDataFolderPath;
  std::int32_t ShowLanguageRow = 0;
  std::int32_t OfferLanguage2052 = 0;
  std::int32_t OfferLanguage1033 = 0;
  std::int32_t OfferLanguage1042 = 0;
  std::int32_t OfferLanguage7 = 0;
  std::int32_t OfferLanguage1040 = 0;
  std::int32_t OfferLanguage1036 = 0;
  std::int32_t ShowLanguageIdRow = 1;
  int PrinterDialogMode = 0;  // 2 hides the connection-test button

  // Creates the user-data folder: LOCALAPPDATA/<folder code>/OcUserData/ when identifier and
  // folder code are set, else LOCALAPPDATA/TarqUtility/. False when it cannot be created.
  bool SettleUserDataFolder();

 protected:
  // The own model list used by FillModelList (editions may extend it at fill time).
  virtual std::vector<std::string> ModelsToOffer() const { return OwnModelList; }
};

// The protocol sources of one edition row.
struct EditionProtocols {
  ProtocolSource tspl, esc, cpcl, zpl;
};

// The values one edition class sets (one row per edition, see mdlOemClass.cpp).
struct EditionRow {
  const char* toolType;
  const char* tag;
  const char* className;
  const char* displayName;
  const char* suffix;
  int versionMode;
  int captionMode;
  int modelListMode;
  const char* ownModelGroup;  // built-in group of its own models
  int mapMode;
  std::vector<std::string> mapLines;
  EditionProtocols protocols;
  // language row, 2052, 1033, 1042, 7, 1040, 1036
  std::int32_t languages[7];
  int printerDialogMode;
  const char* identifier;
  const char* folderCode;
};
const std::vector<EditionRow>& EditionRows();

// Row-driven edition: sets its row's values in the constructor and its identity in slot 0.
class TOemRowEdition : public TOemClass {
 public:
  explicit TOemRowEdition(const EditionRow& row);
  void SetEditionIdentity() override;
  std::string EditionSuffix() const override { return row_.suffix; }

 private:
  const EditionRow& row_;
};

#define TARQ_EDITION_CLASS(Class)                 \
  class Class : public TOemRowEdition {           \
   public:                                        \
    Class();                                      \
  };
TARQ_EDITION_CLASS(TOemMobileBravik)
TARQ_EDITION_CLASS(TOemMobile_Printer)
TARQ_EDITION_CLASS(TOemMobile_Logistics)
TARQ_EDITION_CLASS(TOemMobile_Velmo)
TARQ_EDITION_CLASS(TOemLabelOstrel)
TARQ_EDITION_CLASS(TOemLabelFrunda)
TARQ_EDITION_CLASS(TOemLabelGlavey)
TARQ_EDITION_CLASS(TOemLabel_Qz_OfWx)
TARQ_EDITION_CLASS(TOemLabel_Lumbra)
TARQ_EDITION_CLASS(TOemLabel_CrossBorderEBussiness)
TARQ_EDITION_CLASS(TOemLabel_Pexin_OfWx_OrQz)
TARQ_EDITION_CLASS(TOemLabel_ElectricBusiness)
TARQ_EDITION_CLASS(TOemLabel_Droval)
TARQ_EDITION_CLASS(TOemLabel_M14)
TARQ_EDITION_CLASS(TOemLabel_Yorrel)
TARQ_EDITION_CLASS(TOemLabel_Skenla)
TARQ_EDITION_CLASS(TOemLabel_Channel)
TARQ_EDITION_CLASS(TOemLabel_Trelby)
TARQ_EDITION_CLASS(TOemLabel_M38)
TARQ_EDITION_CLASS(TOemLabel_Mavrin)
TARQ_EDITION_CLASS(TOemLabel_Neutral_OfAllA)
TARQ_EDITION_CLASS(TOemLabel_Cundor)
TARQ_EDITION_CLASS(TOemLabel_Zephal)
#undef TARQ_EDITION_CLASS

// Label_Velmo_M41: with the programmer switch two further models are offered, with the "Real"
// marker one further entry.
class TOemLabel_Velmo_M41 : public TOemRowEdition {
 public:
  TOemLabel_Velmo_M41();

 protected:
  std::vector<std::string> ModelsToOffer() const override;
};

// Picks the class by exact, case-sensitive match of both texts (the general edition otherwise),
// stores both texts, sets the identity and settles the user-data folder.
std::unique_ptr<TOemClass> CreateEdition(const std::string& toolType, const std::string& editionTag);

// The edition of the settings object, or null before it exists.
TOemClass* CurrentEdition();

}  // namespace tarq
