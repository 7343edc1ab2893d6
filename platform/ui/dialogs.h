#pragma once

#include <QString>

class QWidget;

namespace horavane {

// The program's message boxes and its one input dialog. The window talks to
// this interface only, so tests answer the dialogs without a modal loop.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The window the boxes stand over; none while it is not there.
    virtual void setParent(QWidget* parent) { (void)parent; }
    // The program's own checks: title "Error", error icon, one OK button.
    virtual void errorBox(const QString& text) = 0;
    // The plain message box: the application title, one OK button.
    virtual void messageBox(const QString& text) = 0;
    // The standard error box for an error no handler caught: the
    // application title as caption, an error icon, the message.
    virtual void exceptionBox(const QString& title, const QString& text) = 0;
    // The single-line input dialog. Returns false on Cancel or close; on OK
    // `value` holds the text typed (at most maxLength characters).
    virtual bool inputQuery(const QString& caption, const QString& prompt, QString& value,
                            int maxLength) = 0;
};

// The real dialogs, modal over `parent`.
class QtDialogs : public Dialogs {
public:
    void setParent(QWidget* parent) override { m_parent = parent; }
    void errorBox(const QString& text) override;
    void messageBox(const QString& text) override;
    void exceptionBox(const QString& title, const QString& text) override;
    bool inputQuery(const QString& caption, const QString& prompt, QString& value,
                    int maxLength) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace horavane
