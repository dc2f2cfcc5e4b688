// The Help menu and its in-window dialogs, on the offscreen platform.
#include "tests/support/fakelan.h"
#include "tests/ui/scannerappfixture.h"
#include "ui/help/helpmenu.h"
#include "ui/help/infopanel.h"
#include "ui/results/resultspresenter.h"
#include "ui/window/subnetentry.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Drives the Help menu and the panels it opens with triggered actions, mouse clicks and key
// events, on a window built afresh for each run of a test. A test usually triggers an action found
// by object name, then looks up the InfoPanel descendants of the window and checks their text,
// geometry, focus, scrolling or accessibility. Changes that may need the event loop to settle are
// polled with QTRY macros; plain compares mark what must already hold at that point.
const QString kInstructions = QStringLiteral(
    "This application is designed to find norvale.example devices connected to your LAN.\n"
    "\n"
    "IMPORTANT: The computer running this app must be in the same network segment (subnet) as "
    "the Norvales. If they are on different VLANs or subnets, the scanner will not be able to "
    "reach them.");

const QString kAbout = QStringLiteral("Norvale Finder\n"
                                      "Version: 1.0\n"
                                      "\n"
                                      "Finds devices from norvale.example");

// The search is recursive, so panels parented to the central widget are found too. Callers read
// the list as oldest first, with the last entry on top.
QList<InfoPanel*> openPanels(const MainWindow& window) {
    return window.findChildren<InfoPanel*>();
}

