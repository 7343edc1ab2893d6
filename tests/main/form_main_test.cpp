#include "main/layout_scale.h"
#include "main/pictures.h"
#include "main/time_texts.h"
#include "main/window_size.h"
#include "platform/session/classic_timer.h"
#include "platform/session/sleep_counting_timer.h"
#include "platform/shell/autostart_entry.h"
#include "platform/ui/controls.h"
#include "platform/ui/edit_actions.h"
#include "support/desktop_font.h"
#include "support/form_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QSvgRenderer>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <functional>
#include <set>

namespace horavane {

namespace {

using FormMainTest = FormFixture;

struct Control {
    const char* name;
    const char* kind;
    int left, top, width, height;
    const char* text;
    const char* hint;
};

QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        return l->text();
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return e->text();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        return b->text();
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        return g->title();
    }
    return {};
}

// The design, in the design font's pixels.
const Control Design[] = {
    {"Bevel1", "QFrame", 8, 8, 601, 97, "", ""},
    {"Shape1", "QFrame", 16, 16, 585, 81, "", ""},
    {"Image3", "QLabel", 32, 16, 97, 81, "", ""},
    {"Image4", "horavane::TClickImage", 152, 24, 425, 65, "", ""},
    {"GroupBox4", "QGroupBox", 8, 112, 297, 97, " Host Info: ", ""},
    {"Label1", "QLabel", 16, 29, 28, 13, "Host: ", ""},
    {"Edit1", "QLineEdit", 49, 25, 121, 21, "time.nist.gov",
     "Enter the IP address or URL of the Time Server here"},
    {"Label2", "QLabel", 213, 29, 25, 13, "Port: ", ""},
    {"Edit2", "QLineEdit", 241, 25, 24, 21, "13",
     "Enter the Time Server's port number here, usually 13"},
    {"Label7", "QLabel", 16, 64, 94, 13, "Seconds till timeout:", ""},
    {"Edit4", "QLineEdit", 120, 60, 49, 21, "30", "Seconds to wait for connection"},
    {"Button3", "QPushButton", 192, 60, 97, 25, "Use Defaults",
     "Click here to use the US Naval Time Server"},
    {"GroupBox2", "QGroupBox", 8, 216, 297, 97, " Time Zone: ", ""},
    {"ComboBox1", "QComboBox", 16, 28, 193, 21, "",
     "You must select a time zone to use the service"},
    {"CheckBox1", "QCheckBox", 16, 64, 257, 17, "Automatically adjust for Daylight Saving Time",
     "Check the box if your area uses Daylight Saving Time"},
    {"GroupBox1", "QGroupBox", 312, 112, 297, 81, " Set the time: ", ""},
    {"RadioButton1", "QRadioButton", 16, 24, 270, 17,
     "Once a day, if there is an active network connection",
     "Set the clock once every day that you log on"},
    {"RadioButton2", "QRadioButton", 16, 48, 137, 17, "Only when asked",
     "Horavane will only set the time when you tell it to."},
    {"GroupBox3", "QGroupBox", 312, 200, 297, 113, " Current Date and Time: ", ""},
    // Shown, the clock shows the fake clock's time from the first frame on.
    {"Label3", "QLabel", 136, 20, 145, 13, "12/16/2026   9:00:00 PM", ""},
    // The window is shown, so the first run's stored text has replaced the design
    // caption "Time last set on 00/00/0000 at 00:00:00 PM".
    {"Label4", "QLabel", 68, 48, 211, 13, "The time has not been set", ""},
    {"Label5", "QLabel", 31, 72, 235, 13, "Your system clock will update within sixty seconds", ""},
    {"Label6", "QLabel", 101, 88, 95, 13, "after setting the time", ""},
    {"Image1", "QLabel", 17, 326, 32, 32, "", ""},
    {"Image2", "QLabel", 51, 326, 32, 32, "", ""},
    {"Button2", "QPushButton", 384, 328, 97, 25, "Set The Time", "Set the time now"},
    {"Button4", "QPushButton", 512, 328, 97, 25, "Hide", "Close this window"},
};

// Every control of the design at its place, at the layout's factor, whole
// and inside its parent. At the design's own size the places are exact; drawn
// larger, texts and indicators do not grow exactly in proportion, and a
// control whose text needs more room grows and pushes its row's controls
// to the right (`grown`): each keeps its row and its height, and starts no
// further left than the design puts it.
void expectDesign(TFormMain& f, qreal factor, bool grown = false) {
    for (const Control& c : Design) {
        auto* w = f.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_STREQ(w->metaObject()->className(), c.kind) << c.name;
        const QRect r = w->geometry();
        const QRect design = Scaled(QRect(c.left, c.top, c.width, c.height), factor);
        EXPECT_EQ(r.top(), design.top()) << c.name;
        EXPECT_EQ(r.height(), design.height()) << c.name;
        // Captions may grow to fit the font, and the port field to show
        // five digits; right-aligned labels grow to the left and keep their
        // right edge.
        const auto* label = qobject_cast<QLabel*>(w);
        const bool rightAligned = label != nullptr && (label->alignment() & Qt::AlignRight);
        if (grown) {
            EXPECT_GE(rightAligned ? r.left() + r.width() : r.left(),
                      rightAligned ? design.left() + design.width() : design.left())
                << c.name;
        } else if (rightAligned) {
            EXPECT_EQ(r.left() + r.width(), design.left() + design.width()) << c.name;
        } else {
            EXPECT_EQ(r.left(), design.left()) << c.name;
        }
        EXPECT_GE(r.width(), design.width()) << c.name;
        if (!grown && label == nullptr && qobject_cast<QAbstractButton*>(w) == nullptr &&
            w != f.Edit2) {
            EXPECT_EQ(r.width(), design.width()) << c.name;
        }
        EXPECT_TRUE(w->parentWidget()->rect().contains(r)) << c.name << " lies outside its parent";
    }
}

