// The real window on the offscreen platform: validation, scanning, rows and links.
#include "discovery/scanner.h"
#include "tests/support/fakelan.h"
#include "tests/ui/scannerappfixture.h"
#include "tests/ui/urlrecorder.h"
#include "ui/common/owncolours.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"
#include "ui/window/subnetvalidator.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QCompleter>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <atomic>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// The narrowest size a widget was given, from its resize events.
class NarrowestSeen : public QObject {
public:
    explicit NarrowestSeen(QWidget* widget) : width(widget->width()) {
        widget->installEventFilter(this);
    }
    int width;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            width = std::min(width, static_cast<QResizeEvent*>(event)->size().width());
        }
        return QObject::eventFilter(watched, event);
    }
};

// A press and its release handed to window back to back, with nothing run between them, as
// a tap or a clicker's click arrives (QTest's own clicks let posted events run between).
void instantClick(QWindow* window, const QPoint& at) {
    const QPointF local(at);
    const QPointF global = window->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
}

class WindowTest : public QObject {
    Q_OBJECT

private:
    UrlRecorder recorder;

    // The contrast ratio of two colours, as the web's accessibility guidelines define it.
    static double contrast(const QColor& a, const QColor& b) {
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        const double la = luminance(a);
        const double lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }

    static QColor leftBorderColour(QWidget* entry) {
        return entry->grab().toImage().pixelColor(0, entry->height() / 2);
    }

private slots:
    void init() { recorder.opened.clear(); }

