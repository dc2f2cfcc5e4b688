// The rows of the results list as a flat model of records: a device found, or a message.
// The records are kept as they came; data() makes each role's text from them. A row an
// earlier press's sweep still sent says so in its tooltip and accessible description, and an
// earlier sweep's completion row in its accessible name too.
#pragma once

#include "main/scanresult.h"

#include <QAbstractListModel>
#include <cstdint>
#include <unordered_map>
#include <vector>

class ResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // The URL a device row opens; empty for a message row.
        UrlRole = Qt::UserRole + 1,
        // True for a device row, false for a message row.
        DeviceRole,
        // The device's address ("192.168.1.23"); empty for a message row.
        AddressRole,
        // How many of its sweep's addresses a running sweep has probed (0 to
        // kHostsPerSweep), on the row that says it is scanning; no value on every other row.
        ProgressRole,
        // True for a row that a sweep of an earlier press sent after a newer press.
        EarlierScanRole,
    };

    explicit ResultsModel(QObject* parent = nullptr);

    void append(ScanResult record);
    // Whether a message row with this text and of no sweep is listed.
    bool hasMessageRow(const std::string& message) const;
    void clear();
    // A press that started sweep on prefix: every row goes, and rows of other sweeps that
    // still come are marked as the earlier scans they are.
    void startScan(std::uint64_t sweep, const QString& prefix);
    // Shows on row how many of its sweep's addresses have been probed; a negative count
    // takes the progress off the row.
    void setProgress(int row, int addressesProbed);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Names the scan a row of an earlier sweep came from.
    QString earlierScanText(const ScanResult& record) const;
    // The accessible name of an earlier sweep's completion row, whose text stays
    // "Scan complete.": "Earlier scan of 192.168.1.0/24 complete.".
    QString earlierCompletionText(const ScanResult& record) const;

    std::vector<ScanResult> rows;
    int progressRow = -1;
    int probed = 0;
    std::uint64_t newestSweep = kNoSweep;
    // The prefix each press's sweep scanned: few, one per press.
    std::unordered_map<std::uint64_t, QString> sweptPrefixes;
};
