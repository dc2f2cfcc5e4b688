// The real window on the offscreen platform: validation, scanning, rows and links.
#include "discovery/scanner.h"
#include "tests/support/fakelan.h"
#include "tests/ui/finderfixture.h"
#include "tests/ui/urlrecorder.h"
#include "ui/results/announcer.h"
#include "ui/results/resultslist.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultspresenter.h"
#include "ui/results/scanannouncements.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"
#include "ui/window/subnetvalidator.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QCompleter>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <atomic>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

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
        FinderFixture finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setText(text);
        QCOMPARE(entry->hasValidText(), valid);
        QCOMPARE(entry->text(), text); // typing is never blocked
    }

    void judgesTheInitialTextBeforeShowing() {
        MainWindow window(QStringLiteral("192.168.1.7"), [](const std::string&) {
            return SweepStart{true, {}, nullptr};
        });
        QVERIFY(!window.subnetEntry()->hasValidText());
    }

    void errorBorderOnlyWhileUnfocused() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        const QColor error(0xc5, 0x22, 0x1f);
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
        FinderFixture finder(fake::freePort());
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

        ResultsList* list = finder.results();
        presentResult(ScanResult{"127.0.0.23", "Norvale Basic", ""}, list);
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        const QRect text = list->textRect(0);
        const QImage rows = list->viewport()->grab().toImage();
        const QColor background = rows.pixelColor(text.right() + 30, text.center().y());
        double ring = 1;
        for (int y = text.top() - 1; y <= text.bottom(); ++y) {
            ring = std::max(ring, contrast(rows.pixelColor(text.left() - 2, y), background));
        }
        QVERIFY2(ring >= 3, qPrintable(QString::number(ring)));
    }

    // The validity mark is a picture to assistive technology, named by the state it shows,
    // with nothing to press.
    void validityMarkIsANamedPicture() {
        FinderFixture finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(entry);
        QAccessibleInterface* mark = nullptr;
        for (int i = 0; i < accessible->childCount(); ++i) {
            QVERIFY(accessible->child(i)->role() != QAccessible::Button);
            if (accessible->child(i)->role() == QAccessible::Graphic) {
                mark = accessible->child(i);
            }
        }
        QVERIFY(mark);
        QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("Valid subnet"));
        QVERIFY(!mark->actionInterface() || mark->actionInterface()->actionNames().isEmpty());
        entry->setText(QStringLiteral("1.2"));
        QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("Invalid subnet"));
    }

    // An invalid press changes nothing on screen; a screen reader hears what the entry
    // wants.
    void invalidPressChangesNothing() {
        FinderFixture finder(fake::freePort());
        presentResult(ScanResult{{}, {}, "earlier row"}, finder.results());
        finder.window.subnetEntry()->setText(QStringLiteral("1.2.3."));
        finder.press();
        QCOMPARE(finder.rowTexts(), QStringList{QStringLiteral("earlier row")});
        QCOMPARE(finder.sweepsStarted(), 0);
        QCOMPARE(finder.results()->announcer()->history().last(),
                 QStringLiteral("Enter the first three numbers of the network, like 192.168.1."));
    }

    // While a row has the keyboard focus, arriving rows do not scroll it away, and Space
    // opens the row the focus ring is on; once the focus leaves, the list follows its end.
    void theListStaysWhereTheUserIs() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        ResultsList* list = finder.results();
        presentResult(ScanResult{"127.0.0.1", "Norvale Basic", ""}, list);
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(list->currentIndex().row(), 0);
        for (int host = 2; host <= 254; ++host) {
            presentResult(ScanResult{"127.0.0." + std::to_string(host), "Norvale Basic", ""}, list);
            QCoreApplication::processEvents();
        }
        const auto inView = [list](int row) {
            return list->viewport()->rect().contains(list->visualRect(list->rows()->index(row)));
        };
        QVERIFY(inView(0));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.1")});

        finder.window.subnetEntry()->setFocus();
        QTRY_VERIFY(inView(list->rows()->rowCount() - 1));
        presentResult(ScanResult{{}, {}, "Scan complete."}, list);
        QTRY_VERIFY(inView(list->rows()->rowCount() - 1));
    }

    // Rows stay one line: one too wide for the window ends in "…", and its full text is in
    // its tooltip and its accessible name. The lines a sweep may end with fit the window
    // as it opens, the macOS advice included.
    void nothingIsCutOffForGood() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        ResultsList* list = finder.results();
        std::vector<std::string> endLines = discovery::unreachableMessages("192.168.100");
        endLines.insert(endLines.end(), std::begin(discovery::kLocalNetworkAdvice),
                        std::end(discovery::kLocalNetworkAdvice));
        endLines.push_back(discovery::notProbedMessage(
            "192.168.100", 254, std::make_error_code(std::errc::too_many_files_open)));
        for (const std::string& line : endLines) {
            presentResult(ScanResult{{}, {}, line}, list);
        }
        QCoreApplication::processEvents();
        for (int row = 0; row < list->rows()->rowCount(); ++row) {
            QVERIFY2(!list->rowIsElided(row), qPrintable(list->rows()->text(row)));
        }

        finder.window.resize(230, finder.window.height());
        QTRY_VERIFY(list->rowIsElided(0));
        const QString full = list->rows()->text(0);
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(0);
        QCOMPARE(row->text(QAccessible::Name), full);
        const QRect area = list->visualRect(list->rows()->index(0));
        QHelpEvent help(QEvent::ToolTip, area.center(),
                        list->viewport()->mapToGlobal(area.center()));
        QCoreApplication::sendEvent(list->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), full);
    }

    void pressThatCannotStartSaysWhy() {
        int attempts = 0;
        const std::string why = discovery::notStartedMessage(
            "127.0.0", std::make_error_code(std::errc::resource_unavailable_try_again));
        MainWindow window(QStringLiteral("127.0.0"), [&](const std::string&) {
            ++attempts;
            return SweepStart{false, why, nullptr}; // as when the system has no thread to give
        });
        presentResult(ScanResult{"127.0.0.9", "Norvale Basic", ""}, window.resultsList());
        QTest::mouseClick(window.scanButton(), Qt::LeftButton);
        QCOMPARE(attempts, 1);
        // The list keeps what it showed and says why, in the system's words.
        QCOMPARE(window.resultsList()->rows()->rowCount(), 2);
        QCOMPARE(window.resultsList()->rows()->text(0),
                 QStringLiteral("[+] 127.0.0.9 - Norvale Basic"));
        QCOMPARE(window.resultsList()->rows()->text(1), QString::fromStdString(why));
        QVERIFY(window.sweepProgress() == nullptr);
    }

    void sweepListsExactlyTheDevices() {
        fake::FakeLan lan;
        lan.add(3, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n"));
        lan.add(7, fake::serve("HTTP/1.0 200 OK\r\nServer: Kestrin Sensor\r\n\r\n"));
        lan.add(9, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Printer</h1>\n"));
        FinderFixture finder(lan.port());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.press();
        QCOMPARE(finder.rowTexts(), QStringList{QStringLiteral("Scanning...")});
        QTRY_COMPARE(finder.rowTexts().value(3), QStringLiteral("Scan complete."));
        // Every host counted as probed before the completion record was sent.
        QVERIFY(finder.window.sweepProgress() != nullptr);
        QCOMPARE(finder.window.sweepProgress()->hostsProbed.load(), discovery::kLastHost);
        ResultsList* list = finder.results();
        QCOMPARE(list->rows()->rowCount(), 4);
        QMap<QString, QUrl> links;
        for (int i = 1; i <= 2; ++i) {
            QVERIFY(list->rows()->isDevice(i));
            links.insert(list->rows()->text(i), list->rows()->url(i));
        }
        const QMap<QString, QUrl> expected{
            {QStringLiteral("[+] 127.0.0.3 - Norvale Basic"), QUrl("http://127.0.0.3")},
            {QStringLiteral("[+] 127.0.0.7 - Kestrin Sensor"), QUrl("http://127.0.0.7")}};
        QCOMPARE(links, expected);
        QVERIFY(!list->rows()->isDevice(0) && !list->rows()->isDevice(3));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->textRect(1).center());
        QCOMPARE(recorder.opened, QList<QUrl>{list->rows()->url(1)});
    }

    // What a screen reader is told: the start, every device (the first by name, later
    // ones possibly gathered into a count), and the end with the number found.
    void scanIsAnnouncedWithItsCount_data() {
        QTest::addColumn<QList<int>>("devices");
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("one") << QList<int>{7};
        QTest::newRow("several") << QList<int>{3, 7, 9, 200};
    }
    void scanIsAnnouncedWithItsCount() {
        QFETCH(QList<int>, devices);
        fake::FakeLan lan;
        for (const int host : devices) {
            lan.add(host, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        }
        FinderFixture finder(lan.port());
        finder.press();
        QTRY_VERIFY(finder.rowTexts().endsWith(QStringLiteral("Scan complete.")));
        const QStringList said = finder.results()->announcer()->history();
        QVERIFY(said.size() >= 2);
        QCOMPARE(said.first(), QStringLiteral("Scanning 127.0.0.1 to 127.0.0.254."));
        const QString summary =
            devices.isEmpty() ? QStringLiteral("Scan complete. No devices found.")
            : devices.size() == 1
                ? QStringLiteral("Scan complete. 1 device found.")
                : QStringLiteral("Scan complete. %1 devices found.").arg(devices.size());
        QCOMPARE(said.last(), summary);
        const QRegularExpression named(
            QStringLiteral("^Found Norvale Basic at 127\\.0\\.0\\.\\d+\\.$"));
        const QRegularExpression more(QStringLiteral("^Found (\\d+) more devices?\\.$"));
        qsizetype announced = 0;
        for (const QString& line : said.mid(1, said.size() - 2)) {
            if (named.match(line).hasMatch()) {
                ++announced;
            } else if (const auto count = more.match(line); count.hasMatch()) {
                announced += count.captured(1).toInt();
            } else {
                QFAIL(qPrintable(QStringLiteral("unexpected announcement: ") + line));
            }
        }
        QCOMPARE(announced, devices.size());
    }

    void twoQuickPressesGiveTwoCompletions() {
        fake::FakeLan lan;
        lan.add(5, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        FinderFixture finder(lan.port());
        finder.press();
        finder.press();
        QCOMPARE(finder.rowTexts().value(0), QStringLiteral("Scanning..."));
        QTRY_COMPARE(finder.rowTexts().count(QStringLiteral("Scan complete.")), 2);
    }

    void leadingZerosAreReadAsDecimal() {
        fake::FakeLan lan;
        lan.add(10, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        FinderFixture finder(lan.port(), QStringLiteral("127.000.000"));
        finder.press();
        QTRY_COMPARE(finder.rowTexts().value(2), QStringLiteral("Scan complete."));
        QCOMPARE(finder.rowTexts().value(1), QStringLiteral("[+] 127.0.0.10 - Norvale Basic"));
        QCOMPARE(finder.results()->rows()->url(1), QUrl("http://127.0.0.10"));
        QCOMPARE(finder.window.subnetEntry()->text(), QStringLiteral("127.000.000"));
    }

    void emptyMessageMakesAVisibleRow() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        presentResult(ScanResult{}, finder.results());
        presentResult(ScanResult{{}, {}, "next"}, finder.results());
        QCOMPARE(finder.rowTexts(), (QStringList{QString(), QStringLiteral("next")}));
        ResultsList* list = finder.results();
        const QRect empty = list->visualRect(list->rows()->index(0));
        QVERIFY(empty.height() >= list->fontMetrics().height());
        QCOMPARE(list->visualRect(list->rows()->index(1)).top(), empty.bottom() + 1);
    }

    // Markup in a record is shown as the characters it is made of.
    void rowsAreNeverRichText() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        presentResult(ScanResult{"10.0.0.1", "<b>bold</b>", ""}, finder.results());
        presentResult(ScanResult{{}, {}, "<i>x</i>"}, finder.results());
        QCOMPARE(finder.rowTexts(), (QStringList{QStringLiteral("[+] 10.0.0.1 - <b>bold</b>"),
                                                 QStringLiteral("<i>x</i>")}));
        ResultsList* list = finder.results();
        const QFontMetrics metrics = list->fontMetrics();
        QCOMPARE(list->textRect(0).width(), metrics.horizontalAdvance(list->rows()->text(0)));
        QCOMPARE(list->textRect(1).width(), metrics.horizontalAdvance(QStringLiteral("<i>x</i>")));
    }

    void newestRowStaysInView() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        const QSize before = finder.window.size();
        ResultsList* list = finder.results();
        const auto lastRowInView = [&] {
            const QRect last = list->visualRect(list->rows()->index(list->rows()->rowCount() - 1));
            QScrollBar* bar = list->verticalScrollBar();
            return bar->maximum() > 0 && bar->value() == bar->maximum() &&
                   list->viewport()->rect().contains(last);
        };
        for (int i = 0; i < 300; ++i) {
            presentResult(ScanResult{"127.0.0." + std::to_string(i % 254 + 1), "Norvale Basic", ""},
                          list);
            if (i % 50 == 0) {
                QTRY_VERIFY(list->rows()->rowCount() < 20 || lastRowInView());
            }
        }
        QTRY_VERIFY(lastRowInView());
        QCOMPARE(finder.window.size(), before); // rows never grow the window
    }

    void resizeKeepsWhatTheUserLooksAt() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        ResultsList* list = finder.results();
        for (int i = 0; i < 100; ++i) {
            presentResult(ScanResult{{}, {}, std::to_string(i)}, list);
        }
        QScrollBar* bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        bar->setValue(0);
        finder.window.resize(finder.window.width() + 40, finder.window.height() + 30);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
    }

    void fewRowsStayAtTheTop() {
        FinderFixture finder(fake::freePort());
        presentResult(ScanResult{{}, {}, "Scanning..."}, finder.results());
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
        FinderFixture finder(fake::freePort());
        finder.window.setLayoutDirection(direction);
        ResultsList* list = finder.results();
        presentResult(ScanResult{"127.0.0.23", "Norvale Basic", ""}, list);
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        QWidget* view = list->viewport();
        const QRect text = list->textRect(0);
        const QPoint onText = text.center();
        const QPoint beside(direction == Qt::LeftToRight ? text.right() + 40 : text.left() - 40,
                            onText.y());
        QVERIFY(view->rect().contains(beside));
        QCOMPARE(list->visualRect(list->rows()->index(0)).contains(beside), true);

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
        const QRect row = list->visualRect(list->rows()->index(0));
        const QRect besideText = direction == Qt::LeftToRight
                                     ? QRect(QPoint(text.right() + 3, row.top()), row.bottomRight())
                                     : QRect(row.topLeft(), QPoint(text.left() - 3, row.bottom()));
        QVERIFY(!inkIn(besideText));

        QTest::mouseMove(view, onText);
        QTRY_COMPARE(list->hoveredRow(), 0);
        QCOMPARE(view->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseMove(view, beside);
        QTRY_COMPARE(list->hoveredRow(), -1);
        QVERIFY(view->cursor().shape() != Qt::PointingHandCursor);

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
        FinderFixture finder(fake::freePort());
        ResultsList* list = finder.results();
        presentResult(ScanResult{"127.0.0.23", "Norvale Basic", ""}, list);
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        const QRect text = list->textRect(0);
        const auto rowImage = [&] { return list->viewport()->grab(text.adjusted(0, 0, 0, 2)); };
        const QImage plain = rowImage().toImage();
        QTest::mouseMove(list->viewport(), text.center());
        QTRY_COMPARE(list->hoveredRow(), 0);
        QTRY_VERIFY(rowImage().toImage() != plain);
        QTest::mouseMove(list->viewport(), text.bottomRight() + QPoint(30, 0));
        QTRY_COMPARE(list->hoveredRow(), -1);
        QTRY_COMPARE(rowImage().toImage(), plain);
    }

    // To assistive technology a device row is a link named by its text, whose one action
    // opens its page; a message row is static text with no action.
    void assistiveTechnologyReadsAndOpensRows() {
        FinderFixture finder(fake::freePort());
        ResultsList* list = finder.results();
        presentResult(ScanResult{{}, {}, "Scanning..."}, list);
        presentResult(ScanResult{"127.0.0.23", "Norvale Basic", ""}, list);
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
        list->setCurrentIndex(list->rows()->index(1));
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(view->focusChild(), device);
        QVERIFY(device->state().focused);

        // Cleared: no interface of a row that is gone can be had any more.
        const QAccessible::Id id = QAccessible::uniqueId(device);
        list->rows()->clear();
        QCOMPARE(view->childCount(), 0);
        QVERIFY(!QAccessible::accessibleInterface(id));
        QVERIFY(!view->child(0));
    }

    void failedOpenIsReportedOnStandardError() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        MainWindow window(QStringLiteral("127.0.0"), [](const std::string&) {
            return SweepStart{true, {}, nullptr};
        });
        presentResult(ScanResult{"127.0.0.1", "Norvale Basic", ""}, window.resultsList());
        std::ostringstream captured;
        std::streambuf* saved = std::cerr.rdbuf(captured.rdbuf());
        window.resultsList()->activate(0);
        std::cerr.rdbuf(saved);
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
        const std::string text = captured.str();
        QVERIFY2(text.rfind("Failed to open url http://127.0.0.1", 0) == 0, text.c_str());
        QCOMPARE(std::count(text.begin(), text.end(), '\n'), 1);
    }

    void returnNeverScansButSpaceDoes() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key_Return);
        QPushButton* button = finder.window.scanButton();
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter);
        QCOMPARE(finder.sweepsStarted(), 0);
        QCOMPARE(finder.results()->rows()->rowCount(), 0);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(finder.sweepsStarted(), 1);
        QTRY_COMPARE(finder.rowTexts().value(1), QStringLiteral("Scan complete."));
    }

    void tabMovesFromEntryToButtonToTheFirstLink() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        presentResult(ScanResult{{}, {}, "Scanning..."}, finder.results());
        presentResult(ScanResult{"127.0.0.4", "Kestrin Sensor", ""}, finder.results());
        finder.window.subnetEntry()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), finder.window.scanButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), finder.results());
        QCOMPARE(finder.results()->currentIndex().row(), 1);
        QTest::keyClick(finder.results(), Qt::Key_Space);
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl("http://127.0.0.4")});
    }

    // The entry offers the machine's networks below it: Down opens the whole list, typing
    // narrows it, and a choice puts the prefix alone in the entry. Prefixes scanned in this
    // run are offered too, marked so. The proposed text is left as it was.
    void entryOffersTheMachinesNetworks() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->offerPrefixes({{QStringLiteral("192.168.1"), QStringLiteral("eth0")},
                              {QStringLiteral("10.8.0"), QStringLiteral("tun0")}});
        QCOMPARE(entry->text(), QStringLiteral("127.0.0"));
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        const auto shown = [popup] {
            QStringList texts;
            for (int row = 0; row < popup->model()->rowCount(); ++row) {
                texts << popup->model()->index(row, 0).data().toString();
            }
            return texts;
        };
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        QTest::keyClick(entry, Qt::Key_Down);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(shown(), (QStringList{QString::fromUtf8("192.168.1 \u2014 eth0"),
                                       QString::fromUtf8("10.8.0 \u2014 tun0")}));
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(entry->text(), QStringLiteral("10.8.0"));
        QVERIFY(entry->hasValidText());

        entry->clear();
        QTest::keyClicks(entry, QStringLiteral("19"));
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(shown(), QStringList{QString::fromUtf8("192.168.1 \u2014 eth0")});
        QTest::keyClick(popup, Qt::Key_Escape);

        entry->setText(QStringLiteral("127.0.0"));
        finder.press();
        entry->setText(QStringLiteral("192.168.1"));
        finder.press();
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        QTest::keyClick(entry, Qt::Key_Down);
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(shown(), (QStringList{QString::fromUtf8("192.168.1 \u2014 eth0, scanned"),
                                       QString::fromUtf8("10.8.0 \u2014 tun0"),
                                       QString::fromUtf8("127.0.0 \u2014 scanned")}));
        QTest::keyClick(popup, Qt::Key_Escape);
    }

    // A scan that ends while the window is not active asks for the user's attention and is
    // told again once the window is active; one that ends in the active window is not.
    void aScanThatEndsUnseenAsksForAttention() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        ResultsList* list = finder.results();
        QSignalSpy attention(list->announcements(), &ScanAnnouncements::attentionRequested);
        const QString end = QStringLiteral("Scan complete. No devices found.");
        presentResult(ScanResult{{}, {}, "Scan complete."}, list);
        QCOMPARE(attention.count(), 0);
        QCOMPARE(list->announcer()->history().count(end), 1);

        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        presentResult(ScanResult{{}, {}, "Scan complete."}, list);
        QCOMPARE(attention.count(), 1);
        QCOMPARE(list->announcer()->history().count(end), 2);

        finder.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        QTRY_COMPARE(list->announcer()->history().count(end), 3);
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        finder.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        QTest::qWait(50);
        QCOMPARE(list->announcer()->history().count(end), 3); // told again once only
    }

    // The Copy shortcut on a device row puts its address on the clipboard.
    void copyPutsTheAddressOnTheClipboard() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        ResultsList* list = finder.results();
        presentResult(ScanResult{{}, {}, "Scanning..."}, list);
        presentResult(ScanResult{"127.0.0.23", "Norvale Basic", ""}, list);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        list->setCurrentIndex(list->rows()->index(0));
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        list->setCurrentIndex(list->rows()->index(1));
        QTest::keySequence(list, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("127.0.0.23"));
        QVERIFY(recorder.opened.isEmpty());
    }

    void layoutAndNames() {
        FinderFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        QCOMPARE(finder.window.windowTitle(), QStringLiteral("Norvale Finder"));
        QVERIFY(!finder.window.windowIcon().pixmap(32).isNull());
        QCOMPARE(finder.window.centralWidget()->size(), QSize(500, 450));
        QVERIFY(finder.window.minimumSizeHint().height() < 450);
        QCOMPARE(finder.window.scanButton()->text(), QStringLiteral("Scan Subnet"));
        QAccessibleInterface* entry =
            QAccessible::queryAccessibleInterface(finder.window.subnetEntry());
        QCOMPARE(entry->text(QAccessible::Name), QStringLiteral("Enter Subnet (e.g., 192.168.1):"));
        QVERIFY(finder.window.findChild<SubnetEntry*>(QStringLiteral("subnetEntry")));
        QVERIFY(finder.window.findChild<QPushButton*>(QStringLiteral("scanBtn")));
        QVERIFY(finder.window.findChild<ResultsModel*>(QStringLiteral("resultsBox")));
        QVERIFY(finder.window.findChild<ResultsList*>(QStringLiteral("scrollArea")));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
