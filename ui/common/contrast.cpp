// Measures contrast the way WCAG 2 defines it and moves colours in lightness until it holds.
#include "contrast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Lightness is tried in this many steps from black to white.
constexpr int kLightnessSteps = 512;

// One rule of the palette: a foreground role against the roles it is drawn on.
struct Rule {
    QPalette::ColorRole foreground;
    std::array<QPalette::ColorRole, 2> backgrounds;
    double wanted;
};

// The results list is drawn on the window's colour, item views and entries on the base's:
// what either may show stands out from both. In order: the selection before the text
// drawn on it (see raiseSelection).
constexpr std::array kRules{
    Rule{QPalette::Highlight, {QPalette::Base, QPalette::Window}, kControlContrast},
    Rule{QPalette::HighlightedText, {QPalette::Highlight, QPalette::Highlight}, kTextContrast},
    Rule{QPalette::WindowText, {QPalette::Window, QPalette::Window}, kTextContrast},
    Rule{QPalette::Text, {QPalette::Base, QPalette::Base}, kTextContrast},
    Rule{QPalette::ButtonText, {QPalette::Button, QPalette::Button}, kTextContrast},
    Rule{QPalette::PlaceholderText, {QPalette::Base, QPalette::Window}, kTextContrast},
    Rule{QPalette::Link, {QPalette::Base, QPalette::Window}, kTextContrast},
    Rule{QPalette::LinkVisited, {QPalette::Base, QPalette::Window}, kTextContrast},
    Rule{QPalette::ToolTipText, {QPalette::ToolTipBase, QPalette::ToolTipBase}, kTextContrast},
};

QList<QColor> colours(const QPalette& palette, QPalette::ColorGroup group,
                      const std::array<QPalette::ColorRole, 2>& roles) {
    QList<QColor> found;
    for (const QPalette::ColorRole role : roles) {
        found << palette.color(group, role);
    }
    return found;
}

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// foreground as it shows over an opaque background.
QColor blended(const QColor& foreground, const QColor& background) {
    const double alpha = foreground.alphaF();
    if (alpha >= 1.0) {
        return foreground;
    }
    const auto mix = [alpha](double front, double back) {
        return front * alpha + back * (1 - alpha);
    };
    return QColor::fromRgbF(static_cast<float>(mix(foreground.redF(), background.redF())),
                            static_cast<float>(mix(foreground.greenF(), background.greenF())),
                            static_cast<float>(mix(foreground.blueF(), background.blueF())));
}

double lowestRatio(const QColor& colour, const QList<QColor>& backgrounds) {
    double lowest = 21.0;
    for (const QColor& background : backgrounds) {
        lowest = std::min(lowest, contrastRatio(colour, background));
    }
    return lowest;
}

// Selected text too faint on the selection: the selection moves, where it can and still
// stand out from the list's background, so that selected rows keep the theme's light or
// dark text. True when it did, or had no need to.
bool raiseSelection(QPalette& palette, QPalette::ColorGroup group) {
    const QColor text = palette.color(group, QPalette::HighlightedText);
    const QColor selection = palette.color(group, QPalette::Highlight);
    const QColor moved = withContrast(selection, {text}, kTextContrast);
    for (const QColor& list : colours(palette, group, kRules.front().backgrounds)) {
        if (contrastRatio(moved, list) < kControlContrast) {
            return false;
        }
    }
    if (moved != selection) {
        palette.setColor(group, QPalette::Highlight, moved);
    }
    return true;
}

} // namespace

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& foreground, const QColor& background) {
    const double a = relativeLuminance(blended(foreground, background));
    const double b = relativeLuminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor withContrast(const QColor& colour, const QList<QColor>& backgrounds, double wanted) {
    if (backgrounds.isEmpty() || lowestRatio(colour, backgrounds) >= wanted) {
        return colour;
    }
    // Judged as it shows over the first background; the answer is opaque.
    const QColor shown = blended(colour, backgrounds.first()).toHsl();
    const float hue = shown.hslHueF();
    const float saturation = shown.hslSaturationF();
    const int start =
        static_cast<int>(std::lround(shown.lightnessF() * static_cast<float>(kLightnessSteps)));
    QColor nearest;
    double bestRatio = 0;
    QColor best;
    // Outwards from the colour's own lightness, one step each way in turn.
    for (int distance = 1; distance <= kLightnessSteps && !nearest.isValid(); ++distance) {
        for (const int step : {start + distance, start - distance}) {
            if (step < 0 || step > kLightnessSteps) {
                continue;
            }
            // Measured as it will be drawn, 8 bits a channel.
            const QColor candidate(
                QColor::fromHslF(hue, saturation,
                                 static_cast<float>(step) / static_cast<float>(kLightnessSteps))
                    .rgb());
            const double reached = lowestRatio(candidate, backgrounds);
            if (reached >= wanted) {
                nearest = candidate;
                break;
            }
            if (reached > bestRatio) {
                bestRatio = reached;
                best = candidate;
            }
        }
    }
    return nearest.isValid() ? nearest : best;
}

QPalette withEnoughContrast(const QPalette& palette) {
    QPalette adjusted = palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const Rule& rule : kRules) {
            if (rule.foreground == QPalette::HighlightedText && raiseSelection(adjusted, group)) {
                continue;
            }
            const QColor now = adjusted.color(group, rule.foreground);
            const QColor enough =
                withContrast(now, colours(adjusted, group, rule.backgrounds), rule.wanted);
            if (enough != now) {
                adjusted.setColor(group, rule.foreground, enough);
            }
        }
    }
    return adjusted;
}

QColor focusRingColour(const QPalette& palette, const QList<QColor>& backgrounds) {
    return withContrast(palette.color(QPalette::Highlight), backgrounds, kControlContrast);
}

QColor progressTrackColour(const QPalette& palette) {
    return withContrast(palette.color(QPalette::Mid),
                        {palette.color(QPalette::Base), palette.color(QPalette::Window)},
                        kControlContrast);
}
