#pragma once

class QWidget;

namespace horavane {

// Leaves a widget out of what screen readers read: a picture that is never
// shown, a frame that only decorates. Qt lists every child widget of a
// plain container, hidden ones included; a container's listing here skips
// the widgets left out. The widget must be a child of a plain QWidget.
void HideFromScreenReaders(QWidget* widget);

} // namespace horavane
