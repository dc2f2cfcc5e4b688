// The rows of the results list as a flat model of records: a device found, or a message.
// The records are kept as they came; data() makes each role's text from them.
#pragma once

#include "main/scanresult.h"

#include <QAbstractListModel>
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
        // How far a running sweep has come, from 0 to 1, on the row that says it is
        // scanning; no value on every other row.
        ProgressRole,
    };

    // Addresses one sweep probes: .1 to .254.
    static constexpr int kAddressesPerSweep = 254;

    explicit ResultsModel(QObject* parent = nullptr);

    void append(ScanResult record);
    void clear();
    // Shows on row how many of its sweep's addresses have been probed; a negative count
    // takes the progress off the row.
    void setProgress(int row, int addressesProbed);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<ScanResult> rows;
    int progressRow = -1;
    int probed = 0;
};
