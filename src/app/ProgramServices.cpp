/*
 * Builds the bundles of callbacks that connect the main window and the printer entry dialog to the
 * catalog and the device layer, and installs the modules' start-up hooks. Each service is a lambda
 * that forwards to a catalog or device function, so the windows reach those layers only through
 * the structures returned here. ProgramIdentityRules assembles the USB identity rules from
 * built-in group data and the current feature object. ResolveNames and IdentityPreCheck each build
 * a fresh rule set on every call, so they work with whatever feature object is current at that
 * moment.
 */
#include "app/ProgramServices.h"

#include <QProcess>
#include <cstdint>
#include <filesystem>

#include "catalog/BuiltInNames.h"
#include "catalog/CatalogFiles.h"
#include "catalog/CatalogStartUp.h"
#include "catalog/mdlFtnA_Base.h"
#include "catalog/mdlOemClass.h"
#include "core/mdlGlobalVar.h"
#include "core/PlatformPaths.h"
#include "core/StartUp.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"
#include "device/PortEnumeration.h"
#include "device/PrinterSdk.h"
#include "language/LanguageStartUp.h"
#include "download/forms/DownloadFormsRegistry.h"
#include "download/forms/FirmwareFormsRegistry.h"
#include "params/forms/ParaFormRegistry.h"
#include "tools/forms/PrintToolFormsRegistry.h"
#include "tools/forms/ToolFormsRegistry.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// Maps the feature object's override integers to the three-state FeatureForce: 1 forces on, 2
// forces off, and any other value leaves the choice to the window. For example, FrontLearnOverride
// 2 gives FeatureForce::Off.
FeatureForce Force(int value) {
  if (value == 1) return FeatureForce::On;
  if (value == 2) return FeatureForce::Off;
  return FeatureForce::None;
}

// Scans the built-in rules for the first one whose rule id equals name and carries its group over
// as the expanded comma-framed member text. An id with no matching row yields a
// default-constructed rule.
UsbIdentityRule RuleOf(std::string_view name) {
  for (const auto& rule : IdentityRules()) {
    if (rule.rule == name) return UsbIdentityRule{ModelGroupText(rule.group), rule.code, rule.baseName};
  }
  return {};
}

}  // namespace

void InstallProgramModules() {
  InstallCatalogHooks();
  InstallLanguageHooks();
  InstallConnectionFactory();
  StartUpHooks().CreateTsplPrinterOnce = [](const std::string& mapName) {
    return CreateTsplPrinterOnce(mapName);
  };
}

IdentityRuleSet ProgramIdentityRules() {
  IdentityRuleSet rules;
  // An unknown group name gives an empty text here, because ModelGroupText returns an empty string
  // for it.
  rules.needsCheckGroup = ModelGroupText("IdentityCheckModels");
  rules.rule1 = RuleOf("1");
  rules.rule2 = RuleOf("2");
  rules.rule3 = RuleOf("3");
  rules.rule4 = RuleOf("4");
  rules.rule5Group = ModelGroupText("IdentityRule5Models");
  rules.rule5A = RuleOf("5A");
  rules.rule5B1 = RuleOf("5B1");
  rules.rule5B2 = RuleOf("5B2");
  // The matchers look up the feature object when they are called, not when the rule set is built,
  // so they always consult the current one. With no feature object they report no match, or an
  // empty identity list.
  rules.featureMatch = [](const std::string& name, const std::string& text,
                          bool last) -> std::optional<UsbIdentityMatch> {
    const TFtnABase* feature = CurrentFeatureObject();
    if (feature == nullptr) return std::nullopt;
    const auto match = feature->MatchIdentity(name, text, last);
    if (!match.found) return std::nullopt;
    return UsbIdentityMatch{match.baseName, match.identityCode};
  };
  rules.secondLevelMatch = [](const std::string& name,
                              const std::string& text) -> std::optional<UsbIdentityMatch> {
    const TFtnABase* feature = CurrentFeatureObject();
    if (feature == nullptr) return std::nullopt;
    const auto answer = feature->MatchSecondLevel(name, text);
    if (!answer.found) return std::nullopt;
    // A second-level match carries only a name, so its identity code is left empty.
    return UsbIdentityMatch{answer.name, ""};
  };
  rules.displayIdentities = [](const std::string& name) {
    const TFtnABase* feature = CurrentFeatureObject();
    return feature != nullptr ? feature->DisplayIdentities(name) : std::string();
  };
  return rules;
}

