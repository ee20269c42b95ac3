#include "CatalogStartUp.h"

#include <memory>

#include "BuiltInGroups.h"
#include "BuiltInNames.h"
#include "CatalogFiles.h"
#include "Settings.h"
#include "StartUp.h"
#include "mdlFtnA_Base.h"
#include "mdlGlobalVar.h"
#include "mdlOemClass.h"
#include "mdlTarqVar.h"

namespace tarq {

void InstallCatalogHooks() {
  SetBuiltInGroupSource([](std::string_view name) { return ModelGroupText(name); });
  SetCatalogFileRewrite(RewriteCatalogValue);
  TTarqVar::SetEditionFactory(
      [](const std::string& toolType, const std::string& oemCo) -> std::unique_ptr<TEditionObject> {
        return CreateEdition(toolType, oemCo);
      });

  auto& hooks = StartUpHooks();
  hooks.CreateFeatureObjects = [] { CreateFeatureObjects(); };
  hooks.FreeFeatureObjects = [] { FreeFeatureObjects(); };
  hooks.BuildModelGroups = [] { BuildModelGroups(); };
  hooks.RegisterCatalogReader = [] { SetCatalogFileRewrite(RewriteCatalogValue); };
  hooks.FillModelList = [] {
    auto& state = Module();
    if (!state.ModelNameList) state.ModelNameList = std::make_unique<std::vector<std::string>>();
    if (const TOemClass* edition = CurrentEdition()) {
      edition->FillModelList(*state.ModelNameList);
    } else {
      TOemClass general;
      general.FillModelList(*state.ModelNameList);
    }
  };
  hooks.ReadProtocolLists = [] { ProtocolLists(); };
}

}  // namespace tarq
