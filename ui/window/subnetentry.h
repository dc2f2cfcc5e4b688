// The prefix entry: judges its text on every edit and shows the verdict as a mark.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <functional>
#include <optional>

class QAction;
class QCompleter;
class QStandardItemModel;
class QToolButton;

class SubnetEntry : public QLineEdit {
    Q_OBJECT

public:
    using Validator = std::function<std::optional<QString>(const QString&)>;

    explicit SubnetEntry(QWidget* parent = nullptr);

    // Attaches the validator and judges the current text at once.
    void attachValidator(Validator validator);

    // Judges the current text, refreshes the mark and border, and returns the error if any.
    std::optional<QString> validate();

    bool hasValidText() const { return valid; }

    // Offers the machine's own networks as completions: a list under the entry, opened by
    // typing or by the Down key, each prefix shown with the interface it is on.
    struct OfferedPrefix {
        QString prefix;
        QString interface;
    };
    void offerPrefixes(const QList<OfferedPrefix>& prefixes);
    // Offers prefix too, marked as scanned in this run (nothing is kept between runs).
    void markScanned(const QString& prefix);
    QCompleter* prefixCompleter() const { return completions; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Validator validator;
    QAction* mark;
    QToolButton* markButton = nullptr;
    QColor markColour; // the colour the mark was last drawn in
    bool valid = true;
    QStandardItemModel* offered;
    QCompleter* completions;
};
