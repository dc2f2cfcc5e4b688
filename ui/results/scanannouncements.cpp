// Gathers devices found close together into one announcement, so that speech keeps up.
#include "scanannouncements.h"

#include "ui/results/announcer.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

ScanAnnouncements::ScanAnnouncements(Announcer* announcer, QWidget* host)
    : QObject(host), announcer(announcer), host(host) {
    // Every widget of a window hears when the window becomes active.
    host->installEventFilter(this);
    deviceBatch.setInterval(kDeviceBatchMs);
    connect(&deviceBatch, &QTimer::timeout, this, &ScanAnnouncements::flushDevices);
}

void ScanAnnouncements::scanStarted(const QString& subnet) {
    ++sweepsRunning;
    announcer->dropPending();
    deviceBatch.stop();
    devicesNotAnnounced = 0;
    announcer->announce(tr("Scanning %1.1 to %1.254.").arg(subnet));
}

void ScanAnnouncements::deviceFound(const QString& name, const QString& ip) {
    if (deviceBatch.isActive()) {
        ++devicesNotAnnounced;
        return;
    }
    announcer->announce(tr("Found %1 at %2.").arg(name, ip));
    deviceBatch.start();
}

void ScanAnnouncements::messageShown(const QString& text) {
    if (!text.isEmpty()) {
        announcer->announce(text);
    }
}

void ScanAnnouncements::flushDevices() {
    if (devicesNotAnnounced == 0) {
        deviceBatch.stop();
        return;
    }
    announcer->announce(devicesNotAnnounced == 1
                            ? tr("Found 1 more device.")
                            : tr("Found %1 more devices.").arg(devicesNotAnnounced));
    devicesNotAnnounced = 0;
}

void ScanAnnouncements::invalidPrefix() {
    announcer->announce(tr("Enter the first three numbers of the network, like 192.168.1."));
}

void ScanAnnouncements::scanCompleted(int devicesListed) {
    sweepsRunning = std::max(sweepsRunning - 1, 0);
    if (sweepsRunning > 0) {
        return; // a newer press's sweep is still running: its end will be told
    }
    flushDevices();
    deviceBatch.stop();
    switch (devicesListed) {
    case 0:
        tellCompletion(tr("Scan complete. No devices found."));
        break;
    case 1:
        tellCompletion(tr("Scan complete. 1 device found."));
        break;
    default:
        tellCompletion(tr("Scan complete. %1 devices found.").arg(devicesListed));
    }
}

void ScanAnnouncements::tellCompletion(const QString& text) {
    announcer->announce(text);
    if (host->isActiveWindow()) {
        toldWhileInactive.clear();
        return;
    }
    // Screen readers pass over what a window that is not active says: tell it again when
    // the user comes back, and have the desktop show that the scan is over.
    toldWhileInactive = text;
    QApplication::alert(host->window());
    emit attentionRequested();
}

bool ScanAnnouncements::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !toldWhileInactive.isEmpty()) {
        announcer->announce(std::exchange(toldWhileInactive, QString()));
    }
    return QObject::eventFilter(watched, event);
}
