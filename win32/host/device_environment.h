// What the scenario says of the phone, given to a loaded library through its own imports: the
// local time (the scenario's clock, running on in real time), the screen's size and work area,
// the user locale of its date and time texts, the phone's stock system font, the end of its options
// dialog and the programs it starts, which the host waits for (a program named from the
// device's root, \Windows\ctlpnl.exe, starts from the device folder); and the libraries it
// loads by name that the phone lacks.
#pragma once

#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace kavri::host {

struct DeviceEnvironment {
    int screenWidth = 240;
    int screenHeight = 320;
    LCID locale = 0;                            // 0: the machine's own
    std::optional<ULONGLONG> clockStart;        // the scenario's clock as a FILETIME count
    ULONGLONG clockTick = 0;                    // GetTickCount64 when the clock was set
    std::optional<INT_PTR> dialogResult;        // set when the options dialog procedure ends it
    std::vector<HANDLE> started;                // processes started by the library, not yet ended
    HFONT systemFont = nullptr;                 // the phone's stock system font
    std::vector<std::wstring> foreignLibraries; // loaded by the library, not the phone's own
    std::wstring deviceFolder;                  // the host folder of the device's root
    std::wstring desktop;                       // the host's own desktop, which its programs share
};

DeviceEnvironment& environment();

void setClock(const SYSTEMTIME& localTime);
// The phone's system font, Tahoma of 12 pixels at 96 dpi, for the screen's density.
void makeSystemFont(int density);
// Puts the host's thread on a desktop of its own, as a phone has one Today screen: a program the
// item starts finds this host's windows only, however many hosts run at once.
bool enterOwnDesktop();
// Redirects the library's imports to the environment; false when one is missing.
bool patchLibrary(HMODULE library);
// Redirects the work area of the shell stand-in the item loaded; false when it is not loaded.
bool patchShellStandIn();
// Runs the message loop until every program the library started has ended, emptying the queue
// after each wake.
void awaitStartedPrograms(DWORD limitMilliseconds);

} // namespace kavri::host
