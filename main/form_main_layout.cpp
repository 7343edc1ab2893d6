// The window's design: its controls at their places, its menus and actions.

#include "main/form_main.h"
#include "main/history.h"
#include "main/layout_flow.h"
#include "main/layout_scale.h"
#include "main/pictures.h"
#include "platform/clock/boot_clock.h"
#include "platform/session/classic_timer.h"
#include "platform/session/sleep_counting_timer.h"
#include "platform/ui/controls.h"
#include "platform/ui/edit_actions.h"
#include "platform/ui/lean_style.h"
#include "platform/ui/plain_text.h"
#include "platform/ui/screen_reader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <map>

namespace horavane {

namespace {

template <typename T>
T* place(QWidget* parent, const char* name, int left, int top, int width, int height) {
    T* widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, int left, int top, int width, int height,
              const char* text) {
    auto* l = place<QLabel>(parent, name, left, top, width, height);
    l->setText(QString::fromLatin1(text));
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, int left, int top, int width, int height,
                const QString& text, const char* hint) {
    auto* e = place<QLineEdit>(parent, name, left, top, width, height);
    e->setText(text);
    e->setToolTip(PlainToolTip(QString::fromLatin1(hint)));
    return e;
}

QPushButton* button(QWidget* parent, const char* name, int left, int top, const char* text,
                    const char* hint) {
    auto* b = place<QPushButton>(parent, name, left, top, 97, 25);
    b->setText(QString::fromLatin1(text));
    b->setToolTip(PlainToolTip(QString::fromLatin1(hint)));
    return b;
}

QGroupBox* group(QWidget* parent, const char* name, int left, int top, int width, int height,
                 const char* title) {
    auto* g = place<QGroupBox>(parent, name, left, top, width, height);
    g->setTitle(QString::fromLatin1(title));
    return g;
}

// The width a control's text needs in this font, 0 for one whose width
// does not follow its text. A right-aligned label shows times and dates:
// `longest` is the longest it will show.
int neededWidth(QWidget* widget, const QString& longest = QString()) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() && longest.isEmpty()) {
            return 0;
        }
        int needed = label->sizeHint().width();
        if (!longest.isEmpty()) {
            needed = std::max(needed, label->fontMetrics().horizontalAdvance(longest) + 2);
        }
        return needed;
    }
    if (qobject_cast<QAbstractButton*>(widget) != nullptr) {
        return widget->sizeHint().width();
    }
    return 0;
}

// A text field wide enough that `longest` shows whole in it, not scrolled:
// the line edit's frame, its inner margin of 2 pixels on either side and the
// cursor come on top of the text.
int neededWidth(QLineEdit* edit, const QString& longest) {
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QMargins margins = edit->textMargins();
    return edit->fontMetrics().horizontalAdvance(longest) + 2 * frame + 2 * 2 + margins.left() +
           margins.right() + 2;
}

QAction* action(QObject* parent, const char* name, const char* caption, const char* hint) {
    auto* a = new QAction(QString::fromLatin1(caption), parent);
    a->setObjectName(QString::fromLatin1(name));
    if (hint != nullptr) {
        a->setToolTip(PlainToolTip(QString::fromLatin1(hint)));
    }
    return a;
}

QAction* separator(QMenu* menu, const char* name) {
    QAction* s = menu->addSeparator();
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

} // namespace

void TFormMain::buildLayout() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client);
    // In the design's order, which is the order Tab takes.
    buildBanner(client);
    buildHostInfo(client);
    buildTimeZone(client);
    buildModeChoice(client);
    buildClockDisplay(client);
    buildButtons(client);
    describeControls();
    keepDesign(client);
    buildStatusBarAndTimers();
}

// The header: the logo and the banner in a white box.
void TFormMain::buildBanner(QWidget* client) {
    Bevel1 = place<QFrame>(client, "Bevel1", 8, 8, 601, 97);
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Shape1 = place<QFrame>(client, "Shape1", 16, 16, 585, 81);
    // White fill, black outline, from the palette: a style sheet would
    // bring Qt's style sheet engine into every start for one rectangle.
    Shape1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Shape1->setLineWidth(1);
    QPalette header = Shape1->palette();
    header.setColor(QPalette::Window, Qt::white);
    header.setColor(QPalette::WindowText, Qt::black);
    Shape1->setPalette(header);
    Shape1->setAutoFillBackground(true);
    Image3 = place<QLabel>(client, "Image3", 32, 16, 97, 81);
    Image3->setScaledContents(true);
    Image4 = place<TClickImage>(client, "Image4", 152, 24, 425, 65);
    Image4->setScaledContents(true);
}

