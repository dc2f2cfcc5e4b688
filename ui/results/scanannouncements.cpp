// Gathers devices found close together into one announcement, so that speech keeps up.
#include "scanannouncements.h"

#include "ui/results/announcer.h"

#include <algorithm>

ScanAnnouncements::ScanAnnouncements(Announcer* announcer, QObject* parent)
    : QObject(parent), announcer(announcer) {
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
        announcer->announce(tr("Scan complete. No devices found."));
        break;
    case 1:
        announcer->announce(tr("Scan complete. 1 device found."));
        break;
    default:
        announcer->announce(tr("Scan complete. %1 devices found.").arg(devicesListed));
    }
}
