// Wires the catalog into the program's start-up: the built-in group source, the catalog
// rewriting rule, the edition factory and the catalog's start-up hooks. main() calls it once,
// before the start-up runs.
#pragma once

namespace tarq {

void InstallCatalogHooks();

// The catalog's part every front end needs before it asks whether a model is in a list: the
// built-in model groups as a group source and the catalog's rewriting of its lists (built-in
// members added). InstallCatalogHooks installs it for the window; tarq-cli for each run, and
// takes it away again with RemoveCatalogLists (its tests run many commands in one process).
void InstallCatalogLists();
void RemoveCatalogLists();

}  // namespace tarq
