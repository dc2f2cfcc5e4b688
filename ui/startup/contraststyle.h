// The platform's style with a palette of enough contrast, focus rings and progress tracks
// drawn to be seen.
#pragma once

#include <QProxyStyle>

// Wraps the style named by key. Every palette the application takes from its theme passes
// through polish, so the palette is raised to enough contrast at start-up and again each
// time the theme changes. Where the style is Fusion (the style of GNOME and other desktops
// without one of their own), a focus ring is a 2-pixel ring that stands out 3:1 from what
// is around it, and a progress bar's track is outlined 3:1 against the base and window
// colours when Fusion's own outline is fainter; every other style draws as it does.
class ContrastStyle : public QProxyStyle {
    Q_OBJECT

public:
    explicit ContrastStyle(const QString& key);

    using QProxyStyle::polish;
    void polish(QPalette& palette) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

    static constexpr int kFocusRingWidth = 2;

private:
    bool isFusion() const;
};