// "65535" shows whole in the port field: with the cursor at its end, as
// after typing it, the field has not scrolled the first digit away, and the
// last one is not cut off.
void expectFiveDigitsWhole(QLineEdit* edit) {
    edit->setText(QStringLiteral("65535"));
    edit->setCursorPosition(5);
    (void)edit->grab(); // a line edit scrolls its text when it paints
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(edit)->textInterface();
    ASSERT_NE(text, nullptr);
    const QRect inside = edit->contentsRect();
    for (int i = 0; i < 5; ++i) {
        const QRect digit = text->characterRect(i).translated(-edit->mapToGlobal(QPoint(0, 0)));
        EXPECT_TRUE(inside.contains(digit)) << "digit " << i << " of " << edit->width() << " px";
    }
}

TEST_F(FormMainTest, EveryControlAtItsPlace) {
    TFormMain& f = create();
    EXPECT_EQ(f.layoutScale(), 1.0) << "the test platform's font is the desktops' usual 9 point";
    expectDesign(f, 1.0);
    for (const Control& c : Design) {
        auto* w = f.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(textOf(w), QString::fromLatin1(c.text)) << c.name;
        EXPECT_EQ(w->toolTip(), QString::fromLatin1(c.hint)) << c.name;
    }
    EXPECT_TRUE(f.Image1->isHidden());
    EXPECT_TRUE(f.Image2->isHidden());
    EXPECT_TRUE(f.RadioButton2->isChecked());
    EXPECT_FALSE(f.RadioButton1->isChecked());
    EXPECT_EQ(f.ComboBox1->count(), 7);
    EXPECT_EQ(f.ComboBox1->itemText(1), "Eastern ");
    EXPECT_EQ(f.ComboBox1->currentIndex(), -1);
    EXPECT_TRUE(f.Label3->font().bold());
    EXPECT_EQ(f.Image4->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(f.StatusBar1->height(), 19);
    EXPECT_FALSE(f.StatusBar1->isSizeGripEnabled());
}

void expectCaptionsWhole(TFormMain& f) {
    for (QWidget* w : f.findChildren<QWidget*>()) {
        const bool caption =
            qobject_cast<QLabel*>(w) != nullptr || qobject_cast<QAbstractButton*>(w) != nullptr;
        if (!caption || textOf(w).isEmpty() || w->objectName() == "StatusText") {
            continue;
        }
        EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
        EXPECT_LE(w->fontMetrics().height(), w->height() + 2) << w->objectName().toStdString();
    }
    // The longest texts the two clock labels will show fit as well.
    f.Label3->setText("12/31/2026   12:59:59 PM");
    f.Label4->setText("Time last set on 12/31/2026 at 12:59:59 PM");
    EXPECT_LE(f.Label3->sizeHint().width(), f.Label3->width());
    EXPECT_LE(f.Label4->sizeHint().width(), f.Label4->width());
}

TEST_F(FormMainTest, NoCaptionIsClipped) {
    expectCaptionsWhole(create());
}

// Where the window opens, with the frame the window manager adds: inside
// the screen's available area where it fits, its title bar inside where it
// does not.
void expectPlacedInside(const QRect& frame, const QRect& available, const char* screen) {
    if (frame.width() <= available.width() && frame.height() <= available.height()) {
        EXPECT_TRUE(available.contains(frame)) << screen;
    } else {
        EXPECT_TRUE(available.contains(frame.topLeft())) << screen;
        EXPECT_TRUE(available.contains(frame.topRight()) || frame.width() > available.width())
            << screen;
    }
}

TEST_F(FormMainTest, TheDesignGrowsWithTheDesktopFont) {
    const struct {
        qreal points;
        qreal factor;
    } fonts[] = {{9, 1.0}, {11, 1.0}, {16.5, 1.5}, {22, 2.0}};
    for (const auto& font : fonts) {
        SCOPED_TRACE(testing::Message() << font.points << " point desktop font");
        const DesktopFont desktop(font.points);
        TFormMain& f = create();
        ASSERT_DOUBLE_EQ(f.layoutScale(), font.factor);
        expectDesign(f, font.factor, font.factor != 1.0);
        expectCaptionsWhole(f);
        EXPECT_EQ(f.font().pixelSize(), Scaled(11, font.factor));
        EXPECT_EQ(f.Label3->font().pixelSize(), Scaled(11, font.factor));
        EXPECT_EQ(f.StatusBar1->height(), Scaled(19, font.factor));
        // The pictures drawn for their size, with every pixel of the screen:
        // at the size they are shown at, so no label keeps stretched copies.
        EXPECT_EQ(f.Image4->pixmap().deviceIndependentSize().toSize(), f.Image4->size());
        EXPECT_EQ(f.Image3->pixmap().deviceIndependentSize().toSize(), f.Image3->size());
        EXPECT_EQ(f.Image4->size(), Scaled(QRect(152, 24, 425, 65), font.factor).size());
        EXPECT_GE(f.Image3->pixmap().devicePixelRatio(), f.devicePixelRatioF());
        EXPECT_GE(f.Image4->pixmap().devicePixelRatio(), f.devicePixelRatioF());
        expectFiveDigitsWhole(f.Edit2);

        // The window holds every control, with the design's margin.
        const QWidget* client = f.centralWidget();
        const QRect controls = client->childrenRect();
        EXPECT_LE(controls.right() + Scaled(8, font.factor), client->width() - 1);
        EXPECT_LE(controls.bottom() + Scaled(8, font.factor), client->height() - 1);

        // On this screen, and on a 1280 x 800 one.
        const QMargins frame = f.frameAllowance();
        const QRect here = QGuiApplication::primaryScreen()->availableGeometry();
        expectPlacedInside(QRect(f.pos(), f.size().grownBy(frame)), here, "this screen");
        const QRect laptop(0, 0, 1280, 800);
        const QSize outer = f.size().grownBy(frame);
        expectPlacedInside(QRect(PlacedInside(outer, laptop), outer), laptop, "1280 x 800");
        if (font.factor < 2) {
            EXPECT_TRUE(outer.width() <= 1280 && outer.height() <= 800) << "fits 1280 x 800";
        }
    }
}

TEST_F(FormMainTest, PicturesAreDrawn) {
    TFormMain& f = create();
    // As many pixels as the screen has: sharp on a 2x screen, no more than
    // needed on a 1x one.
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        EXPECT_EQ(Banner(1, ratio).deviceIndependentSize().toSize(), QSize(425, 80)) << ratio;
        EXPECT_GE(Banner(1, ratio).devicePixelRatio(), ratio);
        EXPECT_EQ(Logo(1, ratio).deviceIndependentSize().toSize(), QSize(97, 81)) << ratio;
        EXPECT_GE(Logo(1, ratio).devicePixelRatio(), ratio);
    }
    EXPECT_EQ(Logo(1, 1).devicePixelRatio(), 1);
    EXPECT_EQ(Logo(1.5, 2).devicePixelRatio(), 2) << "the 3x rendering at a 1.5 layout";
    EXPECT_FALSE(f.Image3->pixmap().isNull());
    EXPECT_EQ(f.Image3->pixmap().devicePixelRatio(), f.devicePixelRatioF());
    EXPECT_EQ(f.Image4->pixmap().devicePixelRatio(), f.devicePixelRatioF());
    // The 2x logo is the whole drawing at twice the detail, not a corner of
    // it: reduced to 1x it matches the drawing rendered at 1x.
    const QSize logo(97, 81);
    const QImage sharp =
        Logo(1, 2).toImage().scaled(logo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage plain(logo, QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::transparent);
    {
        QPainter painter(&plain);
        painter.setRenderHint(QPainter::Antialiasing);
        QSvgRenderer(QStringLiteral(HORAVANE_SOURCE_DIR "/resources/icons/logo.svg"))
            .render(&painter, QRectF(QPointF(0, 0), QSizeF(logo)));
    }
    const QImage same = sharp.convertToFormat(plain.format());
    long long difference = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x) {
            difference += std::abs(qGray(same.pixel(x, y)) - qGray(plain.pixel(x, y))) +
                          std::abs(qAlpha(same.pixel(x, y)) - qAlpha(plain.pixel(x, y)));
        }
    }
    EXPECT_LT(difference / (logo.width() * logo.height()), 12);
    EXPECT_FALSE(f.Image4->pixmap().isNull());
    // The banner rendered at build time is the banner as drawn here, in
    // the design font: the 2x rendering reduced matches a 1x drawing.
    QImage banner(BannerWidth, BannerHeight, QImage::Format_RGB32);
    {
        QPainter painter(&banner);
        DrawBanner(painter);
    }
    const QImage reduced = Banner(1, 2).toImage().scaled(banner.size(), Qt::IgnoreAspectRatio,
                                                         Qt::SmoothTransformation);
    long long bannerDifference = 0;
    for (int y = 0; y < banner.height(); ++y) {
        for (int x = 0; x < banner.width(); ++x) {
            bannerDifference += std::abs(qGray(reduced.pixel(x, y)) - qGray(banner.pixel(x, y)));
        }
    }
    EXPECT_LT(bannerDifference / (banner.width() * banner.height()), 10) << "another font";
    // Drawn at every size a panel or a title bar asks for, 2x screens
    // included. The window carries no larger sizes (each would stay in
    // memory, and go to the X server, at every start): task switchers take
    // those from the installed icon theme, which the desktop file names.
    for (const QIcon& icon : {TrayIcon(true), TrayIcon(false), WindowIcon()}) {
        for (int side : {16, 22, 24, 32, 48, 64}) {
            EXPECT_EQ(icon.pixmap(side, side).size(), QSize(side, side));
        }
        EXPECT_EQ(icon.pixmap(QSize(32, 32), 2.0).size(), QSize(64, 64));
    }
    EXPECT_EQ(WindowIcon().availableSizes().size(), 6);
    // The rims tell the states apart: green when active, red when suspended.
    const QImage activeImage = TrayIcon(true).pixmap(32, 32).toImage();
    const QImage suspendedImage = TrayIcon(false).pixmap(32, 32).toImage();
    const QColor activeRim = activeImage.pixelColor(16, 3);
    const QColor suspendedRim = suspendedImage.pixelColor(16, 3);
    EXPECT_GT(activeRim.green(), activeRim.red());
    EXPECT_GT(suspendedRim.red(), suspendedRim.green());
    const QColor face = WindowIcon().pixmap(32, 32).toImage().pixelColor(10, 20);
    EXPECT_EQ(face, QColor(Qt::white));
}

