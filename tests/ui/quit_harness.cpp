// Runs the program's own start-up inside a private network whose every host drops SYNs,
// presses Scan, and then quits the way the first argument says: sigterm, sigint or close.
// Exits 77 when no private network can be made here.
#include "tests/support/fakelan.h"
#include "ui/application.h"
#include "ui/mainwindow.h"

#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>
#include <string>

namespace {

constexpr int kNoNamespace = 77;

} // namespace

int main(int argc, char** argv) {
    const std::string how = argc > 1 ? argv[1] : "";
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link set lo up && ip route add default dev lo src 127.0.0.1") != 0) {
        return kNoNamespace;
    }
    // The program proposes 127.0.0 here; every host there holds its probe for the full
    // connect limit, so a sweep lasts several seconds.
    static auto lan = std::make_unique<fake::FakeLan>(80);
    for (int host = 1; host <= 254; ++host) {
        lan->add(host, fake::dropping());
    }
    runFinder(argc, argv, [how](MainWindow& window) {
        window.scanButton()->click();
        QTimer::singleShot(300, &window, [how, &window] {
            if (how == "sigterm") {
                std::raise(SIGTERM);
            } else if (how == "sigint") {
                std::raise(SIGINT);
            } else {
                window.close();
            }
        });
    });
}
