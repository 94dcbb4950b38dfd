#include "rent/reversal/rentreversal.h"

#include "rent/payment/rentposting.h"

ledger::PostingProfile RentReversalProfile() {
    ledger::PostingProfile p = ledger::PostingProfile::DeskReversalTable();
    p.ansy = ledger::AnsyMode::Sql;
    // The rent payment raised the partidas of its rows; the reversal takes them back.
    p.partyBalances = true;
    p.raiseOperM = true;
    // The lines are repeated as they were, the text-only part of a long row too.
    p.zeroArticles = true;
    return p;
}

namespace {

TReversalFamily Rent(TReversalFamily f) {
    f.posting = RentReversalProfile();
    f.keepRegister = true;
    f.currentMonthOpen = true;
    f.creditNoteBasisPrefix.clear();
    f.failureText = rentreversaltexts::kFailed;
    f.badPkoDateText = rentreversaltexts::kBadPkoDate;
    f.pkoConfirmText = reversaltexts::kConfirmAnnul;
    return f;
}

}  // namespace

TReversalFamily RentInvoiceAnnulment() {
    return Rent(TReversalFamily::FeeInvoiceAnnulment());
}

TReversalFamily RentCreditNote() {
    return Rent(TReversalFamily::FeeCreditNote());
}

TReversalFamily RentCashOrderAnnulment() {
    return Rent(TReversalFamily::FeeCashOrderAnnulment());
}

TDocSearch BuildRentInvoiceSearch(const TDocSearchCriteria& c) {
    return BuildInvoiceSearch(c, kRentSubject);
}

TDocSearch BuildRentPkoSearch(const TDocSearchCriteria& c) {
    return BuildPkoSearch(c, 1, kRentSubject);
}

bool HasSearchCriterion(const TDocSearchCriteria& c) {
    return !c.number.trimmed().isEmpty() || c.date.isValid() || !c.dnom.trimmed().isEmpty() ||
           !c.bulstat.trimmed().isEmpty() || !c.name.trimmed().isEmpty();
}
