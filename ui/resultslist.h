// The results list: rows in a vertical box inside a vertically scrolling area.
#pragma once

#include <QScrollArea>

class QVBoxLayout;

class ResultsList : public QScrollArea {
    Q_OBJECT

public:
    explicit ResultsList(QWidget* parent = nullptr);

    // The box the rows live in.
    QWidget* resultsBox() const { return box; }

    void clearRows();
    // Appends a row and brings it into view once the layout has placed it.
    void appendRow(QWidget* row);
    int rowCount() const;
    QWidget* row(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QWidget* box;
    QVBoxLayout* rows;
    bool followEnd = false;
};
