// The toolkit's floor for the start-up benchmark: the smallest Qt Widgets
// program of the same build that shows a window of the same shape as
// Horavane's (a main window with a menu bar of one menu, a label and a status
// bar, the same size). It runs until it is ended (SIGTERM).

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.setCentralWidget(new QLabel(QStringLiteral("Horavane"), &window));
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(620, 398);
    window.show();
    return QApplication::exec();
}
