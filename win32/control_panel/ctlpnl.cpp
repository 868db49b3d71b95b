// ctlpnl.exe, the phone's control panel as the item sees it: a program at \Windows\ctlpnl.exe
// that starts and ends. The item only starts it (a tap on the date row) and reads nothing back,
// so it shows no applet and keeps no record.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return 0;
}
