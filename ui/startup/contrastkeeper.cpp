// Installs the contrast style and raises any palette set on the application that falls short.
#include "contrastkeeper.h"

#include "ui/common/contrast.h"
#include "ui/startup/contraststyle.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>

namespace {

// A palette from the theme has passed through the style already; one set on the
// application has not. Raising it sets the palette once more, which is let through.
class PaletteWatcher : public QObject {
public:
    explicit PaletteWatcher(QApplication* app) : QObject(app) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::ApplicationPaletteChange && !raising) {
            const QPalette now = QApplication::palette();
            const QPalette raised = withEnoughContrast(now);
            if (!(raised == now)) {
                raising = true;
                QApplication::setPalette(raised);
                raising = false;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool raising = false;
};

} // namespace

void keepContrast(QApplication& app) {
    // The application owns the style it is given, and the style its base.
    QApplication::setStyle(new ContrastStyle(QApplication::style()->name()));
    app.installEventFilter(new PaletteWatcher(&app));
}
