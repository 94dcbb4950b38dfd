// The certification window's menu on the current invoice: removal, annulment and storno.

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/viewers/frmrecording.h"
#include "platform/fb/error.h"
#include "platform/fb/writeretry.h"
#include "platform/grid/gridview.h"
#include "rent/invoice/frmrentinvprof.h"

std::optional<invprorev::TInvoiceRecord> TfrmRentInvProF::CurrentInvoice() {
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(rows_.size()))
        return std::nullopt;
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    std::optional<invprorev::TInvoiceRecord> inv = invprorev::ReadInvoice(tr, rows_[size_t(row)].id);
    tr.commit();
    if (!inv) {
        // Removed at another desk since the list was read.
        ShowWarning(invpro::kAnnulled);
        LoadCertificationList();
    }
    return inv;
}

void TfrmRentInvProF::N1Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    const QString refusal = invprorev::RemovalRefusal(*inv, EmplRights);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    if (!ConfirmYesNo(invprorev::kConfirmRemoval))
        return;
    try {
        fb::RunWriteTransaction(Datam->trWrite,
                                [&](int) { invprorev::RemoveInvoice(Datam->trWrite, inv->id()); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        LoadCertificationList();
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    // The row leaves the list; the totals stay as they were.
    const int id = inv->id();
    std::erase_if(rows_, [id](const invpro::TInvProRow& r) { return r.id == id; });
    ShowRows();
    CurrentChanged(DBGridEh1->currentRow());
}

void TfrmRentInvProF::N4Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    const invprorev::TAnnulChoice choice =
        invprorev::ChooseAnnulment(*inv, EmplRights, WorkYear, QDate::currentDate());
    switch (choice.treatment) {
        case invprorev::TTreatment::Refused:
            ShowWarning(choice.refusal);
            return;
        case invprorev::TTreatment::AnnulRow:
            AnnulInvoiceRow(*inv);
            break;
        case invprorev::TTreatment::ReverseAccrual:
            ReverseInvoiceAccrual(*inv);
            break;
        case invprorev::TTreatment::CreditRow:
            AddCreditNoteRow(*inv);
            break;
        case invprorev::TTreatment::CreditAccrual:
            CreditInvoiceAccrual(*inv);
            break;
    }
    LoadCertificationList();
}

void TfrmRentInvProF::AnnulInvoiceRow(const invprorev::TInvoiceRecord& invoice) {
    if (!ConfirmYesNo(invprorev::kConfirmAnnulRow))
        return;
    try {
        fb::RunWriteTransaction(Datam->trWrite,
                                [&](int) { invprorev::AnnulInvoiceRow(Datam->trWrite, invoice.id()); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    } catch (const fb::Error& e) {
        ShowError(e.message());
    }
}

void TfrmRentInvProF::AddCreditNoteRow(const invprorev::TInvoiceRecord& invoice) {
    if (!ConfirmYesNo(invprorev::kConfirmAnnulRow))
        return;
    const QDate today = QDate::currentDate(), documentDate = edDate->date();
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            invprorev::AddCreditNoteRow(Datam->trWrite, invoice.id(), today, documentDate);
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    } catch (const fb::Error& e) {
        ShowError(e.message());
    }
}

void TfrmRentInvProF::ReverseInvoiceAccrual(const invprorev::TInvoiceRecord& invoice) {
    PostInvoiceReversal(invprorev::TInvoicePosting::Kind::ReverseAccrual, invoice);
}

void TfrmRentInvProF::CreditInvoiceAccrual(const invprorev::TInvoiceRecord& invoice) {
    PostInvoiceReversal(invprorev::TInvoicePosting::Kind::CreditAccrual, invoice);
}

void TfrmRentInvProF::N2Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    if (inv->Int(QStringLiteral("ISPAID")) < 1) {
        ShowWarning(invprorev::kNotPaid);
        return;
    }
    PostInvoiceReversal(invprorev::TInvoicePosting::Kind::Storno, *inv);
}

void TfrmRentInvProF::PostInvoiceReversal(invprorev::TInvoicePosting::Kind kind,
                                          const invprorev::TInvoiceRecord& invoice) {
    // The window shows the invoice taken back: its payment kind and its amounts.
    const bool cash = invoice.Int(QStringLiteral("KINDPAYMENT")) == 0;
    cbCashe->setChecked(cash);
    cbNoCashe->setChecked(!cash);
    edSum->setText(QString::number(Round2(invoice.Num(QStringLiteral("AMAUNT_ITEMS"))), 'f', 2));
    edDds->setText(QString::number(Round2(invoice.Num(QStringLiteral("AMAUNT_DDS"))), 'f', 2));
    edTotal->setText(QString::number(Round2(invoice.Num(QStringLiteral("AMAUNT_TOTAL"))), 'f', 2));

    invprorev::TInvoicePosting posting(kind, invoice);
    posting.today = QDate::currentDate();
    posting.documentDate = edDate->date();
    posting.month = month_;
    try {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting.Prepare(tr);
        tr.commit();
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    if (!ConfirmYesNo(posting.ConfirmText()))
        return;
    const QString refusal = posting.Refusal();
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    std::optional<ledger::PostedDocument> posted;
    QString warning, error;
    ShowRecording();
    try {
        ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
        fb::RunWriteTransaction(Datam->trWrite, [&](int) { posted = posting.Post(poster); });
    } catch (const RuleError& e) {
        posted.reset();
        warning = e.message();
    } catch (const fb::Error& e) {
        posted.reset();
        error = posting.FailureText() + e.message();
    }
    HideRecording();
    LoadCertificationList();
    if (!warning.isEmpty())
        ShowWarning(warning);
    else if (!error.isEmpty())
        ShowError(error);
    else
        ShowWarning(posting.SuccessText(*posted));
}
