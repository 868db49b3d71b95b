// What the tracing wrappers of the platform's services share, and the wrappers that live in
// files of their own.
#pragma once

#include "common/handle_table.h"
#include "platform/platform.h"
#include "trace/trace.h"
#include "trace/tracing_platform.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace kavri::trace {

struct FontSize {
    int32_t height = 0;
    int32_t weight = 0;
};

// Where a picture came from: a resource of the item's module, written "res:ID" from its id, or
// a file, kept written out.
struct ImageSource {
    std::optional<int32_t> resource;
    std::string file; // "file:PATH"
};

// Draw operations as JSON objects one after another, written in place.
struct OpList {
    LineText text;
    bool any = false;

    // The text to write the next operation into, its separator written.
    LineText& next() {
        if (any) {
            text.push_back(',');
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
    HandleTable<FontSize> fonts;
    HandleTable<Colour> brushes;
    HandleTable<ImageSource> imageSources;
    HandleTable<OpenPaint> paints;
    // Operations asked while a paint begins (the background erase), before its handle is known.
    OpList beginning;
    bool beginningOpen = false;

    // Where an operation on `context` goes; null outside a paint.
    OpList* opsOf(DeviceContext context) {
        if (OpenPaint* paint = paints.find(handleValue(context))) {
            return &paint->line;
        }
        return beginningOpen ? &beginning : nullptr;
    }
};

// The wrappers that write the most, each in its own file.
std::unique_ptr<DrawingService> tracingDrawing(Shared& shared);
std::unique_ptr<FileService> tracingFiles(Shared& shared);
std::unique_ptr<RegistryService> tracingRegistry(Shared& shared);

} // namespace kavri::trace
