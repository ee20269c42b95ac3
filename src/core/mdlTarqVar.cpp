/*
 * Keeps the two factory slots under one mutex and builds the settings object in two stages. The
 * constructor reads Option.ini and makes the connection and feature objects. SettleEditionAndStore
 * must come later, because it hands the ToolType and OemCo read there to the edition factory and
 * then settles the per-user store.
 */
#include "core/mdlTarqVar.h"

#include <mutex>

#include "core/DebugLog.h"
#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "core/PlatformPaths.h"
#include "core/Settings.h"

namespace tarq {

namespace {
std::mutex gFactoryMutex;
TTarqVar::EditionFactory gEditionFactory;
TTarqVar::ConnectionFactory gConnectionFactory;
}  // namespace

void TTarqVar::SetEditionFactory(EditionFactory factory) {
  std::lock_guard lock(gFactoryMutex);
  gEditionFactory = std::move(factory);
}

void TTarqVar::SetConnectionFactory(ConnectionFactory factory) {
  std::lock_guard lock(gFactoryMutex);
  gConnectionFactory = std::move(factory);
}

std::string DefaultToolType() {
  return Module().Build == BuildKind::Mobile ? "Mobile" : "Label";
}

std::string ReadToolTypeOption() {
  std::string value = ReadOptionValue("Option", "ToolType");
  // An empty or missing ToolType falls back to "Mobile" or "Label" by build kind.
  return value.empty() ? DefaultToolType() : value;
}

TTarqVar::TTarqVar() {
  optionPath_ = ProgramFolderPath() + "files/" + std::string(kOptionFile);
  toolType_ = ReadToolTypeOption();
  oemCo_ = ReadOptionValue("Option", "OemCo");
  ConnectionFactory connectionFactory;
  {
    std::lock_guard lock(gFactoryMutex);
    connectionFactory = gConnectionFactory;
  }
  if (connectionFactory) connection_ = connectionFactory();
  ftnVar_ = std::make_unique<TFTNVar>();
}

void TTarqVar::SettleEditionAndStore() {
  EditionFactory editionFactory;
  {
    std::lock_guard lock(gFactoryMutex);
    editionFactory = gEditionFactory;
  }
  edition_ = editionFactory ? editionFactory(toolType_, oemCo_) : nullptr;
  // With no factory, or when it returns null, the base edition is used.
  if (!edition_) edition_ = std::make_unique<TEditionObject>();

  configFolder_ = WithTrailingSlash(edition_->UserDataFolder());
  if (TrimBlanks(configFolder_).empty()) {
    configFolder_ = LocalAppDataFolder() + "TarqUtility/";
  }
  // A folder that cannot be created is only logged, once under this key, and the store path is
  // still built from it.
  if (!EnsureFolder(configFolder_)) {
    WriteDebugLogOnce("config-folder", "Cannot create the settings folder " + configFolder_);
  }
  sysPmPath_ = configFolder_ + kSysPmFile;
  SetSysParamPath(sysPmPath_);

  // The store is created when missing; "ToolLang" is added (empty) when the file has no "SysPm"
  // section or the section lacks the key.
  ReadSysParam(kSysPmSection, kToolLangKey);
  const IniDocument store = IniLoad(sysPmPath_);
  if (!store.HasKey(kSysPmSection, kToolLangKey)) {
    WriteSysParam(kSysPmSection, kToolLangKey, "");
  }
  // This is empty right after the key was added above.
  storedLanguageId_ = ReadSysParam(kSysPmSection, kToolLangKey);
}

}  // namespace tarq
