// Runs the program's own start-up inside a private network whose every host drops SYNs,
// presses Scan, and then quits the way the first argument says: sigterm, sigint or close.
// With "lowlimitN" it first lowers the open-file limit to what the idle window holds plus
// N, presses Scan, and once the sweep has ended (with the line that says why it probed
// nothing), resizes the window and quits with SIGTERM.
// With "prefixes" the private network has two interfaces of its own, the default route on
// the first: it prints the entry's text and what the entry offers, then quits.
// With "threadlimitN GROUP" it moves itself, once the window is up, into the pids control
// group GROUP with room for its threads now plus N, presses Scan, and once the list says why
// no sweep could start, resizes the window, opens the About panel over it and draws it all,
// prints "answered" and waits for SIGTERM.
// With "startlimitN GROUP" it joins GROUP with room for its threads plus N before start-up,
// then once the window is shown redraws it as above, prints "answered" and waits for SIGTERM.
// With "stuck" it raises SIGTERM once the window is up and then holds the GUI thread for
// good, as a toolkit waiting on a thread that never comes would.
// Exits 77 when no private network can be made here, 3 when the sweep never ends, 4 when
// it ends without saying why, 5 when it cannot join the group, 6 when an interface it set
// up reports no carrier within the limit.
#include "discovery/filelimit.h"
#include "discovery/probepool.h"
#include "discovery/scanner.h"
#include "tests/support/fakelan.h"
#include "tests/support/netns.h"
#include "tests/support/pidsgroup.h"
#include "tests/support/threadcount.h"
#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/startup/application.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCompleter>
#include <QPixmap>
#include <QPushButton>
#include <QSemaphore>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/resource.h>

namespace {

constexpr int kNoNamespace = 77;
constexpr int kSweepNeverEnded = 3;
constexpr int kNoReason = 4;
constexpr int kNoGroup = 5;
constexpr int kNoCarrier = 6;
constexpr int kIdleAfterShowMs = 500;
constexpr int kGiveUpMs = 30'000;
constexpr const char* kLowLimit = "lowlimit";
constexpr const char* kThreadLimit = "threadlimit";
constexpr const char* kStartLimit = "startlimit";

// Joins the group with room for the threads this process has now plus extra.
void joinAtThreadLimit(const std::string& group, int extra) {
    if (!fake::joinPidsGroup(group, fake::threadCount() + extra)) {
        std::_Exit(kNoGroup);
    }
}

// Lays the window out anew, opens the About panel (its shade over the whole window is a
// fill the toolkit splits over its drawing threads) and draws all of it, then says so on
// stdout.
void redrawAndSayAnswered(MainWindow& window) {
    window.resize(window.size() + QSize(40, 40));
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == QLatin1String("About")) {
            action->trigger();
        }
    }
    [[maybe_unused]] const QPixmap drawn = window.grab();
    std::printf("answered\n");
    std::fflush(stdout);
}

// Once the window is up, joins the group with room for extra threads and presses Scan; once
// the list shows the line that says why no sweep could start (the only row: a sweep that
// cannot start leaves the list as it was), redraws the window.
void scanAtThreadLimit(MainWindow& window, const std::string& group, int extra) {
    joinAtThreadLimit(group, extra);
    window.scanButton()->click();
    auto* watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, &window, [&window, watch] {
        const ResultsModel* model = window.resultsFeed()->model();
        const int rows = model->rowCount();
        if (rows == 0) {
            return;
        }
        watch->stop();
        const std::string why =
            discovery::notStartedMessage("127.0.0", discovery::noThreadToSpare());
        if (rows != 1 || model->index(0, 0).data().toString().toStdString() != why) {
            std::_Exit(kNoReason);
        }
        redrawAndSayAnswered(window);
    });
    watch->start(20);
}

void quitWith(MainWindow& window, const std::string& how) {
    if (how == "sigterm") {
        std::raise(SIGTERM);
    } else if (how == "sigint") {
        std::raise(SIGINT);
    } else {
        window.close();
    }
}

