// Feature objects: per-family knowledge of hardware generations (USB identities, generation base
// names, tool-version choices) and a few per-model switches. One object exists at a time, the
// one of the selected printer; the feature assigner TASetFtnA prepares it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ToolVersion.h"
#include "core/mdlTarqVar.h"

namespace tarq {

// True when a device's identity text contains Code (an empty code never matches).
struct IdentityPredicate {
  std::string Code;
  bool operator()(std::string_view identityText) const;
};

struct IdentityMatch {
  bool found = false;
  std::string baseName;
  std::string identityCode;
};

struct NameAnswer {
  bool found = false;
  std::string name;
};

struct GenerationEntry {
  std::string code;
  std::string display;
  std::string hint;
};

// Language keys of the tool-version texts, and their shipped defaults.
inline constexpr const char* kGenerationTemplateKey = "FtnA_PrtVerOfTool_Template";
inline constexpr const char* kGenerationTemplateDefault = "固件[{0}]";
inline constexpr const char* kDebugGenerationKey = "FtnA_PrtVerOfTool_Debug";
inline constexpr const char* kDebugGenerationDefault = "调试";

class TFtnABase : public TOwnedObject {
 public:
  TFtnABase() = default;
  ~TFtnABase() override = default;

  // Slots 0-3 and 4. The base class leaves everything empty.
  virtual void SetGenerationNames() {}
  virtual void SetIdentityRules() {}
  virtual void SetDisplayIdentities() {}
  virtual void SetSecondRules() {}
  virtual void ApplyListedName(const std::string& listedName) {}

  // Empties every field and sets the initialised flag.
  void ClearFields();

  // Sets the seven switches by the listed name's membership in the switch groups.
  void SetSwitches(const std::string& listedName);
  NameAnswer BaseNameForGeneration(const std::string& listedName, const std::string& code) const;
  std::string GenerationCode() const;
  // Rule 1, rule 2 (predicate 2, else predicate 3), and on the last device the family's own name.
  // A match becomes the current identity code.
  IdentityMatch MatchIdentity(const std::string& listedName, std::string_view identityText,
                              bool lastDevice) const;
  NameAnswer MatchSecondLevel(const std::string& listedName, std::string_view identityText) const;
  std::string DisplayIdentities(const std::string& listedName) const;
  // Adds the tool-version choices, as "code=display" lines to the list and as entries to the
  // manager.
  void FillGenerationEntries(std::vector<std::string>& list, TObj_Ult_PrtVerOfToolMg& manager) const;
  std::vector<GenerationEntry> GenerationEntries() const;
  NameAnswer DisplayForCode(const std::string& code) const;

  // Fields, in the documented order.
  std::uint8_t Initialised = 0;
  std::string CodeA, CodeB, CodeC;
  std::string GenName1, GenName2, GenName3, FamilyName;
  // Rule 1.
  std::string Rule1ResultName;
  std::string Rule1List;
  std::uint8_t Rule1AppliesToAll = 0;
  IdentityPredicate Rule1Predicate;
  std::string Rule1BaseName, Rule1Code;
  // Rule 2 and predicate 3.
  std::string Rule2List;
  std::uint8_t Rule2AppliesToAll = 0;
  IdentityPredicate Rule2Predicate;
  std::string Rule2BaseName, Rule2Code;
  IdentityPredicate Rule3Predicate;
  // Display identities.
  std::string DisplayList, DisplayFirstCode, DisplaySecondCode;
  // Second-level rules.
  std::string SecondListA;
  IdentityPredicate SecondPredicateA;
  std::string SecondResultA;
  std::string SecondListB;
  IdentityPredicate SecondPredicateB;
  std::string SecondResultB;
  // Firmware generations.
  std::string Gen1BaseName, Gen2BaseName;
  // Switches.
  std::uint8_t SwGenerationMap = 0;
  std::uint8_t SwGeneration2 = 0;
  std::uint8_t SwDebugEntry = 0;
  std::uint8_t SwReserved = 0;
  std::uint8_t SwGen1LabelV104 = 0;
  std::uint8_t SwGen2LabelV2 = 0;
  std::uint8_t SwGen2LabelV4 = 0;
  // Names of the selection.
  std::string ListedName, BaseName, SecondListedName;
  // Button overrides: 0 none, 1 show, 2 hide.
  int CommandTestOverride = 0;
  int FrontLearnOverride = 0;

