#include "picture.h"

#include <array>

namespace icongen {

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb grey{128, 128, 128};

constexpr std::array styles{
    Style{"frame", std::nullopt, grey, transparentKey},
    Style{"light-tile", white, black, white},
    Style{"dark-tile", black, white, black},
};

std::optional<Rgb> colourOf(Paint paint, const Style& style) {
    switch (paint) {
    case Paint::Ink:
        return style.ink;
    case Paint::Paper:
        return style.paper;
    case Paint::None:
        break;
    }
    return std::nullopt;
}

// A one-unit black rounded border along the picture's edge around the tile, or around the key
// colour when the style has no tile. Two nested fills give it the same width on every side.
void drawBorder(Canvas& canvas, const Style& style, int units, int scale) {
    const double radius = units / 8.0;
    fillContours(canvas, {roundedRectContour(0, 0, units, units, radius)}, scale, black);
    fillContours(canvas, {roundedRectContour(1, 1, units - 2, units - 2, radius - 1)}, scale,
                 style.tile.value_or(transparentKey));
}

// Fill first, then stroke, as SVG paints.
void drawShape(Canvas& canvas, const Shape& shape, const Style& style, int scale) {
    if (const std::optional<Rgb> fill = colourOf(shape.fill, style)) {
        fillContours(canvas, shape.contours, scale, *fill);
    }
    if (const std::optional<Rgb> stroke = colourOf(shape.stroke, style)) {
        strokeContours(canvas, shape.contours, scale, shape.strokeWidth, shape.lineCap, *stroke);
    }
}

} // namespace

std::optional<Style> findStyle(std::string_view name) {
    for (const Style& style : styles) {
        if (style.name == name) {
            return style;
        }
    }
    return std::nullopt;
}

Canvas renderPicture(const std::vector<Drawing>& layers, const Style& style, int scale) {
    const int units = layers.front().units;
    Canvas canvas(units * scale, transparentKey);
    drawBorder(canvas, style, units, scale);
    for (const Drawing& layer : layers) {
        for (const Shape& shape : layer.shapes) {
            drawShape(canvas, shape, style, scale);
        }
    }
    return canvas;
}

} // namespace icongen
