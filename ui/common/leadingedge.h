// Keeps a label's text on the leading edge of the layout, whatever the text's own direction.
#pragma once

#include <QEvent>
#include <QLabel>
#include <QObject>

// A label aligns plain text by the direction of the text itself, so a Latin text stays on
// the left in a right-to-left window. This pins it to the side the layout reads from, and
// follows the layout when its direction changes.
class LeadingEdge : public QObject {
public:
    // Aligns label to the leading edge, with vertical for the other axis.
    static void apply(QLabel* label, Qt::Alignment vertical) {
        // Found by name: the class has no meta-object of its own for findChild to match.
        auto* keeper = dynamic_cast<LeadingEdge*>(
            label->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
        if (keeper == nullptr) {
            keeper = new LeadingEdge(label);
            keeper->setObjectName(kName);
            label->installEventFilter(keeper);
        }
        keeper->vertical = vertical;
        keeper->align(label);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) {
            align(static_cast<QLabel*>(watched));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr QLatin1StringView kName{"leadingEdge"};

    explicit LeadingEdge(QLabel* label) : QObject(label) {}

    void align(QLabel* label) const {
        const Qt::Alignment side =
            label->layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
        label->setAlignment(Qt::AlignAbsolute | side | vertical);
    }

    Qt::Alignment vertical = Qt::AlignVCenter;
};
