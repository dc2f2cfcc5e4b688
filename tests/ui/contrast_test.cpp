// Contrast on the offscreen platform: the rule's arithmetic, palettes of several themes
// raised to enough contrast (and one that has it left alone), and the focus rings and
// progress bars the style draws, measured from their pixels.
#include "tests/ui/themepalettes.h"
#include "ui/common/contrast.h"
#include "ui/startup/contrastkeeper.h"
#include "ui/startup/contraststyle.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionProgressBar>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

Q_DECLARE_METATYPE(QPalette)

namespace {

void addPalettes() {
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("passes"); // as the theme gives it
    QTest::newRow("Fusion light") << fusionLight() << false;
    QTest::newRow("Fusion dark") << fusionDark() << false;
    QTest::newRow("Adwaita-dark") << adwaitaDark() << false;
    QTest::newRow("high contrast dark") << highContrast(true) << true;
    QTest::newRow("high contrast light") << highContrast(false) << true;
}

struct Pair {
    QPalette::ColorRole foreground;
    QPalette::ColorRole background;
    double wanted;
    const char* what;
};

const Pair kPairs[] = {
    {QPalette::Text, QPalette::Base, kTextContrast, "text"},
    {QPalette::WindowText, QPalette::Window, kTextContrast, "window text"},
    {QPalette::ButtonText, QPalette::Button, kTextContrast, "button text"},
    {QPalette::PlaceholderText, QPalette::Base, kTextContrast, "secondary text"},
    {QPalette::PlaceholderText, QPalette::Window, kTextContrast, "secondary text on window"},
    {QPalette::Link, QPalette::Base, kTextContrast, "link"},
    {QPalette::Link, QPalette::Window, kTextContrast, "link on window"},
    {QPalette::LinkVisited, QPalette::Base, kTextContrast, "visited link"},
    {QPalette::HighlightedText, QPalette::Highlight, kTextContrast, "selected text"},
    {QPalette::ToolTipText, QPalette::ToolTipBase, kTextContrast, "tooltip"},
    {QPalette::Highlight, QPalette::Base, kControlContrast, "selection and progress fill"},
    {QPalette::Highlight, QPalette::Window, kControlContrast, "progress fill on window"},
};

// How a widget changes on screen when it takes focus from the keyboard: the widest band of
// neighbouring pixels, down from the middle of its top edge (clear of its text), that
// changed by at least 3:1, and the strongest change of any pixel there.
struct FocusChange {
    int band = 0;
    double strongest = 1;
};

FocusChange focusChange(const QImage& unfocused, const QImage& focused) {
    FocusChange change;
    const int x = focused.width() / 2;
    int run = 0;
    for (int y = 0; y < focused.height() / 4; ++y) {
        const double ratio =
            contrastRatio(QColor(focused.pixel(x, y)), QColor(unfocused.pixel(x, y)));
        change.strongest = std::max(change.strongest, ratio);
        run = ratio >= kControlContrast ? run + 1 : 0;
        change.band = std::max(change.band, run);
    }
    return change;
}

// The widget drawn as it is now, once without focus and once with focus from Tab.
template <typename Widget>
FocusChange measureFocus(QStyle* style, const QPalette& palette, Widget* widget) {
    QWidget window;
    window.setStyle(style);
    widget->setStyle(style);
    window.setPalette(palette);
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QPushButton(QStringLiteral("Other"));
    other->setStyle(style);
    layout->addWidget(other);
    layout->addWidget(widget);
    window.show();
    if (!QTest::qWaitForWindowActive(&window)) {
        return {};
    }
    other->setFocus();
    const QImage unfocused = widget->grab().toImage();
    QTest::keyClick(other, Qt::Key_Tab); // focus moved by the keyboard shows its ring
    if (!QTest::qWaitFor([widget] { return widget->hasFocus(); })) {
        return {};
    }
    return focusChange(unfocused, widget->grab().toImage());
}

// A progress bar as a list draws it, over a list's background (the base colour, or the
// window's as the results list has it): how its fill and its track's outline stand out
// from that background.
struct ProgressContrast {
    double fill = 1;
    double track = 1;
};

ProgressContrast measureProgressOn(QStyle* style, const QPalette& palette,
                                   QPalette::ColorRole under) {
    QImage image(240, 16, QImage::Format_RGB32);
    const QColor base = palette.color(under);
    image.fill(base);
    QStyleOptionProgressBar bar;
    bar.rect = image.rect();
    bar.palette = palette;
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.minimum = 0;
    bar.maximum = 254;
    bar.progress = 80;
    bar.textVisible = false;
    {
        QPainter painter(&image);
        style->drawControl(QStyle::CE_ProgressBar, &bar, &painter);
    }
    const auto strongest = [&](auto pixelAt) {
        double best = 1;
        for (int inward = 0; inward < 3; ++inward) {
            best = std::max(best, contrastRatio(QColor(pixelAt(inward)), base));
        }
        return best;
    };
    const int middle = image.height() / 2;
    const int unfilled = image.width() * 3 / 4;
    ProgressContrast measured;
    measured.fill = contrastRatio(QColor(image.pixel(image.width() / 8, middle)), base);
    // Inwards from the right end, and from the top and bottom edges of the unfilled part.
    const auto fromRight = [&](int in) { return image.pixel(image.width() - 1 - in, middle); };
    const auto fromTop = [&](int in) { return image.pixel(unfilled, in); };
    const auto fromBottom = [&](int in) { return image.pixel(unfilled, image.height() - 1 - in); };
    measured.track = std::min({strongest(fromRight), strongest(fromTop), strongest(fromBottom)});
    return measured;
}

// The weaker of the two backgrounds.
ProgressContrast measureProgress(QStyle* style, const QPalette& palette) {
    const ProgressContrast onBase = measureProgressOn(style, palette, QPalette::Base);
    const ProgressContrast onWindow = measureProgressOn(style, palette, QPalette::Window);
    return {std::min(onBase.fill, onWindow.fill), std::min(onBase.track, onWindow.track)};
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    // The ratio as WCAG 2 defines it, at known points.
    void ratioAtKnownColours_data() {
        QTest::addColumn<QColor>("foreground");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("either way round") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself")
            << QColor(0x30, 0x8c, 0xc6) << QColor(0x30, 0x8c, 0xc6) << 1.0;
        QTest::newRow("the lightest grey at 4.5:1 on white")
            << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("pure blue on white") << QColor(Qt::blue) << QColor(Qt::white) << 8.59;
        QTest::newRow("black at half strength on white")
            << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.0;
    }
    void ratioAtKnownColours() {
        QFETCH(QColor, foreground);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(contrastRatio(foreground, background) - ratio) < 0.01,
                 qPrintable(QString::number(contrastRatio(foreground, background))));
    }