// The window icon waits for the first frame (Qt converts every size of it
// for the X server); a hidden start has no frame to wait for and sets it at
// once. Either way the platform's window carries it.
TEST_F(FormMainTest, TheWindowIconComesAfterTheFirstFrameOrAtOnceWhenHidden) {
    {
        TFormMain& hidden = create({QStringLiteral("-HITHERE")});
        EXPECT_FALSE(hidden.windowIcon().isNull());
        EXPECT_EQ(hidden.windowIcon().availableSizes().size(), 6);
    }
    TFormMain& f = create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.windowIcon().isNull(); }));
    ASSERT_NE(f.windowHandle(), nullptr);
    EXPECT_EQ(f.windowHandle()->icon().availableSizes().size(), 6);
}

// Suspended differs from active in shape, not in colour alone: in grey,
// where red and green rims look alike, a good part of the icon still
// differs clearly, at every size a panel asks for.
TEST_F(FormMainTest, TheTrayStatesDifferInGrey) {
    for (int side : {16, 22, 24, 32, 48, 64}) {
        const QImage active =
            TrayIcon(true).pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage suspended =
            TrayIcon(false).pixmap(side, side).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(active.size(), suspended.size());
        int differing = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // Grey as seen on the panel: each pixel over white.
                auto grey = [](QRgb p) {
                    const int alpha = qAlpha(p);
                    return (qGray(p) * alpha + 255 * (255 - alpha)) / 255;
                };
                differing += std::abs(grey(active.pixel(x, y)) - grey(suspended.pixel(x, y))) > 64;
            }
        }
        EXPECT_GT(differing, side * side / 10) << side << " pixels";
    }
}

