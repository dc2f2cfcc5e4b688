// Gathers devices found close together into one announcement, so that speech keeps up.
#include "scanannouncements.h"

#include "ui/results/speech.h"

#include <QWidget>

ScanAnnouncements::ScanAnnouncements(Speech& speech, QWidget* window, QObject* parent)
    : QObject(parent), speech(speech), window(window) {
    deviceBatch.setInterval(kDeviceBatchMs);
    connect(&deviceBatch, &QTimer::timeout, this, &ScanAnnouncements::flushDevices);
}

void ScanAnnouncements::scanStarted(const QString& subnet) {
    speech.dropPending();
    deviceBatch.stop();
    devicesNotAnnounced = 0;
    speech.announce(tr("Scanning %1.1 to %1.254.").arg(subnet));
}

void ScanAnnouncements::deviceFound(const QString& name, const QString& ip) {
    if (deviceBatch.isActive()) {
        ++devicesNotAnnounced;
        return;
    }
    speech.announcePassing(tr("Found %1 at %2.").arg(name, ip));
    deviceBatch.start();
}

void ScanAnnouncements::messageShown(const QString& text) {
    if (!text.isEmpty()) {
        speech.announce(text);
    }
}

void ScanAnnouncements::flushDevices() {
    if (devicesNotAnnounced == 0) {
        deviceBatch.stop();
        return;
    }
    speech.announcePassing(tr("Found %n more device(s).", nullptr, devicesNotAnnounced));
    devicesNotAnnounced = 0;
}

void ScanAnnouncements::pressRefused(const QString& why) {
    speech.announce(why);
}

void ScanAnnouncements::scanCompleted(int devicesFound) {
    // The devices found, those still gathered or in a line still waiting too, are in the
    // count said now: the end waits behind no line of theirs, only behind message lines.
    devicesNotAnnounced = 0;
    deviceBatch.stop();
    speech.dropPassing();
    speech.announce(devicesFound == 0
                        ? tr("Scan complete. No devices found.")
                        : tr("Scan complete. %n device(s) found.", nullptr, devicesFound));
    // Screen readers speak a notification from a window that is not active too; the
    // desktop is asked to show the user that the scan is over.
    if (!window->isActiveWindow()) {
        emit attentionRequested();
    }
}
