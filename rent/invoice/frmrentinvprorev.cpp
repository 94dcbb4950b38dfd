// The certification window's annulment of the current invoice: zeroed or offset by a credit-note
// row without posting, or its own document reversed.

#include <QDateEdit>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/error.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "rent/invoice/frmrentinvprof.h"

// Reads the current invoice again, lets invprorev::ChooseAnnulment pick one treatment from the
// employee's rights, the work year and today's date, and runs it. A refusal is only shown. The two
// row treatments ask for confirmation and then either zero the invoice row or add a credit-note
// row, without posting. Each runs in one write transaction and refuses paid invoices; a RuleError
// is shown as a warning and a database error as an error. The two accrual treatments hand the
// invoice to the shared window's PostInvoiceReversal with the matching posting kind.
void TfrmRentInvProF::N4Click() {
    const std::optional<invprorev::TInvoiceRecord> inv = CurrentInvoice();
    if (!inv)
        return;
    const invprorev::TAnnulChoice choice =
        invprorev::ChooseAnnulment(*inv, EmplRights, WorkYear, sys::today());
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
    // Runs after every treatment that was not refused, including one the user cancelled or that
    // failed, so the list always shows the invoice as the database has it.
    LoadCertificationList();
}

void TfrmRentInvProF::AnnulInvoiceRow(const invprorev::TInvoiceRecord& invoice) {
    if (!ConfirmYesNo(invprorev::kConfirmAnnulRow))
        return;
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            invprorev::AnnulInvoiceRow(Datam->trWrite, invoice.id(), /*refusePaid=*/true);
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    } catch (const fb::Error& e) {
        ShowError(e.message());
    }
}

void TfrmRentInvProF::AddCreditNoteRow(const invprorev::TInvoiceRecord& invoice) {
    if (!ConfirmYesNo(invprorev::kConfirmAnnulRow))
        return;
    // Both dates are read once, outside the transaction body, so every run of the body gets the
    // same values.
    const QDate today = sys::today(), documentDate = edDate->date();
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) {
            invprorev::AddCreditNoteRow(Datam->trWrite, invoice.id(), today, documentDate,
                                        /*refusePaid=*/true);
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
