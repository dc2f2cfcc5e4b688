// Where the system gives the engine no descriptor at start-up, the window still works: a
// press shows "Scanning...", the reason in the window's words and "Scan complete.", and
// tells screen readers the scan's end like any other.
#include "tests/support/fakelan.h"
#include "tests/support/processlimits.h"
#include "tests/ui/scannerappfixture.h"
#include "ui/results/sweepnotes.h"
#include "ui/startup/translations.h"

#include <QTest>
#include <cerrno>
#include <memory>

class NoEngineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadProgramTranslations(*QCoreApplication::instance())); }

    void aPressSaysWhyNothingIsScanned() {
#ifdef NF_SANITIZER_NEEDS_DESCRIPTORS
        QSKIP("UBSan opens a pipe of its own for its checks, and finds no descriptor either");
#endif
        const std::uint16_t port = fake::freePort();
        std::unique_ptr<ScanSession> scans;
        {
            const fake::NoDescriptorFree none;
            scans = std::make_unique<ScanSession>(port);
        }
        QCOMPARE(scans->engineRefused().value(), EMFILE);
        MainWindow window(QStringLiteral("127.0.0"), [&scans](const std::string& subnet) {
            return scans->startSweep(subnet);
        });
        scans->startPresenter(window.resultsFeed());
        window.show();

        for (int press = 0; press < 2; ++press) {
            QTest::mouseClick(window.scanButton(), Qt::LeftButton);
            SweepNote why{NoteKind::NoEngine, "127.0.0"};
            why.error = EMFILE;
            const QStringList expected =
                QStringList{"Scanning..."} + sweepNoteLines(why) + QStringList{kScanComplete};
            QTRY_COMPARE(rowTexts(window.resultsFeed()->model()), expected);
        }
        QCOMPARE(scans->sweepsStarted(), 0);
    }
};

QTEST_MAIN(NoEngineTest)
#include "noengine_test.moc"
