// The results list's small rules, each a pure function: which address typed digits mean, and
// which press continues a click sequence.
#include "ui/results/addresssearch.h"
#include "ui/results/clicksequence.h"

#include <QTest>

class RowRulesTest : public QObject {
    Q_OBJECT

private slots:
    void typedDigitsMatchAnAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        QTest::newRow("whole last number") << "127.0.0.45"
                                           << "45" << true;
        QTest::newRow("start of the last number") << "127.0.0.45"
                                                  << "4" << true;
        QTest::newRow("end of the last number") << "127.0.0.45"
                                                << "5" << false;
        QTest::newRow("longer than the last number") << "127.0.0.45"
                                                     << "451" << false;
        QTest::newRow("first number without a dot") << "127.0.0.45"
                                                    << "127" << false;
        QTest::newRow("from the start with a dot") << "127.0.0.45"
                                                   << "127.0" << true;
        QTest::newRow("whole address") << "127.0.0.45"
                                       << "127.0.0.45" << true;
        QTest::newRow("start of the address and last number") << "127.0.0.45"
                                                              << "127.0.0.4" << true;
        QTest::newRow("dotted, not from the start") << "127.0.0.45"
                                                    << "0.45" << false;
        QTest::newRow("a trailing dot") << "127.0.0.45"
                                        << "127." << true;
        QTest::newRow("a message row") << ""
                                       << "4" << false;
        QTest::newRow("letters") << "127.0.0.45"
                                 << "a" << false;
        QTest::newRow("nothing typed") << "127.0.0.45"
                                       << "" << false;
    }
    void typedDigitsMatchAnAddress() {
        QFETCH(QString, address);
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(addressMatches(address, typed), matches);
    }

    void aMissSaysWhatWasTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("last number") << "45"
                                     << "No device ending in 45";
        QTest::newRow("from the start") << "127.0.0.9"
                                        << "No device at 127.0.0.9";
    }
    void aMissSaysWhatWasTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QCOMPARE(noDeviceText(typed), said);
    }

    void pressesContinueAClickSequence_data() {
        QTest::addColumn<Press>("previous");
        QTest::addColumn<Press>("press");
        QTest::addColumn<bool>("continues");
        const Press first{1000, {50, 10}};
        QTest::newRow("quickly, same place") << first << Press{1100, {50, 10}} << true;
        QTest::newRow("quickly, within the drag distance")
            << first << Press{1100, {53, 11}} << true;
        QTest::newRow("quickly, elsewhere") << first << Press{1100, {90, 10}} << false;
        QTest::newRow("at the interval") << first << Press{1400, {50, 10}} << false;
        QTest::newRow("after the interval") << first << Press{2000, {50, 10}} << false;
        QTest::newRow("an older timestamp") << first << Press{900, {50, 10}} << false;
    }
    void pressesContinueAClickSequence() {
        QFETCH(Press, previous);
        QFETCH(Press, press);
        QFETCH(bool, continues);
        QCOMPARE(continuesClickSequence(previous, press, 400, 5), continues);
    }
};

QTEST_MAIN(RowRulesTest)
#include "rowrules_test.moc"
