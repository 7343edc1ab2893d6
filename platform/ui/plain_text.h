#pragma once

#include <QString>

namespace horavane {

// Text from outside (a reply, a stored setting, a path, an error text) is
// never read as markup. Labels and message boxes are told so with
// Qt::PlainText; these are for the places that have no such switch.

// A widget's tool tip: Qt shows a tip as rich text whenever it looks like
// markup. Such a text comes back escaped, so it reads exactly as given;
// any other is returned as it is.
QString PlainToolTip(const QString& text);

// The notification area's tip and messages, which the desktop's host may
// read as markup or not: the characters markup is made of ('<', '>', '&')
// become look-alikes that no host reads as markup.
QString WithoutMarkup(const QString& text);

} // namespace horavane
