// Runs the program's own start-up in a private network where 127 devices answer on port
// 80, presses Scan five times 0.3 s apart, and quits after the sweeps have ended.
#include "application.h"
#include "fakelan.h"
#include "mainwindow.h"

#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <sched.h>

int main(int argc, char** argv) {
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link set lo up && ip route add default dev lo src 127.0.0.1") != 0) {
        return 77;
    }
    static auto lan = std::make_unique<fake::FakeLan>(80);
    for (int host = 1; host <= 254; host += 2) {
        lan->add(host, fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n"));
    }
    runFinder(argc, argv, [](MainWindow& window) {
        window.activateWindow();
        for (int press = 0; press < 5; ++press) {
            QTimer::singleShot(1000 + press * 300, &window,
                               [&window] { window.scanButton()->click(); });
        }
        QTimer::singleShot(10000, &window, [&window] { window.close(); });
    });
}
