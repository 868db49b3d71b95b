#include "trace/tracing_platform.h"

#include "common/utf8.h"
#include "item/today_contract.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kavri::trace {

namespace {

struct FontSize {
    int32_t height = 0;
    int32_t weight = 0;
};

// Draw operations as JSON objects one after another, written in place.
struct OpList {
    std::string text;
    bool any = false;

    // The text to write the next operation into, its separator written.
    std::string& next() {
        if (any) {
            text += ',';
        }
        any = true;
        return text;
    }
};

// One paint from its begin to its end: the event's line, its operations appended to it.
struct OpenPaint {
    FontHandle font = FontHandle::None;
    Colour text = 0;
    OpList line;
};

bool answersTheHost(uint32_t message) {
    return message >= today::ClearCache && message <= today::Action;
}

std::string_view rootName(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
}

} // namespace

// What the wrappers share: the inner platform, the trace, and what the item made so far.
struct Shared {
    Shared(Platform& innerPlatform, Trace& sharedTrace)
        : inner(innerPlatform), trace(sharedTrace) {}

    Platform& inner;
    Trace& trace;
    std::set<uintptr_t> itemWindows;
    // The windows the item's windows were made in: the Today screen, which draws the watermark.
    std::set<uintptr_t> hosts;
    std::map<uintptr_t, FontSize> fonts;
    std::map<uintptr_t, Colour> brushes;
    std::map<uintptr_t, std::string> imageSources;
    std::map<uintptr_t, OpenPaint> paints;
    // Operations asked while a paint begins (the background erase), before its handle is known.
    std::optional<OpList> beginning;
    // The text of the last paint written, kept for its capacity: the next line is built in it.
    std::string spareLine;

    // Where an operation on `context` goes; null outside a paint.
    OpList* opsOf(DeviceContext context) {
        if (const auto found = paints.find(handleValue(context)); found != paints.end()) {
            return &found->second.line;
        }
        return beginning ? &*beginning : nullptr;
    }
};

namespace {

class TracingWindows : public WindowService {
  public:
    explicit TracingWindows(Shared& shared) : s_(shared) {}

    WindowService& inner() { return s_.inner.windows(); }

    bool registerClass(const WindowClass& windowClass) override {
        WindowClass traced = windowClass;
        traced.procedure = [this, procedure =
                                      windowClass.procedure](WindowHandle window, uint32_t message,
                                                             uintptr_t wParam, intptr_t lParam) {
            const intptr_t result = procedure(window, message, wParam, lParam);
            if (answersTheHost(message)) {
                answered(message, wParam, result);
            }
            return result;
        };
        return inner().registerClass(traced);
    }
    bool unregisterClass(std::u16string_view name, InstanceHandle instance) override {
        return inner().unregisterClass(name, instance);
    }
    WindowHandle createWindow(const WindowCreation& creation) override {
        const WindowHandle window = inner().createWindow(creation);
        if (window != WindowHandle::None) {
            s_.itemWindows.insert(handleValue(window));
            s_.hosts.insert(handleValue(creation.parent));
        }
        return window;
    }
    WindowHandle parent(WindowHandle window) override { return inner().parent(window); }
    intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override {
        // Other windows take the same number for messages of their own (an up-down's range).
        if (message == today::DrawWatermark && lParam != 0 &&
            s_.hosts.contains(handleValue(window))) {
            const auto* info = reinterpret_cast<const TodayDrawWatermarkInfo*>(lParam);
            if (OpList* ops = s_.opsOf(info->hdc)) {
                Fields(ops->next()).text("op", "watermark").rect("rect", info->rc).close();
            }
        }
        return inner().sendMessage(window, message, wParam, lParam);
    }
    intptr_t defaultProcedure(WindowHandle window, uint32_t message, uintptr_t wParam,
                              intptr_t lParam) override {
        return inner().defaultProcedure(window, message, wParam, lParam);
    }
    void invalidate(WindowHandle window, const Rect* rect, bool erase) override {
        s_.trace.record("invalidate")
            .rect("rect", rect != nullptr ? *rect : inner().clientRect(window))
            .flag("erase", erase);
        inner().invalidate(window, rect, erase);
    }
    Rect clientRect(WindowHandle window) override { return inner().clientRect(window); }
    Rect windowRect(WindowHandle window) override { return inner().windowRect(window); }
    void moveWindow(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height,
                    bool repaint) override {
        inner().moveWindow(window, x, y, width, height, repaint);
    }
    bool setTimer(WindowHandle window, uintptr_t timerId, uint32_t milliseconds,
                  TimerProcedure procedure) override {
        const bool set = inner().setTimer(window, timerId, milliseconds, std::move(procedure));
        auto event = s_.trace.record("set-timer");
        event.number("id", timerId).number("ms", milliseconds);
        if (!set) {
            event.flag("ok", false);
        }
        return set;
    }
    bool killTimer(WindowHandle window, uintptr_t timerId) override {
        s_.trace.record("kill-timer").number("id", timerId);
        return inner().killTimer(window, timerId);
    }
    void enumerateTopLevel(const std::function<bool(WindowHandle)>& visit) override {
        inner().enumerateTopLevel(visit);
    }
    size_t windowText(WindowHandle window, std::span<char16_t> buffer) override {
        return inner().windowText(window, buffer);
    }
    bool setWindowText(WindowHandle window, std::u16string_view text) override {
        return inner().setWindowText(window, text);
    }
    int32_t screenWidth() override { return inner().screenWidth(); }
    void endDialog(WindowHandle dialog, intptr_t result) override {
        inner().endDialog(dialog, result);
    }

