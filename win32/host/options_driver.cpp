/*
 * Runs the item's options dialog and works its controls from a list of scripted actions. The
 * dialog is modal and blocks the caller, so a thread timer, served by the dialog's own message
 * loop, performs one action a tick. A static pointer leads from the timer callback to the running
 * driver. When the actions run out or one fails, the driver waits a little and ends the dialog
 * with OK.
 */
#include "options_driver.h"

#include "pixels.h"

#include <string>

namespace kavri::host {

namespace {

constexpr UINT tickMilliseconds = 50;
// Ticks a dialog that has no action left stays open before the driver ends it.
constexpr int closingTicks = 10;

// Text longer than 259 characters is cut, which also limits the labels that can be matched.
std::wstring textOf(HWND window) {
    wchar_t text[260] = {};
    const int length = GetWindowTextW(window, text, static_cast<int>(std::size(text)));
    return std::wstring(text, static_cast<size_t>(std::max(length, 0)));
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return std::wstring(name, static_cast<size_t>(std::max(length, 0)));
}

// The low style bits mean different things for other window classes, so the class is compared too.
bool isCheckBox(HWND window) {
    return (GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX &&
           _wcsicmp(classOf(window).c_str(), L"Button") == 0;
}

struct Search {
    std::wstring text;
    HWND found = nullptr;
};

// The match is exact and covers the whole text, including any ampersand that marks a shortcut key.
// Returning FALSE stops the enumeration at the first match.
BOOL CALLBACK findByText(HWND window, LPARAM search) {
    auto& wanted = *reinterpret_cast<Search*>(search);
    if (textOf(window) == wanted.text) {
        wanted.found = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK findDialog(HWND window, LPARAM found) {
    // #32770 is the system's class name for dialog windows.
    if (classOf(window) == L"#32770") {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK findEdit(HWND window, LPARAM found) {
    if (_wcsicmp(classOf(window).c_str(), L"Edit") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK printCheck(HWND window, LPARAM) {
    if (isCheckBox(window)) {
        // The state is printed as a number: 0 unchecked, 1 checked, 2 indeterminate.
        const LRESULT state = SendMessageW(window, BM_GETCHECK, 0, 0);
        say(L"check \"" + textOf(window) + L"\" " + std::to_wstring(state));
    } else if (_wcsicmp(classOf(window).c_str(), L"Edit") == 0) {
        say(L"margin \"" + textOf(window) + L"\"");
    }
    return TRUE;
}

} // namespace

OptionsDriver* OptionsDriver::current_ = nullptr;

INT_PTR OptionsDriver::run() {
    current_ = this;
    const UINT_PTR timer = SetTimer(nullptr, 0, tickMilliseconds, tick);
    // Returns only when the dialog has ended. The record's address reaches the dialog procedure as
    // the lParam of WM_INITDIALOG.
    const INT_PTR result = DialogBoxParamW(
        screen_.library(), MAKEINTRESOURCEW(today::OptionsDialogResource), screen_.hostWindow(),
        screen_.optionsProcedure(), reinterpret_cast<LPARAM>(&screen_.record()));
    KillTimer(nullptr, timer);
    current_ = nullptr;
    // If the first of three actions closes the dialog, next_ is 1 and the second action is
    // reported; the third gets no message of its own.
    if (next_ < actions_.size()) {
        fail(actions_[next_], L"the dialog ended before this action");
    }
    return result;
}

void CALLBACK OptionsDriver::tick(HWND, UINT, UINT_PTR, DWORD) {
    if (current_ != nullptr) {
        current_->step();
    }
}

void OptionsDriver::step() {
    // The handle is looked up again once its window is gone. Only top-level windows of this thread
    // are searched, and a tick that finds no dialog uses up no action.
    if (dialog_ == nullptr || IsWindow(dialog_) == 0) {
        dialog_ = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), findDialog, reinterpret_cast<LPARAM>(&dialog_));
    }
    if (dialog_ == nullptr) {
        return;
    }
    if (next_ >= actions_.size()) {
        // A script that leaves the dialog open ends it with the OK command.
        if (++idleTicks_ == closingTicks) {
            say(L"options: no action left, OK");
            SendMessageW(dialog_, WM_COMMAND, IDOK, 0);
        }
        return;
    }
    // The index moves on before the action runs, because a click may open a nested message loop in
    // which the timer ticks again; that tick must take the next action, not repeat this one.
    const ScriptLine& action = actions_[next_++];
    if (!perform(action)) {
        failed_ = true;
        // Skips the remaining actions. The idle count then closes the dialog, and run() finds
        // nothing left over to report.
        next_ = actions_.size();
    }
}

HWND OptionsDriver::control(const std::wstring& text) const {
    Search search{text};
    EnumChildWindows(dialog_, findByText, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void OptionsDriver::fail(const ScriptLine& action, const std::wstring& what) {
    say(L"error: line " + std::to_wstring(action.number) + L": " + what);
    failed_ = true;
}

void OptionsDriver::printChecks() const {
    EnumChildWindows(dialog_, printCheck, 0);
}

// Needs at least one word in the action, which parseScript ensures by dropping empty lines. A
// known verb with the wrong number of words falls through to the last branch and fails.
bool OptionsDriver::perform(const ScriptLine& action) {
    const std::wstring& verb = action.words[0];
    const bool withArgument = action.words.size() == 2;
    if (verb == L"checks" && action.words.size() == 1) {
        printChecks();
    } else if ((verb == L"click" && withArgument) ||
               (verb == L"save" && action.words.size() == 1)) {
        const std::wstring label = verb == L"save" ? L"Save And Quit" : action.words[1];
        const HWND button = control(label);
        if (button == nullptr) {
            fail(action, L"no control shows \"" + label + L"\"");
            return false;
        }
        // SendMessageW returns after the button has handled the click, so the line below is
        // printed when its effects have already happened.
        SendMessageW(button, BM_CLICK, 0, 0);
        say(L"click \"" + label + L"\"");
    } else if (verb == L"type" && withArgument) {
        HWND edit = nullptr;
        EnumChildWindows(dialog_, findEdit, reinterpret_cast<LPARAM>(&edit));
        if (edit == nullptr) {
            fail(action, L"the dialog has no edit box");
            return false;
        }
        // Replaces the whole content of the first edit box found, instead of adding to it.
        SetWindowTextW(edit, action.words[1].c_str());
        say(L"type \"" + action.words[1] + L"\"");
    } else if (verb == L"shot" && withArgument) {
        const auto pixels = captureClient(dialog_);
        if (!pixels || !savePng(*pixels, action.words[1])) {
            fail(action, L"no picture of the dialog");
            return false;
        }
        say(L"shot \"" + action.words[1] + L"\" " + std::to_wstring(pixels->width) + L"x" +
            std::to_wstring(pixels->height));
    } else if (verb == L"selectability" && action.words.size() == 1) {
        say(TodayScreen::selectability());
    } else if (verb == L"ok" && action.words.size() == 1) {
        say(L"ok");
        SendMessageW(dialog_, WM_COMMAND, IDOK, 0);
    } else {
        fail(action, L"not an options action");
        return false;
    }
    return true;
}

} // namespace kavri::host
