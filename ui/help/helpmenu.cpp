// Builds the Help menu and the texts of its two dialogs.
#include "helpmenu.h"

#include "ui/help/infopanel.h"

#include <QAction>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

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
        InfoPanel::show(window->centralWidget(),
                        QCoreApplication::translate("HelpMenu", "How to use"), instructionsText());
    });

    QAction* about = helpMenu->addAction(QCoreApplication::translate("HelpMenu", "About"));
    about->setObjectName(QStringLiteral("aboutAction"));
    about->setMenuRole(QAction::AboutRole);
    QObject::connect(about, &QAction::triggered, window, [window] {
        InfoPanel::show(window->centralWidget(), QCoreApplication::translate("HelpMenu", "About"),
                        aboutText());
    });
    return bar;
}
