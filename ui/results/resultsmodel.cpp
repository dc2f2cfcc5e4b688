// Appends and clears rows with the model signals a view and assistive technology follow.
#include "resultsmodel.h"

#include <QUrl>
#include <algorithm>
#include <utility>

namespace {

QString rowText(const ScanResult& record) {
    switch (kindOf(record)) {
    case RecordKind::Device:
        // Both values go into one arg() call, which fills the two places in a single pass, so a
        // device name that itself contains "%1" is shown as it stands.
        return ResultsModel::tr("[+] %1 - %2")
            .arg(QString::fromStdString(record.IP), QString::fromStdString(record.Name));
    case RecordKind::Completion:
        return ResultsModel::tr("Scan complete.");
    case RecordKind::Message:
        break;
    }
    return QString::fromStdString(record.Msg);
}

QUrl deviceUrl(const ScanResult& record) {
    if (kindOf(record) != RecordKind::Device) {
        return {};
    }
    // For a text of digits and dots this always parses; were it ever to fail, the row
    // would have no target and opening it would do nothing.
    return QUrl(QStringLiteral("http://") + QString::fromStdString(record.IP), QUrl::StrictMode);
}

} // namespace

ResultsModel::ResultsModel(QObject* parent) : QAbstractListModel(parent) {
    setObjectName(QStringLiteral("resultsModel"));
}

// The new row's number is the count before the push, and the push stands between the begin and end
// calls, so that attached views and persistent indexes stay in step with the vector.
void ResultsModel::append(ScanResult record) {
    const int at = rowCount();
    beginInsertRows({}, at, at);
    rows.push_back(std::move(record));
    endInsertRows();
}

bool ResultsModel::hasMessageRow(const std::string& message) const {
    return std::any_of(rows.begin(), rows.end(), [&message](const ScanResult& row) {
        return row.Sweep == kNoSweep && kindOf(row) == RecordKind::Message && row.Msg == message;
    });
}

// An empty model sends no reset. The prefixes in sweptPrefixes outlive the rows, because a late
// record of an old sweep still needs its prefix for its description.
void ResultsModel::clear() {
    if (rows.empty()) {
        return;
    }
    beginResetModel();
    rows.clear();
    rows.shrink_to_fit();
    // Dropped inside the reset, or the next list's row with the same number would show the old
    // progress.
    progressRow = -1;
    endResetModel();
}

void ResultsModel::startScan(std::uint64_t sweep, const QString& prefix) {
    // Clearing comes before the sweep changes, so no listed row turns into an earlier scan's
    // without a dataChanged signal.
    clear();
    newestSweep = sweep;
    if (sweep != kNoSweep) {
        sweptPrefixes[sweep] = prefix;
    }
}

QString ResultsModel::earlierScanText(const ScanResult& record) const {
    if (!fromEarlierSweep(record, newestSweep)) {
        return {};
    }
    const auto prefix = sweptPrefixes.find(record.Sweep);
    if (prefix == sweptPrefixes.end()) {
        return tr("from an earlier scan");
    }
    return tr("from the earlier scan of %1.0/24").arg(prefix->second);
}

QString ResultsModel::earlierCompletionText(const ScanResult& record) const {
    const auto prefix = sweptPrefixes.find(record.Sweep);
    if (prefix == sweptPrefixes.end()) {
        return tr("Earlier scan complete.");
    }
    return tr("Earlier scan of %1.0/24 complete.").arg(prefix->second);
}

void ResultsModel::setProgress(int row, int addressesProbed) {
    const int before = std::exchange(progressRow, addressesProbed < 0 ? -1 : row);
    probed = std::clamp(addressesProbed, 0, kHostsPerSweep);
    // Both the row that had the progress and the one that has it now are repainted. After
    // setProgress(0, -1) on a running row 0, before is 0 and progressRow is -1, so row 0 alone is
    // signalled and its ProgressRole is empty again.
    for (const int changed : {before, progressRow}) {
        if (changed >= 0 && changed < rowCount()) {
            emit dataChanged(index(changed), index(changed), {ProgressRole});
        }
    }
}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.model() != this || index.row() >= rowCount()) {
        return {};
    }
    const ScanResult& record = rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return rowText(record);
    case Qt::AccessibleTextRole:
        // Read by ear, an earlier scan's "Scan complete." must not sound like the newest's.
        if (kindOf(record) == RecordKind::Completion && fromEarlierSweep(record, newestSweep)) {
            return earlierCompletionText(record);
        }
        return rowText(record);
    case DeviceRole:
        return kindOf(record) == RecordKind::Device;
    case UrlRole:
        return deviceUrl(record);
    case AddressRole:
        return QString::fromStdString(record.IP);
    case ProgressRole:
        if (index.row() == progressRow) {
            return probed;
        }
        return {};
    case EarlierScanRole:
        return fromEarlierSweep(record, newestSweep);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        const QString earlier = earlierScanText(record);
        return earlier.isEmpty() ? QVariant() : QVariant(earlier);
    }
    default:
        return {};
    }
}

Qt::ItemFlags ResultsModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}
