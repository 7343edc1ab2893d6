// The toolkit's floor for the start-up benchmark: the smallest Qt Widgets
// program of the same build that shows a window with the same kinds and
// number of controls as Horavane's, at the same places, in the same font
// (Liberation Sans, 11 pixels; the clock label bold): a main window with the
// same two menus (and two popup menus), two frames and four pictures (left empty: reading
// pictures is Horavane's own work), four group boxes holding four labels,
// three text fields, a button, a combo box of seven entries, a check box,
// two radio buttons and four more labels, two more buttons and a status bar.
// No settings, no timers, no tray, no style of its own. It runs until it is
// ended (SIGTERM).

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

namespace {

template <typename T> T* place(QWidget* parent, int left, int top, int width, int height) {
    T* widget = new T(parent);
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* label(QWidget* parent, int left, int top, int width, int height, const char* text) {
    auto* l = place<QLabel>(parent, left, top, width, height);
    l->setText(QString::fromLatin1(text));
    return l;
}

QGroupBox* group(QWidget* parent, int left, int top, int width, int height, const char* title) {
    auto* g = place<QGroupBox>(parent, left, top, width, height);
    g->setTitle(QString::fromLatin1(title));
    return g;
}

QPushButton* button(QWidget* parent, int left, int top, const char* text) {
    auto* b = place<QPushButton>(parent, left, top, 97, 25);
    b->setText(QString::fromLatin1(text));
    return b;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Floor"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    window.setFont(font);

    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("S&hut Down"));
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    for (const char* item : {"&Undo", "", "Cu&t", "&Copy", "&Paste"}) {
        if (*item == '\0') {
            edit->addSeparator();
        } else {
            edit->addAction(QString::fromLatin1(item));
        }
    }

    // The tray menu and the window's context menu, made but not shown.
    auto* trayMenu = new QMenu(&window);
    for (const char* item : {"&Set Time", "&Properties", "Suspend", "", "S&hut Down"}) {
        if (*item == '\0') {
            trayMenu->addSeparator();
        } else {
            trayMenu->addAction(QString::fromLatin1(item));
        }
    }
    auto* contextMenu = new QMenu(&window);
    for (const char* item : {"&Set Time", "Suspend", "", "S&hut Down"}) {
        if (*item == '\0') {
            contextMenu->addSeparator();
        } else {
            contextMenu->addAction(QString::fromLatin1(item));
        }
    }

    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    place<QFrame>(client, 8, 8, 601, 97)->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place<QFrame>(client, 16, 16, 585, 81)->setFrameStyle(QFrame::Box | QFrame::Plain);
    place<QLabel>(client, 32, 16, 97, 81);
    place<QLabel>(client, 152, 24, 425, 65);

    QGroupBox* host = group(client, 8, 112, 297, 97, " Host Info: ");
    label(host, 16, 29, 29, 13, "Host: ");
    place<QLineEdit>(host, 49, 25, 121, 21)->setText(QStringLiteral("time.nist.gov"));
    label(host, 213, 29, 27, 13, "Port: ");
    place<QLineEdit>(host, 241, 25, 39, 21)->setText(QStringLiteral("13"));
    label(host, 16, 64, 99, 13, "Seconds till timeout:");
    place<QLineEdit>(host, 120, 60, 49, 21)->setText(QStringLiteral("30"));
    button(host, 192, 60, "Use Defaults");

    QGroupBox* zone = group(client, 8, 216, 297, 97, " Time Zone: ");
    auto* zones = place<QComboBox>(zone, 16, 28, 193, 21);
    for (const char* name :
         {"Atlantic", "Eastern ", "Central", "Mountain", "Pacific", "Alaska", "Hawaii "}) {
        zones->addItem(QString::fromLatin1(name));
    }
    zones->setCurrentIndex(-1);
    place<QCheckBox>(zone, 16, 64, 257, 17)
        ->setText(QStringLiteral("Automatically adjust for Daylight Saving Time"));

    QGroupBox* mode = group(client, 312, 112, 297, 81, " Set the time: ");
    place<QRadioButton>(mode, 16, 24, 276, 17)
        ->setText(QStringLiteral("Once a day, if there is an active network connection"));
    auto* asked = place<QRadioButton>(mode, 16, 48, 137, 17);
    asked->setText(QStringLiteral("Only when asked"));
    asked->setChecked(true);

    QGroupBox* now = group(client, 312, 200, 297, 113, " Current Date and Time: ");
    QLabel* clock = label(now, 136, 20, 145, 13, "12/16/2026   9:00:00 PM");
    clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = font;
    bold.setBold(true);
    clock->setFont(bold);
    label(now, 64, 48, 215, 13, "The time has not been set")
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label(now, 31, 72, 244, 13, "Your system clock will update within sixty seconds");
    label(now, 101, 88, 100, 13, "after setting the time");

    place<QLabel>(client, 17, 326, 32, 32)->hide();
    place<QLabel>(client, 51, 326, 32, 32)->hide();
    button(client, 384, 328, "Set The Time");
    button(client, 512, 328, "Hide");

    window.statusBar()->setSizeGripEnabled(false);
    window.statusBar()->setFixedHeight(19);
    window.resize(620, 384);
    window.show();
    return QApplication::exec();
}
