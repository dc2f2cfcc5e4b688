// The rows of the results list as a flat model: each row is a text and, for a device, the
// URL of its page.
#pragma once

#include <QAbstractListModel>
#include <QUrl>
#include <vector>

class ResultsModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The URL a device row opens; empty for a message row.
    static constexpr int UrlRole = Qt::UserRole + 1;
    // True for a device row, false for a message row.
    static constexpr int DeviceRole = Qt::UserRole + 2;

    explicit ResultsModel(QObject* parent = nullptr);

    void appendDevice(const QString& text, const QUrl& url);
    void appendMessage(const QString& text);
    void clear();

    bool isDevice(int row) const;
    QString text(int row) const;
    QUrl url(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        QString text;
        QUrl url;
        bool device;
    };

    void append(Row row);

    std::vector<Row> rows;
};
