// Wires the catalog into the program's start-up: the built-in group source, the catalog
// rewriting rule, the edition factory and the catalog's start-up hooks. main() calls it once,
// before the start-up runs.
#pragma once

namespace tarq {

void InstallCatalogHooks();

}  // namespace tarq
