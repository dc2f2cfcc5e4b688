// Builds the Help menu and the texts of its two dialogs.
#include "helpmenu.h"

#include "ui/help/infopanel.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <utility>

namespace {

QString instructionsText() {
    return QCoreApplication::translate(
               "HelpMenu",
               "This application is designed to find %1 devices connected to your LAN.\n\n"
               "IMPORTANT: The computer running this app must be in the same network segment "
               "(subnet) as the Norvales. If they are on different VLANs or subnets, the scanner "
               "will not be able to reach them.")
        .arg(QLatin1String(kMakerAddress));
}

QString aboutText() {
    return QCoreApplication::translate("HelpMenu",
                                       "Norvale Finder\nVersion: %1\n\nFinds devices from %2")
        .arg(QStringLiteral(NF_VERSION), QLatin1String(kMakerAddress));
}

// The first widget of the window's content that takes the keyboard by Tab.
QWidget* firstInContent(QMainWindow* window) {
    for (QWidget* candidate : window->centralWidget()->findChildren<QWidget*>()) {
        if ((candidate->focusPolicy() & Qt::TabFocus) != 0 && candidate->isVisibleTo(window) &&
            candidate->isEnabled()) {
            return candidate;
        }
    }
    return nullptr;
}

// Once a menu closes and leaves the keyboard on the menu bar (Alt+H, then Escape), the
// keyboard goes back to where it was in the window's content: the bar shows no focus of
// its own while no menu is open.
void returnFocusWhenMenusClose(QMainWindow* window, QMenuBar* bar, QMenu* menu) {
    auto* before = new QPointer<QWidget>;
    QObject::connect(bar, &QObject::destroyed, [before] { delete before; });
    QObject::connect(
        qApp, &QApplication::focusChanged, bar, [window, bar, before](QWidget* old, QWidget* now) {
            if (now == bar && old != nullptr && old != bar && window->isAncestorOf(old)) {
                *before = old;
            }
        });
    QObject::connect(menu, &QMenu::aboutToHide, bar, [window, bar, before] {
        // The bar takes the keyboard back only after the menu has gone.
        QMetaObject::invokeMethod(
            bar,
            [window, bar, before] {
                if (QApplication::focusWidget() != bar ||
                    QApplication::activePopupWidget() != nullptr) {
                    return;
                }
                QWidget* back = *before != nullptr && (*before)->isVisible()
                                    ? before->data()
                                    : firstInContent(window);
                if (back != nullptr) {
                    back->setFocus(Qt::OtherFocusReason);
                }
            },
            Qt::QueuedConnection);
    });
}

// How long a panel chosen from the menu waits for the window to be active again.
constexpr int kActivationWaitMs = 300;

// Shows a panel once the menu it was chosen from has gone and the window is active again.
// Shown while the menu's own window still had the keyboard, the window's activation came
// after the panel, and a screen reader then read the window ("Norvale Finder frame") after
// the panel's text and left its focus on the window. A window that has the keyboard
// already, or is not the active one at all, shows it at once; where no activation comes,
// it shows after a short while.
void showWhenActive(QMainWindow* window, const std::function<void()>& show) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || QGuiApplication::focusWindow() == handle ||
        !window->isActiveWindow()) {
        show();
        return;
    }
    auto shown = std::make_shared<bool>(false);
    const auto once = [shown, show] {
        if (!std::exchange(*shown, true)) {
            show();
        }
    };
    auto* waiting = new QObject(window);
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, waiting,
                     [handle, once, waiting](QWindow* now) {
                         if (now == handle) {
                             once();
                             waiting->deleteLater();
                         }
                     });
    QTimer::singleShot(kActivationWaitMs, waiting, [once, waiting] {
        once();
        waiting->deleteLater();
    });
}

} // namespace

QMenuBar* buildHelpMenuBar(QMainWindow* window) {
    auto* bar = new QMenuBar(window);
    // Alt+H opens it; the title reads "Help" (macOS shows no mnemonics).
    QMenu* helpMenu = bar->addMenu(QCoreApplication::translate("HelpMenu", "&Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));

    // Roles are set on purpose: on macOS the About item moves to the application menu,
    // and nothing else may be moved by its text.
    QAction* instructions =
        helpMenu->addAction(QCoreApplication::translate("HelpMenu", "Instructions"));
    instructions->setObjectName(QStringLiteral("instructionsAction"));
    instructions->setMenuRole(QAction::NoRole);
    QObject::connect(instructions, &QAction::triggered, window, [window] {
        showWhenActive(window, [window] {
            InfoPanel::show(window->centralWidget(),
                            QCoreApplication::translate("HelpMenu", "How to use"),
                            instructionsText());
        });
    });

    QAction* about = helpMenu->addAction(QCoreApplication::translate("HelpMenu", "About"));
    about->setObjectName(QStringLiteral("aboutAction"));
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, window, [window] {
        showWhenActive(window, [window] {
            InfoPanel::show(window->centralWidget(),
                            QCoreApplication::translate("HelpMenu", "About"), aboutText());
        });
    });
    returnFocusWhenMenusClose(window, bar, helpMenu);
    return bar;
}
