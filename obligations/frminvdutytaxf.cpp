/*
 * Holds two dialogs for invoicing an obligation before it is paid. The row dialog takes one
 * reason, amount and VAT mark, and through taxinv::FillRow leaves the row in the shared Ttemp
 * record; AskInvDutyRow runs it and reports cancellation. The invoice window reads the
 * obligation's facts, adds each confirmed row from Ttemp to rows_, and shows the rows with their
 * totals. "Осчетоводи" gathers the fields into a taxinv::Input for PostTaxInvoice. After a post it
 * clears the rows, passes the result to InvoicePosted and reads the facts again; closing waits for
 * ledger::MayLeaveDocument.
 */
#include "obligations/frminvdutytaxf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashdesk/frminvprnf.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "obligations/taxinvoice.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

// ---------------------------------------------------------------- the row dialog

bool AskInvDutyRow(int vatAllowed) {
    TfrmAddRowInvDutyF f(vatAllowed);
    // Returns true for anything but acceptance, so closing the window any other way counts like
    // "Изход".
    return ui::execDialog(f) != QDialog::Accepted;
}

TfrmAddRowInvDutyF::TfrmAddRowInvDutyF(int vatAllowed, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Елемент към фактурата"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    edtName = LimitedEdit(this, 150, "edtName");
    edtName->setMinimumWidth(520);
    RefuseForeignCharacters(edtName);
    form->addRow(QStringLiteral("Основание за задължението"), edtName);
    lbPos = new QLabel(QStringLiteral("Ред 1 Символ 0"), this);
    form->addRow(QString(), lbPos);
    edtAmount = new QDoubleSpinBox(this);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    edtAmount->setRange(0, 999999999);
    edtAmount->setDecimals(2);
    edtAmount->setGroupSeparatorShown(false);
    form->addRow(QStringLiteral("Задължение"), edtAmount);
    cbDds = new QCheckBox(QStringLiteral("Начисли ДДС"), this);
    // VAT may be chosen only when the institution is registered for it and the obligation allows
    // it, and in that case it starts checked.
    const bool vat = InstitutionConfig.RIsDDS == 1 && vatAllowed == 1;
    cbDds->setEnabled(vat);
    cbDds->setChecked(vat);
    form->addRow(QString(), cbDds);
    top->addLayout(form);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    top->addLayout(ok.row);
    // No row can be confirmed until the reason has text; the text handler below turns the button
    // on.
    btnOk->setEnabled(false);
    // Enter moves from the text to the amount and the mark, and presses "Добре" last.
    InstallEnterAsTab(this);
    // The position label tracks the invoice row and column: a 40-character text shows "Ред 1
    // Символ 40", a 90-character one "Ред 2 Символ 15".
    connect(edtName, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Past 75 characters the text goes on the invoice's second row.
        if (t.size() < 76)
            lbPos->setText(QStringLiteral("Ред %1 Символ %2").arg(1).arg(t.size()));
        else
            lbPos->setText(QStringLiteral("Ред %1 Символ %2").arg(2).arg(t.size() - 75));
        btnOk->setEnabled(!t.isEmpty());
    });
    connect(btnOk, &QPushButton::clicked, this, &TfrmAddRowInvDutyF::OkClick);
}

void TfrmAddRowInvDutyF::OkClick() {
    // FillRow returns a refusal text or nothing. VAT counts only when the mark is both enabled and
    // checked. On a refusal the dialog stays open; on success the row waits in Ttemp for the
    // caller.
    if (const auto refusal = taxinv::FillRow(edtName->text(), edtAmount->value(),
                                             cbDds->isEnabled() && cbDds->isChecked(), Ttemp)) {
        ShowWarning(*refusal);
        return;
    }
    accept();
}

// ---------------------------------------------------------------- the invoice

void ShowInvDutyTax(int obligationId) {
    TfrmInvDutyTaxF f(obligationId);
    // The facts and document fields must be loaded before the window opens, and ShowData also
    // resets the fields.
    f.ShowData();
    ui::execDialog(f);
}

