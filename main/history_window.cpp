/*
 * Builds the history dialog: a bold drift sentence, a problem line shown only when there is one,
 * the plot, a sortable table, and Copy and Close. setRecords keeps the records, builds the picture
 * of the HistoryPeriodDays days that end now, hands it to the plot and refills the table. The
 * table and the copied text both read the zone back from the plot's picture, so setRecords has to
 * run before them. Each row keeps the index of its record, so copying follows whatever order the
 * user sorted to. fitInside sizes and places the window from its design size and the frame around
 * it.
 */
#include "main/history_window.h"

#include "main/layout_scale.h"
#include "main/window_size.h"
#include "platform/ui/window_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace horavane {

namespace {

// The window's size at the layout's factor 1, when the screen has room.
constexpr int DesignWidth = 640;
constexpr int DesignHeight = 560;

// One day in microseconds, the unit of every instant here: 86,400 seconds times a million.
constexpr std::int64_t Day = 86400LL * 1000000;

enum Column {
    WhenColumn,
    ServerColumn,
    OffsetColumn,
    UncertaintyColumn,
    QueriesColumn,
    ByColumn,
    // Placed after the last real column, so its value is the column count, six.
    Columns
};

// A cell that sorts by its key (a number, or the text itself) rather than
// by what it shows.
class Cell : public QTableWidgetItem {
public:
    // The text is what the user reads; the key decides the order. Cells can be selected but not
    // edited.
    Cell(const std::string& text, QVariant key)
        : QTableWidgetItem(QString::fromStdString(text)), m_key(std::move(key)) {
        setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    bool operator<(const QTableWidgetItem& other) const override {
        // Against an item that is not a Cell, Qt's own text comparison decides.
        const auto* cell = dynamic_cast<const Cell*>(&other);
        if (cell == nullptr) {
            return QTableWidgetItem::operator<(other);
        }
        // A number key compares as a number, so -2 s sorts below 1 s and 10 queries above 9, which
        // comparing the shown texts would get wrong; other keys compare as text in the user's
        // locale. fillTable gives all cells of a column the same kind of key.
        if (m_key.typeId() == QMetaType::LongLong) {
            return m_key.toLongLong() < cell->m_key.toLongLong();
        }
        return m_key.toString().localeAwareCompare(cell->m_key.toString()) < 0;
    }

private:
    QVariant m_key;
};

// The record a row shows, kept with its first cell.
constexpr int RecordRole = Qt::UserRole + 1;

// Record texts such as server names are shown as plain text, so markup in them is never
// interpreted.
QLabel* plainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

THistoryWindow::THistoryWindow(qreal scale, const QFont& font, QWidget* parent)
    : QDialog(parent), m_scale(scale) {
    setObjectName(QStringLiteral("FormHistory"));
    setWindowTitle(QStringLiteral("Horavane: History"));
    // A top-level window with only a title, a system menu and a close button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(font);

    DriftLabel = plainLabel(this, "DriftLabel");
    QFont bold = font;
    bold.setBold(true);
    DriftLabel->setFont(bold);
    ProblemLabel = plainLabel(this, "ProblemLabel");
    // Hidden until setRecords is given a problem to show.
    ProblemLabel->hide();

    Plot = new THistoryPlot(scale, this);
    Plot->setObjectName(QStringLiteral("Plot"));
    Plot->setMinimumSize(Scaled(400, scale), Scaled(160, scale));
    Plot->setAccessibleName(
        QStringLiteral("Offsets of the settings in the last %1 days").arg(HistoryPeriodDays));

    // Created with no rows; fillTable sets the row count.
    Table = new QTableWidget(0, Columns, this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setHorizontalHeaderLabels({QStringLiteral("Date and time"), QStringLiteral("Server"),
                                      QStringLiteral("Offset"), QStringLiteral("Uncertainty"),
                                      QStringLiteral("Queries"), QStringLiteral("By")});
    Table->setAccessibleName(QStringLiteral("Settings"));
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setWordWrap(false);
    Table->verticalHeader()->hide();
    // One line of text a row, as a list shows it.
    Table->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + Scaled(6, scale));
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->setMinimumHeight(Scaled(100, scale));

    CopyButton = new QPushButton(QStringLiteral("Copy"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setDefault(true);
    for (QPushButton* b : {CopyButton, CloseButton}) {
        b->setMinimumSize(Scaled(97, scale), Scaled(25, scale));
    }
    connect(CopyButton, &QPushButton::clicked, this, &THistoryWindow::copyRecords);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CopyButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    const int margin = Scaled(8, scale);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(Scaled(6, scale));
    layout->addWidget(DriftLabel);
    layout->addWidget(ProblemLabel);
    // Of any spare height, the plot takes three parts and the table two.
    layout->addWidget(Plot, 3);
    layout->addWidget(Table, 2);
    layout->addLayout(buttons);
}

void THistoryWindow::setRecords(std::vector<SettingRecord> records, std::int64_t nowMicros,
                                ZoneClock zone, const QString& problem) {
    m_records = std::move(records);
    HistoryPicture picture;
    // The picture gets its own copy; m_records stays for the table and for copying.
    picture.records = m_records;
    picture.toMicros = nowMicros;
    // 90 days back from now is 90 × 86,400,000,000 microseconds, worked out in 64 bits because Day
    // is std::int64_t.
    picture.fromMicros = nowMicros - HistoryPeriodDays * Day;
    picture.drift = EstimateDrift(m_records, picture.fromMicros);
    picture.zone = std::move(zone);
    // Both texts are made before the picture is moved into the plot, while its drift and zone are
    // still here to read.
    const QString drift = QString::fromStdString(DriftText(picture.drift));
    const QString last = QString::fromStdString(LastSettingText(m_records, picture.zone));
    Plot->setPicture(std::move(picture));
    DriftLabel->setText(drift);
    ProblemLabel->setText(problem);
    ProblemLabel->setVisible(!problem.isEmpty());
    // What the picture shows, in words.
    Plot->setAccessibleDescription(drift + QStringLiteral(". ") + last);
    // fillTable reads the zone from the plot, so it has to run after setPicture.
    fillTable();
}

void THistoryWindow::fillTable() {
    const ZoneClock& zone = Plot->picture().zone;
    // Sorting is turned off while the rows are filled; with it on, each cell set could re-sort the
    // table and later cells of a row would land in a row that has moved.
    Table->setSortingEnabled(false);
    Table->clearContents();
    Table->setRowCount(static_cast<int>(m_records.size()));
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const SettingRecord& r = m_records[i];
        const int row = static_cast<int>(i);
        auto* when = new Cell(DateTimeText(zone(r.atMicros)), qlonglong{r.atMicros});
        // The record's index in m_records stays with the first cell, so recordsText can still find
        // the record after any sort.
        when->setData(RecordRole, qulonglong{i});
        Table->setItem(row, WhenColumn, when);
        Table->setItem(row, ServerColumn, new Cell(r.server, QString::fromStdString(r.server)));
        Table->setItem(row, OffsetColumn,
                       new Cell(OffsetText(r.offsetMicros), qlonglong{r.offsetMicros}));
        Table->setItem(row, UncertaintyColumn,
                       new Cell(SecondsText(r.uncertaintyMicros), qlonglong{r.uncertaintyMicros}));
        Table->setItem(row, QueriesColumn,
                       new Cell(std::to_string(r.queries), qlonglong{r.queries}));
        const std::string by = ByText(r.by);
        Table->setItem(row, ByColumn, new Cell(by, QString::fromStdString(by)));
    }
    // Every column but the last is sized to its contents; the last one, By, stretches to the
    // table's edge.
    for (int column = WhenColumn; column < ByColumn; ++column) {
        Table->resizeColumnToContents(column);
    }
    // The newest first, until the user sorts otherwise.
    Table->setSortingEnabled(true);
    // Sorting by the instant key, descending, puts the newest setting first.
    Table->sortByColumn(WhenColumn, Qt::DescendingOrder);
}

QString THistoryWindow::recordsText() const {
    std::vector<const SettingRecord*> rows;
    for (int row = 0; row < Table->rowCount(); ++row) {
        const QTableWidgetItem* when = Table->item(row, WhenColumn);
        // A row with no first cell gets an index past the end, and such rows are skipped, so no
        // record outside m_records is read.
        const auto index =
            when != nullptr ? when->data(RecordRole).toULongLong() : m_records.size();
        if (index < m_records.size()) {
            rows.push_back(&m_records[index]);
        }
    }
    return QString::fromStdString(RecordsAsTabSeparated(rows, Plot->picture().zone));
}

void THistoryWindow::copyRecords() {
    QApplication::clipboard()->setText(recordsText());
}

QMargins THistoryWindow::frameAllowance() const {
    // The difference between the outer frame and the inner geometry on each side gives the frame's
    // width on that side.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins real(inner.left() - outer.left(), inner.top() - outer.top(),
                        outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (!real.isNull()) {
        return real;
    }
    // Before the window is first shown its frame is not known: window
    // managers draw title bars in about two lines of the font, and thin
    // borders.
    const int title = 2 * QFontMetrics(font()).height();
    // Two pixels on each side and a title bar two font lines high: a 16-pixel line gives a
    // 32-pixel title.
    return {2, title, 2, 2};
}

void THistoryWindow::fitInside(const QRect& available) {
    const QMargins frame = frameAllowance();
    // The room for the window itself is the available area less the frame.
    const QSize room = available.marginsRemoved(frame).size();
    const QSize wanted(Scaled(DesignWidth, m_scale), Scaled(DesignHeight, m_scale));
    // At a factor of 1.5 the design asks for 960 by 840, which goes with the minimum size hint and
    // the room to BoundedOuterSize.
    resize(BoundedOuterSize(wanted, minimumSizeHint(), room));
    // The size grown by the frame is placed, so the title bar and borders are placed inside the
    // available area as well.
    MoveFrameTo(*this, PlacedInside(size().grownBy(frame), available), frame);
}

} // namespace horavane
