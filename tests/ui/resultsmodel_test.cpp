// The results model on its own: what each record shows, links to and reads as, under Qt's
// model checker.
#include "ui/results/resultsmodel.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QUrl>

// Drives a bare results model through appends, progress updates, scan starts and clears, then
// reads each outcome back through item roles, as a view or screen reader would. Functions ending
// in _data fill tables whose rows Qt Test feeds, one run per row, to the function of the same name
// without that suffix. Each run builds its own model, so no rows, progress or scan numbers carry
// over from one run to the next. A model tester is attached before the first change, so a mismatch
// between the signals and the row count fails the run as well as a wrong value.
class ResultsModelTest : public QObject {
    Q_OBJECT

private slots:
    void rowsSayWhatTheirRecordsHold_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("device");
        QTest::newRow("Norvale Basic")
            << "192.168.1.23"
            << "Norvale Basic"
            << ""
            << "[+] 192.168.1.23 - Norvale Basic" << QUrl("http://192.168.1.23") << true;
        QTest::newRow("Kestrin Sensor")
            << "10.0.0.254"
            << "Kestrin Sensor"
            << ""
            << "[+] 10.0.0.254 - Kestrin Sensor" << QUrl("http://10.0.0.254") << true;
        QTest::newRow("the address alone makes a device")
            << "10.0.0.1"
            << ""
            << "ignored"
            << "[+] 10.0.0.1 - " << QUrl("http://10.0.0.1") << true;
        QTest::newRow("markup stays text")
            << "10.0.0.1"
            << "<b>x</b>"
            << ""
            << "[+] 10.0.0.1 - <b>x</b>" << QUrl("http://10.0.0.1") << true;
        QTest::newRow("completion") << ""
                                    << ""
                                    << "Scan complete."
                                    << "Scan complete." << QUrl() << false;
        // The reverse case: without an address the name is dropped, the message is the whole text,
        // and the link is an empty QUrl.
        QTest::newRow("message") << ""
                                 << "ignored"
                                 << "No host of 10.1.2.0/24 could be reached."
                                 << "No host of 10.1.2.0/24 could be reached." << QUrl() << false;
        // A record with nothing in it still takes up a row; its text is merely empty.
        QTest::newRow("empty record") << ""
                                      << ""
                                      << ""
                                      << "" << QUrl() << false;
    }
    void rowsSayWhatTheirRecordsHold() {
        // QFETCH finds a column by the variable's name, and its type must match the one given to
        // addColumn, so renaming or retyping one means changing both.
        QFETCH(QString, ip);
        QFETCH(QString, name);
        QFETCH(QString, msg);
        QFETCH(QString, text);
        QFETCH(QUrl, url);
        QFETCH(bool, device);
        ResultsModel model;
        // Declared after the model so that it is destroyed first, and before any append so that it
        // sees every insertion. In QtTest mode its findings count as failures of the running test.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A device row goes in first, so the record under test sits at row 1. A model that
        // answered from row 0 whatever the index would fail here.
        model.append({"earlier", "row", ""});
        model.append({ip.toStdString(), name.toStdString(), msg.toStdString()});
        const QModelIndex row = model.index(1, 0);
        QCOMPARE(row.data(Qt::DisplayRole).toString(), text);
        QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), text);
        QCOMPARE(row.data(ResultsModel::UrlRole).toUrl(), url);
        QCOMPARE(row.data(ResultsModel::DeviceRole).toBool(), device);
        QCOMPARE(row.data(ResultsModel::AddressRole).toString(), ip);
        QVERIFY(!row.data(Qt::AccessibleDescriptionRole).isValid());
        // Enabled and nothing else: rows can be neither selected nor edited through the model's
        // flags.
        QCOMPARE(model.flags(row), Qt::ItemIsEnabled);
        // Two records were appended, so row 2 is one past the end and must give an invalid variant
        // instead of reading beyond the rows.
        QVERIFY(!model.index(2, 0).data().isValid());
    }

    // The row that says a sweep is scanning holds how many addresses it has probed, for the
    // progress bar over the list; one row at a time, and never in the row's description.
    void progressIsOnOneRowAtATime() {
        ResultsModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.append({{}, {}, "Scanning..."});
        model.append({{}, {}, "other"});
        // Keeps the first index of every dataChanged, so the comparison below proves both which
        // row was announced and that a single update announces it once.
        QList<QModelIndex> changed;
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& from, const QModelIndex&) { changed.append(from); });
        const QModelIndex scanning = model.index(0, 0);
        QVERIFY(!scanning.data(ResultsModel::ProgressRole).isValid());
        model.setProgress(0, 120);
        QCOMPARE(scanning.data(ResultsModel::ProgressRole).toInt(), 120);
        QVERIFY(!scanning.data(Qt::AccessibleDescriptionRole).isValid());
        QCOMPARE(scanning.data().toString(), QStringLiteral("Scanning..."));
        QVERIFY(!model.index(1, 0).data(ResultsModel::ProgressRole).isValid());
        QCOMPARE(changed, QList<QModelIndex>{scanning});
        // A count above the number of hosts in a sweep is held at that number: 300 reads back as
        // kHostsPerSweep.
        model.setProgress(0, 300);
        QCOMPARE(scanning.data(ResultsModel::ProgressRole).toInt(), kHostsPerSweep);
        // A negative count takes the progress away altogether. The role then gives an invalid
        // variant, which differs from 0, a sweep that has probed nothing yet.
        model.setProgress(0, -1);
        QVERIFY(!scanning.data(ResultsModel::ProgressRole).isValid());
        QVERIFY(!scanning.data(Qt::AccessibleDescriptionRole).isValid());
        // Progress is set again so that clear() has some to drop. The row appended afterwards is
        // also row 0, and would show the old 10 if the model still remembered that position.
        model.setProgress(0, 10);
        model.clear();
        model.append({{}, {}, "Scanning..."});
        QVERIFY(!model.index(0, 0).data(ResultsModel::ProgressRole).isValid());
    }

    // Once a newer press has started, rows an earlier press's sweep still sends are marked
    // and describe the scan they came from; the newest sweep's rows, and rows of no sweep,
    // carry no description.
    void rowsOfAnEarlierSweepNameTheirScan_data() {
        QTest::addColumn<quint64>("sweep"); // the record's
        QTest::addColumn<bool>("device");
        QTest::addColumn<QString>("description");
        const QString earlier = QStringLiteral("from the earlier scan of 127.0.0.0/24");
        QTest::newRow("earlier device") << quint64{1} << true << earlier;
        QTest::newRow("earlier completion") << quint64{1} << false << earlier;
        QTest::newRow("newest device") << quint64{2} << true << QString();
        QTest::newRow("newest completion") << quint64{2} << false << QString();
        QTest::newRow("no sweep") << quint64{kNoSweep} << false << QString();
        // Sweep 7 was never started, so there is no prefix to name and the general wording is
        // expected. Being greater than the newest, 2, it also shows that a row counts as earlier
        // when its number differs from the newest, not only when it is lower.
        QTest::newRow("a sweep never named")
            << quint64{7} << true << QStringLiteral("from an earlier scan");
    }
    void rowsOfAnEarlierSweepNameTheirScan() {
        QFETCH(quint64, sweep);
        QFETCH(bool, device);
        QFETCH(QString, description);
        ResultsModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The order matters: the last start makes sweep 2 the newest, while the prefix of sweep 1
        // must be kept for its late rows. Neither call adds a row, which is why the record
        // appended below is at row 0.
        model.startScan(1, QStringLiteral("127.0.0"));
        model.startScan(2, QStringLiteral("127.0.1"));
        ScanResult record{{}, {}, kScanComplete, sweep};
        if (device) {
            // The address lies in the first sweep's prefix even when the record carries number 2.
            // The "newest device" case therefore passes only if the mark follows the sweep number
            // and not the address.
            record = {"127.0.0.4", "Norvale Basic", {}, sweep};
        }
        model.append(record);
        const QModelIndex row = model.index(0, 0);
        // An invalid variant converts to false and to an empty string, so these comparisons also
        // hold for rows where the model returns nothing for the role.
        QCOMPARE(row.data(ResultsModel::EarlierScanRole).toBool(), !description.isEmpty());
        QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), description);
        QCOMPARE(row.data(Qt::ToolTipRole).toString(), description);
        // The text and the link stay what the record says.
        QCOMPARE(row.data().toString(), device ? QStringLiteral("[+] 127.0.0.4 - Norvale Basic")
                                               : QStringLiteral("Scan complete."));
        QCOMPARE(row.data(ResultsModel::DeviceRole).toBool(), device);
    }

    // Cleared rows go at once, with the signals a view follows; clearing an empty model
    // says nothing.
    void clearResetsOnce() {
        ResultsModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        int resets = 0;
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        // Clearing with no rows must not emit a reset, since a view responds to one by dropping
        // its current item and other state.
        model.clear();
        QCOMPARE(resets, 0);
        // Three rows tell one reset for the whole clear apart from one per row, which would count
        // 3.
        for (int i = 0; i < 3; ++i) {
            model.append({{}, {}, std::to_string(i)});
        }
        model.clear();
        QCOMPARE(resets, 1);
        QCOMPARE(model.rowCount(), 0);
    }
};

// Runs on a QCoreApplication, so no display or platform plugin is needed. The moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ResultsModelTest)
#include "resultsmodel_test.moc"
