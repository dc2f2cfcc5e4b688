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
// bar of its own; when the row loses its progress the bar is hidden. It is one bar for the
// window's life, made at the first scan and reset for each: a screen reader then treats it
// as the bar that is there all along (Orca says a bar's value at most once in its interval),
// where a bar made anew for each press had its value said on every press.
class PinnedProgress : public QObject {
    Q_OBJECT

public:
    explicit PinnedProgress(ResultsView* list);
    ~PinnedProgress() override;

    // The window's one progress bar, null until the first scan; shown while a sweep runs.
    QProgressBar* bar() const { return progressBar; }

    static constexpr int kBarHeight = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchModel();
    void rowChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                    const QList<int>& roles);
    void update();
    void place();
    QWidget* host() const;

    static constexpr int kSideMargin = 6;

    ResultsView* list;
    QPersistentModelIndex progressRow;
    QPointer<QProgressBar> progressBar;
    QMetaObject::Connection changed;
    QMetaObject::Connection reset;
};