// " Host Info: ": host, port, time-out and "Use Defaults".
void TFormMain::buildHostInfo(QWidget* client) {
    GroupBox4 = group(client, "GroupBox4", 8, 112, 297, 97, " Host Info: ");
    Label1 = label(GroupBox4, "Label1", 16, 29, 28, 13, "Host: ");
    Edit1 = edit(GroupBox4, "Edit1", 49, 25, 121, 21, QString::fromLatin1(DefaultHost),
                 "Enter the IP address or URL of the Time Server here");
    Label2 = label(GroupBox4, "Label2", 213, 29, 25, 13, "Port: ");
    Edit2 = edit(GroupBox4, "Edit2", 241, 25, 24, 21, QStringLiteral("13"),
                 "Enter the Time Server's port number here, usually 13");
    Label7 = label(GroupBox4, "Label7", 16, 64, 94, 13, "Seconds till timeout:");
    Edit4 = edit(GroupBox4, "Edit4", 120, 60, 49, 21, QStringLiteral("30"),
                 "Seconds to wait for connection");
    Button3 = button(GroupBox4, "Button3", 192, 60, "Use Defaults",
                     "Click here to use the US Naval Time Server");
}

// " Time Zone: ": the zone list and daylight saving time.
void TFormMain::buildTimeZone(QWidget* client) {
    GroupBox2 = group(client, "GroupBox2", 8, 216, 297, 97, " Time Zone: ");
    ComboBox1 = place<QComboBox>(GroupBox2, "ComboBox1", 16, 28, 193, 21);
    for (const char* zone :
         {"Atlantic", "Eastern ", "Central", "Mountain", "Pacific", "Alaska", "Hawaii "}) {
        ComboBox1->addItem(QString::fromLatin1(zone));
    }
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setToolTip(
        PlainToolTip(QStringLiteral("You must select a time zone to use the service")));
    CheckBox1 = place<QCheckBox>(GroupBox2, "CheckBox1", 16, 64, 257, 17);
    CheckBox1->setText(QStringLiteral("Automatically adjust for Daylight Saving Time"));
    CheckBox1->setToolTip(
        PlainToolTip(QStringLiteral("Check the box if your area uses Daylight Saving Time")));
}

// " Set the time: ": daily or only when asked.
void TFormMain::buildModeChoice(QWidget* client) {
    GroupBox1 = group(client, "GroupBox1", 312, 112, 297, 81, " Set the time: ");
    RadioButton1 = place<QRadioButton>(GroupBox1, "RadioButton1", 16, 24, 270, 17);
    RadioButton1->setText(QStringLiteral("Once a day, if there is an active network connection"));
    RadioButton1->setToolTip(
        PlainToolTip(QStringLiteral("Set the clock once every day that you log on")));
    RadioButton2 = place<QRadioButton>(GroupBox1, "RadioButton2", 16, 48, 137, 17);
    RadioButton2->setText(QStringLiteral("Only when asked"));
    RadioButton2->setToolTip(
        PlainToolTip(QStringLiteral("Horavane will only set the time when you tell it to.")));
    RadioButton2->setChecked(true);
}

// " Current Date and Time: ": the live clock and the last setting.
void TFormMain::buildClockDisplay(QWidget* client) {
    GroupBox3 = group(client, "GroupBox3", 312, 200, 297, 113, " Current Date and Time: ");
    Label3 = label(GroupBox3, "Label3", 136, 20, 145, 13, "00/00/0000 00:00:00 XM");
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label4 =
        label(GroupBox3, "Label4", 68, 48, 211, 13, "Time last set on 00/00/0000 at 00:00:00 PM");
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label5 = label(GroupBox3, "Label5", 31, 72, 235, 13,
                   "Your system clock will update within sixty seconds");
    Label6 = label(GroupBox3, "Label6", 101, 88, 95, 13, "after setting the time");
}

