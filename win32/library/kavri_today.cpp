// KavriToday.dll: the one process-wide platform and item library of a load, the attach and
// detach routine, and the two exports, by ordinal only (KavriToday.def).
#include "item/item_library.h"
#include "item/today_contract.h"
#include "services/native.h"
#include "services/trace_file.h"
#include "services/win32_platform.h"
#include "trace/tracing_platform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <windows.h>

namespace {

kavri::win32::Win32Platform thePlatform;

// When the host names a trace file (trace_file.h), every platform call of the item is written to
// it; without one the item talks to the platform directly.
struct Tracing {
    kavri::win32::TraceFileSink sink;
    kavri::trace::Trace trace;
    std::unique_ptr<kavri::trace::TracingPlatform> platform;
};

Tracing theTracing;

kavri::Platform& itemPlatform() {
    const auto request = kavri::win32::tracePublishedForThisProcess();
    if (!request || !theTracing.sink.open(request->path, false)) {
        return thePlatform;
    }
    theTracing.trace.setClock(kavri::win32::traceClock(request->origin));
    theTracing.trace.setSink(&theTracing.sink);
    theTracing.platform =
        std::make_unique<kavri::trace::TracingPlatform>(thePlatform, theTracing.trace);
    return *theTracing.platform;
}

kavri::ItemLibrary theLibrary(itemPlatform());

} // namespace

using kavri::win32::toHandle;
using kavri::win32::toNative;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return theLibrary.dllMain(toHandle<kavri::InstanceHandle>(instance), reason);
}

// The Today screen calls export 240 through a plain function pointer, so it keeps the C calling
// convention: on 32-bit x86 a WINAPI export would pop arguments its caller pops again.
extern "C" HWND InitializeCustomItem(kavri::TodayListItem* item, HWND parent) {
    return toNative<HWND>(
        theLibrary.initializeCustomItem(item, toHandle<kavri::WindowHandle>(parent)));
}

extern "C" INT_PTR CALLBACK CustomItemOptionsDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                                     LPARAM lParam) {
    return theLibrary.optionsDialogProcedure(toHandle<kavri::WindowHandle>(dialog), message, wParam,
                                             lParam);
}

static_assert(
    std::is_same_v<decltype(&InitializeCustomItem), HWND (*)(kavri::TodayListItem*, HWND)>);
// Export 241 is the platform's dialog procedure, its message words as wide as a pointer.
static_assert(std::is_same_v<decltype(&CustomItemOptionsDlgProc), DLGPROC>);
static_assert(sizeof(WPARAM) == sizeof(uintptr_t) && std::is_unsigned_v<WPARAM>);
static_assert(sizeof(LPARAM) == sizeof(intptr_t) && std::is_signed_v<LPARAM>);
static_assert(std::is_same_v<decltype(&kavri::ItemLibrary::optionsDialogProcedure),
                             kavri::OptionsDialogProcedure kavri::ItemLibrary::*>);