TEST_F(FormMainTest, WindowProperties) {
    TFormMain& f = create();
    EXPECT_EQ(f.windowTitle(), "Horavane");
    // Shown, so the stored size (the first run's 620 x 384) applies, no
    // smaller than every control needs.
    EXPECT_EQ(f.outerSize(), QSize(620, f.minimumHeight()));
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(firstFrame(f)) << "the window icon, once the first frame is drawn";
    EXPECT_EQ(f.font().pixelSize(), 11);
    EXPECT_EQ(f.Timer1->Interval(), 1000);
    EXPECT_EQ(f.Timer2->Interval(), 900000);
    EXPECT_TRUE(f.Timer1->Enabled());
    EXPECT_TRUE(f.Timer2->Enabled());
    ASSERT_NE(f.DaytimeClient1, nullptr);
    EXPECT_EQ(f.DaytimeClient1->parent(), &f);
    EXPECT_EQ(f.DaytimeClient1->Port, 13);
    EXPECT_EQ(f.DaytimeClient1->TimeOut, 500);
    EXPECT_EQ(f.DaytimeClient1->ReportLevel, 0);
    EXPECT_EQ(f.DaytimeClient1->Host, "");
}

struct MenuItem {
    const char* menu;
    const char* name;
    const char* caption;
    const char* shortcut;
    const char* hint;
    const char* handler; // "" for separators and edit actions
};

