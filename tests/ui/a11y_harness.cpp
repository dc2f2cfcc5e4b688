// The program under a screen reader: its own start-up in a private network where 127
// devices answer on port 80; then either five presses of Scan 0.3 s apart ("scan", the
// default), the Help menu's About panel ("panel"), or one press after which the keyboard
// goes to the list and down two rows ("keyboard"). Quits after ten seconds. With "entry",
// the network has two interfaces of its own (10.77.1 with the default route, and
// 192.168.60), and real key presses (xdotool) move through the entry's text and its list
// of offers; it quits after 25 seconds.
#include "tests/support/fakelan.h"
#include "ui/results/resultsview.h"
#include "ui/startup/application.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>

namespace {

constexpr int kNoNamespace = 77;

constexpr const char* kEntryNetworks =
    "ip link set lo up && ip link add nfwired type veth peer name nfwiredpeer && "
    "ip addr add 10.77.1.5/24 dev nfwired && ip link set nfwired up && "
    "ip link set nfwiredpeer up && ip link add nfwifi type veth peer name nfwifipeer && "
    "ip addr add 192.168.60.7/24 dev nfwifi && ip link set nfwifi up && "
    "ip link set nfwifipeer up && ip route add default dev nfwired";

// Real key presses, each after the one before has been handled, one a second from start.
void pressKeys(MainWindow& window) {
    const QStringList steps{QStringLiteral("key Home"),       QStringLiteral("key End"),
                            QStringLiteral("key ctrl+Left"),  QStringLiteral("key ctrl+Left"),
                            QStringLiteral("key ctrl+Right"), QStringLiteral("key Down"),
                            QStringLiteral("key Down"),       QStringLiteral("key Down"),
                            QStringLiteral("key Return"),     QStringLiteral("key ctrl+a"),
                            QStringLiteral("type 172.16.5"),  QStringLiteral("key Down"),
                            QStringLiteral("key Down"),       QStringLiteral("key Escape"),
                            QStringLiteral("key End")};
    SubnetEntry* entry = window.subnetEntry();
    const QPoint centre = entry->mapToGlobal(entry->rect().center());
    const QString click =
        QStringLiteral("xdotool mousemove %1 %2 click 1").arg(centre.x()).arg(centre.y());
    std::system(click.toUtf8().constData());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QTimer::singleShot(1500 * (i + 1), &window, [step = steps[i]] {
            std::fprintf(stderr, "harness: xdotool %s\n", qPrintable(step));
            std::system(qPrintable(QStringLiteral("xdotool ") + step));
        });
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool panel = argc > 1 && std::strcmp(argv[1], "panel") == 0;
    const bool keyboard = argc > 1 && std::strcmp(argv[1], "keyboard") == 0;
    const bool entryKeys = argc > 1 && std::strcmp(argv[1], "entry") == 0;
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system(entryKeys
                        ? kEntryNetworks
                        : "ip link set lo up && ip route add default dev lo src 127.0.0.1") != 0) {
        return kNoNamespace;
    }
    static auto lan = std::make_unique<fake::FakeLan>(80);
    for (int host = 1; host <= 254; host += 2) {
        lan->add(host, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n"));
    }
    int qtArgc = 1;
    runFinder(qtArgc, argv, [panel, keyboard, entryKeys](MainWindow& window) {
        window.activateWindow();
        if (entryKeys) {
            QTimer::singleShot(1000, &window, [&window] { pressKeys(window); });
            QTimer::singleShot(25000, &window, [&window] { window.close(); });
            return;
        }
        if (keyboard) {
            QTimer::singleShot(1000, &window, [&window] { window.scanButton()->click(); });
            QTimer::singleShot(4000, &window,
                               [&window] { window.resultsView()->setFocus(Qt::TabFocusReason); });
            for (const int at : {5500, 7000}) {
                QTimer::singleShot(at, &window, [&window] {
                    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                    QCoreApplication::sendEvent(window.resultsView(), &down);
                });
            }
        } else if (panel) {
            QTimer::singleShot(1000, &window, [&window] {
                window.findChild<QAction*>(QStringLiteral("aboutAction"))->trigger();
            });
        } else {
            for (int press = 0; press < 5; ++press) {
                QTimer::singleShot(1000 + press * 300, &window,
                                   [&window] { window.scanButton()->click(); });
            }
        }
        QTimer::singleShot(10000, &window, [&window] { window.close(); });
    });
}
