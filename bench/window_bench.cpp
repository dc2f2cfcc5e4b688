// Measures the window: time from process start until the window is first painted, CPU
// used while idle afterwards, and, with 254 devices answering at once, for one press and
// for 20 presses 0.2 s apart: the longest GUI stall while the rows arrive and the time
// until the last "Scan complete." against the engine alone on the same fake LAN; then the
// memory that 5,080 rows take and how fast SIGTERM acts in the thick of 20 presses.
//
//   window_bench startup   (the program's own start-up path; prints, then ends)
//   window_bench firstpaint [RUNS]  (runs `paint program` and `paint bare` RUNS times each,
//                           by turns, and compares the time from main() to the first paint)
//   window_bench paint program|bare  (one start-up, the program's own or a bare Qt window
//                           with the same widgets and no program logic; prints the time from
//                           main() to the end of the window's first paint, then ends)
//   window_bench rows
//   window_bench burst     (200 presses 10 ms apart against 140 devices served by a child
//                           process: the most threads, the longest GUI stall, the time until
//                           every sweep has ended, and the devices listed after the last press)
//   window_bench drop      (10 presses 10 ms apart against 254 hosts that drop every SYN: the
//                           time from the last press until the last "Scan complete." row
//                           against one sweep's floor, and the sockets still open after)
//   window_bench devices   (serves those 140 devices on a free port, prints the port and
//                           runs until killed)
//   window_bench burst PORT  (the burst against devices already served on PORT: so that the
//                           program alone can be put under a thread limit)
//
// Runs on whatever Qt platform is set: QT_QPA_PLATFORM=offscreen, or an X display.
#include "bench/childrun.h"
#include "discovery/engine.h"
#include "discovery/scanner.h"
#include "tests/support/fakelan.h"
#include "tests/support/recordcollector.h"
#include "tests/support/threadcount.h"
#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/startup/application.h"
#include "ui/startup/quitsignals.h"
#include "ui/window/scannerapp.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHosts = 254;

