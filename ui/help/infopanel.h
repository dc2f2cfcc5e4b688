// An information dialog drawn inside the window: a shade over the content with a panel
// holding a bold title, a centred message and one OK button, which alone closes it.
#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

class InfoPanel : public QWidget {
    Q_OBJECT

public:
    // Shows a new panel over host (the window's content); it deletes itself when closed.
    static InfoPanel* show(QWidget* host, const QString& title, const QString& message);

    // Makes host, the widget panels are shown over, modal to assistive technology as well:
    // while a panel is open its only children there are the panels. Call before anything
    // asks for host's accessible interface.
    static void makeHost(QWidget* host);
    // The panels shown over host, bottom first, leaving out any that is closing.
    static QList<InfoPanel*> panelsOver(QWidget* host);

    QString title() const;
    QString message() const;
    QPushButton* okButton() const { return ok; }
    QFrame* panel() const { return frame; }

    // Width of the panel for a message in a window of the given width: the longest line,
    // capped at 600 and at nine tenths of the window.
    int panelWidthFor(int windowWidth) const;

    static constexpr int kMaxWidth = 600;
    static constexpr double kMaxWindowShare = 0.9;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    InfoPanel(QWidget* host, const QString& title, const QString& message);
    void place();
    // Tells assistive technology that what is behind the panels is hidden, or shows again.
    static void announceBehind(QWidget* host, bool hidden);
    void keepFocusInFront(QWidget* now);
    // Scrolls the message for a scrolling key (arrows up and down, pages, Home, End);
    // false for any other key.
    bool scrollMessage(const QKeyEvent* event);

    QFrame* frame;
    QLabel* titleLabel;
    QLabel* messageLabel;
    QScrollArea* messageScroll;
    QPushButton* ok;
    // What had the keyboard focus before the first of the stacked panels opened.
    QPointer<QWidget> focusBefore;
    bool closing = false;
};
