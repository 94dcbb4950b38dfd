/*
 * Holds the non-window logic of a desk payment of obligations. It loads the person's obligations
 * and their partida states, checks the row dialog and its two pickers, and fills the shared Ttemp
 * record with an accepted row. It also checks the payment window before posting. TTaxFreePosting
 * adapts the generic payment posting: its constructor feeds the desk input, Prepare overrides the
 * header after the base build, and Number draws the invoice number inside the poster's
 * transaction. PostTaxFreeInvoice wires these into desk::PostPayment through callbacks that share
 * the caller's input by reference.
 */
#include "obligations/taxfreepayment.h"

#include <cmath>
#include <memory>

#include "cashdesk/deskdocument.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/numbering.h"
#include "obligations/taxfree.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace taxfreepay {

// ---------------------------------------------------------------- obligations and partidas

std::vector<TObligation> LoadObligations(fb::Transaction& tr, int custId) {
    tr.ensureStarted();
    // The filter keeps rows of this register type, this institution's remote location and RISdds
    // 0, ordered by id.
    fb::Query q(tr, QStringLiteral("Select * from VIEWTAXESFreeByCust_Id (:NCust_ID,:NREGTYPE,:cOnr) Where "
                                   "RISdds=:RIsDds Order by Rid"));
    q.bind(QStringLiteral("NCust_ID"), custId)
        .bind(QStringLiteral("NREGTYPE"), taxfree::kRegType)
        .bind(QStringLiteral("cOnr"), InstitutionConfig.RRemoteLocationId)
        .bind(QStringLiteral("RIsDds"), 0)
        .exec();
    std::vector<TObligation> list;
    while (q.next()) {
        TObligation o;
        o.id = q.value(QStringLiteral("RID")).toInt();
        o.kindName = q.value(QStringLiteral("RVIDNAME")).toString();
        o.codeAnsR = q.value(QStringLiteral("RCODEANSR")).toInt();
        o.partidR = q.value(QStringLiteral("RPARTIDR")).toInt();
        o.codeAnsL = q.value(QStringLiteral("RCODEANSL")).toInt();
        o.partidL = q.value(QStringLiteral("RPARTIDL")).toInt();
        for (int m = 0; m < 12; ++m) {
            const fb::Value v = q.value(QStringLiteral("RD%1").arg(m + 1));
            // monthKnown keeps apart a null month, which is stored as 0, from a month really
            // stored as 0.
            o.monthKnown[size_t(m)] = !v.isNull();
            o.months[size_t(m)] = v.isNull() ? 0 : v.toDouble();
        }
        list.push_back(o);
    }
    q.close();
    return list;
}

TPartidaState ReadPartidaState(fb::Transaction& tr, int partidaId) {
    TPartidaState s;
    // A non-positive id returns not found without starting or touching the transaction.
    if (partidaId <= 0)
        return s;
    tr.ensureStarted();
    fb::Query q(tr, QStringLiteral("Select * from Part_Acc_Personal(:nId);"));
    q.bind(QStringLiteral("nId"), partidaId).exec();
    if (q.next()) {
        s.found = true;
        s.debit = q.value(QStringLiteral("RNDEBIT")).toDouble();
        s.credit = q.value(QStringLiteral("RNKREDIT")).toDouble();
        s.saldo = q.value(QStringLiteral("RNSALDO")).toDouble();
        s.text = q.value(QStringLiteral("RINTERNALACC")).toString();
    }
    q.close();
    return s;
}

// ---------------------------------------------------------------- rows

QStringList RowKindTexts() {
    return {QStringLiteral("Плащане на финансово задължение"),
            QStringLiteral("Плащане на лихви по финансово задължение")};
}

bool AcceptRow(const TRowInput& in, const TPick& pick) {
    // With no kind the text is empty too, so the next check stops.
    if (in.kind == RowKind::None)
        ShowWarning(texts::kChooseSubject);
    // The text is checked before kind, so with no kind the user sees both the subject warning and
    // the text warning.
    if (in.text.trimmed().isEmpty()) {
        ShowWarning(texts::kNoText);
        return false;
    }
    if (in.quantity < 1) {
        ShowWarning(texts::kNoQuantity);
        return false;
    }
    if (in.price < 0.01) {
        ShowWarning(texts::kNoPrice);
        return false;
    }
    if (in.kind == RowKind::None)
        return false;
    if (pick.codeAns == 0 || pick.partyId == 0) {
        ShowWarning(in.kind == RowKind::Due ? texts::kNoDueAccount : texts::kNoInterestAccount);
        return false;
    }
    const QString unit = in.unit.isEmpty() ? QStringLiteral("Бр") : in.unit;
    const bool vat = in.vatEnabled && in.vatChecked;
    // Ttemp is shared state that the caller reads after a true return; InitTemp clears it first so
    // no field of an earlier row survives.
    InitTemp();
    Ttemp.Article_id = kSubject;
    Ttemp.KindPart = 0;
    Ttemp.HasDds = 0;
    Ttemp.ItemId = 0;
    Ttemp.CodeAns = pick.codeAns;
    Ttemp.PartyId = pick.partyId;
    // An empty unit becomes "Бр", and every unit is cut to 4 characters.
    Ttemp.Unit = unit.left(4);
    Ttemp.RowText = in.text;
    Ttemp.PartText = pick.part;
    Ttemp.Price = Round2(in.price);
    Ttemp.Quantity = in.quantity;
    // Value comes from the rounded price, so price 12.5 and quantity 3 give Value 37.5, and with
    // VAT DdsBase is also 37.5 at the institution's rate.
    Ttemp.Value = Round2(Ttemp.Price * in.quantity);
    Ttemp.DdsRate = vat ? InstitutionConfig.RDDSRATE : 0;
    Ttemp.DdsBase = vat ? Round2(Ttemp.Price * in.quantity) : 0;
    return true;
}

