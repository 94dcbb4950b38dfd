/*
 * Lets the user tick the kinds of rent contract and the date of a monthly close, and checks the
 * choice before accepting it. The kinds are read once, in a short read-committed transaction,
 * while the dialog is built. OK hands the ticked codes, the date and the current user to
 * CheckRentCloseChoice and keeps the result in `choice`. AskRentCloseKinds copies that result out
 * once the dialog is accepted.
 */
#include "rent/close/frmrentmdlgf.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/close/closewindow.h"

TfrmRentMDlgF::TfrmRentMDlgF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Избор на видове договори за месечно приключване"));
    resize(520, 420);

    Datam->Transaction.commitIfActive();
    edDate = new QDateEdit(sys::today(), this);
    TakeDatesTypedWhole(edDate);
    edDate->setCalendarPopup(true);
    edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));

    lvKinds = new QTreeWidget(this);
    closewin::SetUpChoiceKinds(lvKinds, QStringLiteral("Вид договор за наем"));
    {
        // Every kind is listed; the rights are tested on OK.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        // Rows with a code of 0 or below, or no code at all, are not listed; the list follows code
        // order.
        fb::Query q(tr, QStringLiteral("Select * from Vidna where code>0 order by code"));
        q.exec();
        while (q.next()) {
            const fb::Value code = q.value(QStringLiteral("CODE"));
            closewin::AddChoiceKind(lvKinds, code.isNull() ? std::nullopt : std::optional<int>(code.toInt()),
                                    q.value(QStringLiteral("NAME")).toString().trimmed());
        }
        q.close();
        guard.commit();
    }
    lvKinds->resizeColumnToContents(0);

    cbAll = new QCheckBox(QStringLiteral("Маркирай всички"), this);
    btnInfo = new QPushButton(QStringLiteral("Информация"), this);
    btnInfo->setAutoDefault(false);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Дата на месечно приключване:"), this));
    dateRow->addWidget(edDate);
    dateRow->addStretch();
    QHBoxLayout* markRow = closewin::MakeMarkRow(cbAll, btnInfo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dateRow);
    layout->addWidget(lvKinds, 1);
    layout->addLayout(markRow);
    layout->addLayout(ok.row);

    contractwin::ConnectMarkAll(cbAll, lvKinds);
    connect(btnInfo, &QPushButton::clicked, this, &TfrmRentMDlgF::InfoClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmRentMDlgF::OkClick);
}

void TfrmRentMDlgF::OkClick() {
    const QList<int> ticked = closewin::TickedCodes(lvKinds);
    // A refused choice shows its reason and leaves the dialog open, with `choice` as it was. On
    // success, the kinds whose month is already closed are shown before the dialog closes.
    try {
        choice = CheckRentCloseChoice(ticked, edDate->date(), CurUserId);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    closewin::ShowClosedKinds(choice.closedLines);
    accept();
}

void TfrmRentMDlgF::InfoClick() {
    // The information is for the date in the edit at the moment of the click, which need not be
    // the date finally accepted.
    QStringList lines = RentCloseInfoLines(edDate->date());
    ShowTextViewer(lines, QStringLiteral("Информация за извършено месечно приключване за видове договори!"),
                   true, false);
}

void AskRentCloseKinds(QString& kinds, QString& title, QDate& date, bool& realClose) {
    // The outputs are emptied before the dialog runs; that is how a cancel leaves them empty.
    kinds.clear();
    title.clear();
    date = QDate();
    realClose = false;
    TfrmRentMDlgF dlg;
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    kinds = dlg.choice.kinds;
    title = dlg.choice.title;
    date = dlg.choice.closeDate;
    realClose = dlg.choice.realCloseAllowed;
}
