// The program under a screen reader: its own start-up in a private network where 127
// devices answer on port 80; then either five presses of Scan 0.3 s apart ("scan", the
// default), the Help menu's About panel ("panel"), or one press after which the keyboard
// goes to the list and down two rows ("keyboard"). Quits after ten seconds. With "entry",
// the network has two interfaces of its own (10.77.1 with the default route, and
// 192.168.60), and real key presses (xdotool) move through the entry's text and its list
// of offers; it quits after 25 seconds.
// With "full", all 254 hosts answer and Scan is pressed once; "rest" does the same with the
// pointer resting over the list from before the press, and says whether the last row is in
// view at the end (with NF_HARNESS_SHOT set, a screenshot of the display is saved there).
// Both print the local time of the press and of the "Scan complete." row on standard
// error, in the form of the screen reader's debug log, to be set beside its speech.
// "focus" presses Scan with an invalid prefix, then scans, then reaches the list with real
// Tab and Down keys, opens the About panel and closes it with Space on its button.
// "inactive" scans while another window of the program is active, then activates the
// main window once the scan has ended. "menu" opens and closes both panels from the Help
// menu with real keys.
// "earlier": all 254 hosts answer after 0.7 s; Scan is pressed twice, 1.5 s apart, so that
// the first press's sweep still delivers rows after the second. Once 254 devices are
// listed while the newest sweep runs, with the keyboard on a row where both sweeps' rows
// meet (its progress
// pinned over the list), the display is saved to NF_HARNESS_SHOT when set. With NF_HARNESS_DARK
// set, the window uses the Fusion style with a dark palette.
// "progress": all 254 hosts answer after 0.7 s and Scan is pressed once, so that the sweep's
// progress bar lasts several seconds; mid-sweep, the screen reader's flat review (Orca's
// desktop keys: KP_Up says the line under review, KP_Page_Up moves to the next) goes down
// from the Scan button to the list's first line, where the bar is. "offers": in the network of
// "entry", the prefix "127.0.0" is typed key by key into the emptied entry, then the offers are
// used and closed four times (Return, then Escape), the first two followed by typing, then
// opened with a click on the entry's arrow and closed by an instant click on Scan (see
// typeThenOpenOffers); it quits after 30 seconds. "presses": all 254 hosts answer after 0.7 s
// and Scan is pressed five times 0.3 s apart, as in "scan", so that each press's sweep is still
// running (its progress bar's value changing) when the next press comes.
#include "tests/support/fakelan.h"
#include "tests/ui/runcommand.h"
#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/startup/application.h"
#include "ui/window/mainwindow.h"
#include "ui/window/subnetentry.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>
#include <string_view>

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
    runCommand(click);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        QTimer::singleShot(1500 * (i + 1), &window, [step = steps[i]] {
            std::fprintf(stderr, "harness: xdotool %s\n", qPrintable(step));
            runCommand(QStringLiteral("xdotool ") + step);
        });
    }
}

