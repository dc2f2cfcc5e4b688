// The results list in the real window on the offscreen platform: rows, links, hovering,
// following the newest row, elided rows and what assistive technology reads.
#include "discovery/scanner.h"
#include "tests/support/fakelan.h"
#include "tests/ui/scannerappfixture.h"
#include "tests/ui/themepalettes.h"
#include "tests/ui/urlrecorder.h"
#include "ui/common/contrast.h"
#include "ui/results/resultrowdelegate.h"
#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/results/sweepnotes.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <atomic>

Q_DECLARE_METATYPE(QPalette)

class ResultsViewTest : public QObject {
    Q_OBJECT

private:
    UrlRecorder recorder;

    static bool inView(const AppFixture& finder, int row) {
        const ResultsView* list = finder.results();
        return list->viewport()->rect().contains(list->visualRect(finder.row(row)));
    }

private slots:
    void init() { recorder.opened.clear(); }

    // The list follows its newest row unless the user works in it: a row with the keyboard
    // focus, a pointer moving over the rows, or a scroll away from the end holds it, and it
    // follows again once they leave or scroll back. A pointer that only rests where rows
    // arrive does not hold it.
    void followsTheEndUnlessTheUserWorksInIt_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("holds");
        QTest::newRow("nobody") << "nobody" << false;
        QTest::newRow("resting pointer") << "resting pointer" << false;
        QTest::newRow("keyboard focus on a row") << "focus" << true;
        QTest::newRow("pointer moving over the rows") << "pointer" << true;
        QTest::newRow("scrolled up") << "scroll" << true;
    }
    void followsTheEndUnlessTheUserWorksInIt() {
        QFETCH(QString, user);
        QFETCH(bool, holds);
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        ResultsView* list = finder.results();
        QWidget* view = list->viewport();
        const auto addRows = [&](int count) {
            for (int i = 0; i < count; ++i) {
                const int host = finder.model()->rowCount() % 254 + 1;
                finder.present(ScanResult{"127.0.0." + std::to_string(host), "Norvale Basic", ""});
                QCoreApplication::processEvents();
            }
        };
        const auto lastInView = [&] { return inView(finder, finder.model()->rowCount() - 1); };
        if (user == "resting pointer") {
            QTest::mouseMove(view, view->rect().center()); // before any row is there
        }
        addRows(60);
        QTRY_VERIFY(lastInView());
        if (user == "focus") {
            list->setFocus();
            QTRY_VERIFY(list->hasFocus());
            list->setCurrentIndex(finder.row(finder.model()->rowCount() - 1));
        } else if (user == "pointer") {
            QTest::mouseMove(view, view->rect().center() + QPoint(0, 1));
        } else if (user == "scroll") {
            list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        }
        const int held = list->verticalScrollBar()->value();
        addRows(60);
        if (!holds) {
            QTRY_VERIFY(lastInView());
            return;
        }
        QTest::qWait(3 * ResultsView::kFollowIntervalMs); // time enough to have followed
        QVERIFY(!lastInView());
        QCOMPARE(list->verticalScrollBar()->value(), held);
        if (user == "focus") {
            QTest::keyClick(list, Qt::Key_Space);
            QCOMPARE(recorder.opened.size(), 1); // the row the ring is on, still in view
            finder.window.subnetEntry()->setFocus();
        } else if (user == "pointer") {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(view, &leave);
        } else if (user == "scroll") {
            list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        }
        QTRY_VERIFY(lastInView());
        addRows(5);
        QTRY_VERIFY(lastInView());
    }

    // Rows arriving one by one move the list once at once and then at most once per
    // interval, however many there are: each move is an event a screen reader examines.
    void followingMovesTheListAtAPace() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        QScrollBar* bar = finder.results()->verticalScrollBar();
        int moves = 0;
        QObject::connect(bar, &QScrollBar::valueChanged, bar, [&moves] { ++moves; });
        QElapsedTimer clock;
        clock.start();
        constexpr int kRows = 254;
        for (int host = 1; host <= kRows; ++host) {
            finder.present(ScanResult{"127.0.0." + std::to_string(host), "Norvale Basic", ""});
            QCoreApplication::processEvents();
        }
        const qint64 took = clock.elapsed();
        QTRY_VERIFY(inView(finder, kRows - 1));
        const qint64 paceTicks = took / ResultsView::kFollowIntervalMs + 2;
        QVERIFY2(moves <= 1 + paceTicks, qPrintable(QStringLiteral("%1 moves while rows arrived "
                                                                   "for %2 ms")
                                                        .arg(moves)
                                                        .arg(took)));
    }

    // Typing the start of an address in the list moves to the first device it begins,
    // whatever the order the rows came in; a search that ends in a miss leaves the current
    // row where it was before the search began, not on a partial match it passed.
    void typingAnAddressFindsItsRow_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::newRow("last octet's start") << "127.0.0.2" << 2;
        QTest::newRow("whole address") << "127.0.0.23" << 3;
        QTest::newRow("one digit more") << "127.0.0.200" << 4;
        QTest::newRow("no such device") << "127.0.0.9" << 1;
        QTest::newRow("last number") << "23" << 3;
        QTest::newRow("start of a last number") << "2" << 2;
        QTest::newRow("a longer last number") << "20" << 4;
        QTest::newRow("no such last number") << "45" << 1;
        QTest::newRow("a miss after a match") << "201" << 1;
        QTest::newRow("a miss after two matches") << "251" << 1;
        QTest::newRow("two digits") << "25" << 5;
        QTest::newRow("a miss, then a match again") << "127.0.0.25" << 5;
        QTest::newRow("not the middle") << "0" << 1;
    }
    void typingAnAddressFindsItsRow() {
        QFETCH(QString, typed);
        QFETCH(int, row);
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        finder.present(ScanResult{{}, {}, "Scanning..."});
        for (const char* address :
             {"127.0.0.7", "127.0.0.2", "127.0.0.23", "127.0.0.200", "127.0.0.25"}) {
            finder.present(ScanResult{address, "Norvale Basic", ""});
        }
        ResultsView* list = finder.results();
        QStringList said;
        connect(list, &ResultsView::announce, this, [&said](const QString& text) { said << text; });
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::keyClicks(list, typed);
        QCOMPARE(list->currentIndex().row(), row);
        // A miss is said and shown by the current row once typing pauses, and only a
        // miss: the misses on the way to a whole address are not.
        QTest::qWait(2 * QApplication::keyboardInputInterval());
        const bool missed = QStringList{"127.0.0.9", "45", "0", "201", "251"}.contains(typed);
        if (missed) {
            const QString miss = typed.contains(u'.')
                                     ? QStringLiteral("No device at ") + typed
                                     : QStringLiteral("No device ending in ") + typed;
            QCOMPARE(said, QStringList{miss});
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), miss);
        } else {
            QVERIFY2(said.isEmpty(), qPrintable(said.join(u'|')));
        }
    }

    // From a row the user moved to, 2, 5, 1 with .2 and .25 listed and no .251 passes .2
    // and .25 and ends back on that row, so Space opens it, not the partial match; a new
    // search after a pause starts from where the last one left the current row.
    void aMissedSearchGoesBackToWhereItStarted() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        for (const char* address : {"127.0.0.7", "127.0.0.2", "127.0.0.25", "127.0.0.31"}) {
            finder.present(ScanResult{address, "Norvale Basic", ""});
        }
        ResultsView* list = finder.results();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), 3);
        QList<int> passed;
        for (const char key : {'2', '5', '1'}) {
            QTest::keyClick(list, key);
            passed << list->currentIndex().row();
        }
        QCOMPARE(passed, (QList<int>{1, 2, 3}));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.31")});
        QTest::qWait(QApplication::keyboardInputInterval() + 100); // a new search
        QTest::keyClicks(list, QStringLiteral("2"));
        QCOMPARE(list->currentIndex().row(), 1);
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::keyClicks(list, QStringLiteral("9"));
        QCOMPARE(list->currentIndex().row(), 1);
    }

    // An empty list is no stop for Tab; once it has rows, it is.
    void anEmptyListIsNoTabStop() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        QCOMPARE(finder.results()->focusPolicy(), Qt::NoFocus);
        finder.window.scanButton()->setFocus();
        QTest::keyClick(finder.window.scanButton(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != finder.results());
        finder.present(ScanResult{{}, {}, "Scanning..."});
        QCOMPARE(finder.results()->focusPolicy(), Qt::StrongFocus);
    }

    // A running sweep's progress is a progress bar that stays in sight: in the strip above
    // the rows, over no row's text whether the "Scanning..." row is in view or 254 devices
    // have scrolled it out half-way, rising as addresses are probed, hidden at the end, and
    // the same bar again, from 0, for the next scan.
    void progressStaysInSight() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        std::atomic<int> probed{0};
        finder.window.resultsFeed()->startScan(QStringLiteral("127.0.0"),
                                               [&probed] { return probed.load(); });
        ResultsView* list = finder.results();
        const auto bar = [&] { return finder.window.findChild<QProgressBar*>("scanProgress"); };
        QVERIFY(bar() != nullptr);
        QCOMPARE(bar()->maximum(), kHostsPerSweep);
        QCOMPARE(bar()->accessibleName(), QStringLiteral("Scan progress"));
        const auto inViewport = [&] {
            return QRect(list->viewport()->mapFrom(bar()->parentWidget(), bar()->pos()),
                         bar()->size());
        };
        QTRY_VERIFY(bar()->isVisible());
        // Above the rows, never over a row's text: outside the rows' viewport, inside the list.
        const auto clearOfRows = [&] {
            return inViewport().bottom() < 0 &&
                   list->rect().contains(
                       QRect(list->mapFrom(bar()->parentWidget(), bar()->pos()), bar()->size()));
        };
        QVERIFY(clearOfRows());
        probed = 100;
        QTRY_COMPARE(bar()->value(), 100);

        for (int host = 1; host <= 254; ++host) {
            finder.present(ScanResult{"127.0.0." + std::to_string(host), "Norvale Basic", ""});
        }
        QTRY_VERIFY(!inView(finder, 0));
        // Half a row scrolled: the top row is cut, and the bar still stands above it.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() -
                                            list->visualRect(finder.row(0)).height() / 2);
        QVERIFY(bar()->isVisible());
        QVERIFY(clearOfRows());
        probed = 200;
        QTRY_COMPARE(bar()->value(), 200);
        // Drawn in a light and a dark theme's own palette, its fill (the leading end) stands
        // 3:1 from the list and from the unfilled track's inside, and the track's edge (the
        // trailing end) 3:1 from the list.
        for (const QPalette& theme : {fusionLight(), adwaitaDark()}) {
            finder.window.setPalette(theme);
            const QImage drawn = bar()->grab().toImage();
            const QColor background = list->viewport()->palette().color(QPalette::Window);
            const int middle = drawn.height() / 2;
            const QColor fill = drawn.pixelColor(1, middle);
            const double ratios[] = {
                contrastRatio(drawn.pixelColor(drawn.width() - 1, middle), background),
                contrastRatio(fill, background),
                contrastRatio(fill, drawn.pixelColor(drawn.width() - 3, middle)),
            };
            for (const double ratio : ratios) {
                QVERIFY2(ratio >= kControlContrast, qPrintable(QString::number(ratio)));
            }
        }

        probed = 254;
        finder.present(ScanResult{{}, {}, kScanComplete});
        QTRY_VERIFY(!bar()->isVisible());
        QCOMPARE(finder.row(0).data().toString(), QStringLiteral("Scanning..."));

        // The next scan shows the same bar, the window's only one, from its own start.
        QProgressBar* first = bar();
        std::atomic<int> next{0};
        finder.window.resultsFeed()->startScan(QStringLiteral("127.0.0"),
                                               [&next] { return next.load(); });
        QCOMPARE(finder.window.findChildren<QProgressBar*>(), QList<QProgressBar*>{first});
        QCOMPARE(bar()->value(), 0);
        QTRY_VERIFY(bar()->isVisible());
        QVERIFY(clearOfRows());
        next = 30;
        QTRY_COMPARE(bar()->value(), 30);
    }

    // Rows an earlier press's sweep still sends, once a newer press has started, are drawn
    // dimmed and say their scan in their tooltip. Measured from the pixels drawn, in a light
    // theme and in two the secondary colour used to fail in (Adwaita-Dark, whose placeholder
    // is its text colour, and HighContrastInverse): each row's ink (its pixel of the most
    // contrast) stands 4.5:1 from the list, an earlier row's at least 1.4:1 from the newest
    // scan's of its kind and dimmer, and an earlier link keeps its link's hue.
    void rowsOfAnEarlierScanAreDimmed_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("Fusion light") << fusionLight();
        QTest::newRow("Adwaita-Dark") << adwaitaQt(Adwaita::Dark);
        QTest::newRow("HighContrastInverse") << adwaitaQt(Adwaita::HighContrastInverse);
        QTest::newRow("high contrast light") << highContrast(false);
    }
    void rowsOfAnEarlierScanAreDimmed() {
        QFETCH(QPalette, palette);
        AppFixture finder(fake::freePort());
        finder.window.setPalette(palette);
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        ResultsFeed* feed = finder.window.resultsFeed();
        feed->startScan(QStringLiteral("127.0.0"), {}, 1);
        feed->startScan(QStringLiteral("127.0.0"), {}, 2);
        finder.present({"127.0.0.4", "Norvale Basic", {}, 1});
        finder.present({"127.0.0.5", "Norvale Basic", {}, 2});
        finder.present({{}, {}, kScanComplete, 1});
        ResultsView* list = finder.results();
        QCoreApplication::processEvents();
        const QColor background = list->viewport()->palette().color(QPalette::Window);
        // The pixel of a row's text that stands furthest from the list: a glyph's core.
        const auto ink = [&](int row) {
            const QImage shot = list->viewport()->grab(list->textRect(finder.row(row))).toImage();
            QColor most = background;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    if (contrastRatio(pixel, background) > contrastRatio(most, background)) {
                        most = pixel;
                    }
                }
            }
            return most;
        };
        const QColor newestLine = ink(0); // "Scanning..."
        const QColor earlierLink = ink(1);
        const QColor newestLink = ink(2);
        const QColor earlierLine = ink(3); // the earlier sweep's "Scan complete."
        const QString figures = QStringLiteral("links %1 / %2, lines %3 / %4")
                                    .arg(contrastRatio(newestLink, background))
                                    .arg(contrastRatio(earlierLink, background))
                                    .arg(contrastRatio(newestLine, background))
                                    .arg(contrastRatio(earlierLine, background));
        for (const QColor& row : {newestLine, earlierLink, newestLink, earlierLine}) {
            QVERIFY2(contrastRatio(row, background) >= kTextContrast, qPrintable(figures));
        }
        for (const auto& [newest, earlier] :
             {std::pair{newestLink, earlierLink}, std::pair{newestLine, earlierLine}}) {
            QVERIFY2(contrastRatio(newest, earlier) >= 1.4, qPrintable(figures));
            QVERIFY2(contrastRatio(earlier, background) < contrastRatio(newest, background),
                     qPrintable(figures));
        }
        const QColor link = palette.color(QPalette::Link);
        QVERIFY2(std::abs(earlierLink.hslHue() - link.hslHue()) <= 6,
                 qPrintable(earlierLink.name()));
        QVERIFY2(std::abs(newestLink.hslHue() - link.hslHue()) <= 6, qPrintable(newestLink.name()));
        QCOMPARE(ResultRowDelegate::toolTip(finder.row(1), list->visualRect(finder.row(1)),
                                            list->fontMetrics()),
                 QStringLiteral("from the earlier scan of 127.0.0.0/24"));
        QVERIFY(ResultRowDelegate::toolTip(finder.row(2), list->visualRect(finder.row(2)),
                                           list->fontMetrics())
                    .isEmpty());
        // Still a link that opens its page.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->textRect(finder.row(1)).center());
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.4")});
    }

    // A double click on a device's text opens its page once.
    void doubleClickOpensOnce() {
        AppFixture finder(fake::freePort());
        finder.present(ScanResult{"127.0.0.23", "Norvale Basic", ""});
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        ResultsView* list = finder.results();
        const QPoint onText = list->textRect(finder.row(0)).center();
        // What the desktop sends for a double click: press, release, double click, release.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onText);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onText);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onText);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.23")});
    }

    // A click sequence opens once, however many clicks it has; a click after the
    // double-click interval opens again.
    void clickSequenceOpensOnce_data() {
        QTest::addColumn<int>("clicks");
        QTest::newRow("double click") << 2;
        QTest::newRow("triple click") << 3;
        QTest::newRow("quadruple click") << 4;
    }
    void clickSequenceOpensOnce() {
        QFETCH(int, clicks);
        AppFixture finder(fake::freePort());
        finder.present(ScanResult{"127.0.0.23", "Norvale Basic", ""});
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        ResultsView* list = finder.results();
        const QPoint onText = list->textRect(finder.row(0)).center();
        // What the desktop sends, with its own timestamps: press, release, then for each
        // further click a press (the second followed by a double click) and a release.
        QWidget* viewport = list->viewport();
        const auto send = [&](QEvent::Type type, unsigned long ms) {
            const Qt::MouseButtons held =
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, onText, viewport->mapToGlobal(onText), Qt::LeftButton, held, {},
                              QPointingDevice::primaryPointingDevice());
            event.setTimestamp(ms);
            QApplication::sendEvent(viewport, &event);
        };
        const unsigned long gap = 80; // well within any double-click interval
        unsigned long at = 100000;
        for (int click = 1; click <= clicks; ++click) {
            send(QEvent::MouseButtonPress, at);
            if (click == 2) {
                send(QEvent::MouseButtonDblClick, at);
            }
            send(QEvent::MouseButtonRelease, at + gap / 2);
            at += gap;
        }
        QCOMPARE(recorder.opened.size(), 1);
        at += static_cast<unsigned long>(QApplication::doubleClickInterval());
        send(QEvent::MouseButtonPress, at);
        send(QEvent::MouseButtonRelease, at + gap / 2);
        QCOMPARE(recorder.opened.size(), 2);
    }

    // Rows stay one line: one too wide for the window ends in "…", and its full text is in
    // its tooltip and its accessible name. The lines a sweep may end with fit the window
    // as it opens, the macOS advice included.
    void nothingIsCutOffForGood() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        ResultsView* list = finder.results();
        SweepNote notProbed{NoteKind::NotProbedSystem, "192.168.100", 254};
        notProbed.error = EMFILE;
        const QStringList endLines =
            sweepNoteLines(SweepNote{NoteKind::NoHostReached, "192.168.100"}) +
            QStringList{localNetworkAdvice()} + sweepNoteLines(notProbed);
        for (const QString& line : endLines) {
            finder.present(ScanResult{{}, {}, line.toStdString()});
        }
        QCoreApplication::processEvents();
        for (int row = 0; row < finder.model()->rowCount(); ++row) {
            QVERIFY2(!list->isElided(finder.row(row)),
                     qPrintable(finder.row(row).data().toString()));
        }

        finder.window.resize(230, finder.window.height());
        QTRY_VERIFY(list->isElided(finder.row(0)));
        const QString full = finder.row(0).data().toString();
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(0);
        QCOMPARE(row->text(QAccessible::Name), full);
        const QRect area = list->visualRect(finder.row(0));
        QHelpEvent help(QEvent::ToolTip, area.center(),
                        list->viewport()->mapToGlobal(area.center()));
        QCoreApplication::sendEvent(list->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), full);
    }

    void emptyMessageMakesAVisibleRow() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.present(ScanResult{});
        finder.present(ScanResult{{}, {}, "next"});
        QCOMPARE(finder.rowTexts(), (QStringList{QString(), QStringLiteral("next")}));
        ResultsView* list = finder.results();
        const QRect empty = list->visualRect(finder.row(0));
        QVERIFY(empty.height() >= list->fontMetrics().height());
        QCOMPARE(list->visualRect(finder.row(1)).top(), empty.bottom() + 1);
    }

    // Markup in a record is shown as the characters it is made of.
    void rowsAreNeverRichText() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.present(ScanResult{"10.0.0.1", "<b>bold</b>", ""});
        finder.present(ScanResult{{}, {}, "<i>x</i>"});
        QCOMPARE(finder.rowTexts(), (QStringList{QStringLiteral("[+] 10.0.0.1 - <b>bold</b>"),
                                                 QStringLiteral("<i>x</i>")}));
        ResultsView* list = finder.results();
        const QFontMetrics metrics = list->fontMetrics();
        QCOMPARE(list->textRect(finder.row(0)).width(),
                 metrics.horizontalAdvance(finder.row(0).data().toString()));
        QCOMPARE(list->textRect(finder.row(1)).width(),
                 metrics.horizontalAdvance(QStringLiteral("<i>x</i>")));
    }

    void newestRowStaysInView() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        const QSize before = finder.window.size();
        ResultsView* list = finder.results();
        const auto lastRowInView = [&] {
            const QRect last = list->visualRect(finder.row(finder.model()->rowCount() - 1));
            QScrollBar* bar = list->verticalScrollBar();
            return bar->maximum() > 0 && bar->value() == bar->maximum() &&
                   list->viewport()->rect().contains(last);
        };
        for (int i = 0; i < 300; ++i) {
            finder.present(
                ScanResult{"127.0.0." + std::to_string(i % 254 + 1), "Norvale Basic", ""});
            if (i % 50 == 0) {
                QTRY_VERIFY(finder.model()->rowCount() < 20 || lastRowInView());
            }
        }
        QTRY_VERIFY(lastRowInView());
        QCOMPARE(finder.window.size(), before); // rows never grow the window
    }

    void resizeKeepsWhatTheUserLooksAt() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        ResultsView* list = finder.results();
        for (int i = 0; i < 100; ++i) {
            finder.present(ScanResult{{}, {}, std::to_string(i)});
        }
        QScrollBar* bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        bar->triggerAction(QAbstractSlider::SliderToMinimum); // as the user would
        QCOMPARE(bar->value(), 0);
        finder.window.resize(finder.window.width() + 40, finder.window.height() + 30);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
    }

    void fewRowsStayAtTheTop() {
        AppFixture finder(fake::freePort());
        finder.present(ScanResult{{}, {}, "Scanning..."});
        QCoreApplication::processEvents();
        QCOMPARE(finder.results()->verticalScrollBar()->value(), 0);
    }

    void linkReactsOnlyToItsText_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }

    void linkReactsOnlyToItsText() {
        QFETCH(Qt::LayoutDirection, direction);
        AppFixture finder(fake::freePort());
        finder.window.setLayoutDirection(direction);
        ResultsView* list = finder.results();
        finder.present(ScanResult{"127.0.0.23", "Norvale Basic", ""});
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        QWidget* view = list->viewport();
        const QRect text = list->textRect(finder.row(0));
        const QPoint onText = text.center();
        const QPoint beside(direction == Qt::LeftToRight ? text.right() + 40 : text.left() - 40,
                            onText.y());
        QVERIFY(view->rect().contains(beside));
        QCOMPARE(list->visualRect(finder.row(0)).contains(beside), true);

        // The text is drawn exactly where the link reacts.
        const QImage shot = view->grab().toImage();
        const QColor background = shot.pixelColor(beside);
        const auto inkIn = [&](const QRect& area) {
            for (int x = area.left(); x <= area.right(); ++x) {
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    if (shot.pixelColor(x, y) != background) {
                        return true;
                    }
                }
            }
            return false;
        };
        QVERIFY(inkIn(text));
        const QRect row = list->visualRect(finder.row(0));
        const QRect besideText = direction == Qt::LeftToRight
                                     ? QRect(QPoint(text.right() + 3, row.top()), row.bottomRight())
                                     : QRect(row.topLeft(), QPoint(text.left() - 3, row.bottom()));
        QVERIFY(!inkIn(besideText));

        QTest::mouseMove(view, onText);
        QTRY_COMPARE(view->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(view, beside);
        QTRY_VERIFY(view->cursor().shape() != Qt::PointingHandCursor);

        QTest::mouseClick(view, Qt::LeftButton, {}, beside);
        QTest::mouseClick(view, Qt::RightButton, {}, onText);
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Return);
        QTest::keyClick(list, Qt::Key_Enter);
        QVERIFY(recorder.opened.isEmpty());
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.23")});
        QTest::mouseClick(view, Qt::LeftButton, {}, onText);
        QCOMPARE(recorder.opened.size(), 2);
    }

    void hoverUnderlinesTheText() {
        AppFixture finder(fake::freePort());
        ResultsView* list = finder.results();
        finder.present(ScanResult{"127.0.0.23", "Norvale Basic", ""});
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        const QRect text = list->textRect(finder.row(0));
        const auto rowImage = [&] { return list->viewport()->grab(text.adjusted(0, 0, 0, 2)); };
        const QImage plain = rowImage().toImage();
        QTest::mouseMove(list->viewport(), text.center());
        QTRY_VERIFY(rowImage().toImage() != plain);
        // Beside the text, on the same row: no underline.
        QTest::mouseMove(list->viewport(), text.bottomRight() + QPoint(30, 0));
        QTRY_COMPARE(rowImage().toImage(), plain);
    }

    // To assistive technology a device row is a link named by its text, whose one action
    // opens its page; a message row is static text with no action.
    void assistiveTechnologyReadsAndOpensRows() {
        AppFixture finder(fake::freePort());
        ResultsView* list = finder.results();
        finder.present(ScanResult{{}, {}, "Scanning..."});
        finder.present(ScanResult{"127.0.0.23", "Norvale Basic", ""});
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
        QVERIFY(view);
        QCOMPARE(view->role(), QAccessible::List);
        QCOMPARE(view->childCount(), 2);
        QAccessibleInterface* message = view->child(0);
        QAccessibleInterface* device = view->child(1);
        QCOMPARE(message->role(), QAccessible::StaticText);
        QCOMPARE(message->text(QAccessible::Name), QStringLiteral("Scanning..."));
        QVERIFY(!message->actionInterface());
        QCOMPARE(device->role(), QAccessible::Link);
        QVERIFY(device->state().linked);
        QCOMPARE(device->text(QAccessible::Name), QStringLiteral("[+] 127.0.0.23 - Norvale Basic"));
        QCOMPARE(device->parent(), view);
        QCOMPARE(view->indexOfChild(device), 1);
        QVERIFY(device->actionInterface());
        const QString press = QAccessibleActionInterface::pressAction();
        QCOMPARE(device->actionInterface()->actionNames(), QStringList{press});
        device->actionInterface()->doAction(press);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.23")});
        device->actionInterface()->doAction(press);
        QCOMPARE(recorder.opened.size(), 2);

        // Keyboard focus on the row: the list reports it as its focused child.
        list->setFocus();
        list->setCurrentIndex(finder.row(1));
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(view->focusChild(), device);
        QVERIFY(device->state().focused);

        // Cleared: no interface of a row that is gone can be had any more.
        const QAccessible::Id id = QAccessible::uniqueId(device);
        finder.model()->clear();
        QCOMPARE(view->childCount(), 0);
        QVERIFY(!QAccessible::accessibleInterface(id));
        QVERIFY(!view->child(0));
    }

    // The Copy shortcut on a device row puts its address on the clipboard.
    void copyPutsTheAddressOnTheClipboard() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        ResultsView* list = finder.results();
        finder.present(ScanResult{{}, {}, "Scanning..."});
        finder.present(ScanResult{"127.0.0.23", "Norvale Basic", ""});
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        list->setCurrentIndex(finder.row(0));
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        list->setCurrentIndex(finder.row(1));
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.23"));
        QVERIFY(recorder.opened.isEmpty());
    }
};

QTEST_MAIN(ResultsViewTest)
#include "resultsview_test.moc"