// Months not ticked are skipped, and ticked months read as null count 0.
double TickedSum(const TObligation& o, const std::array<bool, 12>& ticked) {
    double sum = 0;
    for (size_t m = 0; m < 12; ++m)
        if (ticked[m])
            sum += o.months[m];
    return sum;
}

QString DueBasis(const QString& kindName, const std::array<bool, 12>& ticked) {
    QString months;
    for (size_t m = 0; m < 12; ++m)
        if (ticked[m])
            months += QString::number(m + 1) + QStringLiteral(" мес.");
    return QStringLiteral("%1 за %2").arg(kindName.trimmed(), months).left(80);
}

bool AcceptDuePick(const std::array<bool, 12>& ticked, const TPick& pick, double balance) {
    int count = 0;
    for (bool t : ticked) count += t ? 1 : 0;
    // Exactly one ticked month is accepted; several months have to be paid as separate rows.
    if (count == 0) {
        ShowWarning(texts::kNoMonth);
        return false;
    }
    if (count > 1) {
        ShowWarning(texts::kTwoMonths);
        return false;
    }
    if (pick.amount < 0.01) {
        ShowWarning(texts::kNoSum);
        return false;
    }
    if (pick.basis.trimmed().isEmpty()) {
        ShowWarning(texts::kNoBasis);
        return false;
    }
    if (pick.codeAns == 0 || pick.partyId == 0) {
        ShowWarning(texts::kChooseObligation);
        return false;
    }
    // Amount and balance are compared by absolute value after Round2, so a negative balance is
    // measured by its size.
    if (std::fabs(Round2(pick.amount)) > std::fabs(Round2(balance))) {
        ShowWarning(texts::kAboveBalance);
        return false;
    }
    return true;
}

QString InterestBasis(const QString& kindName) {
    return QStringLiteral("Платени лихви за %1").arg(kindName.trimmed()).left(80);
}

