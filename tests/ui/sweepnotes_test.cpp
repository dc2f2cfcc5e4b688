// The words the window gives a sweep's notes: the figures the engine sent, in full, with
// the program's plural forms, and each line a row of its own.
#include "tests/support/fakelan.h"
#include "tests/ui/scannerappfixture.h"
#include "ui/results/resultspresenter.h"
#include "ui/results/sweepnotes.h"
#include "ui/startup/translations.h"

#include <QOperatingSystemVersion>
#include <QTest>
#include <cerrno>

class SweepNotesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadProgramTranslations(*QCoreApplication::instance())); }

    void wordsEachNote() {
        const auto withError = [](int hosts, int error) {
            SweepNote note{NoteKind::NotProbedSystem, "10.1.2", hosts};
            note.error = error;
            return note;
        };
        const auto overBudget = [](long limit, int inUse) {
            SweepNote note{NoteKind::NotProbedBudget, "10.1.2", 254};
            note.openFileLimit = limit;
            note.descriptorsInUse = inUse;
            note.descriptorsKept = 16;
            return note;
        };
        const auto noEngine = [](int error) {
            SweepNote note{NoteKind::NoEngine, "10.1.2"};
            note.error = error;
            return note;
        };
        const struct {
            SweepNote note;
            QString first;
        } table[] = {
            {SweepNote{NoteKind::NoHostReached, "192.168.77"},
             "No host of 192.168.77.0/24 could be reached from this computer."},
            {withError(254, EMFILE),
             "Too many open files: 254 hosts of 10.1.2.0/24 could not be probed."},
            {withError(1, ENFILE),
             "Too many open files in system: 1 host of 10.1.2.0/24 could not be probed."},
            {overBudget(20, 12),
             "Norvale Finder's open-file limit of 20 leaves no file for probes (12 open, 16 "
             "kept for the window): 254 hosts of 10.1.2.0/24 could not be probed."},
            {overBudget(1024, -1),
             "Norvale Finder could not count its own open files, so it opens none for probes: "
             "254 hosts of 10.1.2.0/24 could not be probed."},
            {noEngine(EMFILE), "Too many open files: scanning could not start."},
            {noEngine(EAGAIN), "Resource temporarily unavailable: scanning could not start."},
        };
        for (const auto& row : table) {
            const QStringList lines = sweepNoteLines(row.note);
            QVERIFY(!lines.isEmpty());
            QCOMPARE(lines.front(), row.first);
        }
        QVERIFY(sweepNoteLines(SweepNote{}).isEmpty());
    }

    // The Local Network setting exists from macOS 15 on: only there is the user sent to it.
    void localNetworkSettingFromMacOS15() {
        using V = QOperatingSystemVersion;
        const struct {
            V system;
            bool hasSetting;
        } table[] = {
            {V(V::MacOS, 13, 7), false}, {V(V::MacOS, 14, 7, 2), false}, {V(V::MacOS, 15), true},
            {V(V::MacOS, 15, 5), true},  {V(V::MacOS, 26, 1), true},     {V(V::MacOS, 16), true},
            {V(V::Windows, 10), false},  {V(V::IOS, 18), false},         {V(V::Unknown, 15), false},
        };
        for (const auto& row : table) {
            QVERIFY2(hasLocalNetworkSetting(row.system) == row.hasSetting,
                     qPrintable(row.system.name() + QString::number(row.system.majorVersion())));
        }
        QVERIFY(!localNetworkAdvice().contains(u'\n'));
        QVERIFY(localNetworkAdvice().endsWith(u'.'));
    }

    // No host reached comes with where to allow Local Network access where that exists.
    void aNoteBecomesItsRowsInOrder() {
        AppFixture finder(fake::freePort());
        presentResult(ScanResult{{}, {}, {}, kNoSweep, {NoteKind::NoHostReached, "192.168.77"}},
                      finder.window.resultsFeed());
        QStringList expected{"No host of 192.168.77.0/24 could be reached from this computer."};
        if (hasLocalNetworkSetting(QOperatingSystemVersion::current())) {
            expected += localNetworkAdvice();
        }
        QCOMPARE(finder.rowTexts(), expected);
    }
};

QTEST_MAIN(SweepNotesTest)
#include "sweepnotes_test.moc"
