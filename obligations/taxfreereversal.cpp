#include "obligations/taxfreereversal.h"

#include "obligations/taxfree.h"
#include "obligations/taxfreepayment.h"
#include "platform/sys/clock.h"

namespace taxfreerev {

TReversalFamily TaxFreeInvoiceAnnulment(double vatRate) {
    TReversalFamily f = TReversalFamily::FeeInvoiceAnnulment();
    // The payment's own posting: the partidas the rows paid are taken back through the partida
    // procedure, the account pairs' turnover lowered, no closed-month test. Every line is repeated
    // as it was, also a text-only line of nothing.
    f.posting = taxfreepay::PaymentProfile();
    f.posting.zeroArticles = true;
    f.failureText = texts::kFailed;
    f.person = ReversalPerson::ByEgn;
    f.taxableKind = kTaxableInvoice;
    f.taxableRate = vatRate;
    f.annulledRowTakesKind = true;
    f.shapePosting = [](const TReversedDocument& d, ledger::DocumentHeader& h,
                        std::vector<ledger::Article>&) {
        h.osn = d.kindName.trimmed().left(80);
        h.articleId = taxfreepay::kSubject;
        h.regType = taxfree::kRegType;
        h.regId = 0;
        // The payment's document names no kind of tax document and no contract.
        h.viddocId.reset();
        h.defKont.reset();
        h.dateR = sys::today();  // the workstation's day, as the payment writes it
    };
    return f;
}

TReversalChoice ChooseTaxFreeAnnulment(bool valid, int viddocId, QDate invoiceDate, int workYear,
                                       QDate today) {
    using A = TReversalChoice::Action;
    if (!valid)
        return {A::Refused, reversaltexts::kAnnulled};
    int kind = 0;
    if (viddocId == kTaxableInvoice)
        kind = kAnnulTaxable;
    else if (viddocId == kInvoice)
        kind = kAnnul;
    else
        return {A::Refused, texts::kNotAnnullable};
    if (!invoiceDate.isValid())
        return {A::Refused, reversaltexts::kBadDocumentDate};
    if (invoiceDate.year() != workYear)
        return {A::Refused, texts::kOnlyThisPeriod + QLatin1Char('\r') + texts::kYearNotAllowed};
    // The month by its number: a January invoice of the financial year is annulled in January of
    // the next calendar year too.
    if (invoiceDate.month() != today.month())
        return {A::Refused, texts::kOnlyThisPeriod + QLatin1Char('\r') + texts::kDateNotAllowed};
    return {A::Annul, QString(), kind};
}

TDocSearch BuildTaxFreeInvoiceSearch(const TDocSearchCriteria& c) {
    return BuildInvoiceSearch(c, taxfreepay::kSubject);
}

}  // namespace taxfreerev