TEST_F(FormMainTest, MenusReachTheirHandlers) {
    TFormMain& f = create();
    const MenuItem items[] = {
        {"PopupMenu1", "About1", "&Set Time", "", "Set the time now", "About1Click"},
        {"PopupMenu1", "Properties1", "&Properties", "", "Properties", "Properties1Click"},
        {"PopupMenu1", "History2", "History...", "", "How this clock has kept time",
         "History1Click"},
        {"PopupMenu1", "Suspend1", "Suspend", "", "Don't automatically set the time",
         "Suspend1Click"},
        {"PopupMenu1", "N1", "", "", "", ""},
        {"PopupMenu1", "ShutDown1", "S&hut Down", "", "Shut Down", "Shutdown1Click"},
        {"PopupMenu2", "SetTime1", "&Set Time", "", "", "About1Click"},
        {"PopupMenu2", "Suspend2", "Suspend", "", "", "Suspend1Click"},
        {"PopupMenu2", "N2", "", "", "", ""},
        {"PopupMenu2", "ShutDown2", "S&hut Down", "", "", "Shutdown1Click"},
        {"File1", "History1", "History...", "", "How this clock has kept time", "History1Click"},
        {"File1", "N4", "", "", "", ""},
        {"File1", "ShutDown3", "S&hut Down", "", "Shut Down", "ShutDown3Click"},
        {"Edit3", "Undo1", "&Undo", "Alt+Backspace", "Undo Last Edit", ""},
        {"Edit3", "N3", "", "", "", ""},
        {"Edit3", "Cut1", "Cu&t", "Ctrl+X", "", ""},
        {"Edit3", "Copy1", "&Copy", "Ctrl+C", "", ""},
        {"Edit3", "Paste1", "&Paste", "Ctrl+V", "", ""},
    };
    QStringList seen[3];
    for (const MenuItem& item : items) {
        auto* menu = f.findChild<QMenu*>(QString::fromLatin1(item.menu));
        ASSERT_NE(menu, nullptr) << item.menu;
        QAction* action = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->objectName() == QString::fromLatin1(item.name)) {
                action = a;
            }
        }
        ASSERT_NE(action, nullptr) << item.name;
        if (QString::fromLatin1(item.name).startsWith('N')) {
            EXPECT_TRUE(action->isSeparator()) << item.name;
            continue;
        }
        EXPECT_EQ(action->text(), QString::fromLatin1(item.caption)) << item.name;
        EXPECT_EQ(action->shortcut().toString(), QString::fromLatin1(item.shortcut)) << item.name;
        if (*item.hint != '\0') {
            EXPECT_EQ(action->toolTip(), QString::fromLatin1(item.hint)) << item.name;
        }
        if (*item.handler != '\0') {
            trace.clear();
            action->setEnabled(true);
            action->trigger();
            EXPECT_EQ(traced(item.handler), 1) << item.name;
        }
    }
    // Items in their order.
    auto names = [](QMenu* m) {
        QStringList n;
        for (QAction* a : m->actions()) {
            n << a->objectName();
        }
        return n;
    };
    EXPECT_EQ(names(f.PopupMenu1),
              QStringList({"About1", "Properties1", "History2", "Suspend1", "N1", "ShutDown1"}));
    EXPECT_EQ(names(f.File1), QStringList({"History1", "N4", "ShutDown3"}));
    EXPECT_EQ(names(f.PopupMenu2), QStringList({"SetTime1", "Suspend2", "N2", "ShutDown2"}));
    EXPECT_EQ(names(f.Edit3), QStringList({"Undo1", "N3", "Cut1", "Copy1", "Paste1"}));
    EXPECT_EQ(f.File1->title(), "&File");
    EXPECT_EQ(f.Edit3->title(), "&Edit");
    EXPECT_EQ(f.MainMenu1->actions().size(), 2);

    // The popup menu's opening runs its handler.
    trace.clear();
    emit f.PopupMenu1->aboutToShow();
    EXPECT_EQ(traced("PopupMenu1Popup"), 1);
}

TEST_F(FormMainTest, ButtonsAndRadioButtonsReachTheirHandlers) {
    TFormMain& f = create();
    struct {
        QAbstractButton* button;
        const char* handler;
    } const buttons[] = {{f.Button3, "Button3Click"}, {f.Button4, "Button4Click"}};
    for (const auto& b : buttons) {
        trace.clear();
        QTest::mouseClick(b.button, Qt::LeftButton);
        EXPECT_EQ(traced(b.handler), 1) << b.handler;
    }
    trace.clear();
    f.RadioButton1->click();
    EXPECT_EQ(traced("RadioButton1Click"), 1);
    f.RadioButton1->click(); // already chosen: nothing
    EXPECT_EQ(traced("RadioButton1Click"), 1);
    f.RadioButton2->setChecked(true); // by code, like a click
    EXPECT_EQ(traced("RadioButton2Click"), 1);
}

TEST_F(FormMainTest, HiddenStartRunsTheDailyHandler) {
    TFormMain& f = create({QStringLiteral("-HITHERE")});
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(traced("RadioButton1Click"), 1);
    EXPECT_TRUE(f.RadioButton1->isChecked()) << "a logon start is the daily mode";
    EXPECT_TRUE(tray.present);
    EXPECT_NE(autoSetActive, 0);
}

