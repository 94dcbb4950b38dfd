/*
 * Terminates a contract: takes the end date, the ground and whether the monthly payment is owed
 * for the end day, then calls EndDogRent on Datam->trWrite with WorkYear. Only after a termination
 * that throws nothing does it open the contract's financial plan and accept; a refusal or a
 * database error keeps the window open so it can be tried again.
 */
#include "rent/contract/deed/frmdogendf.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentend.h"
#include "rent/contract/deed/frmfinplanf.h"

TfrmDogEndF::TfrmDogEndF(int contractId, const QString& caption, QWidget* parent)
    : QDialog(parent), contractId_(contractId), caption_(caption) {
    setWindowTitle(QStringLiteral("Прекратяване на договор"));
    lblContract = new QLabel(caption, this);
    dEnd = new QDateEdit(Datam->ServerDate(), this);
    TakeDatesTypedWhole(dEnd);
    dEnd->setObjectName(QStringLiteral("dEnd"));
    dEnd->setCalendarPopup(true);
    dEnd->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edOsn = LimitedEdit(this, 80, "edOsn");
    cbDue = new QComboBox(this);
    cbDue->setObjectName(QStringLiteral("cbDue"));
    // The order matters: End treats index 1, "ДА", as owed and index 0, "НЕ", as not owed, so the
    // default is not owed.
    cbDue->addItems({QStringLiteral("НЕ"), QStringLiteral("ДА")});
    auto* due =
        new QLabel(QStringLiteral("За датата на прекратяване се дължи сума по месечната вноска"), this);
    due->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Договор:"), lblContract);
    form->addRow(QStringLiteral("Дата на прекратяване"), dEnd);
    form->addRow(QStringLiteral("Основание"), edOsn);
    const OkExitRow okExit = MakeOkExitRow(this);
    btnOk = okExit.btnOk;
    btnExit = okExit.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(due);
    layout->addWidget(cbDue, 0, Qt::AlignLeft);
    layout->addLayout(okExit.row);
    resize(480, 0);
    FitHeightToWidth(this);

    connect(btnOk, &QPushButton::clicked, this, [this] { End(); });
}

void TfrmDogEndF::End() {
    if (!ConfirmYesNo(
            QStringLiteral("Потвърдете прекратяването на договор: ") + caption_ +
            QStringLiteral(" Действието е необратимо така, че бъдете внимателни! Автоматично ще бъде "
                           "коригиран и финансовия план по договора.") +
            QStringLiteral("\r\n") +
            QStringLiteral("Прегледайте автоматично коригирания финансов план и при необходимост го "
                           "променете според собствената си преценка.")))
        return;
    // The request is built only after the user confirms; the due flag is true only for "ДА".
    const DogRentEnd end{contractId_, dEnd->date(), edOsn->text(), cbDue->currentIndex() == 1};
    try {
        EndDogRent(Datam->trWrite, end, WorkYear);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        // Nothing was written; the window stays and may be confirmed again.
        ShowError(e.message());
        return;
    }
    // The plan is opened only after EndDogRent has returned normally, so it shows the plan as
    // corrected by the termination.
    ShowFinPlan(contractId_);
    accept();
}

// The unnamed int is the object id named in the header; this window does not use it.
void ShowDogRentEnd(int contractId, int, const QString& caption) {
    TfrmDogEndF f(contractId, caption, QApplication::activeWindow());
    ui::execDialog(f);
}
