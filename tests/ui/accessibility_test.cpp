// The window under an accessibility bridge with a client reading the tree, as under a
// screen reader: rows that come and go leave nothing dead behind, and scans are announced.
// Needs a platform with accessibility (tests/ui/with-a11y-bus.sh); skips itself elsewhere.
#include "tests/support/fakelan.h"
#include "tests/ui/scannerappfixture.h"
#include "tests/ui/urlrecorder.h"
#include "ui/results/announcer.h"
#include "ui/results/resultsaccessible.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/startup/translations.h"
#include "ui/window/offeredprefixes.h"
#include "ui/window/subnetentry.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <set>

using namespace std::chrono_literals;

namespace {

const char* const kNotActive = "accessibility is not active: needs the xcb platform, a session "
                               "bus with the accessibility bus, and "
                               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1";

bool activateAccessibility() {
    QAccessible::setActive(true);
    return QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000);
}

// Presses Scan five times 0.3 s apart against 127 answering devices and waits until all
// five sweeps have completed.
void fivePresses(AppFixture& finder) {
    int completions = 0;
    ResultsModel* rows = finder.model();
    const auto counting = QObject::connect(
        rows, &QAbstractItemModel::rowsInserted, rows, [&](const QModelIndex&, int at) {
            completions += rows->index(at, 0).data().toString() == QLatin1String("Scan complete.");
        });
    for (int press = 0; press < 5; ++press) {
        finder.press();
        QTest::qWait(300);
    }
    QTRY_COMPARE_WITH_TIMEOUT(completions, 5, 30000);
    QObject::disconnect(counting);
}

// What a client script prints of this process's tree over AT-SPI, line by line.
QStringList readOverTheBus(const QString& script, const QStringList& options = {}) {
    QProcess reader;
    reader.start(script,
                 QStringList{QString::number(QCoreApplication::applicationPid())} + options);
    // The window answers the reader's questions from its event loop: keep it running.
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 20000)) {
        return {QStringLiteral("the reader did not end")};
    }
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The results list's rows as another process reads them over AT-SPI: with "describe",
// one "role|name|description" line per row.
QStringList rowsOverTheBus(const QStringList& options) {
    return readOverTheBus(QStringLiteral(ATSPI_ROWS), options);
}

// The scan's progress bar as another process reads it over AT-SPI:
// "role|name|value|minimum|maximum|showing", or "none".
QString progressOverTheBus() {
    return readOverTheBus(QStringLiteral(ATSPI_PROGRESS)).value(0);
}

// Everything the window tells the bridge, passed on to it, with what a screen reader would
// speak on its own (announcements, or before Qt 6.8 notifications that show) and every
// change of a description noted on the way.
struct BridgeWatch {
    BridgeWatch() {
        spoken().clear();
        entryFocused() = 0;
        descriptionsChanged() = 0;
        rowsCreated().clear();
        bridge() = QAccessible::installUpdateHandler(&note);
    }
    ~BridgeWatch() { QAccessible::installUpdateHandler(bridge()); }
    BridgeWatch(const BridgeWatch&) = delete;
    BridgeWatch& operator=(const BridgeWatch&) = delete;

    static QStringList& spoken() {
        static QStringList texts;
        return texts;
    }
    static int& descriptionsChanged() {
        static int changes = 0;
        return changes;
    }
    // Focus events of the prefix entry.
    static int& entryFocused() {
        static int events = 0;
        return events;
    }
    // The rows of the results list told to the bridge as created.
    static QList<int>& rowsCreated() {
        static QList<int> rows;
        return rows;
    }

private:
    static QAccessible::UpdateHandler& bridge() {
        static QAccessible::UpdateHandler handler = nullptr;
        return handler;
    }
    static void note(QAccessibleEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (event->type() == QAccessible::Announcement) {
            spoken() << static_cast<QAccessibleAnnouncementEvent*>(event)->message();
        }
#else
        QAccessibleInterface* object = event->accessibleInterface();
        if (event->type() == QAccessible::ObjectShow && object &&
            object->role() == QAccessible::Notification) {
            spoken() << object->text(QAccessible::Name);
        }
#endif
        descriptionsChanged() += event->type() == QAccessible::DescriptionChanged ? 1 : 0;
        entryFocused() += event->type() == QAccessible::Focus &&
                                  qobject_cast<SubnetEntry*>(event->object()) != nullptr
                              ? 1
                              : 0;
        if (event->type() == QAccessible::ObjectCreated &&
            qobject_cast<ResultsView*>(event->object()) != nullptr) {
            rowsCreated() << event->child();
        }
        if (bridge() != nullptr) {
            bridge()(event);
        }
    }
};