  private:
    // The host reads the item's height from the record it passed with the query.
    void answered(uint32_t message, uintptr_t wParam, intptr_t result) {
        s_.trace.record("answer").number("msg", message).number("result", result);
        if (message == today::QueryRefreshCache && result == 1 && wParam != 0) {
            const auto* record = reinterpret_cast<const TodayListItem*>(wParam);
            s_.trace.record("height").number("value", static_cast<int32_t>(record->cyp));
        }
    }

    Shared& s_;
};

class TracingDrawing : public DrawingService {
  public:
    explicit TracingDrawing(Shared& shared) : s_(shared) {}

    DrawingService& inner() { return s_.inner.drawing(); }

    DeviceContext beginPaint(WindowHandle window) override {
        if (!s_.trace.active()) {
            return inner().beginPaint(window);
        }
        s_.beginning.emplace();
        const DeviceContext context = inner().beginPaint(window);
        const OpList early = std::move(*s_.beginning);
        s_.beginning.reset();
        OpenPaint& paint = s_.paints[handleValue(context)];
        paint = OpenPaint{};
        paint.line.text = std::move(s_.spareLine);
        paint.line.text.clear();
        auto fields = s_.trace.begin("paint", paint.line.text);
        if (!s_.itemWindows.contains(handleValue(window))) {
            fields.text("window", "dialog");
        }
        fields.rect("clip", inner().paintArea(context));
        paint.line.text += ",\"ops\":[";
        paint.line.text += early.text;
        paint.line.any = early.any;
        return context;
    }
    void endPaint(WindowHandle window, DeviceContext context) override {
        if (const auto found = s_.paints.find(handleValue(context)); found != s_.paints.end()) {
            found->second.line.text += "]}";
            s_.trace.write("paint", found->second.line.text);
            s_.spareLine = std::move(found->second.line.text);
            s_.paints.erase(found);
        }
        inner().endPaint(window, context);
    }
    Rect paintArea(DeviceContext context) override { return inner().paintArea(context); }
    FontDescription systemFont() override { return inner().systemFont(); }
    FontHandle createFont(const FontDescription& description) override {
        const FontHandle font = inner().createFont(description);
        s_.fonts[handleValue(font)] = FontSize{description.height, description.weight};
        return font;
    }
    FontHandle selectFont(DeviceContext context, FontHandle font) override {
        if (const auto found = s_.paints.find(handleValue(context)); found != s_.paints.end()) {
            found->second.font = font;
        }
        return inner().selectFont(context, font);
    }
    void deleteFont(FontHandle font) override {
        s_.fonts.erase(handleValue(font));
        inner().deleteFont(font);
    }
    BrushHandle createSolidBrush(Colour colour) override {
        const BrushHandle brush = inner().createSolidBrush(colour);
        s_.brushes[handleValue(brush)] = colour;
        return brush;
    }
    void deleteBrush(BrushHandle brush) override {
        s_.brushes.erase(handleValue(brush));
        inner().deleteBrush(brush);
    }
    void fillRect(DeviceContext context, const Rect& rect, BrushHandle brush) override {
        if (OpList* ops = s_.opsOf(context)) {
            Fields op(ops->next());
            op.text("op", "fill").rect("rect", rect);
            if (const auto found = s_.brushes.find(handleValue(brush)); found != s_.brushes.end()) {
                op.colour("color", found->second);
            }
            op.close();
        }
        inner().fillRect(context, rect, brush);
    }
    void setTextColour(DeviceContext context, Colour colour) override {
        if (const auto found = s_.paints.find(handleValue(context)); found != s_.paints.end()) {
            found->second.text = colour;
        }
        inner().setTextColour(context, colour);
    }
    void setBackgroundColour(DeviceContext context, Colour colour) override {
        inner().setBackgroundColour(context, colour);
    }
    void setTransparentBackground(DeviceContext context) override {
        inner().setTransparentBackground(context);
    }
    void drawText(DeviceContext context, std::u16string_view text, const Rect& rect,
                  uint32_t format) override {
        const auto found = s_.paints.find(handleValue(context));
        if (found != s_.paints.end()) {
            const FontSize font = fontOf(found->second.font);
            Fields(found->second.line.next())
                .text("op", "text")
                .text("text", text)
                .rect("rect", rect)
                .number("weight", font.weight)
                .number("size", std::max(1, std::abs(font.height)))
                .colour("color", found->second.text)
                .text("format", (format & draw::TextCenter) != 0 ? "center" : "left")
                .close();
        }
        inner().drawText(context, text, rect, format);
    }
    TextExtent textExtent(DeviceContext context, std::u16string_view text) override {
        return inner().textExtent(context, text);
    }
    void transparentImage(DeviceContext context, const Rect& destination, ImageHandle image,
                          Colour key) override {
        if (OpList* ops = s_.opsOf(context)) {
            Fields op(ops->next());
            op.text("op", "image");
            if (const auto found = s_.imageSources.find(handleValue(image));
                found != s_.imageSources.end()) {
                op.text("source", found->second);
            }
            op.number("x", destination.left)
                .number("y", destination.top)
                .number("w", destination.right - destination.left)
                .number("h", destination.bottom - destination.top)
                .close();
        }
        inner().transparentImage(context, destination, image, key);
    }
    ScreenDensity screenDensity() override { return inner().screenDensity(); }

