/*
 * Checks and posts one accounting document for a holder, by default a rent contract. The document
 * has a rent article between the holder's receivable and revenue accounts, a second VAT article
 * for a taxable invoice, and an InvPro row for either invoice kind. TRentDocEntry::Check reads the
 * holder, both accounts, the partida and the customer, refuses bad input, and rebuilds header_ and
 * articles_ each time. SaveRentDocumentUnscoped runs Check first to show refusals, then posts;
 * inside the posting Recheck repeats it, and the after-hook checks the numbers and writes the
 * invoice row.
 */
#include "rent/contractacc/rentdocentry.h"

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "rent/contract/deed/dogrent.h"

namespace rentdoc {

const QString kConfirm = QStringLiteral(
    "Потвърдете осчетоводяването!В последствие допуснати грешки се коригират само със счетоводни "
    "операции?");
const QString kNumbersFailed = QStringLiteral("Грешка при запис на номера за документа");
const QString kNegativeSum =
    QStringLiteral("Не се разрешават отрицателни суми или суми по-малки от 0.001 лв.");

QStringList KindNames() {
    return {QStringLiteral("Фактура по необлагаема сделка"), QStringLiteral("Фактура по облагаема сделка"),
            QStringLiteral("Приходен касов ордер"), QStringLiteral("Друг документ")};
}

// VAT applies only to a taxable invoice whose net rounds to non-zero. For example, net 100 at rate
// 20 gives vat Round2(100*20/100) = 20 and total 120. Other kinds keep rate and vat at their
// defaults, and total is the net rounded.
Amounts ComputeAmounts(int kind, double net, double configuredRate) {
    Amounts a;
    if (kind == kTaxableInvoice && Round2(net) != 0) {
        a.rate = configuredRate;
        a.vat = Round2(net * configuredRate / 100);
    }
    a.total = Round2(net + a.vat);
    return a;
}

namespace {

// A null column becomes an empty string; any other value is trimmed.
QString trimmed(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

// An account as the article needs it, with the partida's identification on the debit side.
struct Side {
    bool found = false;
    int code = 0;
    QString ans, sins, subAns;
    // This is the account's PARTID: 0 or -1 means no partidas, 1 to 99 means partidas, and
    // CheckSide refuses any other value.
    int kindPart = 0;
    // These are filled only for the debit side, from the partida's Party row, in Check.
    QString par, custNum, num;
};

// A missing account leaves kindPart 0 and the texts empty. CheckSide then finds no row for that
// code and office and refuses it as a missing account.
Side ReadSide(fb::Transaction& tr, int code) {
    Side s;
    s.code = code;
    fb::Query& q =
        tr.prepared(QStringLiteral("select ANS, SINS, SUBANS, PARTID from Ans where CODE = :code"));
    q.bind(QStringLiteral("code"), code).exec();
    if (q.next()) {
        s.found = true;
        s.ans = trimmed(q.value(0));
        s.sins = trimmed(q.value(1));
        s.subAns = trimmed(q.value(2));
        s.kindPart = q.value(3).isNull() ? 0 : q.value(3).toInt();
    }
    q.close();
    return s;
}

// The balance row of a partida: Party holds one row per partida (its PART_ID is unique).
struct PartyRow {
    bool found = false;
    QString par, custNum, num;
    // The partida's debit balance; for a reversing document it caps how far the net may go below
    // zero.
    double nDebit = 0;
};

PartyRow ReadParty(fb::Transaction& tr, int partida) {
    PartyRow r;
    fb::Query& q =
        tr.prepared(QStringLiteral("select PAR, CUSTNUM, NUM, NDEBIT from Party where PART_ID = :id"));
    q.bind(QStringLiteral("id"), partida).exec();
    if (q.next()) {
        r.found = true;
        r.par = trimmed(q.value(0));
        r.custNum = trimmed(q.value(1));
        r.num = trimmed(q.value(2));
        r.nDebit = q.value(3).toDouble();
    }
    q.close();
    return r;
}

// Steps through every row, so callers can require exactly one match rather than at least one.
int CountRows(fb::Transaction& tr, const QString& sql,
              const std::vector<std::pair<QString, fb::Value>>& params) {
    fb::Query& q = tr.prepared(sql);
    for (const auto& p : params) q.bind(p.first, p.second);
    q.exec();
    int n = 0;
    while (q.next()) ++n;
    q.close();
    return n;
}

Refusal Refuse(const QString& text, const QStringList& details = {}) {
    Refusal r;
    r.refused = true;
    r.text = text;
    r.details = details;
    return r;
}

struct SideTexts {
    QString noAccount, noPartida, partidaGone;
    // When true, a missing partida also reports the keys it searched for, as key=value lines shown
    // one per message box.
    bool diagnostics = false;
};

// The account of one side exists; with partidas, the contract's rent partida exists under it.
// Sets the partida id found (0 without partidas).
std::optional<Refusal> CheckSide(fb::Transaction& tr, const Side& side, int partida, const QString& onr,
                                 const SideTexts& texts, int& partyId) {
    // Reset first, so every refusal path leaves 0.
    partyId = 0;
    // Without partidas, only the account itself is needed, and it must exist exactly once for this
    // office (ONR).
    if (side.kindPart == 0 || side.kindPart == -1) {
        if (CountRows(tr, QStringLiteral("select CODE from Ans where CODE = :code and ONR = :onr"),
                      {{QStringLiteral("code"), side.code}, {QStringLiteral("onr"), onr}}) != 1)
            return Refuse(texts.noAccount);
        return std::nullopt;
    }
    // Any kindPart outside 1..99 is refused with an empty text, which SaveRentDocumentUnscoped
    // shows no warning for.
    if (side.kindPart < 1 || side.kindPart > 99)
        return Refuse(QString());
    // The partida id must exist in Part before its Party row is looked up by id, account, office
    // and PAR.
    if (CountRows(tr, QStringLiteral("select ID from Part where ID = :id"),
                  {{QStringLiteral("id"), partida}}) != 1)
        return Refuse(texts.noPartida);
    fb::Query& q = tr.prepared(
        QStringLiteral("select PART_ID from Party where PART_ID = :id and CODEANS = :code and ONR = :onr and "
                       "PAR = :par"));
    q.bind(QStringLiteral("id"), partida)
        .bind(QStringLiteral("code"), side.code)
        .bind(QStringLiteral("onr"), onr)
        .bind(QStringLiteral("par"), side.par)
        .exec();
    if (q.next())
        partyId = q.value(0).toInt();
    q.close();
    // partyId stays 0 when no row matched all four keys, and that is the refusal case.
    if (partyId <= 0) {
        QStringList details;
        if (texts.diagnostics)
            details << QStringLiteral("fdt_part_id=") + QString::number(partida)
                    << QStringLiteral("fdtcodeans=") + QString::number(side.code)
                    << QStringLiteral("onr=") + onr << QStringLiteral("par=") + side.par;
        return Refuse(texts.partidaGone, details);
    }
    return std::nullopt;
}

// "office;kind;person;number" of a side kept by partidas, else empty.
QString PartText(const Side& side, const QString& onr) {
    // For example, office 7, par 2, custNum 15 and num 3 give "7;2;15;3".
    if (side.kindPart < 1 || side.kindPart > 99)
        return QString();
    return QStringList{onr, side.par, side.custNum, side.num}.join(QLatin1Char(';'));
}

ledger::ArticleSide ArticleSideOf(const Side& s, int partyId, const QString& part) {
    ledger::ArticleSide a;
    a.ans = s.ans;
    a.sins = s.sins;
    a.subAns = s.subAns;
    a.codeAns = s.code;
    a.kindPart = s.kindPart;
    a.partyId = partyId;
    a.part = part;
    return a;
}

// A VAT account: its balance moves through the account procedure, without partida.
ledger::ArticleSide VatSide(fb::Transaction& tr, int code) {
    Side s = ReadSide(tr, code);
    ledger::ArticleSide a = ArticleSideOf(s, 0, QString());
    // kindPart is forced to 0 even when the VAT account's own PARTID says otherwise, and no Party
    // row is looked up.
    a.kindPart = 0;
    return a;
}

}  // namespace

Holder ContractHolder(fb::Transaction& tr, int contractId) {
    // A contract that cannot be read falls back to a default-constructed Dogrent here; the
    // refusals in Check then judge its values.
    const Dogrent d = ReadDogrent(tr, contractId).value_or(Dogrent{});
    Holder h;
    h.partida = d.partidR;
    h.debitAccount = d.codeAnsR;
    h.creditAccount = d.codeGR;
    h.isDds = d.isDds;
    h.custId = d.custId;
    // regType 1 and the contract id become the header's regType/regId, and regId also becomes
    // InvPro's DOGRENT_ID.
    h.regType = 1;
    h.regId = contractId;
    h.refLetters = QStringLiteral("N");
    // Lets kOtherDocument carry a negative net, a reversal, which Check limits by the partida's
    // debit balance.
    h.otherMayReverse = true;
    h.withVatNumber = true;
    // Extra InvPro columns: WriteInvoiceRow appends them by name to its insert and binds these
    // values to them.
    h.invoiceColumns = {{QStringLiteral("N_DOG"), d.nDog.trimmed()},
                        {QStringLiteral("DATE_OK"), fb::Value::date(d.dateOk)},
                        {QStringLiteral("CODENAEM"), d.codeNaem}};
    return h;
}

TRentDocEntry::TRentDocEntry(Input input, HolderReader holder)
    : in_(std::move(input)), readHolder_(std::move(holder)) {}

Refusal TRentDocEntry::Check(fb::Transaction& tr) {
    // Works in whatever transaction it receives: the caller's own short one, or the poster's
    // during the posting.
    tr.ensureStarted();
    // The date and month are taken afresh on each call, so the recheck inside the posting uses the
    // time of posting.
    today_ = sys::today();
    month_ = today_.month();
    const QString onr = InstitutionConfig.RRemoteLocationId;
    // The holder is read again on every call, so a recheck sees changes made since the first
    // check.
    holder_ = readHolder_(tr, in_.holderId);
    const Holder& d = holder_;

    // The debit side is the receivable with the holder's partida, the credit side the revenue.
    Side kt = ReadSide(tr, d.creditAccount);
    Side dt = ReadSide(tr, d.debitAccount);
    // Only the debit side carries the partida's identification; kt.par stays empty.
    const PartyRow party = ReadParty(tr, d.partida);
    dt.par = party.par;
    dt.custNum = party.custNum;
    dt.num = party.num;

    // The debit side is checked first, with diagnostics. The first refusal is returned and nothing
    // after it is checked.
    int dtParty = 0, ktParty = 0;
    if (auto r =
            CheckSide(tr, dt, d.partida, onr,
                      {QStringLiteral("Няма такава сметка ДТ"), QStringLiteral("Няма такава партида ДТ"),
                       QStringLiteral("Няма такава партида DT или е премахната или не е въведена"), true},
                      dtParty))
        return *r;
    if (auto r =
            CheckSide(tr, kt, d.partida, onr,
                      {QStringLiteral("Няма такава сметка KТ"), QStringLiteral("Няма такава партида KТ"),
                       QStringLiteral("Няма такава партида KT или е премахната или не е въведена"), false},
                      ktParty))
        return *r;
    if (in_.number.trimmed().isEmpty())
        return Refuse(QStringLiteral("Не е въведен номер на документ"));
    // An invalid date and a future date are both refused with the future-date text.
    if (!in_.date.isValid() || in_.date > today_)
        return Refuse(QStringLiteral("Датата на документа не може да е бъдеща"));
    // No article of 0.00 is posted: a net amount that rounds to nothing is refused for every kind.
    const double net = Round2(in_.net);
    // Reversal example: with nDebit 150, a net of -200 gives Round2(-50) < 0 and is refused with a
    // maximum of 150, while -150 leaves 0 and passes. Every other case needs a net of at least
    // 0.01 after rounding.
    if (in_.kind == kOtherDocument && d.otherMayReverse) {
        if (net == 0)
            return Refuse(kNegativeSum);
        if (Round2(net + party.nDebit) < 0)
            return Refuse(QStringLiteral("Максимален размер на сумата за сторниране=%1")
                              .arg(report::formatNumber(party.nDebit, QStringLiteral("#,##0.00"))));
    } else if (net < 0.01) {
        return Refuse(kNegativeSum);
    }
    // A taxable invoice is refused for a holder whose isDds is 0.
    if (in_.kind == kTaxableInvoice && d.isDds == 0)
        return Refuse(QStringLiteral("Наемното отношение е маркирано като необлагаема сделка!"));

    // Cleared before the read, so a recheck never keeps a customer from an earlier call; the read
    // is skipped when custId is 0.
    regn_ = bulstat_ = vatn_ = custName_ = QString();
    if (d.custId != 0) {
        fb::Query& c = tr.prepared(QStringLiteral(
            "select RCUST_ID, REGN, RBULSTAT, RVATN, RNAME, RVIDNAMEINI from Cust_By_Id(:id)"));
        c.bind(QStringLiteral("id"), d.custId).exec();
        if (c.next()) {
            regn_ = trimmed(c.value(1));
            bulstat_ = trimmed(c.value(2));
            vatn_ = d.withVatNumber ? trimmed(c.value(3)) : QString();
            // The two name columns are joined by two spaces and trimmed, so an empty second part
            // leaves no trailing spaces.
            custName_ = (trimmed(c.value(4)) + QStringLiteral("  ") + trimmed(c.value(5))).trimmed();
        }
        c.close();
    }
    if (d.custId == 0)
        return Refuse(QStringLiteral("Не мога да идентифицирам лицето по документа"));
    if (d.debitAccount <= 0)
        return Refuse(QStringLiteral("Не сте избрали сметка ДТ за сделката"));
    if (d.creditAccount <= 0)
        return Refuse(QStringLiteral("Не сте избрали сметка KТ за сделката"));
    // A taxable invoice needs both configured VAT account codes, one for each side of the VAT
    // article.
    if (in_.kind == kTaxableInvoice &&
        (InstitutionConfig.rddsKTMendansCode <= 0 || InstitutionConfig.rDDSinMendAnsCode <= 0))
        return Refuse(QStringLiteral(
            "Сделката е облагаема! Не е посочена с-ка за ДДС на продажбите и сметка за начислен но невнесен "
            "ДДС!"));

    // VAT and total follow the net amount and the kind as they are now, whatever the
    // window last showed.
    amounts_ = ComputeAmounts(in_.kind, net, InstitutionConfig.RDDSRATE);
    const bool invoice = in_.kind == kFreeInvoice || in_.kind == kTaxableInvoice;
    const QString number = in_.number;

    ledger::DocumentHeader h;
    h.dateO = in_.date;
    h.refLetters = d.refLetters;
    // The holder's own typeO wins when it is non-zero; otherwise invoices get 5 and the other
    // kinds get 1.
    h.typeO = d.typeO != 0 ? d.typeO : invoice ? 5 : 1;
    h.invoiceNum = number;
    h.egn = h.dnom = regn_;
    h.custName = custName_;
    h.bulstat = bulstat_;
    h.custId = d.custId;
    h.vatn = vatn_;
    h.osn = in_.osn.trimmed();
    h.amountItems = net;
    h.amountDds = amounts_.vat;
    h.amountTotal = amounts_.total;
    h.taxRate = 0;
    h.ddsRate = amounts_.rate;
    h.kliId = 0;
    h.kindPaiment = 0;
    h.bankId = 0;
    h.viddocId = 0;
    h.articleId = 1;
    h.regType = d.regType;
    h.regId = d.regId;
    // The number goes into pkoNum only for the non-invoice kinds, and into invoiceNum for every
    // kind.
    h.pkoNum = invoice ? QString() : number;
    h.notes = in_.notes.trimmed();
    h.applyOsn = in_.applyOsn.trimmed();
    h.amountDdsBase = net;

    std::vector<ledger::Article> articles;
    ledger::Article rent;
    rent.dt = ArticleSideOf(dt, dtParty, PartText(dt, onr));
    rent.kt = ArticleSideOf(kt, ktParty, PartText(kt, onr));
    rent.kt.kindPartColumn = 0;
    rent.value = net;
    rent.osn = in_.osn;
    rent.kindOper = h.typeO;
    // One unit priced at the net, so amount times price equals the article's value.
    rent.amount = 1.0;
    rent.price = net;
    rent.ddsRate = amounts_.rate;
    rent.ddsBase = net;
    articles.push_back(rent);
    // Only a taxable invoice gets the VAT article. It debits rDDSinMendAnsCode and credits
    // rddsKTMendansCode with the computed VAT.
    if (in_.kind == kTaxableInvoice) {
        ledger::Article vat;
        vat.dt = VatSide(tr, InstitutionConfig.rDDSinMendAnsCode);
        vat.kt = VatSide(tr, InstitutionConfig.rddsKTMendansCode);
        vat.value = amounts_.vat;
        // The prefixed basis is cut to 80 characters.
        vat.osn = (QStringLiteral("Начислен ДДС по ") + in_.osn).left(80);
        vat.kindOper = 5;
        vat.measure = QStringLiteral("Бр.");
        vat.amount = 1.0;
        vat.price = amounts_.vat;
        articles.push_back(vat);
    }
    // Header and articles are replaced whole, so a later call never adds to an earlier result. The
    // default Refusal returned is what the callers' if-tests treat as no refusal.
    header_ = h;
    articles_ = std::move(articles);
    return Refusal{};
}

void TRentDocEntry::Recheck(ledger::Poster& poster) {
    // Runs the same checks in the poster's transaction; a refusal becomes a RuleError carrying its
    // text.
    const Refusal r = Check(poster.transaction());
    if (r)
        throw RuleError(r.text);
}

void TRentDocEntry::CheckNumbers(const ledger::PostedDocument& doc) const {
    // The posting must have produced a positive order id and reference number, and the document
    // number must be non-empty.
    if (doc.orderId <= 0 || doc.refNum <= 0 || in_.number.trimmed().isEmpty())
        throw RuleError(kNumbersFailed);
}

void TRentDocEntry::WriteInvoiceRow(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    // The two non-invoice kinds get no InvPro row.
    if (in_.kind != kFreeInvoice && in_.kind != kTaxableInvoice)
        return;
    const bool dds = holder_.isDds == 1;
    QString names, values;
    // For example, with N_DOG, DATE_OK and CODENAEM, names becomes ", N_DOG, DATE_OK, CODENAEM"
    // and values ", :N_DOG, :DATE_OK, :CODENAEM"; these fill %1 and %2.
    for (const auto& column : holder_.invoiceColumns) {
        names += QStringLiteral(", ") + column.first;
        values += QStringLiteral(", :") + column.first;
    }
    fb::Query& q = poster.transaction().prepared(
        QStringLiteral(
            "insert into InvPro (ID, NY, NM, ORDER_ID_M, MASTERDEAL, INVNUM, INVDATE, DATE_R, DNOM, EGN, "
            "BULSTAT, CUSTNAME, VATN, CUST_ID, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL, DDSRATE, "
            "AMOUNT_DDS_BASE, VIDDOCID, DANTYPE, OSN, DOGRENT_ID, ONR, ISVALID, ISSENT, KINDPAYMENT, ISPAID, "
            "BANK_ID, APPLYOSN, NOMEND%1) values (gen_id(GEN_INVPRO_ID, 1), :NY, :NM, :ORDER_ID_M, "
            ":MASTERDEAL, :INVNUM, :INVDATE, :DATE_R, :DNOM, :EGN, :BULSTAT, :CUSTNAME, :VATN, :CUST_ID, "
            ":ITEMS, :DDS, :TOTAL, :DDSRATE, :BASE, 20, '01', :OSN, :DOGRENT_ID, :ONR, 1, 0, 0, 0, 0, "
            ":APPLYOSN, 1%2)")
            .arg(names, values));
    // For a holder whose isDds is not 1, the row shows no VAT: DDS, rate and base are 0 and the
    // total equals the net. Only in that case is applyOsn kept.
    const double net = Round2(in_.net);
    // NY and NM come from today's date, not from the document date.
    q.bind(QStringLiteral("NY"), today_.year())
        .bind(QStringLiteral("NM"), today_.month())
        .bind(QStringLiteral("ORDER_ID_M"), doc.orderId)
        .bind(QStringLiteral("MASTERDEAL"), holder_.isDds)
        .bind(QStringLiteral("INVNUM"), in_.number)
        .bind(QStringLiteral("INVDATE"), in_.date)
        .bind(QStringLiteral("DATE_R"), in_.date)
        .bind(QStringLiteral("DNOM"), regn_)
        .bind(QStringLiteral("EGN"), regn_)
        .bind(QStringLiteral("BULSTAT"), bulstat_)
        .bind(QStringLiteral("CUSTNAME"), custName_)
        .bind(QStringLiteral("VATN"), vatn_)
        .bind(QStringLiteral("CUST_ID"), holder_.custId)
        .bind(QStringLiteral("ITEMS"), net)
        .bind(QStringLiteral("DDS"), dds ? amounts_.vat : 0.0)
        .bind(QStringLiteral("TOTAL"), dds ? amounts_.total : net)
        .bind(QStringLiteral("DDSRATE"), dds ? amounts_.rate : 0.0)
        .bind(QStringLiteral("BASE"), dds ? net : 0.0)
        .bind(QStringLiteral("OSN"), in_.osn.trimmed())
        .bind(QStringLiteral("DOGRENT_ID"), holder_.regId)
        .bind(QStringLiteral("ONR"), InstitutionConfig.RRemoteLocationId)
        .bind(QStringLiteral("APPLYOSN"), dds ? QString() : in_.applyOsn.trimmed());
    // The holder's extra columns are bound last, after the fixed ones, under the names added to
    // the SQL above.
    for (const auto& column : holder_.invoiceColumns) q.bind(column.first, column.second);
    q.exec();
}

ledger::PostedDocument TRentDocEntry::Post(ledger::Poster& poster) {
    // Checked once in the poster's transaction before postDocument, and again by the Recheck hook
    // during it.
    const Refusal r = Check(poster.transaction());
    if (r)
        throw RuleError(r.text);
    return poster.postDocument(
        header_, articles_, month_, ledger::PostingProfile::ContractDocument(),
        [this](ledger::Poster& p, ledger::DocumentHeader&) { Recheck(p); },
        [this](ledger::Poster& p, const ledger::PostedDocument& doc) {
            CheckNumbers(doc);
            WriteInvoiceRow(p, doc);
        });
}

// For example, refNum 12 and month 3 give "операция 12/<today> за месец 3", followed by the
// document number in brackets.
QString PostedText(const ledger::PostedDocument& doc, const QString& number, QDate today) {
    return QStringLiteral("Осчетоводена е операция %1 за месец %2 [документ N: %3 ]")
        .arg(QString::number(doc.refNum) + QLatin1Char('/') + today.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(doc.month)
        .arg(number);
}

namespace {

std::optional<ledger::PostedDocument> SaveRentDocumentUnscoped(const Input& input,
                                                               const std::function<void()>& reset,
                                                               const HolderReader& holder);

}  // namespace

std::optional<ledger::PostedDocument> SaveRentDocument(const Input& input, const std::function<void()>& reset,
                                                       const HolderReader& holder) {
    // The checks read before the posting: their refusals know about an earlier press.
    return ledger::RunPressFor<ledger::PostedDocument>(
        input.token, [&] { return SaveRentDocumentUnscoped(input, reset, holder); });
}

namespace {

std::optional<ledger::PostedDocument> SaveRentDocumentUnscoped(const Input& input,
                                                               const std::function<void()>& reset,
                                                               const HolderReader& holder) {
    TRentDocEntry entry(input, holder);
    Refusal refusal;
    {
        // The first check runs in its own read-committed transaction, committed before any
        // dialogue, so its refusals appear before the confirmation question.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        refusal = entry.Check(tr);
        tr.commit();
    }
    if (refusal) {
        // An empty text shows no warning, but the detail lines still follow one per message box.
        if (!refusal.text.isEmpty())
            ShowWarning(refusal.text);
        for (const QString& line : refusal.details) AppMessageBox(line);
        return std::nullopt;
    }
    ledger::PostingDialogue dialogue;
    dialogue.confirmText = kConfirm;
    dialogue.withErrorText = true;
    dialogue.refusalsAlone = true;
    ledger::DocumentHeader header = entry.header();
    // The press token goes into the header handed to the posting.
    header.token = input.token;
    // The articles are built again by the checks inside the transaction, into the same vector.
    const std::optional<ledger::PostedDocument> posted = ledger::PostDocumentInteractive(
        header, entry.articles(), entry.month(), ledger::PostingProfile::ContractDocument(), dialogue,
        [&entry](ledger::Poster& p, ledger::DocumentHeader& h) {
            // During the posting the entry is checked again, and the header is replaced by the
            // freshly built one.
            entry.Recheck(p);
            h = entry.header();
        },
        [&entry](ledger::Poster& p, const ledger::PostedDocument& doc) {
            entry.CheckNumbers(doc);
            entry.WriteInvoiceRow(p, doc);
        });
    // reset runs only after a successful posting, before the message that names the posted
    // operation.
    if (posted && reset)
        reset();
    if (posted)
        ShowWarning(PostedText(*posted, input.number, sys::today()));
    return posted;
}

}  // namespace

}  // namespace rentdoc