TEST_F(FormMainTest, ShownStartAndFirstActivationOnly) {
    TFormMain& f = create({QString()}); // an empty parameter counts as none
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(application.ShowMainForm);
    EXPECT_EQ(traced("RadioButton1Click"), 0);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(traced("FormActivate"), 1);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    f.hide();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(traced("FormActivate"), 1);
}

TEST_F(FormMainTest, AnErrorInAHandlerReachesTheErrorBoxAndTheLoopGoesOn) {
    TRegIniFile(hive, "HORAVANE.INI").WriteString("All", "Width", "abc");
    create();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, "exception");
    EXPECT_EQ(dialogs.shown[0].title, "Horavane");
    EXPECT_EQ(dialogs.shown[0].text, "'abc' is not a valid integer value");

    // The next clock tick still arrives.
    trace.clear();
    QElapsedTimer waited;
    waited.start();
    while (traced("ShowTime") == 0 && waited.elapsed() < 5000) {
        QTest::qWait(50);
    }
    EXPECT_EQ(traced("ShowTime"), 1);
}

TEST_F(FormMainTest, MailLinkOpensAMessageToSupport) {
    TFormMain& f = create();
    QTest::mouseClick(f.Image4, Qt::LeftButton);
    ASSERT_EQ(urlOpener.opened.size(), 1u);
    EXPECT_EQ(urlOpener.opened[0], "mailto:support@horavane.example?subject=Horavane");
    EXPECT_TRUE(dialogs.shown.empty()) << "a failed mail link shows nothing";
}

TEST_F(FormMainTest, EditActionsFollowTheFocusedField) {
    TFormMain& f = create();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QApplication::clipboard()->clear();
    f.Edit1->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(f.ActionList1->target(), f.Edit1);
    f.Edit1->deselect();
    EXPECT_FALSE(f.EditCopy1->isEnabled());
    EXPECT_FALSE(f.Cut1->isEnabled());
    EXPECT_FALSE(f.Paste1->isEnabled());

    f.Edit1->selectAll();
    EXPECT_TRUE(f.EditCopy1->isEnabled());
    EXPECT_TRUE(f.Cut1->isEnabled());
    f.Copy1->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), f.Edit1->text());
    EXPECT_TRUE(f.Paste1->isEnabled());

    f.Edit2->setFocus();
    QApplication::processEvents();
    f.Edit2->selectAll();
    f.Paste1->trigger();
    EXPECT_EQ(f.Edit2->text(), f.Edit1->text());
    EXPECT_TRUE(f.Undo1->isEnabled());
    f.Undo1->trigger();
    EXPECT_EQ(f.Edit2->text(), "13");
}

TEST_F(FormMainTest, KeyboardAndScreenReaders) {
    TFormMain& f = create();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    const std::pair<QWidget*, const char*> names[] = {
        {f.Edit1, "Host"},
        {f.Edit2, "Port"},
        {f.Edit4, "Seconds till timeout"},
        {f.ComboBox1, "Time zone"},
        {f.Image4, "Write to Horavane support"},
    };
    for (const auto& [widget, name] : names) {
        EXPECT_EQ(widget->accessibleName(), name);
    }
    EXPECT_EQ(f.Label1->buddy(), f.Edit1);
    EXPECT_EQ(f.Label2->buddy(), f.Edit2);
    EXPECT_EQ(f.Label7->buddy(), f.Edit4);

    // Return on the focused "Set The Time" runs the command (here it stops
    // at the missing zone).
    f.Button2->setFocus();
    QTest::keyClick(f.Button2, Qt::Key_Return);
    EXPECT_EQ(traced("Button2Click"), 1);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.back().text, "You must specify a time zone.");

    // The banner link is in the Tab chain and opens with Space or Return.
    bool reached = false;
    for (QWidget* w = f.Edit1->nextInFocusChain(); w != f.Edit1; w = w->nextInFocusChain()) {
        reached = reached || (w == f.Image4 && (w->focusPolicy() & Qt::TabFocus));
    }
    EXPECT_TRUE(reached);
    f.Image4->setFocus();
    QTest::keyClick(f.Image4, Qt::Key_Space);
    QTest::keyClick(f.Image4, Qt::Key_Return);
    EXPECT_EQ(urlOpener.opened.size(), 2u);
}

TEST_F(FormMainTest, TheKeyboardStartsInTheHostFieldAndEveryFocusShows) {
    TFormMain& f = create();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.Edit1);

    // A mouse click moves the focus too; the marks show all the same.
    QTest::mouseClick(f.Button3, Qt::LeftButton);
    QWidget* const focusable[] = {f.Image4,    f.Edit1,     f.Edit2,        f.Edit4,   f.Button3,
                                  f.ComboBox1, f.CheckBox1, f.RadioButton2, f.Button2, f.Button4};
    for (QWidget* w : focusable) {
        (w == f.Edit4 ? f.Edit1 : f.Edit4)->setFocus(Qt::MouseFocusReason);
        const QImage without = w->grab().toImage();
        w->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(w->hasFocus()) << w->objectName().toStdString();
        EXPECT_NE(w->grab().toImage(), without)
            << w->objectName().toStdString() << " shows no focus mark";
    }

    // Tab enters the mode group at the chosen option, from either side.
    for (QRadioButton* chosen : {f.RadioButton2, f.RadioButton1, f.RadioButton2}) {
        chosen->setChecked(true);
        f.CheckBox1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(f.CheckBox1, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), chosen);
        QTest::keyClick(chosen, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), f.Button2) << "one Tab stop in the group";
        QTest::keyClick(f.Button2, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), chosen);
    }
}

