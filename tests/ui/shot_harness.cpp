// The window for screenshots: the program's own start-up in a private network where 127
// devices answer, in the palette named by the first argument ("light", the theme's own;
// "dark", Fusion's dark palette; "adwaita-dark", as GTK hands it over; the Adwaita Qt
// style's "adwaita-qt", "adwaita-qt-dark", "adwaita-qt-hc" and "adwaita-qt-hc-inverse";
// "high-contrast"), set on the application as a user's palette would be. With a second
// argument, a number of milliseconds, every device answers only after that long (under a
// second: probes wait no longer), so the scan is caught running; Qt's own options
// (-reverse) may follow. Scan is pressed at once; two seconds later a real click in the
// entry and a Tab key (xdotool) move the keyboard focus to the Scan button, so its focus
// ring shows. With "start" as the second argument, host N answers after 300 + 5 N ms, so the
// rows come one by one, and with NF_HARNESS_SHOT set the window is saved 450 ms after the
// press, with "Scanning..." and the first devices in view. With "earlier" as the second
// argument, 40 devices of 127.0.1 answer after
// 0.9 s and those of 127.0.0 after 0.7 s; 127.0.1 is scanned, then 127.0.0 0.3 s later, so
// that the first sweep's rows (dimmed) still arrive after the second press; once both
// sweeps have ended, the list shows the earlier scan's last row in its middle, where the
// two kinds of row meet, with no row focused, and with NF_HARNESS_SHOT set the harness saves
// the window's part of the screen there itself (Qt's own grab of the display, for an X
// server without ImageMagick). Quits after twenty seconds. Run it under
// scripts/loopback-only.sh --screenshot, or on any X display.
#include "tests/support/fakelan.h"
#include "tests/ui/runcommand.h"
#include "tests/ui/themepalettes.h"
#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/startup/application.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kNoNamespace = 77;
constexpr int kUnknownPalette = 2;
constexpr int kEarlierHoldMs = 700;
constexpr int kOtherPrefixHoldMs = 900;
constexpr int kOtherPrefixDevices = 40;
// The fake LAN's host number for 127.0.1.N: it puts a host at 127.0.0.0 plus its number.
constexpr int kNextPrefix = 256;
constexpr int kBothSweepsOverMs = 6000;
constexpr int kShotAfterMs = 500;
// "start": host N answers after 300 + 5 N ms, and the window is saved 450 ms after the
// press, when the first fifteen devices are listed under "Scanning...".
constexpr int kFirstHoldMs = 300;
constexpr int kHoldStepMs = 5;
constexpr int kStartShotMs = 450;

bool setNamedPalette(std::string_view name) {
    if (name == "dark") {
        QApplication::setPalette(fusionDark());
    } else if (name == "adwaita-dark") {
        QApplication::setPalette(adwaitaDark());
    } else if (name == "adwaita-qt") {
        QApplication::setPalette(adwaitaQt(Adwaita::Light));
    } else if (name == "adwaita-qt-dark") {
        QApplication::setPalette(adwaitaQt(Adwaita::Dark));
    } else if (name == "adwaita-qt-hc") {
        QApplication::setPalette(adwaitaQt(Adwaita::HighContrast));
    } else if (name == "adwaita-qt-hc-inverse") {
        QApplication::setPalette(adwaitaQt(Adwaita::HighContrastInverse));
    } else if (name == "high-contrast") {
        QApplication::setPalette(highContrast(true));
    } else if (name != "light") {
        return false;
    }
    return true;
}

// With NF_HARNESS_SHOT set, saves the window's part of the screen there.
void saveShot(const MainWindow& window) {
    if (const char* shot = std::getenv("NF_HARNESS_SHOT")) {
        const QRect frame = window.frameGeometry();
        QGuiApplication::primaryScreen()
            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
            .save(QString::fromLocal8Bit(shot));
    }
}

// A press for 127.0.1, then one for 127.0.0; once both sweeps have ended, the list is
// scrolled to the earlier scan's last row, in its middle. The pointer
// stays off the list, so that no row shows as hovered.
void scanTwice(MainWindow& window) {
    QCursor::setPos(0, 0);
    for (const auto& [ms, prefix] : {std::pair{500, "127.0.1"}, std::pair{800, "127.0.0"}}) {
        QTimer::singleShot(ms, &window, [&window, prefix = QString::fromLatin1(prefix)] {
            window.subnetEntry()->setText(prefix);
            window.scanButton()->click();
        });
    }
    QTimer::singleShot(kBothSweepsOverMs, &window, [&window] {
        ResultsModel* rows = window.resultsFeed()->model();
        for (int row = rows->rowCount() - 1; row >= 0; --row) {
            if (rows->index(row, 0).data(ResultsModel::EarlierScanRole).toBool()) {
                window.resultsView()->scrollTo(rows->index(row, 0),
                                               QAbstractItemView::PositionAtCenter);
                break;
            }
        }
        QTimer::singleShot(kShotAfterMs, &window, [&window] { saveShot(window); });
    });
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view palette = argc > 1 ? argv[1] : "light";
    const std::string_view mode = argc > 2 ? argv[2] : "";
    const bool twice = mode == "earlier";
    const bool start = mode == "start";
    const int holdMs = twice ? kEarlierHoldMs : argc > 2 ? std::atoi(argv[2]) : 0;
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link set lo up && ip route add default dev lo src 127.0.0.1") != 0) {
        return kNoNamespace;
    }
    static auto lan = std::make_unique<fake::FakeLan>(80);
    for (int host = 1; host <= 254; host += 2) {
        fake::Host device = fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n");
        device.hold = std::chrono::milliseconds(start ? kFirstHoldMs + kHoldStepMs * host : holdMs);
        lan->add(host, device);
    }
    for (int host = 1; twice && host <= kOtherPrefixDevices; ++host) {
        fake::Host device = fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Kestrin Sensor</h1>\n");
        device.hold = std::chrono::milliseconds(kOtherPrefixHoldMs);
        lan->add(kNextPrefix + host, device);
    }
    // The program's name and Qt's own options, after the palette and the hold.
    std::vector<char*> qtArgv{argv[0]};
    for (int arg = 3; arg < argc; ++arg) {
        qtArgv.push_back(argv[arg]);
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    runApplication(qtArgc, qtArgv.data(), [palette, twice, start](MainWindow& window) {
        if (!setNamedPalette(palette)) {
            std::exit(kUnknownPalette);
        }
        window.activateWindow();
        if (twice) {
            scanTwice(window);
            QTimer::singleShot(20000, &window, [&window] { window.close(); });
            return;
        }
        QTimer::singleShot(500, &window, [&window] { window.scanButton()->click(); });
        if (start) {
            QCursor::setPos(0, 0);
            QTimer::singleShot(500 + kStartShotMs, &window, [&window] { saveShot(window); });
            QTimer::singleShot(20000, &window, [&window] { window.close(); });
            return;
        }
        QTimer::singleShot(2500, &window, [&window] {
            SubnetEntry* entry = window.subnetEntry();
            const QPoint centre = entry->mapToGlobal(entry->rect().center());
            const QString keys =
                QStringLiteral("xdotool mousemove %1 %2 click 1 && xdotool key Tab")
                    .arg(centre.x())
                    .arg(centre.y());
            runCommand(keys);
        });
        QTimer::singleShot(20000, &window, [&window] { window.close(); });
    });
}