  private:
    // A font the item did not make is the one a paint starts with: the system font.
    FontSize fontOf(FontHandle font) {
        if (const auto found = s_.fonts.find(handleValue(font)); found != s_.fonts.end()) {
            return found->second;
        }
        const FontDescription system = inner().systemFont();
        return FontSize{system.height, system.weight};
    }

    Shared& s_;
};

class TracingImages : public ImageService {
  public:
    explicit TracingImages(Shared& shared) : s_(shared) {}

    ImageService& inner() { return s_.inner.images(); }

    ImageHandle loadFile(std::u16string_view path) override {
        const ImageHandle image = inner().loadFile(path);
        if (image != ImageHandle::None && s_.trace.active()) {
            s_.imageSources[handleValue(image)] = "file:" + toUtf8(path);
        }
        return image;
    }
    ImageHandle loadResource(InstanceHandle module, int32_t id) override {
        const ImageHandle image = inner().loadResource(module, id);
        if (image != ImageHandle::None && s_.trace.active()) {
            s_.imageSources[handleValue(image)] = "res:" + std::to_string(id);
        }
        return image;
    }
    ImageSize size(ImageHandle image) override { return inner().size(image); }
    void release(ImageHandle image) override {
        s_.imageSources.erase(handleValue(image));
        inner().release(image);
    }

  private:
    Shared& s_;
};

// A save's steps, each failure as the item sees it; a replaced file is a file written.
class TracingFiles : public FileService {
  public:
    explicit TracingFiles(Shared& shared) : s_(shared) {}

    FileService& inner() { return s_.inner.files(); }

    OpenResult openMapped(std::u16string_view path, MappedFile& file) override {
        return inner().openMapped(path, file);
    }
    void closeMapped(MappedFile& file) override { inner().closeMapped(file); }
    FileHandle createNew(std::u16string_view path) override {
        const FileHandle file = inner().createNew(path);
        if (file == FileHandle::None) {
            failed("create", path);
        } else {
            creating_[handleValue(file)] = std::u16string(path);
        }
        return file;
    }
    bool write(FileHandle file, std::span<const uint8_t> bytes) override {
        return checked("write", file, inner().write(file, bytes));
    }
    bool flush(FileHandle file) override { return checked("flush", file, inner().flush(file)); }
    bool close(FileHandle file) override {
        const bool closed = checked("close", file, inner().close(file));
        creating_.erase(handleValue(file));
        return closed;
    }
    bool replace(std::u16string_view from, std::u16string_view to) override {
        const bool replaced = inner().replace(from, to);
        if (replaced) {
            s_.trace.record("file-write").text("path", to);
        } else {
            failed("replace", to);
        }
        return replaced;
    }
    bool flushFolder(std::u16string_view folder) override {
        const bool flushed = inner().flushFolder(folder);
        if (!flushed) {
            failed("flush-folder", folder);
        }
        return flushed;
    }
    bool remove(std::u16string_view path) override { return inner().remove(path); }
    bool createFolder(std::u16string_view path) override { return inner().createFolder(path); }
    void findFiles(std::u16string_view wildcard,
                   const std::function<void(std::u16string_view name)>& visit) override {
        inner().findFiles(wildcard, visit);
    }
    std::u16string decodeText(std::span<const uint8_t> bytes) override {
        return inner().decodeText(bytes);
    }
    std::vector<uint8_t> encodeText(std::u16string_view text) override {
        return inner().encodeText(text);
    }

