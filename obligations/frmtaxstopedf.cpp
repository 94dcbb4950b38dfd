/*
 * Reads the obligation's stop state once, in a short read-committed transaction, and that snapshot
 * shapes the whole dialog. A stopped obligation shows its stored date and reason read-only and
 * offers only the restart. A running one offers today's date and an empty reason for the stop.
 * ActionClick picks Stop or Restart from the same snapshot, writes through the shared write
 * transaction and accepts; a rule refusal is shown as a warning and the dialog stays open.
 */
#include "obligations/frmtaxstopedf.h"

#include <QApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

TfrmTaxStopedF::TfrmTaxStopedF(int obligationId, QWidget* parent)
    : QDialog(parent), obligationId_(obligationId) {
    setWindowTitle(QStringLiteral("Сприране на начисляване на задължения за вид вземане"));
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        // Nothing rereads this state: a stop or restart made elsewhere while the dialog is open is
        // not seen, and ActionClick still acts on what was read here.
        state_ = taxfreestop::ReadStop(tr, obligationId_);
        tr.commit();
    }
    dtStop = DayEdit(this, "dtStop");
    edOsn = LimitedEdit(this, taxfreestop::kReasonLength, "edOsn");
    RefuseForeignCharacters(edOsn);
    // Sized for a reason of the full allowed length, so a stored reason shows whole.
    WideEnoughFor(edOsn, QString(taxfreestop::kReasonLength, QLatin1Char('W')));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Дата на спиране"), dtStop);
    form->addRow(QStringLiteral("Основание:"), edOsn);
    btnAction = new QPushButton(this);
    btnAction->setObjectName(QStringLiteral("btnAction"));
    btnAction->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAction);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    if (state_.stopped) {
        // Only a valid stored date is shown; otherwise the editor keeps the date it was created
        // with.
        if (state_.date.isValid())
            dtStop->setDate(state_.date);
        edOsn->setText(state_.reason);
        // Read-only and out of the focus chain, so restarting is the only thing a stopped
        // obligation's form can do.
        dtStop->setReadOnly(true);
        dtStop->setFocusPolicy(Qt::NoFocus);
        SetReadOnlyLook(edOsn);
        edOsn->setFocusPolicy(Qt::NoFocus);
        btnAction->setText(QStringLiteral("Отмени спирането"));
        btnAction->setFocus();
    } else {
        dtStop->setDate(sys::today());
        btnAction->setText(QStringLiteral("Спри"));
        dtStop->setFocus();
    }
    InstallEnterAsTab(this);
    connect(btnAction, &QPushButton::clicked, this, [this] { ActionClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmTaxStopedF::ActionClick() {
    // A database failure passes on to the program's error box; the form stays open.
    try {
        // The branch follows the state read at opening; on a restart the date and reason fields
        // are not used.
        if (state_.stopped)
            taxfreestop::Restart(Datam->trWrite, obligationId_);
        else
            taxfreestop::Stop(Datam->trWrite, obligationId_, dtStop->date(), edOsn->text());
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    // Reached only when the write raised no rule error, so OK always means the change was made.
    accept();
}

void ShowTaxFreeStop(int obligationId) {
    TfrmTaxStopedF f(obligationId, QApplication::activeWindow());
    ui::execDialog(f);
}
