// Paints a scroll bar band by band into small images, each drawn by the base style.
#include "bandedscrollbars.h"

#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

int BandedScrollBars::bandHeight(const QTransform& toDevice) {
    if (toDevice.type() > QTransform::TxScale) {
        return 0;
    }
    for (const BandedScale& banded : kBandedScales) {
        if (qFuzzyCompare(toDevice.m11(), banded.scale) &&
            qFuzzyCompare(toDevice.m22(), banded.scale)) {
            return static_cast<int>(std::floor(banded.bandRows / banded.scale));
        }
    }
    return 0;
}

void BandedScrollBars::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
    const QTransform toDevice = painter->deviceTransform();
    const int rows = control == CC_ScrollBar ? bandHeight(toDevice) : 0;
    const QRect whole = option->rect;
    if (rows == 0 || whole.height() <= rows) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const qreal ratio = toDevice.m22();
    for (int top = whole.top(); top <= whole.bottom(); top += rows) {
        const QRect band(whole.left(), top, whole.width(),
                         std::min(rows, whole.bottom() + 1 - top));
        QImage image((QSizeF(band.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter bandPainter(&image);
        bandPainter.setRenderHints(painter->renderHints());
        bandPainter.setFont(painter->font());
        bandPainter.setPen(painter->pen());
        bandPainter.setBrush(painter->brush());
        bandPainter.translate(-band.topLeft());
        QProxyStyle::drawComplexControl(control, option, &bandPainter, widget);
        bandPainter.end();
        painter->drawImage(band.topLeft(), image);
    }
}
