// What screen readers are told of a scan, without changing anything on screen: that it
// started, the devices found (the first at once, later ones gathered into one line a
// second), any message line, and that it completed, with how many devices the list shows.
// A new scan drops what earlier ones still had waiting, and while sweeps of earlier
// presses still run, only the last one to end says "Scan complete.".
#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

class Announcer;

class ScanAnnouncements : public QObject {
    Q_OBJECT

public:
    // host: a widget of the window whose scans these are (the results list). When a scan
    // ends while that window is not active, the desktop is asked to draw the user's
    // attention to it, and the end is told again once the window is active.
    ScanAnnouncements(Announcer* announcer, QWidget* host);

    void scanStarted(const QString& subnet);
    void deviceFound(const QString& name, const QString& ip);
    void messageShown(const QString& text);
    void scanCompleted(int devicesListed);
    // A press whose text is not a prefix: says what the entry wants.
    void invalidPrefix();

    static constexpr int kDeviceBatchMs = 1000;

signals:
    // A scan ended while the window was not active (the desktop was asked to show it).
    void attentionRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void flushDevices();
    void tellCompletion(const QString& text);

    Announcer* announcer;
    QTimer deviceBatch;
    int devicesNotAnnounced = 0;
    int sweepsRunning = 0;
    QWidget* host;
    QString toldWhileInactive; // told again, once, when the window is next active
};