TfrmInvDutyTaxF::TfrmInvDutyTaxF(int obligationId, QWidget* parent)
    : QDialog(parent), obligationId_(obligationId) {
    setWindowTitle(QStringLiteral("Фактуриране на задължение"));
    setMinimumWidth(760);
    auto* top = new QVBoxLayout(this);
    tblFacts = FactsTable(this);
    // The six facts whole, without a scroll bar.
    const int line = fontMetrics().height() + 6;
    tblFacts->verticalHeader()->setDefaultSectionSize(line);
    tblFacts->setMinimumHeight(6 * line + 2 * tblFacts->frameWidth() + 2);
    tblFacts->setFocusPolicy(Qt::NoFocus);
    top->addWidget(tblFacts);

    auto* form = new QFormLayout;
    SetPanelMargins(form);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    cbKindOfduty = new QComboBox(this);
    cbKindOfduty->addItems({QStringLiteral("финансово задължение"), QStringLiteral("Лихва (неустойка) .")});
    form->addRow(QStringLiteral("Предмет на задължаване"), cbKindOfduty);
    auto* numberRow = new QHBoxLayout;
    EdtInvNum = LimitedEdit(this, 10);
    // The invoice number is shown but cannot be typed.
    EdtInvNum->setEnabled(false);
    WideEnoughFor(EdtInvNum, QStringLiteral("0000000000"));
    edtInvDAte = LimitedEdit(this, 10);
    WideEnoughFor(edtInvDAte, QStringLiteral("00.00.0000"));
    btnAddRow = new QPushButton(QStringLiteral("Плащане на: [ред към фактурата]"), this);
    numberRow->addWidget(EdtInvNum);
    numberRow->addWidget(new QLabel(QStringLiteral("От"), this));
    numberRow->addWidget(edtInvDAte);
    numberRow->addStretch(1);
    numberRow->addWidget(btnAddRow);
    form->addRow(QStringLiteral("Фактура N:"), numberRow);
    top->addLayout(form);

    rowsGrid_ = std::make_unique<desk::TRowsGrid>(
        this, desk::RowsGridOptions{QStringLiteral("Плащане на: [ред към фактурата]"), false, true});
    top->addWidget(rowsGrid_->grid, 1);

    // The shared lower part supplies btnPost, edtNotes and edtApplyOsn, so it must be built before
    // btnPost is connected below.
    BuildLowerPart(this, top, nullptr);
    // Enter presses the focused button, as in the duty invoice of a contract.
    btnAddRow->setAutoDefault(true);

    connect(btnAddRow, &QPushButton::clicked, this, &TfrmInvDutyTaxF::AddRowClick);
    connect(rowsGrid_->actAddRow, &QAction::triggered, this, &TfrmInvDutyTaxF::AddRowClick);
    connect(rowsGrid_->actRemoveRow, &QAction::triggered, this, &TfrmInvDutyTaxF::RemoveRowClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvDutyTaxF::PostClick);
    resize(860, 660);
}

void TfrmInvDutyTaxF::ShowData() {
    // A short read-committed transaction reads the obligation and its facts panel and is committed
    // before anything is shown.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    const taxinv::Obligation o = taxinv::ReadObligation(tr, obligationId_);
    const auto facts = taxinv::FactsPanel(tr, o);
    tr.commit();
    ShowFacts(tblFacts, facts);
    // These drive AddRowClick: custId_ blocks rows when the obligation has no person, and isDds_
    // sets the row dialog's VAT choice.
    custId_ = o.custId;
    isDds_ = o.isDds;
    ResetDocument();
    ShowRows();
}

void TfrmInvDutyTaxF::ShowRows() {
    // The grid and the totals are both rebuilt from rows_, with VAT at the institution's rate.
    rowsGrid_->Show(rows_.rows());
    totals_.Show(ComputeFeeTotals(rows_.rows(), InstitutionConfig.RDDSRATE));
}

void TfrmInvDutyTaxF::AddRowClick() {
    if (custId_ <= 0) {
        ShowWarning(QStringLiteral("Първо изберете лицето"));
        return;
    }
    // A cancelled row dialog leaves rows_ unchanged.
    if (AskInvDutyRow(isDds_))
        return;
    rows_.AddFromTemp(Ttemp);
    ShowRows();
}

void TfrmInvDutyTaxF::RemoveRowClick() {
    // currentRow is given the row count and yields -1 when no valid row is selected.
    const int row = rowsGrid_->currentRow(rows_.rows().size());
    if (row < 0)
        return;
    rows_.Remove(size_t(row));
    ShowRows();
}

void TfrmInvDutyTaxF::PostClick() {
    NotePaymentKind();
    taxinv::Input in;
    in.obligationId = obligationId_;
    // Index 1 is the interest item of cbKindOfduty; any other index invoices the obligation
    // itself.
    in.kind = cbKindOfduty->currentIndex() == 1 ? taxinv::Kind::Interest : taxinv::Kind::Obligation;
    in.rows = rows_.rows();
    in.dateText = edtInvDAte->text().trimmed();
    in.notes = edtNotes->text();
    in.applyOsn = edtApplyOsn->text();
    in.month = month_;
    // take moves the token into the input, so this press owns it.
    in.token = token_.take();
    const auto posted = taxinv::PostTaxInvoice(in);
    // After a refused or failed post the rows and fields stay as they are for another try.
    if (!posted)
        return;
    // The rows go with the invoice: a second press would issue them again as another invoice.
    rows_.Clear();
    InvoicePosted(*posted);
    // The facts are read again because the post changed them, and the fields are reset for the
    // next invoice.
    ShowData();
}

void TfrmInvDutyTaxF::done(int result) {
    // Closing is cancelled whenever MayLeaveDocument refuses for the current token.
    if (!ledger::MayLeaveDocument(token_.value()))
        return;
    QDialog::done(result);
}
