// What the main window asks of the catalog and the device layer. The program fills these at
// start (src/app); tests fill them with recorders or a connection to the printer emulator.
// An empty function means the capability is not available: the window then behaves as the
// printer answered nothing (results 0 / empty) and never crashes.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/FunctionDispatch.h"
#include "core/PrinterList.h"

class QWidget;

namespace tarq {

// The result of resolving a selected row's base name (catalog, feature object, identity check).
struct ResolvedNames {
  std::string BasName;
  std::string IdentityText;      // shown as "VPID:" + text when not empty
  std::string AllowedIdentities; // the model's allowed USB identities, when known
};

// What follows once the command library knows both names: the feature object's variant (its
// say on two buttons) and the map name the port library creates its printer with.
struct NamedPrinter {
  std::string MapName;
  FeatureForce FrontLearn = FeatureForce::None;
  FeatureForce CommandTest = FeatureForce::None;
};

struct MainWindowServices {
  // Resolves the names of a listed printer (the caller already ran the command library's name
  // transformation). testIdentity is the tester's typed identity (may be empty).
  std::function<ResolvedNames(const PrinterRecord& row, const std::string& transformedName,
                              const std::string& testIdentity)>
      ResolveNames;
  // Runs after the command library was given the listed and the base name: hands both names to
  // the feature object and resolves the map name (which asks the command library).
  std::function<NamedPrinter(const std::string& defName, const std::string& basName)> ApplyNames;
  // Prepares the connection for the selection: library printer, device object for the current
  // command family with the names and the port string. A failed library creation is reported
  // by the connection itself ("_Err_CreatePrinter" with its code).
  std::function<void(const std::string& portKind, const std::string& portString)> PrepareConnection;
  // The USB identity pre-check of a function button, run on the base name (the window calls it
  // only for a printer connected over USB): nullopt when it passed, else the message (may be
  // empty) that stops the function.
  std::function<std::optional<std::string>(const std::string& basName)> IdentityPreCheck;

  std::function<int(const std::string& portString)> OpenTspl;
  std::function<void(const std::string& portString)> CloseTspl;
  std::function<int()> DetectProtocol;
  std::function<int(const std::string& bytes)> WriteBytes;
  // A keyword action; its result (0 when sent).
  std::function<int(const std::string& action)> DoCommand;
  std::function<int()> TsplSelfTest;
  std::function<std::string(const std::string& key)> GetValue;
  std::function<void()> SendFrontLearn;
  std::function<std::string()> UsbIdentity;
  std::function<bool(std::string_view version)> FirmwareAtLeast;
  // Creates the TSPL library printer for a model (and keeps it); the creation result.
  std::function<int(const std::string& model)> CreateLibraryPrinter;
  std::string FirmwareModeUsbId;

  // The firmware method dialog (modal): the chosen method code, nullopt for Cancel.
  std::function<std::optional<std::string>(QWidget* parent, const FirmwareMethodChoice& start)>
      ChooseFirmwareMethod;
  // Starts the outside firmware update tool detached, without arguments, and does not wait for
  // it: nullopt when it started, else the path of the tool that did not start.
  std::function<std::optional<std::string>()> StartUpdateTool;

  // Function forms by class name; a form that is not registered leaves its button disabled.
  std::map<std::string, std::function<void(QWidget* parent)>> Forms;
};

}  // namespace tarq
