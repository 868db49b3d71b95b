// Calls into the library's two exports the way the platform's types call them, measuring on
// 32-bit x86 who takes the arguments off the stack: export 240 is a plain C function (the
// caller pops), export 241 a dialog procedure (stdcall, the callee pops). A mismatch shows as
// a fault of the call instead of a stack quietly off by some bytes. A 64-bit target has one
// calling convention and nothing to measure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <windows.h>

namespace kavri::host {

using EntryPoint = HWND (*)(void* record, HWND parent);

struct ExportCall {
    uintptr_t result = 0;
    std::optional<std::string> fault; // the calling convention did not hold
};

ExportCall callEntry(EntryPoint entry, void* record, HWND parent);
ExportCall callDialogProcedure(DLGPROC procedure, HWND dialog, UINT message, WPARAM wParam,
                               LPARAM lParam);

} // namespace kavri::host
