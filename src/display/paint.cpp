#include "display/paint.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/icon_bar.h"
#include "display/layout.h"
#include "item/today_contract.h"
#include "phone/line_monitor.h"

#include <array>
#include <cstring>
#include <functional>
#include <span>

namespace kavri {

namespace {

using WorkText = FixedText<260>;

constexpr int32_t defaultFontPixels = 12;

// Everything one paint needs, opened at its start and released at its end.
struct PaintRun {
    Platform& platform;
    ItemState& state;
    DeviceContext context = DeviceContext::None;
    Rect client{};
    Rect text{};
    int32_t screenWidth = 0;
    int32_t s = 1;
    FontDescription baseFont{};
    FontHandle previousFont = FontHandle::None;
    FontHandle normalFont = FontHandle::None;
    FontHandle secondFont = FontHandle::None;

    bool settingsIconShown() const { return static_cast<uint32_t>(state.settingsColumnWidth) > 2; }
    FontHandle makeFont(int32_t weight) {
        FontDescription description = baseFont;
        description.weight = weight;
        return platform.drawing().createFont(description);
    }
    void drawAt(std::u16string_view content, int32_t left, int32_t top) {
        const Rect rect{left, top, client.right, client.bottom};
        platform.drawing().drawText(context, WorkText(content).view(), rect, draw::TextLeft);
    }
    void releaseSecondFont() {
        if (secondFont != FontHandle::None) {
            platform.drawing().selectFont(context, normalFont);
            platform.drawing().deleteFont(secondFont);
            secondFont = FontHandle::None;
        }
    }
};

Colour todayColour(PaintRun& run, uintptr_t index) {
    const WindowHandle host = run.platform.windows().parent(run.state.itemWindow);
    return static_cast<Colour>(run.platform.windows().sendMessage(host, today::GetColor, index, 0));
}

int32_t uiFontPixels(Platform& platform) {
    int32_t pixels = defaultFontPixels;
    std::array<uint8_t, sizeof(int32_t)> buffer{};
    std::memcpy(buffer.data(), &pixels, sizeof pixels);
    getUiMetric(platform, 2, buffer, nullptr);
    std::memcpy(&pixels, buffer.data(), sizeof pixels);
    return pixels;
}

WorkText modeName(PaintRun& run) {
    ConfigDocument mode(run.platform.files());
    mode.load(dataPath(run.state, modeDocumentPath({}, run.state.currentMode)));
    WorkText name;
    mode.getValue(u"Mode Name", name, 0);
    return name;
}

struct SignalLabels {
    WorkText noOperator;
    WorkText signal;
    WorkText noSignal;
};

SignalLabels signalLabels(PaintRun& run) {
    ConfigDocument language(run.platform.files());
    language.load(dataPath(run.state, paths::languageDocument));
    SignalLabels labels;
    language.getValue(u"No Operator", labels.noOperator, 1);
    language.getValue(u"Signal", labels.signal, 1);
    language.getValue(u"No signal", labels.noSignal, 1);
    return labels;
}

// Text length plus one, as the platform's formatter reports the buffer it needs.
struct FormattedText {
    WorkText text;
    int32_t characters = 0;
};

FormattedText formatted(const std::function<size_t(std::span<char16_t>)>& format) {
    std::array<char16_t, 260> buffer{};
    const size_t written = format(buffer);
    FormattedText result;
    result.text.assign(std::u16string_view(buffer.data(), written > 0 ? written - 1 : 0));
    result.characters = static_cast<int32_t>(format({}));
    return result;
}

FormattedText formattedTime(PaintRun& run) {
    return formatted([&run](std::span<char16_t> buffer) {
        return run.platform.locale().formatTime(run.state.clock, true, buffer);
    });
}

FormattedText formattedDate(PaintRun& run, DateForm form) {
    return formatted([&run, form](std::span<char16_t> buffer) {
        return run.platform.locale().formatDate(run.state.clock, form, buffer);
    });
}

void fillHighlight(PaintRun& run, int32_t fullHeight) {
    if (run.state.selected != 1) {
        return;
    }
    run.platform.drawing().setTextColour(run.context,
                                         todayColour(run, today::ColorHighlightedText));
    const BrushHandle brush =
        run.platform.drawing().createSolidBrush(todayColour(run, today::ColorHighlight));
    const Rect rect = run.settingsIconShown()
                          ? Rect{0, 0, 20 * run.s, run.state.iconBar->cellsLeft * run.s}
                          : Rect{0, 0, saturate(int64_t{run.screenWidth} * run.s),
                                 saturate(int64_t{fullHeight} * run.s)};
    run.platform.drawing().fillRect(run.context, rect, brush);
    run.platform.drawing().deleteBrush(brush);
}

void drawSettingsColumn(PaintRun& run, int32_t top) {
    if (run.settingsIconShown()) {
        run.state.iconBar->draw(run.context, run.state.moduleHandle, 0, 0, top,
                                run.state.rightMargin);
    }
}

void drawSettingsColumnInTextBox(PaintRun& run) {
    if (run.settingsIconShown()) {
        run.state.iconBar->iconWidth = 20 * run.s;
        run.state.iconBar->iconHeight = 20 * run.s;
        drawSettingsColumn(run, 0);
    }
}

int32_t rightAligned(PaintRun& run, int64_t characters) {
    return rightAlignedLeft(run.screenWidth, characters, run.state.rightMargin, run.s);
}

void paintOneLine(PaintRun& run) {
    ItemState& state = run.state;
    fillHighlight(run, 20);
    run.drawAt(modeName(run).view(), run.text.left, run.text.top);
    const int32_t lineTop = run.text.top;
    if (state.showSignal == 1) {
        state.signalLevel = signalPercent(state.signalLevel);
        const std::u16string percent = decimalText(state.signalLevel) + u"%";
        const std::u16string signal =
            state.showDate == 1 ? percent
                                : std::u16string(state.operatorName.view()) + u"  " + percent;
        run.drawAt(signal, run.screenWidth / 2 - 30 * run.s, lineTop);
    }
    if (state.showDate == 1) {
        const auto time = formattedTime(run);
        const auto date = formattedDate(run, DateForm::Short);
        const int64_t both = int64_t{time.characters} + date.characters;
        run.drawAt(date.text.view(),
                   saturate(int64_t{run.screenWidth} - (6 * both + state.rightMargin + 5) * run.s),
                   lineTop);
        run.drawAt(time.text.view(), rightAligned(run, time.characters), lineTop);
    }
    drawSettingsColumnInTextBox(run);
}

void paintDateLine(PaintRun& run, int32_t x0) {
    const auto time = formattedTime(run);
    auto date = formattedDate(run, DateForm::Long);
    const int64_t needed =
        (6 * (int64_t{date.characters} + time.characters) + run.state.rightMargin) * run.s + x0;
    if (needed >= run.screenWidth) {
        date = formattedDate(run, DateForm::Short);
    }
    run.drawAt(date.text.view(), run.text.left, run.text.top);
    run.releaseSecondFont();
    run.drawAt(time.text.view(), rightAligned(run, time.characters), run.text.top);
    run.text.top += 16 * run.s;
}

void paintSignalLine(PaintRun& run) {
    ItemState& state = run.state;
    state.signalLevel = signalPercent(state.signalLevel);
    const auto labels = signalLabels(run);
    const bool known = state.signalLevel != 0;
    run.drawAt(known ? state.operatorName.view() : labels.noOperator.view(), run.text.left,
               run.text.top);
    run.releaseSecondFont();
    WorkText right;
    if (known) {
        right.assign(std::u16string(labels.signal.view()) + u" : " +
                     decimalText(state.signalLevel) + u"%");
    } else {
        right.assign(labels.noSignal.view());
    }
    run.drawAt(right.view(), rightAligned(run, static_cast<int64_t>(right.size())), run.text.top);
}

void paintModeText(PaintRun& run) {
    WorkText line(run.state.modeLabel.view());
    line.append(u" : ");
    line.append(modeName(run).view());
    run.drawAt(line.view(), textColumnEdge(run.state), modeTextTop(run.state));
    drawSettingsColumnInTextBox(run);
}

void paintIconRow(PaintRun& run) {
    ItemState& state = run.state;
    IconBar& bar = *state.iconBar;
    const int32_t rowTop = iconRowTop(state);
    const int32_t iconWidth = bar.measure(state.moduleHandle, 0);
    const auto cells =
        cellGeometry(run.screenWidth, bar.cellsLeft, state.rightMargin, run.s, state.modeCount);
    if (!cells || cells->width < iconWidth) {
        run.platform.drawing().drawText(run.context, state.tooManyModesText.view(), run.client,
                                        draw::TextCenter | draw::TextVCenter |
                                            draw::TextSingleLine);
    } else {
        for (int32_t mode = 1; mode <= state.modeCount; ++mode) {
            bar.draw(run.context, state.moduleHandle, mode, mode == state.currentMode ? 1 : 0,
                     rowTop, state.rightMargin);
        }
    }
    drawSettingsColumn(run, -1);
}

void paintTwoLines(PaintRun& run) {
    ItemState& state = run.state;
    run.secondFont = run.makeFont(state.showDate == 1 ? draw::WeightBold : draw::WeightNormal);
    run.platform.drawing().selectFont(run.context, run.secondFont);
    const int32_t x0 = run.text.left;
    fillHighlight(run, state.itemHeight);
    if (state.showDate == 1) {
        paintDateLine(run, x0);
    }
    run.text.left = x0;
    if (state.showSignal == 1) {
        paintSignalLine(run);
    }
    if (state.textMode == 1) {
        paintModeText(run);
    } else {
        paintIconRow(run);
    }
}

} // namespace

int32_t signalPercent(int32_t rawLevel) {
    return static_cast<int32_t>(static_cast<uint32_t>(rawLevel) / 655u);
}

int32_t paintItem(Platform& platform, ItemState& state) {
    PaintRun run{platform, state};
    run.client = platform.windows().clientRect(state.itemWindow);
    run.text = run.client;
    run.context = platform.drawing().beginPaint(state.itemWindow);
    run.screenWidth = platform.windows().screenWidth();
    run.s = state.scale;

    run.baseFont = platform.drawing().systemFont();
    run.baseFont.height = -uiFontPixels(platform);
    run.normalFont = run.makeFont(draw::WeightNormal);
    run.previousFont = platform.drawing().selectFont(run.context, run.normalFont);
    platform.drawing().setTransparentBackground(run.context);

    run.text.left = state.settingsColumnWidth * run.s;
    run.text.top = 2 * run.s;
    platform.drawing().setTextColour(run.context, todayColour(run, today::ColorText));
    state.lineMonitor->readOperatorName(state.operatorName);
    state.signalLevel = saturate(state.lineMonitor->readSignalLevel());
    state.clock = platform.locale().localTime();

    if (state.oneLine == 1) {
        paintOneLine(run);
    } else {
        paintTwoLines(run);
    }

    platform.drawing().selectFont(run.context, run.previousFont);
    if (run.secondFont != FontHandle::None) {
        platform.drawing().deleteFont(run.secondFont);
    }
    platform.drawing().deleteFont(run.normalFont);
    platform.drawing().endPaint(state.itemWindow, run.context);
    return 0;
}

} // namespace kavri