// What a screen reader meets in the window: no picture without a name,
// nothing of the hidden pictures or of the frames that only decorate.
TEST_F(FormMainTest, ScreenReadersMeetNamedPicturesOnly) {
    TFormMain& f = create();
    std::vector<QAccessibleInterface*> tree;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        ASSERT_NE(node, nullptr);
        tree.push_back(node);
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface* child = node->child(i);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ(node->indexOfChild(child), i);
            EXPECT_EQ(child->parent(), node);
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(&f));
    std::set<QObject*> reached;
    for (QAccessibleInterface* node : tree) {
        reached.insert(node->object());
        if (node->role() == QAccessible::Graphic) {
            EXPECT_FALSE(node->text(QAccessible::Name).isEmpty())
                << node->object()->objectName().toStdString() << " is an unnamed picture";
        }
    }
    for (QObject* quiet : std::initializer_list<QObject*>{f.Image1, f.Image2, f.Bevel1, f.Shape1}) {
        EXPECT_EQ(reached.count(quiet), 0u) << quiet->objectName().toStdString();
    }
    for (QObject* read : std::initializer_list<QObject*>{f.Image3, f.Image4, f.Edit1, f.Button2}) {
        EXPECT_EQ(reached.count(read), 1u) << read->objectName().toStdString();
    }
}

// The banner is what it is to the user: a link, with a press action that
// opens it and its address as description.
TEST_F(FormMainTest, TheBannerIsALinkToScreenReaders) {
    TFormMain& f = create();
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(f.Image4);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), "Write to Horavane support");
    EXPECT_EQ(link->text(QAccessible::Description), "support@horavane.example");
    EXPECT_TRUE(link->state().focusable);
    QAccessibleActionInterface* actions = link->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(urlOpener.opened.size(), 1u);
    EXPECT_EQ(urlOpener.opened[0], "mailto:support@horavane.example?subject=Horavane");
}

// The clock label's text when it is first painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->objectName() == "Label3" && !seen) {
            seen = true;
            text = static_cast<QLabel*>(watched)->text();
        }
        return false;
    }
    bool seen = false;
    QString text;
};

TEST_F(FormMainTest, TheFirstFrameShowsTheClockNotThePlaceholder) {
    FirstPaint paint;
    qApp->installEventFilter(&paint);
    TFormMain& f = create();
    EXPECT_TRUE(QTest::qWaitFor([&paint] { return paint.seen; }));
    qApp->removeEventFilter(&paint);
    EXPECT_EQ(paint.text.toStdString(), ClockText(clock.GetLocalTime()));
    EXPECT_NE(paint.text, "00/00/0000 00:00:00 XM");
    EXPECT_EQ(f.Label3->text(), paint.text);
}

// A start with "Once a day" stored shows the choice in its first frame; the
// tray icon and the logon entry (the handler's work) follow that frame. A
// hidden start has no frame to wait for, and a window hidden before its
// first frame does that work at once.
TEST_F(FormMainTest, AStoredDailyStartMakesItsTrayIconAfterTheFirstFrame) {
    const auto logonEntry = [this] {
        return hive.ReadValue(RunKeyPath, "Horavane").has_value();
    };
    for (const char* start :
         {"shown", "hidden", "hidden before its first frame", "changed to only when asked"}) {
        SCOPED_TRACE(start);
        form.reset();
        configHome.remove();
        ASSERT_TRUE(QDir().mkpath(configHome.path()));
        tray = FakeTrayShell{};
        trace.clear();
        TRegIniFile(hive, "HORAVANE.INI").WriteString("All", "Daily", "true");
        const bool hidden = std::string(start) == "hidden";
        TFormMain& f = create(hidden ? QStringList{QStringLiteral("-HITHERE")} : QStringList{});
        EXPECT_TRUE(f.RadioButton1->isChecked()) << "the choice shows from the start";
        if (hidden) {
            EXPECT_TRUE(tray.present);
            EXPECT_TRUE(logonEntry());
            EXPECT_EQ(traced("RadioButton1Click"), 1);
            continue;
        }
        EXPECT_FALSE(tray.present) << "not before the first frame";
        EXPECT_EQ(traced("RadioButton1Click"), 0);
        if (std::string(start) == "hidden before its first frame") {
            f.hide();
            EXPECT_TRUE(tray.present) << "the way back to the window";
            EXPECT_EQ(traced("RadioButton1Click"), 1);
            continue;
        }
        if (std::string(start) == "changed to only when asked") {
            f.RadioButton2->click();
            EXPECT_TRUE(firstFrame(f));
            EXPECT_FALSE(tray.present);
            EXPECT_EQ(traced("RadioButton1Click"), 0);
            EXPECT_FALSE(logonEntry());
            continue;
        }
        EXPECT_TRUE(firstFrame(f));
        EXPECT_TRUE(tray.present);
        EXPECT_TRUE(logonEntry());
        EXPECT_EQ(traced("RadioButton1Click"), 1);
        EXPECT_TRUE(f.RadioButton1->isChecked());
    }
}

