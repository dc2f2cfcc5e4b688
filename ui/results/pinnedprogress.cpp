// Keeps the progress bar's value and place in step with the list and its model.
#include "pinnedprogress.h"

#include "main/scanresult.h"
#include "ui/common/contrast.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"

#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyle>

namespace {

constexpr int kSideMargin = 6;

// A progress bar drawn in the palette's colours: a track outlined in the mid shade raised to
// stand out from the list, holding the list's own background, and the part done filled in
// Highlight from the leading edge. The fill meets only the list's background, above, below
// and where it ends, so the part done stands 3:1 from all it touches, in dark palettes too,
// where no track colour could stand 3:1 from both the list and the fill. Assistive
// technology sees a progress bar with its value. (The style's own drawing may hand large
// spans to a pool of painting threads, which the window cannot start when the open-file
// limit leaves nothing free.)
class FlatProgressBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), progressTrackColour(palette()));
        painter.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Window));
        const int span = maximum() - minimum();
        const int done = span > 0 ? width() * (value() - minimum()) / span : 0;
        painter.fillRect(QStyle::alignedRect(layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter,
                                             QSize(done, height()), rect()),
                         palette().color(QPalette::Highlight));
    }
};

} // namespace

PinnedProgress::PinnedProgress(ResultsView* list) : QObject(list), list(list) {
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PinnedProgress::place);
    watchModel();
}

PinnedProgress::~PinnedProgress() {
    delete shown; // a child of the list's parent, which may outlive the list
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
        delete shown;
        return;
    }
    if (!shown) {
        // A sibling of the list, not a child: the list's accessible children are its rows.
        QWidget* host = list->parentWidget() != nullptr ? list->parentWidget() : list;
        shown = new FlatProgressBar(host);
        shown->setObjectName(QStringLiteral("scanProgress"));
        shown->setAccessibleName(tr("Scan progress"));
        shown->setRange(0, kHostsPerSweep);
        shown->setTextVisible(false);
        shown->setFocusPolicy(Qt::NoFocus);
        shown->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const int probed = progressRow.data(ResultsModel::ProgressRole).toInt();
    shown->setValue(probed);
    place();
}

// Under the "Scanning..." row's text while that row is in view, in the gap before the next
// row; at the top edge of the list once it has scrolled out.
void PinnedProgress::place() {
    if (!shown) {
        return;
    }
    const QWidget* viewport = list->viewport();
    const QRect row = list->visualRect(progressRow);
    const int top = row.isValid() && row.bottom() - 1 >= 0 ? row.bottom() - 1 : 0;
    QRect where(kSideMargin, top, viewport->width() - 2 * kSideMargin, kBarHeight);
    where = where.intersected(viewport->rect());
    const QWidget* host = shown->parentWidget();
    where.moveTopLeft(viewport->mapTo(host, where.topLeft()));
    shown->setGeometry(where);
    shown->setVisible(list->isVisible() && !where.isEmpty());
    shown->raise();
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
        if (watched == list) {
            delete shown;
            update();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
