// The prefix entry on the offscreen platform: its text to assistive technology, the list of
// offered networks, and the prompt beside it in either layout direction.
#include "tests/support/fakelan.h"
#include "tests/ui/scannerappfixture.h"
#include "ui/startup/translations.h"
#include "ui/window/entrytext.h"
#include "ui/window/offeredprefixes.h"
#include "ui/window/subnetentry.h"
#include "ui/window/subnetentryplacement.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QCompleter>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

namespace {

constexpr char16_t kPopIsolate = u'\u2069';

QAccessibleTextInterface* textOf(SubnetEntry* entry) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(entry);
    return accessible != nullptr ? accessible->textInterface() : nullptr;
}

// What the list under the entry offers, as assistive technology reads each row.
QStringList offered(SubnetEntry* entry) {
    QAbstractItemView* popup = entry->prefixCompleter()->popup();
    QStringList texts;
    for (int row = 0; row < popup->model()->rowCount(); ++row) {
        texts << popup->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
    }
    return texts;
}

// Opens the whole list with Down, from the entry with the keyboard.
void openList(SubnetEntry* entry) {
    entry->setFocus();
    QTRY_VERIFY(entry->hasFocus());
    QTest::keyClick(entry, Qt::Key_Down);
    QTRY_VERIFY(entry->prefixCompleter()->popup()->isVisible());
}

void closeList(SubnetEntry* entry) {
    QTest::keyClick(entry->prefixCompleter()->popup(), Qt::Key_Escape);
    QTRY_VERIFY(!entry->prefixCompleter()->popup()->isVisible());
}

// The first column from the left that holds a dark pixel of label's text, or -1.
int firstInkColumn(QLabel* label) {
    const QImage shot = label->grab().toImage();
    for (int x = 0; x < shot.width(); ++x) {
        for (int y = 0; y < shot.height(); ++y) {
            if (qGray(shot.pixel(x, y)) < 128) {
                return x;
            }
        }
    }
    return -1;
}

// Presses key where the window would deliver it: to the list of offers while it shows (it
// passes typing on to the entry), else to the entry.
void press(SubnetEntry* entry, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* popup = entry->prefixCompleter()->popup();
    QTest::keyClick(popup->isVisible() ? popup : static_cast<QWidget*>(entry),
                    static_cast<Qt::Key>(key), modifiers);
}

const QList<OfferedPrefix> kTwoNetworks{{QStringLiteral("192.168.1"), {QStringLiteral("eth0")}},
                                        {QStringLiteral("10.8.0"), {QStringLiteral("tun0")}}};

// The window's entry offering the two networks above, emptied and given the focus.
SubnetEntry* emptiedEntryOfTwoNetworks(AppFixture& finder) {
    SubnetEntry* entry = finder.window.subnetEntry();
    entry->setOfferSource([] { return kTwoNetworks; });
    entry->clear();
    entry->setFocus();
    return entry;
}

} // namespace

class EntryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(loadProgramTranslations(*QCoreApplication::instance())); }

    // The character, word and line at, before and after each offset, as assistive
    // technology asks for them; the ends of the text included.
    void textAnswersAtEveryOffset_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ask"); // at, before, after
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        const QString prefix = QStringLiteral("10.77.1");
        const int ch = QAccessible::CharBoundary;
        const int word = QAccessible::WordBoundary;
        const int line = QAccessible::LineBoundary;
        QTest::newRow("char at 0") << prefix << "at" << 0 << ch << "1" << 0 << 1;
        QTest::newRow("char at n-1") << prefix << "at" << 6 << ch << "1" << 6 << 7;
        QTest::newRow("char at n") << prefix << "at" << 7 << ch << "" << 7 << 7;
        QTest::newRow("word at 0") << prefix << "at" << 0 << word << "10" << 0 << 2;
        QTest::newRow("word at a dot") << prefix << "at" << 2 << word << "." << 2 << 3;
        QTest::newRow("word at n-1") << prefix << "at" << 6 << word << "1" << 6 << 7;
        QTest::newRow("word at n") << prefix << "at" << 7 << word << "1" << 6 << 7;
        QTest::newRow("line at 0") << prefix << "at" << 0 << line << prefix << 0 << 7;
        QTest::newRow("line at n-1") << prefix << "at" << 6 << line << prefix << 0 << 7;
        QTest::newRow("line at n") << prefix << "at" << 7 << line << prefix << 0 << 7;
        QTest::newRow("sentence at n")
            << prefix << "at" << 7 << int(QAccessible::SentenceBoundary) << prefix << 0 << 7;
        QTest::newRow("whole text at n")
            << prefix << "at" << 7 << int(QAccessible::NoBoundary) << prefix << 0 << 7;
        QTest::newRow("char before n") << prefix << "before" << 7 << ch << "1" << 6 << 7;
        QTest::newRow("char before 0") << prefix << "before" << 0 << ch << "" << 0 << 0;
        QTest::newRow("word before n-1") << prefix << "before" << 6 << word << "." << 5 << 6;
        QTest::newRow("word after 0") << prefix << "after" << 0 << word << "." << 2 << 3;
        QTest::newRow("char after n-1") << prefix << "after" << 6 << ch << "" << 7 << 7;
        QTest::newRow("line after 0") << prefix << "after" << 0 << line << "" << 7 << 7;
        QTest::newRow("past the end") << prefix << "at" << 8 << word << "" << -1 << -1;
        QTest::newRow("before the start") << prefix << "at" << -1 << ch << "" << -1 << -1;
        const QString spaced = QStringLiteral("a b");
        QTest::newRow("a word takes its space") << spaced << "at" << 0 << word << "a " << 0 << 2;
        QTest::newRow("last word at n") << spaced << "at" << 3 << word << "b" << 2 << 3;
        QTest::newRow("empty: char") << ""
                                     << "at" << 0 << ch << "" << 0 << 0;
        QTest::newRow("empty: word") << ""
                                     << "at" << 0 << word << "" << 0 << 0;
        QTest::newRow("empty: line") << ""
                                     << "at" << 0 << line << "" << 0 << 0;
    }
    void textAnswersAtEveryOffset() {
        QFETCH(QString, text);
        QFETCH(QString, ask);
        QFETCH(int, offset);
        QFETCH(int, boundary);
        QFETCH(QString, answer);
        QFETCH(int, start);
        QFETCH(int, end);
        AppFixture finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setText(text);
        QAccessibleTextInterface* accessible = textOf(entry);
        QVERIFY(accessible);
        QCOMPARE(accessible->characterCount(), text.size());
        QCOMPARE(accessible->text(0, accessible->characterCount()), text);
        const auto type = static_cast<QAccessible::TextBoundaryType>(boundary);
        int gotStart = -7;
        int gotEnd = -7;
        QString got;
        if (ask == QLatin1String("at")) {
            got = accessible->textAtOffset(offset, type, &gotStart, &gotEnd);
        } else if (ask == QLatin1String("before")) {
            got = accessible->textBeforeOffset(offset, type, &gotStart, &gotEnd);
        } else {
            got = accessible->textAfterOffset(offset, type, &gotStart, &gotEnd);
        }
        QCOMPARE(got, answer);
        QCOMPARE(gotStart, start);
        QCOMPARE(gotEnd, end);
    }

    // Ctrl+Left and Ctrl+Right stop where words begin, so a screen reader that reads the
    // word at the caret after each move reads the word the caret moved to; the caret's own
    // offset (-2) answers as the offset it stands at.
    void wordsBeginWhereTheCaretStops_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("prefix") << "192.168.1";
        QTest::newRow("spaces") << "a bc  d";
    }
    void wordsBeginWhereTheCaretStops() {
        QFETCH(QString, text);
        AppFixture finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setText(text);
        entry->setFocus();
        QTRY_VERIFY(entry->hasFocus());
        QAccessibleTextInterface* accessible = textOf(entry);
        const auto wordStartAtCaret = [&] {
            int start = -1;
            int end = -1;
            accessible->textAtOffset(-2, QAccessible::WordBoundary, &start, &end);
            return start;
        };
        QTest::keyClick(entry, Qt::Key_End);
        while (entry->cursorPosition() > 0) {
            QTest::keyClick(entry, Qt::Key_Left, Qt::ControlModifier);
            QCOMPARE(wordStartAtCaret(), entry->cursorPosition());
        }
        for (;;) {
            QTest::keyClick(entry, Qt::Key_Right, Qt::ControlModifier);
            if (entry->cursorPosition() == text.size()) {
                break;
            }
            QCOMPARE(wordStartAtCaret(), entry->cursorPosition());
        }
        QCOMPARE(accessible->cursorPosition(), text.size());
    }

    // Assistive technology edits and selects through the entry's own editing, and each edit
    // is judged like typing.
    void editsThroughAssistiveTechnology() {
        AppFixture finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setText(QStringLiteral("10.77.1"));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(entry);
        QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
        QVERIFY(editable);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().editable);
        editable->insertText(7, QStringLiteral("0"));
        QCOMPARE(entry->text(), QStringLiteral("10.77.10"));
        editable->deleteText(0, 1);
        QCOMPARE(entry->text(), QStringLiteral("0.77.10"));
        editable->replaceText(0, 1, QStringLiteral("192"));
        QCOMPARE(entry->text(), QStringLiteral("192.77.10"));
        QVERIFY(entry->hasValidText());
        editable->replaceText(0, 9, QStringLiteral("1.2"));
        QVERIFY(!entry->hasValidText());
        QCOMPARE(entry->validationError(),
                 QStringLiteral("Invalid format. Use 3 octets (e.g., 192.168.1)"));
        QAccessibleTextInterface* text = accessible->textInterface();
        text->setSelection(0, 0, 1);
        QCOMPARE(text->selectionCount(), 1);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(qMakePair(start, end), qMakePair(0, 1));
        QCOMPARE(entry->selectedText(), QStringLiteral("1"));
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        text->setCursorPosition(2);
        QCOMPARE(entry->cursorPosition(), 2);
    }

    // The validator's verdict reads the right way round at its call.
    void validateSaysWhetherTheTextIsValid() {
        AppFixture finder(fake::freePort());
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setText(QStringLiteral("192.168.1"));
        QVERIFY(entry->validate());
        QVERIFY(entry->validationError().isEmpty());
        entry->setText(QStringLiteral("192.168.1."));
        QVERIFY(!entry->validate());
        QCOMPARE(entry->validationError(),
                 QStringLiteral("Invalid format. Use 3 octets (e.g., 192.168.1)"));
    }

    // The entry offers networks below it: Down opens the whole list, typing narrows it, and
    // a choice puts the prefix alone in the entry. Prefixes scanned in this run are offered
    // too, marked so. The proposed text is left as it was.
    void entryOffersTheMachinesNetworks() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setOfferSource([] { return kTwoNetworks; });
        QCOMPARE(entry->text(), QStringLiteral("127.0.0"));
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        openList(entry);
        QCOMPARE(offered(entry), (QStringList{QString::fromUtf8("192.168.1 \u2014 eth0"),
                                              QString::fromUtf8("10.8.0 \u2014 tun0")}));
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(entry->text(), QStringLiteral("10.8.0"));
        QVERIFY(entry->hasValidText());

        // Typing opens nothing; in the list Down opens, typing narrows what it offers.
        entry->clear();
        QTest::keyClicks(entry, QStringLiteral("1"));
        QVERIFY(!popup->isVisible());
        openList(entry);
        QTest::keyClick(popup, Qt::Key_9);
        QCOMPARE(entry->text(), QStringLiteral("19"));
        QCOMPARE(offered(entry), QStringList{QString::fromUtf8("192.168.1 \u2014 eth0")});
        closeList(entry);

        entry->setText(QStringLiteral("127.0.0"));
        finder.press();
        entry->setText(QStringLiteral("192.168.1"));
        finder.press();
        openList(entry);
        QCOMPARE(offered(entry), (QStringList{QString::fromUtf8("192.168.1 \u2014 eth0, scanned"),
                                              QString::fromUtf8("10.8.0 \u2014 tun0"),
                                              QString::fromUtf8("127.0.0 \u2014 scanned")}));
        closeList(entry);
    }

    // The list reads the machine's networks each time it opens: what is there now, one row
    // per prefix naming each of its interfaces, a network the machine holds only part of
    // marked so, and names that cannot reorder the text.
    void offersAreReadEachTimeTheListOpens() {
        const struct {
            const char* what;
            QList<OfferedPrefix> now;
            QStringList shown;
        } steps[] = {
            {"at first", {kTwoNetworks[0]}, {QString::fromUtf8("192.168.1 \u2014 eth0")}},
            {"an interface added",
             kTwoNetworks,
             {QString::fromUtf8("192.168.1 \u2014 eth0"), QString::fromUtf8("10.8.0 \u2014 tun0")}},
            {"an address removed", {kTwoNetworks[1]}, {QString::fromUtf8("10.8.0 \u2014 tun0")}},
            {"one prefix on two interfaces",
             {{QStringLiteral("192.168.1"), {QStringLiteral("eth0"), QStringLiteral("wlan0")}}},
             {QString::fromUtf8("192.168.1 \u2014 eth0, wlan0")}},
            {"a /30",
             {{QStringLiteral("10.2.3"), {QStringLiteral("eth0")}, true}},
             {QString::fromUtf8("10.2.3 \u2014 only part of this network is on eth0")}},
            {"a name with bidi controls",
             {{QStringLiteral("10.1.1"),
               {QString::fromUtf8("e\u202eth\u20660\u200f\u061c\u2069")}}},
             {QString::fromUtf8("10.1.1 \u2014 eth0")}},
            {"nothing at all", {}, {}},
        };
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        QList<OfferedPrefix> machine;
        entry->setOfferSource([&machine] { return machine; });
        for (const auto& step : steps) {
            machine = step.now;
            entry->setFocus();
            QTRY_VERIFY(entry->hasFocus());
            QTest::keyClick(entry, Qt::Key_Down);
            QAbstractItemView* popup = entry->prefixCompleter()->popup();
            if (step.shown.isEmpty()) {
                QVERIFY2(!popup->isVisible(), step.what);
                QVERIFY2(offered(entry).isEmpty(), step.what);
                continue;
            }
            QTRY_VERIFY2(popup->isVisible(), step.what);
            QVERIFY2(offered(entry) == step.shown, qPrintable(offered(entry).join(u'|')));
            closeList(entry);
        }
    }

    // Drawn in a right-to-left window, an offer keeps its own reading order, the prefix
    // before the interfaces, and a name's controls reorder nothing around it.
    void offerKeepsItsReadingOrderRightToLeft_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain name") << "wlp2s0";
        QTest::newRow("name with an override") << QString::fromUtf8("\u202ewlp2s0");
        QTest::newRow("name with an isolate left open") << QString::fromUtf8("\u2067wlp2s0");
    }
    void offerKeepsItsReadingOrderRightToLeft() {
        QFETCH(QString, name);
        const OfferedPrefix offer{QStringLiteral("10.77.1"), {name}};
        const QString display = offerDisplayText(offer, false);
        QTextLayout layout(display);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // Where a part's second character begins (its first touches the run's edge, where
        // a caret has two places).
        const auto xOf = [&](const QString& part) {
            return line.cursorToX(static_cast<int>(display.indexOf(part)) + 1);
        };
        QVERIFY2(xOf(QStringLiteral("10.77.1")) < xOf(QStringLiteral("wlp2s0")),
                 qPrintable(display));
        // The drawn name reads forwards: its "lp" stands left of its "s0".
        QVERIFY(xOf(QStringLiteral("lp")) < xOf(QStringLiteral("s0")));
        QCOMPARE(display.count(kPopIsolate), 2);
    }

    // However the list closes (Escape, Return, Tab, a click on an offer), the entry holds
    // what was typed or the offer chosen, the caret at its end. Escape gives back what was
    // typed whichever offer was highlighted, also one that matched it already (the focus
    // given back to the entry over the bus is accessibility_test's). Steps: "type:TEXT",
    // "Down", "Escape", "Return", "Tab", "click:ROW".
    void closingTheListLeavesTheEntrysText_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("text");
        QTest::newRow("Escape on another offer")
            << QStringList{"type:192.168.50", "Down", "Down", "Down", "Escape"} << "192.168.50";
        QTest::newRow("Escape on the offer typed")
            << QStringList{"type:10.8.0", "Down", "Down", "Down", "Escape"} << "10.8.0";
        QTest::newRow("Escape at once") << QStringList{"Down", "Escape"} << "";
        QTest::newRow("Return on an offer")
            << QStringList{"Down", "Down", "Down", "Return"} << "10.8.0";
        QTest::newRow("Tab on an offer") << QStringList{"Down", "Down", "Tab"} << "192.168.1";
        QTest::newRow("click on an offer") << QStringList{"Down", "click:1"} << "10.8.0";
    }
    void closingTheListLeavesTheEntrysText() {
        QFETCH(QStringList, steps);
        QFETCH(QString, text);
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = emptiedEntryOfTwoNetworks(finder);
        QTRY_VERIFY(entry->hasFocus());
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("type:"))) {
                QTest::keyClicks(entry, step.mid(5));
            } else if (step.startsWith(QLatin1String("click:"))) {
                const QModelIndex row = popup->model()->index(step.mid(6).toInt(), 0);
                QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                                  popup->visualRect(row).center());
            } else {
                const Qt::Key key = step == QLatin1String("Down")     ? Qt::Key_Down
                                    : step == QLatin1String("Escape") ? Qt::Key_Escape
                                    : step == QLatin1String("Return") ? Qt::Key_Return
                                                                      : Qt::Key_Tab;
                press(entry, key);
            }
        }
        QTRY_VERIFY(!popup->isVisible());
        QTRY_COMPARE(entry->text(), text);
        QCOMPARE(entry->cursorPosition(), entry->text().size());
    }

    // Down on the last offer stays there: nothing is highlighted past it, which a screen
    // reader could only call "blank"; Up from the first stays too.
    void theHighlightStaysAtEitherEnd() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = emptiedEntryOfTwoNetworks(finder);
        openList(entry);
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        for (int down = 0; down < 4; ++down) {
            QTest::keyClick(popup, Qt::Key_Down);
        }
        QCOMPARE(popup->currentIndex().row(), 1);
        QTRY_COMPARE(entry->text(), QStringLiteral("10.8.0"));
        for (int up = 0; up < 4; ++up) {
            QTest::keyClick(popup, Qt::Key_Up);
        }
        QCOMPARE(popup->currentIndex().row(), 0);
        QTRY_COMPARE(entry->text(), QStringLiteral("192.168.1"));
        closeList(entry);
    }

    // Opening the list says how many networks it offers; a choice or closing it unchosen
    // says nothing more (the entry, focused again, is read with its text). To assistive
    // technology the list is the entry's child while it shows, named and described by its
    // count.
    void theListIsSpokenAndFoundUnderTheEntry() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setOfferSource([] { return kTwoNetworks; });
        QSignalSpy spoken(entry, &SubnetEntry::announce);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(entry);
        const int closedChildren = accessible->childCount();
        QVERIFY(accessible->state().collapsed);
        openList(entry);
        QTRY_COMPARE(spoken.size(), 1);
        QCOMPARE(spoken.at(0).at(0).toString(), QStringLiteral("2 networks offered"));
        QCOMPARE(accessible->childCount(), closedChildren + 1);
        QVERIFY(accessible->state().expanded);
        QAccessibleInterface* list = accessible->child(closedChildren);
        QVERIFY(list);
        QCOMPARE(list->object(), entry->prefixCompleter()->popup());
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Networks of this computer"));
        QCOMPARE(list->text(QAccessible::Description), QStringLiteral("2 networks offered"));
        QCOMPARE(list->parent()->object(), entry);
        QCOMPARE(accessible->indexOfChild(list), closedChildren);
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(entry->text(), QStringLiteral("192.168.1"));
        QCOMPARE(accessible->childCount(), closedChildren);
        openList(entry);
        closeList(entry);
        QTest::qWait(50);
        QCOMPARE(spoken.size(), 2); // the second opening
        QCOMPARE(entry->text(), QStringLiteral("192.168.1"));
    }

    // The list opens only when the user asks for it, with Down or Alt+Down, never by
    // typing, and says its count each time it opens: all of the offers. Typing on while it
    // shows narrows it, and its description follows the count; typing what nothing begins
    // with closes it. Steps:
    // "type:TEXT" types key by key, "Down", "Alt+Down", "Up", "Escape" press that key.
    void countIsSaidOnlyWhenTheUserOpensTheList_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<bool>("shown"); // the list at the end
        const QString two = QStringLiteral("2 networks offered");
        QTest::newRow("typing a whole prefix opens nothing")
            << QStringList{"type:192.168.1"} << QStringList{} << false;
        QTest::newRow("typing a digit opens nothing")
            << QStringList{"type:1"} << QStringList{} << false;
        QTest::newRow("Down opens") << QStringList{"Down"} << QStringList{two} << true;
        QTest::newRow("Alt+Down opens") << QStringList{"Alt+Down"} << QStringList{two} << true;
        QTest::newRow("Down after typing offers all")
            << QStringList{"type:19", "Down"} << QStringList{two} << true;
        QTest::newRow("said once per opening")
            << QStringList{"Down", "Down", "Down"} << QStringList{two} << true;
        QTest::newRow("typing on in an opened list")
            << QStringList{"Down", "type:19"} << QStringList{two} << true;
        QTest::newRow("typing what nothing begins with closes it")
            << QStringList{"Down", "type:7"} << QStringList{two} << false;
        QTest::newRow("each opening again")
            << QStringList{"Down", "Escape", "Alt+Down"} << QStringList{two, two} << true;
        QTest::newRow("typing after Escape")
            << QStringList{"Down", "Escape", "type:1"} << QStringList{two} << false;
    }
    void countIsSaidOnlyWhenTheUserOpensTheList() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, said);
        QFETCH(bool, shown);
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = emptiedEntryOfTwoNetworks(finder);
        QTRY_VERIFY(entry->hasFocus());
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        QSignalSpy spoken(entry, &SubnetEntry::announce);
        for (const QString& step : steps) {
            if (step.startsWith(QLatin1String("type:"))) {
                for (const QChar c : step.mid(5)) {
                    const int key = c == u'.' ? int(Qt::Key_Period) : int(c.unicode());
                    press(entry, key);
                }
            } else if (step == QLatin1String("Down")) {
                press(entry, Qt::Key_Down);
            } else if (step == QLatin1String("Alt+Down")) {
                press(entry, Qt::Key_Down, Qt::AltModifier);
            } else if (step == QLatin1String("Up")) {
                press(entry, Qt::Key_Up);
            } else {
                press(entry, Qt::Key_Escape);
                QTRY_VERIFY(!popup->isVisible());
            }
        }
        QTRY_COMPARE(popup->isVisible(), shown);
        QTest::qWait(50); // a count said late would come from a queued step
        QStringList got;
        for (const QList<QVariant>& signal : spoken) {
            got << signal.at(0).toString();
        }
        QCOMPARE(got, said);
        if (shown) {
            const int count = entry->prefixCompleter()->completionCount();
            QCOMPARE(popup->accessibleDescription(),
                     count == 1 ? QStringLiteral("1 network offered")
                                : QStringLiteral("%1 networks offered").arg(count));
        }
    }

    // The list stands under the entry, as wide as it and from its left edge, in either
    // layout direction: below what it must not cover, above the entry where the screen has
    // no room below, on the larger side shortened where neither has room, and moved only as
    // far as it must to stay on the screen.
    void listIsPlacedUnderTheEntry_data() {
        QTest::addColumn<QRect>("entry");
        QTest::addColumn<int>("clearBelow");
        QTest::addColumn<int>("height");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("place");
        const QRect screen(0, 0, 900, 700);
        QTest::newRow("room below")
            << QRect(10, 50, 480, 22) << 100 << 40 << screen << QRect(10, 100, 480, 40);
        QTest::newRow("just room below")
            << QRect(10, 50, 480, 22) << 660 << 40 << screen << QRect(10, 660, 480, 40);
        QTest::newRow("no room below: above the entry")
            << QRect(10, 600, 480, 22) << 661 << 40 << screen << QRect(10, 560, 480, 40);
        QTest::newRow("neither: the larger side below")
            << QRect(10, 30, 480, 22) << 80 << 900 << screen << QRect(10, 80, 480, 620);
        QTest::newRow("neither: the larger side above")
            << QRect(10, 600, 480, 22) << 650 << 900 << screen << QRect(10, 0, 480, 600);
        QTest::newRow("entry past the right edge")
            << QRect(700, 50, 480, 22) << 100 << 40 << screen << QRect(420, 100, 480, 40);
        QTest::newRow("entry past the left edge")
            << QRect(-30, 50, 480, 22) << 100 << 40 << screen << QRect(0, 100, 480, 40);
        QTest::newRow("entry wider than the screen")
            << QRect(-30, 50, 1000, 22) << 100 << 40 << screen << QRect(0, 100, 900, 40);
        QTest::newRow("a second screen to the left")
            << QRect(-1500, 50, 480, 22) << 100 << 40 << QRect(-1920, 0, 1920, 1080)
            << QRect(-1500, 100, 480, 40);
    }
    void listIsPlacedUnderTheEntry() {
        QFETCH(QRect, entry);
        QFETCH(int, clearBelow);
        QFETCH(int, height);
        QFETCH(QRect, screen);
        QFETCH(QRect, place);
        QCOMPARE(offersListPlace(entry, clearBelow, height, screen), place);
    }

    // In the window, the list opens under the entry and the Scan button, never over the
    // button and never beside the window: its left and right edges are the entry's in
    // either direction, and right to left its rows read from the right.
    void listOpensUnderTheEntryInEitherDirection_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void listOpensUnderTheEntryInEitherDirection() {
        QFETCH(bool, rightToLeft);
        AppFixture finder(fake::freePort());
        finder.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        finder.window.move(120, 40);
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = emptiedEntryOfTwoNetworks(finder);
        openList(entry);
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        const QRect onScreen(entry->mapToGlobal(QPoint(0, 0)), entry->size());
        const QPushButton* button = finder.window.scanButton();
        const int buttonBottom = button->mapToGlobal(QPoint(0, button->height())).y();
        QCOMPARE(popup->geometry().left(), onScreen.left());
        QCOMPARE(popup->geometry().right(), onScreen.right());
        QVERIFY2(
            popup->geometry().top() >= buttonBottom,
            qPrintable(QStringLiteral("%1 < %2").arg(popup->geometry().top()).arg(buttonBottom)));
        QCOMPARE(popup->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        // Typing on narrows the list; the completer places it again, and it stays put.
        QTest::keyClick(popup, Qt::Key_1);
        QTRY_COMPARE(offered(entry).size(), 2);
        QTest::keyClick(popup, Qt::Key_9);
        QTRY_COMPARE(offered(entry).size(), 1);
        QCOMPARE(popup->geometry().left(), onScreen.left());
        QCOMPARE(popup->geometry().right(), onScreen.right());
        closeList(entry);
    }

    // A pointer opens the list with the arrow at the entry's end, which takes the keyboard
    // to the entry and says the count as Down does; a click on the arrow of an open list
    // closes it and opens nothing. To assistive technology the arrow is a named button whose
    // Press opens the list; it is never a stop of Tab's.
    void theArrowOpensTheOffers() {
        AppFixture finder(fake::freePort());
        QVERIFY(QTest::qWaitForWindowActive(&finder.window));
        SubnetEntry* entry = finder.window.subnetEntry();
        entry->setOfferSource([] { return kTwoNetworks; });
        QPushButton* button = finder.window.scanButton();
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QToolButton* arrow = entry->offersButton();
        QVERIFY(arrow);
        QVERIFY(arrow->isVisible());
        QCOMPARE(arrow->focusPolicy(), Qt::NoFocus);
        QSignalSpy spoken(entry, &SubnetEntry::announce);
        QAbstractItemView* popup = entry->prefixCompleter()->popup();
        QTest::mouseClick(arrow, Qt::LeftButton);
        QTRY_VERIFY(popup->isVisible());
        QVERIFY(entry->hasFocus());
        QCOMPARE(spoken.size(), 1);
        QCOMPARE(spoken.at(0).at(0).toString(), QStringLiteral("2 networks offered"));
        // The click that closes it reaches the window as the pointer's does.
        QWindow* window = finder.window.windowHandle();
        const QPoint at = window->mapFromGlobal(arrow->mapToGlobal(arrow->rect().center()));
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        QTRY_VERIFY(!popup->isVisible());
        QTest::qWait(50); // a list opened again would come from a queued step
        QVERIFY(!popup->isVisible());

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(arrow);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name),
                 QStringLiteral("Show the networks of this computer"));
        QCOMPARE(accessible->parent()->object(), entry);
        QAccessibleActionInterface* actions = accessible->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QTRY_VERIFY(popup->isVisible());
        closeList(entry);
    }

    // The prompt stands on the side the layout reads from, in either direction.
    void promptFollowsTheLayoutDirection_data() {
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("left to right") << false;
        QTest::newRow("right to left") << true;
    }
    void promptFollowsTheLayoutDirection() {
        QFETCH(bool, rightToLeft);
        AppFixture finder(fake::freePort());
        finder.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
        auto* label = finder.window.findChild<QLabel*>(QStringLiteral("subnetLabel"));
        QVERIFY(label);
        const int ink = firstInkColumn(label);
        QVERIFY(ink >= 0);
        const int slack = label->width() - label->sizeHint().width();
        QVERIFY2(slack > 20, "the window leaves the prompt no room to move");
        if (rightToLeft) {
            QVERIFY2(ink >= slack - 2, qPrintable(QString::number(ink)));
        } else {
            QVERIFY2(ink < 10, qPrintable(QString::number(ink)));
        }
    }
};

QTEST_MAIN(EntryTest)
#include "entry_test.moc"
