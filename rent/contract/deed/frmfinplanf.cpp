/*
 * Builds the yearly financial-plan window of one contract: a read-only contract box, twelve
 * editable month amounts with their total, a proposed plan that starts hidden, and side panels for
 * annex, termination and currency. The constructor lays out the widgets and then reads in a fixed
 * order: the contract through the window's own read-committed transaction trOwn_, EnsureFinPlanRow
 * on the shared write transaction, the stored plan, and finally the proposal, which needs
 * contract_. Typing in a month recounts the total, while loading the stored or proposed plan
 * blocks those signals and takes the yearly figure as given. Saving passes the modify level last
 * read and then re-reads it, and done() stops the blink timer and commits trOwn_.
 */
#include "rent/contract/deed/frmfinplanf.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/keepplace.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/report/format.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/ui/uiservice.h"
#include "rent/register/rentbase.h"

namespace {

const char* const kMonthNames[12] = {"Януари", "Февруари", "Март",      "Април",    "Май",     "Юни",
                                     "Юли",    "Август",   "Септември", "Октомври", "Ноември", "Декември"};

// Every money text of this window and of the print values goes through this one pattern.
QString money(double v) {
    return report::formatNumber(v, QStringLiteral("##0.00"));
}

// A missing date gives an empty text, so an absent contract date leaves its field blank.
QString dateText(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// Read-only text field with its object name set; right alignment is used for the amount columns.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name, bool right = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (right)
        e->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(e);
    return e;
}

// The C locale keeps a point as the decimal separator on every system, and the range admits
// negative months, so SavePlan can catch them and send the user back.
QDoubleSpinBox* moneyEdit(QWidget* parent) {
    auto* e = new QDoubleSpinBox(parent);
    e->setLocale(QLocale::c());
    e->setDecimals(2);
    e->setRange(-99999999.99, 99999999.99);
    e->setButtonSymbols(QAbstractSpinBox::NoButtons);
    e->setAlignment(Qt::AlignRight);
    e->setGroupSeparatorShown(false);
    return e;
}

QFrame* statusPanel(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont font = l->font();
    font.setBold(true);
    l->setFont(font);
    return l;
}

}  // namespace

// The dialog lives on the stack, and done() commits its read transaction when the modal loop ends.
void ShowFinPlan(int contractId) {
    TfrmFinPlanF f(contractId);
    ui::execDialog(f);
}

// Values are listed in this order: c1..c6 for the year and contract, then m1..m12, then mAll. The
// months and total are the ones passed in, so the print shows on-screen amounts even when they are
// unsaved.
QStringList FinPlanPrintValues(const FinPlanContract& contract, const QString& tenant,
                               const std::array<double, 12>& months, double total, int workYear) {
    QStringList values{
        QStringLiteral("c1=%1").arg(workYear),
        QStringLiteral("c2=%1").arg(contract.nDog),
        QStringLiteral("c3=%1").arg(dateText(contract.terms.dateOk)),
        QStringLiteral("c4=%1").arg(dateText(contract.terms.dateDo)),
        QStringLiteral("c5=%1").arg(money(contract.terms.rent)),
        QStringLiteral("c6=%1").arg(tenant),
    };
    // The month number is m + 1, so January goes out as m1 and December as m12.
    for (int m = 0; m < 12; ++m) values << QStringLiteral("m%1=%2").arg(m + 1).arg(money(months[m]));
    values << QStringLiteral("mAll=%1").arg(money(total));
    return values;
}

