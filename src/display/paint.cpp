#include "display/paint.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/geometry.h"
#include "display/icon_bar.h"
#include "display/layout.h"
#include "display/line_texts.h"
#include "display/paint_run.h"
#include "display/ui_metric.h"
#include "item/today_contract.h"
#include "phone/line_monitor.h"

#include <array>
#include <cstring>
#include <span>

namespace kavri {

namespace painting {

namespace {

constexpr int32_t defaultFontPixels = 12;

Colour todayColour(PaintRun& run, uintptr_t index) {
    const WindowHandle host = run.platform.windows().parent(run.state.itemWindow);
    return static_cast<Colour>(run.platform.windows().sendMessage(host, today::GetColor, index, 0));
}

int32_t uiFontPixels(Platform& platform) {
    int32_t pixels = defaultFontPixels;
    std::array<uint8_t, sizeof(int32_t)> buffer{};
    std::memcpy(buffer.data(), &pixels, sizeof pixels);
    getUiMetric(platform, ui_metric::fontPixels, buffer, nullptr);
    std::memcpy(&pixels, buffer.data(), sizeof pixels);
    return pixels;
}

PaintText modeName(PaintRun& run) {
    ConfigDocument mode(run.platform.files());
    DataPathText path = dataPathText(run.state, paths::modeDocumentPrefix);
    if (!path.empty()) {
        appendDecimal(path, run.state.currentMode);
        path.append(u".txt");
    }
    mode.load(path.view());
    PaintText name;
    mode.getValue(u"Mode Name", name, 0);
    return name;
}

struct SignalLabels {
    PaintText noOperator;
    PaintText signal;
    PaintText noSignal;
};

SignalLabels signalLabels(PaintRun& run) {
    ConfigDocument language(run.platform.files());
    language.load(dataPathText(run.state, paths::languageDocument).view());
    SignalLabels labels;
    language.getValue(u"No Operator", labels.noOperator, 1);
    language.getValue(u"Signal", labels.signal, 1);
    language.getValue(u"No signal", labels.noSignal, 1);
    return labels;
}

// The platform formats a time from the clock's time fields and a date from its date fields, so
// a paint formats each part it shows once, however many statuses share it. Each part is shown
// for two statuses at most, the fresh and the shown, so the list never fills; were it full, its
// last text would be formatted again.
template <typename Format>
const ClockText& formatted(PaintRun& run, ClockPart part, const LocalTime& fields,
                           const Format& format) {
    for (const ClockText& known : run.clockTexts) {
        if (known.part == part && known.fields == fields) {
            return known;
        }
    }
    if (run.clockTexts.size() < run.clockTexts.capacity()) {
        run.clockTexts.push_back(ClockText{});
    }
    std::array<char16_t, 260> buffer;
    const size_t written = format(fields, buffer);
    ClockText& result = run.clockTexts.back();
    result.part = part;
    result.fields = fields;
    result.text.assign(std::u16string_view(buffer.data(), written > 0 ? written - 1 : 0));
    // A text that fitted counts what the size query would report; only a longer one asks.
    result.characters = static_cast<int32_t>(written > 0 ? written : format(fields, {}));
    return result;
}

const ClockText& formattedTime(PaintRun& run, const LocalTime& clock) {
    const LocalTime fields{0, 0, 0, 0, clock.hour, clock.minute, clock.second, clock.milliseconds};
    return formatted(run, ClockPart::Time, fields,
                     [&run](const LocalTime& time, std::span<char16_t> buffer) {
                         return run.platform.locale().formatTime(time, true, buffer);
                     });
}

const ClockText& formattedDate(PaintRun& run, const LocalTime& clock, DateForm form) {
    const LocalTime fields{clock.year, clock.month, clock.dayOfWeek, clock.day, 0, 0, 0, 0};
    return formatted(run, form == DateForm::Long ? ClockPart::LongDate : ClockPart::ShortDate,
                     fields, [&run, form](const LocalTime& date, std::span<char16_t> buffer) {
                         return run.platform.locale().formatDate(date, form, buffer);
                     });
}

// With the settings icon only its corner is highlighted, and no text stands on it: the texts keep
// the text colour. Without it the whole item is highlighted and so are the texts.
void fillHighlight(PaintRun& run) {
    if (run.state.selected != 1) {
        return;
    }
    if (!settingsIconShown(run.state)) {
        run.platform.drawing().setTextColour(run.context,
                                             todayColour(run, today::ColorHighlightedText));
    }
    const Rect rect = highlightRect(run.state, run.screenWidth);
    if (!run.reaches(rect)) {
        return;
    }
    const BrushHandle brush =
        run.platform.drawing().createSolidBrush(todayColour(run, today::ColorHighlight));
    run.platform.drawing().fillRect(run.context, rect, brush);
    run.platform.drawing().deleteBrush(brush);
}

void drawSettingsColumn(PaintRun& run, int32_t top) {
    if (settingsIconShown(run.state)) {
        run.state.iconBar->draw(run.context, run.area, run.state.moduleHandle, 0, 0, top,
                                run.state.rightMargin);
    }
}

void drawSettingsColumnInTextBox(PaintRun& run) {
    if (settingsIconShown(run.state)) {
        run.state.iconBar->iconWidth = 20 * run.s;
        run.state.iconBar->iconHeight = 20 * run.s;
        drawSettingsColumn(run, 0);
    }
}

int32_t rightAligned(PaintRun& run, int64_t characters) {
    return rightAlignedLeft(run.screenWidth, characters, run.state.rightMargin, run.s);
}

void appendPercent(PaintText& text, int32_t level) {
    appendDecimal(text, level);
    text.append(u"%");
}

void paintOneLine(PaintRun& run) {
    ItemState& state = run.state;
    fillHighlight(run);
    // The mode name keeps to the mode-name area, up to the signal's place; a paint that redraws
    // none of it reads no mode document, and the texts right of it do not depend on it.
    const PaintText name =
        run.reachesText(run.text.left, run.text.top, oneLineSignalLeft(run.screenWidth, run.s))
            ? modeName(run)
            : PaintText();
    drawLine(
        run,
        [&run, &state, &name](const PhoneStatus& status) {
            const ClockText& time = formattedTime(run, status.clock);
            const ClockText& date = formattedDate(run, status.clock, DateForm::Short);
            const auto lefts =
                oneLineLefts(state, run.screenWidth, time.characters, date.characters);
            Line line;
            // The mode name keeps to the mode-name area (up to the signal's place), which is what
            // a pick repaints.
            line.push_back(nameText(name.view(), run.text.left, run.normalFont, nullptr));
            line.back().limit = lefts.signal;
            if (state.showSignal == 1) {
                PaintText signal;
                if (state.showDate != 1) {
                    signal.assign(status.operatorName);
                    signal.append(u"  ");
                }
                appendPercent(signal, status.percent);
                line.push_back(signalText(signal, lefts.signal, run.normalFont, &run.signalWhole));
            }
            if (state.showDate == 1) {
                line.push_back(
                    statusText({date.text.view()}, lefts.date, run.normalFont, &run.dateWhole));
                line.push_back(
                    statusText({time.text.view()}, lefts.time, run.normalFont, &run.timeWhole));
            }
            return line;
        },
        run.text.top);
    drawSettingsColumnInTextBox(run);
}

// The long date gives way to the short one when the estimate says it is too long, or when it does
// not fit before the time; the short one gives way when it does not fit either.
void paintDateLine(PaintRun& run, int32_t x0) {
    drawLine(
        run,
        [&run](const PhoneStatus& status) {
            const ClockText& time = formattedTime(run, status.clock);
            // The date waits for its place: a paint of the time alone formats no date.
            return Line{deferredText(run.text.left, &run.dateWhole),
                        statusText({time.text.view()}, rightAligned(run, time.characters),
                                   run.normalFont, &run.timeWhole)};
        },
        [&run, x0](const PhoneStatus& status, LineText& date) {
            const ClockText& time = formattedTime(run, status.clock);
            const ClockText& longDate = formattedDate(run, status.clock, DateForm::Long);
            const ClockText& shortDate = formattedDate(run, status.clock, DateForm::Short);
            date.font = run.second();
            date.forms =
                longDateFits(run.state, run.screenWidth, x0, longDate.characters, time.characters)
                    ? TextForms{longDate.text.view(), shortDate.text.view()}
                    : TextForms{shortDate.text.view()};
        },
        run.text.top);
    run.releaseSecondFont();
    run.text.top += textLineHeight(run.s);
}

void paintSignalLine(PaintRun& run) {
    const auto labels = signalLabels(run);
    // With the date the operator's name takes the normal font, the date line's being bold.
    const FontHandle leftFont = run.state.showDate == 1 ? run.normalFont : run.second();
    drawLine(
        run,
        [&run, &labels, leftFont](const PhoneStatus& status) {
            const bool known = status.percent != 0;
            PaintText right;
            if (known) {
                right.assign(labels.signal.view());
                right.append(u" : ");
                appendPercent(right, status.percent);
            } else {
                right.assign(labels.noSignal.view());
            }
            return Line{nameText(known ? status.operatorName : labels.noOperator.view(),
                                 run.text.left, leftFont, &run.signalWhole),
                        signalText(right, rightAligned(run, static_cast<int64_t>(right.size())),
                                   run.normalFont, &run.signalWhole)};
        },
        run.text.top);
    run.releaseSecondFont();
}

// A paint that redraws none of the mode line reads no mode document.
void paintModeText(PaintRun& run) {
    const int32_t left = textColumnEdge(run.state);
    const int32_t top = modeTextTop(run.state);
    if (run.reachesText(left, top, run.client.right)) {
        PaintText line(run.state.modeLabel.view());
        line.append(u" : ");
        line.append(modeName(run).view());
        run.drawAt(line.view(), left, top);
    }
    drawSettingsColumnInTextBox(run);
}

// The text stands in the icon row's place: a paint that ends above the row does not measure it.
void drawTooManyModesText(PaintRun& run) {
    const ItemState& state = run.state;
    if (run.area.bottom <= iconRowTop(state)) {
        return;
    }
    const int64_t width =
        run.platform.drawing().textExtent(run.context, state.tooManyModesText.view()).width;
    const Rect rect = tooManyModesArea(state, run.client, width);
    if (run.reaches(rect)) {
        run.platform.drawing().drawText(run.context, state.tooManyModesText.view(), rect,
                                        draw::TextCenter | draw::TextVCenter |
                                            draw::TextSingleLine);
    }
}

void paintIconRow(PaintRun& run) {
    ItemState& state = run.state;
    IconBar& bar = *state.iconBar;
    const int32_t iconWidth = bar.measure(IconSide::Width);
    if (!iconRowCells(state, run.screenWidth, iconWidth)) {
        drawTooManyModesText(run);
    } else {
        const int32_t rowTop = iconRowTop(state);
        for (int32_t mode = 1; mode <= state.modeCount; ++mode) {
            bar.draw(run.context, run.area, state.moduleHandle, mode,
                     mode == state.currentMode ? 1 : 0, rowTop, state.rightMargin);
        }
    }
    drawSettingsColumn(run, -1);
}

void paintTwoLines(PaintRun& run) {
    ItemState& state = run.state;
    run.secondWeight = state.showDate == 1 ? draw::WeightBold : draw::WeightNormal;
    const int32_t x0 = run.text.left;
    fillHighlight(run);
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

// The status timer compares the phone with what the screen shows, so a paint records only the
// status whose texts it drew whole: a paint of the mode area alone leaves yesterday's date, the
// old operator and level recorded, and the next tick repaints them.
void recordShown(PaintRun& run) {
    ItemState& state = run.state;
    if (run.signalWhole) {
        state.operatorName.assign(run.fresh.operatorName);
        // Where the signal is hidden the raw level stands.
        state.signalLevel = state.showSignal == 1 ? run.fresh.percent : run.rawLevel;
    }
    if (run.dateWhole) {
        state.clock.year = run.fresh.clock.year;
        state.clock.month = run.fresh.clock.month;
        state.clock.dayOfWeek = run.fresh.clock.dayOfWeek;
        state.clock.day = run.fresh.clock.day;
    }
    if (run.timeWhole) {
        state.clock.hour = run.fresh.clock.hour;
        state.clock.minute = run.fresh.clock.minute;
        state.clock.second = run.fresh.clock.second;
        state.clock.milliseconds = run.fresh.clock.milliseconds;
    }
}

} // namespace

} // namespace painting

int32_t signalPercent(int32_t rawLevel) {
    return static_cast<int32_t>(static_cast<uint32_t>(rawLevel) / 655u);
}

int32_t paintItem(Platform& platform, ItemState& state) {
    painting::PaintRun run{platform, state};
    run.client = platform.windows().clientRect(state.itemWindow);
    run.text = run.client;
    run.context = platform.drawing().beginPaint(state.itemWindow);
    // The icon folder is listed once for every picture this paint measures and draws.
    const IconBar::PaintListing iconFolder(*state.iconBar);
    run.screenWidth = platform.windows().screenWidth();
    run.s = state.scale;

    run.baseFont = platform.drawing().systemFont();
    run.baseFont.height = -painting::uiFontPixels(platform);
    run.normalFont = run.makeFont(draw::WeightNormal);
    run.previousFont = platform.drawing().selectFont(run.context, run.normalFont);
    run.selectedFont = run.normalFont;
    platform.drawing().setTransparentBackground(run.context);

    run.text.left = textColumnEdge(state);
    run.text.top = firstLineTop(run.s);
    platform.drawing().setTextColour(run.context, painting::todayColour(run, today::ColorText));
    run.area = platform.drawing().paintArea(run.context);
    run.rawLevel = saturate(state.lineMonitor->readNameAndLevel(run.freshOperatorName));
    run.fresh.operatorName = run.freshOperatorName.view();
    run.fresh.percent = signalPercent(run.rawLevel);
    run.fresh.clock = platform.locale().localTime();

    if (state.oneLine == 1) {
        painting::paintOneLine(run);
    } else {
        painting::paintTwoLines(run);
    }

    painting::recordShown(run);
    platform.drawing().selectFont(run.context, run.previousFont);
    if (run.secondFont != FontHandle::None) {
        platform.drawing().deleteFont(run.secondFont);
    }
    platform.drawing().deleteFont(run.normalFont);
    platform.drawing().endPaint(state.itemWindow, run.context);
    return 0;
}

} // namespace kavri
