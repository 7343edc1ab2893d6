#pragma once

#include "main/history_plot.h"

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace horavane {

// "History...": how this clock has kept time. The drift sentence, the plot
// of the last 90 days, the records as a table that sorts by any column,
// and "Copy" for the records as tab-separated text. Built when first asked
// for, never at start-up. Every text from the records is shown as plain
// text.
class THistoryWindow : public QDialog {
    Q_OBJECT

public:
    // `scale` and `font`: the main window's, so both grow together.
    THistoryWindow(qreal scale, const QFont& font, QWidget* parent = nullptr);

    // Shows the records (oldest first) for the period that ends at
    // `nowMicros`, dates and times as `zone` tells them; `problem`, when
    // not empty, says why the records could not be read.
    void setRecords(std::vector<SettingRecord> records, std::int64_t nowMicros, ZoneClock zone,
                    const QString& problem = {});

    // Sized and placed inside the screen's `available` area, the window
    // manager's frame included.
    void fitInside(const QRect& available);
    // What the window manager adds around the window: the real frame once
    // there is one, an allowance until then.
    QMargins frameAllowance() const;

    // The records as "Copy" puts them on the clipboard: in the table's
    // order.
    QString recordsText() const;

    QLabel* DriftLabel = nullptr;
    QLabel* ProblemLabel = nullptr;
    THistoryPlot* Plot = nullptr;
    QTableWidget* Table = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    void fillTable();
    // Sizes the columns to what they hold, the server's within a limit,
    // and keeps the table wide enough for all of them.
    void fitColumns();
    void copyRecords();

    qreal m_scale;
    std::vector<SettingRecord> m_records;
};

} // namespace horavane
