// Redirects what a loaded library imports by name: the host gives the item the scenario's clock,
// screen, locale and dialog end through the item's own calls, without any hook in the library.
#pragma once

#include <windows.h>

namespace kavri::host {

// Replaces the entry of `function` from `dll` in the import table of `module`; false when the
// module does not import it. The original stays reachable through the system's own export.
bool patchImport(HMODULE module, const char* dll, const char* function, const void* replacement);

} // namespace kavri::host
