// What the tracing wrappers of the platform's services share, and the wrappers that live in
// files of their own.
#pragma once

#include "platform/platform.h"
#include "trace/trace.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace kavri::trace {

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

// The wrappers that write the most, each in its own file.
std::unique_ptr<DrawingService> tracingDrawing(Shared& shared);
std::unique_ptr<FileService> tracingFiles(Shared& shared);
std::unique_ptr<RegistryService> tracingRegistry(Shared& shared);

} // namespace kavri::trace
