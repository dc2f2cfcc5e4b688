// The prefix entry: judges its text on every edit and shows the verdict as a mark.
#pragma once

#include "ui/window/offeredprefixes.h"

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <optional>

class QAbstractItemView;
class QAction;
class QCompleter;
class QMouseEvent;
class QStandardItemModel;

class SubnetEntry : public QLineEdit {
    Q_OBJECT

public:
    using Validator = std::function<std::optional<QString>(const QString&)>;
    // Lists the networks to offer, as they are at the moment it is called.
    using OfferSource = std::function<QList<OfferedPrefix>()>;

    explicit SubnetEntry(QWidget* parent = nullptr);
    // Holds text from the start: laid out once, where a setText after would lay it out again.
    explicit SubnetEntry(const QString& text, QWidget* parent = nullptr);
    ~SubnetEntry() override;
    SubnetEntry(const SubnetEntry&) = delete;
    SubnetEntry& operator=(const SubnetEntry&) = delete;

    // Attaches the validator and judges the current text at once.
    void attachValidator(Validator validator);

    // Judges the current text and refreshes the mark and border: true when it is valid.
    bool validate();
    // Why the text was refused when last judged; empty while it is valid.
    QString validationError() const { return error; }

    bool hasValidText() const { return valid; }

    // Offers networks as completions: a list under the entry, opened by Down (or Alt+Down)
    // and never by typing, each prefix shown with the interfaces it is on. The list is read
    // from the source each time it opens; by default the source is the machine's own
    // interfaces.
    void setOfferSource(OfferSource source);
    // The list opens below widget too (the Scan button), so that it never covers it.
    void setOffersBelow(QWidget* widget);
    // The drop-down arrow at the entry's end that opens the list for a pointer, a button
    // to assistive technology; never a stop of the keyboard's, since Down opens the list.
    QToolButton* offersButton() const { return dropDownButton; }
    QAction* offersAction() const { return dropDown; }
    // Reads the source again now, as opening the list does.
    void refreshOffers();
    // Offers prefix too, marked as scanned in this run (nothing is kept between runs).
    void markScanned(const QString& prefix);
    // The completer and its list, made here if the list has not opened yet: they are made at
    // the first opening, not with the entry, since the window's first paint needs neither.
    QCompleter* prefixCompleter();
    // The list of offers while it shows; null while it is hidden or not made yet.
    QAbstractItemView* shownOffers() const;
    // An offer of the open list is highlighted, and with it the screen reader's focus: the
    // entry, though it keeps the keyboard, is not told focused meanwhile, so that the offer
    // it shows does not draw the screen reader back to it on every move.
    bool offerHasFocus() const { return onOffer; }

signals:
    // A short text for screen readers to speak: the offers' count when the user opens the
    // list, and "List closed" when it closes unchosen with no offer highlighted. When it
    // closes from an offer, the entry takes the screen reader's focus back and is read with
    // its text.
    void announce(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeOffers();
    bool offersShown() const { return shownOffers() != nullptr; }
    void openOffers();
    void offersAsked();
    void typedWhileOpen(const QString& now);
    QRect listArea() const;
    void placeList();
    void drawArrow();
    void showInEntry(const QString& prefix);
    void showPendingOffer();
    void passOn(const QMouseEvent& press);
    void popupShown();
    void popupHidden();
    void offerChosen(const QString& prefix);
    QString countText() const;
    void describeCount();
    void sayCount();

    Validator validator;
    QString error;
    QAction* mark;
    QToolButton* markButton = nullptr;
    QAction* dropDown;
    QToolButton* dropDownButton = nullptr;
    QColor markColour; // the colour the mark was last drawn in
    bool valid = true;
    OfferSource offerSource;
    QStringList scanned;                   // prefixes scanned in this run, oldest first
    QStandardItemModel* offered = nullptr; // both made with the list (makeOffers)
    QCompleter* completions = nullptr;
    // What the user had typed when the list opened, given back when it closes unchosen.
    QString typed;
    bool chosen = false;
    QPointer<QWidget> offersBelow;
    bool focusPassedOn = false; // the press that closed the list went to a focusable control
    bool onOffer = false;       // an offer has been highlighted since the list opened
    QString pendingOffer;       // highlighted, shown in the entry once the list has told it
};