TfrmFinPlanF::TfrmFinPlanF(int contractId, const QDate& today, QWidget* parent)
    : QDialog(parent),
      contractId_(contractId),
      today_(today),
      trOwn_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Финансов план за %1 г.").arg(WorkYear));

    // ---- the contract
    auto* contractBox = new QGroupBox(QStringLiteral("Данни за договора"), this);
    edNDog = readOnlyEdit(contractBox, "edNDog");
    edDateOk = readOnlyEdit(contractBox, "edDateOk");
    edDateDo = readOnlyEdit(contractBox, "edDateDo");
    mmCust = new QPlainTextEdit(contractBox);
    mmCust->setObjectName(QStringLiteral("mmCust"));
    // Height for three lines of text plus 12 pixels.
    mmCust->setFixedHeight(mmCust->fontMetrics().lineSpacing() * 3 + 12);
    SetReadOnlyLook(mmCust);
    edLastDate = readOnlyEdit(contractBox, "edLastDate");
    edLastUser = readOnlyEdit(contractBox, "edLastUser");
    auto* contractGrid = new QGridLayout(contractBox);
    contractGrid->addWidget(new QLabel(QStringLiteral("Договор N:"), contractBox), 0, 0);
    contractGrid->addWidget(edNDog, 0, 1);
    contractGrid->addWidget(new QLabel(QStringLiteral("От дата:"), contractBox), 0, 2);
    contractGrid->addWidget(edDateOk, 0, 3);
    contractGrid->addWidget(new QLabel(QStringLiteral("До дата:"), contractBox), 0, 4);
    contractGrid->addWidget(edDateDo, 0, 5);
    contractGrid->addWidget(mmCust, 1, 0, 1, 6);
    contractGrid->addWidget(new QLabel(QStringLiteral("Последна редакция на финансов план от"), contractBox),
                            2, 0, 1, 3);
    contractGrid->addWidget(edLastDate, 2, 3);
    contractGrid->addWidget(new QLabel(QStringLiteral("Извършил:"), contractBox), 2, 4);
    contractGrid->addWidget(edLastUser, 2, 5);

    // ---- the stored plan
    auto* planBox = new QGroupBox(QStringLiteral("Приет годишен план"), this);
    auto* planForm = new QFormLayout;
    for (int m = 0; m < 12; ++m) {
        edMonths[m] = moneyEdit(planBox);
        // Names are padded to two digits, edM01 to edM12.
        edMonths[m]->setObjectName(QStringLiteral("edM%1").arg(m + 1, 2, 10, QLatin1Char('0')));
        planForm->addRow(QString::fromUtf8(kMonthNames[m]), edMonths[m]);
    }
    // The total is never typed: recountTotal writes it from the months, and the loads write the
    // stored or proposed yearly figure.
    edTotal = moneyEdit(planBox);
    edTotal->setObjectName(QStringLiteral("edTotal"));
    edTotal->setReadOnly(true);
    QPalette readOnly = edTotal->palette();  // looks read-only, as the other read-only fields
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    edTotal->setPalette(readOnly);
    planForm->addRow(QStringLiteral("Общо "), edTotal);
    btnSave = new QPushButton(QStringLiteral("Запис на финансов план"), planBox);
    lblExpired = boldLabel(QStringLiteral("ДОГОВОРЪТ Е ИЗТЕКЪЛ"), planBox);
    lblExpired->setStyleSheet(QStringLiteral("color: #c00000"));
    // Keeps the label's place in the layout while hidden, so the blink does not move the controls
    // around it.
    KeepPlaceWhenHidden(lblExpired);
    auto* planLayout = new QVBoxLayout(planBox);
    planLayout->addLayout(planForm);
    planLayout->addWidget(btnSave);
    planLayout->addWidget(lblExpired, 0, Qt::AlignHCenter);
    planLayout->addStretch(1);

    // ---- the proposed plan
    pnlProposal = new QGroupBox(QStringLiteral("Изчислен годишен план"), this);
    auto* proposedForm = new QFormLayout(pnlProposal);
    for (int m = 0; m < 12; ++m) {
        edProposed[m] = readOnlyEdit(pnlProposal, "edProposed", true);
        // Replaces the shared name given just above with a numbered one, from edProposed01 to
        // edProposed12.
        edProposed[m]->setObjectName(QStringLiteral("edProposed%1").arg(m + 1, 2, 10, QLatin1Char('0')));
        proposedForm->addRow(QString::fromUtf8(kMonthNames[m]), edProposed[m]);
    }
    edProposedTotal = readOnlyEdit(pnlProposal, "edProposedTotal", true);
    proposedForm->addRow(QStringLiteral("Общо "), edProposedTotal);

    // ---- the year, the buttons and the status panels
    auto* side = new QWidget(this);
    lblYear = boldLabel(QStringLiteral("Фин.год. %1").arg(WorkYear), side);
    edRent = readOnlyEdit(side, "edRent", true);
    btnCompute = new QPushButton(QStringLiteral("Изчисли финансов план"), side);
    btnLoad = new QPushButton(QStringLiteral("Зареди  финансов план"), side);
    btnPrint = new QPushButton(QStringLiteral("Печат на финансов план"), side);
    auto* rentRow = new QHBoxLayout;
    rentRow->addWidget(new QLabel(QStringLiteral("Месечен наем:"), side));
    rentRow->addWidget(edRent);

    pnlAnnex = statusPanel(side);
    lblAnnexDate = new QLabel(pnlAnnex);
    auto* annexLayout = new QHBoxLayout(pnlAnnex);
    annexLayout->addWidget(new QLabel(QStringLiteral("Анекс от:"), pnlAnnex));
    annexLayout->addWidget(lblAnnexDate, 1);

    pnlEnded = statusPanel(side);
    lblEndDate = new QLabel(pnlEnded);
    auto* endedLayout = new QGridLayout(pnlEnded);
    endedLayout->addWidget(boldLabel(QStringLiteral("ПРЕКРАТЕН ДОГОВОР"), pnlEnded), 0, 0, 1, 2);
    endedLayout->addWidget(new QLabel(QStringLiteral("НА ДАТА:"), pnlEnded), 1, 0);
    endedLayout->addWidget(lblEndDate, 1, 1);
    auto* endedNote =
        new QLabel(QStringLiteral("Преизчисляване на финансовия план не се разрешава"), pnlEnded);
    endedNote->setWordWrap(true);
    endedLayout->addWidget(endedNote, 2, 0, 1, 2);
    endedLayout->setColumnStretch(1, 1);

    pnlCurrency = statusPanel(side);
    lblCurrency = new QLabel(pnlCurrency);
    lblCurrencyRent = new QLabel(pnlCurrency);
    auto* currencyLayout = new QGridLayout(pnlCurrency);
    currencyLayout->addWidget(boldLabel(QStringLiteral("ВАЛУТЕН ДОГОВОР"), pnlCurrency), 0, 0, 1, 2);
    currencyLayout->addWidget(new QLabel(QStringLiteral("ВАЛУТА"), pnlCurrency), 1, 0);
    currencyLayout->addWidget(lblCurrency, 1, 1);
    currencyLayout->addWidget(new QLabel(QStringLiteral("НАЕМНА ВАЛУТНА ЦЕНА"), pnlCurrency), 2, 0);
    currencyLayout->addWidget(lblCurrencyRent, 2, 1);
    auto* currencyNote = new QLabel(
        QStringLiteral("Динамично се актуализира финансовия план по договори във валута само преди месечно "
                       "приключване"),
        pnlCurrency);
    currencyNote->setWordWrap(true);
    currencyLayout->addWidget(currencyNote, 3, 0, 1, 2);
    currencyLayout->setColumnStretch(1, 1);

    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(lblYear);
    sideLayout->addLayout(rentRow);
    sideLayout->addWidget(btnCompute);
    sideLayout->addWidget(btnLoad);
    sideLayout->addWidget(btnPrint);
    sideLayout->addWidget(pnlAnnex);
    sideLayout->addWidget(pnlEnded);
    sideLayout->addWidget(pnlCurrency);
    sideLayout->addStretch(1);

    auto* plans = new QHBoxLayout;
    plans->addWidget(planBox);
    plans->addWidget(pnlProposal);
    plans->addWidget(side, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(contractBox);
    layout->addLayout(plans, 1);

    // Load stays disabled until ToggleProposal shows a proposal that exists.
    btnLoad->setEnabled(false);
    pnlProposal->setVisible(false);
    blink_ = new QTimer(this);
    blink_->setInterval(500);
    // Flips the warning every 500 ms; only showContract starts it, and only for a contract whose
    // end date is before today_.
    connect(blink_, &QTimer::timeout, this, [this] { lblExpired->setVisible(lblExpired->isHidden()); });
    for (QDoubleSpinBox* e : edMonths)
        connect(e, &QDoubleSpinBox::valueChanged, this, [this] { recountTotal(); });
    connect(btnCompute, &QPushButton::clicked, this, [this] { ToggleProposal(); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { LoadProposal(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SavePlan(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintPlan(); });

    // showContract must come before showProposal because the proposal is computed from contract_,
    // and the plan row is ensured before the stored plan is read.
    showContract();
    EnsureFinPlanRow(Datam->trWrite, contractId_);
    showStoredPlan();
    showProposal();
    resize(860, sizeHint().height());
    edMonths[0]->setFocus();
}

void TfrmFinPlanF::showContract() {
    edLastDate->clear();
    edLastUser->clear();
    lblExpired->setVisible(false);
    blink_->stop();
    // Ends any earlier read, so the contract is read in a fresh transaction each time.
    trOwn_.commitIfActive();
    const std::optional<FinPlanContract> c = ReadFinPlanContract(trOwn_, contractId_);
    // A contract that no longer exists leaves a default-built contract, and c is checked again
    // below for the currency panel.
    contract_ = c.value_or(FinPlanContract{});
    edNDog->setText(contract_.nDog.trimmed());
    edDateOk->setText(dateText(contract_.terms.dateOk));
    edDateDo->setText(dateText(contract_.terms.dateDo));
    mmCust->setPlainText(contract_.custId ? CustLineText(*contract_.custId) : QString());
    edRent->setText(money(contract_.terms.rent));

    const FinPlanTerms& t = contract_.terms;
    // The annex panel shows only when the annex date is strictly after the start; an annex dated
    // on dateOk hides it.
    pnlAnnex->setVisible(t.dateAneks.isValid() && t.dateOk.isValid() && t.dateAneks > t.dateOk);
    lblAnnexDate->setText(dateText(t.dateAneks));
    // The end date must be strictly before today_; a contract ending today is not yet expired.
    if (t.dateDo.isValid() && t.dateDo < today_) {
        lblExpired->setVisible(true);
        blink_->start();
    }
    // Only the value 1 marks a terminated contract.
    pnlEnded->setVisible(t.isEnd == 1);
    lblEndDate->setText(dateText(contract_.dateZak));
    // A read contract is required, because a missing one would have an empty currency that differs
    // from "BGL" and would show the panel.
    pnlCurrency->setVisible(c && contract_.val != QStringLiteral("BGL"));
    lblCurrency->setText(contract_.val);
    lblCurrencyRent->setText(money(contract_.valRent));
}

void TfrmFinPlanF::showStoredPlan() {
    const StoredFinPlan plan = ReadStoredFinPlan(trOwn_, contractId_);
    // SavePlan hands this level back as the level read with the plan.
    modifyLevel_ = plan.modifyLevel;
    for (int m = 0; m < 12; ++m) {
        // Blocking stops recountTotal from running for every month; the total shown is the stored
        // yDuty, not a fresh sum.
        const QSignalBlocker block(edMonths[m]);
        edMonths[m]->setValue(plan.months[m]);
    }
    edTotal->setValue(plan.yDuty);
    edLastDate->setText(plan.lastDate.isValid() ? dateText(plan.lastDate.date()) : QString());
    edLastUser->setText(plan.lastUserName);
}

void TfrmFinPlanF::showProposal() {
    proposal_.reset();
    // Only a contract with an id gets a proposal; otherwise both proposed columns stay empty and
    // Load can never be enabled.
    if (contract_.terms.id != 0) {
        const ProposalResult r = ProposeFinPlan(contract_.terms, today_, WorkYear);
        // The warning is shown, but r.proposal is still taken, and it may itself be empty.
        const QString warning = ProposalWarning(r.outcome, today_, WorkYear);
        if (!warning.isEmpty())
            ShowWarning(warning);
        proposal_ = r.proposal;
    }
    for (int m = 0; m < 12; ++m) edProposed[m]->setText(proposal_ ? money(proposal_->months[m]) : QString());
    edProposedTotal->setText(proposal_ ? money(proposal_->yDuty) : QString());
}

// Sums all twelve edits; for example, 100.10 in every month gives 1201.20.
void TfrmFinPlanF::recountTotal() {
    double total = 0;
    for (const QDoubleSpinBox* e : edMonths) total += e->value();
    edTotal->setValue(total);
}

std::array<double, 12> TfrmFinPlanF::months() const {
    std::array<double, 12> out{};
    for (int m = 0; m < 12; ++m) out[m] = edMonths[m]->value();
    return out;
}

void TfrmFinPlanF::ToggleProposal() {
    // The visibility is read before the flip, so show is true when the column was hidden.
    const bool show = pnlProposal->isHidden();
    pnlProposal->setVisible(show);
    // Without a proposal there is nothing to load: a stored plan is never wiped by one missing.
    btnLoad->setEnabled(show && proposal_.has_value());
}

// With no proposal nothing happens; otherwise it overwrites any unsaved edits without asking.
void TfrmFinPlanF::LoadProposal() {
    if (!proposal_)
        return;
    for (int m = 0; m < 12; ++m) {
        const QSignalBlocker block(edMonths[m]);
        edMonths[m]->setValue(proposal_->months[m]);
    }
    edTotal->setValue(proposal_->yDuty);
}

// SaveFinPlan receives the months and total as shown, the modify level read, today and the work
// year, and its outcome decides what the window does next.
FinPlanSaveOutcome TfrmFinPlanF::SavePlan() {
    FinPlanToSave plan;
    plan.contractId = contractId_;
    plan.months = months();
    plan.total = edTotal->value();
    plan.modifyLevelRead = modifyLevel_;
    const FinPlanSaveOutcome outcome = SaveFinPlan(Datam->trWrite, plan, today_, WorkYear);
    // For the Negative outcome the focus goes to the first negative month in calendar order, with
    // its text selected.
    if (outcome == FinPlanSaveOutcome::Negative) {
        // Back to the month to mend.
        for (QDoubleSpinBox* e : edMonths) {
            if (e->value() < 0) {
                e->setFocus();
                e->selectAll();
                break;
            }
        }
    }
    // Any other outcome leaves modifyLevel_ and the stamp fields as they were.
    if (outcome == FinPlanSaveOutcome::Saved) {
        // The stamp of this save, and the level the next save starts from.
        const StoredFinPlan stored = ReadStoredFinPlan(trOwn_, contractId_);
        modifyLevel_ = stored.modifyLevel;
        edLastDate->setText(stored.lastDate.isValid() ? dateText(stored.lastDate.date()) : QString());
        edLastUser->setText(stored.lastUserName);
    }
    return outcome;
}

void TfrmFinPlanF::PrintPlan() {
    // Without the template the user is warned and nothing is printed.
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("FinPlan.Rtf"))) {
        ShowWarning(QStringLiteral("Липсва файл FinPlan.Rtf за генериране на печат на финансов план"));
        return;
    }
    rtf::TemplateFiller filler;
    // The tenant text is whatever mmCust shows, and the months come from the edits, not from the
    // stored row.
    for (const QString& v :
         FinPlanPrintValues(contract_, mmCust->toPlainText(), months(), edTotal->value(), WorkYear))
        filler.addValue(v);
    filler.fillAndOpen(QStringLiteral("FinPlan.rtf"), QStringLiteral("FinPlan.Doc"));
}

// On every close, accepted or rejected, the blink stops and the window's read transaction is
// committed.
void TfrmFinPlanF::done(int result) {
    blink_->stop();
    trOwn_.commitIfActive();
    QDialog::done(result);
}