// When main() was entered: both kinds of start-up are timed from here, so that loading the
// program and its libraries, the same for both, is left out.
Clock::time_point mainEntered;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds since the kernel started this process.
double msSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t field = 2;
    std::size_t at = text.rfind(')') + 2;
    while (field < 21) {
        at = text.find(' ', at) + 1;
        ++field;
    }
    const double startTicks = std::stod(text.substr(at, text.find(' ', at) - at));
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double nowMs =
        static_cast<double>(boot.tv_sec) * 1e3 + static_cast<double>(boot.tv_nsec) / 1e6;
    return nowMs - startTicks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](timeval t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            const double shown = msSinceProcessStart();
            QTimer::singleShot(0, this, [shown] {
                const double before = cpuMs();
                QTimer::singleShot(2000, [shown, before] {
                    std::printf(
                        "start-up to first paint: %.0f ms (process start resolution 10 ms)\n",
                        shown);
                    std::printf("CPU used while idle for 2 s after start-up: %.1f ms\n",
                                cpuMs() - before);
                    std::fflush(stdout);
                    QApplication::quit();
                });
            });
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

const std::string kPage = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                          "<html><title>Norvale Basic</title></html>\r\n";

constexpr auto kPressGap = 200ms;
constexpr int kManyPresses = 20;
constexpr int kRuns = 5;

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double worstOf(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

long residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// The engine alone: sweeps started kPressGap apart on an engine of its own, every record
// taken at once; the time from the first start until the last completion record was taken.
double engineAlone(std::uint16_t port, int sweeps) {
    discovery::Engine engine;
    fake::RecordCollector records(engine);
    const auto start = Clock::now();
    for (int i = 0; i < sweeps; ++i) {
        std::this_thread::sleep_until(start + i * kPressGap);
        engine.startSweep("127.0.0", records.channel(),
                          {port, nullptr, static_cast<std::uint64_t>(i + 1)});
    }
    const auto arrivals = records.untilComplete(sweeps);
    // The last completion record is the last record of all.
    return std::chrono::duration<double, std::milli>(arrivals.back().at - start).count();
}

// Ticks every millisecond on the GUI thread and keeps the longest gap between two ticks:
// any stretch in which the GUI thread could not run its timers shows as a gap.
class StallMeter : public QObject {
public:
    StallMeter() {
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, this, [this] {
            const auto now = Clock::now();
            longest =
                std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
    }
    void start() {
        longest = 0;
        last = Clock::now();
        timer.start(1);
    }
    double stop() {
        timer.stop();
        return longest;
    }

private:
    QTimer timer;
    Clock::time_point last;
    double longest = 0;
};

struct Round {
    double longestStallMs = 0;
    double lastCompletionMs = 0;           // from the first press
    Clock::time_point lastPress, lastDone; // the last press, and the last completion row
};

// Queues `presses` presses of Scan, `gap` apart from now, on the GUI loop; ends with context.
// lastPress, if given, is set when the last press is made.
void schedulePresses(ScannerApp& finder, int presses, std::chrono::milliseconds gap,
                     QObject* context, Clock::time_point* lastPress = nullptr) {
    for (int i = 0; i < presses; ++i) {
        QTimer::singleShot(i * gap, context, [&finder, lastPress, last = i == presses - 1] {
            finder.window().scanButton()->click();
            if (last && lastPress != nullptr) {
                *lastPress = Clock::now();
            }
        });
    }
}

// Presses Scan `presses` times, `gap` apart, and runs the GUI loop until every press's
// sweep has appended its completion row.
Round pressAndWait(ScannerApp& finder, int presses, std::chrono::milliseconds gap) {
    ResultsModel* model = finder.window().resultsFeed()->model();
    int completions = 0;
    Round round;
    QEventLoop loop;
    const auto connection = QObject::connect(
        model, &QAbstractItemModel::rowsInserted, &loop, [&](const QModelIndex&, int first, int) {
            const QString text = model->index(first, 0).data().toString();
            if (text == QLatin1String(discovery::kScanComplete) && ++completions == presses) {
                round.lastDone = Clock::now();
                loop.quit();
            }
        });
    StallMeter stalls;
    stalls.start();
    const auto start = Clock::now();
    schedulePresses(finder, presses, gap, &loop, &round.lastPress);
    loop.exec();
    round.longestStallMs = stalls.stop();
    round.lastCompletionMs = msSince(start);
    QObject::disconnect(connection);
    return round;
}

void report(const char* what, const std::vector<double>& window, const std::vector<double>& engine,
            const std::vector<double>& stalls) {
    std::printf("%s, %d runs (median, worst):\n", what, kRuns);
    std::printf("  engine alone, first start to last completion record: %7.1f ms, %7.1f ms\n",
                medianOf(engine), worstOf(engine));
    std::printf("  window, first press to last \"Scan complete.\" row:   %7.1f ms, %7.1f ms"
                "  (%.2fx the engine)\n",
                medianOf(window), worstOf(window), medianOf(window) / medianOf(engine));
    std::printf("  longest GUI stall (gap between 1 ms timer ticks):    %7.1f ms, %7.1f ms\n",
                medianOf(stalls), worstOf(stalls));
    std::fflush(stdout);
}

int rows(int argc, char** argv) {
    fake::FakeLan lan;
    for (int host = 1; host <= kHosts; ++host) {
        lan.add(host, fake::serve(kPage));
    }
    QApplication app(argc, argv);
    ScannerApp finder(QStringLiteral("127.0.0"), lan.port());
    finder.window().show();
    ResultsView* list = finder.window().resultsView();
    ResultsFeed* feed = finder.window().resultsFeed();
    ResultsModel* model = feed->model();

    for (const int presses : {1, kManyPresses}) {
        std::vector<double> engine;
        std::vector<double> window;
        std::vector<double> stalls;
        for (int run = 0; run < kRuns; ++run) {
            engine.push_back(engineAlone(lan.port(), presses));
            const Round round = pressAndWait(finder, presses, kPressGap);
            window.push_back(round.lastCompletionMs);
            stalls.push_back(round.longestStallMs);
        }
        const std::string what = std::to_string(presses) + (presses == 1 ? " press" : " presses") +
                                 ", 254 devices answering each";
        report(what.c_str(), window, engine, stalls);
    }

    // 5,080 rows on screen at once, as 20 sweeps' worth of devices would give.
    model->clear();
    const long before = residentMegabytes();
    for (int i = 0; i < kManyPresses * kHosts; ++i) {
        feed->present(ScanResult{"127.0.0." + std::to_string(i % kHosts + 1), "Norvale Basic", ""});
    }
    QCoreApplication::processEvents();
    list->viewport()->repaint();
    std::printf("resident memory with %d rows on screen: %ld MB (%ld MB before the rows)\n",
                model->rowCount(), residentMegabytes(), before);
    std::fflush(stdout);

    // SIGTERM in the thick of 20 presses: the time until the GUI loop has returned.
    const QuitOnSignals quitOnSignals;
    model->clear();
    schedulePresses(finder, kManyPresses, kPressGap, list);
    Clock::time_point sent;
    QTimer::singleShot(kManyPresses * kPressGap - 50ms, list, [&sent] {
        sent = Clock::now();
        ::kill(::getpid(), SIGTERM);
    });
    QApplication::exec();
    std::printf("SIGTERM during 20 presses: the GUI loop returned %.1f ms later\n", msSince(sent));
    std::fflush(stdout);
    endProcess(0);
}

constexpr int kBurstDevices = 140;
constexpr auto kSettleBeforeBurst = 500ms;

// Serves the burst's devices on port until the process is killed.
[[noreturn]] void serveBurstDevices(std::uint16_t port) {
    fake::FakeLan lan(port);
    for (int host = 1; host <= kBurstDevices; ++host) {
        lan.add(host, fake::serve(kPage));
    }
    for (;;) {
        ::pause();
    }
}

int devicesOnly() {
    const std::uint16_t port = fake::freePort();
    std::printf("%u\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    serveBurstDevices(port);
}

int burst(int argc, char** argv, std::uint16_t servedOn) {
    constexpr int kBurstPresses = 200;
    constexpr auto kBurstGap = 10ms;
    // The devices live in another process, so that their threads are not counted here:
    // a child, unless they are already served.
    std::uint16_t port = servedOn;
    pid_t devices = 0;
    if (port == 0) {
        port = fake::freePort();
        devices = ::fork();
        if (devices == 0) {
            serveBurstDevices(port);
        }
        std::this_thread::sleep_for(500ms); // the child's listeners are up
    }

    QApplication app(argc, argv);
    ScannerApp finder(QStringLiteral("127.0.0"), port);
    finder.window().show();
    ResultsModel* model = finder.window().resultsFeed()->model();
    // The window is painted first: the threads Qt starts for its own drawing then are there
    // before the first press, and what the presses add is theirs.
    {
        QEventLoop painted;
        QTimer::singleShot(kSettleBeforeBurst, &painted, &QEventLoop::quit);
        painted.exec();
    }

    fake::PeakThreads threads;
    const int threadsAtStart = fake::threadCount();
    const Round round = pressAndWait(finder, kBurstPresses, kBurstGap);
    const int peakThreads = threads.stop();
    QStringList listed;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(ResultsModel::DeviceRole).toBool()) {
            listed << model->index(row, 0).data().toString();
        }
    }
    listed.removeDuplicates();
    std::printf("%d presses %lld ms apart against %d devices:\n", kBurstPresses,
                static_cast<long long>(kBurstGap.count()), kBurstDevices);
    std::printf("  most threads at once:             %d (the thread sampler's own included)\n",
                peakThreads);
    std::printf("  threads before the first press:   %d\n", threadsAtStart);
    std::printf("  longest GUI stall:                %.1f ms\n", round.longestStallMs);
    std::printf("  first press to last completion:   %.1f ms\n", round.lastCompletionMs);
    std::printf("  devices listed after the last press: %lld\n",
                static_cast<long long>(listed.size()));
    std::fflush(stdout);
    if (devices > 0) {
        ::kill(devices, SIGKILL);
    }
    endProcess(0);
}

// Sockets this process holds now.
int openSockets() {
    int sockets = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        sockets += !error && target.string().rfind("socket:", 0) == 0 ? 1 : 0;
    }
    return sockets;
}

// 10 presses 10 ms apart against 254 hosts that drop every SYN, through the window: the
// newest press's sweep ends one sweep's floor (six rounds of 800 ms) after it at most.
int drop(int argc, char** argv) {
    constexpr int kPresses = 10;
    constexpr auto kGap = 10ms;
    constexpr double kFloorMs = 6 * 800.0;
    fake::FakeLan lan; // dropping hosts need no thread of the LAN's
    for (int host = 1; host <= kHosts; ++host) {
        lan.add(host, fake::dropping());
    }
    QApplication app(argc, argv);
    ScannerApp finder(QStringLiteral("127.0.0"), lan.port());
    finder.window().show();
    std::vector<double> afterLast;
    std::vector<double> openAfter;
    for (int run = 0; run < kRuns; ++run) {
        const int socketsBefore = openSockets();
        const Round round = pressAndWait(finder, kPresses, kGap);
        afterLast.push_back(
            std::chrono::duration<double, std::milli>(round.lastDone - round.lastPress).count());
        openAfter.push_back(openSockets() - socketsBefore);
        finder.window().resultsFeed()->model()->clear();
    }
    std::printf("%d presses %lld ms apart, 254 hosts drop every SYN, %d runs (median, worst):\n",
                kPresses, static_cast<long long>(kGap.count()), kRuns);
    std::printf("  last press to last \"Scan complete.\" row: %.1f ms, %.1f ms (%.4fx the floor of "
                "%.0f ms)\n",
                medianOf(afterLast), worstOf(afterLast), worstOf(afterLast) / kFloorMs, kFloorMs);
    std::printf("  sockets of the program's still open after: %.0f at most\n", worstOf(openAfter));
    std::fflush(stdout);
    endProcess(0);
}

// Prints the time from main() until the window's first paint has been done, then ends: the
// step queued at the first paint event runs once the whole window has been painted, and
// before anything the window itself queues then (a filter sees the event first).
class PaintDone : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            QMetaObject::invokeMethod(
                this,
                [] {
                    std::printf("main to first paint: %.3f ms\n", msSince(mainEntered));
                    std::fflush(stdout);
                    endProcess(0);
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

// The window's widgets as plain Qt builds them, and nothing of the program: a menu bar with
// a Help menu of two items, a label, a line edit, a push button and a list view, at the
// program's window size.
[[noreturn]] void paintBareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Norvale Finder"));
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("Instructions"));
    help->addAction(QStringLiteral("About"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLabel(QStringLiteral("Enter Subnet (e.g., 192.168.1):")));
    column->addWidget(new QLineEdit(QStringLiteral("127.0.0")));
    column->addWidget(new QPushButton(QStringLiteral("Scan Subnet")));
    auto* list = new QListView;
    auto* rows = new QStringListModel(list);
    list->setModel(rows);
    column->addWidget(list, 1);
    window.setCentralWidget(content);
    window.resize(500, 450 + window.menuBar()->sizeHint().height());
    window.show();
    PaintDone done;
    window.installEventFilter(&done);
    QApplication::exec();
    endProcess(1);
}

[[noreturn]] void paintProgram(int argc, char** argv) {
    static PaintDone done;
    runApplication(argc, argv, [](MainWindow& window) { window.installEventFilter(&done); });
    endProcess(1);
}

// `paint program` and `paint bare`, by turns, each in a process of its own.
int firstPaint(int runs) {
    std::vector<double> program;
    std::vector<double> bare;
    const auto timeOf = [](const char* which) {
        const bench::ChildRun run = bench::runChild({bench::selfPath(), "paint", which});
        const auto at = run.output.find(": ");
        return run.ok && at != std::string::npos ? std::stod(run.output.substr(at + 2)) : -1.0;
    };
    for (int run = 0; run < runs; ++run) {
        program.push_back(timeOf("program"));
        bare.push_back(timeOf("bare"));
        if (program.back() < 0 || bare.back() < 0) {
            std::fprintf(stderr, "a start-up failed\n");
            return 1;
        }
    }
    const auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("  %-22s median %6.2f ms, range %6.2f to %6.2f ms\n", what, medianOf(v),
                    *std::min_element(v.begin(), v.end()), worstOf(v));
    };
    std::printf("main() to first paint, %d start-ups each, by turns:\n", runs);
    line("the program:", program);
    line("a bare Qt window:", bare);
    std::printf("  the program / bare:    %.3f x (%+.2f ms)\n", medianOf(program) / medianOf(bare),
                medianOf(program) - medianOf(bare));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    mainEntered = Clock::now();
    if (argc > 2 && std::strcmp(argv[1], "paint") == 0) {
        if (std::strcmp(argv[2], "bare") == 0) {
            paintBareWindow(argc, argv);
        }
        paintProgram(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "firstpaint") == 0) {
        constexpr int kStartUps = 15;
        return firstPaint(argc > 2 ? std::atoi(argv[2]) : kStartUps);
    }
    if (argc > 1 && std::strcmp(argv[1], "burst") == 0) {
        const int servedOn = argc > 2 ? std::atoi(argv[2]) : 0;
        return burst(argc, argv, static_cast<std::uint16_t>(servedOn));
    }
    if (argc > 1 && std::strcmp(argv[1], "devices") == 0) {
        return devicesOnly();
    }
    if (argc > 1 && std::strcmp(argv[1], "drop") == 0) {
        return drop(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "rows") == 0) {
        return rows(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "startup") == 0) {
        static FirstPaint firstPaint;
        runApplication(argc, argv,
                       [](MainWindow& window) { window.installEventFilter(&firstPaint); });
    }
    std::fprintf(stderr, "usage: window_bench startup|firstpaint [RUNS]|paint program|bare|rows|"
                         "burst [PORT]|devices|drop\n");
    return 2;
}
