/*
 * Finds a named import in a loaded module's tables and replaces the address the module calls
 * through. Table offsets are relative to the module's base, which is what its handle points to.
 */
#include "import_patch.h"

#include <cstring>

namespace kavri::host {

namespace {

template <typename Target> Target* at(HMODULE module, DWORD offset) {
    return reinterpret_cast<Target*>(reinterpret_cast<BYTE*>(module) + offset);
}

const IMAGE_IMPORT_DESCRIPTOR* importsOf(HMODULE module) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    const auto* headers = at<const IMAGE_NT_HEADERS>(module, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& directory =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    return directory.Size == 0
               ? nullptr
               : at<const IMAGE_IMPORT_DESCRIPTOR>(module, directory.VirtualAddress);
}

bool overwrite(IMAGE_THUNK_DATA* slot, const void* replacement) {
    DWORD previous = 0;
    // Import slots may sit in read-only memory, so the page is opened for the write and then given
    // its former protection again.
    if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous) == 0) {
        return false;
    }
    slot->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
    VirtualProtect(slot, sizeof *slot, previous, &previous);
    return true;
}

} // namespace

bool patchImport(HMODULE module, const char* dll, const char* function, const void* replacement) {
    bool patched = false;
    for (const auto* entry = importsOf(module); entry != nullptr && entry->Name != 0; ++entry) {
        if (_stricmp(at<const char>(module, entry->Name), dll) != 0) {
            continue;
        }
        // Two parallel tables: the loader fills the second with addresses, while the first still
        // holds the names, so both advance together.
        const auto* names = at<const IMAGE_THUNK_DATA>(module, entry->OriginalFirstThunk);
        auto* slots = at<IMAGE_THUNK_DATA>(module, entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* byName =
                at<const IMAGE_IMPORT_BY_NAME>(module, static_cast<DWORD>(names->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0) {
                // The search goes on after a match, since a DLL can be listed more than once; one
                // successful overwrite is enough for true.
                patched = overwrite(slots, replacement) || patched;
            }
        }
    }
    return patched;
}

} // namespace kavri::host
