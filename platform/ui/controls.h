#pragma once

#include <QLabel>
#include <QStatusBar>

// A picture that reports a click, with the hand cursor of a link.
class TClickImage : public QLabel {
    Q_OBJECT

public:
    explicit TClickImage(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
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
