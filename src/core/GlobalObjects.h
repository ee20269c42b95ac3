// The four global objects: created once at start-up in the order TConstVar, TConstLangV,
// TGlobalVar, TTarqVar, and freed at shutdown in the order TTarqVar, TGlobalVar, TConstLangV,
// TConstVar. Each is reached through its accessor (TarqVar(), ConstLangV(), GlobalVar(),
// ConstVar()), null outside that life.
#pragma once

#include <string>
#include <vector>

namespace tarq {

class TConstVar;
class TGlobalVar;

TConstVar* ConstVar();
TGlobalVar* GlobalVar();

void CreateGlobalObjects(const std::vector<std::string>& args);
void FreeGlobalObjects();

}  // namespace tarq