MainWindowServices ProgramMainWindowServices() {
  MainWindowServices s;
  // The allowed identities are computed from the transformed name before any rewriting. The base
  // name then comes from the first of three sources that finds one: the feature object's name for
  // the row's generation, the tester's typed identity, then the USB identity check. If none finds
  // a name, BasName stays the transformed name.
  s.ResolveNames = [](const PrinterRecord& row, const std::string& transformed,
                      const std::string& testIdentity) {
    ResolvedNames names;
    TASetFtnA* assigner = FeatureAssigner();
    if (assigner != nullptr) {
      assigner->Prepare(row.Name);
      assigner->SetToolVersionCode(row.Version);
    }
    const IdentityRuleSet rules = ProgramIdentityRules();
    std::string name = transformed;
    names.AllowedIdentities = DisplayIdentityCodes(name, rules);
    // Clearing the code first keeps a code from an earlier resolution out of IdentityText, so only
    // what the checks below set is reported.
    SetCurrentIdentityCode("");
    bool settled = false;
    if (const TFtnABase* feature = CurrentFeatureObject()) {
      const NameAnswer generation = feature->BaseNameForGeneration(row.Name, row.Version);
      if (generation.found) {
        name = generation.name;
        settled = true;
      }
    }
    if (!settled && !testIdentity.empty()) {
      if (auto match = CheckManualIdentity(name, testIdentity, rules)) {
        name = match->baseName;
        settled = true;
      }
    }
    if (!settled) {
      const IdentityCheckResult check = CheckUsbIdentity(name, rules);
      if (check.found) name = check.baseName;
    }
    names.IdentityText = CurrentIdentityCode();
    names.BasName = name;
    return names;
  };
  s.ApplyNames = [](const std::string& defName, const std::string& basName) {
    NamedPrinter named;
    // The assigner receives both names before the feature object is read. Without a feature
    // object, both button overrides stay FeatureForce::None.
    if (TASetFtnA* assigner = FeatureAssigner()) assigner->SetNames(defName, basName, "");
    if (const TFtnABase* feature = CurrentFeatureObject()) {
      named.FrontLearn = Force(feature->FrontLearnOverride);
      named.CommandTest = Force(feature->CommandTestOverride);
    }
    named.MapName = ResolveMapName(basName, "M30");
    return named;
  };
  s.PrepareConnection = [](const std::string& kind, const std::string& portString) {
    SelectConnection(kind, portString);
  };
  // A failed check returns its message even when that message is empty, and this stops the
  // function.
  s.IdentityPreCheck = [](const std::string& basName) -> std::optional<std::string> {
    const IdentityCheckResult check = CheckUsbIdentity(basName, ProgramIdentityRules());
    if (check.ok) return std::nullopt;
    return check.message;
  };
  s.OpenTspl = [](const std::string& port) { return OpenTspl(port); };
  // The port string is ignored: the device layer's CloseTspl takes no port.
  s.CloseTspl = [](const std::string&) { CloseTspl(); };
  s.DetectProtocol = [] { return DetectProtocol(ReadProtocolListsFromCatalog()); };
  // The length comes from size() rather than a terminator, so bytes containing zeros are written
  // in full.
  s.WriteBytes = [](const std::string& bytes) {
    return WriteTspl(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                     static_cast<int>(bytes.size()));
  };
  s.DoCommand = [](const std::string& action) { return DoCommand(Key(action)); };
  s.TsplSelfTest = [] { return TsplSdk().TSPL_SelfTest(TsplHandle()); };
  // An empty key is passed on as empty instead of going through Key.
  s.GetValue = [](const std::string& key) { return GetValue(key.empty() ? std::string() : Key(key)); };
  s.SendFrontLearn = [] { SendFrontLearn(); };
  s.UsbIdentity = [] { return UsbIdentityTextOf(0); };
  s.FirmwareAtLeast = [](std::string_view version) { return FirmwareAtLeast(std::string(version)); };
  s.CreateLibraryPrinter = [](const std::string& model) { return CreateTspl(model); };
  s.FirmwareModeUsbId = BN_DfuModeUsbId();
  RegisterBlockParaForms(s.Forms);
  RegisterDownloadForms(s.Forms);
  RegisterFirmwareForms(s.Forms);
  s.ChooseFirmwareMethod = [](QWidget* parent, const FirmwareMethodChoice& start) {
    return ChooseFirmwareMethod(parent, start);
  };
  // The tool path is appended directly to ProgramFolderPath(). A missing tool, or an error while
  // checking it (the error_code overload does not throw), returns the path just like a failed
  // start does.
  s.StartUpdateTool = []() -> std::optional<std::string> {
    const std::string folder = ProgramFolderPath() + "FWUpdate";
    const std::string tool = folder + "/Dfu Update Tool";
    std::error_code error;
    if (!std::filesystem::is_regular_file(tool, error)) return tool;
    // Its own process, in its own folder; the program neither waits for it nor talks to it.
    if (!QProcess::startDetached(Q(tool), {}, Q(folder))) {
      return tool;
    }
    return std::nullopt;
  };
  RegisterToolForms(s.Forms);
  RegisterPrintToolForms(s.Forms);
  return s;
}

PrinterDialogServices ProgramPrinterDialogServices() {
  PrinterDialogServices s;
  // Each entry of the filled manager becomes one ToolVersionEntry: Code, Display and Hint give Id,
  // Name and Description. With no assigner the list is empty.
  s.ToolVersions = [](const std::string& model) {
    std::vector<ToolVersionEntry> entries;
    TASetFtnA* assigner = FeatureAssigner();
    if (assigner == nullptr) return entries;
    std::vector<std::string> lines;
    TObj_Ult_PrtVerOfToolMg manager;
    assigner->FillToolVersions(model, lines, manager);
    for (int i = 0; i < manager.Count(); ++i) {
      const auto& entry = manager.At(i);
      entries.push_back({entry.Code, entry.Display, entry.Hint});
    }
    return entries;
  };
  // The first version is never preselected, whatever the model.
  s.PreselectFirstVersion = [](const std::string&) { return false; };
  s.DefaultToolVersionId = kDefaultToolVersionCode;
  // The test is hidden only when an edition exists and its PrinterDialogMode is 2. With no
  // edition, the test is shown.
  s.HideConnectionTest = [] {
    const TOemClass* edition = CurrentEdition();
    return edition != nullptr && edition->PrinterDialogMode == 2;
  };
  // Ports and SearchSubnets are not set here, and SearchPort and SearchTimeoutMs keep their
  // defaults.
  s.CreateLibraryPrinter = [](const std::string& model) { return CreateTspl(model); };
  s.OpenTspl = [](const std::string& port) { return OpenTspl(port); };
  s.CloseTspl = [](const std::string&) { CloseTspl(); };
  return s;
}

}  // namespace tarq
