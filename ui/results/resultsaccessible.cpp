// A whole accessible implementation of the results list on Qt's public interfaces: the
// list's children are its rows (child i is row i, as the view numbers them in its focus
// events), each row an interface of its own, registered for its id and deleted when the
// rows are cleared or the list goes.
#include "resultsaccessible.h"

#include "ui/common/accessiblefactory.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <unordered_map>

namespace {

// One row: a link for a device, static text for a message. What it says comes from the
// model's roles, as the view's own painting does.
class RowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowAccessible(ResultsView* list, int row) : list(list), row(row) {}

    bool isValid() const override {
        return list && list->model() != nullptr && row < list->model()->rowCount();
    }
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
            // How far a running sweep has come, on the row that says it is scanning.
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
        s.focused = list->hasFocus() && list->currentIndex().row() == row;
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

private:
    QModelIndex index() const { return list->model()->index(row, 0); }
    bool device() const { return isValid() && index().data(ResultsModel::DeviceRole).toBool(); }

    QPointer<ResultsView> list;
    const int row;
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
        auto* row = new RowAccessible(list(), index);
        rowIds.emplace(index, QAccessible::registerAccessibleInterface(row));
        return row;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [row, id] : rowIds) {
            if (QAccessible::accessibleInterface(id) == child) {
                return row;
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
