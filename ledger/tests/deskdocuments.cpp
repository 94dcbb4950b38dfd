/*
 * Builds random test documents of the three desk kinds on the test chart, each with a header and
 * articles whose sums match the header's amounts. A DeskDocument also carries, by its kind, the
 * posting profile, the failure dialogue and the number-drawing hook that posting it needs. Fee
 * invoices and cash orders differ only in type, letters and numbering: both get priced service
 * rows plus one VAT article. Manual entries get one to three debit-credit rows between distinct
 * chart sides, with no VAT and no numbering hook. RandomKind picks the kind with fixed weights.
 */
#include "ledger/tests/deskdocuments.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"

namespace ledgertest {

namespace {

// Draws a whole number of cents and divides by 100, so every amount has at most two decimals:
// 12345 gives 123.45.
double cents(std::mt19937& rng, int from, int to) {
    return std::uniform_int_distribution<int>(from, to)(rng) / 100.0;
}

}  // namespace

ledger::PostingProfile DeskDocument::profile() const {
    // Both fee kinds share one profile; only manual entries use their own.
    return kind == Kind::ManualEntry ? ledger::PostingProfile::ManualEntry()
                                     : ledger::PostingProfile::FeeDocument();
}

ledger::PostingDialogue DeskDocument::dialogue() const {
    ledger::PostingDialogue d;
    // Manual entries keep the default dialogue.
    if (kind == Kind::ManualEntry)
        return d;
    d.progress = ledger::PostingDialogue::Progress::Recording;
    // This prefix is one of the two texts that ReadDeskLog in the fault suite accepts as the
    // posting's own failure message.
    d.failureText = QStringLiteral(
        "Грешка при осчетоводяване на фактура! Данните не са записани. Можете да натиснете бутона за "
        "осчетоводяване отново");
    d.passErrorOn = true;
    return d;
}

std::function<void(ledger::Poster&, ledger::DocumentHeader&)> DeskDocument::numbering() const {
    switch (kind) {
        case Kind::FeeInvoice:
            return [](ledger::Poster& p, ledger::DocumentHeader& h) {
                // A trimmed number shorter than 10 characters throws RuleError, so the posting
                // stops instead of storing a short number.
                h.invoiceNum = FormatDocumentNumber(p.numbers().invoiceNumber(), QString());
                if (h.invoiceNum.trimmed().size() < 10)
                    throw RuleError(QStringLiteral("Грешка при запис на номера за документа"));
            };
        case Kind::CashOrder:
            return [](ledger::Poster& p, ledger::DocumentHeader& h) {
                h.invoiceNum = QString::number(p.numbers().vidOrderNum(1));
                // A cash order carries the same drawn number as both invoice and PKO number.
                h.pkoNum = h.invoiceNum;
            };
        case Kind::ManualEntry:
            break;
    }
    // Manual entries get an empty function, so callers must test it before calling.
    return {};
}

double DeskDocument::total() const {
    double sum = 0;
    // Each value is rounded before it is added and the sum is rounded again, so the total agrees
    // with the two-place amounts of the rows.
    for (const ledger::Article& a : articles) sum += Round2(a.value);
    return Round2(sum);
}

DeskDocument MakeDeskDocument(DeskDocument::Kind kind, std::mt19937& rng, const Chart& chart,
                              const std::vector<int>& partidas, QDate day) {
    DeskDocument d;
    d.kind = kind;
    ledger::DocumentHeader& h = d.header;
    h.dateO = day;
    const int rows = std::uniform_int_distribution<int>(1, 3)(rng);
    // Picks one of `partidas` uniformly; the list must not be empty, since size() - 1 is taken on
    // a size_t.
    const auto partida = [&] {
        return partidas[std::uniform_int_distribution<size_t>(0, partidas.size() - 1)(rng)];
    };
    if (kind == DeskDocument::Kind::ManualEntry) {
        h.typeO = 7;
        h.refLetters = QStringLiteral("I");
        h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
        h.invoiceNum = QStringLiteral("РД-%1").arg(std::uniform_int_distribution<int>(1, 999)(rng));
        h.egn = h.dnom = QStringLiteral("6666666666");
        h.bulstat = QStringLiteral("666666666");
        h.custName = QStringLiteral("Операция ДТ-КТ");
        h.osn = QStringLiteral("Вътрешна операция");
        const std::vector<ledger::ArticleSide> sides = {chart.cash.side(), chart.bank.side(),
                                                        chart.revenue.side(), chart.vat.side(),
                                                        chart.receivable.side()};
        for (int i = 0; i < rows; ++i) {
            size_t dt = std::uniform_int_distribution<size_t>(0, sides.size() - 1)(rng);
            size_t kt = dt;
            while (kt == dt) kt = std::uniform_int_distribution<size_t>(0, sides.size() - 1)(rng);
            ledger::ArticleSide debit = sides[dt], credit = sides[kt];
            // A side with kindPart 1 or more is swapped for the receivable side on a drawn
            // partida.
            if (debit.kindPart >= 1)
                debit = chart.receivable.side(partida());
            if (credit.kindPart >= 1)
                credit = chart.receivable.side(partida());
            // Values run from -50.00 to 500.00; a drawn zero becomes 0.01, so no row is zero.
            double v = cents(rng, -5000, 50000);
            if (v == 0)
                v = 0.01;
            d.articles.push_back(MakeArticle(debit, credit, v, QStringLiteral("Операция %1").arg(i + 1)));
        }
        h.amountItems = h.amountTotal = d.total();
        return d;
    }
    const bool invoice = kind == DeskDocument::Kind::FeeInvoice;
    // Invoices get type 5 and letters F, cash orders type 1 and letters P.
    h.typeO = invoice ? 5 : 1;
    h.refLetters = invoice ? QStringLiteral("F") : QStringLiteral("P");
    h.kindPaiment = std::uniform_int_distribution<int>(0, 1)(rng);
    h.custId = 5;
    h.egn = h.dnom = QStringLiteral("7501011234");
    h.custName = QStringLiteral("Иван Петров Георгиев");
    h.osn = QStringLiteral("Такса за услуга");
    h.ddsRate = kDeskVatRate;
    h.articleId = 1;
    h.regType = 0;
    h.regId = 0;
    // kindPaiment 0 takes the cash side and 1 the bank side, and the same value becomes that
    // side's kindPartColumn.
    ledger::ArticleSide pay = h.kindPaiment == 0 ? chart.cash.side() : chart.bank.side();
    pay.kindPartColumn = h.kindPaiment;
    ledger::ArticleSide revenue = chart.revenue.side();
    revenue.kindPartColumn = 0;
    double items = 0;
    for (int i = 0; i < rows; ++i) {
        ledger::Article a = MakeArticle(pay, revenue, 0, QStringLiteral("Услуга %1").arg(i + 1));
        const int quantity = std::uniform_int_distribution<int>(1, 3)(rng);
        const double price = cents(rng, 100, 20000);
        // For example, quantity 3 at price 12.34 gives a row value and VAT base of 37.02.
        a.value = Round2(quantity * price);
        a.kindOper = h.typeO;
        a.measure = QStringLiteral("бр.");
        a.amount = quantity;
        a.price = price;
        a.ddsRate = kDeskVatRate;
        a.ddsBase = a.value;
        items += a.value;
        d.articles.push_back(a);
    }
    items = Round2(items);
    // VAT is taken on the rounded sum, not per row: items 37.02 at 20 % give 7.404, stored as
    // 7.40.
    const double vat = Round2(items * kDeskVatRate / 100);
    ledger::ArticleSide vatSide = chart.vat.side();
    vatSide.kindPartColumn = 0;
    // The VAT article goes last, after all service rows, on the same paying side.
    d.articles.push_back(
        ledger::VatArticle(pay, vatSide, vat, QStringLiteral("Начислен ДДС на прод."), h.typeO));
    h.amountItems = items;
    h.amountDds = vat;
    h.amountDdsBase = items;
    // With the numbers above, the total is 37.02 + 7.40 = 44.42.
    h.amountTotal = Round2(items + vat);
    return d;
}

DeskDocument::Kind RandomKind(std::mt19937& rng) {
    // Values 0–5 give a fee invoice (60 %), 6–7 a cash order (20 %) and 8–9 a manual entry (20 %).
    const int r = std::uniform_int_distribution<int>(0, 9)(rng);
    return r < 6   ? DeskDocument::Kind::FeeInvoice
           : r < 8 ? DeskDocument::Kind::CashOrder
                   : DeskDocument::Kind::ManualEntry;
}

}  // namespace ledgertest
