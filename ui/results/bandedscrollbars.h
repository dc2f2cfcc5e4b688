// Scroll bars painted on the GUI thread alone, in bands too low for Qt to share out.
#pragma once

#include <QProxyStyle>
#include <QTransform>
#include <array>

// The application's style, except that a scroll bar is painted in horizontal bands of fewer
// rows than Qt's raster engine hands to its pooled threads: a fill of 96 spans or more, such
// as the gradient a Fusion scroll bar fills its whole groove with (one span a row), is split
// among Qt's GUI thread pool while the GUI thread waits for it. On two busy cores that wait
// was the longest stall of a burst of presses, and where no thread can be started it never
// ends. Each band is drawn by the base style itself into an image of the band's size and
// copied in place: the same pixels as the bar painted whole.
class BandedScrollBars : public QProxyStyle {
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;

    // The scales (device pixels per pixel) painted in bands, and the most device pixel rows
    // a band has at each: the style fills one span a row at 100 % and, where it strokes a
    // line 2 pixels wide, two at 200 %, so a band holds 64 spans at most, well under 96. At
    // these scales a band's pixels are those of the whole bar (bandedscrollbars_test); at
    // others (125 %, 150 %, 300 %) a line that runs out of a band is rasterized a pixel
    // apart, so the bar is painted whole there, as Qt does, pooled threads and all.
    struct BandedScale {
        qreal scale;
        int bandRows;
    };
    static constexpr std::array<BandedScale, 2> kBandedScales{{{1.0, 64}, {2.0, 32}}};

    // How many of the widget's own rows a band has for a painter with this transform to
    // its device; 0 where a scroll bar is painted whole.
    static int bandHeight(const QTransform& toDevice);
};
