// Scroll bars painted band by band: the same pixels as the style's own painting of the
// whole bar, and no thread of Qt's pool started for them.
#include "tests/support/threadcount.h"
#include "ui/results/bandedscrollbars.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kBarWidth = 16;

// A vertical bar of the given height over 1,000 steps, at value, painted into an image.
QImage paintedBar(QStyle* style, int height, int value, bool sliderDown) {
    QScrollBar bar(Qt::Vertical);
    if (style != nullptr) {
        bar.setStyle(style);
    }
    bar.setRange(0, 1000);
    bar.setPageStep(100);
    bar.setValue(value);
    bar.setSliderDown(sliderDown);
    bar.resize(kBarWidth, height);
    return bar.grab().toImage();
}

// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest =
                std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

} // namespace

class BandedScrollBarsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt's raster engine shares a fill of 96 spans or more out to pooled threads and waits
    // for them; a bar of 400 rows in bands starts none. (Run first: the bars painted whole
    // below start the pool's threads.) Run at 100 % and, by QT_SCALE_FACTOR, at 200 %.
    void tallBarStartsNoThread() {
        const qreal scale = QApplication::primaryScreen()->devicePixelRatio();
        if (BandedScrollBars::bandHeight(QTransform::fromScale(scale, scale)) == 0) {
            QSKIP("Painted whole at this scale");
        }
        BandedScrollBars banded(QApplication::style()->name());
        const int before = fake::threadCount();
        QVERIFY(before > 0);
        const QImage painted = paintedBar(&banded, 400, 500, false);
        QVERIFY(!painted.isNull());
        QCOMPARE(fake::threadCount(), before);
    }

    void samePixelsAsTheStyle_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("sliderDown");
        // A band's height at this scale; where the bar is painted whole, any height.
        const qreal scale = QApplication::primaryScreen()->devicePixelRatio();
        const int band =
            std::max(8, BandedScrollBars::bandHeight(QTransform::fromScale(scale, scale)));
        QTest::newRow("lower than one band") << band - 5 << 0 << false;
        QTest::newRow("exactly one band") << band << 300 << false;
        QTest::newRow("one row more than a band") << band + 1 << 300 << false;
        QTest::newRow("tall, at the top") << 400 << 0 << false;
        QTest::newRow("tall, handle across bands") << 400 << 437 << false;
        QTest::newRow("tall, at the end") << 400 << 1000 << false;
        QTest::newRow("tall, handle held") << 400 << 437 << true;
        QTest::newRow("bands not a whole number") << 333 << 700 << false;
    }

    void samePixelsAsTheStyle() {
        QFETCH(int, height);
        QFETCH(int, value);
        QFETCH(bool, sliderDown);
        BandedScrollBars banded(QApplication::style()->name());
        const QImage bands = paintedBar(&banded, height, value, sliderDown);
        const QImage whole = paintedBar(nullptr, height, value, sliderDown);
        QCOMPARE(bands.size(), whole.size());
        QCOMPARE(largestDifference(bands, whole), 0);
    }
};

QTEST_MAIN(BandedScrollBarsTest)
#include "bandedscrollbars_test.moc"
