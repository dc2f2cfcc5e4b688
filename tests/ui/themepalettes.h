// Palettes of the themes the window is checked in: Fusion light and dark, GTK's
// Adwaita-dark, the Adwaita Qt style's four and high-contrast themes, for the contrast tests
// and the screenshot harness.
#pragma once

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <memory>

// The palette Qt's Fusion style has in a dark colour scheme (Qt 6.5 and later), built here
// because Qt 6.4 has none.
inline QPalette fusionDark() {
    const QColor window(50, 50, 50);
    const QColor text(240, 240, 240);
    QPalette palette(text, window, window.lighter(150), window.darker(150), window.darker(130),
                     text, window.darker(140));
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, QColor(48, 140, 198));
    palette.setColor(QPalette::HighlightedText, text);
    palette.setColor(QPalette::Link, QColor(48, 140, 198));
    QColor placeholder = text;
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    return palette;
}

// GTK's Adwaita-dark as Qt's GTK platform theme hands it over: GTK's named colours of the
// theme (window, view, text, selection, links), the secondary text at half strength as
// Qt makes it. Through that theme the window measured links at 3.48:1 and the progress
// track at 1.2:1 against the list.
inline QPalette adwaitaDark() {
    const QColor window(0x35, 0x35, 0x35);
    const QColor view(0x2d, 0x2d, 0x2d);
    const QColor text(0xee, 0xee, 0xec);
    QPalette palette(text, window, window.lighter(150), window.darker(150), window.darker(130),
                     text, view);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9e));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x35, 0x84, 0xe4));
    palette.setColor(QPalette::LinkVisited, QColor(0x1b, 0x6a, 0xcb));
    QColor placeholder = text;
    placeholder.setAlpha(128);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    return palette;
}

// The Adwaita Qt style's variants (adwaita-qt 1.4, its Colors::palette), as data: Adwaita,
// Adwaita-Dark, HighContrast and HighContrastInverse.
enum class Adwaita { Light, Dark, HighContrast, HighContrastInverse };

// Built from each variant's named colours as that style builds its palette: the window from
// bg_color, text from fg_color, views from base_color, links from link_color, the selection
// from selected_bg_color, the bevel shades from the button's colour made 10 % lighter or
// darker in HSL. Its releases give the placeholder the text's own colour (insensitive_fg_color
// only in the Disabled group), so a dimmed colour taken from it is not dimmed at all.
inline QPalette adwaitaQt(Adwaita variant) {
    struct Named {
        QColor bg, fg, base, text, selectedBg, link, linkVisited, button, osdBg;
    };
    // Each variant's colours, as its style sheet defines them (the button's is the start
    // of its gradient; the tooltip's osd_bg_color).
    const auto named = [variant]() -> Named {
        switch (variant) {
        case Adwaita::Light:
            return {
                .bg = QColor(0xf6f5f4),
                .fg = QColor(0x2e3436),
                .base = QColor(0xffffff),
                .text = Qt::black,
                .selectedBg = QColor(0x3584e4),
                .link = QColor(0x1b6acb),
                .linkVisited = QColor(0x15539e),
                .button = QColor(0xf6f5f4),
                .osdBg = QColor(53, 53, 53, 178),
            };
        case Adwaita::Dark:
            return {
                .bg = QColor(0x353535),
                .fg = QColor(0xeeeeec),
                .base = QColor(0x2d2d2d),
                .text = Qt::white,
                .selectedBg = QColor(0x15539e),
                .link = QColor(0x3584e4),
                .linkVisited = QColor(0x1b6acb),
                .button = QColor(0x373737),
                .osdBg = QColor(38, 38, 38, 178),
            };
        case Adwaita::HighContrast:
            return {
                .bg = QColor(0xfdfdfc),
                .fg = QColor(0x272c2e),
                .base = QColor(0xffffff),
                .text = Qt::black,
                .selectedBg = QColor(0x1b6acb),
                .link = QColor(0x1b6acb),
                .linkVisited = QColor(0x15539e),
                .button = QColor(0xfafaf9),
                .osdBg = QColor(53, 53, 53, 178),
            };
        case Adwaita::HighContrastInverse:
            break;
        }
        return {
            .bg = QColor(0x303030),
            .fg = QColor(0xf3f3f1),
            .base = QColor(0x2d2d2d),
            .text = Qt::white,
            .selectedBg = QColor(0x0f3b71),
            .link = QColor(0x3584e4),
            .linkVisited = QColor(0x1b6acb),
            .button = QColor(0x323232),
            .osdBg = QColor(38, 38, 38, 178),
        };
    }();
    const auto lightness = [](const QColor& colour, float by) {
        return QColor::fromHslF(colour.hslHueF(), colour.hslSaturationF(),
                                std::clamp(colour.lightnessF() + by, 0.0F, 1.0F));
    };
    const auto mix = [](const QColor& a, const QColor& b) {
        return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2,
                                (a.blueF() + b.blueF()) / 2);
    };
    const QColor light = lightness(named.button, 0.1F);
    const QColor dark = lightness(named.button, -0.1F);
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor& colour) {
        palette.setColor(QPalette::All, role, colour);
    };
    set(QPalette::Window, named.bg);
    set(QPalette::WindowText, named.fg);
    set(QPalette::Base, named.base);
    set(QPalette::AlternateBase, named.base);
    set(QPalette::ToolTipBase, named.osdBg);
    set(QPalette::ToolTipText, Qt::white);
    set(QPalette::PlaceholderText, named.fg);
    set(QPalette::Text, named.fg);
    set(QPalette::Button, named.button);
    set(QPalette::ButtonText, named.fg);
    set(QPalette::BrightText, named.text);
    set(QPalette::Light, light);
    set(QPalette::Midlight, mix(light, named.button));
    set(QPalette::Mid, mix(dark, named.button));
    set(QPalette::Dark, dark);
    set(QPalette::Shadow, QColor(0, 0, 0, 25));
    set(QPalette::Highlight, named.selectedBg);
    set(QPalette::HighlightedText, Qt::white);
    set(QPalette::Link, named.link);
    set(QPalette::LinkVisited, named.linkVisited);
    return palette;
}

// High-contrast palettes, light and dark, as desktops' accessibility themes have them.
inline QPalette highContrast(bool dark) {
    const QColor back = dark ? Qt::black : Qt::white;
    const QColor fore = dark ? Qt::white : Qt::black;
    QPalette palette(fore, back, back, fore, fore, fore, back);
    palette.setColor(QPalette::Button, back);
    palette.setColor(QPalette::ButtonText, fore);
    palette.setColor(QPalette::Highlight,
                     dark ? QColor(0x1a, 0xeb, 0xff) : QColor(0x0b, 0x4f, 0x9e));
    palette.setColor(QPalette::HighlightedText, dark ? Qt::black : Qt::white);
    palette.setColor(QPalette::Link, dark ? QColor(0xff, 0xff, 0x00) : QColor(0x00, 0x00, 0xcc));
    palette.setColor(QPalette::LinkVisited,
                     dark ? QColor(0x00, 0xff, 0x00) : QColor(0x55, 0x1a, 0x8b));
    palette.setColor(QPalette::PlaceholderText,
                     dark ? QColor(0xc0, 0xc0, 0xc0) : QColor(0x4d, 0x4d, 0x4d));
    palette.setColor(QPalette::ToolTipBase, back);
    palette.setColor(QPalette::ToolTipText, fore);
    return palette;
}

inline QPalette fusionLight() {
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}
