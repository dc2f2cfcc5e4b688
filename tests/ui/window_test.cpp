// The real window on the offscreen platform: validation, scanning, rows and links.
#include "fakelan.h"
#include "finder.h"
#include "linklabel.h"
#include "mainwindow.h"
#include "resultslist.h"
#include "resultspresenter.h"
#include "scanner.h"
#include "subnetentry.h"
#include "subnetvalidator.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// Records every URL handed to the desktop's opener instead of starting a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class WindowTest : public QObject {
    Q_OBJECT

private:
    UrlRecorder recorder;

    static QColor leftBorderColour(QWidget* entry) {
        return entry->grab().toImage().pixelColor(0, entry->height() / 2);
    }

private slots:
    void initTestCase() {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    void init() { recorder.opened.clear(); }

    void validatesPrefixes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("home network") << "192.168.1" << true;
        QTest::newRow("ten") << "10.0.0" << true;
        QTest::newRow("leading zeros") << "192.168.001" << true;
        QTest::newRow("all zeros") << "000.000.000" << true;
        QTest::newRow("highest") << "255.255.255" << true;
        QTest::newRow("four octets") << "192.168.1.5" << false;
        QTest::newRow("two octets") << "192.168" << false;
        QTest::newRow("octet above 255") << "256.1.1" << false;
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
        Finder finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setText(text);
        QCOMPARE(entry->hasValidText(), valid);
        QCOMPARE(entry->text(), text); // typing is never blocked
    }

    void judgesTheInitialTextBeforeShowing() {
        MainWindow window(QStringLiteral("192.168.1.7"), [](const std::string&) {});
        QVERIFY(!window.subnetEntry()->hasValidText());
    }

    void errorBorderOnlyWhileUnfocused() {
        Finder finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        const QColor error(0xd9, 0x30, 0x25);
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

    void invalidPressChangesNothing() {
        Finder finder(fake::freePort());
        presentResult(ScanResult{{}, {}, "earlier row"}, finder.results());
        finder.window.subnetEntry()->setText(QStringLiteral("192.168.1."));
        finder.press();
        QCOMPARE(finder.rowTexts(), QStringList{QStringLiteral("earlier row")});
        QVERIFY(finder.subnets.empty());
    }

    void sweepListsExactlyTheDevices() {
        fake::FakeLan lan;
        lan.add(3, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n"));
        lan.add(7, fake::serve("HTTP/1.0 200 OK\r\nServer: Kestrin Sensor\r\n\r\n"));
        lan.add(9, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Printer</h1>\n"));
        Finder finder(lan.port());
        finder.press();
        QCOMPARE(finder.rowTexts(), QStringList{QStringLiteral("Scanning...")});
        QTRY_COMPARE(finder.rowTexts().value(3), QStringLiteral("Scan complete."));
        QCOMPARE(finder.results()->rowCount(), 4);
        QMap<QString, QUrl> links;
        for (int i = 1; i <= 2; ++i) {
            auto* link = qobject_cast<LinkLabel*>(finder.results()->row(i));
            QVERIFY(link);
            QCOMPARE(link->textFormat(), Qt::PlainText);
            links.insert(link->text(), link->url());
        }
        const QMap<QString, QUrl> expected{
            {QStringLiteral("[+] 127.0.0.3 - Norvale Basic"), QUrl("http://127.0.0.3")},
            {QStringLiteral("[+] 127.0.0.7 - Kestrin Sensor"), QUrl("http://127.0.0.7")}};
        QCOMPARE(links, expected);
        QVERIFY(!qobject_cast<LinkLabel*>(finder.results()->row(3)));
        auto* first = qobject_cast<LinkLabel*>(finder.results()->row(1));
        QTest::mouseClick(first, Qt::LeftButton, {}, first->textRect().center());
        QCOMPARE(recorder.opened, QList<QUrl>{first->url()});
    }

    void twoQuickPressesGiveTwoCompletions() {
        fake::FakeLan lan;
        lan.add(5, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        Finder finder(lan.port());
        finder.press();
        finder.press();
        QCOMPARE(finder.rowTexts().value(0), QStringLiteral("Scanning..."));
        QTRY_COMPARE(finder.rowTexts().count(QStringLiteral("Scan complete.")), 2);
    }

    void leadingZerosAreReadAsDecimal() {
        fake::FakeLan lan;
        lan.add(10, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        Finder finder(lan.port(), QStringLiteral("127.000.000"));
        finder.press();
        QTRY_COMPARE(finder.rowTexts().value(2), QStringLiteral("Scan complete."));
        QCOMPARE(finder.subnets, std::vector<std::string>{"127.0.0"});
        auto* link = qobject_cast<LinkLabel*>(finder.results()->row(1));
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("[+] 127.0.0.10 - Norvale Basic"));
        QCOMPARE(link->url(), QUrl("http://127.0.0.10"));
        QCOMPARE(finder.window.subnetEntry()->text(), QStringLiteral("127.000.000"));
    }

    void emptyMessageMakesAnEmptyRow() {
        Finder finder(fake::freePort());
        presentResult(ScanResult{}, finder.results());
        auto* label = qobject_cast<QLabel*>(finder.results()->row(0));
        QVERIFY(label && !qobject_cast<LinkLabel*>(label));
        QCOMPARE(label->text(), QString());
        QTRY_VERIFY(label->height() > 0);
    }

    void messagesAreNeverRichText() {
        Finder finder(fake::freePort());
        presentResult(ScanResult{"10.0.0.1", "<b>bold</b>", ""}, finder.results());
        presentResult(ScanResult{{}, {}, "<i>x</i>"}, finder.results());
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(qobject_cast<QLabel*>(finder.results()->row(i))->textFormat(), Qt::PlainText);
        }
        QCOMPARE(finder.rowTexts(), (QStringList{QStringLiteral("[+] 10.0.0.1 - <b>bold</b>"),
                                                 QStringLiteral("<i>x</i>")}));
    }

    void newestRowStaysInView() {
        Finder finder(fake::freePort());
        const QSize before = finder.window.size();
        for (int i = 0; i < 300; ++i) {
            presentResult(ScanResult{"127.0.0." + std::to_string(i % 254 + 1), "Norvale Basic", ""},
                          finder.results());
            if (i % 50 == 0) {
                QCoreApplication::processEvents();
            }
        }
        QWidget* last = finder.results()->row(299);
        QScrollBar* bar = finder.results()->verticalScrollBar();
        const auto lastRowInView = [&] {
            const QRect inView = last->geometry().translated(0, -bar->value());
            return bar->maximum() > 0 && bar->value() == bar->maximum() &&
                   finder.results()->viewport()->rect().contains(inView);
        };
        QTRY_VERIFY(lastRowInView());
        QCOMPARE(finder.window.size(), before); // rows never grow the window
    }

    void fewRowsStayAtTheTop() {
        Finder finder(fake::freePort());
        presentResult(ScanResult{{}, {}, "Scanning..."}, finder.results());
        QCoreApplication::processEvents();
        QCOMPARE(finder.results()->verticalScrollBar()->value(), 0);
    }

    void linkReactsOnlyToItsText() {
        Finder finder(fake::freePort());
        presentResult(ScanResult{"127.0.0.23", "Norvale Basic", ""}, finder.results());
        auto* link = qobject_cast<LinkLabel*>(finder.results()->row(0));
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        const QPoint onText = link->textRect().center();
        const QPoint beside(link->textRect().right() + 40, onText.y());
        QVERIFY(link->rect().contains(beside));

        QTest::mouseMove(link, onText);
        QTRY_VERIFY(link->font().underline());
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(link, beside);
        QTRY_VERIFY(!link->font().underline());
        QVERIFY(link->cursor().shape() != Qt::PointingHandCursor);

        QTest::mouseClick(link, Qt::LeftButton, {}, beside);
        QTest::mouseClick(link, Qt::RightButton, {}, onText);
        link->setFocus();
        QTest::keyClick(link, Qt::Key_Return);
        QVERIFY(recorder.opened.isEmpty());
        QTest::keyClick(link, Qt::Key_Space);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.23")});
        QTest::mouseClick(link, Qt::LeftButton, {}, onText);
        QCOMPARE(recorder.opened.size(), 2);

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Link);
        QCOMPARE(accessible->text(QAccessible::Name),
                 QStringLiteral("[+] 127.0.0.23 - Norvale Basic"));
    }

    void failedOpenIsReportedOnStandardError() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        LinkLabel link(QStringLiteral("[+] 127.0.0.1 - Norvale Basic"),
                       QUrl(QStringLiteral("http://127.0.0.1")));
        std::ostringstream captured;
        std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
        link.activate();
        std::cerr.rdbuf(saved);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
        const std::string text = captured.str();
        QVERIFY2(text.rfind("Failed to open url http://127.0.0.1", 0) == 0, text.c_str());
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 1);
    }

    void returnNeverScansButSpaceDoes() {
        Finder finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Return);
        QPushButton* button = finder.window.scanButton();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter);
        QVERIFY(finder.subnets.empty());
        QCOMPARE(finder.results()->rowCount(), 0);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(finder.subnets.size(), 1u);
        QTRY_COMPARE(finder.rowTexts().value(1), QStringLiteral("Scan complete."));
    }

    void tabMovesFromEntryToButtonToRows() {
        Finder finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        presentResult(ScanResult{{}, {}, "Scanning..."}, finder.results());
        presentResult(ScanResult{"127.0.0.4", "Kestrin Sensor", ""}, finder.results());
        QTRY_VERIFY(finder.results()->row(1)->isVisible());
        finder.window.subnetEntry()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), finder.window.scanButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), finder.results()->row(1));
    }

    void layoutAndNames() {
        Finder finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        QCOMPARE(finder.window.windowTitle(), QStringLiteral("Norvale Finder"));
        QCOMPARE(finder.window.centralWidget()->size(), QSize(500, 450));
        QVERIFY(finder.window.minimumSizeHint().height() < 450);
        QCOMPARE(finder.window.scanButton()->text(), QStringLiteral("Scan Subnet"));
        QAccessibleInterface* entry =
            QAccessible::queryAccessibleInterface(finder.window.subnetEntry());
        QCOMPARE(entry->text(QAccessible::Name), QStringLiteral("Enter Subnet (e.g., 192.168.1):"));
        QVERIFY(finder.window.findChild<SubnetEntry*>(QStringLiteral("subnetEntry")));
        QVERIFY(finder.window.findChild<QPushButton*>(QStringLiteral("scanBtn")));
        QVERIFY(finder.window.findChild<QWidget*>(QStringLiteral("resultsBox")));
        QVERIFY(finder.window.findChild<QScrollArea*>(QStringLiteral("scrollArea")));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
