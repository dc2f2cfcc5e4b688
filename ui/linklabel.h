// A result row that is a hyperlink: plain text in the link colour that opens its URL.
#pragma once

#include <QLabel>
#include <QUrl>

class LinkLabel : public QLabel {
    Q_OBJECT

public:
    LinkLabel(const QString& text, const QUrl& url, QWidget* parent = nullptr);

    QUrl url() const { return target; }

    // Hands the URL to the desktop's URL opener.
    void activate();

    // The part of the row the text covers; only clicks there activate the link.
    QRect textRect() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void applyLinkColour();

    QUrl target;
    bool hovered = false;
    bool pressedOnText = false;
};