// A line on standard error that starts with the local time, as the screen reader's log does.
void stamp(const QString& what) {
    std::fprintf(stderr, "harness: %s - %s\n",
                 qPrintable(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz"))),
                 qPrintable(what));
}

void xdotool(const QString& command) {
    stamp(QStringLiteral("xdotool ") + command);
    runCommand(QStringLiteral("xdotool ") + command);
}

// Runs step at ms after start, on the window's thread.
template <typename Step> void at(int ms, MainWindow& window, Step step) {
    QTimer::singleShot(ms, &window, step);
}

// Says when the completion row arrived and, with the pointer resting over the list, a
// second later whether that row is in view (with a screenshot when asked for one).
void reportEnd(ResultsView* list, const QModelIndex& row, bool pointerResting) {
    stamp(QStringLiteral("\"Scan complete.\" row appended, %1 rows").arg(row.row() + 1));
    if (!pointerResting) {
        return;
    }
    QTimer::singleShot(1000, list, [list, last = QPersistentModelIndex(row)] {
        const bool seen = list->viewport()->rect().intersects(list->visualRect(last));
        const QModelIndex under = list->indexAt(list->viewport()->mapFromGlobal(QCursor::pos()));
        stamp(QStringLiteral("last row %1 (row %2), the pointer rests over row %3")
                  .arg(seen ? QStringLiteral("in view") : QStringLiteral("NOT in view"))
                  .arg(last.row())
                  .arg(under.row()));
        if (const char* shot = std::getenv("NF_HARNESS_SHOT")) {
            runCommand(QStringLiteral("import -window root '%1'").arg(shot));
        }
    });
}

// One press against every host answering, the pointer resting over the list if asked.
void scanAll(MainWindow& window, bool pointerResting) {
    ResultsView* list = window.resultsView();
    ResultsModel* rows = window.resultsFeed()->model();
    const auto arrived = [rows, list, pointerResting](const QModelIndex&, int first) {
        const QModelIndex row = rows->index(first, 0);
        if (row.data().toString() == QLatin1String(kScanComplete)) {
            reportEnd(list, row, pointerResting);
        }
    };
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, list, arrived);
    if (pointerResting) {
        at(600, window, [list] {
            const QPoint centre = list->mapToGlobal(list->rect().center());
            xdotool(QStringLiteral("mousemove %1 %2").arg(centre.x()).arg(centre.y()));
        });
    }
    at(1500, window, [&window] {
        stamp(QStringLiteral("Scan pressed"));
        window.scanButton()->click();
    });
}

// An invalid press, a scan, then the keyboard into the list, down a row, into the About
// panel and out of it again.
void keyboardAround(MainWindow& window) {
    const QString prefix = window.subnetEntry()->text();
    at(1000, window, [&window] {
        window.subnetEntry()->setText(QStringLiteral("127.0"));
        stamp(QStringLiteral("Scan pressed with 127.0"));
        window.scanButton()->click();
    });
    at(3000, window, [&window, prefix] {
        window.subnetEntry()->setText(prefix);
        stamp(QStringLiteral("Scan pressed with ") + prefix);
        window.scanButton()->click();
        window.scanButton()->setFocus(Qt::OtherFocusReason);
    });
    at(7000, window, [] { xdotool(QStringLiteral("key Tab")); });
    at(9000, window, [] { xdotool(QStringLiteral("key Down")); });
    at(11000, window, [&window] {
        stamp(QStringLiteral("About opened"));
        window.findChild<QAction*>(QStringLiteral("aboutAction"))->trigger();
    });
    at(14000, window, [] { xdotool(QStringLiteral("key space")); });
    at(17000, window, [] { xdotool(QStringLiteral("key Down")); });
}

// The Help menu as a user opens it: a click on "Help" in the menu bar, then real keys:
// Down and Return open Instructions, Space on its OK closes it; a click again, Down twice
// and Return open About, and Space closes it.
void panelsFromTheMenu(MainWindow& window) {
    QMenuBar* bar = window.menuBar();
    const QRect help = bar->actionGeometry(bar->actions().value(0));
    const QPoint at = bar->mapToGlobal(help.center());
    const QString click = QStringLiteral("mousemove %1 %2 click 1").arg(at.x()).arg(at.y());
    const QString down = QStringLiteral("key Down");
    const QString ret = QStringLiteral("key Return");
    const QString space = QStringLiteral("key space");
    const QStringList steps{click, down, ret, space, click, down, down, ret, space};
    int ms = 1000;
    for (const QString& step : steps) {
        ::at(ms, window, [step] { xdotool(step); });
        ms += 1500;
    }
}

