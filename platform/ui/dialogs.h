#pragma once

#include "platform/wait_end.h"

#include <QString>

class QWidget;

namespace horavane {

// The program's message boxes and its one input dialog. The window talks to
// this interface only, so tests script the answers.
//
// Each call is a modal wait: the event loop runs while the dialog is open,
// and every handler of the program with it. A box is Done when the user
// closed it and Abandoned when its loop was ended from outside (the program
// is shutting down) with the dialog still open.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The window the boxes stand over; none while it is not there.
    virtual void setParent(QWidget* parent) { (void)parent; }
    // While the program ends because the session ends (a signal), nothing
    // may wait for a click that will never come: every box is then one line
    // of the log in the program's one-line form, and Done at once; an input
    // dialog is Abandoned. Stays on to the program's end.
    void setUnattended() { m_unattended = true; }
    bool unattended() const { return m_unattended; }
    // The program's own checks: title "Error", error icon, one OK button.
    virtual WaitEnd errorBox(const QString& text) = 0;
    // The plain message box: the application title, one OK button.
    virtual WaitEnd messageBox(const QString& text) = 0;
    // The standard error box for an error no handler caught: the
    // application title as caption, an error icon, the message.
    virtual WaitEnd exceptionBox(const QString& title, const QString& text) = 0;
    // A question before something that is not easily undone: the
    // application title, a warning icon, a button captioned `goAhead` and
    // Cancel. Cancel is the default button, so Return pressed by habit
    // changes nothing. Done when the user chose `goAhead`; Refused on
    // Cancel, Escape or closing the box.
    virtual WaitEnd question(const QString& text, const QString& goAhead) = 0;
    // The single-line input dialog. Done on OK, with `value` holding the
    // text typed (at most maxLength characters); Refused on Cancel or close.
    virtual WaitEnd inputQuery(const QString& caption, const QString& prompt, QString& value,
                               int maxLength) = 0;

private:
    bool m_unattended = false;
};

// The real dialogs, modal over `parent`.
class QtDialogs : public Dialogs {
public:
    void setParent(QWidget* parent) override { m_parent = parent; }
    WaitEnd errorBox(const QString& text) override;
    WaitEnd messageBox(const QString& text) override;
    WaitEnd exceptionBox(const QString& title, const QString& text) override;
    WaitEnd question(const QString& text, const QString& goAhead) override;
    WaitEnd inputQuery(const QString& caption, const QString& prompt, QString& value,
                       int maxLength) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace horavane