bool AcceptInterestPick(const TPick& pick, double balance) {
    // A zero interest balance refuses first, before the amount is looked at.
    if (Round2(balance) == 0) {
        ShowWarning(texts::kNoInterest);
        return false;
    }
    if (pick.amount < 0.01) {
        ShowWarning(texts::kNoInterestSum);
        return false;
    }
    if (pick.basis.trimmed().isEmpty()) {
        ShowWarning(texts::kNoBasis);
        return false;
    }
    if (pick.codeAns == 0 || pick.partyId == 0) {
        ShowWarning(texts::kChooseObligation);
        return false;
    }
    if (std::fabs(Round2(pick.amount)) > std::fabs(Round2(balance))) {
        ShowWarning(texts::kAboveInterest);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- checks

QString PaymentRefusal(TPaymentInput& in, const TRentRows& rows) {
    if (in.identifier.trimmed().isEmpty())
        return texts::kChoosePersonOfDeal;
    if (!in.chosen)
        return feetexts::kChoosePerson;
    // in.custId is set from the payer only here, before the common check that reads it.
    if (!in.payer || in.payer->id <= 0)
        return texts::kNoRecipient;
    in.custId = in.payer->id;
    // The document carries no VAT: the totals are taken at the rate 0.
    const QString refusal = ::PaymentRefusal(in, rows.counter(), rows.Totals(0).items);
    if (!refusal.isEmpty())
        return refusal;
    const QString text = in.dateText.trimmed();
    const QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    // The text must pass IsDateText and must also parse as dd.MM.yyyy into a valid date; either
    // failing gives the same refusal.
    if (!IsDateText(text) || !date.isValid())
        return texts::kBadInvoiceDate;
    // Only this lower bound is enforced, and the refusal text carries the typed date text
    // appended.
    if (date < QDate(2000, 1, 1))
        return feetexts::kDateBefore2000 + in.dateText;
    // in.date is written only on full success, so a refused input keeps its earlier date.
    in.date = date;
    return QString();
}

ledger::PostingProfile PaymentProfile() {
    ledger::PostingProfile p;
    p.partyBalances = true;
    p.raiseOperM = true;
    p.testMonthOpen = false;
    // A row of 0.00 is refused unless it is a text-only row.
    p.zeroArticles = false;
    p.zeroTextArticles = true;
    return p;
}

// ---------------------------------------------------------------- posting

namespace {

// The desk's input of the document: the invoice of kind 4 to the payer, registered on the
// workstation's day.
TDeskPaymentInput DocumentInput(const TPaymentInput& in) {
    TDeskPaymentInput d;
    d.viddocId = kInvoiceViddoc;
    d.danCode = kInvoiceDanCode;
    // Without a payer the customer fields stay at their defaults, which PaymentRefusal refuses
    // before any posting.
    if (in.payer) {
        d.custId = in.payer->id;
        d.egn = in.payer->egn.trimmed();
        d.bulstat = in.payer->bulstat.trimmed();
        d.vatn = in.payer->vatn.trimmed();
        d.name = in.payer->name.trimmed();
    }
    d.date = in.date;
    d.dateText = in.dateText;
    d.serverDate = sys::today();
    d.month = in.month;
    d.paymentKind = in.paymentKind;
    return d;
}

TDTRec InvoiceAccounts(TDTRec accounts) {
    // Whichever kind of document the accounts dialog chose, this posting issues an invoice.
    accounts.KindDoc = kDocInvoiceAndPko;
    return accounts;
}

}  // namespace

TTaxFreePosting::TTaxFreePosting(TPaymentInput input, std::vector<TRentRow> rows, TDTRec accounts)
    : TPaymentPosting(DocumentInput(input), kSubject, std::vector<TFeeRow>(rows.begin(), rows.end()),
                      InvoiceAccounts(std::move(accounts)), 0, PaymentProfile()),
      in_(std::move(input)),
      rows_(std::move(rows)) {}

void TTaxFreePosting::Prepare(fb::Transaction& tr) {
    // The base Prepare builds header and articles first; the overrides below must follow it or
    // they would be overwritten.
    fee_.Prepare(tr);
    ledger::DocumentHeader& h = fee_.header;
    // The person's name is written whole, as the register of persons holds it.
    h.custName = in_.payer ? in_.payer->name.trimmed().left(100) : QString();
    h.regType = taxfree::kRegType;
    h.regId = 0;
    h.defKont.reset();
    h.viddocId.reset();
    h.taxRate = 0;
    h.ddsRate = 0;
    // The credit rows' partidas are set from rows_, which keep the rows as handed in rather than
    // their copy in the base.
    CreditRowPartidas(fee_.articles, rows_);
}

void TTaxFreePosting::Number(ledger::Poster& poster, ledger::DocumentHeader& h) {
    // The credit accounts are checked again inside the poster's transaction, so a change since
    // Prepare fails the posting before a number is drawn.
    fee_.CheckCreditAccounts(poster.transaction());
    QString& number = fee_.number;
    // The number is cleared first, so a throw below leaves no stale number from an earlier
    // attempt.
    number.clear();
    const qint64 n = poster.numbers().invoiceNumber();
    const QString text = FormatDocumentNumberDelim(n, InstitutionConfig.rInvFormChar.trimmed(),
                                                   InstitutionConfig.rInvRaionDelimiter.trimmed());
    // An exhausted range gives no number: the document is not posted under number 0.
    if (n <= 0 || text.isEmpty())
        throw RuleError(kBadInvoiceNumberText);
    h.invoiceNum = text;
    h.pkoNum = QStringLiteral("");  // the print dialog gives the cash receipt order its number
    number = text;
}

std::optional<ledger::PostedDocument> PostPaymentInteractive(TTaxFreePosting& posting) {
    return ::PostPaymentInteractive(
        posting, TPaymentDialogueTexts{
                     .failure = texts::kPostingFailed, .withErrorText = false, .posted = texts::kPosted});
}

std::optional<TPosted> PostTaxFreeInvoice(TPaymentInput in, const TRentRows& rows) {
    if (in.payer) {
        // The printouts show the person as read, without a VAT number.
        const TPayer& p = *in.payer;
        // The VAT number is not copied, so the printout records have none.
        in.name = p.name;
        in.nasmeName = p.nasme;
        in.addr = p.addr;
        in.egn = p.egn;
        in.bulstat = p.bulstat;
        in.mol = p.mol;
    }
    desk::TPaymentFamily family;
    family.subject = kSubject;
    // Today's month is posted; the posting itself tests no closed month.
    family.testMonths = false;
    family.printFailedText = texts::kPrintFailed;
    // The lambdas capture in and rows by reference, which holds because desk::PostPayment returns
    // before this function does.
    family.refusal = [&] { return PaymentRefusal(in, rows); };
    family.make = [&](const TDTRec& accounts) {
        // make copies in as it stands when called, including the custId and date PaymentRefusal
        // wrote into it.
        return std::make_unique<TTaxFreePosting>(in, rows.rows(), accounts);
    };
    family.post = [](TPaymentPosting& posting) {
        // The cast holds because make only creates TTaxFreePosting objects.
        return PostPaymentInteractive(static_cast<TTaxFreePosting&>(posting));
    };
    // Totals are taken at rate 0, matching the refusal check and the document having no VAT line.
    return desk::PostPayment(in, rows.Totals(0), QString(), family);
}

}  // namespace taxfreepay
