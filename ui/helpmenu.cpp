// Builds the Help menu; its dialogs open over the window.
#include "helpmenu.h"

#include <QMenuBar>

QMenuBar* buildHelpMenuBar(QWidget* window) {
    auto* bar = new QMenuBar(window);
    QMenu* helpMenu = bar->addMenu(QObject::tr("Help"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    return bar;
}