    // A colour that falls short moves in lightness, to the nearer side that passes and no
    // further than it must; one that passes stays as it is, alpha and all.
    void colourMovesOnlyAsFarAsNeeded_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QList<QColor>>("backgrounds");
        QTest::addColumn<double>("wanted");
        QTest::addColumn<int>("side"); // 0 unchanged, 1 lighter, -1 darker
        const QColor dark(0x2d, 0x2d, 0x2d);
        QTest::newRow("passes") << QColor(0x76, 0x76, 0x76) << QList<QColor>{Qt::white} << 4.5 << 0;
        QTest::newRow("translucent and passing")
            << QColor(0, 0, 0, 200) << QList<QColor>{Qt::white} << 4.5 << 0;
        QTest::newRow("blue link on a dark list")
            << QColor(Qt::blue) << QList<QColor>{dark} << 4.5 << 1;
        QTest::newRow("grey text on white")
            << QColor(0x80, 0x80, 0x80) << QList<QColor>{Qt::white} << 4.5 << -1;
        QTest::newRow("half-strength text on white")
            << QColor(0, 0, 0, 128) << QList<QColor>{Qt::white} << 4.5 << -1;
        QTest::newRow("white on a light selection")
            << QColor(Qt::white) << QList<QColor>{QColor(0x30, 0x8c, 0xc6)} << 4.5 << -1;
        QTest::newRow("against two backgrounds")
            << QColor(0x30, 0x8c, 0xc6) << QList<QColor>{QColor(0x35, 0x35, 0x35), dark} << 4.5
            << 1;
    }
    void colourMovesOnlyAsFarAsNeeded() {
        QFETCH(QColor, colour);
        QFETCH(QList<QColor>, backgrounds);
        QFETCH(double, wanted);
        QFETCH(int, side);
        const QColor moved = withContrast(colour, backgrounds, wanted);
        if (side == 0) {
            QCOMPARE(moved, colour);
            return;
        }
        QCOMPARE(moved.alpha(), 255);
        double lowest = 21;
        for (const QColor& background : backgrounds) {
            lowest = std::min(lowest, contrastRatio(moved, background));
        }
        QVERIFY2(lowest >= wanted, qPrintable(QString::number(lowest)));
        QVERIFY2(lowest < wanted + 0.2, qPrintable(QString::number(lowest))); // no further
        const double before = relativeLuminance(QColor(colour.rgb()));
        if (colour.alpha() == 255) {
            QCOMPARE(relativeLuminance(moved) > before, side > 0);
        }
        if (colour.hslSaturation() > 0) {
            QVERIFY(std::abs(moved.hslHue() - colour.hslHue()) <= 2);
        }
    }

    // Where none reaches the ratio, the colour that comes nearest.
    void nearestWhenNonePasses() {
        const QColor moved = withContrast(Qt::red, {Qt::black, Qt::white}, 7.0);
        const double lowest =
            std::min(contrastRatio(moved, Qt::black), contrastRatio(moved, Qt::white));
        QVERIFY2(lowest > 4.2 && lowest < 7.0, qPrintable(QString::number(lowest)));
    }

    // Every theme's palette, raised: each text at 4.5:1 on its background, the selection
    // (which fills the progress bar), the progress track and a focus ring at 3:1; a palette that
    // passes as the theme gives it is returned as it is, and raising twice changes nothing more.
    void paletteIsRaisedToEnoughContrast_data() { addPalettes(); }
    void paletteIsRaisedToEnoughContrast() {
        QFETCH(QPalette, palette);
        QFETCH(bool, passes);
        const QPalette raised = withEnoughContrast(palette);
        QStringList figures;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const Pair& pair : kPairs) {
                const double before = contrastRatio(palette.color(group, pair.foreground),
                                                    palette.color(group, pair.background));
                const double after = contrastRatio(raised.color(group, pair.foreground),
                                                   raised.color(group, pair.background));
                QVERIFY2(after >= pair.wanted, pair.what);
                if (group == QPalette::Active) {
                    figures << QStringLiteral("%1 %2 -> %3")
                                   .arg(QLatin1String(pair.what))
                                   .arg(before, 0, 'f', 2)
                                   .arg(after, 0, 'f', 2);
                }
            }
            // The pinned progress bar's track, drawn on the list, from the theme's mid shade.
            QPalette inGroup = raised;
            inGroup.setCurrentColorGroup(group);
            const QColor track = progressTrackColour(inGroup);
            for (const QPalette::ColorRole list : {QPalette::Base, QPalette::Window}) {
                const double before =
                    contrastRatio(palette.color(group, QPalette::Mid), palette.color(group, list));
                const double after = contrastRatio(track, raised.color(group, list));
                QVERIFY2(after >= kControlContrast, qPrintable(track.name()));
                if (group == QPalette::Active) {
                    figures << QStringLiteral("progress track on %1 %2 -> %3")
                                   .arg(list == QPalette::Base ? QLatin1String("base")
                                                               : QLatin1String("window"))
                                   .arg(before, 0, 'f', 2)
                                   .arg(after, 0, 'f', 2);
                }
            }
            const QList<QColor> around{raised.color(group, QPalette::Window),
                                       raised.color(group, QPalette::Button),
                                       raised.color(group, QPalette::Base)};
            const QColor ring = focusRingColour(raised, around);
            for (const QColor& background : around) {
                QVERIFY2(contrastRatio(ring, background) >= kControlContrast,
                         qPrintable(ring.name()));
            }
        }
        qInfo("%s", qPrintable(figures.join(QStringLiteral("; "))));
        QCOMPARE(raised == palette, passes);
        QVERIFY(withEnoughContrast(raised) == raised);
        // Backgrounds and disabled colours are never touched.
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::Button}) {
            QCOMPARE(raised.color(role), palette.color(role));
        }
        QCOMPARE(raised.color(QPalette::Disabled, QPalette::Text),
                 palette.color(QPalette::Disabled, QPalette::Text));
    }

    // Drawn with the style and the raised palette, in pixels: the Scan button's and the
    // entry's focus is a band at least 2 pixels wide that changes by 3:1 or more, and a
    // progress bar's fill and track stand out 3:1 from a list's background. What Fusion
    // draws with the theme's own palette is reported beside it.
    void drawnControlsHaveEnoughContrast_data() { addPalettes(); }
    void drawnControlsHaveEnoughContrast() {
        QFETCH(QPalette, palette);
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        ContrastStyle style(QStringLiteral("Fusion"));
        QPalette raised = palette;
        style.polish(raised);
        const FocusChange buttonBefore =
            measureFocus(fusion.get(), palette, new QPushButton(QStringLiteral("Scan Subnet")));
        const FocusChange button =
            measureFocus(&style, raised, new QPushButton(QStringLiteral("Scan Subnet")));
        const FocusChange entryBefore =
            measureFocus(fusion.get(), palette, new QLineEdit(QStringLiteral("192.168.1")));
        const FocusChange entry =
            measureFocus(&style, raised, new QLineEdit(QStringLiteral("192.168.1")));
        const ProgressContrast progressBefore = measureProgress(fusion.get(), palette);
        const ProgressContrast progress = measureProgress(&style, raised);
        qInfo("button focus %d px at %.2f -> %d px at %.2f; entry focus %d px at %.2f -> %d px "
              "at %.2f; progress fill %.2f -> %.2f, track %.2f -> %.2f",
              buttonBefore.band, buttonBefore.strongest, button.band, button.strongest,
              entryBefore.band, entryBefore.strongest, entry.band, entry.strongest,
              progressBefore.fill, progress.fill, progressBefore.track, progress.track);
        QVERIFY2(button.band >= ContrastStyle::kFocusRingWidth, "button");
        QVERIFY2(entry.band >= ContrastStyle::kFocusRingWidth, "entry");
        QVERIFY2(progress.fill >= kControlContrast, "fill");
        QVERIFY2(progress.track >= kControlContrast, "track");
    }

    // The application as start-up leaves it: the theme's palette raised through the style,
    // and a palette set later on the application raised as it arrives. Last, as it changes
    // the application's style for good.
    void applicationKeepsEnoughContrast() {
        const auto shortfalls = [] {
            const QPalette now = QApplication::palette();
            QStringList short_;
            for (const Pair& pair : kPairs) {
                if (contrastRatio(now.color(pair.foreground), now.color(pair.background)) <
                    pair.wanted) {
                    short_ << QLatin1String(pair.what);
                }
            }
            return short_;
        };
        QVERIFY(!shortfalls().isEmpty()); // the theme's own secondary text is too faint
        keepContrast(*qApp);
        QVERIFY(qobject_cast<ContrastStyle*>(QApplication::style()) != nullptr);
        QCOMPARE(shortfalls(), QStringList{});
        QApplication::setPalette(adwaitaDark());
        QTRY_COMPARE(shortfalls(), QStringList{});
        QCOMPARE(QApplication::palette().color(QPalette::Base),
                 adwaitaDark().color(QPalette::Base));
    }
};

QTEST_MAIN(ContrastTest)
#include "contrast_test.moc"
