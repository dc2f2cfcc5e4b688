// Runs the program's own start-up inside a private network whose every host drops SYNs,
// presses Scan, and then quits the way the first argument says: sigterm, sigint or close.
// With "lowlimitN" every host refuses instead; it first lowers the open-file limit to what
// the idle window holds plus N, presses Scan, and once the sweep has ended truthfully (for
// N below the descriptors kept for the window, the line that says no host could be probed),
// resizes the window and quits with SIGTERM.
// With "prefixes" the private network has two interfaces of its own, the default route on
// the first: it prints the entry's text and what the entry offers, then quits.
// With "openfiles N" or "threads N" the program starts at that open-file limit (soft and
// hard) or with at most N threads; once shown, it presses Scan and, when the press has
// ended, prints its rows and "shown", then waits to be quit. With "frozen" the GUI thread
// stops for good once the window is shown, after printing "frozen". With "paintlimit" the
// window, once shown and idle, may start no thread more ("limited"), then gets enough rows
// for a scroll bar and is drawn at once ("painted" once that returns).
// Exits 77 when no private network can be made here, 3 when the sweep never ends, 4 when
// it ends without saying why, 6 when an interface it set up reports no carrier within the
// limit, 8 when the limit asked for cannot be set.
#include "discovery/filelimit.h"
#include "discovery/scanner.h"
#include "discovery/socket.h"
#include "tests/support/fakelan.h"
#include "tests/support/netns.h"
#include "tests/support/processlimits.h"
#include "tests/support/threadcount.h"
#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/results/sweepnotes.h"
#include "ui/startup/application.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kNoNamespace = 77;
constexpr int kSweepNeverEnded = 3;
constexpr int kNoReason = 4;
constexpr int kNoCarrier = 6;
constexpr int kCannotLimit = 8;
constexpr int kRowsForAScrollBar = 200;
constexpr int kIdleAfterShowMs = 500;
constexpr int kGiveUpMs = 30'000;
constexpr const char* kLowLimit = "lowlimit";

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
    if (extra == 0) {
        // The limit bounds descriptor numbers, not their count: numbers freed below it
        // would still be given out. Taken, none is left.
        static std::vector<discovery::Fd> holes;
        while (holes.emplace_back(::open("/dev/null", O_RDONLY | O_CLOEXEC))) {
        }
    }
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
        // The limit is read again at the press: what is left beside the window's share is
        // no file at all, and the line says so (with none free, that the program could not
        // even count its own).
        SweepNote none{NoteKind::NotProbedBudget, "127.0.0", discovery::kLastHost};
        none.descriptorsInUse = -1;
        const QString hosts = sweepNoteLines(none).front().section(QStringLiteral(": "), -1);
        if (!text(rows - 2).endsWith(hosts)) {
            std::_Exit(kNoReason);
        }
        // The window still answers: a resize is laid out and drawn, then SIGTERM quits.
        window.resize(window.size() + QSize(40, 40));
        QTimer::singleShot(100, &window, [] { std::raise(SIGTERM); });
    });
    watch->start(20);
}

void printLine(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Presses Scan and, once the press has ended, prints its rows and "shown".
void pressThenPrintRows(MainWindow& window) {
    window.scanButton()->click();
    auto* watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, &window, [&window, watch] {
        const ResultsModel* model = window.resultsFeed()->model();
        const int rows = model->rowCount();
        if (rows < 2 || model->index(rows - 1, 0).data().toString() != kScanComplete) {
            return;
        }
        watch->stop();
        for (int row = 0; row < rows; ++row) {
            printLine(model->index(row, 0).data().toString());
        }
        printLine(QStringLiteral("shown"));
    });
    watch->start(20);
}

// The GUI thread waits for good, as one waiting for a thread or a reply that never comes.
[[noreturn]] void freeze() {
    printLine(QStringLiteral("frozen"));
    for (;;) {
        ::pause();
    }
}

// No thread more from now on; then rows enough for a scroll bar, drawn at once.
void paintAtTheThreadLimit(MainWindow& window) {
    if (!fake::limitThreadsTo(fake::threadCount())) {
        std::_Exit(kCannotLimit);
    }
    printLine(QStringLiteral("limited"));
    for (int row = 0; row < kRowsForAScrollBar; ++row) {
        window.resultsFeed()->present(
            ScanResult{{}, {}, "Row " + std::to_string(row), kNoSweep, {}});
    }
    // Once laid out, the list's scroll bar is drawn at once; the toolkit hands its long
    // fills to pooled threads and waits for them.
    QScrollBar* bar = window.resultsView()->verticalScrollBar();
    auto* watch = new QTimer(&window);
    QObject::connect(watch, &QTimer::timeout, &window, [bar, watch] {
        if (!bar->isVisible()) {
            return;
        }
        watch->stop();
        bar->repaint();
        printLine(QStringLiteral("painted"));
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
    const int limit = argc > 2 ? std::atoi(argv[2]) : 0;
    if (how == "openfiles") {
        const rlimit openFiles{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        if (::setrlimit(RLIMIT_NOFILE, &openFiles) != 0) {
            return kCannotLimit;
        }
    } else if (how == "threads" && !fake::limitThreadsTo(limit)) {
        return kCannotLimit;
    }
    if (how == "openfiles" || how == "threads") {
        runApplication(argc, argv, pressThenPrintRows);
    }
    if (how == "frozen") {
        runApplication(argc, argv, [](MainWindow& window) {
            QTimer::singleShot(0, &window, [] { freeze(); });
        });
    }
    if (how == "paintlimit") {
        runApplication(argc, argv, [](MainWindow& window) {
            QTimer::singleShot(kIdleAfterShowMs, &window,
                               [&window] { paintAtTheThreadLimit(window); });
        });
    }
    // The program proposes 127.0.0 here; every host there holds its probe for the full
    // connect limit, so a sweep lasts several seconds.
    static auto lan = std::make_unique<fake::FakeLan>(80);
    for (int host = 1; host <= 254 && how.rfind(kLowLimit, 0) != 0; ++host) {
        lan->add(host, fake::dropping());
    }
    runApplication(argc, argv, [how](MainWindow& window) {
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