 protected:
  // Helpers for the families: the two generations of a family with codes A and B.
  void UseTwoGenerations(const std::string& family, const std::string& gen1, const std::string& gen2);
  void UseIdentityRules(const std::string& codeA, const std::string& codeB);
};

class TFtnA_M42 : public TFtnABase {
 public:
  void SetGenerationNames() override;
  void SetIdentityRules() override;
  void SetDisplayIdentities() override;
  void SetSecondRules() override;
};
class TFtnA_TheM41 : public TFtnABase {
 public:
  void SetGenerationNames() override;
  void SetIdentityRules() override;
  void SetDisplayIdentities() override;
  void SetSecondRules() override;
};
class TFtnA_TheM40 : public TFtnABase {
 public:
  void SetGenerationNames() override;
  void SetIdentityRules() override {}
  void SetDisplayIdentities() override {}
  void SetSecondRules() override {}
};
#define TARQ_TWO_SLOT_FAMILY(Class)              \
  class Class : public TFtnABase {               \
   public:                                       \
    void SetGenerationNames() override;          \
    void SetIdentityRules() override;            \
  };
TARQ_TWO_SLOT_FAMILY(TFtnA_TheM39)
TARQ_TWO_SLOT_FAMILY(TFtnA_TheM34)
TARQ_TWO_SLOT_FAMILY(TFtnA_TheM35)
TARQ_TWO_SLOT_FAMILY(TFtnA_TheM37)
TARQ_TWO_SLOT_FAMILY(TFtnA_TheM36)
TARQ_TWO_SLOT_FAMILY(TFtnA_TheM33)
TARQ_TWO_SLOT_FAMILY(TFtnA_TheM32)
TARQ_TWO_SLOT_FAMILY(TFtnA_TheM31)
#undef TARQ_TWO_SLOT_FAMILY

class TFtnA_TheM38 : public TFtnABase {
 public:
  void SetGenerationNames() override;
  void SetIdentityRules() override;
  void ApplyListedName(const std::string& listedName) override;
};

// Creates the family object for a listed name (exact comparison with the family names, in the
// fixed order M42, M41, M40, M39, M34, M38, M35, M37, M36, M33, M32, M31), cleared and with
// slots 0-3 applied; the base class when no family matches.
std::unique_ptr<TFtnABase> CreateFeatureObject(const std::string& listedName);

// The global feature object: SelectFeatureObject frees the current one and creates the one of
// the listed name. CurrentFeatureObject() is null before the first selection or creation.
void SelectFeatureObject(const std::string& listedName);
TFtnABase* CurrentFeatureObject();

// The identity code of the last match (shown as "VPID:" + code by the main window).
std::string CurrentIdentityCode();
void SetCurrentIdentityCode(std::string code);

// The feature assigner: prepares the global feature object for a printer.
class TASetFtnA : public TOwnedObject {
 public:
  // Selects the object of the listed name and sets its switches.
  TFtnABase& Prepare(const std::string& listedName);
  // Gives the object the three names and lets it apply the listed name.
  void SetNames(const std::string& listedName, const std::string& baseName,
                const std::string& secondListedName);
  // The tool-version code chosen for the selected printer (column 5 of its row).
  void SetToolVersionCode(std::string code) { toolVersionCode_ = std::move(code); }
  const std::string& ToolVersionCode() const { return toolVersionCode_; }
  // Maps a name by the tool-version choice: the family's own name with a chosen generation
  // gives that generation's base name.
  std::optional<std::string> MapByToolVersion(const std::string& name) const;
  // Prepares the object of the listed name and fills its tool-version choices.
  void FillToolVersions(const std::string& listedName, std::vector<std::string>& list,
                        TObj_Ult_PrtVerOfToolMg& manager);

 private:
  std::string toolVersionCode_;
};

// Start-up and shutdown: the global feature object (base class) and the assigner.
void CreateFeatureObjects();
void FreeFeatureObjects();
TASetFtnA* FeatureAssigner();

}  // namespace tarq