// Relative luminance and contrast ratio, as the style measures them.
qreal luminanceOf(const QColor& c) {
    const auto linear = [](qreal v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

qreal contrastOf(const QColor& a, const QColor& b) {
    const qreal la = luminanceOf(a);
    const qreal lb = luminanceOf(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of `button`'s indicator that its choice adds and that stand
// out from the indicator's field (a contrast ratio of 3 at least).
int clearMarkPixels(QAbstractButton* button, QStyle::SubElement indicator) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect box = button->style()->subElementRect(indicator, &option, button);
    const QColor field = button->palette().color(QPalette::Base);
    // Drawn both ways, with no handler run and no other radio button moved.
    const QSignalBlocker quiet(button);
    const bool wasChecked = button->isChecked();
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    const QImage off = button->grab().toImage();
    button->setChecked(true);
    const QImage on = button->grab().toImage();
    button->setChecked(wasChecked);
    button->setAutoExclusive(exclusive);
    const qreal ratio = on.devicePixelRatio();
    int clear = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QPoint p(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
            if (on.pixelColor(p) != off.pixelColor(p) && contrastOf(on.pixelColor(p), field) >= 3) {
                ++clear;
            }
        }
    }
    return clear;
}

// Check-box and radio indicators, and the focus mark, grow with the layout;
// a chosen indicator shows clearly under a light and a dark palette.
TEST_F(FormMainTest, IndicatorsGrowWithTheLayoutAndShowTheirChoice) {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xd0, 0xd0, 0xd0));
    dark.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    dark.setColor(QPalette::Text, QColor(0x8c, 0x8c, 0x8c));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xd0, 0xd0, 0xd0));
    struct Sizes {
        int check, radio, focus;
    };
    Sizes at[2] = {};
    for (const int i : {0, 1}) {
        const qreal factor = i + 1;
        SCOPED_TRACE(testing::Message() << "factor " << factor);
        const DesktopFont desktop(11 * factor);
        TFormMain& f = create();
        ASSERT_DOUBLE_EQ(f.layoutScale(), factor);
        const QStyle* style = f.style();
        at[i].check = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, f.CheckBox1);
        at[i].radio =
            style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, f.RadioButton1);
        EXPECT_EQ(style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, f.CheckBox1),
                  at[i].check);
        EXPECT_LE(at[i].check, f.CheckBox1->height());
        EXPECT_LE(at[i].radio, f.RadioButton1->height());
        for (const QPalette& palette : {QApplication::palette(), dark}) {
            f.setPalette(palette);
            for (const auto& [button, indicator] :
                 {std::pair<QAbstractButton*, QStyle::SubElement>{f.CheckBox1,
                                                                  QStyle::SE_CheckBoxIndicator},
                  {f.RadioButton1, QStyle::SE_RadioButtonIndicator}}) {
                const int side =
                    indicator == QStyle::SE_CheckBoxIndicator ? at[i].check : at[i].radio;
                EXPECT_GE(clearMarkPixels(button, indicator), side * side / 12)
                    << button->objectName().toStdString() << " in the "
                    << (&palette == &dark ? "dark" : "light") << " palette";
            }
        }
        f.setPalette(QApplication::palette());
        // The focus mark: the pixels that differ with the focus.
        f.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.Edit1->setFocus();
        const QImage without = f.CheckBox1->grab().toImage();
        f.CheckBox1->setFocus(Qt::TabFocusReason);
        const QImage with = f.CheckBox1->grab().toImage();
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                at[i].focus += with.pixel(x, y) != without.pixel(x, y);
            }
        }
    }
    EXPECT_EQ(at[1].check, 2 * at[0].check);
    EXPECT_EQ(at[1].radio, 2 * at[0].radio);
    EXPECT_GE(at[0].focus, 1);
    // Twice as long and twice as thick.
    EXPECT_GE(at[1].focus, 3 * at[0].focus);
}

TEST(ClassicTimerTest, AnUnchangedIntervalLeavesTheCountdownAlone) {
    ClassicTimer timer(1000);
    QTest::qWait(250);
    timer.setInterval(1000);
    EXPECT_LE(timer.RemainingTime(), 800) << "restarted by an unchanged interval";
    timer.setInterval(5000);
    EXPECT_GT(timer.RemainingTime(), 4500) << "a new interval restarts the countdown";
    timer.setEnabled(false);
    EXPECT_EQ(timer.RemainingTime(), -1);
}

} // namespace

} // namespace horavane