// Matches on objectName and gives null when nothing matches, so the names passed in must be
// exactly those the menu sets.
QAction* helpAction(const MainWindow& window, const char* name) {
    return window.findChild<QAction*>(QLatin1String(name));
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for its namesake. A failed check returns from the slot at once; the fixture is a local there, so
// its destructor still runs.
class HelpMenuTest : public QObject {
    Q_OBJECT

private slots:
    void menuHoldsInstructionsThenAbout() {
        AppFixture finder(fake::freePort());
        const QList<QAction*> top = finder.window.menuBar()->actions();
        QCOMPARE(top.size(), 1);
        // The raw text carries an ampersand before the mnemonic letter, so "&Help" must be
        // stripped to compare equal to "Help".
        QCOMPARE(QString(top[0]->text()).remove(QLatin1Char('&')), QStringLiteral("Help"));
#ifdef Q_OS_DARWIN
        // Qt shows and honours no mnemonics on Apple platforms.
        QCOMPARE(QKeySequence::mnemonic(top[0]->text()), QKeySequence());
#else
        // mnemonic() turns the letter after the ampersand into an Alt shortcut, so "&Help" gives
        // Alt+H. This checks the marked letter, which the stripped text above cannot show.
        QCOMPARE(QKeySequence::mnemonic(top[0]->text()), QKeySequence(Qt::ALT | Qt::Key_H));
#endif
        const QList<QAction*> items = top[0]->menu()->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("Instructions"));
        QCOMPARE(items[1]->text(), QStringLiteral("About"));
        // On macOS Qt moves an item with AboutRole to the application menu. NoRole keeps
        // Instructions where it is, instead of letting Qt choose a role from its text.
        QCOMPARE(items[0]->menuRole(), QAction::NoRole);
        QCOMPARE(items[1]->menuRole(), QAction::AboutRole);
        for (QAction* item : items) {
            QVERIFY(item->shortcut().isEmpty());
            QVERIFY(item->isEnabled());
        }
    }

    void dialogsShowTheirExactTexts_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Values are streamed in the order the columns were added: action, title, message. A
        // swapped pair would still compile, since all three are strings.
        QTest::newRow("Instructions") << "instructionsAction"
                                      << "How to use" << kInstructions;
        QTest::newRow("About") << "aboutAction"
                               << "About" << kAbout;
    }
    void dialogsShowTheirExactTexts() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QFETCH(QString, message);
        AppFixture finder(fake::freePort());
        // The temporary behind qPrintable lives until the end of this full expression, so the name
        // stays valid during the lookup.
        helpAction(finder.window, qPrintable(action))->trigger();
        const auto panels = openPanels(finder.window);
        QCOMPARE(panels.size(), 1);
        QCOMPARE(panels[0]->title(), title);
        QCOMPARE(panels[0]->message(), message);
        QCOMPARE(panels[0]->okButton()->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
        // The panel lives inside the window's content and is not a top-level window of its own.
        QCOMPARE(panels[0]->parentWidget(), finder.window.centralWidget());
        QVERIFY(panels[0]->okButton()->icon().isNull());
    }

    void aboutTwiceStacksTwoThatCloseOneAtATime() {
        AppFixture finder(fake::freePort());
        // Focus and key handling depend on the window being active, so tests that use the keyboard
        // wait for this first. Tests that only measure geometry wait for exposure instead.
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        QAction* about = helpAction(finder.window, "aboutAction");
        about->trigger();
        about->trigger();
        QList<InfoPanel*> panels = openPanels(finder.window);
        QCOMPARE(panels.size(), 2);
        // The second trigger must add a panel, not reuse the first, and the newer one is expected
        // last in the list.
        InfoPanel* top = panels[1];
        QTest::mouseClick(top->okButton(), Qt::LeftButton);
        QTRY_COMPARE(openPanels(finder.window).size(), 1);
        InfoPanel* remaining = openPanels(finder.window).value(0);
        // value(0) gives null for an empty list, hence the null check. The clicked panel may be
        // deleted by now, so its pointer is only compared, not followed.
        QVERIFY(remaining && remaining != top);
        // Keyboard: Tab reaches the button, Space presses it.
        remaining->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), remaining->okButton());
        QTest::keyClick(remaining->okButton(), Qt::Key_Space);
        QTRY_COMPARE(openPanels(finder.window).size(), 0);
    }

    void escapeReturnAndClicksOutsideLeaveItOpen() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        helpAction(finder.window, "instructionsAction")->trigger();
        InfoPanel* panel = openPanels(finder.window).value(0);
        QVERIFY(panel);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        panel->okButton()->setFocus();
        // The same keys go straight to OK as well, since a focused button could treat them as a
        // press. Return and Enter are separate key codes, so both are sent.
        QTest::keyClick(panel->okButton(), Qt::Key_Escape);
        QTest::keyClick(panel->okButton(), Qt::Key_Return);
        QTest::keyClick(panel->okButton(), Qt::Key_Enter);
        // A click on the shade where the scan button lies beneath it.
        QPushButton* scan = finder.window.scanButton();
        // The click below is given in the panel's coordinates, so the button's centre is mapped up
        // to the window and then down into the panel.
        const QPoint onScan =
            panel->mapFrom(&finder.window, scan->mapTo(&finder.window, scan->rect().center()));
        // The point must lie outside the inner frame; otherwise the click would test the frame and
        // not the shade.
        QVERIFY(!panel->panel()->geometry().contains(onScan));
        QTest::mouseClick(panel, Qt::LeftButton, {}, onScan);
        // Delivers queued events before the checks. They expect that nothing has changed, so a
        // polling macro would pass at once without giving a late effect time to show.
        QCoreApplication::processEvents();
        QCOMPARE(openPanels(finder.window).size(), 1);
        QVERIFY(finder.sweepsStarted() == 0);
        QCOMPARE(finder.model()->rowCount(), 0);
    }

    void widthFollowsTheLongestLineWithinItsCaps() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        QCOMPARE(finder.window.width(), 500);
        helpAction(finder.window, "instructionsAction")->trigger();
        InfoPanel* instructions = openPanels(finder.window).value(0);
        QCOMPARE(instructions->panel()->width(), 450); // nine tenths of the window
        finder.window.resize(1000, 600);
        // Nine tenths of 1000 would allow 900, so here the fixed cap is expected to decide the
        // width.
        QTRY_COMPARE(instructions->panel()->width(), InfoPanel::kMaxWidth);
        // geometry() is in the parent's coordinates and the parent is the central widget, so
        // equality with its rect() means the shade covers all of it.
        QCOMPARE(instructions->geometry(), finder.window.centralWidget()->rect());
        const QRect frame = instructions->panel()->geometry();
        // Centres are whole pixels: a shade 1000 wide has its centre at (0 + 999) / 2 = 499. A
        // frame of odd width can therefore be one pixel off.
        QVERIFY(qAbs(frame.center().x() - instructions->rect().center().x()) <= 1);
        QVERIFY(qAbs(frame.center().y() - instructions->rect().center().y()) <= 1);

        helpAction(finder.window, "aboutAction")->trigger();
        // The Instructions panel is still open at index 0, so About is at index 1.
        InfoPanel* about = openPanels(finder.window).value(1);
        const int aboutWidth = about->panel()->width();
        QVERIFY(aboutWidth < 450);
        const QFontMetrics metrics = about->fontMetrics();
        // The panel must be wider than its longest line, leaving some room around the text, while
        // the check above keeps it below the 450 that the longer message took.
        QVERIFY(aboutWidth >
                metrics.horizontalAdvance(QStringLiteral("Finds devices from norvale.example")));
    }

    void rowsKeepArrivingBehindADialog() {
        fake::FakeLan lan;
        // Host 6 is the one address given a device's answer, so the sweep should report 127.0.0.6.
        lan.add(6, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
        AppFixture finder(lan.port());
        finder.press();
        helpAction(finder.window, "aboutAction")->trigger();
        // value(2) is an empty string while there are fewer than three rows, so polling can start
        // before any have arrived.
        QTRY_COMPARE_WITH_TIMEOUT(finder.rowTexts().value(2), QStringLiteral("Scan complete."),
                                  kSweepEndsMs);
        // Rows are read by position: once the closing line is at row 2, the hit must already be at
        // row 1, so no second wait is needed.
        QCOMPARE(finder.rowTexts().value(1), QStringLiteral("[+] 127.0.0.6 - Norvale Basic"));
        QCOMPARE(openPanels(finder.window).size(), 1);
    }

    // The keyboard never reaches what a shade covers: closing the top panel hands it to the
    // panel below, and closing the last gives it back to what had it before.
    void keyboardStaysWithTheTopPanel() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setFocus();
        // The entry must really hold the keyboard before a panel opens, because the end of the
        // test expects it to be handed back there.
        QTRY_VERIFY(entry->hasFocus());
        QAction* about = helpAction(finder.window, "aboutAction");
        about->trigger();
        about->trigger();
        QList<InfoPanel*> panels = openPanels(finder.window);
        QCOMPARE(panels.size(), 2);
        QTRY_COMPARE(QApplication::focusWidget(), panels[1]->okButton());
        entry->setFocus(); // as a stray focus change would
        // Compared without polling: the top panel must have the keyboard again by the time
        // setFocus() returns, so no key can slip through to the entry.
        QCOMPARE(QApplication::focusWidget(), panels[1]->okButton());

        QTest::keyClick(panels[1]->okButton(), Qt::Key_Space);
        QTRY_COMPARE(openPanels(finder.window).size(), 1);
        QCOMPARE(QApplication::focusWidget(), panels[0]->okButton());
        // OK is the panel's one stop, so moving forwards or backwards must come round to it again.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Tab}) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QCOMPARE(QApplication::focusWidget(), panels[0]->okButton());
        }
        // The unchanged prefix and the zero sweep count show that none of the keys sent so far
        // reached the entry or the scan button.
        QCOMPARE(entry->text(), QStringLiteral("127.0.0"));
        QCOMPARE(finder.sweepsStarted(), 0);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(openPanels(finder.window).size(), 0);
        // The cast gives both sides the type QWidget*, so the comparison works on one pointer
        // type.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(entry));
        QCOMPARE(finder.sweepsStarted(), 0);
    }

    void panelIsADialogToAssistiveTechnology() {
        AppFixture finder(fake::freePort());
        helpAction(finder.window, "aboutAction")->trigger();
        InfoPanel* panel = openPanels(finder.window).value(0);
        QVERIFY(panel);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(panel);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Dialog);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("About"));
        QCOMPARE(accessible->text(QAccessible::Description), kAbout);
    }

    // In a window too small for the whole message, the panel fits the window and its
    // message scrolls; the title and OK stay in view.
    void messageScrollsInASmallWindow() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        helpAction(finder.window, "instructionsAction")->trigger();
        InfoPanel* panel = openPanels(finder.window).value(0);
        QVERIFY(panel);
        auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("infoMessageScroll"));
        QVERIFY(scroll);
        // A maximum of 0 means there is nothing to scroll. Checking it at the first size shows
        // that the range seen later comes from the resize.
        QTRY_COMPARE(scroll->verticalScrollBar()->maximum(), 0);
        finder.window.resize(260, 200);
        QWidget* content = finder.window.centralWidget();
        QTRY_VERIFY(panel->panel()->height() <= content->height());
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The frame's geometry is relative to the shade. The two coordinate systems agree because
        // the shade fills the central widget from its origin.
        QVERIFY(content->rect().contains(panel->panel()->geometry()));
        // A widget clipped out of sight has an empty visible region, so this shows that at least
        // part of OK can still be seen.
        QVERIFY(!panel->okButton()->visibleRegion().isEmpty());
    }

    // In a window too small for the message, the keys that scroll text scroll it while the
    // keyboard is on OK, the panel's one stop.
    void messageScrollsFromTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("where"); // top, down, bottom
        QTest::newRow("Down") << int(Qt::Key_Down) << "down";
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << "down";
        QTest::newRow("End") << int(Qt::Key_End) << "bottom";
        QTest::newRow("Up from the bottom") << int(Qt::Key_Up) << "up";
        QTest::newRow("Page Up from the bottom") << int(Qt::Key_PageUp) << "up";
        QTest::newRow("Home from the bottom") << int(Qt::Key_Home) << "top";
    }
    void messageScrollsFromTheKeyboard() {
        QFETCH(int, key);
        QFETCH(QString, where);
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        // Shrinking comes before the panel opens, so the message is laid out in the small window
        // from the start.
        finder.window.resize(260, 200);
        helpAction(finder.window, "instructionsAction")->trigger();
        InfoPanel* panel = openPanels(finder.window).value(0);
        QVERIFY(panel);
        QScrollBar* bar = panel->findChild<QScrollArea*>(QStringLiteral("infoMessageScroll"))
                              ->verticalScrollBar();
        // Until the layout gives the bar a range, no key could move it and the checks below would
        // mean nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        QTRY_COMPARE(QApplication::focusWidget(), panel->okButton());
        // Upward keys need room above them: from the top, Up or Page Up could not lower the value,
        // and Home would pass without doing anything.
        const bool fromBottom = where == QLatin1String("up") || where == QLatin1String("top");
        if (fromBottom) {
            bar->setValue(bar->maximum());
        }
        const int before = bar->value();
        QTest::keyClick(panel->okButton(), static_cast<Qt::Key>(key));
        if (where == QLatin1String("down")) {
            // Line and page steps differ in size, so only the direction is checked. End and Home
            // have exact targets and are compared with them.
            QVERIFY(bar->value() > before);
        } else if (where == QLatin1String("bottom")) {
            QCOMPARE(bar->value(), bar->maximum());
        } else if (where == QLatin1String("up")) {
            QVERIFY(bar->value() < before);
        } else {
            QCOMPARE(bar->value(), 0);
        }
        QCOMPARE(QApplication::focusWidget(), panel->okButton());
        QCOMPARE(openPanels(finder.window).size(), 1); // scrolling closes nothing
    }

    // Alt+H opens the menu and Escape closes it: the keyboard goes back where it was in the
    // window's content, not to a menu bar that shows no focus.
    void escapeFromTheMenuGivesTheKeyboardBack_data() {
        QTest::addColumn<QString>("focused"); // objectName of what has the keyboard first
        QTest::newRow("from the entry") << "subnetEntry";
        QTest::newRow("from the scan button") << "scanBtn";
    }
    void escapeFromTheMenuGivesTheKeyboardBack() {
        QFETCH(QString, focused);
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        if (finder.window.menuBar()->isNativeMenuBar()) {
            QSKIP("a native menu bar never takes the keyboard");
        }
        // Looked up as a plain QWidget, so one test body serves both the entry and the button.
        auto* start = finder.window.findChild<QWidget*>(focused);
        QVERIFY(start);
        start->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QTest::keyClick(start, Qt::Key_H, Qt::AltModifier);
        // An open menu is a popup that the application tracks apart from the focus widget, so
        // Escape is sent to the popup and not to the starting widget.
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
        // The window's own focus: on the offscreen platform the closed menu keeps the
        // application's activation, which a desktop hands back to the window.
        QTRY_COMPARE(finder.window.focusWidget(), start);
        QVERIFY(finder.window.focusWidget() != finder.window.menuBar());
    }

    // While a panel is open, assistive technology finds nothing behind it: the window's
    // content holds only the panels, and no row of the list is focused. All comes back
    // when the last panel closes.
    void panelsAreModalToAssistiveTechnology() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        // One row is presented so that the list has a child that can report itself as focused.
        finder.present(ScanResult{"127.0.0.4", "Norvale Basic", ""});
        finder.results()->setFocus();
        QTRY_VERIFY(finder.results()->hasFocus());
        QAccessibleInterface* content =
            QAccessible::queryAccessibleInterface(finder.window.centralWidget());
        // Taken before any panel opens, as the count that must return once both are closed.
        const int childrenBehind = content->childCount();
        QVERIFY(childrenBehind >= 4); // label, entry, button, list
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(finder.results());
        QVERIFY(list->child(0)->state().focused);

        QAction* about = helpAction(finder.window, "aboutAction");
        about->trigger();
        about->trigger();
        const QList<InfoPanel*> panels = openPanels(finder.window);
        // Two open panels must be the only children reported; the label, entry, button and list
        // drop out of the tree meanwhile.
        QCOMPARE(content->childCount(), 2);
        QCOMPARE(content->child(0)->object(), panels[0]);
        QCOMPARE(content->child(1)->object(), panels[1]);
        // The reverse lookup must agree with child(): a client walking up from a panel has to find
        // the same position as one walking down.
        QCOMPARE(content->indexOfChild(QAccessible::queryAccessibleInterface(panels[1])), 1);
        // The row that reported focus before the panels opened must no longer do so, or a screen
        // reader could still be led behind the shade.
        QVERIFY(!list->child(0)->state().focused);
        QVERIFY(!list->focusChild());

        panels[1]->okButton()->click();
        // One panel is still open, so the count falls to 1 and not yet to childrenBehind.
        QTRY_COMPARE(content->childCount(), 1);
        panels[0]->okButton()->click();
        QTRY_COMPARE(content->childCount(), childrenBehind);
    }
};

// Supplies a main() that creates the application object the widgets need. The moc include after it
// is required because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(HelpMenuTest)
#include "helpmenu_test.moc"
