/*
 * Escapes a tool tip only when Qt would take it for rich text, and swaps markup characters for
 * look-alikes for the notification area.
 */
#include "platform/ui/plain_text.h"

#include <QTextDocument>

namespace horavane {

QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    // Pre keeps the text's spaces and line breaks as given.
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString WithoutMarkup(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1Char('<'), QChar(0x2039)); // single left-pointing angle quotation mark
    shown.replace(QLatin1Char('>'), QChar(0x203A));
    shown.replace(QLatin1Char('&'), QChar(0xFF06)); // fullwidth ampersand
    return shown;
}

} // namespace horavane
