/*
 * Connects the catalog to the generic start-up hooks: the built-in group source, the catalog
 * rewrite, the edition factory, and the hooks for feature objects, model groups, the model list
 * and the protocol lists. Each hook forwards to a catalog function.
 */
#include "catalog/CatalogStartUp.h"

#include <memory>

#include "catalog/BuiltInNames.h"
#include "catalog/CatalogFiles.h"
#include "catalog/mdlFtnA_Base.h"
#include "catalog/mdlOemClass.h"
#include "core/BuiltInGroups.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"
#include "core/Settings.h"
#include "core/StartUp.h"

namespace tarq {

void InstallCatalogLists() {
  // The group source forwards to ModelGroupText, which builds the groups on first use.
  SetBuiltInGroupSource([](std::string_view name) { return ModelGroupText(name); });
  SetCatalogFileRewrite(RewriteCatalogValue);
}

void RemoveCatalogLists() {
  // Empty function objects clear both hooks, so list checks lose the built-in members.
  SetBuiltInGroupSource({});
  SetCatalogFileRewrite({});
}

void InstallCatalogHooks() {
  InstallCatalogLists();
  TTarqVar::SetEditionFactory(
      [](const std::string& toolType, const std::string& oemCo) -> std::unique_ptr<TEditionObject> {
        return CreateEdition(toolType, oemCo);
      });

  auto& hooks = StartUpHooks();
  hooks.CreateFeatureObjects = [] { CreateFeatureObjects(); };
  hooks.FreeFeatureObjects = [] { FreeFeatureObjects(); };
  hooks.BuildModelGroups = [] { BuildModelGroups(); };
  // Installs the same rewrite that InstallCatalogLists already set.
  hooks.RegisterCatalogReader = [] { SetCatalogFileRewrite(RewriteCatalogValue); };
  hooks.FillModelList = [] {
    auto& state = Module();
    // The list is created only once; later calls fill the existing list.
    if (!state.ModelNameList) state.ModelNameList = std::make_unique<std::vector<std::string>>();
    if (const TOemClass* edition = CurrentEdition()) {
      edition->FillModelList(*state.ModelNameList);
    } else {
      // Without an edition, a default-constructed TOemClass fills the list.
      TOemClass general;
      general.FillModelList(*state.ModelNameList);
    }
  };
  hooks.ReadProtocolLists = [] { ProtocolLists(); };
}

}  // namespace tarq
