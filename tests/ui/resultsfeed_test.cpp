// What a scan's results make of the list and say to screen readers, without the window.
#include "tests/ui/scannerappfixture.h"
#include "tests/ui/speechrecorder.h"
#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/startup/translations.h"
#include "ui/window/subnetvalidator.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <atomic>

namespace {

ScanResult device(int host) {
    return {"127.0.0." + std::to_string(host), "Norvale Basic", ""};
}

const ScanResult kCompletion{{}, {}, kScanComplete};

} // namespace

class ResultsFeedTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadProgramTranslations(*QCoreApplication::instance())); }

    // The start, the devices (the first by name, later ones gathered into a count, those
    // still gathered when the scan ends counted in the end alone), and the end with the
    // number found; a device an earlier press's sweep lists again is told once.
    void tellsAScanWithItsCount_data() {
        QTest::addColumn<QList<int>>("devices");
        QTest::addColumn<QString>("end");
        QTest::newRow("none") << QList<int>{} << "Scan complete. No devices found.";
        QTest::newRow("one") << QList<int>{7} << "Scan complete. 1 device found.";
        QTest::newRow("two") << QList<int>{3, 9} << "Scan complete. 2 devices found.";
        QTest::newRow("several") << QList<int>{3, 7, 9, 200} << "Scan complete. 4 devices found.";
        QTest::newRow("one listed twice") << QList<int>{7, 7} << "Scan complete. 1 device found.";
    }
    void tellsAScanWithItsCount() {
        QFETCH(QList<int>, devices);
        QFETCH(QString, end);
        QWidget window;
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        feed.startScan(QStringLiteral("127.0.0"));
        for (const int host : devices) {
            feed.present(device(host));
        }
        feed.present(kCompletion);

        QCOMPARE(rowTexts(feed.model()).first(), QStringLiteral("Scanning..."));
        QCOMPARE(rowTexts(feed.model()).last(), QStringLiteral("Scan complete."));
        QCOMPARE(feed.model()->rowCount(), devices.size() + 2);
        const QStringList said = speech.said;
        QCOMPARE(said.first(), QStringLiteral("Scanning 127.0.0.1 to 127.0.0.254."));
        QCOMPARE(said.last(), end);
        const QRegularExpression named(
            QStringLiteral("^Found Norvale Basic at 127\\.0\\.0\\.\\d+\\.$"));
        const QRegularExpression more(QStringLiteral("^Found (\\d+) more devices?\\.$"));
        qsizetype told = 0;
        for (const QString& line : said.mid(1, said.size() - 2)) {
            if (named.match(line).hasMatch()) {
                ++told;
            } else if (const auto count = more.match(line); count.hasMatch()) {
                QCOMPARE(line.endsWith(QLatin1String("devices.")), count.captured(1) != "1");
                told += count.captured(1).toInt();
            } else {
                QFAIL(qPrintable(QStringLiteral("unexpected announcement: ") + line));
            }
        }
        QCOMPARE(told, devices.isEmpty() ? 0 : 1);
    }

    // The end counts the devices of the prefix just scanned: rows an earlier press's sweep
    // still delivers are shown, but neither told nor counted.
    void theEndCountsTheNewestPrefixOnly() {
        QWidget window;
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        feed.startScan(QStringLiteral("127.0.0"));
        feed.present(device(5));
        feed.startScan(QStringLiteral("127.0.1"));
        const qsizetype sinceThePress = speech.said.size();
        feed.present(device(6)); // the earlier sweep, still delivering
        feed.present({"127.0.1.250", "Kestrin Sensor", ""});
        feed.present({"127.0.10.3", "Kestrin Sensor", ""}); // not 127.0.1's
        feed.present(kCompletion);                          // the earlier sweep's
        feed.present(kCompletion);
        QCOMPARE(rowTexts(feed.model()).size(), 6);
        QCOMPARE(speech.said.last(), QStringLiteral("Scan complete. 1 device found."));
        QCOMPARE(speech.said.mid(sinceThePress).filter(QStringLiteral("Found")),
                 QStringList{QStringLiteral("Found Kestrin Sensor at 127.0.1.250.")});
    }

    // Once a newer press has started, what its predecessors' sweeps still send is listed
    // and marked, but not told: not their devices, not their messages, not their
    // completion. The end said is the newest sweep's, with its own count.
    void rowsOfAnEarlierSweepAreListedNotTold() {
        QWidget window;
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        feed.startScan(QStringLiteral("127.0.0"), {}, 1);
        feed.startScan(QStringLiteral("127.0.0"), {}, 2);
        const qsizetype sinceThePress = speech.said.size();
        feed.present({"127.0.0.5", "Norvale Basic", {}, 1}); // same prefix, earlier sweep
        feed.present({{}, {}, "No host of 127.0.0.0/24 could be reached.", 1});
        feed.present({{}, {}, kScanComplete, 1});
        QVERIFY(speech.said.mid(sinceThePress).isEmpty());
        feed.present({"127.0.0.9", "Norvale Basic", {}, 2});
        feed.present({{}, {}, kScanComplete, 2});
        QCOMPARE(speech.said.mid(sinceThePress),
                 (QStringList{QStringLiteral("Found Norvale Basic at 127.0.0.9."),
                              QStringLiteral("Scan complete. 1 device found.")}));
        QList<bool> earlier;
        for (int row = 0; row < feed.model()->rowCount(); ++row) {
            earlier << feed.model()->index(row, 0).data(ResultsModel::EarlierScanRole).toBool();
        }
        QCOMPARE(earlier, (QList<bool>{false, true, true, true, false, false}));
    }

    // While its sweep runs, the "Scanning..." row shows how many addresses it has probed;
    // the progress goes with that sweep's completion, not with an earlier sweep's.
    void theScanningRowShowsProgressUntilItsSweepEnds() {
        QWidget window;
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        std::atomic<int> probed{0};
        feed.startScan(QStringLiteral("127.0.0"), [&probed] { return probed.load(); });
        const QModelIndex scanning = feed.model()->index(0, 0);
        QCOMPARE(scanning.data().toString(), QStringLiteral("Scanning..."));
        QCOMPARE(scanning.data(ResultsModel::ProgressRole).toInt(), 0);
        probed = 127;
        QTRY_COMPARE(scanning.data(ResultsModel::ProgressRole).toInt(), 127);
        feed.present(kCompletion); // an earlier sweep's: this one has not probed everything
        QVERIFY(scanning.data(ResultsModel::ProgressRole).isValid());
        probed = 254;
        feed.present(kCompletion);
        QVERIFY(!scanning.data(ResultsModel::ProgressRole).isValid());
        QTest::qWait(250);
        QVERIFY(!scanning.data(ResultsModel::ProgressRole).isValid());   // stays off
        QVERIFY(speech.said.filter(QStringLiteral("probed")).isEmpty()); // nothing spoken
    }

    // The newest scan's end is told as its own "Scan complete." row arrives: before, between
    // or after the completions of earlier presses' sweeps, which are never told, and whose
    // rows say by their accessible name that they are the earlier scan's while their text
    // stays "Scan complete.". A new press drops what was still waiting to be said.
    void theNewestScansEndIsToldWithItsOwnRow_data() {
        QTest::addColumn<QList<std::uint64_t>>("arrivals"); // sweeps, in order of completion
        QTest::newRow("newest first") << QList<std::uint64_t>{3, 1, 2};
        QTest::newRow("newest between") << QList<std::uint64_t>{1, 3, 2};
        QTest::newRow("newest last") << QList<std::uint64_t>{2, 1, 3};
    }
    void theNewestScansEndIsToldWithItsOwnRow() {
        QFETCH(QList<std::uint64_t>, arrivals);
        QWidget window;
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        feed.startScan(QStringLiteral("127.0.0"), {}, 1);
        feed.startScan(QStringLiteral("127.0.2"), {}, 2);
        feed.startScan(QStringLiteral("127.0.1"), {}, 3);
        QCOMPARE(speech.drops, 3);
        feed.present({"127.0.1.9", "Norvale Basic", {}, 3});
        bool newestCame = false;
        for (const std::uint64_t sweep : arrivals) {
            feed.present({{}, {}, kScanComplete, sweep});
            newestCame = newestCame || sweep == 3;
            QCOMPARE(speech.said.filter(QStringLiteral("Scan complete")),
                     newestCame ? QStringList{QStringLiteral("Scan complete. 1 device found.")}
                                : QStringList{});
        }
        QStringList names;
        for (int row = 0; row < feed.model()->rowCount(); ++row) {
            const QModelIndex index = feed.model()->index(row, 0);
            if (index.data().toString() == QLatin1String("Scan complete.")) {
                names << index.data(Qt::AccessibleTextRole).toString();
            }
        }
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Earlier scan of 127.0.0.0/24 complete."),
                                     QStringLiteral("Earlier scan of 127.0.2.0/24 complete."),
                                     QStringLiteral("Scan complete.")}));
    }

    // Records of no named sweep cannot say whose end they are: the first completion after a
    // press is told, once.
    void withoutSweepNamesTheFirstEndIsTold() {
        QWidget window;
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        feed.startScan(QStringLiteral("127.0.0"));
        feed.startScan(QStringLiteral("127.0.1"));
        feed.present(kCompletion);
        feed.present(kCompletion);
        QCOMPARE(speech.said.filter(QStringLiteral("Scan complete")).size(), 1);
        QCOMPARE(rowTexts(feed.model()).count(QStringLiteral("Scan complete.")), 2);
    }

    // A press whose sweep could not start lists its reason once, however often it is
    // pressed, and says it each time; another reason is a row of its own.
    void aReasonIsOneRowNotOnePerPress() {
        QWidget window;
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        feed.present(device(4));
        const ScanResult why{{},
                             {},
                             "Resource temporarily unavailable: the scan of 127.0.0.0/24 "
                             "could not start."};
        for (int press = 0; press < 200; ++press) {
            feed.present(why);
        }
        feed.present({{}, {}, "Another reason."});
        feed.present(why);
        QCOMPARE(rowTexts(feed.model()),
                 (QStringList{QStringLiteral("[+] 127.0.0.4 - Norvale Basic"),
                              QString::fromStdString(why.Msg), QStringLiteral("Another reason.")}));
        QCOMPARE(speech.said.count(QString::fromStdString(why.Msg)), 201);
    }

    // A press that starts nothing keeps the rows; screen readers hear the validator's words.
    void aRefusedPressSaysWhy() {
        QWidget window;
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        feed.present(device(4));
        feed.refusePress(validateSubnet(QStringLiteral("192.168.1.")).value());
        QCOMPARE(speech.said.last(),
                 QStringLiteral("Invalid format. Use 3 octets (e.g., 192.168.1)"));
        QCOMPARE(rowTexts(feed.model()),
                 QStringList{QStringLiteral("[+] 127.0.0.4 - Norvale Basic")});
    }

    // A scan that ends while its window is not active asks for the user's attention, once;
    // the end is told once either way.
    void aScanThatEndsUnseenAsksForAttention() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        SpeechRecorder speech;
        ResultsFeed feed(speech, &window, nullptr);
        QSignalSpy attention(&feed, &ResultsFeed::attentionRequested);
        feed.startScan(QStringLiteral("127.0.0"));
        feed.present(kCompletion);
        QCOMPARE(attention.count(), 0);

        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        feed.startScan(QStringLiteral("127.0.0"));
        feed.present(kCompletion);
        QCOMPARE(attention.count(), 1);

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(speech.said.count(QStringLiteral("Scan complete. No devices found.")), 2);
    }
};

QTEST_MAIN(ResultsFeedTest)
#include "resultsfeed_test.moc"
