// The window on one screen at every desktop font size. The screen comes from
// the test's registration (tests/main/CMakeLists.txt): a 1280 x 800 or a
// 1920 x 1080 offscreen screen, at scale 1 or 2 (QT_SCALE_FACTOR), with the
// design font or without it (a fontconfig setup that rejects Liberation).

#include "main/layout_scale.h"
#include "main/window_size.h"
#include "support/desktop_font.h"
#include "support/form_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

namespace horavane {

namespace {

using LayoutFitTest = FormFixture;

// A run that rejects the design font says so in its fontconfig file's name.
bool designFontRejected() {
    return qEnvironmentVariable("FONTCONFIG_FILE")
        .endsWith(QLatin1String("no_liberation_fonts.conf"));
}

// The controls of the design that show (the hidden tray pictures do not).
QList<QWidget*> shownControls(TFormMain& f) {
    QList<QWidget*> controls;
    QWidget* client = f.centralWidget();
    for (QWidget* w : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isHidden()) {
            controls << w;
        }
    }
    for (QGroupBox* box : client->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        controls << box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
    return controls;
}

// The width a control's text takes in it, or -1 for a control without text.
// Labels and fields show their text as it is; buttons, check boxes and radio
// buttons need their indicator and margins as well, which their size hint
// counts; a group box's title sits between the frame's corners.
int textWidth(QWidget* w) {
    const QFontMetrics metrics = w->fontMetrics();
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->text().isEmpty() ? -1 : metrics.horizontalAdvance(label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        return button->sizeHint().width();
    }
    if (auto* box = qobject_cast<QGroupBox*>(w)) {
        return box->minimumSizeHint().width();
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        return combo->sizeHint().width();
    }
    return -1;
}

// Nothing of the control lies outside the window, and its text shows
// whole: not wider than the control, not taller than it (a pixel or two of
// the line's leading aside).
void expectWhole(TFormMain& f, QWidget* w) {
    const std::string name = w->objectName().toStdString();
    const QRect inWindow(w->mapTo(&f, QPoint(0, 0)), w->size());
    EXPECT_TRUE(f.rect().contains(inWindow)) << name << " reaches outside the window";
    EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry())) << name << " outside its box";
    const int width = textWidth(w);
    if (width >= 0) {
        EXPECT_LE(width, w->width()) << name << "'s text is cut";
        EXPECT_LE(w->fontMetrics().height(), w->height() + 2) << name;
    }
}

// Two controls of one container overlap only where the design puts one on
// the other: the header's frames hold the pictures.
void expectNoOverlap(const QList<QWidget*>& controls) {
    const auto frame = [](const QWidget* w) {
        return w->metaObject()->className() == QByteArray("QFrame");
    };
    for (QWidget* a : controls) {
        for (QWidget* b : controls) {
            if (a >= b || a->parentWidget() != b->parentWidget() || frame(a) || frame(b)) {
                continue;
            }
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->objectName().toStdString() << " overlaps " << b->objectName().toStdString();
        }
    }
}

TEST_F(LayoutFitTest, TheDesignFontOrTheDesktopsInItsPlace) {
    TFormMain& f = create();
    const QString family = QFontInfo(f.Label1->font()).family();
    if (designFontRejected()) {
        EXPECT_NE(family, "Liberation Sans");
        EXPECT_EQ(f.font().family(), QApplication::font().family())
            << "the desktop's family stands in for the design font";
    } else {
        EXPECT_EQ(family, "Liberation Sans") << "the design font is installed (scripts/deps)";
    }
}

