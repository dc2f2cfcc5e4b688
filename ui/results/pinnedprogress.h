// A running sweep's progress as a real progress bar that stays in sight: in the strip the list
// keeps above its rows, whatever its scroll, over no row's text.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QProgressBar>

class ResultsView;

// Watches the list's model for the row with a progress value (ResultsModel::ProgressRole).
// While there is one, a progress bar from 0 to kHostsPerSweep, named "Scan progress", stands
// over the list, a sibling of the list so that assistive technology finds it as a progress
// bar of its own; when the row loses its progress the bar is deleted, gone from the screen
// and from the accessibility tree.
class PinnedProgress : public QObject {
    Q_OBJECT

public:
    explicit PinnedProgress(ResultsView* list);
    ~PinnedProgress() override;

    // The bar while a sweep runs, else null.
    QProgressBar* bar() const { return shown; }

    static constexpr int kBarHeight = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchModel();
    void rowChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                    const QList<int>& roles);
    void update();
    void place();

    static constexpr int kSideMargin = 6;

    ResultsView* list;
    QPersistentModelIndex progressRow;
    QPointer<QProgressBar> shown;
    QMetaObject::Connection changed;
    QMetaObject::Connection reset;
};
