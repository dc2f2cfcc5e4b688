// A whole accessible implementation of the results list on Qt's public interfaces: the
// list's children are its rows (child i is row i, as the view numbers them in its focus
// events), each row an interface of its own that holds its row's persistent index,
// registered for its id and deleted when the rows are cleared or the list goes. It watches
// the model, as Qt's own item views' implementations do, and tells the bridge of new rows.
#include "resultsaccessible.h"

#include "ui/common/accessiblefactory.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"

#include <QAccessibleWidget>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>
#include <unordered_map>

namespace {

// One row: a link for a device, static text for a message. What it says comes from the
// model's roles, as the view's own painting does.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(ResultsView* list, const QModelIndex& index) : list(list), row(index) {}

    bool isValid() const override { return list && row.isValid() && row.model() == list->model(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list ? list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return list ? QAccessible::queryAccessibleInterface(list) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::Role role() const override {
        return device() ? QAccessible::Link : QAccessible::StaticText;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return index().data(Qt::AccessibleTextRole).toString();
        case QAccessible::Value:
            return index().data(ResultsModel::UrlRole).toUrl().toString();
        case QAccessible::Description:
            // The earlier scan a row came from; the newest scan's rows have none.
            return index().data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect area = list->visualRect(index());
        return QRect(list->viewport()->mapToGlobal(area.topLeft()), area.size());
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const QRect area = list->visualRect(index());
        s.invisible = !list->isVisible();
        s.offscreen = !list->viewport()->rect().intersects(area);
        s.focusable = true;
        s.focused = list->hasFocus() && list->currentIndex() == row;
        s.readOnly = true;
        s.linked = device();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface && device()
                   ? static_cast<QAccessibleActionInterface*>(this)
                   : nullptr;
    }

    QStringList actionNames() const override {
        return device() ? QStringList{pressAction()} : QStringList{};
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == pressAction() ? ResultsView::tr("Opens the device's page in the browser")
                                     : QString();
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) {
            list->activate(index());
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        return name == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
    }

    int rowNumber() const { return row.row(); }

private:
    QModelIndex index() const { return row; }
    bool device() const { return isValid() && index().data(ResultsModel::DeviceRole).toBool(); }

    QPointer<ResultsView> list;
    const QPersistentModelIndex row;
};

// New rows are told to the bridge at most once per interval, by the newest of them: the
// bridge turns each creation into a children-changed event that a screen reader examines
// one by one, and one event for the newest row says that the list has grown (the list
// answers for every row whenever it is asked). A row after a quiet while is told at once.
class RowsCreatedPace : public QObject {
public:
    // Watches the list's model as set now; a child of the list.
    explicit RowsCreatedPace(ResultsView* list) : QObject(list), list(list) {
        pace.setInterval(kRowsCreatedIntervalMs);
        QObject::connect(&pace, &QTimer::timeout, this, [this] { tell(); });
        if (QAbstractItemModel* model = list->model()) {
            QObject::connect(model, &QAbstractItemModel::rowsInserted, this,
                             [this] { rowsInserted(); });
            QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                             [this] { forget(); });
        }
    }

    void rowsInserted() {
        if (!QAccessible::isActive()) {
            return;
        }
        untold = true;
        if (!pace.isActive()) {
            tell();
            pace.start();
        }
    }
    // The rows not yet told are gone.
    void forget() { untold = false; }

private:
    void tell() {
        if (!untold) {
            pace.stop();
            return;
        }
        untold = false;
        const int rows = list->model() != nullptr ? list->model()->rowCount() : 0;
        if (rows > 0 && QAccessible::isActive()) {
            QAccessibleEvent created(list, QAccessible::ObjectCreated);
            created.setChild(rows - 1);
            QAccessible::updateAccessibility(&created);
        }
    }

    ResultsView* list;
    QTimer pace;
    bool untold = false;
};

class ResultsListAccessible : public QAccessibleWidget {
public:
    // The rows' interfaces go as soon as the rows are cleared, before anyone can ask for one.
    explicit ResultsListAccessible(ResultsView* list) : QAccessibleWidget(list, QAccessible::List) {
        watchModel();
    }
    ~ResultsListAccessible() override {
        QObject::disconnect(cleared);
        forgetRows();
    }

    int childCount() const override {
        watchModel();
        return list()->model() != nullptr ? list()->model()->rowCount() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        const auto found = rowIds.find(index);
        if (found != rowIds.end()) {
            return QAccessible::accessibleInterface(found->second);
        }
        auto* row = new RowAccessible(list(), list()->model()->index(index, 0));
        rowIds.emplace(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [row, id] : rowIds) {
            if (QAccessible::accessibleInterface(id) == child) {
                return static_cast<const RowAccessible*>(child)->rowNumber();
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const int row = list()->indexAt(local).row();
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return list()->hasFocus() ? child(list()->currentIndex().row()) : nullptr;
    }

    void forgetRows() const {
        for (const auto& [row, id] : rowIds) {
            QAccessible::deleteAccessibleInterface(id);
        }
        rowIds.clear();
    }

private:
    ResultsView* list() const { return static_cast<ResultsView*>(widget()); }

    // Follows the view's model, which may be set after this interface was made.
    void watchModel() const {
        QAbstractItemModel* model = list()->model();
        if (model == watched) {
            return;
        }
        QObject::disconnect(cleared);
        forgetRows();
        watched = model;
        if (model != nullptr) {
            cleared = QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, list(),
                                       [this] { forgetRows(); });
        }
    }

    mutable std::unordered_map<int, QAccessible::Id> rowIds;
    mutable QPointer<QAbstractItemModel> watched;
    mutable QMetaObject::Connection cleared;
};

QAccessibleInterface* resultsListFactory(const QString&, QObject* object) {
    if (auto* list = qobject_cast<ResultsView*>(object)) {
        return new ResultsListAccessible(list);
    }
    return nullptr;
}

} // namespace

void installResultsAccessibility() {
    installAccessibleFactoryOnce<resultsListFactory>();
}

void tellNewRowsOf(ResultsView* list) {
    new RowsCreatedPace(list);
}
