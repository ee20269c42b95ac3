/*
 * Holds the four program-wide objects in file-local unique pointers and hands out raw pointers to
 * them. Each accessor returns null until CreateGlobalObjects runs and again after
 * FreeGlobalObjects; calling CreateGlobalObjects again destroys the old objects and replaces them.
 */
#include "core/GlobalObjects.h"

#include <memory>

#include "core/mdlConstLangVar.h"
#include "core/mdlConstVar.h"
#include "core/mdlGlobalVar.h"
#include "core/mdlTarqVar.h"

namespace tarq {

namespace {
std::unique_ptr<TConstVar> gConstVar;
std::unique_ptr<TConstLangV> gConstLangV;
std::unique_ptr<TGlobalVar> gGlobalVar;
std::unique_ptr<TTarqVar> gTarqVar;
}  // namespace

TConstVar* ConstVar() { return gConstVar.get(); }
TConstLangV* ConstLangV() { return gConstLangV.get(); }
TGlobalVar* GlobalVar() { return gGlobalVar.get(); }
TTarqVar* TarqVar() { return gTarqVar.get(); }

void CreateGlobalObjects(const std::vector<std::string>& args) {
  gConstVar = std::make_unique<TConstVar>();
  gConstLangV = std::make_unique<TConstLangV>(args);
  gGlobalVar = std::make_unique<TGlobalVar>();
  gTarqVar = std::make_unique<TTarqVar>();
}

// Resets in the reverse of the creation order, so each object is destroyed while the ones created
// before it still exist.
void FreeGlobalObjects() {
  gTarqVar.reset();
  gGlobalVar.reset();
  gConstLangV.reset();
  gConstVar.reset();
}

}  // namespace tarq
