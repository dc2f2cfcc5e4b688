// Measures the window: time from process start until the window is first painted, CPU
// used while idle afterwards, and, with 254 devices answering at once, the longest stretch
// the GUI thread is kept busy while the rows arrive and the time from the press until
// "Scan complete." against the engine alone on the same fake LAN.
//
//   window_bench startup   (the program's own start-up path; prints, then ends)
//   window_bench rows
//
// Runs on whatever Qt platform is set: QT_QPA_PLATFORM=offscreen, or an X display.
#include "application.h"
#include "fakelan.h"
#include "mainwindow.h"
#include "quitsignals.h"
#include "resultslist.h"
#include "resultspresenter.h"
#include "scanner.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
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

double engineAlone(std::uint16_t port) {
    ResultsChannel channel;
    const auto start = Clock::now();
    std::thread sweeper([&] { discovery::sweepSubnet("127.0.0", channel, port); });
    while (auto record = channel.receive()) {
        if (record->Msg == discovery::kScanComplete) {
            break;
        }
    }
    const double took = msSince(start);
    sweeper.join();
    return took;
}

int rows(int argc, char** argv) {
    fake::FakeLan lan;
    for (int host = 1; host <= kHosts; ++host) {
        lan.add(host, fake::serve(kPage));
    }
    std::vector<double> engineRuns;
    for (int i = 0; i < 5; ++i) {
        engineRuns.push_back(engineAlone(lan.port()));
    }

    QApplication app(argc, argv);
    static ResultsChannel channel;
    std::vector<std::thread> sweeps;
    MainWindow window(QStringLiteral("127.0.0"), [&](const std::string& subnet) {
        sweeps.emplace_back(
            [subnet, port = lan.port()] { discovery::sweepSubnet(subnet, channel, port); });
    });
    std::thread(runResultsPresenter, std::ref(channel), window.resultsList()).detach();
    window.show();

    // The longest time the GUI thread spent between waking up and waiting again.
    auto* dispatcher = QAbstractEventDispatcher::instance();
    Clock::time_point awake = Clock::now();
    double longestBusy = 0;
    bool measuring = false;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { awake = Clock::now(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (measuring) {
            longestBusy = std::max(longestBusy, msSince(awake));
        }
    });

    std::vector<double> pressRuns;
    std::vector<double> busyRuns;
    for (int run = 0; run < 5; ++run) {
        longestBusy = 0;
        measuring = true;
        const auto start = Clock::now();
        window.scanButton()->click();
        auto* results = window.resultsList();
        const auto complete = [&] {
            const int n = results->rowCount();
            auto* last = n > 0 ? qobject_cast<QLabel*>(results->row(n - 1)) : nullptr;
            return last && last->text() == QLatin1String("Scan complete.");
        };
        while (!complete()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        pressRuns.push_back(msSince(start));
        busyRuns.push_back(longestBusy);
        measuring = false;
        if (results->rowCount() != kHosts + 2) {
            std::printf("run %d: %d rows, expected %d\n", run, results->rowCount(), kHosts + 2);
            return 1;
        }
        sweeps.back().join();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("254 devices answering at once, 5 runs each (median, worst):\n");
    std::printf("  engine alone, sweep start to completion record: %.1f ms, %.1f ms\n",
                median(engineRuns), *std::max_element(engineRuns.begin(), engineRuns.end()));
    std::printf("  window, press to \"Scan complete.\" row:          %.1f ms, %.1f ms  (%.2fx the "
                "engine)\n",
                median(pressRuns), *std::max_element(pressRuns.begin(), pressRuns.end()),
                median(pressRuns) / median(engineRuns));
    std::printf("  longest stretch the GUI thread was busy:         %.1f ms, %.1f ms\n",
                median(busyRuns), *std::max_element(busyRuns.begin(), busyRuns.end()));
    std::printf("  rows in the list: %d (Scanning..., 254 devices, Scan complete.)\n",
                window.resultsList()->rowCount());
    std::fflush(stdout);
    endProcess(0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "rows") == 0) {
        return rows(argc, argv);
    }
    if (argc > 1 && std::strcmp(argv[1], "startup") == 0) {
        static FirstPaint firstPaint;
        runFinder(argc, argv, [](MainWindow& window) { window.installEventFilter(&firstPaint); });
    }
    std::fprintf(stderr, "usage: window_bench startup|rows\n");
    return 2;
}