    void validatesPrefixes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("home network") << "192.168.1" << true;
        QTest::newRow("ten") << "10.0.0" << true;
        QTest::newRow("leading zeros") << "192.168.001" << true;
        QTest::newRow("all zeros") << "000.000.000" << true;
        QTest::newRow("highest") << "255.255.255" << true;
        QTest::newRow("single digits") << "1.2.3" << true;
        QTest::newRow("two hundreds") << "249.250.199" << true;
        QTest::newRow("four octets") << "192.168.1.5" << false;
        QTest::newRow("two octets") << "192.168" << false;
        QTest::newRow("octet above 255") << "256.1.1" << false;
        QTest::newRow("three hundred") << "10.300.1" << false;
        QTest::newRow("empty octet") << "192..1" << false;
        QTest::newRow("leading dot") << ".168.1" << false;
        QTest::newRow("sign") << "+1.2.3" << false;
        QTest::newRow("four digits") << "0192.168.1" << false;
        QTest::newRow("trailing dot") << "192.168.1." << false;
        QTest::newRow("leading space") << " 192.168.1" << false;
        QTest::newRow("inner space") << "192.168. 1" << false;
        QTest::newRow("trailing line end") << "192.168.1\n" << false;
        QTest::newRow("commas") << "192,168,1" << false;
        QTest::newRow("non-ASCII digits") << QString::fromUtf8("١٩٢.١٦٨.١") << false;
        QTest::newRow("empty") << "" << false;
    }
    void validatesPrefixes() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const auto error = validateSubnet(text);
        QCOMPARE(!error.has_value(), valid);
        if (error) {
            QCOMPARE(*error, QStringLiteral("Invalid format. Use 3 octets (e.g., 192.168.1)"));
        }
        AppFixture finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setText(text);
        QCOMPARE(entry->hasValidText(), valid);
        QCOMPARE(entry->text(), text); // typing is never blocked
    }

    // The validator reads octets by hand: it accepts exactly what the prefix's regular
    // expression matches as a whole, for every text made of octet-like pieces joined by dots
    // (each piece on its own and two, three and four of them).
    void acceptsExactlyWhatThePrefixPatternMatches() {
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
            R"((?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){2}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?))")));
        // The empty piece first; then digits around each bound, and what is not a digit.
        const QStringList pieces = QStringLiteral("|0|1|9|00|01|19|25|99|001|010|099|100|199|200|"
                                                  "249|250|255|256|260|299|300|999|0000|1a| 1|1 |"
                                                  "+1|-0|1\n|\u0661")
                                       .split(u'|');
        QStringList differ;
        const auto check = [&](const QString& text) {
            if (validateSubnet(text).has_value() == pattern.match(text).hasMatch()) {
                differ << QLatin1Char('"') + text + QLatin1Char('"');
            }
        };
        for (const QString& a : pieces) {
            check(a);
            for (const QString& b : pieces) {
                check(a + u'.' + b);
                for (const QString& c : pieces) {
                    const QString three = a + u'.' + b + u'.' + c;
                    check(three);
                    check(three + u'.');
                    check(three + u'.' + QStringLiteral("1"));
                }
            }
        }
        QVERIFY2(differ.isEmpty(), qPrintable(differ.mid(0, 5).join(u' ')));
    }

    void judgesTheInitialTextBeforeShowing() {
        const auto started = [](const std::string&) { return SweepStart{}; };
        MainWindow window(QStringLiteral("192.168.1.7"), started);
        QVERIFY(!window.subnetEntry()->hasValidText());
    }

    void errorBorderOnlyWhileUnfocused() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        const QColor error = OwnColours::invalidMark(entry->palette());
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        entry->setText(QStringLiteral("192.168"));
        QVERIFY(leftBorderColour(entry) != error);
        finder.press(); // the press takes the focus away, showing the error
        QVERIFY(!entry->hasFocus());
        QCOMPARE(leftBorderColour(entry), error);
        entry->setText(QStringLiteral("192.168.1"));
        QVERIFY(leftBorderColour(entry) != error);
    }

    // Focus ring, error border and both marks stand out at least 3:1 from what they are
    // drawn on, measured on the pixels, in a light and in a dark palette.
    void marksStandOutInLightAndDarkPalettes_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void marksStandOutInLightAndDarkPalettes() {
        QFETCH(bool, dark);
        AppFixture finder(fake::freePort());
        if (dark) {
            QPalette palette;
            palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
            palette.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
            palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
            palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
            palette.setColor(QPalette::Link, QColor(0x5e, 0xa8, 0xff));
            finder.window.setPalette(palette);
        }
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        const auto markContrast = [&] {
            const QImage shot = entry->grab().toImage();
            const QColor base = shot.pixelColor(4, entry->height() / 2);
            double best = 1;
            for (int x = entry->width() - 30; x < entry->width() - 2; ++x) {
                best = std::max(best, contrast(shot.pixelColor(x, entry->height() / 2), base));
            }
            return best;
        };
        QVERIFY2(markContrast() >= 3, qPrintable(QString::number(markContrast())));
        entry->setText(QStringLiteral("192.168"));
        QVERIFY2(markContrast() >= 3, qPrintable(QString::number(markContrast())));
        finder.press(); // takes the focus from the entry: the error border shows
        const QImage shot = entry->grab().toImage();
        const double border = contrast(shot.pixelColor(0, entry->height() / 2),
                                       finder.window.palette().color(QPalette::Window));
        QVERIFY2(border >= 3, qPrintable(QString::number(border)));

        ResultsView* list = finder.results();
        finder.present(ScanResult{"127.0.0.23", "Norvale Basic", ""});
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        const QRect text = list->textRect(finder.row(0));
        const QImage rows = list->viewport()->grab().toImage();
        const QColor background = rows.pixelColor(text.right() + 30, text.center().y());
        double ring = 1;
        for (int y = text.top() - 1; y <= text.bottom(); ++y) {
            ring = std::max(ring, contrast(rows.pixelColor(text.left() - 2, y), background));
        }
        QVERIFY2(ring >= 3, qPrintable(QString::number(ring)));
    }

    // The validity mark is a picture to assistive technology, named by the state it shows,
    // with nothing to press; the entry's only button is the arrow that opens the offers.
    void validityMarkIsANamedPicture() {
        AppFixture finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(entry);
        QAccessibleInterface* mark = nullptr;
        QStringList buttons;
        for (int i = 0; i < accessible->childCount(); ++i) {
            if (accessible->child(i)->role() == QAccessible::Button) {
                buttons << accessible->child(i)->text(QAccessible::Name);
            }
            if (accessible->child(i)->role() == QAccessible::Graphic) {
                QVERIFY(!mark);
                mark = accessible->child(i);
            }
        }
        QCOMPARE(buttons, QStringList{QStringLiteral("Show the networks of this computer")});
        QVERIFY(mark);
        QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("Valid subnet"));
        QVERIFY(!mark->actionInterface() || mark->actionInterface()->actionNames().isEmpty());
        entry->setText(QStringLiteral("1.2"));
        QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("Invalid subnet"));
    }

    // An invalid press changes nothing on screen.
    void invalidPressChangesNothing() {
        AppFixture finder(fake::freePort());
        finder.present(ScanResult{{}, {}, "earlier row"});
        finder.window.subnetEntry()->setText(QStringLiteral("1.2.3."));
        finder.press();
        QCOMPARE(finder.rowTexts(), QStringList{QStringLiteral("earlier row")});
        QCOMPARE(finder.sweepsStarted(), 0);
    }

    void sweepListsExactlyTheDevices() {
        fake::FakeLan lan;
        lan.add(3, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n"));
        lan.add(7, fake::serve("HTTP/1.0 200 OK\r\nServer: Kestrin Sensor\r\n\r\n"));
        lan.add(9, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Printer</h1>\n"));
        AppFixture finder(lan.port());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.press();
        QCOMPARE(finder.rowTexts(), QStringList{QStringLiteral("Scanning...")});
        QTRY_COMPARE_WITH_TIMEOUT(finder.rowTexts().value(3), QStringLiteral("Scan complete."),
                                  kSweepEndsMs);
        // The "Scanning..." row showed its sweep's progress until every host was counted
        // as probed, before the completion record was sent.
        QVERIFY(!finder.row(0).data(ResultsModel::ProgressRole).isValid());
        ResultsView* list = finder.results();
        QCOMPARE(finder.model()->rowCount(), 4);
        QMap<QString, QUrl> links;
        for (int i = 1; i <= 2; ++i) {
            QVERIFY(finder.row(i).data(ResultsModel::DeviceRole).toBool());
            links.insert(finder.row(i).data().toString(),
                         finder.row(i).data(ResultsModel::UrlRole).toUrl());
        }
        const QMap<QString, QUrl> expected{
            {QStringLiteral("[+] 127.0.0.3 - Norvale Basic"), QUrl("http://127.0.0.3")},
            {QStringLiteral("[+] 127.0.0.7 - Kestrin Sensor"), QUrl("http://127.0.0.7")}};
        QCOMPARE(links, expected);
        QVERIFY(!finder.row(0).data(ResultsModel::DeviceRole).toBool() &&
                !finder.row(3).data(ResultsModel::DeviceRole).toBool());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->textRect(finder.row(1)).center());
        QCOMPARE(recorder.opened, QList<QUrl>{finder.row(1).data(ResultsModel::UrlRole).toUrl()});
    }

    void twoQuickPressesGiveTwoCompletions() {
        fake::FakeLan lan;
        lan.add(5, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        AppFixture finder(lan.port());
        finder.press();
        finder.press();
        QCOMPARE(finder.rowTexts().value(0), QStringLiteral("Scanning..."));
        QTRY_COMPARE_WITH_TIMEOUT(finder.rowTexts().count(QStringLiteral("Scan complete.")), 2,
                                  kSweepEndsMs);
    }

    // The engine is made at the window's first paint or by a press before it: a press made
    // before the paint scans, and the paint's start after it makes no second engine that
    // would lose the first one's sweep or presenter.
    void pressesBeforeAndAfterTheFirstPaintBothScan() {
        fake::FakeLan lan;
        lan.add(4, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        AppFixture finder(lan.port());
        QSignalSpy painted(&finder.window, &MainWindow::firstPainted);
        finder.press(); // nothing has been painted yet: no event has been handled
        QCOMPARE(painted.count(), 0);
        QVERIFY(painted.wait());
        finder.press();
        QTRY_COMPARE_WITH_TIMEOUT(finder.rowTexts().count(QStringLiteral("Scan complete.")), 2,
                                  kSweepEndsMs);
        QVERIFY(finder.rowTexts().contains(QStringLiteral("[+] 127.0.0.4 - Norvale Basic")));
        QCOMPARE(finder.sweepsStarted(), 2);
    }

    void leadingZerosAreReadAsDecimal() {
        fake::FakeLan lan;
        lan.add(10, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        AppFixture finder(lan.port(), QStringLiteral("127.000.000"));
        finder.press();
        QTRY_COMPARE_WITH_TIMEOUT(finder.rowTexts().value(2), QStringLiteral("Scan complete."),
                                  kSweepEndsMs);
        QCOMPARE(finder.rowTexts().value(1), QStringLiteral("[+] 127.0.0.10 - Norvale Basic"));
        QCOMPARE(finder.row(1).data(ResultsModel::UrlRole).toUrl(), QUrl("http://127.0.0.10"));
        QCOMPARE(finder.window.subnetEntry()->text(), QStringLiteral("127.000.000"));
    }

    void failedOpenIsReportedOnStandardError() {
        std::optional<UrlRecorder::Away> noRecorder(std::in_place, recorder);
        const auto started = [](const std::string&) { return SweepStart{}; };
        MainWindow window(QStringLiteral("127.0.0"), started);
        ResultsFeed* feed = window.resultsFeed();
        feed->present(ScanResult{"127.0.0.1", "Norvale Basic", ""});
        std::ostringstream captured;
        std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
        window.resultsView()->activate(feed->model()->index(0, 0));
        std::cerr.rdbuf(saved);
        noRecorder.reset();
        const std::string text = captured.str();
        QVERIFY2(text.rfind("Failed to open url http://127.0.0.1", 0) == 0, text.c_str());
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 1);
    }

    void returnNeverScansButSpaceDoes() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Return);
        QPushButton* button = finder.window.scanButton();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter);
        QCOMPARE(finder.sweepsStarted(), 0);
        QCOMPARE(finder.model()->rowCount(), 0);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(finder.sweepsStarted(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(finder.rowTexts().value(1), QStringLiteral("Scan complete."),
                                  kSweepEndsMs);
    }

    // Typing a prefix the entry offers, then Scan Subnet: one click, or Tab and Space,
    // starts a sweep, whether the list of offers was left shut or opened with Down. Typing
    // never opens the list, and an opened list stands clear of the button: the click that
    // closes it is the button's too. Clicks go through the window, as the pointer's do.
    void scanIsNeverTakenByTheOffers_data() {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("mouse");
        QTest::newRow("typed, click") << false << true;
        QTest::newRow("typed, Tab and Space") << false << false;
        QTest::newRow("list opened, click") << true << true;
        QTest::newRow("list opened, Tab and Space") << true << false;
    }
    void scanIsNeverTakenByTheOffers() {
        QFETCH(bool, opened);
        QFETCH(bool, mouse);
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        QPushButton* button = finder.window.scanButton();
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        entry->setOfferSource([] {
            return QList<OfferedPrefix>{{QStringLiteral("127.0.0"), {QStringLiteral("lo")}}};
        });
        entry->clear();
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        QTest::keyClicks(entry, QStringLiteral("127.0.0"));
        QVERIFY(!popup->isVisible());
        const QRect buttonOnScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (opened) {
            QTest::keyClick(entry, Qt::Key_Down);
            QTRY_VERIFY(popup->isVisible());
            QVERIFY(!popup->geometry().intersects(buttonOnScreen));
        }
        if (mouse) {
            QWindow* window = finder.window.windowHandle();
            const QPoint at = window->mapFromGlobal(buttonOnScreen.center());
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTRY_VERIFY(!popup->isVisible());
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(opened ? static_cast<QWidget*>(popup) : entry, Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), button);
            QTest::keyClick(button, Qt::Key_Space);
        }
        QTRY_COMPARE(finder.sweepsStarted(), 1);
        QVERIFY(!popup->isVisible());
        QCOMPARE(finder.rowTexts().value(0), QStringLiteral("Scanning..."));
        QCOMPARE(entry->text(), QStringLiteral("127.0.0"));
    }

    // With the list of offers open, one click anywhere else closes it and is the click of
    // what lies under the pointer, however short: a press and release back to back (a tap,
    // a clicker, a screen reader's click) on Scan Subnet starts one sweep, and on a device
    // row under the window opens its page once, as a click held a while does. Clicks go
    // through the window, as the pointer's do.
    void anInstantClickReachesWhatIsUnderTheList_data() {
        QTest::addColumn<QString>("target"); // "scan" or "row"
        QTest::addColumn<bool>("held");      // the release waits for the list to close
        QTest::newRow("instant click on Scan") << "scan" << false;
        QTest::newRow("held click on Scan") << "scan" << true;
        QTest::newRow("instant click on a row") << "row" << false;
        QTest::newRow("held click on a row") << "row" << true;
    }
    void anInstantClickReachesWhatIsUnderTheList() {
        QFETCH(QString, target);
        QFETCH(bool, held);
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        for (int host = 1; host <= 12; ++host) {
            finder.present(ScanResult{"127.0.0." + std::to_string(host), "Norvale Basic", ""});
        }
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setOfferSource([] {
            return QList<OfferedPrefix>{{QStringLiteral("127.0.0"), {QStringLiteral("lo")}}};
        });
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        QTest::keyClick(entry, Qt::Key_Down);
        QTRY_VERIFY(popup->isVisible());
        // The last row, well under the list.
        ResultsView* list = finder.results();
        const QModelIndex last = finder.row(11);
        QWidget* aimed = target == QLatin1String("scan")
                             ? static_cast<QWidget*>(finder.window.scanButton())
                             : list->viewport();
        const QPoint local = target == QLatin1String("scan") ? aimed->rect().center()
                                                             : list->textRect(last).center();
        const QPoint onScreen = aimed->mapToGlobal(local);
        QVERIFY(!popup->geometry().contains(onScreen));
        QWindow* window = finder.window.windowHandle();
        const QPoint at = window->mapFromGlobal(onScreen);
        if (held) {
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            QTRY_VERIFY(!popup->isVisible());
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        } else {
            instantClick(window, at);
        }
        QTRY_VERIFY(!popup->isVisible());
        if (target == QLatin1String("scan")) {
            QTRY_COMPARE(finder.sweepsStarted(), 1);
            QCOMPARE(finder.rowTexts().value(0), QStringLiteral("Scanning..."));
            QVERIFY(!finder.window.scanButton()->isDown());
        } else {
            QTRY_COMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.12")});
            QCOMPARE(finder.sweepsStarted(), 0);
        }
        QTest::qWait(50); // a press replayed late would come from a queued step
        QCOMPARE(finder.sweepsStarted(), target == QLatin1String("scan") ? 1 : 0);
        QCOMPARE(recorder.opened.size(), target == QLatin1String("scan") ? 0 : 1);
    }

    // What the entry shows is what a press scans: Down three times highlights the second
    // offer and shows it in the entry; a click on Scan (instant or held), Tab and Space, or
    // Return then a click, all scan that prefix, not the one typed before the list opened.
    // Only the shown prefix (127.0.0) has a device.
    void theOfferShownIsTheOneScanned_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("instant click") << "instant";
        QTest::newRow("held click") << "held";
        QTest::newRow("Tab and Space") << "tab";
        QTest::newRow("Return, then a click") << "return";
    }
    void theOfferShownIsTheOneScanned() {
        QFETCH(QString, how);
        fake::FakeLan lan;
        lan.add(5, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        AppFixture finder(lan.port(), QStringLiteral("127.0.1"));
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setOfferSource([] {
            return QList<OfferedPrefix>{{QStringLiteral("127.0.1"), {QStringLiteral("lo")}},
                                        {QStringLiteral("127.0.0"), {QStringLiteral("lo")}}};
        });
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        QTest::keyClick(entry, Qt::Key_Down);
        QTRY_VERIFY(popup->isVisible());
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTRY_COMPARE(entry->text(), QStringLiteral("127.0.0"));
        QPushButton* button = finder.window.scanButton();
        QWindow* window = finder.window.windowHandle();
        const QPoint at = window->mapFromGlobal(button->mapToGlobal(button->rect().center()));
        if (how == QLatin1String("tab")) {
            QTest::keyClick(popup, Qt::Key_Tab);
            QTRY_COMPARE(QApplication::focusWidget(), button);
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            if (how == QLatin1String("return")) {
                QTest::keyClick(popup, Qt::Key_Return);
                QTRY_VERIFY(!popup->isVisible());
            }
            if (how == QLatin1String("held")) {
                QTest::mousePress(window, Qt::LeftButton, {}, at);
                QTRY_VERIFY(!popup->isVisible());
                QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            } else {
                instantClick(window, at);
            }
        }
        QTRY_COMPARE(finder.sweepsStarted(), 1);
        QCOMPARE(entry->text(), QStringLiteral("127.0.0"));
        QTRY_COMPARE_WITH_TIMEOUT(finder.rowTexts().value(2), QStringLiteral("Scan complete."),
                                  kSweepEndsMs);
        QCOMPARE(finder.rowTexts().value(1), QStringLiteral("[+] 127.0.0.5 - Norvale Basic"));
    }

    void tabMovesFromEntryToButtonToTheFirstLink() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        finder.present(ScanResult{{}, {}, "Scanning..."});
        finder.present(ScanResult{"127.0.0.4", "Kestrin Sensor", ""});
        finder.window.subnetEntry()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), finder.window.scanButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), finder.results());
        QCOMPARE(finder.results()->currentIndex().row(), 1);
        QTest::keyClick(finder.results(), Qt::Key_Space);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.4")});
    }

    // Made narrower than its content by the window system itself (as an X server without a
    // window manager does, ignoring the window's size hints), the window grows back: the
    // prompt, the entry and the button stay whole, in either layout direction.
    void aNarrowWindowKeepsItsContentWhole_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void aNarrowWindowKeepsItsContentWhole() {
        QFETCH(bool, rightToLeft);
        AppFixture finder(fake::freePort());
        finder.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        NarrowestSeen narrowest(&finder.window);
        finder.window.windowHandle()->resize(40, 40); // past QWidget's own clamp
        QTRY_COMPARE(narrowest.width, 40);            // the window system's size arrived
        QTRY_VERIFY(finder.window.width() >= finder.window.minimumSizeHint().width());
        QTRY_VERIFY(finder.window.height() >= finder.window.minimumSizeHint().height());
        auto* label = finder.window.findChild<QLabel*>(QStringLiteral("subnetLabel"));
        QVERIFY(label != nullptr);
        const int textWidth = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->contentsRect().width() >= textWidth,
                 qPrintable(
                     QStringLiteral("%1 < %2").arg(label->contentsRect().width()).arg(textWidth)));
        for (QWidget* whole :
             {static_cast<QWidget*>(label), static_cast<QWidget*>(finder.window.subnetEntry()),
              static_cast<QWidget*>(finder.window.scanButton())}) {
            QVERIFY(whole->width() >= whole->minimumSizeHint().width());
            const QRect inWindow(whole->mapTo(&finder.window, QPoint(0, 0)), whole->size());
            QVERIFY2(finder.window.rect().contains(inWindow), qPrintable(whole->objectName()));
        }
    }

    void layoutAndNames() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        QCOMPARE(finder.window.windowTitle(), QStringLiteral("Norvale Finder"));
        QTRY_VERIFY(!finder.window.windowIcon().pixmap(32).isNull()); // once painted
        QCOMPARE(finder.window.centralWidget()->size(), QSize(500, 450));
        QVERIFY(finder.window.minimumSizeHint().height() < 450);
        QCOMPARE(finder.window.scanButton()->text(), QStringLiteral("Scan Subnet"));
        QAccessibleInterface* entry =
            QAccessible::queryAccessibleInterface(finder.window.subnetEntry());
        QCOMPARE(entry->text(QAccessible::Name), QStringLiteral("Enter Subnet (e.g., 192.168.1):"));
        QVERIFY(finder.window.findChild<SubnetEntry*>(QStringLiteral("subnetEntry")));
        QVERIFY(finder.window.findChild<QPushButton*>(QStringLiteral("scanBtn")));
        QVERIFY(finder.window.findChild<ResultsModel*>(QStringLiteral("resultsModel")));
        QVERIFY(finder.window.findChild<ResultsView*>(QStringLiteral("resultsView")));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
