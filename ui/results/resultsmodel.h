// The rows of the results list as a flat model of records: a device found, or a message.
// The records are kept as they came; data() makes each role's text from them.
#pragma once

#include "main/scanresult.h"

#include <QAbstractListModel>
#include <QUrl>
#include <string>
#include <unordered_set>
#include <vector>

class ResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The URL a device row opens; empty for a message row.
    static constexpr int UrlRole = Qt::UserRole + 1;
    // True for a device row, false for a message row.
    static constexpr int DeviceRole = Qt::UserRole + 2;

    explicit ResultsModel(QObject* parent = nullptr);

    void append(ScanResult record);
    void clear();

    // A device row is one whose record has an address; everything else is a message.
    bool isDevice(int row) const;
    // The row's text as shown: "[+] address - model" for a device, the message otherwise.
    QString text(int row) const;
    QUrl url(int row) const;
    // The device's address, empty for a message row.
    QString address(int row) const;
    // Distinct devices listed: with sweeps side by side one device may have several rows.
    int deviceCount() const { return static_cast<int>(addresses.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    const ScanResult* record(int row) const;

    std::vector<ScanResult> rows;
    std::unordered_set<std::string> addresses;
};
