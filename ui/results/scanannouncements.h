// What screen readers are told of a scan, without changing anything on screen: that it
// started, the devices found (the first at once, later ones gathered into one line a
// second), any message line, and that it completed, with how many devices it found.
// A new scan drops what earlier ones still had waiting; its completion is told as soon as
// the feed says it came.
#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

class Speech;

class ScanAnnouncements : public QObject {
    Q_OBJECT

public:
    // window: a widget of the window whose scans these are; a scan that ends while that
    // window is not active asks for the user's attention.
    ScanAnnouncements(Speech& speech, QWidget* window, QObject* parent);

    void scanStarted(const QString& subnet);
    void deviceFound(const QString& name, const QString& ip);
    void messageShown(const QString& text);
    void scanCompleted(int devicesFound);
    // A press whose text is not a prefix: says why, in the validator's words.
    void pressRefused(const QString& why);

    static constexpr int kDeviceBatchMs = 1000;

signals:
    // A scan ended while the window was not active: the desktop should show the user.
    void attentionRequested();

private:
    void flushDevices();

    Speech& speech;
    QWidget* window;
    QTimer deviceBatch;
    int devicesNotAnnounced = 0;
};
