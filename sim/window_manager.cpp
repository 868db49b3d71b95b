/*
 * Keeps the windows, window classes, stacking order and invalidated regions of the simulated
 * phone. Creating a window resolves its class name to a procedure and stores it in a map under a
 * fresh handle; a window without a parent also enters a list ordered bottom to top, which title
 * search, enumeration and visibility walk. Requests to repaint gather in one bounding box per
 * window through markInvalid, until takeInvalid hands the box over and clears it. Rectangles are
 * stored relative to the parent, so screen positions come from climbing the parent chain.
 */
#include "window_manager.h"

#include "platform/messages.h"
#include "render/framebuffer.h"
#include "text_codec.h"

#include <algorithm>

namespace kavri::sim {

namespace {

Rect offsetBy(const Rect& rect, int32_t dx, int32_t dy) {
    return Rect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
}

Rect unionOf(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Right and bottom are exclusive edges, so equal edges already mean no area; inverted ones count
// as empty too.
bool isEmpty(const Rect& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

bool covers(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

} // namespace

WindowManager::WindowManager(VirtualClock& clock, int32_t screenWidth, int32_t screenHeight)
    : clock_(clock), screenWidth_(screenWidth), screenHeight_(screenHeight) {}

void WindowManager::setScreenSize(int32_t width, int32_t height) {
    screenWidth_ = width;
    screenHeight_ = height;
}

// Names match by folded case and the earliest registration wins. The pointer leads into classes_,
// so adding or erasing a class can leave it dangling.
const WindowManager::ClassEntry* WindowManager::findClass(std::u16string_view name) const {
    const auto folded = foldCase(name);
    for (const auto& entry : classes_) {
        if (foldCase(entry.name) == folded) {
            return &entry;
        }
    }
    return nullptr;
}

bool WindowManager::registerClass(const WindowClass& windowClass) {
    if (findClass(windowClass.name) != nullptr) {
        return false;
    }
    classes_.push_back(ClassEntry{std::u16string(windowClass.name), windowClass.procedure, false});
    return true;
}

bool WindowManager::unregisterClass(std::u16string_view name, InstanceHandle) {
    const auto* entry = findClass(name);
    if (entry == nullptr || entry->system) {
        return false;
    }
    // The entries lie contiguously in the vector, so the pointer's distance from data() is the
    // index to erase.
    classes_.erase(classes_.begin() + (entry - classes_.data()));
    return true;
}

void WindowManager::registerSystemClass(std::u16string_view name, WindowProcedure procedure) {
    classes_.push_back(ClassEntry{std::u16string(name), std::move(procedure), true});
}

// The handle counter only moves up, so the handle of a destroyed window finds nothing instead of a
// newer window.
WindowHandle WindowManager::addWindow(const WindowCreation& creation, WindowProcedure procedure) {
    const auto handle = static_cast<WindowHandle>(nextHandle_++);
    SimWindow window;
    window.handle = handle;
    window.className = std::u16string(creation.className);
    window.title = std::u16string(creation.title);
    window.style = creation.style;
    window.rect =
        Rect{creation.x, creation.y, creation.x + creation.width, creation.y + creation.height};
    window.parent = creation.parent;
    // An empty procedure leaves the pointer null, and sendMessage then answers 0 for this window.
    if (procedure) {
        window.procedure = std::make_shared<const WindowProcedure>(std::move(procedure));
    }
    window.id = creation.id;
    windows_[handleValue(handle)] = std::move(window);
    // The end of the list is the top of the stack, so a new top-level window starts above the
    // others.
    if (creation.parent == WindowHandle::None) {
        topLevel_.push_back(handle);
    }
    // This must follow the insertion into windows_, because markInvalid looks the window up by its
    // handle.
    markInvalid(handle, nullptr, true);
    return handle;
}

WindowHandle WindowManager::createWindow(const WindowCreation& creation) {
    const auto* entry = findClass(creation.className);
    if (entry == nullptr ||
        (creation.parent != WindowHandle::None && find(creation.parent) == nullptr)) {
        return WindowHandle::None;
    }
    return addWindow(creation, entry->procedure);
}

WindowHandle WindowManager::createSystemWindow(const WindowCreation& creation,
                                               WindowProcedure procedure) {
    // The class is consulted only when the caller brings no procedure; with one, the class name
    // need not be registered.
    if (!procedure) {
        const auto* entry = findClass(creation.className);
        if (entry == nullptr) {
            return WindowHandle::None;
        }
        procedure = entry->procedure;
    }
    return addWindow(creation, std::move(procedure));
}

void WindowManager::destroyWindow(WindowHandle window) {
    // children returns a separate vector, so the recursive calls can erase from windows_ during
    // this loop. Descendants go before their parent.
    for (const auto child : children(window)) {
        destroyWindow(child);
    }
    const auto* destroyed = find(window);
    if (destroyed == nullptr) {
        return;
    }
    // Both values are copied now because `destroyed` points into the map entry that is erased
    // below.
    const WindowHandle parentWindow = destroyed->parent;
    const Rect where = destroyed->rect;
    std::erase_if(timers_, [window](const Timer& timer) { return timer.window == window; });
    std::erase(topLevel_, window);
    windows_.erase(handleValue(window));
    // A child's rectangle is already in its parent's client coordinates, so it can be passed on
    // unchanged as the area to repaint.
    if (parentWindow != WindowHandle::None) {
        markInvalid(parentWindow, &where, true);
    } else {
        // No overlap is computed for a top-level window: the remaining ones and their direct
        // children are marked whole.
        for (const auto below : topLevel_) {
            markInvalid(below, nullptr, true);
            for (const auto child : children(below)) {
                markInvalid(child, nullptr, true);
            }
        }
    }
}

SimWindow* WindowManager::find(WindowHandle window) {
    const auto found = windows_.find(handleValue(window));
    return found == windows_.end() ? nullptr : &found->second;
}

const SimWindow* WindowManager::find(WindowHandle window) const {
    const auto found = windows_.find(handleValue(window));
    return found == windows_.end() ? nullptr : &found->second;
}

// Finds direct children only, in ascending handle order because the map is sorted by handle. The
// test against None matters: without it, None would match all top-level windows.
std::vector<WindowHandle> WindowManager::children(WindowHandle window) const {
    std::vector<WindowHandle> found;
    for (const auto& [value, candidate] : windows_) {
        if (candidate.parent == window && window != WindowHandle::None) {
            found.push_back(candidate.handle);
        }
    }
    return found;
}

// Searches top-level windows from the top down first, so the uppermost of several equal titles
// wins. The second pass, in handle order, is what reaches child windows.
WindowHandle WindowManager::findByTitle(std::u16string_view title) const {
    const auto folded = foldCase(title);
    for (auto it = topLevel_.rbegin(); it != topLevel_.rend(); ++it) {
        if (foldCase(find(*it)->title) == folded) {
            return *it;
        }
    }
    for (const auto& [value, window] : windows_) {
        if (foldCase(window.title) == folded) {
            return window.handle;
        }
    }
    return WindowHandle::None;
}

WindowHandle WindowManager::parent(WindowHandle window) {
    const auto* found = find(window);
    return found ? found->parent : WindowHandle::None;
}

intptr_t WindowManager::sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                    intptr_t lParam) {
    const auto* target = find(window);
    if (target == nullptr || !target->procedure) {
        return 0;
    }
    // The handler may destroy its own window and leave `target` dangling, so only this local
    // pointer is used from here on.
    const auto procedure = target->procedure;
    return (*procedure)(window, message, wParam, lParam);
}

intptr_t WindowManager::defaultProcedure(WindowHandle window, uint32_t message, uintptr_t,
                                         intptr_t) {
    if (message == msg::Paint && paintByDefault_) {
        paintByDefault_(window);
    }
    return 0;
}

void WindowManager::markInvalid(WindowHandle window, const Rect* rect, bool erase) {
    auto* target = find(window);
    if (target == nullptr) {
        return;
    }
    const Rect client = clientRect(window);
    // A null `rect` means the whole client area. A given one is clipped to it, and a request
    // wholly outside changes nothing, not even the erase flag.
    const Rect area = rect ? intersection(*rect, client) : client;
    if (isEmpty(area)) {
        return;
    }
    // The union can take in areas nobody marked: {0,0,10,10} and {50,50,60,60} become {0,0,60,60}.
    // Once set, the erase flag stays until takeInvalid, even if later requests pass false.
    target->invalid = target->invalid ? unionOf(*target->invalid, area) : area;
    target->erase = target->erase || erase;
}

void WindowManager::invalidate(WindowHandle window, const Rect* rect, bool erase) {
    markInvalid(window, rect, erase);
}

std::optional<Rect> WindowManager::takeInvalid(WindowHandle window, bool& erase) {
    auto* target = find(window);
    if (target == nullptr || !target->invalid) {
        erase = false;
        return std::nullopt;
    }
    const Rect region = *target->invalid;
    erase = target->erase;
    // Region and flag are cleared before the caller paints, so an invalidation made during
    // painting starts a new region and is not lost.
    target->invalid.reset();
    target->erase = false;
    return region;
}

Rect WindowManager::clientRect(WindowHandle window) {
    const auto* found = find(window);
    if (found == nullptr) {
        return {};
    }
    // The client area has the full size of the window's rectangle, with no border or caption
    // deducted, and its origin moved to 0,0.
    return Rect{0, 0, found->rect.right - found->rect.left, found->rect.bottom - found->rect.top};
}

// Adds up the offsets of the ancestors by recursion. A child at {5,5,25,15} in a top-level window
// whose corner is at 10,40 yields {15,45,35,55}.
Rect WindowManager::screenRectOf(WindowHandle window) const {
    const auto* found = find(window);
    if (found == nullptr) {
        return {};
    }
    const Rect parentRect =
        found->parent == WindowHandle::None ? Rect{} : screenRectOf(found->parent);
    return offsetBy(found->rect, parentRect.left, parentRect.top);
}

Rect WindowManager::windowRect(WindowHandle window) {
    return screenRectOf(window);
}

bool WindowManager::isTopmost(WindowHandle window) const {
    return !topLevel_.empty() && topLevel_.back() == window;
}

// Starts from the part of the window that is on the screen, then narrows it by each ancestor's
// rectangle. Stacking is checked once the climb reaches the top-level ancestor; a handle missing
// on the way gives an empty result.
Rect WindowManager::visibleScreenClip(WindowHandle window) const {
    Rect clip = intersection(screenRectOf(window), Rect{0, 0, screenWidth_, screenHeight_});
    for (WindowHandle at = window; at != WindowHandle::None;) {
        const auto* current = find(at);
        if (current == nullptr) {
            return {};
        }
        if (current->parent == WindowHandle::None) {
            const auto position = std::find(topLevel_.begin(), topLevel_.end(), at);
            // Starts just above the ancestor; if the ancestor is not in the list, adding 0 keeps
            // the iterator from passing the end.
            for (auto above = position + (position == topLevel_.end() ? 0 : 1);
                 above != topLevel_.end(); ++above) {
                // Only a single window that covers the entire clip hides it. A partial overlap, or
                // two windows that cover it only together, leaves the clip as it is.
                if (covers(screenRectOf(*above), clip)) {
                    return {};
                }
            }
            break;
        }
        clip = intersection(clip, screenRectOf(current->parent));
        at = current->parent;
    }
    return clip;
}

void WindowManager::moveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width,
                               int32_t height, bool repaint) {
    auto* target = find(window);
    if (target == nullptr) {
        return;
    }
    target->rect = Rect{x, y, x + width, y + height};
    if (repaint) {
        markInvalid(window, nullptr, true);
    }
}

void WindowManager::enumerateTopLevel(const std::function<bool(WindowHandle)>& visit) {
    // Walks a copy, top to bottom, because `visit` may create or destroy windows. Those destroyed
    // meanwhile are skipped by the find below, and new ones are not visited.
    const std::vector<WindowHandle> order(topLevel_.rbegin(), topLevel_.rend());
    for (const auto window : order) {
        if (find(window) != nullptr && !visit(window)) {
            return;
        }
    }
}

size_t WindowManager::windowText(WindowHandle window, std::span<char16_t> buffer) {
    const auto* found = find(window);
    if (found == nullptr || buffer.empty()) {
        return 0;
    }
    // One unit is kept for the null: a title of 5 units in a buffer of 4 copies 3 and returns 3.
    // The check for an empty buffer above keeps this subtraction from wrapping.
    const size_t count = std::min(found->title.size(), buffer.size() - 1);
    std::copy_n(found->title.begin(), count, buffer.begin());
    buffer[count] = u'\0';
    return count;
}

bool WindowManager::setWindowText(WindowHandle window, std::u16string_view text) {
    auto* found = find(window);
    if (found == nullptr) {
        return false;
    }
    found->title = std::u16string(text);
    markInvalid(window, nullptr, true);
    return true;
}

void WindowManager::endDialog(WindowHandle dialog, intptr_t result) {
    auto* found = find(dialog);
    // The first result stands; later calls for the same dialog change nothing. The window itself
    // is not destroyed here.
    if (found != nullptr && found->isDialog && !found->dialogResult) {
        found->dialogResult = result;
    }
}

} // namespace kavri::sim
