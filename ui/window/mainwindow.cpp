// Builds the window's widgets and layout, and starts a sweep for each valid press.
#include "mainwindow.h"

#include "ui/common/spaceonly.h"
#include "ui/help/helpmenu.h"
#include "ui/help/infopanel.h"
#include "ui/results/announcer.h"
#include "ui/results/pinnedprogress.h"
#include "ui/results/resultsaccessible.h"
#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/window/plainlabel.h"
#include "ui/window/subnetentry.h"
#include "ui/window/subnetentryaccessible.h"
#include "ui/window/subnetvalidator.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>
#include <utility>

namespace {

constexpr QSize kContentSize(500, 450);
// How many times in a row the window grows back to its content's size.
constexpr int kMostRegrowths = 3;

// Hands a device's page to the desktop's URL opener; a failure is told on standard error,
// and nothing in the window changes.
void openDevicePage(const QUrl& url) {
    if (!QDesktopServices::openUrl(url)) {
        std::cerr << "Failed to open url " << url.toString().toStdString()
                  << ": the desktop has no application that accepted it" << std::endl;
    }
}

} // namespace

MainWindow::MainWindow(const QString& initialSubnet, SweepStarter starter, QWidget* parent)
    : QMainWindow(parent), startSweep(std::move(starter)) {
    setWindowTitle(tr("Norvale Finder"));
    setMenuBar(buildHelpMenuBar(this));

    installSubnetEntryAccessibility(); // its text, caret and offers to assistive technology
    entry = new SubnetEntry(initialSubnet);
    entry->setObjectName(QStringLiteral("subnetEntry"));
    entry->attachValidator(validateSubnet);

    installResultsAccessibility(); // device rows are links to assistive technology
    results = new ResultsView;
    // Announcements come from the list, whose rows they tell of.
    auto* announcer = new Announcer(results, this);
    feed = new ResultsFeed(*announcer, this, this);
    // What the entry has to say of its offers goes out the same way.
    connect(entry, &SubnetEntry::announce, announcer,
            [announcer](const QString& text) { announcer->announce(text); });
    connect(results, &ResultsView::announce, announcer,
            [announcer](const QString& text) { announcer->announce(text); });
    results->setModel(feed->model());
    tellNewRowsOf(results);
    connect(results, &ResultsView::deviceActivated, this, &openDevicePage);
    // A scan that ended unseen: the desktop shows it (the Dock icon bounces on macOS).
    connect(feed, &ResultsFeed::attentionRequested, this, [this] { QApplication::alert(this); });

    scanBtn = new QPushButton(tr("Scan Subnet"));
    scanBtn->setObjectName(QStringLiteral("scanBtn"));
    scanBtn->setAutoDefault(false);
    scanBtn->setDefault(false);
    scanBtn->setFocusPolicy(Qt::StrongFocus); // pressable with Space on every platform
    SpaceOnly::apply(scanBtn);                // and never with Return, on any desktop
    connect(scanBtn, &QPushButton::clicked, this, &MainWindow::onScanTapped);
    entry->setOffersBelow(scanBtn); // the offers never cover the button

    QLabel* label = newPlainLabel(tr("Enter Subnet (e.g., 192.168.1):"));
    label->setObjectName(QStringLiteral("subnetLabel"));
    label->setBuddy(entry);
    entry->setAccessibleName(label->text());

    // The top box takes the height its widgets need; the list fills the rest.
    auto* top = new QVBoxLayout;
    top->addWidget(label);
    top->addWidget(entry);
    top->addWidget(scanBtn);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    InfoPanel::makeHost(content); // the Help menu's panels open over it
    auto* border = new QVBoxLayout(content);
    border->addLayout(top, 0);
    border->addWidget(results, 1);
    setCentralWidget(content);
    // A running sweep's progress stays in sight over the list, whatever its scroll.
    new PinnedProgress(results);
    setTabOrder(entry, scanBtn);

    content->resize(kContentSize);
    resize(kContentSize +
           QSize(0, menuBar()->isNativeMenuBar() ? 0 : menuBar()->sizeHint().height()));
}

// The window icon is looked up once the window has been painted the first time: the theme
// search and the SVG image plugin it loads took 2 ms before the window showed anything.
// firstPainted follows it.
bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !std::exchange(iconAsked, true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The installed theme icon where there is one, else the one built in.
                setWindowIcon(
                    QIcon::fromTheme(QStringLiteral(NF_APP_ID),
                                     QIcon(QStringLiteral(":/icons/norvale-finder.svg"))));
                emit firstPainted();
            },
            Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}

// The window never stands narrower or lower than its content needs (the prompt, the entry
// and the button whole, at any scale and in either direction). Qt tells the window system
// that least size, and a window manager keeps to it; where none does (an X server alone), a
// smaller size still arrives, and the window grows back to it at once. A window system that
// insists (a tiling manager) is given in to after a few tries rather than fought forever.
void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    const QSize least = minimumSize().expandedTo(minimumSizeHint());
    if (width() >= least.width() && height() >= least.height()) {
        regrowths = 0;
        return;
    }
    if (growing || regrowths >= kMostRegrowths) {
        return;
    }
    growing = true;
    ++regrowths;
    QMetaObject::invokeMethod(
        this,
        [this] {
            growing = false;
            resize(size().expandedTo(minimumSize().expandedTo(minimumSizeHint())));
        },
        Qt::QueuedConnection);
}

void MainWindow::onScanTapped() {
    // A press takes focus from the entry, so an invalid prefix shows its error border now.
    scanBtn->setFocus(Qt::OtherFocusReason);
    if (!entry->validate()) {
        // Nothing changes on screen; a screen reader hears what the entry wants.
        feed->refusePress(entry->validationError());
        return;
    }
    // The sweep's records reach the list through posted steps, so none can arrive before
    // "Scanning...".
    const QString subnet = canonicalSubnet(entry->text());
    SweepStart start = startSweep(subnet.toStdString());
    ResultsFeed::ProbedCount probedSoFar;
    if (start.progress) {
        probedSoFar = [progress = start.progress] { return progress->hostsProbed.load(); };
    }
    feed->startScan(subnet, std::move(probedSoFar), start.sweep);
    entry->markScanned(subnet);
}
