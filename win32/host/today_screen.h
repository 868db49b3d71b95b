// The Today screen as host of the item, as the simulated phone's is: a top-level window of the
// scenario's screen size with the same background picture, the library loaded by path with the
// item record, the entry point called with the host window as parent, the selection kept by the
// host, the messages the Today screen sends and answers, and the options dialog opened from
// resource 500 with export 241 in a second load of the library, as the settings page does.
#pragma once

#include "export_calls.h"
#include "item/today_contract.h"
#include "item_record.h"
#include "trace/trace.h"

#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace kavri::host {

struct TodayColours {
    COLORREF text = RGB(0x00, 0x00, 0x00);
    COLORREF highlight = RGB(0x31, 0x6A, 0xC5);
    COLORREF highlightedText = RGB(0xFF, 0xFF, 0xFF);
};

class TodayScreen {
  public:
    explicit TodayScreen(trace::Trace& trace);
    ~TodayScreen();
    TodayScreen(const TodayScreen&) = delete;
    TodayScreen& operator=(const TodayScreen&) = delete;

    bool open(int width, int height);
    // At the scenario's size; only while no program of the item's runs.
    void layOut(int width, int height);
    void setLibraryPath(std::wstring path, std::u16string devicePath);
    void setColours(const TodayColours& colours);

    // Loads the library when needed and calls export 240; false when it cannot be loaded.
    bool start(bool enabled);
    void stop();
    bool started() const { return library_ != nullptr; }
    HWND hostWindow() const { return host_; }
    HWND itemWindow() const { return item_; }
    HWND dialog() const { return dialog_; }

    void press(POINT point, bool hold);
    void select();
    void deselect();
    void key(WPARAM virtualKey);
    void action(POINT point);
    void refreshFromOtherProgram();
    void clearCache();
    void query();

    bool openOptions();
    bool clickOption(const std::wstring& label);
    bool typeOption(const std::wstring& text);
    bool optionsArrow(bool up);
    void optionsOk();
    // The first break of the contract seen: an export's calling convention, or a write into the
    // record outside cyp.
    const std::optional<std::string>& contractFault() const { return contractFault_; }

    // Dispatches everything queued, paints included, and waits for the programs the library
    // started.
    void settle();
    void pump(DWORD milliseconds);

  private:
    static LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK optionsProcedure(HWND dialog, UINT message, WPARAM wParam,
                                             LPARAM lParam);
    void noteFault(const std::optional<std::string>& fault);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT tell(UINT message, WPARAM wParam, LPARAM lParam);
    void askHeight();
    bool selectable() const;
    int itemTop() const;
    void recordDialogPlace();
    HWND dialogChild(const wchar_t* className) const;
    void finishDialogIfEnded();
    void paintHost(HWND window);
    void paintBackground(HDC context, const RECT& rect, POINT origin) const;

    static TodayScreen* current_;

    trace::Trace& trace_;
    std::wstring libraryPath_;
    std::u16string deviceLibraryPath_;
    HMODULE library_ = nullptr;
    EntryPoint entryPoint_ = nullptr;
    HMODULE optionsLibrary_ = nullptr;
    DLGPROC options_ = nullptr;
    HWND host_ = nullptr;
    HWND item_ = nullptr;
    HWND dialog_ = nullptr;
    ItemRecord record_;
    std::optional<std::string> contractFault_;
    TodayColours colours_;
    bool selected_ = false;
    int width_ = 240;
    int height_ = 320;
};

} // namespace kavri::host
