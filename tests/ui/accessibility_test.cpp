// The results list under an accessibility bridge: rows that come and go never leave the
// bridge holding a dead object. Needs a platform with accessibility (xcb, e.g. Xvfb).
#include "fakelan.h"
#include "finderfixture.h"
#include "resultsmodel.h"

#include <QAccessible>
#include <QTest>
#include <set>

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    // Like a screen reader's bridge: every event's object is resolved at once, and the ids
    // it handed out are asked for again later, after rows have come and gone. Clearing and
    // rebuilding a long list again and again must never leave a dead object behind them
    // (this test is meant for the AddressSanitizer build as much as for the plain one).
    void accessibilityBridgeSurvivesRebuilds() {
        static std::set<QAccessible::Id> seen;
        seen.clear();
        const auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            QAccessibleInterface* object = event->accessibleInterface();
            if (!object || !object->isValid()) {
                return;
            }
            (void)object->text(QAccessible::Name);
            (void)object->state();
            seen.insert(QAccessible::uniqueId(object));
            for (int i = 0; i < object->childCount(); i += 37) {
                if (QAccessibleInterface* child = object->child(i)) {
                    (void)child->text(QAccessible::Name);
                    seen.insert(QAccessible::uniqueId(child));
                }
            }
        });
        QAccessible::setActive(true);
        (void)QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000);
        if (!QAccessible::isActive()) {
            QAccessible::installUpdateHandler(previous);
            QSKIP("accessibility is not active: needs the xcb platform, a session bus and "
                  "QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1");
        }
        {
            fake::FakeLan lan;
            for (int host = 1; host <= 254; host += 2) {
                lan.add(host, fake::serve("HTTP/1.0 200 OK\r\n\r\nnorvale basic\n"));
            }
            FinderFixture finder(lan.port());
            QVERIFY(QTest::qWaitForWindowExposed(&finder.window));
            int completions = 0;
            ResultsModel* rows = finder.results()->resultsBox();
            connect(rows, &QAbstractItemModel::rowsInserted, rows, [&](const QModelIndex&, int at) {
                completions += rows->text(at) == QLatin1String("Scan complete.") ? 1 : 0;
            });
            for (int press = 0; press < 5; ++press) {
                finder.press();
                QTest::qWait(50);
                for (const QAccessible::Id id : seen) {
                    if (QAccessibleInterface* again = QAccessible::accessibleInterface(id);
                        again && again->isValid()) {
                        (void)again->text(QAccessible::Name);
                        (void)again->rect();
                    }
                }
            }
            QTRY_COMPARE_WITH_TIMEOUT(completions, 5, 30000);
        }
        QAccessible::setActive(false);
        QAccessible::installUpdateHandler(previous);
        QVERIFY(!seen.empty());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
