/*
 * Builds, resets and finishes the lower part shared by the duty-invoice windows. BuildLowerPart
 * creates the totals grid with the payment panel beside it, the notes rows, the bank panel and the
 * action row, and copies each widget pointer from the desk helper structs into the public fields
 * the windows use. It must run before ResetDocument, because ResetDocument uses payment, bank and
 * notes_, as well as the number and date fields the window makes itself. NotePaymentKind records
 * the ticked kind at the press, and InvoicePosted uses that recorded kind after a successful
 * posting.
 */
#include "rent/contractacc/dutyinvoiceform.h"

#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "cashdesk/frminvprnf.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/data/globalrecords.h"
#include "platform/sys/clock.h"

namespace contractacc {

// Two columns, one for the caption and one for the value, filled only by ShowFacts; the table
// takes no edits and allows no selection.
QTableWidget* TDutyInvoiceForm::FactsTable(QWidget* parent) {
    auto* t = new QTableWidget(0, 2, parent);
    t->horizontalHeader()->setVisible(false);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    return t;
}

// Each call replaces the whole content: setRowCount cuts or adds rows to match the facts, and each
// pair becomes a caption in column 0 and a value in column 1. Column 0 is then sized to its
// longest caption, and the stretched last column takes the rest of the width.
void TDutyInvoiceForm::ShowFacts(QTableWidget* table, const std::vector<std::pair<QString, QString>>& facts) {
    table->setRowCount(static_cast<int>(facts.size()));
    for (int i = 0; i < static_cast<int>(facts.size()); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(facts[size_t(i)].first));
        table->setItem(i, 1, new QTableWidgetItem(facts[size_t(i)].second));
    }
    table->resizeColumnToContents(0);
}

void TDutyInvoiceForm::BuildLowerPart(QDialog* w, QVBoxLayout* top, QWidget* overSums) {
    auto* sums = new QGridLayout;
    totals_ = desk::MakeTotalsBoxes(w, false);
    nAmount_Items = totals_.edSum;
    nAmount_dds_base = totals_.edBase;
    nAmount_DDS_rate = totals_.edRate;
    nAmount_DDS = totals_.edVat;
    nAmount_Total = totals_.edTotal;
    // With overSums, that widget takes row 0 across two columns and the four sum rows move down to
    // rows 1–4, so "Сума за плащане" lands on row 4; without it, they take rows 0–3.
    const int first = overSums ? 1 : 0;
    if (overSums)
        sums->addWidget(overSums, 0, 0, 1, 2);
    sums->addWidget(new QLabel(QStringLiteral("Сума"), w), first, 0);
    sums->addWidget(nAmount_Items, first, 1);
    sums->addWidget(new QLabel(QStringLiteral("Дан.основа"), w), first + 1, 0);
    sums->addWidget(nAmount_dds_base, first + 1, 1);
    sums->addWidget(new QLabel(QStringLiteral("ДДС"), w), first + 2, 0);
    sums->addWidget(nAmount_DDS_rate, first + 2, 1);
    sums->addWidget(nAmount_DDS, first + 2, 2);
    sums->addWidget(new QLabel(QStringLiteral("Сума за плащане"), w), first + 3, 0);
    sums->addWidget(nAmount_Total, first + 3, 1);
    payment = new desk::TPaymentKindPanel(w, true);
    cbCashe = payment->chkCash;
    cbNoCashe = payment->chkBank;
    // The payment panel sits in column 3 and spans first+4 rows: 4 rows without overSums and 5
    // with it, so it stays level with the whole sums block.
    sums->addWidget(payment, 0, 3, first + 4, 1);
    top->addLayout(sums);

    auto* notesForm = new QFormLayout;
    notesForm->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    notes_ = desk::AddNotesRows(notesForm, w, nullptr, nullptr);
    edtNotes = notes_.edNotes;
    edtApplyOsn = notes_.edApplyOsn;
    btnApplyOsn = notes_.btnApplyOsn;
    top->addLayout(notesForm);

    bank = new desk::TBankPanel(w, {nullptr, nullptr, nullptr, nullptr}, true);
    edtBank = bank->edBank;
    edtBIC = bank->edBic;
    edtIBAN = bank->edIban;
    edtPayCode = bank->edPayCode;
    btnBank = bank->btnBank;
    top->addWidget(bank);

    const desk::TActionRow actions = desk::MakeActionRow(w, {.cancelButton = false, .alignRight = true});
    btnPost = actions.btnPost;
    btnExit = actions.btnExit;
    top->addLayout(actions.row);
    // Without Enter moving between fields, Enter presses the first button after the field, as a
    // dialog does; the two "..." are wider here.
    for (QPushButton* b : {btnApplyOsn, btnBank}) {
        b->setMinimumWidth(0);
        b->setMaximumWidth(40);
    }
    for (QPushButton* b : {btnApplyOsn, btnBank, btnPost, btnExit}) b->setAutoDefault(true);
}

void TDutyInvoiceForm::ResetDocument() {
    EdtInvNum->clear();
    // Uses the dd.MM.yyyy form that DutyInvoiceInput.dateText is read in.
    edtInvDAte->setText(sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    payment->Set(kPayBank);
    notes_.Clear();
    bank->Clear();
    // Taken from today's date at reset and kept until the next reset, even if the invoice is
    // posted after the month has turned.
    month_ = sys::today().month();
    ClearDTside();
    ClearKTside();
}

// 0 means cash and 1 means bank; when neither box is ticked the previous value stays, which is 0
// before any press.
void TDutyInvoiceForm::NotePaymentKind() {
    if (cbCashe->isChecked())
        paymentKind_ = 0;
    else if (cbNoCashe->isChecked())
        paymentKind_ = 1;
}

void TDutyInvoiceForm::InvoicePosted(const DutyInvoicePosted& posted) {
    // Cleared first, so the next invoice on this screen is not taken for the one just posted.
    token_.reset();
    EdtInvNum->setText(posted.invoiceNumber);
    // Uses the payment kind noted at the press rather than the boxes' current state, and taxable
    // becomes 1 or 0.
    ShowInvoicePrintEx(posted.doc.orderId, posted.taxable ? 1 : 0, paymentKind_, QStringLiteral("Фактура"), 0,
                       1);
}

}  // namespace contractacc
