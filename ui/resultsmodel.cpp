// Appends and clears rows with the model signals a view and assistive technology follow.
#include "resultsmodel.h"

// Keeps the result rows in a vector and serves them to views by role. Both public append calls
// build a row and pass it to one private append, so a single place announces insertions. The row
// accessors check their range and fall back to false or an empty value.
ResultsModel::ResultsModel(QObject* parent) : QAbstractListModel(parent) {
    setObjectName(QStringLiteral("resultsBox"));
}

void ResultsModel::appendDevice(const QString& text, const QUrl& url) {
    append({text, url, true});
}

void ResultsModel::appendMessage(const QString& text) {
    append({text, {}, false});
}

void ResultsModel::append(Row row) {
    // The new row goes last: with 3 rows, at is 3, and it is both first and last of the inserted
    // range.
    const int at = static_cast<int>(rows.size());
    beginInsertRows({}, at, at);
    rows.push_back(std::move(row));
    endInsertRows();
}

void ResultsModel::clear() {
    // Clearing an empty model emits no reset, which would make views drop their state for nothing.
    if (rows.empty()) {
        return;
    }
    beginResetModel();
    rows.clear();
    rows.shrink_to_fit();
    endResetModel();
}

bool ResultsModel::isDevice(int row) const {
    // The range is checked before the cast, since -1 would become a huge index.
    return row >= 0 && row < rowCount() && rows[static_cast<std::size_t>(row)].device;
}

QString ResultsModel::text(int row) const {
    return row >= 0 && row < rowCount() ? rows[static_cast<std::size_t>(row)].text : QString();
}

QUrl ResultsModel::url(int row) const {
    return row >= 0 && row < rowCount() ? rows[static_cast<std::size_t>(row)].url : QUrl();
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Row& row = rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.text;
    case Qt::AccessibleDescriptionRole:
        // A message row yields an invalid variant, meaning no description.
        return row.device ? tr("Link to %1").arg(row.url.toString()) : QVariant();
    case DeviceRole:
        return row.device;
    case UrlRole:
        return row.url;
    default:
        return {};
    }
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Device rows are selectable so that assistive technology can act on them; the list
    // turns such a selection into opening the link (see ResultsList).
    return isDevice(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}