// A scan that ends while another window of the program is active; the main window is
// activated again after its end.
void scanUnseen(MainWindow& window) {
    // Lives until the process ends, as the main window does.
    auto* other = new QLabel(QStringLiteral("Another window"));
    at(1000, window, [other] {
        other->setWindowTitle(QStringLiteral("Another window"));
        other->resize(300, 100);
        other->show();
        other->activateWindow();
    });
    at(3000, window, [&window] {
        stamp(QStringLiteral("Scan pressed, main window active: ") +
              (window.isActiveWindow() ? QStringLiteral("yes") : QStringLiteral("no")));
        window.scanButton()->click();
    });
    at(9000, window, [&window, other] {
        stamp(QStringLiteral("main window activated"));
        other->hide();
        window.activateWindow();
    });
}

// Keys typed one a second into the emptied entry: "127.0.0" (which opens no list), then
// Down to open the offers and Down three times through them, Return to choose one, BackSpace
// and "7" typed at once in the entry; again Down twice, Escape, and "9" typed; Down and
// Escape twice more. Then the pointer: a click on the entry's arrow opens the list, Down
// moves onto an offer, and a click on Scan Subnet with its press and release back to back
// closes the list and scans what the entry shows. The screen reader should say the list's
// name and size once per opening, each offer alone, each closing, and the keys typed after.
void typeThenOpenOffers(MainWindow& window) {
    SubnetEntry* entry = window.subnetEntry();
    const QPoint centre = entry->mapToGlobal(entry->rect().center());
    QStringList steps{QStringLiteral("mousemove %1 %2 click 1").arg(centre.x()).arg(centre.y()),
                      QStringLiteral("key ctrl+a")};
    for (const QChar key : QStringLiteral("127.0.0")) {
        steps << QStringLiteral("type ") + key;
    }
    const QString down = QStringLiteral("key Down");
    const QString escape = QStringLiteral("key Escape");
    steps << down << down << down << down << QStringLiteral("key Return")
          << QStringLiteral("key BackSpace") << QStringLiteral("type 7") << down << down << escape
          << QStringLiteral("type 9") << down << escape << down << escape;
    const QWidget* arrow = entry->offersButton();
    const QPoint arrowAt = arrow->mapToGlobal(arrow->rect().center());
    const QPoint scanAt = window.scanButton()->mapToGlobal(window.scanButton()->rect().center());
    steps
        << QStringLiteral("mousemove %1 %2 click 1").arg(arrowAt.x()).arg(arrowAt.y()) << down
        << QStringLiteral("mousemove %1 %2 mousedown 1 mouseup 1").arg(scanAt.x()).arg(scanAt.y());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        at(1000 * static_cast<int>(i + 1), window, [step = steps[i]] { xdotool(step); });
    }
    QObject::connect(window.resultsFeed()->model(), &QAbstractItemModel::rowsInserted, &window,
                     [&window, entry](const QModelIndex&, int first) {
                         if (first == 0) {
                             stamp(QStringLiteral("scan started, the entry showing ") +
                                   entry->text());
                         }
                     });
}

// Two presses 1.5 s apart; the display is saved once 254 devices are listed while the
// newest sweep still runs.
void scanTwice(MainWindow& window) {
    ResultsModel* rows = window.resultsFeed()->model();
    auto shotTaken = std::make_shared<bool>(false);
    QObject::connect(rows, &QAbstractItemModel::rowsInserted, &window, [&window, rows, shotTaken] {
        const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("scanProgress"));
        if (*shotTaken || rows->rowCount() < 1 + 254 || bar == nullptr || !bar->isVisible()) {
            return;
        }
        *shotTaken = true;
        stamp(QStringLiteral("%1 rows, the newest sweep running").arg(rows->rowCount()));
        // The keyboard goes to the last row of the earlier sweep with a row of the newest
        // before it, so that rows of both are in view; a focused row holds the list there.
        int where = rows->rowCount() - 1;
        for (int row = rows->rowCount() - 1; row > 0; --row) {
            if (rows->index(row, 0).data(ResultsModel::EarlierScanRole).toBool() &&
                !rows->index(row - 1, 0).data(ResultsModel::EarlierScanRole).toBool()) {
                where = row;
                break;
            }
        }
        ResultsView* list = window.resultsView();
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(rows->index(where, 0));
        list->scrollTo(rows->index(where, 0), QAbstractItemView::PositionAtCenter);
        QTimer::singleShot(300, &window, [] {
            if (const char* shot = std::getenv("NF_HARNESS_SHOT")) {
                runCommand(QStringLiteral("import -window root '%1'").arg(shot));
            }
        });
    });
    for (const int ms : {1500, 3000}) {
        at(ms, window, [&window] {
            stamp(QStringLiteral("Scan pressed"));
            window.scanButton()->click();
        });
    }
}

