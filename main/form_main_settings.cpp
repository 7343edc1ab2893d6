// Settings: load, apply at the first activation, save, and "Use Defaults".

#include "form_main.h"
#include "history.h"
#include "int_text.h"
#include "registry/registry_hive.h"
#include "time_texts.h"
#include "ui/controls.h"
#include "ui/dialogs.h"
#include "ui/edit_actions.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

namespace {

constexpr const char* StoreName = "HORAVANE.INI";
constexpr const char* Section = "All";

std::string text(const QString& s) {
    return s.toStdString();
}
QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

void TFormMain::GetHistory() {
    TRegIniFile store(m_services.hive, StoreName);
    History.Host = store.ReadString(Section, "Host", DefaultHost);
    History.Port = store.ReadString(Section, "Port", "13");
    History.TimeOut = store.ReadString(Section, "TimeOut", "30");
    History.TimeZone = store.ReadString(Section, "TimeZone", "-1");
    History.DST = store.ReadString(Section, "DST", "false");
    History.Daily = store.ReadString(Section, "Daily", "false");
    History.LastSet = store.ReadString(Section, "LastSet", NeverSetText);
    History.Width = store.ReadString(Section, "Width", "620");
    History.Height = store.ReadString(Section, "Height", "384");
    History.LastSetDayMark = LastSetDayMark(History.LastSet);
}

void TFormMain::SetHistory() {
    // Until the stored settings have been put into the window, its fields
    // hold design values the user has never seen; saving them would replace
    // the user's settings, the daily choice included.
    if (!m_settingsShown) {
        return;
    }
    TRegIniFile store(m_services.hive, StoreName);
    History.Host = text(Edit1->text());
    History.Port = text(Edit2->text());
    History.TimeOut = text(Edit4->text());
    History.TimeZone = IntToStr(ComboBox1->currentIndex());
    const QSize size = outerSize();
    History.Width = IntToStr(size.width());
    History.Height = IntToStr(size.height());
    History.DST = CheckBox1->isChecked() ? "true" : "false";
    History.Daily = RadioButton1->isChecked() ? "true" : "false";
    History.LastSet = text(Label4->text());

    store.WriteString(Section, "Host", History.Host);
    store.WriteString(Section, "Port", History.Port);
    store.WriteString(Section, "TimeOut", History.TimeOut);
    store.WriteString(Section, "TimeZone", History.TimeZone);
    store.WriteString(Section, "DST", History.DST);
    store.WriteString(Section, "Daily", History.Daily);
    store.WriteString(Section, "LastSet", History.LastSet);
    store.WriteString(Section, "Width", History.Width);
    store.WriteString(Section, "Height", History.Height);
}

void TFormMain::FormActivate() {
    // From here on the user has seen the window's fields, so saves may go
    // ahead even if this apply stops on a damaged value: the next save
    // repairs it.
    m_settingsShown = true;
    GetHistory();
    reportDamagedSettingsFile();
    setOuterWidth(StrToInt(History.Width));
    setOuterHeight(StrToInt(History.Height));
    Edit1->setText(qtext(History.Host));
    Edit2->setText(qtext(History.Port));
    Edit4->setText(qtext(History.TimeOut));
    // Compared as texts, as it always was: "-2" and "10" compare greater
    // than "-1" and then select nothing.
    if (History.TimeZone > std::string("-1")) {
        const int zone = StrToInt(History.TimeZone);
        ComboBox1->setCurrentIndex(zone >= 0 && zone < ComboBox1->count() ? zone : -1);
    }
    CheckBox1->setChecked(History.DST == "true");
    // Choosing a button runs its handler only when it was not chosen before.
    if (History.Daily == "true") {
        RadioButton1->setChecked(true);
    } else {
        RadioButton2->setChecked(true);
    }
    Label4->setText(qtext(History.LastSet));
    File1->menuAction()->setEnabled(true);
    for (QAction* item : {ShutDown3, Undo1, Cut1, Copy1, Paste1}) {
        item->setEnabled(true);
    }
    // The edit items follow their actions again from the next change on.
    ActionList1->update();
}

void TFormMain::reportDamagedSettingsFile() {
    if (m_damageReported || m_services.hive.State() != RegistryHive::FileState::Damaged) {
        return;
    }
    m_damageReported = true;
    m_services.dialogs.errorBox(
        QStringLiteral("The settings file %1 is damaged. Horavane starts with its default "
                       "settings and will not change that file. To start afresh, move the file "
                       "away and start Horavane again.")
            .arg(QString::fromStdString(m_services.hive.path())));
}

void TFormMain::Button3Click() {
    Edit1->setText(QString::fromLatin1(DefaultHost));
    Edit2->setText(QStringLiteral("13"));
    Edit4->setText(QStringLiteral("30"));
}
