// What screen readers are told of a scan, without changing anything on screen: that it
// started, the devices found (the first at once, later ones gathered into one line a
// second), any message line, and that it completed, with how many devices the list shows.
// A new scan drops what earlier ones still had waiting, and while sweeps of earlier
// presses still run, only the last one to end says "Scan complete.".
#pragma once

#include <QObject>
#include <QTimer>

class Announcer;

class ScanAnnouncements : public QObject {
    Q_OBJECT

public:
    ScanAnnouncements(Announcer* announcer, QObject* parent);

    void scanStarted(const QString& subnet);
    void deviceFound(const QString& name, const QString& ip);
    void messageShown(const QString& text);
    void scanCompleted(int devicesListed);
    // A press whose text is not a prefix: says what the entry wants.
    void invalidPrefix();

    static constexpr int kDeviceBatchMs = 1000;

private:
    void flushDevices();

    Announcer* announcer;
    QTimer deviceBatch;
    int devicesNotAnnounced = 0;
    int sweepsRunning = 0;
};
