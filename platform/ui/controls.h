#pragma once

#include <QLabel>
#include <QStatusBar>

namespace horavane {

// A picture that reports a click, with the hand cursor of a link. It is a
// link for the keyboard too: Tab reaches it, Space or Return opens it, and
// a focus frame shows where the keyboard is.
class TClickImage : public QLabel {
    Q_OBJECT

public:
    explicit TClickImage(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

// A status bar with one line of text across its whole width; each writer
// replaces the whole line, and the text stays until the next write (menu
// hints never overwrite it).
class TStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit TStatusBar(QWidget* parent = nullptr);
    QString SimpleText() const;
    void setSimpleText(const QString& text);

private:
    QLabel* m_text;
};

} // namespace horavane
