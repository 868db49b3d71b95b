// The Today screen as host of the item: it loads the library, asks for the item window and its
// height, places it below the task bar, answers colours and the watermark, hands over the
// selection and the keys, and opens the item's options dialog. The protocol and the rules are
// the Today screen's own (today/), shared with the host under Wine.
#pragma once

#include "imaging/picture.h"
#include "item/item_library.h"
#include "item/today_contract.h"
#include "sim_phone.h"
#include "today/item_protocol.h"

#include <memory>
#include <optional>
#include <string>

namespace kavri::sim {

using today_screen::TodayColours;

class TodayHost : private today_screen::ItemWindows {
  public:
    explicit TodayHost(SimPhone& phone);
    ~TodayHost() override;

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
    // The protocol's side of the host
    bool hasItem() const override { return itemWindow_ != WindowHandle::None; }
    intptr_t tell(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t tellWithRecord(uint32_t message) override;
    uint32_t recordedHeight() const override { return record_.cyp; }
    int32_t screenWidth() const override;
    int32_t scale() const override { return phone_.scale(); }
    void placeItem(const today_screen::Placement& place) override;
    void invalidateItem() override;
    void settle() override;
    std::optional<today_screen::StoredValue> selectability() const override;
    void selectionRefused(std::string_view reason) override;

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
    Framebuffer background_{0, 0};
    WindowHandle host_ = WindowHandle::None;
    std::unique_ptr<ItemLibrary> library_;
    InstanceHandle instance_ = InstanceHandle::None;
    TodayListItem record_;
    WindowHandle itemWindow_ = WindowHandle::None;
    today_screen::ItemProtocol protocol_{*this};
    std::unique_ptr<ItemLibrary> optionsLibrary_;
    InstanceHandle optionsInstance_ = InstanceHandle::None;
    WindowHandle dialog_ = WindowHandle::None;
};

} // namespace kavri::sim