// The Fusion style's colours for a dark desktop.
void useDarkPalette() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Link, QColor(90, 170, 250));
    dark.setColor(QPalette::Mid, QColor(80, 80, 80));
    QApplication::setPalette(dark);
}

} // namespace

int main(int argc, char** argv) {
    const bool panel = argc > 1 && std::strcmp(argv[1], "panel") == 0;
    const bool keyboard = argc > 1 && std::strcmp(argv[1], "keyboard") == 0;
    const bool entryKeys = argc > 1 && std::strcmp(argv[1], "entry") == 0;
    const std::string_view mode = argc > 1 ? argv[1] : "scan";
    const bool everyHost = mode == "full" || mode == "rest" || mode == "earlier" ||
                           mode == "progress" || mode == "presses";
    if (::unshare(CLONE_NEWNET) != 0 ||
        std::system(entryKeys || mode == "offers"
                        ? kEntryNetworks
                        : "ip link set lo up && ip route add default dev lo src 127.0.0.1") != 0) {
        return kNoNamespace;
    }
    static auto lan = std::make_unique<fake::FakeLan>(80);
    fake::Host device = fake::serve("HTTP/1.0 200 OK\r\n\r\n<h1>Norvale Basic</h1>\n");
    if (mode == "earlier" || mode == "progress" || mode == "presses") {
        device.hold = std::chrono::milliseconds(700);
    }
    for (int host = 1; host <= 254; host += everyHost ? 1 : 2) {
        lan->add(host, device);
    }
    int qtArgc = 1;
    runApplication(qtArgc, argv, [panel, keyboard, entryKeys, mode](MainWindow& window) {
        window.activateWindow();
        constexpr int kLongRunMs = 22000;
        if (std::getenv("NF_HARNESS_DARK") != nullptr) {
            useDarkPalette();
        }
        if (mode == "earlier") {
            scanTwice(window);
            at(kLongRunMs, window, [&window] { window.close(); });
            return;
        }
        if (mode == "offers") {
            typeThenOpenOffers(window);
            at(kLongRunMs + 8000, window, [&window] { window.close(); });
            return;
        }
        if (mode == "full" || mode == "rest" || mode == "progress") {
            scanAll(window, mode == "rest");
            if (mode == "progress") {
                // The screen reader's flat review: the current line, then the next ones.
                for (const auto& [ms, key] :
                     {std::pair{2300, "KP_Up"}, std::pair{2900, "KP_Page_Up"},
                      std::pair{3500, "KP_Page_Up"}}) {
                    at(ms, window,
                       [key = QString::fromLatin1(key)] { xdotool(QStringLiteral("key ") + key); });
                }
            }
            at(kLongRunMs, window, [&window] { window.close(); });
            return;
        }
        if (mode == "menu") {
            panelsFromTheMenu(window);
            at(kLongRunMs, window, [&window] { window.close(); });
            return;
        }
        if (mode == "focus" || mode == "inactive") {
            (mode == "focus" ? keyboardAround : scanUnseen)(window);
            at(kLongRunMs, window, [&window] { window.close(); });
            return;
        }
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
