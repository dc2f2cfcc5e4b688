// The window for screenshots: the program's own start-up in a private network where 127
// devices answer, in the palette named by the first argument ("light", the theme's own;
// "dark", Fusion's dark palette; "adwaita-dark"; "high-contrast"), set on the application
// as a user's palette would be. With a second argument, a number of milliseconds, every
// device answers only after that long (under a second: probes wait no longer), so the
// scan is caught running; Qt's own options
// (-reverse) may follow. Scan is pressed at once; two seconds later a real click in the
// entry and a Tab key (xdotool) move the keyboard focus to the Scan button, so its focus
// ring shows. Quits after twenty seconds. Run it under gui-shot.
#include "tests/support/fakelan.h"
#include "tests/ui/runcommand.h"
#include "tests/ui/themepalettes.h"
#include "ui/startup/application.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <sched.h>
#include <string_view>
#include <vector>

namespace {

constexpr int kNoNamespace = 77;
constexpr int kUnknownPalette = 2;

bool setNamedPalette(std::string_view name) {
    if (name == "dark") {
        QApplication::setPalette(fusionDark());
    } else if (name == "adwaita-dark") {
        QApplication::setPalette(adwaitaDark());
    } else if (name == "high-contrast") {
        QApplication::setPalette(highContrast(true));
    } else if (name != "light") {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view palette = argc > 1 ? argv[1] : "light";
    const int holdMs = argc > 2 ? std::atoi(argv[2]) : 0;
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system("ip link set lo up && ip route add default dev lo src 127.0.0.1") != 0) {
        return kNoNamespace;
    }
    static auto lan = std::make_unique<fake::FakeLan>(80);
    for (int host = 1; host <= 254; host += 2) {
        fake::Host device = fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n");
        device.hold = std::chrono::milliseconds(holdMs);
        lan->add(host, device);
    }
    // The program's name and Qt's own options, after the palette and the hold.
    std::vector<char*> qtArgv{argv[0]};
    for (int arg = 3; arg < argc; ++arg) {
        qtArgv.push_back(argv[arg]);
    }
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    runApplication(qtArgc, qtArgv.data(), [palette](MainWindow& window) {
        if (!setNamedPalette(palette)) {
            std::exit(kUnknownPalette);
        }
        window.activateWindow();
        QTimer::singleShot(500, &window, [&window] { window.scanButton()->click(); });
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
