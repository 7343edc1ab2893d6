// The toolkit's floor for the start-up benchmark: the smallest Qt Widgets
// program of the same build that shows a window (a main window with a menu
// bar, a label and a status bar), reports its first paint and ends.

#include "platform/ui/first_paint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

using namespace horavane;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.setCentralWidget(new QLabel(QStringLiteral("Horavane"), &window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(620, 398);
    new FirstPaintProbe(&window, [] { QApplication::quit(); });
    window.show();
    return QApplication::exec();
}
