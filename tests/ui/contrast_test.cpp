// Contrast on the offscreen platform: the rule's arithmetic, the colours the window draws
// itself chosen from nine themes' palettes, an earlier scan's rows dimmed in each, and the
// application's palette and style left as the platform gives them.
#include "tests/ui/themepalettes.h"
#include "ui/common/contrast.h"
#include "ui/common/owncolours.h"
#include "ui/window/mainwindow.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(QPalette)

namespace {

// How far apart, at least, the text of the newest scan's rows and an earlier scan's stand:
// 7:1 and 4.5:1 from the list, as the 8-bit colours nearest to those come out.
constexpr double kRowsApart = 1.5;

void addPalettes() {
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("Fusion light") << fusionLight();
    QTest::newRow("Fusion dark") << fusionDark();
    QTest::newRow("Adwaita-dark") << adwaitaDark();
    QTest::newRow("Adwaita (Qt style)") << adwaitaQt(Adwaita::Light);
    QTest::newRow("Adwaita-Dark (Qt style)") << adwaitaQt(Adwaita::Dark);
    QTest::newRow("HighContrast (Qt style)") << adwaitaQt(Adwaita::HighContrast);
    QTest::newRow("HighContrastInverse (Qt style)") << adwaitaQt(Adwaita::HighContrastInverse);
    QTest::newRow("high contrast dark") << highContrast(true);
    QTest::newRow("high contrast light") << highContrast(false);
}

// One colour the window draws itself: the theme's colour it starts from, how it is chosen,
// what it is drawn on, and how far it must stand from that.
struct OwnColour {
    const char* what;
    std::function<QColor(const QPalette&)> theme;
    std::function<QColor(const QPalette&)> chosen;
    QList<QPalette::ColorRole> on;
    double wanted;
};

QColor role(const QPalette& palette, QPalette::ColorRole r) {
    return palette.color(r);
}

const QList<OwnColour>& ownColours() {
    using namespace std::placeholders;
    static const QList<OwnColour> colours{
        {"device link",
         std::bind(role, _1, QPalette::Link),
         [](const QPalette& palette) { return OwnColours::rowText(palette, true, false); },
         {QPalette::Window},
         kEnhancedTextContrast},
        {"message row",
         std::bind(role, _1, QPalette::WindowText),
         [](const QPalette& palette) { return OwnColours::rowText(palette, false, false); },
         {QPalette::Window},
         kEnhancedTextContrast},
        {"row focus ring",
         std::bind(role, _1, QPalette::WindowText),
         OwnColours::rowFocusRing,
         {QPalette::Window},
         kControlContrast},
        {"valid mark",
         [](const QPalette&) { return QColor(0x2d, 0xa4, 0x4e); },
         OwnColours::validMark,
         {QPalette::Base},
         kControlContrast},
        {"invalid mark and border",
         [](const QPalette&) { return QColor(0xd1, 0x24, 0x2f); },
         OwnColours::invalidMark,
         {QPalette::Base, QPalette::Window},
         kControlContrast},
        {"progress fill",
         std::bind(role, _1, QPalette::Highlight),
         OwnColours::progressFill,
         {QPalette::Window},
         kControlContrast},
        {"progress track",
         std::bind(role, _1, QPalette::Mid),
         OwnColours::progressTrack,
         {QPalette::Window},
         kControlContrast},
    };
    return colours;
}

double lowestRatio(const QColor& colour, const QPalette& palette,
                   const QList<QPalette::ColorRole>& on) {
    double lowest = 21;
    for (const QPalette::ColorRole background : on) {
        lowest = std::min(lowest, contrastRatio(colour, palette.color(background)));
    }
    return lowest;
}

// Every colour role Qt 6.4 has, in every group, for comparing palettes whole.
bool samePalette(const QPalette& a, const QPalette& b) {
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int r = 0; r <= QPalette::PlaceholderText; ++r) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto colourRole = static_cast<QPalette::ColorRole>(r);
            if (colourRole != QPalette::NoRole &&
                a.color(g, colourRole) != b.color(g, colourRole)) {
                return false;
            }
        }
    }
    return true;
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

    // Mixing towards the background goes as far as the ratio allows and no further.
    void towardsStopsAtTheRatio_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("wanted");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 4.5;
        QTest::newRow("white on black") << QColor(Qt::white) << QColor(Qt::black) << 4.5;
        QTest::newRow("a link on a light window")
            << QColor(0x1b, 0x6a, 0xcb) << QColor(0xf6, 0xf5, 0xf4) << 3.0;
        QTest::newRow("translucent text") << QColor(0, 0, 0, 200) << QColor(Qt::white) << 4.5;
    }
    void towardsStopsAtTheRatio() {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(double, wanted);
        const QColor mixed = towards(colour, background, wanted);
        const double ratio = contrastRatio(mixed, background);
        QCOMPARE(mixed.alpha(), 255);
        QVERIFY2(ratio >= wanted && ratio < wanted + 0.15, qPrintable(QString::number(ratio)));
        // Between the colour and its background, channel by channel.
        const QColor shown = shownOver(colour, background);
        for (const auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
            const int low = std::min((shown.*channel)(), (background.*channel)());
            const int high = std::max((shown.*channel)(), (background.*channel)());
            QVERIFY((mixed.*channel)() >= low && (mixed.*channel)() <= high);
        }
    }

    // The rule for a row's text on its own: the newest scan's rows 7:1 (a colour that
    // stands so far is kept, one that falls short moved in lightness, hue kept), an earlier
    // scan's 4.5:1 and at least 1.5:1 from the newest's, with the hue of their own colour;
    // a colour that cannot reach 7:1 on a mid-grey comes as near as it can.
    void rowTextRule_data() {
        QTest::addColumn<QColor>("own");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<bool>("kept"); // the newest scan's row is drawn in the own colour
        QTest::addColumn<double>("current");
        QTest::addColumn<double>("earlier");
        QTest::addColumn<double>("apart"); // the newest scan's colour from the earlier's
        QTest::newRow("black text on white")
            << QColor(Qt::black) << QColor(Qt::white) << true << 21.0 << 4.5 << 4.5;
        QTest::newRow("white text on black")
            << QColor(Qt::white) << QColor(Qt::black) << true << 21.0 << 4.5 << 4.5;
        QTest::newRow("a link just over 4.5:1")
            << QColor(0x1b, 0x6a, 0xcb) << QColor(0xf6, 0xf5, 0xf4) << false << 7.0 << 4.5
            << kRowsApart;
        QTest::newRow("a link under 4.5:1 on a dark window")
            << QColor(0x35, 0x84, 0xe4) << QColor(0x30, 0x30, 0x30) << false << 7.0 << 4.5
            << kRowsApart;
        QTest::newRow("a yellow link on black")
            << QColor(Qt::yellow) << QColor(Qt::black) << true << 19.5 << 4.5 << 4.0;
        QTest::newRow("text at half strength")
            << QColor(0, 0, 0, 128) << QColor(Qt::white) << false << 7.0 << 4.5 << kRowsApart;
        QTest::newRow("on a mid-grey, 7:1 out of reach")
            << QColor(Qt::black) << QColor(0x77, 0x77, 0x77) << true << 4.6 << 4.5 << 1.0;
    }
    void rowTextRule() {
        QFETCH(QColor, own);
        QFETCH(QColor, background);
        QFETCH(bool, kept);
        QFETCH(double, current);
        QFETCH(double, earlier);
        QFETCH(double, apart);
        const QColor newest = OwnColours::rowText(own, background, false);
        const QColor dimmed = OwnColours::rowText(own, background, true);
        const double newestRatio = contrastRatio(newest, background);
        const double dimmedRatio = contrastRatio(dimmed, background);
        const QString figures = QStringLiteral("%1 %2 %3")
                                    .arg(newestRatio)
                                    .arg(dimmedRatio)
                                    .arg(contrastRatio(newest, dimmed));
        QCOMPARE(newest == own, kept);
        QVERIFY2(newestRatio >= current - 0.01, qPrintable(figures));
        QVERIFY2(dimmedRatio >= earlier && dimmedRatio < earlier + 0.15, qPrintable(figures));
        QVERIFY2(contrastRatio(newest, dimmed) >= apart, qPrintable(figures));
        QVERIFY2(dimmedRatio <= newestRatio, qPrintable(figures));
        if (own.hslSaturation() > 0) {
            QVERIFY2(std::abs(dimmed.hslHue() - own.hslHue()) <= 3, qPrintable(figures));
            QVERIFY(dimmed.hslSaturation() > 0);
        }
    }

    // In every theme, an earlier scan's rows, links and lines alike, stand just 4.5:1 from
    // the list and at least 1.5:1 from the newest scan's, dimmer than them (not the
    // brightest rows of a dark theme, whatever its placeholder colour), and an earlier
    // link keeps its link's hue. The figures are printed.
    void earlierRowsAreDimmedInEveryTheme_data() { addPalettes(); }
    void earlierRowsAreDimmedInEveryTheme() {
        QFETCH(QPalette, palette);
        const QColor list = palette.color(QPalette::Window);
        QStringList figures;
        for (const bool device : {true, false}) {
            const QColor newest = OwnColours::rowText(palette, device, false);
            const QColor earlier = OwnColours::rowText(palette, device, true);
            const double newestRatio = contrastRatio(newest, list);
            const double earlierRatio = contrastRatio(earlier, list);
            const double apart = contrastRatio(newest, earlier);
            const QString what = device ? QStringLiteral("link") : QStringLiteral("line");
            QVERIFY2(earlierRatio >= kTextContrast && earlierRatio < kTextContrast + 0.15,
                     qPrintable(what));
            QVERIFY2(apart >= kRowsApart, qPrintable(what));
            QVERIFY2(earlierRatio < newestRatio, qPrintable(what));
            const QColor own = palette.color(device ? QPalette::Link : QPalette::WindowText);
            if (own.hslSaturation() > 0) {
                QVERIFY2(std::abs(earlier.hslHue() - own.hslHue()) <= 3, qPrintable(what));
            }
            figures << QStringLiteral("%1 %2 -> newest %3, earlier %4, apart %5")
                           .arg(what)
                           .arg(contrastRatio(own, list), 0, 'f', 2)
                           .arg(newestRatio, 0, 'f', 2)
                           .arg(earlierRatio, 0, 'f', 2)
                           .arg(apart, 0, 'f', 2);
        }
        qInfo("%s", qPrintable(figures.join(QStringLiteral("; "))));
    }

    // The window's own colours in every theme: each stands out enough from what it is drawn
    // on, and is the theme's own colour wherever that already does (so the high-contrast
    // themes are drawn exactly as given). The figures, theme -> chosen, are printed.
    void ownColoursHaveEnoughContrast_data() { addPalettes(); }
    void ownColoursHaveEnoughContrast() {
        QFETCH(QPalette, palette);
        QStringList figures;
        for (const OwnColour& own : ownColours()) {
            const QColor theme = own.theme(palette);
            const QColor chosen = own.chosen(palette);
            const double before = lowestRatio(theme, palette, own.on);
            const double after = lowestRatio(chosen, palette, own.on);
            QVERIFY2(after >= own.wanted, own.what);
            if (before >= own.wanted) {
                QCOMPARE(chosen, theme);
            }
            figures << QStringLiteral("%1 %2 -> %3")
                           .arg(QLatin1String(own.what))
                           .arg(before, 0, 'f', 2)
                           .arg(after, 0, 'f', 2);
        }
        qInfo("%s", qPrintable(figures.join(QStringLiteral("; "))));
    }

    // The application keeps the platform's style and palette: no proxy wraps the style, and
    // making the window changes neither the application's palette nor gives a widget one of
    // its own; a palette set on the application, as a theme change does, is used exactly.
    void applicationPaletteIsTheStyles() {
        QStyle* style = QApplication::style();
        QVERIFY(qobject_cast<QProxyStyle*>(style) == nullptr);
        const std::unique_ptr<QStyle> plain(QStyleFactory::create(style->name()));
        QVERIFY(plain != nullptr);
        QCOMPARE(QLatin1String(style->metaObject()->className()),
                 QLatin1String(plain->metaObject()->className()));
        const QPalette before = QApplication::palette();
        QPalette styles = plain->standardPalette();
        plain->polish(styles);
        MainWindow window(QStringLiteral("127.0.0"),
                          [](const std::string&) { return SweepStart{}; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(samePalette(QApplication::palette(), before));
        // The offscreen platform has no colours of its own: the palette is the style's.
        QVERIFY(samePalette(QApplication::palette(), styles));
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            QVERIFY2(samePalette(widget->palette(), QApplication::palette()),
                     qPrintable(widget->objectName()));
        }
        QApplication::setPalette(highContrast(true));
        QTRY_VERIFY(samePalette(window.palette(), highContrast(true)));
        QVERIFY(samePalette(QApplication::palette(), highContrast(true)));
    }
};

QTEST_MAIN(ContrastTest)
#include "contrast_test.moc"
