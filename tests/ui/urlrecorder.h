// Records every http URL handed to the desktop's opener instead of starting a browser.
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

// Takes the desktop's http URLs for as long as it lives.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder() { take(); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;

    // While it lives, no handler takes http URLs: the desktop's own opener is asked.
    class Away {
    public:
        explicit Away(UrlRecorder& recorder) : recorder(recorder) {
            QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        }
        ~Away() { recorder.take(); }
        Away(const Away&) = delete;
        Away& operator=(const Away&) = delete;

    private:
        UrlRecorder& recorder;
    };

    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }

private:
    void take() { QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open"); }
};
