/*
 * Runs the monthly accounting close for the month of the chosen date. OkClick confirms the month
 * and year, then checks the month's state in a short read transaction, where only an open month
 * goes on. It then runs monthend::RunMonthEnd in a write transaction, with a callback that moves
 * the progress bar. The OK and Exit buttons are disabled during the run and re-enabled by a local
 * guard on every way out of OkClick.
 */
#include "closing/frmmendf.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "closing/monthend.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Makes a word-wrapped label with an object name, used for the title and both notices.
QLabel* notice(QWidget* parent, const QString& text, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}

}  // namespace

TfrmMendF::TfrmMendF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Месечно счетоводно приключване"));
    QLabel* title = notice(this, monthend::kNoticeTitle, "lblWarning");
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: red"));
    deDate = DayEdit(this, "deDate");
    // The date defaults to today, so the current month is closed unless another date is picked.
    deDate->setDate(sys::today());
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 100);
    pb->setValue(0);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnExit = buttons.btnExit;
    btnExit->setObjectName(QStringLiteral("btnExit"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Дата на приключване"), deDate);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(notice(this, monthend::kNoticeWhen, "lblWhen"));
    layout->addWidget(notice(this, monthend::kNoticeAfter, "lblAfter"));
    layout->addLayout(form);
    layout->addWidget(pb);
    layout->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    InstallEnterAsTab(this);
    resize(520, 260);
    FitHeightToWidth(this);
    deDate->setFocus();
}

void TfrmMendF::OkClick() {
    const QDate date = deDate->date();
    // Only the month and year are used; 17.03 and 01.03 of one year close the same month.
    const int year = date.year(), month = date.month();
    if (!ConfirmDlg(monthend::ConfirmText(month, year)))
        return;
    pb->setRange(0, 100);
    pb->setValue(0);
    {
        // The read transaction ends with this block, before the write transaction is opened.
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
        switch (monthend::ReadMonthState(read, month, year)) {
            case monthend::MonthState::NoYear:
                ShowWarning(monthend::kNoYearText);
                return;
            case monthend::MonthState::Closed:
                ShowWarning(monthend::kAlreadyClosedText);
                return;
            case monthend::MonthState::Open:
                break;
        }
    }
    btnOk->setEnabled(false);
    btnExit->setEnabled(false);
    // A run that fails leaves the bar empty; one that ends leaves it full beside its message.
    struct Enable {
        TfrmMendF* f;
        bool ended = false;
        ~Enable() {
            if (!ended)
                f->pb->setValue(0);
            f->btnOk->setEnabled(true);
            f->btnExit->setEnabled(true);
        }
    } enable{this};
    fb::Transaction write(Datam->db, fb::Isolation::ReadCommittedNoWait);
    try {
        // The range is reset on every call, and pending events are processed, user input excluded,
        // so the bar repaints during the run.
        monthend::RunMonthEnd(write, month, year, [this](int done, int total) {
            pb->setRange(0, total);
            pb->setValue(done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    // The bar is filled before ended is set, so the guard leaves it full beside the done message.
    pb->setValue(pb->maximum());
    enable.ended = true;
    AppMessageBox(monthend::kDoneText);
}

void ShowMonthEnd() {
    TfrmMendF f;
    ui::execDialog(f);
}
