// The Today screen as host of the item: it loads the library, asks for the item window and its
// height, places it below the task bar, answers colours and the watermark, hands over the
// selection and the keys, and opens the item's options dialog.
#pragma once

#include "imaging/picture.h"
#include "item/item_library.h"
#include "item/today_contract.h"
#include "sim_phone.h"

#include <memory>
#include <optional>
#include <string>

namespace kavri::sim {

struct TodayColours {
    Colour text = rgb(0x00, 0x00, 0x00);
    Colour highlight = rgb(0x31, 0x6A, 0xC5);
    Colour highlightedText = rgb(0xFF, 0xFF, 0xFF);
};

class TodayHost {
  public:
    explicit TodayHost(SimPhone& phone);
    ~TodayHost();

    void setModulePath(std::u16string path) { modulePath_ = std::move(path); }
    const std::u16string& modulePath() const { return modulePath_; }
    void setColours(const TodayColours& colours);
    // Rebuilds the screen for the phone's current size and density.
    void layOutScreen();
    // The Start bar shows the phone's new local time at once.
    void clockSet();

    // Loads the library when needed and calls its entry point; false for a disabled item.
    bool start(bool enabled);
    void stop();
    bool started() const { return library_ != nullptr; }
    ItemLibrary* library() { return library_.get(); }
    WindowHandle itemWindow() const { return itemWindow_; }
    Rect itemScreenRect() const;

    // Input, as the Today screen passes it on
    void tap(Point point, bool hold);
    void select();
    void deselect();
    void key(uintptr_t virtualKey);
    void action(std::optional<Point> point);
    void refreshFromOtherProgram();
    void clearCache();
    void query();
    bool selectable() const;

    // The settings page
    void openOptions();
    bool optionsOpen() const { return dialog_ != WindowHandle::None; }
    // False when no control shows this label key.
    bool clickOption(std::u16string_view labelKey);
    bool typeOption(std::u16string_view text);
    bool optionsArrow(bool up);
    void optionsOk();

    Picture screenshot() const;
    Picture itemScreenshot() const;

  private:
    intptr_t hostProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam);
    intptr_t dialogProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam);
    intptr_t tell(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void askHeight();
    void paintHost(WindowHandle window);
    // The Start bar's clock is painted again when the next minute begins.
    void awaitNextMinute();
    Rect taskBarRect() const;
    void finishDialogIfEnded();
    WindowHandle optionControl(std::u16string_view labelKey);
    std::u16string shownLabel(std::u16string_view labelKey) const;
    // The first control of the open dialog of a class (folded name); None without one.
    WindowHandle dialogChildOfClass(std::u16string_view className) const;
    Picture crop(const Rect& rect) const;

    SimPhone& phone_;
    std::u16string modulePath_;
    TodayColours colours_;
    Picture background_;
    WindowHandle host_ = WindowHandle::None;
    std::unique_ptr<ItemLibrary> library_;
    InstanceHandle instance_ = InstanceHandle::None;
    TodayListItem record_;
    WindowHandle itemWindow_ = WindowHandle::None;
    bool itemSelected_ = false; // the Today screen's selection is on the item
    std::unique_ptr<ItemLibrary> optionsLibrary_;
    InstanceHandle optionsInstance_ = InstanceHandle::None;
    WindowHandle dialog_ = WindowHandle::None;
};

} // namespace kavri::sim
