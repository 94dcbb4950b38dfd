/*
 * Runs the day end. The dialog shows the last closed day and proposes today both as the day to
 * close and as the new accounting date. accept checks the dates and asks for confirmation. It then
 * takes the day-end lock, checks again, transfers licence fees and opens the interest dialog.
 * Last, it confirms the new date and runs RunEndDay, each stop returning with the dialog open.
 */
#include "closing/frmdayendf.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "closing/dayend.h"
#include "closing/frmdayolixf.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/longdate.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

QDateEdit* LongDayEdit(QWidget* parent, const char* name) {
    QDateEdit* d = DayEdit(parent, name);
    ShowDateLong(d);
    return d;
}

}  // namespace

TfrmDayEndF::TfrmDayEndF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmDayEndF"));
    setWindowTitle(QStringLiteral("Дневно приключване"));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);
    auto* notice = new QPlainTextEdit(this);
    notice->setObjectName(QStringLiteral("mNotice"));
    notice->setPlainText(
        QStringLiteral("Желателно е преди дневното приключване да сте разпечатали справките\n"
                       "отразяващи финансовото състояние за приключвания период.\n"
                       "Дневното приключване ще занули дневните обороти по счетоводните сметки\n"
                       "и ще ги подготви за новата счетоводна дата.\n"
                       "По сметките, за които сте указали, че желаете да се начисляват лихви за\n"
                       "да бъдат последните коректни е необходимо за приключвания период \n"
                       "въведените от Вас лихвени проценти да бъдат коректни."));
    notice->setReadOnly(true);
    notice->setFocusPolicy(Qt::NoFocus);
    notice->setLineWrapMode(QPlainTextEdit::NoWrap);
    SetReadOnlyLook(notice);
    const QFontMetrics fm(notice->font());
    // The notice does not wrap, so it is made as wide as its longest line plus 40 pixels and as
    // tall as its seven lines plus 16.
    notice->setMinimumWidth(fm.horizontalAdvance(QStringLiteral(
                                "Дневното приключване ще занули дневните обороти по счетоводните сметки")) +
                            40);
    notice->setFixedHeight(fm.lineSpacing() * 7 + 16);
    layout->addWidget(notice);

    auto* form = new QFormLayout;
    dLastEndedDAte = LongDayEdit(this, "dLastEndedDAte");
    // The last closed day is only shown; accept refreshes it from the database.
    dLastEndedDAte->setEnabled(false);
    dWorkingDate = LongDayEdit(this, "dWorkingDate");
    dNewWorkingDate = LongDayEdit(this, "dNewWorkingDate");
    form->addRow(QStringLiteral("Последно приключен счетоводен ден:"), dLastEndedDAte);
    form->addRow(QStringLiteral("Дата на прикючване:"), dWorkingDate);
    form->addRow(QStringLiteral("Дата за нов счетоводен ден:"), dNewWorkingDate);
    layout->addLayout(form);
    const OkExitRow ok = MakeOkExitRow(this);
    layout->addLayout(ok.row);
    connect(ok.btnOk, &QPushButton::clicked, this, &TfrmDayEndF::accept);

    const QDate today = sys::today();
    // The last closed day and both proposed dates are stored in the shared data module, which the
    // interest dialog reads later.
    Datam->LastClosedDate = dayend::ReadLastClosedDate(Datam->db, today);
    Datam->ClosingDate = today;
    Datam->NewAccountingDate = today;
    dLastEndedDAte->setDate(Datam->LastClosedDate);
    dWorkingDate->setDate(Datam->ClosingDate);
    dNewWorkingDate->setDate(today);
    dWorkingDate->setFocus();
    InstallEnterAsTab(this);
}

TfrmDayEndF::~TfrmDayEndF() = default;

void TfrmDayEndF::accept() {
    Datam->ClosingDate = dWorkingDate->date();
    Datam->NewAccountingDate = dNewWorkingDate->date();
    // The dates are copied into the data module first, so the checks, the interest dialog and
    // RunEndDay all use the values on screen; a non-empty refusal stops here.
    QString refusal =
        dayend::DatesRefusal(Datam->ClosingDate, Datam->NewAccountingDate, Datam->LastClosedDate);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    if (!ConfirmYesNo(dayend::ConfirmClosingText(Datam->ClosingDate, Datam->NewAccountingDate)))
        return;
    // The lock is taken only after the first confirmation; a RuleError from take is shown as a
    // warning and stops the close.
    dayend::TDayEndLock lock(Datam->db);
    try {
        lock.take();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    // Another desk may have closed a day since the dialog opened: checked again under the lock.
    Datam->LastClosedDate = dayend::ReadLastClosedDate(Datam->db, sys::today());
    dLastEndedDAte->setDate(Datam->LastClosedDate);
    refusal = dayend::DatesRefusal(Datam->ClosingDate, Datam->NewAccountingDate, Datam->LastClosedDate);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    if (CfgHasLic) {
        // Whatever happens in the transfer, the day end goes on.
        try {
            // Any std::exception from the transfer is logged and shown as a warning, and the close
            // goes on.
            modules::ShowLicTransfer();
        } catch (const std::exception& e) {
            WriteLog(QStringLiteral("Day end: licence transfer: ") + QString::fromUtf8(e.what()));
            ShowWarning(QStringLiteral("Годишните такси по лицензии не са прехвърлени:\n") +
                        QString::fromUtf8(e.what()));
        }
    }
    try {
        // Opening the interest dialog first extends the newest rate period; a RuleError or
        // database error there stops the day end before ENDDAY runs.
        ShowInterestAccrual();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    if (!ConfirmYesNo(dayend::ConfirmNewDateText(Datam->NewAccountingDate)))
        return;
    try {
        // ENDDAY runs only after the second confirmation, and the lock is released only after it
        // succeeds.
        dayend::RunEndDay(Datam->db, Datam->ClosingDate, Datam->NewAccountingDate);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    lock.release();
    // The success message ends with the new accounting date as day.month.year, then the dialog
    // closes through QDialog::accept.
    ShowInfo(dayend::kDoneText + Datam->NewAccountingDate.toString(QStringLiteral("dd.MM.yyyy")));
    QDialog::accept();
}

void ShowDayEnd() {
    TfrmDayEndF f;
    ui::execDialog(f);
}
