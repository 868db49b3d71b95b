#include "trace/tracing_platform.h"

#include "common/utf8.h"
#include "item/today_contract.h"
#include "trace/tracing_shared.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace kavri::trace {

namespace {

// Both ends are included, so this relies on the host's messages being numbered in one run from
// ClearCache to Action.
bool answersTheHost(uint32_t message) {
    return message >= today::ClearCache && message <= today::Action;
}

class TracingWindows : public WindowService {
  public:
    explicit TracingWindows(Shared& shared) : s_(shared), inner_(shared.inner) {}

    WindowService& inner() { return inner_(); }

    bool registerClass(const WindowClass& windowClass) override {
        WindowClass traced = windowClass;
        // The wrapper holds its own copy of the item's procedure, but it also captures this
        // object, which must therefore live as long as windows of the class can receive messages.
        traced.procedure = [this, procedure =
                                      windowClass.procedure](WindowHandle window, uint32_t message,
                                                             uintptr_t wParam, intptr_t lParam) {
            // The item's procedure runs first: its result is what gets traced, and the record
            // passed with a query is filled in by then.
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
        // A failed creation leaves both sets as they were. The parent goes into hosts, which is
        // what lets sendMessage recognise a watermark request.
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
            // lParam is read as a pointer only after the message number, a non-zero value and a
            // known host have all been checked. With another kind of window the same number could
            // carry a plain integer here.
            const auto* info = reinterpret_cast<const TodayDrawWatermarkInfo*>(lParam);
            // The request names the context to draw on, so the watermark takes its place among the
            // operations of that context's paint. Outside a paint it is only forwarded.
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
        // A null rectangle stands for the whole client area, and the trace gets that area's actual
        // rectangle instead of a gap.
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
        // The inner call comes first because its outcome is part of the event.
        const bool set = inner().setTimer(window, timerId, milliseconds, std::move(procedure));
        auto event = s_.trace.record("set-timer");
        event.number("id", timerId).number("ms", milliseconds);
        // Only a failure adds the ok field; an event without it means that the timer was set.
        if (!set) {
            event.flag("ok", false);
        }
        return set;
    }
    bool killTimer(WindowHandle window, uintptr_t timerId) override {
        // Written before the call and without its outcome, unlike set-timer.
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
        // The height is traced only when the item answered 1 and a record was passed. With any
        // other answer the record is not read.
        if (message == today::QueryRefreshCache && result == 1 && wParam != 0) {
            const auto* record = reinterpret_cast<const TodayListItem*>(wParam);
            s_.trace.record("height").number("value", static_cast<int32_t>(record->cyp));
        }
    }

    Shared& s_;
    InnerService<WindowService, &Platform::windows> inner_;
};

class TracingImages : public ImageService {
  public:
    explicit TracingImages(Shared& shared) : s_(shared), inner_(shared.inner) {}

    ImageService& inner() { return inner_(); }

    ImageHandle loadFile(std::u16string_view path) override {
        const ImageHandle image = inner().loadFile(path);
        if (image != ImageHandle::None && s_.trace.active()) {
            ImageSource& source = s_.imageSources.put(handleValue(image));
            source.resource.reset();
            source.file.assign("file:");
            appendUtf8(source.file, path);
        }
        return image;
    }
    ImageHandle loadResource(InstanceHandle module, int32_t id) override {
        const ImageHandle image = inner().loadResource(module, id);
        if (image != ImageHandle::None && s_.trace.active()) {
            s_.imageSources.put(handleValue(image)).resource = id;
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
    InnerService<ImageService, &Platform::images> inner_;
};

// Traces each launch the item asks for, whether it succeeds or not; the started flag tells which.
// Asking for a module's file name is only forwarded.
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

// Holds the shared record and the wrappers that refer to it. Members are built in the order they
// are declared and destroyed in reverse, so shared must stay first: every wrapper takes a
// reference to it while being built and keeps it until its own end.
struct TracingPlatform::Services {
    Services(Platform& inner, Trace& trace)
        : shared(inner, trace), windows(shared), drawing(tracingDrawing(shared)), images(shared),
          files(tracingFiles(shared)), registry(tracingRegistry(shared)), processes(shared) {}

    Shared shared;
    TracingWindows windows;
    std::unique_ptr<DrawingService> drawing;
    TracingImages images;
    std::unique_ptr<FileService> files;
    std::unique_ptr<RegistryService> registry;
    TracingProcesses processes;
};

TracingPlatform::TracingPlatform(Platform& inner, Trace& trace)
    : services_(std::make_unique<Services>(inner, trace)), windows_(services_->windows),
      drawing_(*services_->drawing), images_(services_->images), files_(*services_->files),
      registry_(*services_->registry), processes_(services_->processes), locale_(inner),
      telephony_(inner), shell_(inner) {}

// Defined here because the unique_ptr needs the complete Services type to delete it, and the
// header only declares that type.
TracingPlatform::~TracingPlatform() = default;

} // namespace kavri::trace