  private:
    void failed(std::string_view step, std::u16string_view path) {
        s_.trace.record("file-failed").text("step", step).text("path", path);
    }
    bool checked(std::string_view step, FileHandle file, bool done) {
        if (!done) {
            const auto found = creating_.find(handleValue(file));
            failed(step, found != creating_.end() ? std::u16string_view(found->second) : u"");
        }
        return done;
    }

    Shared& s_;
    std::map<uintptr_t, std::u16string> creating_;
};

class TracingRegistry : public RegistryService {
  public:
    explicit TracingRegistry(Shared& shared) : s_(shared) {}

    RegistryService& inner() { return s_.inner.registry(); }

    RegistryKey openKey(RegistryRoot root, std::u16string_view path) override {
        const RegistryKey key = inner().openKey(root, path);
        if (key != RegistryKey::None) {
            opened_[handleValue(key)] = std::string(rootName(root)) + toUtf8(path);
        }
        return key;
    }
    void closeKey(RegistryKey key) override {
        opened_.erase(handleValue(key));
        inner().closeKey(key);
    }
    std::optional<uint32_t> subkeyCount(RegistryKey key) override {
        return inner().subkeyCount(key);
    }
    std::optional<std::u16string> subkeyName(RegistryKey key, uint32_t index) override {
        return inner().subkeyName(key, index);
    }
    std::optional<std::vector<uint8_t>> queryValue(RegistryKey key,
                                                   std::u16string_view name) override {
        return inner().queryValue(key, name);
    }
    bool setDword(RegistryKey key, std::u16string_view name, uint32_t value) override {
        const bool set = inner().setDword(key, name, value);
        const auto found = opened_.find(handleValue(key));
        auto event = s_.trace.record(set ? "registry-set" : "registry-failed");
        event.text("key", found != opened_.end() ? std::string_view(found->second) : "")
            .text("name", name)
            .number("dword", value);
        return set;
    }

  private:
    Shared& s_;
    std::map<uintptr_t, std::string> opened_;
};

class TracingProcesses : public ProcessService {
  public:
    explicit TracingProcesses(Shared& shared) : s_(shared) {}

    bool createProcess(std::u16string_view program, std::u16string_view commandLine,
                       uint32_t creationFlags) override {
        const bool started =
            s_.inner.processes().createProcess(program, commandLine, creationFlags);
        s_.trace.record("launch")
            .text("program", program)
            .text("cmdline", commandLine)
            .number("flags", creationFlags)
            .flag("started", started);
        return started;
    }
    std::u16string moduleFileName(InstanceHandle module) override {
        return s_.inner.processes().moduleFileName(module);
    }

  private:
    Shared& s_;
};

} // namespace

struct TracingPlatform::Services {
    Services(Platform& inner, Trace& trace)
        : shared(inner, trace), windows(shared), drawing(shared), images(shared), files(shared),
          registry(shared), processes(shared) {}

    Shared shared;
    TracingWindows windows;
    TracingDrawing drawing;
    TracingImages images;
    TracingFiles files;
    TracingRegistry registry;
    TracingProcesses processes;
};

TracingPlatform::TracingPlatform(Platform& inner, Trace& trace)
    : services_(std::make_unique<Services>(inner, trace)) {}

TracingPlatform::~TracingPlatform() = default;

WindowService& TracingPlatform::windows() {
    return services_->windows;
}
DrawingService& TracingPlatform::drawing() {
    return services_->drawing;
}
ImageService& TracingPlatform::images() {
    return services_->images;
}
FileService& TracingPlatform::files() {
    return services_->files;
}
RegistryService& TracingPlatform::registry() {
    return services_->registry;
}
ProcessService& TracingPlatform::processes() {
    return services_->processes;
}
// What the item reads and never changes goes to the inner platform untouched.
LocaleService& TracingPlatform::locale() {
    return services_->shared.inner.locale();
}
TelephonyService& TracingPlatform::telephony() {
    return services_->shared.inner.telephony();
}
ShellService& TracingPlatform::shell() {
    return services_->shared.inner.shell();
}

} // namespace kavri::trace
