// Palettes of the themes the window is checked in: Fusion light and dark, GTK's
// Adwaita-dark and high-contrast themes, for the contrast tests and the screenshot harness.
#pragma once

#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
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
