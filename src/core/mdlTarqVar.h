// TTarqVar: the settings object. It holds the Option.ini path and its two values, the connection
// description, the built-in feature lists, the edition object, the per-user store path and the
// stored interface language.
//
// The connection description and the edition belong to higher layers (device, catalog); they
// register factories here, and this object owns what the factories make.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/mdlGlobalFTNVar_Mobile.h"

namespace tarq {

// Root of objects a higher layer hands to TTarqVar to own.
class TOwnedObject {
 public:
  virtual ~TOwnedObject() = default;
};

// What the settings object needs of the edition object.
class TEditionObject : public TOwnedObject {
 public:
  // The user-data folder (with a trailing "/"), or empty for the fallback folder.
  virtual std::string UserDataFolder() const { return {}; }
  // True when the main window's interface-language chooser offers this language ID (one switch
  // each for "2052", "1033", "1042", "7", "1040", "1036"); none by default.
  virtual bool OffersInterfaceLanguage(std::string_view languageId) const { return false; }
};

class TTarqVar {
 public:
  using EditionFactory =
      std::function<std::unique_ptr<TEditionObject>(const std::string& toolType,
                                                     const std::string& oemCo)>;
  using ConnectionFactory = std::function<std::unique_ptr<TOwnedObject>()>;
  static void SetEditionFactory(EditionFactory factory);
  static void SetConnectionFactory(ConnectionFactory factory);

  static constexpr const char* kSysPmFile = "PrtConfig_SysPm.ini";
  static constexpr const char* kSysPmSection = "SysPm";
  static constexpr const char* kToolLangKey = "ToolLang";

  // Step 4 of the start-up: computes the Option.ini path, reads ToolType and OemCo again, creates
  // the connection description and the feature lists.
  TTarqVar();

  const std::string& OptionPath() const { return optionPath_; }
  const std::string& ToolType() const { return toolType_; }
  const std::string& OemCo() const { return oemCo_; }
  TOwnedObject* Connection() const { return connection_.get(); }
  TFTNVar* FtnVar() const { return ftnVar_.get(); }
  TEditionObject* Edition() const { return edition_.get(); }
  const std::string& ConfigFolder() const { return configFolder_; }
  const std::string& SysPmPath() const { return sysPmPath_; }
  const std::string& StoredLanguageId() const { return storedLanguageId_; }

  // Step 9.6 of the start-up: creates the edition, settles the configuration folder and the store
  // path, creates the store when missing, makes sure "ToolLang" exists and reads it.
  void SettleEditionAndStore();

 private:
  std::string optionPath_;
  std::string toolType_;
  std::string oemCo_;
  std::unique_ptr<TOwnedObject> connection_;
  std::unique_ptr<TFTNVar> ftnVar_;
  std::unique_ptr<TEditionObject> edition_;
  std::string configFolder_;
  std::string sysPmPath_;
  std::string storedLanguageId_;
};

// The global instance (null before the global objects exist and after shutdown).
TTarqVar* TarqVar();

// The default ToolType of this build when Option.ini leaves it empty.
std::string DefaultToolType();
// ToolType as read from Option.ini with the build's default.
std::string ReadToolTypeOption();

}  // namespace tarq
