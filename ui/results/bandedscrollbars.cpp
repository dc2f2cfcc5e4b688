// Paints a scroll bar band by band into small images, each drawn by the base style.
#include "bandedscrollbars.h"

#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <algorithm>
#include <cmath>

bool BandedScrollBars::paintsInBands(const QTransform& toDevice) {
    return toDevice.type() <= QTransform::TxScale &&
           std::any_of(kBandedScales.begin(), kBandedScales.end(), [&toDevice](qreal scale) {
               return qFuzzyCompare(toDevice.m11(), scale) && qFuzzyCompare(toDevice.m22(), scale);
           });
}

void BandedScrollBars::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                          QPainter* painter, const QWidget* widget) const {
    // Bands are counted in the device's rows: at 200 % a band is half as many of the
    // widget's own.
    const QTransform toDevice = painter->deviceTransform();
    const qreal ratio = toDevice.m22();
    const QRect whole = option->rect;
    const int bandHeight = std::max(1, static_cast<int>(std::floor(kBandRows / ratio)));
    if (control != CC_ScrollBar || !paintsInBands(toDevice) || whole.height() <= bandHeight) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    for (int top = whole.top(); top <= whole.bottom(); top += bandHeight) {
        const QRect band(whole.left(), top, whole.width(),
                         std::min(bandHeight, whole.bottom() + 1 - top));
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
