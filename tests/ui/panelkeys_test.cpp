// The window's buttons where the desktop makes Return press them: on X11 under Qt's GNOME
// theme, which lists Return and Enter among a button's press keys beside Space.
#include "tests/support/fakelan.h"
#include "tests/ui/scannerappfixture.h"
#include "ui/help/infopanel.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

class ButtonKeysTest : public QObject {
    Q_OBJECT

private:
    bool returnPressesButtons = false;

private slots:
    // What the desktop's theme does with Return on an ordinary button, auto-default off as
    // the panel's is: the fault these tests are for shows only where it presses it.
    void initTestCase() {
        QWidget window;
        QPushButton plain(QStringLiteral("Plain"), &window);
        plain.setAutoDefault(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        connect(&plain, &QPushButton::clicked, this, [this] { returnPressesButtons = true; });
        QTest::keyClick(&plain, Qt::Key_Return);
    }

    // Only Space (or a click) on the focused OK closes a panel: Return, Enter and Escape
    // leave it open, even where a plain button is pressed by Return.
    void onlySpaceClosesAPanel_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false;
        QTest::newRow("Enter on the keypad")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    }
    void onlySpaceClosesAPanel() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        if (!returnPressesButtons) {
            QSKIP("this desktop theme does not press buttons with Return");
        }
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        finder.window.findChild<QAction*>(QStringLiteral("aboutAction"))->trigger();
        InfoPanel* panel = finder.window.findChild<InfoPanel*>();
        QVERIFY(panel != nullptr);
        QWidget* host = panel->parentWidget();
        QPushButton* ok = panel->okButton();
        ok->setFocus();
        QTest::keyClick(ok, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QCoreApplication::processEvents();
        // A panel that is closing is left out, though not yet deleted.
        if (closes) {
            QTRY_VERIFY(InfoPanel::panelsOver(host).isEmpty());
        } else {
            QCOMPARE(InfoPanel::panelsOver(host).size(), 1);
        }
    }

    // Scan Subnet the same: Return and Enter on the focused button start nothing; Space,
    // pressed after them, starts the one sweep (a sweep started by the key before it would
    // be counted first).
    void onlySpaceScans_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void onlySpaceScans() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        if (!returnPressesButtons) {
            QSKIP("this desktop theme does not press buttons with Return");
        }
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        QPushButton* scan = finder.window.scanButton();
        scan->setFocus();
        QTest::keyClick(scan, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        QTest::keyClick(scan, Qt::Key_Space);
        QTRY_COMPARE(finder.sweepsStarted(), 1);
        QCOMPARE(finder.sweepsStarted(), 1);
    }
};

int main(int argc, char** argv) {
    // The GNOME desktop's Qt theme, chosen from this at start-up on X11.
    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    QApplication app(argc, argv);
    ButtonKeysTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "panelkeys_test.moc"