TEST_F(LayoutFitTest, TheWindowFitsItsScreenAndEveryControlIsWhole) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const qreal wanted : {1.0, 1.5, 2.0, 2.5, 3.0}) {
        SCOPED_TRACE(testing::Message() << "font factor " << wanted << " on " << area.width()
                                        << " x " << area.height());
        const DesktopFont desktop(11 * wanted);
        // A first start: no size stored by the last window.
        form.reset();
        configHome.remove();
        ASSERT_TRUE(QDir().mkpath(configHome.path()));
        TFormMain& f = create();
        // Inside the available area, with the frame a window manager puts
        // around it.
        const QSize outer = f.size().grownBy(f.frameAllowance());
        EXPECT_LE(outer.width(), area.width());
        EXPECT_LE(outer.height(), area.height());
        EXPECT_TRUE(area.contains(QRect(f.pos(), outer)));
        EXPECT_LE(f.minimumWidth(), f.width());
        EXPECT_LE(f.minimumHeight(), f.height());
        // As large as the font asks for, or as large as fits: then the
        // window fills the area in one direction.
        EXPECT_LE(f.layoutScale(), wanted);
        if (f.layoutScale() < wanted) {
            // With the frame allowed for before any frame was known.
            const QSize smallest =
                f.minimumSize().grownBy(UsualFrame(QFontMetrics(QApplication::font()).height()));
            EXPECT_TRUE(smallest.width() > area.width() * 0.9 ||
                        smallest.height() > area.height() * 0.9)
                << "at " << f.layoutScale() << " the window is at least " << smallest.width()
                << " x " << smallest.height();
        }
        EXPECT_EQ(f.font().pixelSize(), Scaled(DesignFontPixels, f.layoutScale()));

        const QList<QWidget*> controls = shownControls(f);
        for (QWidget* w : controls) {
            expectWhole(f, w);
        }
        expectNoOverlap(controls);
        for (QWidget* bar : std::initializer_list<QWidget*>{f.menuBar(), f.statusBar()}) {
            EXPECT_TRUE(f.rect().contains(bar->geometry())) << bar->objectName().toStdString();
        }
        // The longest texts the clock labels show fit as well, and five
        // digits in the port field.
        for (const auto& [label, text] :
             {std::pair{f.Label3, "12/31/2026   12:59:59 PM"},
              std::pair{f.Label4, "Time last set on 12/31/2026 at 12:59:59 PM"}}) {
            label->setText(QString::fromLatin1(text));
            expectWhole(f, label);
        }
        EXPECT_LE(f.Edit2->fontMetrics().horizontalAdvance(QStringLiteral("65535")),
                  f.Edit2->contentsRect().width());
        // A long status text (a server's error) is cut at the window's
        // edge; it never widens the window past the screen.
        f.StatusBar1->setSimpleText(QString(300, QLatin1Char('x')));
        f.layout()->activate();
        EXPECT_LE(f.minimumSizeHint().width(), f.minimumWidth());
        EXPECT_LE(f.size().grownBy(f.frameAllowance()).width(), area.width());
    }
}

// Moved to a smaller screen, the window is drawn smaller to fit that one;
// back on the larger one, it is drawn at the font's factor again. (Run on
// two screens, tests/support/screens/two_screens.json.)
TEST_F(LayoutFitTest, MovedToAnotherScreenItFitsThatOne) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    const DesktopFont desktop(24); // a factor of 24 / 11
    TFormMain& f = create();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    ASSERT_EQ(f.screen(), screens[0]);
    const qreal wanted = 24.0 / 11;
    EXPECT_DOUBLE_EQ(f.layoutScale(), wanted) << "the window fits 1920 x 1080 at the font's factor";

    f.windowHandle()->setScreen(screens[1]);
    const QRect small = screens[1]->availableGeometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.layoutScale() < wanted; }));
    const QSize outer = f.size().grownBy(f.frameAllowance());
    EXPECT_LE(outer.width(), small.width());
    EXPECT_LE(outer.height(), small.height());
    EXPECT_EQ(f.font().pixelSize(), Scaled(DesignFontPixels, f.layoutScale()));
    EXPECT_EQ(f.Image4->pixmap().deviceIndependentSize().toSize(), f.Image4->size())
        << "the pictures drawn anew for the smaller layout";
    for (QWidget* w : shownControls(f)) {
        expectWhole(f, w);
    }

    f.windowHandle()->setScreen(screens[0]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qFuzzyCompare(f.layoutScale(), wanted); }))
        << "back on the larger screen at " << f.layoutScale();
}

} // namespace

} // namespace horavane
