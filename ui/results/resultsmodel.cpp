// Appends and clears rows with the model signals a view and assistive technology follow.
#include "resultsmodel.h"

#include "discovery/scanner.h"

ResultsModel::ResultsModel(QObject* parent) : QAbstractListModel(parent) {
    setObjectName(QStringLiteral("resultsBox"));
}

void ResultsModel::append(ScanResult record) {
    const int at = static_cast<int>(rows.size());
    beginInsertRows({}, at, at);
    if (!record.IP.empty()) {
        addresses.insert(record.IP);
    }
    rows.push_back(std::move(record));
    endInsertRows();
}

void ResultsModel::clear() {
    if (rows.empty()) {
        return;
    }
    beginResetModel();
    rows.clear();
    rows.shrink_to_fit();
    addresses.clear();
    endResetModel();
}

const ScanResult* ResultsModel::record(int row) const {
    return row >= 0 && row < rowCount() ? &rows[static_cast<std::size_t>(row)] : nullptr;
}

bool ResultsModel::isDevice(int row) const {
    const ScanResult* r = record(row);
    return r != nullptr && !r->IP.empty();
}

QString ResultsModel::address(int row) const {
    const ScanResult* r = record(row);
    return r != nullptr ? QString::fromStdString(r->IP) : QString();
}

QString ResultsModel::text(int row) const {
    const ScanResult* r = record(row);
    if (r == nullptr) {
        return {};
    }
    if (!r->IP.empty()) {
        return tr("[+] %1 - %2")
            .arg(QString::fromStdString(r->IP), QString::fromStdString(r->Name));
    }
    if (discovery::isCompletion(*r)) {
        return tr("Scan complete.");
    }
    return QString::fromStdString(r->Msg);
}

QUrl ResultsModel::url(int row) const {
    if (!isDevice(row)) {
        return {};
    }
    // For a text of digits and dots this always parses; were it ever to fail, the row
    // would have no target and opening it would do nothing.
    return QUrl(QStringLiteral("http://") + address(row), QUrl::StrictMode);
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(row);
    case Qt::AccessibleDescriptionRole:
        return isDevice(row) ? tr("Link to %1").arg(url(row).toString()) : QVariant();
    case DeviceRole:
        return isDevice(row);
    case UrlRole:
        return url(row);
    default:
        return {};
    }
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