// Lowers the limit, presses Scan, and quits once the sweep's last row is shown.
void scanAtLowLimit(MainWindow& window, int extra) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(discovery::openDescriptorCount() + extra);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    window.scanButton()->click();
    auto* watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, &window, [&window, watch] {
        const ResultsModel* model = window.resultsFeed()->model();
        const auto text = [model](int row) { return model->index(row, 0).data().toString(); };
        const int rows = model->rowCount();
        if (rows < 2 || text(rows - 1) != QLatin1String(kScanComplete)) {
            return;
        }
        watch->stop();
        // The program's own share of the limit left nothing: the line says so, not the system.
        const std::string why = discovery::notProbedMessage(
            "127.0.0", discovery::kLastHost, discovery::ProbePool::process().budget());
        if (text(rows - 2).toStdString() != why) {
            std::_Exit(kNoReason);
        }
        // The window still answers: a resize is laid out and drawn, then SIGTERM quits.
        window.resize(window.size() + QSize(40, 40));
        QTimer::singleShot(100, &window, [] { std::raise(SIGTERM); });
    });
    watch->start(20);
}

} // namespace

// Prints the entry's text, then each offered prefix as the list under the entry reads it
// when it opens.
void printOffered(MainWindow& window) {
    SubnetEntry* entry = window.subnetEntry();
    std::printf("%s\n", entry->text().toUtf8().constData());
    entry->refreshOffers();
    const QAbstractItemModel* offered = entry->prefixCompleter()->model();
    for (int row = 0; row < offered->rowCount(); ++row) {
        const QString text = offered->index(row, 0).data(Qt::AccessibleTextRole).toString();
        std::printf("%s\n", text.toUtf8().constData());
    }
    std::fflush(stdout);
}

int main(int argc, char** argv) {
    const std::string how = argc > 1 ? argv[1] : "";
    if (::unshare(CLONE_NEWNET) != 0) {
        return kNoNamespace;
    }
    if (how == "prefixes") {
        const char* setup =
            "ip link set lo up && ip link add nfwired type veth peer name nfwiredpeer && "
            "ip addr add 10.20.30.40/24 dev nfwired && ip link set nfwired up && "
            "ip link set nfwiredpeer up && ip link add nfwifi type veth peer name nfwifipeer && "
            "ip addr add 172.16.9.8/24 dev nfwifi && ip link set nfwifi up && "
            "ip link set nfwifipeer up && ip route add default dev nfwired";
        if (std::system(setup) != 0) {
            return kNoNamespace;
        }
        // Both carriers are up before the entry reads the interfaces.
        if (!fake::waitForCarrier({"nfwired", "nfwifi"}).empty()) {
            return kNoCarrier;
        }
        runApplication(argc, argv, [](MainWindow& window) {
            printOffered(window);
            QTimer::singleShot(0, &window, [&window] { window.close(); });
        });
    }
    if (std::system("ip link set lo up && ip route add default dev lo src 127.0.0.1") != 0) {
        return kNoNamespace;
    }
    const std::string group = argc > 2 ? argv[2] : "";
    if (how.rfind(kStartLimit, 0) == 0) {
        joinAtThreadLimit(group, std::atoi(how.c_str() + std::strlen(kStartLimit)));
        runApplication(argc, argv, [](MainWindow& window) {
            QTimer::singleShot(0, &window, [&window] { redrawAndSayAnswered(window); });
        });
    }
    if (how == "stuck") {
        runApplication(argc, argv, [](MainWindow& window) {
            QTimer::singleShot(0, &window, [] {
                std::raise(SIGTERM);
                QSemaphore never;
                never.acquire();
            });
        });
    }
    // The program proposes 127.0.0 here; every host there holds its probe for the full
    // connect limit, so a sweep lasts several seconds.
    static auto lan = std::make_unique<fake::FakeLan>(80);
    for (int host = 1; host <= 254; ++host) {
        lan->add(host, fake::dropping());
    }
    runApplication(argc, argv, [how, group](MainWindow& window) {
        if (how.rfind(kThreadLimit, 0) == 0) {
            const int extra = std::atoi(how.c_str() + std::strlen(kThreadLimit));
            QTimer::singleShot(kIdleAfterShowMs, &window, [&window, group, extra] {
                scanAtThreadLimit(window, group, extra);
            });
            return;
        }
        if (how.rfind(kLowLimit, 0) == 0) {
            const int extra = std::atoi(how.c_str() + std::strlen(kLowLimit));
            QTimer::singleShot(kIdleAfterShowMs, &window,
                               [&window, extra] { scanAtLowLimit(window, extra); });
            QTimer::singleShot(kGiveUpMs, [] { std::_Exit(kSweepNeverEnded); });
            return;
        }
        window.scanButton()->click();
        QTimer::singleShot(300, &window, [how, &window] { quitWith(window, how); });
    });
}
