// Opens the item's options dialog (resource 500 with export 241, as the Today screen's settings
// page does) and works it from a thread timer while the dialog's own loop runs: one action per
// tick, each control found by its text.
#pragma once

#include "host_script.h"
#include "today_screen.h"

#include <vector>

namespace kavri::host {

// Actions: checks | click "LABEL" | type "TEXT" | shot "FILE" | selectability | ok | save
class OptionsDriver {
  public:
    OptionsDriver(TodayScreen& screen, std::vector<ScriptLine> actions)
        : screen_(screen), actions_(std::move(actions)) {}

    // The dialog's result, or -1 when it could not be made. Afterwards failed() tells whether an
    // action could not be carried out.
    INT_PTR run();
    bool failed() const { return failed_; }

  private:
    static void CALLBACK tick(HWND, UINT, UINT_PTR, DWORD);
    void step();
    bool perform(const ScriptLine& action);
    void printChecks() const;
    HWND control(const std::wstring& text) const;
    void fail(const ScriptLine& action, const std::wstring& what);

    static OptionsDriver* current_;

    TodayScreen& screen_;
    std::vector<ScriptLine> actions_;
    size_t next_ = 0;
    HWND dialog_ = nullptr;
    bool failed_ = false;
    int idleTicks_ = 0;
};

} // namespace kavri::host
