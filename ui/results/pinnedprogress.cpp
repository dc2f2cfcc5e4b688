// Keeps the progress bar's value and place in step with the list and its model.
#include "pinnedprogress.h"

#include "main/scanresult.h"
#include "ui/common/owncolours.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"

#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>

namespace {

// A progress bar drawn in the window's own colours for it (OwnColours): a track outlined in
// the mid shade, holding the list's own background, and the part done filled in the
// selection colour from the leading edge. The fill meets only the list's background, above,
// below and where it ends, so the part done stands 3:1 from all it touches, in dark palettes
// too, where no track colour could stand 3:1 from both the list and the fill. Assistive
// technology sees a progress bar with its value.
class FlatProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), OwnColours::progressTrack(palette()));
        painter.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Window));
        const int span = maximum() - minimum();
        const int done = span > 0 ? width() * (value() - minimum()) / span : 0;
        painter.fillRect(QStyle::alignedRect(layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter,
                                             QSize(done, height()), rect()),
                         OwnColours::progressFill(palette()));
    }
};

} // namespace

PinnedProgress::PinnedProgress(ResultsView* list) : QObject(list), list(list) {
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    watchModel();
}

PinnedProgress::~PinnedProgress() {
    delete progressBar; // a child of the list's parent, which may outlive the list
}

// A sibling of the list, not a child: the list's accessible children are its rows.
QWidget* PinnedProgress::host() const {
    return list->parentWidget() != nullptr ? list->parentWidget() : list;
}

// Follows the list's model, which may be set after this was made.
void PinnedProgress::watchModel() {
    disconnect(changed);
    disconnect(reset);
    QAbstractItemModel* model = list->model();
    progressRow = QPersistentModelIndex();
    if (model != nullptr) {
        changed =
            connect(model, &QAbstractItemModel::dataChanged, this, &PinnedProgress::rowChanged);
        reset = connect(model, &QAbstractItemModel::modelReset, this, [this] {
            progressRow = QPersistentModelIndex();
            update();
        });
        for (int row = 0; row < model->rowCount() && !progressRow.isValid(); ++row) {
            if (model->index(row, 0).data(ResultsModel::ProgressRole).isValid()) {
                progressRow = model->index(row, 0);
            }
        }
    }
    update();
}

void PinnedProgress::rowChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                const QList<int>& roles) {
    if (!roles.isEmpty() && !roles.contains(ResultsModel::ProgressRole)) {
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex index = topLeft.sibling(row, 0);
        if (index.data(ResultsModel::ProgressRole).isValid()) {
            progressRow = index;
        } else if (index == progressRow) {
            progressRow = QPersistentModelIndex();
        }
    }
    update();
}

void PinnedProgress::update() {
    if (!progressRow.isValid()) {
        if (progressBar) {
            progressBar->hide();
        }
        return;
    }
    if (!progressBar) {
        progressBar = new FlatProgressBar(host());
        progressBar->setObjectName(QStringLiteral("scanProgress"));
        progressBar->setAccessibleName(tr("Scan progress"));
        progressBar->setRange(0, kHostsPerSweep);
        progressBar->setTextVisible(false);
        progressBar->setFocusPolicy(Qt::NoFocus);
        progressBar->setAttribute(Qt::WA_TransparentForMouseEvents);
        progressBar->hide();
    }
    // Set before it shows: a new scan's bar starts from its own value, not the last one's.
    progressBar->setValue(progressRow.data(ResultsModel::ProgressRole).toInt());
    place();
}

// In the strip above the rows, clear of the list's sides.
void PinnedProgress::place() {
    if (!progressBar || !progressRow.isValid()) {
        return;
    }
    const QRect strip = list->progressStrip();
    const int top = strip.top() + (strip.height() - kBarHeight) / 2;
    QRect where(strip.left() + kSideMargin, top, strip.width() - 2 * kSideMargin, kBarHeight);
    where.moveTopLeft(list->mapTo(progressBar->parentWidget(), where.topLeft()));
    progressBar->setGeometry(where);
    progressBar->setVisible(list->isVisible() && !where.isEmpty());
    progressBar->raise();
}

bool PinnedProgress::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        place();
        break;
    case QEvent::ParentChange:
        // The same bar moves with the list: it stays the window's one bar.
        if (watched == list && progressBar && progressBar->parentWidget() != host()) {
            progressBar->setParent(host());
            update();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
