/*
 * Calls the library's two exports and, on 32-bit x86, finds out whether each removed its arguments
 * from the stack as its type promises. Both wrappers turn their arguments into machine words and
 * pass them through one template to an assembly routine, then compare the bytes left behind with
 * the count the convention requires. On other targets they call directly and leave the fault
 * empty.
 */
#include "export_calls.h"

#include <array>

namespace kavri::host {

namespace {

#if defined(__i386__)
// Pushes `count` arguments (the first last), calls `function`, and reports in `left` how many
// bytes of arguments were still on the stack after it returned.
extern "C" uintptr_t kavriCallMeasured(const void* function, const uintptr_t* arguments,
                                       uint32_t count, uint32_t* left);
// The stack pointer is kept in edi before the pushes, because both conventions require the callee
// to preserve edi. After the call, edi minus esp is what the callee left: 8 for two arguments
// under cdecl, 0 under stdcall. Restoring esp from edi makes the following pops correct whichever
// convention the callee used, and eax still holds its result.
asm(R"(
    .text
    .globl _kavriCallMeasured
_kavriCallMeasured:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 12(%ebp), %esi
    movl 16(%ebp), %ecx
    movl %esp, %edi
1:  testl %ecx, %ecx
    jz 2f
    pushl -4(%esi,%ecx,4)
    decl %ecx
    jmp 1b
2:  call *8(%ebp)
    movl %edi, %ecx
    subl %esp, %ecx
    movl 20(%ebp), %edx
    movl %ecx, (%edx)
    movl %edi, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

template <size_t count>
ExportCall measured(const void* function, const std::array<uintptr_t, count>& arguments,
                    uint32_t expectedLeft, const char* convention) {
    uint32_t left = 0;
    ExportCall call;
    call.result = kavriCallMeasured(function, arguments.data(), count, &left);
    // A mismatch does not discard the result. An entry that popped its own two arguments leaves 0
    // where 8 is expected, and the fault reads "left 0 bytes of its 8".
    if (left != expectedLeft) {
        call.fault = "the export left " + std::to_string(left) + " bytes of its " +
                     std::to_string(count * 4) + " on the stack: it is not " + convention;
    }
    return call;
}
#endif

} // namespace

ExportCall callEntry(EntryPoint entry, void* record, HWND parent) {
#if defined(__i386__)
    const std::array<uintptr_t, 2> arguments{reinterpret_cast<uintptr_t>(record),
                                             reinterpret_cast<uintptr_t>(parent)};
    return measured(reinterpret_cast<const void*>(entry), arguments, 8,
                    "a plain C function (HWND (*)(TODAYLISTITEM *, HWND))");
#else
    return ExportCall{reinterpret_cast<uintptr_t>(entry(record, parent)), std::nullopt};
#endif
}

ExportCall callDialogProcedure(DLGPROC procedure, HWND dialog, UINT message, WPARAM wParam,
                               LPARAM lParam) {
#if defined(__i386__)
    const std::array<uintptr_t, 4> arguments{reinterpret_cast<uintptr_t>(dialog), message, wParam,
                                             static_cast<uintptr_t>(lParam)};
    return measured(reinterpret_cast<const void*>(procedure), arguments, 0,
                    "a dialog procedure (stdcall)");
#else
    return ExportCall{static_cast<uintptr_t>(procedure(dialog, message, wParam, lParam)),
                      std::nullopt};
#endif
}

} // namespace kavri::host
