// Measures contrast the way WCAG 2 defines it and moves colours in lightness until it holds.
#include "contrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Lightness is tried in this many steps from black to white.
constexpr int kLightnessSteps = 512;
// A colour is mixed with its background in this many steps.
constexpr int kMixSteps = 256;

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

} // namespace

QColor shownOver(const QColor& foreground, const QColor& background) {
    return QColor(blended(foreground, background).rgb());
}

QColor towards(const QColor& colour, const QColor& background, double wanted) {
    const QColor shown = shownOver(colour, background);
    const QColor back(background.rgb());
    QColor furthest = shown;
    // From the colour towards the background, until the next step would fall short; only
    // the first shortfall counts, so a mix whose luminance is not monotonic stops early.
    for (int step = 1; step <= kMixSteps; ++step) {
        const double share = static_cast<double>(step) / kMixSteps;
        const auto mix = [share](int front, int behind) {
            return static_cast<int>(std::lround(front * (1 - share) + behind * share));
        };
        const QColor candidate(mix(shown.red(), back.red()), mix(shown.green(), back.green()),
                               mix(shown.blue(), back.blue()));
        if (contrastRatio(candidate, back) < wanted) {
            break;
        }
        furthest = candidate;
    }
    return furthest;
}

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
