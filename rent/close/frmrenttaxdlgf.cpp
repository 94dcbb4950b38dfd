/*
 * Builds the dialog that picks the kinds of financial relation to close and the close date, and
 * hands the accepted choice to the caller. OkClick passes the ticked codes and the date to
 * CheckTaxCloseChoice, which either throws a RuleError, shown as a warning while the dialog stays
 * open, or returns the choice, whose closed lines are shown before the dialog is accepted.
 * AskTaxCloseKinds copies the choice out and stores its real-close answer in a file-level flag
 * that TaxRealCloseAllowed reads later, so the flag reflects only the last accepted choice.
 */
#include "rent/close/frmrenttaxdlgf.h"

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
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/longdate.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/close/closewindow.h"
#include "rent/close/taxclose.h"

namespace {
// Starts false and is set only by an accepted AskTaxCloseKinds; a cancelled dialog leaves the
// previous answer in place.
bool realCloseAllowed = false;
}  // namespace

TfrmRentTaxDlgF::TfrmRentTaxDlgF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRentTaxDlgF"));
    setWindowTitle(QStringLiteral("Избор на видове договори за месечно приключване"));
    resize(560, 440);

    // Commits the shared transaction if it is active, so the dialog starts outside any pending
    // work of it.
    Datam->Transaction.commitIfActive();
    edDate = new QDateEdit(sys::today(), this);
    TakeDatesTypedWhole(edDate);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setCalendarPopup(true);
    ShowDateLong(edDate, LongDate::WithoutWeekday);

    lvKinds = new QTreeWidget(this);
    lvKinds->setObjectName(QStringLiteral("lvKinds"));
    closewin::SetUpChoiceKinds(lvKinds, QStringLiteral("Вид финансово отношение"));
    // A kind whose code is null is added with no code (std::nullopt) instead of its stored number.
    for (const TTaxCloseKind& k : TaxCloseKinds())
        closewin::AddChoiceKind(lvKinds, k.codeNull ? std::nullopt : std::optional<int>(k.code), k.name);
    lvKinds->resizeColumnToContents(0);

    auto* note = new QLabel(
        QStringLiteral(
            "Видовете финансови отношения могат да се приключват за един и същи месец по различно "
            "време: маркирайте тези, които приключвате сега. Приключеният вече месец на избран вид "
            "позволява само тестово приключване."),
        this);
    note->setWordWrap(true);
    cbAll = new QCheckBox(QStringLiteral("Маркирай всички"), this);
    btnInfo = new QPushButton(QStringLiteral("Информация"), this);
    btnInfo->setAutoDefault(false);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(new QLabel(QStringLiteral("Приключи избраните финансови отношения към дата:"), this));
    dateRow->addWidget(edDate);
    dateRow->addStretch();
    QHBoxLayout* markRow = closewin::MakeMarkRow(cbAll, btnInfo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dateRow);
    layout->addWidget(lvKinds, 1);
    layout->addWidget(note);
    layout->addLayout(markRow);
    layout->addLayout(ok.row);

    contractwin::ConnectMarkAll(cbAll, lvKinds);
    connect(btnInfo, &QPushButton::clicked, this, &TfrmRentTaxDlgF::InfoClick);
    connect(btnOk, &QPushButton::clicked, this, &TfrmRentTaxDlgF::OkClick);
}

void TfrmRentTaxDlgF::OkClick() {
    const QList<int> ticked = closewin::TickedCodes(lvKinds);
    try {
        choice = CheckTaxCloseChoice(ticked, edDate->date());
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    closewin::ShowClosedKinds(choice.closedLines);
    accept();
}

void TfrmRentTaxDlgF::InfoClick() {
    QStringList lines = TaxCloseInfoLines(edDate->date());
    ShowTextViewer(
        lines, QStringLiteral("Информация за извършено месечно приключване за видове финансови отношения!"),
        true, false);
}

void AskTaxCloseKinds(QString& kinds, QString& title, QDate& date) {
    // The three outputs are cleared first, so a cancelled dialog yields two empty texts and an
    // invalid QDate.
    kinds.clear();
    title.clear();
    date = QDate();
    TfrmRentTaxDlgF dlg;
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    kinds = dlg.choice.kinds;
    title = dlg.choice.title;
    date = dlg.choice.closeDate;
    realCloseAllowed = dlg.choice.realCloseAllowed;
}

bool TaxRealCloseAllowed() {
    return realCloseAllowed;
}
