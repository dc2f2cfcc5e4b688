// The program under a screen reader: its own start-up in a private network where 127
// devices answer on port 80; then either five presses of Scan 0.3 s apart ("scan", the
// default), the Help menu's About panel ("panel"), or one press after which the keyboard
// goes to the list and down two rows ("keyboard"). Quits after ten seconds.
#include "tests/support/fakelan.h"
#include "ui/results/resultsview.h"
#include "ui/startup/application.h"
#include "ui/window/mainwindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>

namespace {

constexpr int kNoNamespace = 77;

} // namespace

int main(int argc, char** argv) {
    const bool panel = argc > 1 && std::strcmp(argv[1], "panel") == 0;
    const bool keyboard = argc > 1 && std::strcmp(argv[1], "keyboard") == 0;
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link set lo up && ip route add default dev lo src 127.0.0.1") != 0) {
        return kNoNamespace;
    }
    static auto lan = std::make_unique<fake::FakeLan>(80);
    for (int host = 1; host <= 254; host += 2) {
        lan->add(host, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n"));
    }
    int qtArgc = 1;
    runFinder(qtArgc, argv, [panel, keyboard](MainWindow& window) {
        window.activateWindow();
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
