// The Today screen as host of the item: a top-level window with a task bar band and a
// background, the library loaded by path, the item record, the entry point called with the host
// window as parent, and the messages the Today screen sends and answers.
#pragma once

#include "item/today_contract.h"

#include <string>
#include <windows.h>

namespace kavri::host {

class TodayScreen {
  public:
    explicit TodayScreen(std::wstring libraryPath);
    ~TodayScreen();
    TodayScreen(const TodayScreen&) = delete;
    TodayScreen& operator=(const TodayScreen&) = delete;

    bool open();
    // Loads the library when needed; false when it or one of its exports 240 and 241 is missing.
    bool load();
    // Loads the library when needed and calls export 240; the window is null for a disabled item.
    bool start(bool enabled);
    void stop();

    LRESULT tell(UINT message, WPARAM wParam, LPARAM lParam);
    // The refresh query; an answer of 1 sizes the item window to the host's width and cyp.
    LRESULT query();
    void press(POINT point, bool hold);
    // Dispatches everything queued, paints included.
    void pumpPending();
    void pump(DWORD milliseconds);
    // Waits for one more refresh message to the item than the waits before have taken.
    bool awaitRefresh(DWORD milliseconds, DWORD& waited);
    void repaintItem();

    HWND hostWindow() const { return host_; }
    HWND itemWindow() const { return item_; }
    HMODULE library() const { return library_; }
    DLGPROC optionsProcedure() const { return optionsProcedure_; }
    TodayListItem& record() { return record_; }
    std::wstring libraryFolder() const;
    // "selectability N" from the item's registry entry, or "selectability missing".
    static std::wstring selectability();

    static constexpr COLORREF textColour = RGB(0x00, 0x00, 0x00);
    static constexpr COLORREF highlightColour = RGB(0x31, 0x6A, 0xC5);
    static constexpr COLORREF highlightedTextColour = RGB(0xFF, 0xFF, 0xFF);

  private:
    using EntryPoint = HWND(WINAPI*)(TodayListItem*, HWND);

    static LRESULT CALLBACK hostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK watchRefresh(int code, WPARAM wParam, LPARAM lParam);
    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    int scale() const;
    int itemTop() const;
    void paintHost(HWND window);
    void paintBackground(HDC context, const RECT& rect, int offsetY) const;
    void drawWatermark(const TodayDrawWatermarkInfo& request) const;

    static TodayScreen* current_;

    std::wstring libraryPath_;
    HMODULE library_ = nullptr;
    EntryPoint entryPoint_ = nullptr;
    DLGPROC optionsProcedure_ = nullptr;
    HWND host_ = nullptr;
    HWND item_ = nullptr;
    HHOOK hook_ = nullptr;
    TodayListItem record_;
    unsigned refreshesSeen_ = 0;
    unsigned refreshesTaken_ = 0;
};

} // namespace kavri::host