// Sees a key's release reach a widget. With a screen reader listening for keys, the bridge
// holds each key event back until the reader has had it and only then delivers it; one
// still held when the program ends is never freed.
class KeyReleaseWatch : public QObject {
public:
    KeyReleaseWatch(QWidget* target, Qt::Key key) : key(key) { target->installEventFilter(this); }

    bool released() const { return seen; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease &&
            static_cast<QKeyEvent*>(event)->key() == static_cast<int>(key)) {
            seen = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Qt::Key key;
    bool seen = false;
};

fake::FakeLan* answeringLan() {
    static fake::FakeLan lan;
    static const bool filled = [] {
        for (int host = 1; host <= 254; host += 2) {
            lan.add(host, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        }
        return true;
    }();
    (void)filled;
    return &lan;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadProgramTranslations(*QCoreApplication::instance())); }

    // The bridge as it is, with a client reading the tree on every event and walking it
    // every 100 ms, while the list is cleared and rebuilt five times in quick succession.
    void screenReaderSurvivesRebuilds() {
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        AppFixture finder(answeringLan()->port());
        finder.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        fivePresses(finder);
    }

    // Like a bridge: every event's object and some of its children are resolved at once,
    // and every id handed out is asked for again after each rebuild.
    void bridgeNeverMeetsADeadObject() {
        static std::set<QAccessible::Id> seen;
        seen.clear();
        const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* object = event->accessibleInterface();
            if (!object || !object->isValid()) {
                return;
            }
            (void)object->text(QAccessible::Name);
            (void)object->state();
            seen.insert(QAccessible::uniqueId(object));
            for (int i = 0; i < object->childCount(); i += 37) {
                if (QAccessibleInterface* child = object->child(i)) {
                    (void)child->text(QAccessible::Name);
                    seen.insert(QAccessible::uniqueId(child));
                }
            }
        });
        if (!activateAccessibility()) {
            QAccessible::installUpdateHandler(previous);
            QSKIP(kNotActive);
        }
        {
            AppFixture finder(answeringLan()->port());
            QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
            for (int press = 0; press < 5; ++press) {
                finder.press();
                QTest::qWait(50);
                for (const QAccessible::Id id : seen) {
                    if (QAccessibleInterface* again = QAccessible::accessibleInterface(id);
                        again && again->isValid()) {
                        (void)again->text(QAccessible::Name);
                        (void)again->rect();
                    }
                }
            }
            QTRY_VERIFY_WITH_TIMEOUT(finder.rowTexts().endsWith(QStringLiteral("Scan complete.")),
                                     30000);
            QTest::qWait(500);
        }
        QAccessible::installUpdateHandler(previous);
        QVERIFY(!seen.empty());
    }

    // Read over AT-SPI by another process, as a screen reader reads it: device rows are
    // links named by their text whose action opens the page, message rows static text.
    void rowsAreLinksOverTheBus() {
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        UrlRecorder recorder;
        fake::FakeLan lan;
        lan.add(4, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        lan.add(200, fake::silent());
        AppFixture finder(lan.port());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.press();
        QTRY_VERIFY_WITH_TIMEOUT(finder.rowTexts().endsWith(QStringLiteral("Scan complete.")),
                                 10000);
        QProcess reader;
        reader.start(QStringLiteral(ATSPI_ROWS),
                     {QString::number(QCoreApplication::applicationPid())});
        // The window answers the reader's questions from its event loop: keep it running.
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 20000);
        const QStringList rows =
            QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows, (QStringList{QStringLiteral("label|Scanning...|"),
                                    QStringLiteral("link|[+] 127.0.0.4 - Norvale Basic|Press"),
                                    QStringLiteral("label|Scan complete.|")}));
        QTRY_COMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.4")});
    }

    // A running sweep's progress is a progress bar of its own, named "Scan progress", whose
    // value from 0 to 254 another process reads over AT-SPI while the sweep runs, rising;
    // it is hidden once the sweep has ended, and the next scan shows it again from 0. It is
    // there to be read, not spoken: no announcement and no description change goes out for
    // it.
    void progressIsAProgressBarOverTheBus() {
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        BridgeWatch watch;
        std::atomic<int> probed{0};
        finder.window.resultsFeed()->startScan(QStringLiteral("127.0.0"),
                                               [&probed] { return probed.load(); });
        const auto barAt = [](int value) {
            return QStringLiteral("progress bar|Scan progress|%1|0|254|showing").arg(value);
        };
        probed = 60;
        QTRY_COMPARE(finder.row(0).data(ResultsModel::ProgressRole).toInt(), 60);
        QCOMPARE(progressOverTheBus(), barAt(60));
        probed = 127;
        QTRY_COMPARE(finder.row(0).data(ResultsModel::ProgressRole).toInt(), 127);
        QCOMPARE(progressOverTheBus(), barAt(127));
        QCOMPARE(rowsOverTheBus({QStringLiteral("describe")}),
                 QStringList{QStringLiteral("label|Scanning...|")});

        probed = 254;
        finder.present(ScanResult{{}, {}, kScanComplete});
        const QString ended = progressOverTheBus();
        QVERIFY2(ended.startsWith(QStringLiteral("progress bar|Scan progress|")) &&
                     ended.endsWith(QStringLiteral("|0|254|hidden")),
                 qPrintable(ended));
        QTRY_COMPARE(BridgeWatch::spoken().size(), 2);
        QTest::qWait(2 * Announcer::kSpacingMs);
        QCOMPARE(BridgeWatch::spoken(),
                 (QStringList{QStringLiteral("Scanning 127.0.0.1 to 127.0.0.254."),
                              QStringLiteral("Scan complete. No devices found.")}));
        QCOMPARE(BridgeWatch::descriptionsChanged(), 0);

        // The next scan's progress is the same bar, from its own start.
        probed = 0;
        finder.window.resultsFeed()->startScan(QStringLiteral("127.0.0"),
                                               [&probed] { return probed.load(); });
        QCOMPARE(progressOverTheBus(), barAt(0));
        probed = 40;
        QTRY_COMPARE(finder.row(0).data(ResultsModel::ProgressRole).toInt(), 40);
        QCOMPARE(progressOverTheBus(), barAt(40));
    }

    // Two presses, the first against devices that answer slowly, the second of another
    // prefix (a press of the same prefix would take the first sweep over): the first
    // press's sweep still delivers after the second, and each of its rows (its devices and
    // its "Scan complete.") says over AT-SPI which scan it came from, its completion row by
    // its name too (a screen reader speaks names); the newest scan's rows say nothing of
    // the kind.
    void rowsOfAnEarlierScanSayWhichOverTheBus() {
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        fake::FakeLan lan;
        for (const int host : {4, 6}) {
            fake::Host slow = fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n");
            slow.hold = 300ms;
            lan.add(host, slow);
        }
        AppFixture finder(lan.port());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.press();
        finder.window.subnetEntry()->setText(QStringLiteral("127.0.1"));
        finder.press();
        QTRY_COMPARE_WITH_TIMEOUT(finder.rowTexts().count(QStringLiteral("Scan complete.")), 2,
                                  10000);
        QStringList rows = rowsOverTheBus({QStringLiteral("describe")});
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.first(), QStringLiteral("label|Scanning...|"));
        rows.sort();
        const QString earlier = QStringLiteral("|from the earlier scan of 127.0.0.0/24");
        QCOMPARE(rows, (QStringList{
                           QStringLiteral("label|Earlier scan of 127.0.0.0/24 complete.") + earlier,
                           QStringLiteral("label|Scan complete.|"),
                           QStringLiteral("label|Scanning...|"),
                           QStringLiteral("link|[+] 127.0.0.4 - Norvale Basic") + earlier,
                           QStringLiteral("link|[+] 127.0.0.6 - Norvale Basic") + earlier,
                       }));
    }

    // Typing a device's last number in the list makes its row the focused one, as a
    // screen reader reads it over AT-SPI; a number no device has leaves the focus where
    // it was before the search began, even past a partial match, and is said.
    void typingALastNumberFocusesItsRowOverTheBus() {
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        BridgeWatch watch;
        finder.present(ScanResult{{}, {}, "Scanning..."});
        for (const char* address : {"127.0.0.4", "127.0.0.45", "127.0.0.145"}) {
            finder.present(ScanResult{address, "Norvale Basic", ""});
        }
        ResultsView* list = finder.results();
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClicks(list, QStringLiteral("45"));
        QCOMPARE(rowsOverTheBus({QStringLiteral("focused")}),
                 QStringList{QStringLiteral("[+] 127.0.0.45 - Norvale Basic")});
        QTest::qWait(QApplication::keyboardInputInterval() + 100); // a new search
        QTest::keyClicks(list, QStringLiteral("9"));
        QCOMPARE(rowsOverTheBus({QStringLiteral("focused")}),
                 QStringList{QStringLiteral("[+] 127.0.0.45 - Norvale Basic")});
        QTRY_VERIFY(BridgeWatch::spoken().contains(QStringLiteral("No device ending in 9")));
        // A search that passes a partial match (.145) and then misses ends where it began.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::keyClicks(list, QStringLiteral("149"));
        QCOMPARE(rowsOverTheBus({QStringLiteral("focused")}),
                 QStringList{QStringLiteral("[+] 127.0.0.45 - Norvale Basic")});
        QTRY_VERIFY(BridgeWatch::spoken().contains(QStringLiteral("No device ending in 149")));
    }

    // Rows that arrive close together are told to the bridge as created by one event for
    // the newest of them, so that a screen reader has few to look at however many devices a
    // scan finds; a row after a quiet while is told at once, rows cleared before being told
    // are not told, and a client that asks for the list's children still gets every row.
    void rowsAreToldInBatches_data() {
        QTest::addColumn<QList<int>>("bursts"); // rows appended together, a quiet while apart
        QTest::addColumn<bool>("clearAfter");   // a new scan clears them at once
        QTest::addColumn<QList<int>>("told");   // the rows told as created, in order
        QTest::newRow("one row") << QList<int>{1} << false << QList<int>{0};
        QTest::newRow("a burst of 254") << QList<int>{254} << false << QList<int>{0, 253};
        QTest::newRow("two bursts") << QList<int>{50, 30} << false << QList<int>{0, 49, 50, 79};
        QTest::newRow("a burst cleared at once") << QList<int>{100} << true << QList<int>{0, 0};
    }
    void rowsAreToldInBatches() {
        QFETCH(QList<int>, bursts);
        QFETCH(bool, clearAfter);
        QFETCH(QList<int>, told);
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        BridgeWatch watch;
        int host = 0;
        for (const int rows : bursts) {
            QTest::qWait(3 * kRowsCreatedIntervalMs); // a quiet while
            for (int row = 0; row < rows; ++row) {
                const std::string address = "127.0.0." + std::to_string(++host % 255);
                finder.present(ScanResult{address, "Norvale Basic", ""});
            }
        }
        if (clearAfter) {
            finder.window.resultsFeed()->startScan(QStringLiteral("127.0.0"));
        }
        QTRY_COMPARE(BridgeWatch::rowsCreated().size(), told.size());
        QTest::qWait(3 * kRowsCreatedIntervalMs);
        QCOMPARE(BridgeWatch::rowsCreated(), told);
        const QStringList rows = rowsOverTheBus({QStringLiteral("describe")});
        QCOMPARE(rows.size(), finder.model()->rowCount());
        QCOMPARE(rows.last().section(u'|', 1, 1), finder.rowTexts().last());
    }

    // The entry's text read over AT-SPI by another process as a screen reader reads it at
    // the caret: the character, word and line at the start, the last character and the
    // end, each answered within a second (a bridge that loops never answers) and right.
    void entryTextAnswersOverTheBus_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("answers"); // offset|boundary|text|start|end
        QTest::newRow("a prefix") << "10.77.1"
                                  << QStringList{
                                         "0|char|1|0|1", "0|word|10|0|2", "0|line|10.77.1|0|7",
                                         "6|char|1|6|7", "6|word|1|6|7",  "6|line|10.77.1|0|7",
                                         "7|char||7|7",  "7|word|1|6|7",  "7|line|10.77.1|0|7"};
        QTest::newRow("one character")
            << "1" << QStringList{"0|char|1|0|1", "0|word|1|0|1", "0|line|1|0|1",
                                  "1|char||1|1",  "1|word|1|0|1", "1|line|1|0|1"};
        QTest::newRow("empty") << "" << QStringList{"0|char||0|0", "0|word||0|0", "0|line||0|0"};
    }
    void entryTextAnswersOverTheBus() {
        QFETCH(QString, text);
        QFETCH(QStringList, answers);
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setText(text);
        entry->setFocus();
        entry->end(false);
        QProcess reader;
        reader.start(QStringLiteral(ATSPI_TEXT),
                     {QString::number(QCoreApplication::applicationPid())});
        // The window answers the reader's questions from its event loop: keep it running.
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 30000);
        QStringList lines =
            QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() && lines.first() == QStringLiteral("text:") + text,
                 qPrintable(lines.join(u'\n')));
        lines.removeFirst();
        QStringList got;
        for (const QString& line : lines) {
            const QStringList fields = line.split(u'|');
            QVERIFY2(fields.size() == 6, qPrintable(line)); // "timeout" has three
            QVERIFY2(fields[5].toInt() < 1000, qPrintable(line));
            got << fields.mid(0, 5).join(u'|');
        }
        QCOMPARE(got, answers);
    }

    // A screen reader finds the entry's arrow over AT-SPI as a push button by its name, and
    // its press (a screen reader's click) opens the list of offers, which says its count.
    void theArrowIsPressedOverTheBus() {
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        AppFixture finder(fake::freePort());
        finder.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setOfferSource([] {
            return QList<OfferedPrefix>{{QStringLiteral("127.0.0"), {QStringLiteral("lo")}}};
        });
        const BridgeWatch watch;
        QProcess reader;
        reader.start(QStringLiteral(ATSPI_ARROW),
                     {QString::number(QCoreApplication::applicationPid())});
        // The window answers the reader's questions from its event loop: keep it running.
        QTRY_VERIFY_WITH_TIMEOUT(reader.state() == QProcess::NotRunning, 30000);
        const QStringList lines =
            QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 3, qPrintable(lines.join(u'|')));
        QCOMPARE(lines.at(0), QStringLiteral("role:push button"));
        QVERIFY2(lines.at(1).split(u':').last().split(u',').contains(QStringLiteral("Press")),
                 qPrintable(lines.at(1)));
        QCOMPARE(lines.at(2), QStringLiteral("pressed:True"));
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(entry->hasFocus());
        QTRY_COMPARE(BridgeWatch::spoken().filter(QStringLiteral("offered")),
                     QStringList{QStringLiteral("1 network offered")});
        QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
    }

    // Many presses in quick succession: speech keeps up. What earlier presses still had
    // waiting is dropped; the end is told within a second of the newest scan's own "Scan
    // complete." row whatever older sweeps still do, with the number of distinct devices
    // listed, and no earlier scan's end is told.
    void speechKeepsUpWithPresses_data() {
        QTest::addColumn<int>("presses");
        QTest::addColumn<int>("gapMs");
        QTest::newRow("10 presses 0.3 s apart") << 10 << 300;
        QTest::newRow("20 presses 10 ms apart") << 20 << 10;
        QTest::newRow("50 presses in 1.4 s") << 50 << 28;
    }
    void speechKeepsUpWithPresses() {
        QFETCH(int, presses);
        QFETCH(int, gapMs);
        static QStringList spoken;
        static QElapsedTimer clock;
        static qint64 lastSpokenAt = 0;
        static qint64 endSpokenAt = -1;
        spoken.clear();
        endSpokenAt = -1;
        const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QString text;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            if (event->type() == QAccessible::Announcement) {
                text = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
            }
#else
            QAccessibleInterface* object = event->accessibleInterface();
            if (event->type() == QAccessible::ObjectShow && object &&
                object->role() == QAccessible::Notification) {
                text = object->text(QAccessible::Name);
            }
#endif
            if (!text.isEmpty()) {
                spoken << text;
                lastSpokenAt = clock.elapsed();
                if (text.startsWith(QLatin1String("Scan complete."))) {
                    endSpokenAt = lastSpokenAt;
                }
            }
        });
        if (!activateAccessibility()) {
            QAccessible::installUpdateHandler(previous);
            QSKIP(kNotActive);
        }
        AppFixture finder(answeringLan()->port());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        int completions = 0;
        int newestCompletions = 0; // rows of the newest scan as they arrived
        qint64 lastCompletionAt = 0;
        qint64 newestCompletionAt = -1;
        ResultsModel* rows = finder.model();
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, rows,
                         [&](const QModelIndex&, int at) {
                             const QModelIndex row = rows->index(at, 0);
                             if (row.data().toString() == QLatin1String("Scan complete.")) {
                                 ++completions;
                                 lastCompletionAt = clock.elapsed();
                                 if (!row.data(ResultsModel::EarlierScanRole).toBool()) {
                                     newestCompletionAt = lastCompletionAt;
                                     ++newestCompletions;
                                 }
                             }
                         });
        clock.start();
        for (int press = 0; press < presses; ++press) {
            finder.press();
            QTest::qWait(gapMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(completions, presses, 60000);
        const QString end = QStringLiteral("Scan complete. 127 devices found.");
        QTRY_VERIFY_WITH_TIMEOUT(spoken.endsWith(end), 15000);
        QTest::qWait(2 * Announcer::kSpacingMs);
        QAccessible::installUpdateHandler(previous);
        QCOMPARE(spoken.last(), end);
        // An end is told only for a scan that was the newest when its row came (a press
        // whose sweep ended before the next press): never an earlier scan's.
        const qsizetype ends = spoken.filter(QStringLiteral("Scan complete.")).size();
        QVERIFY2(
            ends >= 1 && ends <= newestCompletions,
            qPrintable(QStringLiteral("%1 ends told, %2 newest").arg(ends).arg(newestCompletions)));
        QVERIFY2(spoken.size() <= 2 * presses + Announcer::kMostWaiting,
                 qPrintable(spoken.join(QLatin1Char('\n'))));
        QVERIFY(newestCompletionAt >= 0);
        const qint64 late = endSpokenAt - newestCompletionAt;
        QVERIFY2(late >= 0 && late < 1000, qPrintable(QString::number(late)));
        qInfo("%lld announcements; the end was told %lld ms after the newest scan's own "
              "\"Scan complete.\" row, which came %lld ms before the last sweep's",
              static_cast<long long>(spoken.size()), static_cast<long long>(late),
              static_cast<long long>(lastCompletionAt - newestCompletionAt));
    }

    // Twenty presses on a prefix whose first fifty hosts stay silent (each of those sweeps
    // waits a second on them), then one on a prefix where every host refuses: the newest
    // scan ends at once while the older sweeps still run, and its end is told within a
    // second of its own "Scan complete." row, before the older sweeps have ended; their
    // ends are never told.
    void theNewestEndIsToldWhileOlderSweepsRun() {
        static QStringList spoken;
        static QElapsedTimer clock;
        static qint64 endSpokenAt = -1;
        spoken.clear();
        endSpokenAt = -1;
        const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QString text;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            if (event->type() == QAccessible::Announcement) {
                text = static_cast<QAccessibleAnnouncementEvent*>(event)->message();
            }
#else
            QAccessibleInterface* object = event->accessibleInterface();
            if (event->type() == QAccessible::ObjectShow && object &&
                object->role() == QAccessible::Notification) {
                text = object->text(QAccessible::Name);
            }
#endif
            if (text.startsWith(QLatin1String("Scan complete."))) {
                spoken << text;
                endSpokenAt = clock.elapsed();
            }
        });
        if (!activateAccessibility()) {
            QAccessible::installUpdateHandler(previous);
            QSKIP(kNotActive);
        }
        fake::FakeLan lan;
        for (int host = 1; host <= 50; ++host) {
            lan.add(host, fake::silent());
        }
        AppFixture finder(lan.port());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        ResultsModel* rows = finder.model();
        int completions = 0;
        qint64 newestAt = -1;
        int completionsWhenTold = -1;
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, rows,
                         [&](const QModelIndex&, int at) {
                             const QModelIndex row = rows->index(at, 0);
                             if (row.data().toString() != QLatin1String("Scan complete.")) {
                                 return;
                             }
                             ++completions;
                             if (!row.data(ResultsModel::EarlierScanRole).toBool()) {
                                 newestAt = clock.elapsed();
                             }
                         });
        constexpr int kOlder = 20;
        clock.start();
        for (int press = 0; press < kOlder; ++press) {
            finder.press();
            QTest::qWait(10);
        }
        finder.window.subnetEntry()->setText(QStringLiteral("127.0.1"));
        finder.press();
        QTRY_VERIFY_WITH_TIMEOUT(endSpokenAt >= 0, 30000);
        completionsWhenTold = completions;
        QVERIFY(newestAt >= 0);
        const qint64 late = endSpokenAt - newestAt;
        qInfo("behind %d running sweeps: the end was told %lld ms after its row, with %d of "
              "%d sweeps ended",
              kOlder, static_cast<long long>(late), completionsWhenTold, kOlder + 1);
        const bool onTime = late >= 0 && late < 1000;
        // The older sweeps end before the test does, told or not.
        const bool drained =
            QTest::qWaitFor([&] { return completions == kOlder + 1; }, kSweepEndsMs * 2);
        QTest::qWait(2 * Announcer::kSpacingMs); // an end told late would come by now
        QAccessible::installUpdateHandler(previous);
        QVERIFY2(onTime, qPrintable(QString::number(late)));
        QVERIFY2(completionsWhenTold < kOlder + 1, "the end waited for the older sweeps");
        QVERIFY(drained);
        QCOMPARE(spoken, QStringList{QStringLiteral("Scan complete. No devices found.")});
    }

    // Typing a prefix opens no list and says nothing over the keys' echo; Down opens the
    // list of offers and says its count. While an offer is highlighted the entry is not told
    // focused. However the list closes from an offer, the entry is told focused again, once,
    // so that the screen reader leaves the offer it was on and echoes the next keys typed
    // into the entry; closed with no offer highlighted, "List closed" is said.
    void offersAreSpokenWhenAskedForAndGiveTheFocusBack() {
        if (!activateAccessibility()) {
            QSKIP(kNotActive);
        }
        AppFixture finder(fake::freePort());
        finder.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setOfferSource([] {
            return QList<OfferedPrefix>{{QStringLiteral("127.0.0"), {QStringLiteral("lo")}},
                                        {QStringLiteral("10.8.0"), {QStringLiteral("tun0")}}};
        });
        entry->clear();
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus()); // the list stays open only beside a focused entry
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        const BridgeWatch watch;
        const auto offersSaid = [] {
            return BridgeWatch::spoken().filter(QStringLiteral("offered"));
        };
        // Each key where the window delivers it: to the list while it shows, else the entry.
        // The bridge may hold a key back until screen readers have had it: each is waited
        // for, up to its release, as a person types.
        const auto press = [&](Qt::Key key) {
            QWidget* target = popup->isVisible() ? popup : static_cast<QWidget*>(entry);
            const KeyReleaseWatch watchRelease(target, key);
            QTest::keyClick(target, key);
            return QTest::qWaitFor([&] { return watchRelease.released(); });
        };
        const QString prefix = QStringLiteral("127.0.0");
        for (qsizetype typed = 1; typed <= prefix.size(); ++typed) {
            const QChar c = prefix.at(typed - 1);
            QVERIFY(press(c == u'.' ? Qt::Key_Period : static_cast<Qt::Key>(c.unicode())));
            QTRY_COMPARE(entry->text(), prefix.left(typed));
        }
        QTest::qWait(2 * Announcer::kSpacingMs); // anything said on the way has gone out
        QVERIFY(!popup->isVisible());
        QVERIFY2(offersSaid().isEmpty(), qPrintable(offersSaid().join(u'|')));
        QCOMPARE(BridgeWatch::entryFocused(), 0);
        // Escape on an offer, and Return on another: each closing focuses the entry once.
        const struct {
            Qt::Key close;
            int downs;
            QString text;
        } closings[] = {{Qt::Key_Escape, 2, prefix}, {Qt::Key_Return, 3, QStringLiteral("10.8.0")}};
        int opened = 0;
        QAccessibleInterface* accessibleEntry = QAccessible::queryAccessibleInterface(entry);
        for (const auto& closing : closings) {
            QVERIFY(press(Qt::Key_Down));
            QTRY_VERIFY(popup->isVisible());
            ++opened;
            QTRY_COMPARE(offersSaid().size(), opened);
            QCOMPARE(offersSaid().last(), QStringLiteral("2 networks offered"));
            QVERIFY(accessibleEntry->state().focused);
            const int focusedOnOpening = BridgeWatch::entryFocused();
            for (int down = 1; down < closing.downs; ++down) {
                QVERIFY(press(Qt::Key_Down));
                // The offer has the screen reader's focus, not the entry showing it, so
                // the next move is read as the offer alone.
                QVERIFY(!accessibleEntry->state().focused);
            }
            QCOMPARE(BridgeWatch::entryFocused(), focusedOnOpening);
            const int focusedBefore = BridgeWatch::entryFocused();
            QVERIFY(press(closing.close));
            QTRY_VERIFY(!popup->isVisible());
            QTRY_COMPARE(BridgeWatch::entryFocused(), focusedBefore + 1);
            QCOMPARE(entry->text(), closing.text);
            QTest::qWait(100); // a second event would come from a queued step
            QCOMPARE(BridgeWatch::entryFocused(), focusedBefore + 1);
        }
        QVERIFY(press(Qt::Key_Backspace)); // the next key reaches the entry
        QTRY_COMPARE(entry->text(), QStringLiteral("10.8."));
        // Escape straight after opening: the screen reader never left the entry, so the
        // closing itself is said.
        QVERIFY(press(Qt::Key_Down));
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(press(Qt::Key_Escape));
        QTRY_VERIFY(!popup->isVisible());
        QTRY_VERIFY2(BridgeWatch::spoken().contains(QStringLiteral("List closed")),
                     qPrintable(BridgeWatch::spoken().join(u'|')));
        QVERIFY(accessibleEntry->state().focused);
        QCOMPARE(entry->text(), QStringLiteral("10.8."));
    }

    // What reaches the bridge when a scan runs: its start, its devices and its end, each
    // in an event a screen reader speaks (an announcement, or before Qt 6.8 a notification
    // that shows). A silent host keeps the sweep going for a second after the device, so
    // the device's line is out before the end (a line still waiting then is left out).
    void scansAreAnnounced() {
        static QStringList spoken;
        spoken.clear();
        const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
            if (event->type() == QAccessible::Announcement) {
                spoken << static_cast<QAccessibleAnnouncementEvent*>(event)->message();
            }
#else
            QAccessibleInterface* object = event->accessibleInterface();
            if (event->type() == QAccessible::ObjectShow && object &&
                object->role() == QAccessible::Notification) {
                spoken << object->text(QAccessible::Name);
            }
#endif
        });
        if (!activateAccessibility()) {
            QAccessible::installUpdateHandler(previous);
            QSKIP(kNotActive);
        }
        fake::FakeLan lan;
        lan.add(4, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        lan.add(200, fake::silent());
        AppFixture finder(lan.port());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.press();
        QTRY_VERIFY_WITH_TIMEOUT(spoken.size() >= 3, 10000);
        QAccessible::installUpdateHandler(previous);
        QCOMPARE(spoken, (QStringList{QStringLiteral("Scanning 127.0.0.1 to 127.0.0.254."),
                                      QStringLiteral("Found Norvale Basic at 127.0.0.4."),
                                      QStringLiteral("Scan complete. 1 device found.")}));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