// The tray's two hidden pictures, "Set The Time" and "Hide".
void TFormMain::buildButtons(QWidget* client) {
    Image1 = place<QLabel>(client, "Image1", 17, 326, 32, 32);
    Image1->hide();
    Image2 = place<QLabel>(client, "Image2", 51, 326, 32, 32);
    Image2->hide();

    Button2 = button(client, "Button2", 384, 328, "Set The Time", "Set the time now");
    Button4 = button(client, "Button4", 512, 328, "Hide", "Close this window");
}

void TFormMain::describeControls() {
    // For the keyboard and screen readers: what each control is, the
    // captions tied to their fields, Return on a focused push button.
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label7->setBuddy(Edit4);
    const std::pair<QWidget*, const char*> names[] = {
        {Edit1, "Host"},
        {Edit2, "Port"},
        {Edit4, "Seconds till timeout"},
        {ComboBox1, "Time zone"},
        {Image4, "Write to Horavane support"},
        {Image3, "Horavane logo"},
    };
    for (const auto& [widget, name] : names) {
        widget->setAccessibleName(QString::fromLatin1(name));
    }
    Image4->setAccessibleDescription(QString::fromLatin1(SupportAddress));
    for (QPushButton* b : {Button2, Button3, Button4}) {
        b->setAutoDefault(true);
    }

    // Screen readers skip what only decorates and the pictures never shown.
    for (QWidget* quiet : {static_cast<QWidget*>(Bevel1), static_cast<QWidget*>(Shape1),
                           static_cast<QWidget*>(Image1), static_cast<QWidget*>(Image2)}) {
        HideFromScreenReaders(quiet);
    }

    // The keyboard starts in the Host field.
    Edit1->setFocus();
    // Tab enters the mode group at the chosen option; the arrow keys move
    // between the options.
    const auto chosenTakesTab = [this] {
        for (QRadioButton* option : {RadioButton1, RadioButton2}) {
            option->setFocusPolicy(option->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        }
    };
    for (QRadioButton* option : {RadioButton1, RadioButton2}) {
        connect(option, &QRadioButton::toggled, this, chosenTakesTab);
    }
    chosenTakesTab();
}

void TFormMain::keepDesign(QWidget* client) {
    // The design's places, which every scale of the layout starts from.
    QList<QWidget*> placed = client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QGroupBox* box : client->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        placed << box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
    for (QWidget* widget : placed) {
        m_design.emplace_back(widget, widget->geometry());
    }

    // Labels show stored settings and texts from the server: never markup.
    for (QLabel* l : client->findChildren<QLabel*>()) {
        l->setTextFormat(Qt::PlainText);
    }
}

void TFormMain::buildStatusBarAndTimers() {
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    Timer1 = new ClassicTimer(1000, this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The daily timer counts the time the machine sleeps: "24 hours" is a
    // day of the wall clock, and a look that fell due during sleep runs at
    // resume.
    if (m_services.dailyClock != nullptr) {
        Timer2 = new SleepCountingTimer(m_services.firstDailyTickMs, *m_services.dailyClock, this);
    } else {
        auto* clock = new BootClock();
        Timer2 = new SleepCountingTimer(m_services.firstDailyTickMs, *clock, this);
        clock->setParent(Timer2); // gone after the timer that uses it
    }
    Timer2->setObjectName(QStringLiteral("Timer2"));
}

// The design font: 8 point "Default", 11 pixels high. Liberation Sans has
// Arial's metrics, which the captions' widths were measured with; where it
// is not installed the desktop's own family stands in, and the controls
// grow to fit its texts.
QFont TFormMain::designFont() {
    static const QString design = QStringLiteral("Liberation Sans");
    return QFont(QFontDatabase::hasFamily(design) ? design : QApplication::font().family());
}

void TFormMain::applyScale(qreal factor) {
    m_scale = factor;
    // Indicators and focus marks follow the layout (the style reads it).
    SetLayoutScale(this, factor);
    QFont font = designFont();
    font.setPixelSize(Scaled(DesignFontPixels, factor));
    setFont(font);
    QFont bold = font;
    bold.setBold(true);
    Label3->setFont(bold);

    const int minGap = Scaled(3, factor);
    const int margin = Scaled(8, factor);
    std::map<QWidget*, QRect> designOf;
    for (const auto& [widget, design] : m_design) {
        designOf[widget] = design;
    }
    // What each control's text needs, in this font.
    const std::map<QWidget*, std::pair<int, Anchor>> texts = {
        {Label1, {neededWidth(Label1), Anchor::Left}},
        {Label2, {neededWidth(Label2), Anchor::Left}},
        {Label7, {neededWidth(Label7), Anchor::Left}},
        {Edit2, {neededWidth(Edit2, QStringLiteral("65535")), Anchor::Left}},
        {Button3, {neededWidth(Button3), Anchor::Left}},
        {CheckBox1, {neededWidth(CheckBox1), Anchor::Left}},
        {RadioButton1, {neededWidth(RadioButton1), Anchor::Left}},
        {RadioButton2, {neededWidth(RadioButton2), Anchor::Left}},
        {Label3,
         {neededWidth(Label3, QStringLiteral("12/31/2026   12:59:59 PM")), Anchor::GrowsLeft}},
        {Label4,
         {neededWidth(Label4, QStringLiteral("Time last set on 12/31/2026 at 12:59:59 PM")),
          Anchor::GrowsLeft}},
        {Label5, {neededWidth(Label5), Anchor::Left}},
        {Label6, {neededWidth(Label6), Anchor::Left}},
        {Button2, {neededWidth(Button2), Anchor::Right}},
        {Button4, {neededWidth(Button4), Anchor::Right}},
        {Bevel1, {0, Anchor::Stretch}},
        {Shape1, {0, Anchor::Stretch}},
    };
    // Lays out the children of `container` and sets their places; returns
    // the width the container needs for them. `boxWidths` holds what the
    // group boxes among them need for their own children.
    const auto flow = [&](QWidget* container, int width, int gap, int rightMargin,
                          const std::map<QWidget*, int>& boxWidths) {
        std::vector<QWidget*> children;
        std::vector<FlowItem> items;
        for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const auto design = designOf.find(child);
            if (design == designOf.end()) {
                continue;
            }
            FlowItem item{Scaled(design->second, factor)};
            if (const auto text = texts.find(child); text != texts.end()) {
                item.needed = text->second.first;
                item.anchor = text->second.second;
                if (const auto* label = qobject_cast<QLabel*>(child)) {
                    item.trailingBlank = label->text().endsWith(QLatin1Char(' '));
                }
            } else if (const auto box = boxWidths.find(child); box != boxWidths.end()) {
                item.needed = box->second;
            }
            children.push_back(child);
            items.push_back(item);
        }
        const FlowResult result = Flow(items, width, gap, margin, rightMargin);
        for (std::size_t i = 0; i < children.size(); ++i) {
            children[i]->setGeometry(result.places[i]);
        }
        return result.width;
    };

    // Each box holds its controls with its title; the boxes of a column
    // share the widest one's width.
    std::map<QWidget*, int> boxWidths;
    for (QGroupBox* box : {GroupBox4, GroupBox2, GroupBox1, GroupBox3}) {
        const int designWidth = Scaled(designOf[box], factor).width();
        boxWidths[box] = std::max(flow(box, designWidth, minGap, Scaled(4, factor), {}),
                                  box->minimumSizeHint().width());
    }
    for (const auto& [top, bottom] : {std::pair{GroupBox4, GroupBox2}, {GroupBox1, GroupBox3}}) {
        const int column = std::max(boxWidths[top], boxWidths[bottom]);
        boxWidths[top] = boxWidths[bottom] = column;
    }
    QWidget* client = centralWidget();
    const int clientWidth = flow(client, 0, Scaled(7, factor), margin, boxWidths);
    // Never smaller than the design with this platform's menu bar and status
    // bar: every control stays whole, with the design's margin around them.
    client->setMinimumSize(clientWidth, client->childrenRect().bottom() + 1 + margin);
    StatusBar1->setFixedHeight(Scaled(19, factor));
    layout()->activate();
    setMinimumSize(minimumSizeHint());
    drawPictures();
}

// The desktop font's factor, or less where the window at that factor, with
// a frame around it, would not fit the available area of its screen: the
// text then shrinks with the rest.
void TFormMain::fitLayoutToScreen() {
    m_scale = FittingScale(m_fontScale, availableArea(), [this](qreal factor) {
        applyScale(factor);
        return minimumSize();
    });
}

void TFormMain::buildMenus() {
    ActionList1 = new StandardEditActions(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    const struct {
        QAction* action;
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
    } standard[] = {
        {ActionList1->undo(), "EditUndo1", "&Undo", nullptr,
         QKeySequence(Qt::ALT | Qt::Key_Backspace)},
        {ActionList1->cut(), "EditCut1", "Cu&t", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X)},
        {ActionList1->copy(), "EditCopy1", "&Copy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {ActionList1->paste(), "EditPaste1", "&Paste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V)},
    };
    for (const auto& s : standard) {
        s.action->setObjectName(QString::fromLatin1(s.name));
        s.action->setText(QString::fromLatin1(s.caption));
        if (s.hint != nullptr) {
            s.action->setToolTip(PlainToolTip(QString::fromLatin1(s.hint)));
        }
        s.action->setShortcut(s.shortcut);
    }
    EditUndo1 = ActionList1->undo();
    EditCut1 = ActionList1->cut();
    EditCopy1 = ActionList1->copy();
    EditPaste1 = ActionList1->paste();

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    File1 = MainMenu1->addMenu(QStringLiteral("&File"));
    File1->setObjectName(QStringLiteral("File1"));
    History1 = action(this, "History1", "History...", "How this clock has kept time");
    File1->addAction(History1);
    N4 = separator(File1, "N4");
    ShutDown3 = action(this, "ShutDown3", "S&hut Down", "Shut Down");
    File1->addAction(ShutDown3);

    Edit3 = MainMenu1->addMenu(QStringLiteral("&Edit"));
    Edit3->setObjectName(QStringLiteral("Edit3"));
    // The menu items take caption, shortcut and enabled state from their
    // actions, as linked items do.
    auto linked = [this](const char* name, QAction* source, const char* hint) {
        QAction* item = action(this, name, "", hint);
        auto copyState = [item, source] {
            item->setText(source->text());
            item->setShortcut(source->shortcut());
            item->setEnabled(source->isEnabled());
        };
        copyState();
        connect(source, &QAction::changed, item, copyState);
        connect(ActionList1, &StandardEditActions::updated, item, copyState);
        connect(item, &QAction::triggered, source, [source] { source->trigger(); });
        Edit3->addAction(item);
        return item;
    };
    Undo1 = linked("Undo1", EditUndo1, "Undo Last Edit");
    N3 = separator(Edit3, "N3");
    Cut1 = linked("Cut1", EditCut1, nullptr);
    Copy1 = linked("Copy1", EditCopy1, nullptr);
    Paste1 = linked("Paste1", EditPaste1, nullptr);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    About1 = action(PopupMenu1, "About1", "&Set Time", "Set the time now");
    Properties1 = action(PopupMenu1, "Properties1", "&Properties", "Properties");
    Suspend1 = action(PopupMenu1, "Suspend1", "Suspend", "Don't automatically set the time");
    Suspend1->setCheckable(true);
    PopupMenu1->addAction(About1);
    PopupMenu1->addAction(Properties1);
    History2 = action(PopupMenu1, "History2", "History...", "How this clock has kept time");
    PopupMenu1->addAction(History2);
    PopupMenu1->addAction(Suspend1);
    N1 = separator(PopupMenu1, "N1");
    ShutDown1 = action(PopupMenu1, "ShutDown1", "S&hut Down", "Shut Down");
    PopupMenu1->addAction(ShutDown1);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    SetTime1 = action(PopupMenu2, "SetTime1", "&Set Time", nullptr);
    Suspend2 = action(PopupMenu2, "Suspend2", "Suspend", nullptr);
    Suspend2->setCheckable(true);
    PopupMenu2->addAction(SetTime1);
    PopupMenu2->addAction(Suspend2);
    N2 = separator(PopupMenu2, "N2");
    ShutDown2 = action(PopupMenu2, "ShutDown2", "S&hut Down", nullptr);
    PopupMenu2->addAction(ShutDown2);

    centralWidget()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(centralWidget(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu2->popup(centralWidget()->mapToGlobal(at)); });
}

} // namespace horavane
