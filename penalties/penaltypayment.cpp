/*
 * Reads a person's decrees from the penalty database, turns them into payable rows and texts,
 * checks and collects the rows a desk document pays, and posts that document. TPenaltyPosting
 * wraps a fee document built from the input. Its Prepare adjusts the fee document's header and
 * articles. Its AfterArticles runs inside the posting: on the penalty database it locks each paid
 * decree, checks what remains, optionally posts a document in the remote database, writes the
 * NpPaid rows and, where the model says so, raises the decree's paid sums. PostPenaltyPayment runs
 * the checks and the account choice first, and PostPenaltyPaymentInteractive makes sure every
 * database answers before the ledger's dialogue posts. The connect functions open the penalty and
 * remote databases with reconnect logging.
 */
#include "penalties/penaltypayment.h"

#include <algorithm>
#include <map>

#include "cashdesk/deskdocument.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "ledger/postingrun.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace penalty {

namespace {

// Day and month with two digits, then the four-digit year, separated by dots. Rows, history and
// details all use this format.
const QString kDate = QStringLiteral("dd.MM.yyyy");

// A null column reads as empty text, and every other value is trimmed so that padding never
// reaches the rows or the texts.
QString text(const fb::Query& q, const QString& column) {
    const fb::Value v = q.value(column);
    return v.isNull() ? QString() : v.toString().trimmed();
}

// A decree or statement number: a text (model 0) or an integer (model 1), as decimal text.
QString numberText(const fb::Query& q, const QString& column) {
    const fb::Value v = q.value(column);
    if (v.isNull())
        return QString();
    // Integer numbers (model 1) go through toInt64 and are printed without a decimal point. Every
    // other type is read as text and trimmed.
    if (v.type() == fb::Value::Type::Int)
        return QString::number(v.toInt64());
    return v.toString().trimmed();
}

QString dateText(const fb::Query& q, const QString& column) {
    const fb::Value v = q.value(column);
    return v.isNull() ? QString() : v.toDate().toString(kDate);
}

}  // namespace

// Reads the GetCustNp rows ordered by number, then date. A row with a null RID is skipped because
// there is no decree to pay. sumsKnown is true only when both the imposed and the paid sum are
// non-null. Null sums default to 0, and PenaltyRowOf then treats the decree as having nothing
// left.
std::vector<TDecree> LoadDecrees(fb::Transaction& tr, const TPenaltyModel& model, int penaltyPersonId) {
    std::vector<TDecree> decrees;
    fb::Query q(tr, QStringLiteral("Select * from GetCustNp(:p) order by RnpNum,RnpDate"));
    q.bind(QStringLiteral("p"), penaltyPersonId).exec();
    while (q.next()) {
        if (q.value(QStringLiteral("RID")).isNull())
            continue;
        TDecree d;
        d.id = q.value(QStringLiteral("RID")).toInt();
        // The kind text's column depends on the model, so one loader serves both models.
        d.kindText = text(q, model.kindColumn);
        d.statusText = text(q, QStringLiteral("RISVALIDNAME"));
        d.number = numberText(q, QStringLiteral("RNPNUM"));
        const fb::Value date = q.value(QStringLiteral("RNPDATE"));
        d.date = date.isNull() ? QDate() : date.toDate();
        const fb::Value imposed = q.value(QStringLiteral("RSUMATOPAY"));
        const fb::Value paid = q.value(QStringLiteral("RPAIDSUMA"));
        d.sumsKnown = !imposed.isNull() && !paid.isNull();
        d.imposed = imposed.isNull() ? 0 : imposed.toDouble();
        d.paid = paid.isNull() ? 0 : paid.toDouble();
        decrees.push_back(d);
    }
    return decrees;
}

TPenaltyRow PenaltyRowOf(const TDecree& d) {
    TPenaltyRow r;
    r.decreeId = d.id;
    r.kindText = d.kindText;
    r.number = d.number;
    r.dateText = d.date.isValid() ? d.date.toString(kDate) : QString();
    r.imposed = Round2(d.imposed);
    r.paid = Round2(d.paid);
    // The remainder is rounded to cents and clamped at 0. For example, imposed 100.00 and paid
    // 120.00 give -20.00, which becomes 0. When either sum was null, the remainder is 0 whatever
    // the values.
    const double left = Round2(d.imposed - d.paid);
    r.remaining = !d.sumsKnown || left < 0 ? 0 : left;
    return r;
}

// An empty result means the decree is payable. A remainder of 0, whether from full payment,
// overpayment or unknown sums, gives the model's warning.
QString NothingLeftRefusal(const TPenaltyModel& model, const TPenaltyRow& r) {
    if (r.remaining > 0)
        return QString();
    return model.nothingLeftPattern.arg(r.kindText, r.number, r.dateText, FormatSum(r.imposed),
                                        FormatSum(r.paid), FormatSum(r.remaining));
}

QString WhereSentQuestion(fb::Transaction& tr, const TPenaltyModel& model, int kindId, int decreeId) {
    // There is no question when the model doesn't ask, or for kind 21. Otherwise every NpM row is
    // read, and only the last row's RKINDSENDEDTONAME goes into the question.
    if (!model.asksWhereSent || kindId == 21)
        return QString();
    fb::Query q(tr, QStringLiteral("Select * from NpM(:n)"));
    q.bind(QStringLiteral("n"), decreeId).exec();
    bool any = false;
    QString last;
    while (q.next()) {
        any = true;
        last = text(q, QStringLiteral("RKINDSENDEDTONAME"));
    }
    // When NpM returns no row, the result is empty and the caller pays without asking.
    if (!any)
        return QString();
    return texts::kSentTo.arg(last) + QStringLiteral("\n\n") + texts::kConfirmPayment;
}

namespace {

// A decree's number and date, and its kind text where the model names it.
QString DecreeText(const QString& pattern, const TPenaltyRow& r) {
    // When the pattern has %3, the kind text is the third argument. For example, number 12 with
    // its date and kind fill all three places of model 1's due text. Model 0's patterns take only
    // the number and the date.
    return pattern.contains(QStringLiteral("%3")) ? pattern.arg(r.number, r.dateText, r.kindText)
                                                  : pattern.arg(r.number, r.dateText);
}

}  // namespace

QString DueText(const TPenaltyModel& model, const TPenaltyRow& r) {
    return DecreeText(model.dueTextPattern, r);
}

QString RowText(const TPenaltyModel& model, const TPenaltyRow& r) {
    // The row text is cut to 80 characters, the same limit PenaltyRowTemp puts on a row's text.
    return DecreeText(model.rowTextPattern, r).left(80);
}

QString PenaltyRowRefusal(const QString& rowText, double quantity, double price, double remaining,
                          double alreadyTaken) {
    if (rowText.trimmed().isEmpty())
        return texts::kNoRowText;
    if (quantity < 1)
        return texts::kNoQuantity;
    if (price < 0.01)
        return texts::kNoPrice;
    if (Round2(quantity * price) > Round2(Round2(remaining) - alreadyTaken))
        return texts::kAboveDue;
    return QString();
}

// The kind gives the article id and the account (accR7). The part and item ids are 0.
TTempRec PenaltyRowTemp(const TPenaltyKind& kind, const QString& rowText, const QString& measure,
                        double quantity, double price, bool vat, double vatRate, const QString& partText) {
    TTempRec t;
    t.Article_id = kind.id;
    t.KindPart = 0;
    t.ItemId = 0;
    t.CodeAns = kind.accR7;
    // An empty measure becomes Бр. The unit is then cut to 4 characters.
    const QString unit = measure.trimmed().isEmpty() ? QStringLiteral("Бр") : measure.trimmed();
    t.Unit = unit.left(4);
    t.RowText = rowText.trimmed().left(80);
    t.PartText = partText;
    t.Price = Round2(price);
    t.Quantity = quantity;
    // The value and the VAT base are both quantity × price rounded to cents. The VAT rate and base
    // are set only when vat is true, so a row without VAT keeps TTempRec's own values for them.
    t.Value = Round2(quantity * price);
    t.HasDds = vat ? 1 : 0;
    if (vat) {
        t.DdsRate = vatRate;
        t.DdsBase = Round2(price * quantity);
    }
    return t;
}

// Gives one line per NpPaid row of the decree, in id order. A pattern with %4 (model 1) makes each
// payment's decree be read again through Np_By_id to add its number, date and kind. Model 0's
// three-argument pattern skips that query. An empty history gives the single kNoHistory line.
QStringList DecreeHistory(fb::Transaction& tr, const TPenaltyModel& model, int decreeId) {
    QStringList lines;
    fb::Query q(tr, QStringLiteral("Select * from NpPaid where Np_Id=:np_Id\nOrder by Id"));
    q.bind(QStringLiteral("np_Id"), decreeId).exec();
    while (q.next()) {
        const fb::Value sum = q.value(QStringLiteral("PAIDSUMA"));
        const QString paid = FormatSum(sum.isNull() ? 0 : sum.toDouble());
        const QString doc = text(q, QStringLiteral("PAIDDOC"));
        const QString date = dateText(q, QStringLiteral("PAIDDATE"));
        if (!model.historyPattern.contains(QStringLiteral("%4"))) {
            lines << model.historyPattern.arg(paid, doc, date);
            continue;
        }
        QString decree;
        fb::Query d(tr, QStringLiteral("Select * from Np_By_id(:Id)"));
        d.bind(QStringLiteral("Id"), q.value(QStringLiteral("NP_ID"))).exec();
        if (d.next())
            decree = QStringLiteral(" N:%1/%2 по %3")
                         .arg(numberText(d, QStringLiteral("RNPNUM")), dateText(d, QStringLiteral("RNPDATE")),
                              text(d, QStringLiteral("RMASTERENTSHORTNAME")));
        d.close();
        lines << model.historyPattern.arg(paid, doc, date, decree.trimmed());
    }
    if (lines.isEmpty())
        lines << texts::kNoHistory;
    return lines;
}

QStringList DecreeDetails(fb::Transaction& tr, int decreeId) {
    QStringList lines;
    fb::Query q(tr, QStringLiteral("Select * from Np_By_id(:Id)"));
    q.bind(QStringLiteral("Id"), decreeId).exec();
    if (q.next()) {
        // The lines are driven by a table: each entry names a column, its line pattern and how to
        // format the value. A null column gives no line, so only filled columns appear. A decree
        // that is missing or has nothing filled gives kNoDetails.
        enum Shape { Number, Date, Text };
        const struct {
            const char* column;
            const char* pattern;
            Shape kind;
        } lineOf[] = {
            {"RNPNUM", "НП N:%1", Number},
            {"RNPDATE", "Дата на НП:%1", Date},
            {"RACTNUM", "АКТ N:%1", Number},
            {"RACTDATE", "Дата на АКТА:%1", Date},
            {"RMASTERENTSHORTNAME", "По :%1", Text},
            {"RMASTERENTNAME", "По :%1", Text},
            {"RISVALIDNAME", "Статус %1", Text},
            {"RVALIDITYDATE", "В сила от %1", Date},
            {"RSIGNEDDATE", "Дата на подписване:%1", Date},
            {"RVIOLATION", "Описание на нарушението %1", Text},
        };
        for (const auto& l : lineOf) {
            const QString column = QString::fromLatin1(l.column);
            if (q.value(column).isNull())
                continue;
            const QString value = l.kind == Number ? numberText(q, column)
                                  : l.kind == Date ? dateText(q, column)
                                                   : text(q, column);
            lines << QString::fromUtf8(l.pattern).arg(value);
        }
    }
    if (lines.isEmpty())
        lines << texts::kNoDetails;
    return lines;
}

// ---------------------------------------------------------------- rows

void TPenaltyRows::AddFromTemp(const TTempRec& t, int decreeId) {
    TPenaltyDocRow r;
    // Ids run 1, 2, 3 and so on from counter_, which only Clear resets. A removed row leaves a gap
    // in the ids, and no id is given twice.
    r.id = ++counter_;
    r.defContId = 0;
    r.articleId = t.Article_id;
    r.kindPartId = 0;
    r.codeAns = t.CodeAns;
    r.part = t.PartText;
    r.ddsDeal = t.HasDds;
    r.measure = t.Unit;
    r.price = t.Price;
    r.amount = t.Quantity;
    r.value = t.Value;
    r.name = t.RowText;
    r.ddsRate = t.DdsRate;
    r.ddsBase = t.DdsBase;
    r.decreeId = decreeId;
    rows_.push_back(r);
}

// An index past the end is ignored.
void TPenaltyRows::Remove(size_t index) {
    if (index < rows_.size())
        rows_.erase(rows_.begin() + std::ptrdiff_t(index));
}

void TPenaltyRows::Clear() {
    rows_.clear();
    counter_ = 0;
}

TFeeTotals TPenaltyRows::Totals(double configuredRate) const {
    // Each row is converted to TFeeRow and totalled at the configured VAT rate.
    return ComputeFeeTotals(std::vector<TFeeRow>(rows_.begin(), rows_.end()), configuredRate);
}

// This is the sum of what the document already pays of one decree, rounded to cents. It is the
// alreadyTaken that PenaltyRowRefusal compares against.
double TPenaltyRows::Taken(int decreeId) const {
    double sum = 0;
    for (const TPenaltyDocRow& r : rows_)
        if (r.decreeId == decreeId)
            sum += r.value;
    return Round2(sum);
}

// ---------------------------------------------------------------- checks

QString PenaltyPaymentRefusal(TPenaltyPaymentInput& in, const TPenaltyRows& rows,
                              const TPenaltyModel& model) {
    // The checks run in a fixed order and the first failure wins. The input is changed along the
    // way: paymentKind is set from the cash and bank flags, with cash winning when both are set,
    // and FeeDateRefusal fills in.date.
    if (in.custId <= 0)
        return feetexts::kChoosePerson;
    if (!in.cash && !in.bank)
        return feetexts::kChoosePayment;
    if (rows.counter() < 1)
        return feetexts::kNoRows;
    in.paymentKind = in.cash ? kPayCash : kPayBank;
    if (rows.Totals(InstitutionConfig.RDDSRATE).items < 0.01)
        return feetexts::kNegativeSum;
    if (!IsDateText(in.dateText))
        return model.badDateText;
    const QString refusal = FeeDateRefusal(in.dateText, &in.date);
    // A date refused as malformed, by IsDateText or by FeeDateRefusal's kBadDate, shows the
    // model's own text. Every other refusal from FeeDateRefusal passes through unchanged.
    return refusal == feetexts::kBadDate ? model.badDateText : refusal;
}

// ---------------------------------------------------------------- the remote model

fb::ConnectParams RemotePenaltyParams(const QString& database) {
    const TRemotePenalty& r = Tremote_penalty;
    // The settings file may give the login; the searches' fixed one is the default.
    if (!r.user_name.isEmpty())
        return fb::ConnectParams{database, r.user_name, r.Password};
    return fb::ConnectParams{database, QStringLiteral("ADMIN"), QStringLiteral("vrzp")};
}

// Returns 0 when the partida row is missing or its CODEANS is null. ReadRemoteSides treats 0 as
// "no account".
int BudgetPartidaAccount(fb::Transaction& tr, int partidaId) {
    fb::Query q(tr, QStringLiteral("Select * from Partb where id=:id"));
    q.bind(QStringLiteral("id"), partidaId).exec();
    if (!q.next())
        return 0;
    const fb::Value v = q.value(QStringLiteral("CODEANS"));
    return v.isNull() ? 0 : v.toInt();
}

namespace {

// The account of `code` as a side; false when the database has no such account.
bool ReadSide(fb::Transaction& tr, int code, ledger::ArticleSide& side) {
    fb::Query q(tr, QStringLiteral("Select * from Ans Where code=:pCode"));
    q.bind(QStringLiteral("pCode"), code).exec();
    // Every matching row is read and the last one's texts are kept. The result is true only when
    // exactly one account has the code, so both no match and duplicates fail, possibly leaving the
    // side partly filled.
    int found = 0;
    while (q.next()) {
        ++found;
        side.codeAns = code;
        side.sins = q.value(QStringLiteral("SINS")).toString();
        side.subAns = q.value(QStringLiteral("SUBANS")).toString();
        side.ans = q.value(QStringLiteral("ANS")).toString();
    }
    return found == 1;
}

}  // namespace

TRemoteSides ReadRemoteSides(fb::Transaction& tr, int remotePartida, int remoteAccount) {
    // A side without its account would be booked with empty account texts: refused instead.
    TRemoteSides s;
    const int debit = BudgetPartidaAccount(tr, remotePartida);
    if (debit == 0 || !ReadSide(tr, debit, s.debit))
        throw RuleError(texts::kNoRemotePartida.arg(remotePartida));
    if (!ReadSide(tr, remoteAccount, s.credit))
        throw RuleError(texts::kNoRemoteAccount.arg(remoteAccount));
    // The debit is booked on the partida's account with that partida (kindPart 1). The credit is
    // booked on the account alone.
    s.debit.kindPart = 1;
    s.debit.balancePartida = remotePartida;
    s.debit.part = QString::number(remotePartida);
    s.credit.kindPart = 0;
    s.credit.kindPartColumn = 0;
    return s;
}

// ---------------------------------------------------------------- posting

namespace {

TFeeDocument FeeDocumentOf(int kindId, const TPenaltyPaymentInput& in,
                           const std::vector<TPenaltyDocRow>& rows) {
    // Builds a fee document from the input with the kind as its subject. The rows are copied
    // element by element.
    TFeeDocument d;
    d.subject = kindId;
    d.viddocId = in.viddocId;
    d.danCode = in.danCode;
    d.custId = in.custId;
    d.egn = in.egn;
    d.bulstat = in.bulstat;
    d.vatn = in.vatn;
    d.custName = in.name.trimmed();
    d.date = in.date;
    d.dateText = in.dateText;
    d.serverDate = in.serverDate;
    d.month = in.month;
    d.paymentKind = in.paymentKind;
    d.notes = in.notes;
    d.applyOsn = in.applyOsn;
    d.bankId = in.bankId;
    d.rows.assign(rows.begin(), rows.end());
    return d;
}

// A decree as the posting finds it under its lock.
struct TLockedDecree {
    TDecree decree;
};

// Locks the decree's row by its key alone, then reads what was imposed and what is paid of it in
// the same transaction. Model 1 keeps the desk's payments in their own rows only (the decree's paid
// sum is the penalty office's): the larger of the two is what is paid, so that neither a payment of
// another desk nor one the office has taken into its sum is counted twice or missed. RuleError when
// the decree is no longer the person's.
TLockedDecree LockDecree(fb::Transaction& tr, const TPenaltyModel& model, bool duties, int penaltyPersonId,
                         int decreeId) {
    // With a model whose kind 21 has its own schema, kind 21 locks in DUTIES and every other kind
    // locks in NP. The lock query is closed before GetCustNp is read.
    fb::Query lock(tr, duties ? QStringLiteral("select ID from DUTIES where ID = :id with lock")
                              : QStringLiteral("select ID from NP where ID = :id with lock"));
    lock.bind(QStringLiteral("id"), decreeId).exec();
    const bool exists = lock.next();
    lock.close();
    fb::Query left(tr, QStringLiteral("select RNPNUM, RNPDATE, RSUMATOPAY, RPAIDSUMA from GetCustNp(:p) "
                                      "where RID = :id"));
    left.bind(QStringLiteral("p"), penaltyPersonId).bind(QStringLiteral("id"), decreeId).exec();
    // A missing decree row and a decree no longer listed under the person are both refused in the
    // same way.
    if (!exists || !left.next())
        throw RuleError(texts::kDecreeGone.arg(decreeId));
    TLockedDecree d;
    d.decree.id = decreeId;
    d.decree.number = numberText(left, QStringLiteral("RNPNUM"));
    const fb::Value date = left.value(QStringLiteral("RNPDATE"));
    d.decree.date = date.isNull() ? QDate() : date.toDate();
    const fb::Value imposed = left.value(QStringLiteral("RSUMATOPAY"));
    const fb::Value paid = left.value(QStringLiteral("RPAIDSUMA"));
    d.decree.sumsKnown = !imposed.isNull() && !paid.isNull();
    d.decree.imposed = imposed.isNull() ? 0 : imposed.toDouble();
    d.decree.paid = paid.isNull() ? 0 : paid.toDouble();
    left.close();
    if (!model.raiseDecree) {
        // For model 1, suppose the office's paid column says 40.00 and the NpPaid rows sum to
        // 60.00: paid becomes 60.00. The two sums are never added together.
        fb::Query rows(tr, QStringLiteral("select coalesce(sum(PAIDSUMA), 0) from NPPAID where NP_ID = :id"));
        rows.bind(QStringLiteral("id"), decreeId).exec();
        if (rows.next())
            d.decree.paid = std::max(d.decree.paid, rows.value(0).toDouble());
        rows.close();
    }
    return d;
}

// The refusal of a payment that what remains of the decree no longer covers.
QString PaidMeanwhileText(const TPenaltyRow& r) {
    return texts::kPaidMeanwhile.arg(r.number, r.dateText, FormatSum(r.remaining));
}

// DtPart is cleared, so the fee document's debit carries no partida.
TDTRec WithoutDebitPartida(TDTRec accounts) {
    accounts.DtPart.clear();
    return accounts;
}

}  // namespace

TPenaltyPosting::TPenaltyPosting(const TPenaltyModel& model, TPenaltyKind kind, TPenaltyPaymentInput input,
                                 std::vector<TPenaltyDocRow> rows, TDTRec accounts, double configuredRate,
                                 fb::Database* penaltyDb, std::optional<TRemotePenaltyTarget> remote)
    : model_(model),
      kind_(std::move(kind)),
      in_(std::move(input)),
      rows_(std::move(rows)),
      fee_(FeeDocumentOf(kind_.id, in_, rows_), WithoutDebitPartida(std::move(accounts)), configuredRate),
      db_(penaltyDb),
      remote_(std::move(remote)) {}

QString TPenaltyPosting::Refusal() const {
    return fee_.Refusal();
}

ledger::PostingProfile TPenaltyPosting::Profile() const {
    ledger::PostingProfile p = ledger::PostingProfile::FeeDocument();
    // Fines of the local models are taken whatever month the day end has closed.
    p.testMonthOpen = model_.testMonthOpen;
    p.raiseOperM = model_.operM;
    if (remote_) {
        // The rows credit the base's budget partida with its account.
        p.partyBalances = true;
        p.partyProcedure = ledger::PartyProcedure::UPDATEPARTB_AND_ANS;
    }
    return p;
}

// Runs after fee_.Prepare has built the header and the articles. Each article takes the decree of
// the row at the same index as its credit party. Articles beyond the rows keep their party. Every
// article takes the kind and loses defKont. Without VAT columns, the VAT rate and base are reset.
void TPenaltyPosting::Prepare(fb::Transaction& tr) {
    fee_.Prepare(tr);
    ledger::DocumentHeader& h = fee_.header;
    h.regType = kind_.id;
    h.regId = in_.lastDecree;
    h.defKont.reset();
    for (size_t i = 0; i < fee_.articles.size(); ++i) {
        ledger::Article& a = fee_.articles[i];
        if (i < rows_.size())
            a.kt.partyId = rows_[i].decreeId;
        a.kt.kindPart = 0;
        a.pkind = kind_.id;
        a.defKont.reset();
        if (!model_.vatColumns) {
            a.ddsRate.reset();
            a.ddsBase.reset();
        }
        // With a remote target, each row's credit is booked on the local partida, and the header's
        // client becomes that partida.
        if (remote_ && i < rows_.size()) {
            a.kt.kindPart = 1;
            a.kt.balancePartida = remote_->localPartida;
            a.kt.part = QString::number(remote_->localPartida);
            a.kt.kindPartColumn = 0;
        }
    }
    if (remote_)
        h.kliId = remote_->localPartida;
}

void TPenaltyPosting::Number(ledger::Poster& poster, ledger::DocumentHeader& header) {
    fee_.Number(poster, header);
}

// The steps run in this order inside the posting: the fee document's own step, the kind check,
// then, on the penalty database, the lock and check of every decree, the remote document, the
// NpPaid rows with the raise of the decree sums, and a final read-back. Each failed check throws
// RuleError.
void TPenaltyPosting::AfterArticles(ledger::Poster& poster, const ledger::PostedDocument& doc) {
    fee_.AfterArticles(poster, doc);
    if (model_.kindRow) {
        // The kind may have been disabled or removed since the window opened.
        fb::Query k(poster.transaction(), QStringLiteral("select ISENABLED from PENALTYKIND where ID = :id"));
        k.bind(QStringLiteral("id"), kind_.id).exec();
        // The kind counts as enabled only when its row exists and ISENABLED is non-null and
        // greater than 0.
        const bool enabled = k.next() && !k.value(0).isNull() && k.value(0).toInt() > 0;
        k.close();
        if (!enabled)
            throw RuleError(texts::kKindGone);
    }
    if (!db_ || !db_->isConnected())
        throw RuleError(texts::kDbUnreachable);
    fb::Transaction& tr = poster.transaction().on(*db_);

    // What the document pays of each decree, summed over its rows.
    std::map<int, double> paid;
    // Rows of the same decree are summed. For example, rows of 30.00 and 25.00 on one decree check
    // 55.00 against its remainder.
    for (const TPenaltyDocRow& r : rows_) paid[r.decreeId] += r.value;
    const bool duties = model_.ownSchemaOf21 && kind_.id == 21;
    for (const auto& [decree, sum] : paid) {
        // Another desk may have taken a payment of it since the row was composed: its row is locked
        // first, by its key alone, and what remains is read only then, in this transaction, so that a
        // desk that waited for another desk's payment reads that payment and is refused.
        const TLockedDecree d = LockDecree(tr, model_, duties, in_.penaltyPersonId, decree);
        const TPenaltyRow row = PenaltyRowOf(d.decree);
        // The remainder is already rounded to cents by PenaltyRowOf, so both sides are compared in
        // cents.
        if (Round2(sum) > row.remaining)
            throw RuleError(PaidMeanwhileText(row));
    }

    // The remote model's payments name the remote document.
    QString paidDoc = fee_.number.trimmed();
    int paidOrder = doc.orderId;
    if (remote_) {
        // The remote document is posted before the NpPaid rows so that they can carry its
        // reference and order id.
        remoteDoc_ = PostRemoteDocument(poster, doc);
        paidDoc = remoteDoc_.ref.trimmed();
        paidOrder = remoteDoc_.orderId;
    }
    // Models with writeOrderId also store the order id: the local document's, or the remote one's
    // when there is a target.
    fb::Query ins(tr, model_.writeOrderId
                          ? QStringLiteral("Insert into NpPaid(NP_id,PaidSuma,Paiddoc,Paiddate,order_id)\n"
                                           "values(:NP_id,:PaidSuma,:Paiddoc,:Paiddate,:order_id)")
                          : QStringLiteral("Insert into NpPaid(NP_id,PaidSuma,Paiddoc,Paiddate)\n"
                                           "values(:NP_id,:PaidSuma,:Paiddoc,:Paiddate)"));
    // Each document row gets its own NpPaid row, so one decree can have several.
    for (const TPenaltyDocRow& r : rows_) {
        ins.bind(QStringLiteral("NP_id"), r.decreeId)
            .bind(QStringLiteral("PaidSuma"), Round2(r.value))
            .bind(QStringLiteral("Paiddoc"), paidDoc)
            .bind(QStringLiteral("Paiddate"), fb::Value::date(in_.date));
        if (model_.writeOrderId)
            ins.bind(QStringLiteral("order_id"), paidOrder);
        ins.exec();
        if (!model_.raiseDecree)
            continue;
        // Raised only while what remains covers the row: the decree's row is this transaction's.
        fb::Query raise(
            tr, duties ? QStringLiteral("Update duties set PaidSuma=PaidSuma+:Paidsuma, Paiddoc=:PaidDoc, "
                                        "PaidDate=:PaidDate where id=:pid and SumaToPay - PaidSuma + "
                                        "0.005 >= :Paidsuma")
                       : QStringLiteral("Update Np set PaidSuma=PaidSuma+:Paidsuma, Paiddoc=:PaidDoc, "
                                        "PaidDate=:PaidDate where id=:pid and SumaToPay - PaidSuma + "
                                        "0.005 >= :Paidsuma"));
        raise.bind(QStringLiteral("Paidsuma"), Round2(r.value))
            .bind(QStringLiteral("PaidDoc"), paidDoc)
            .bind(QStringLiteral("PaidDate"), fb::Value::date(in_.date))
            .bind(QStringLiteral("pid"), r.decreeId)
            .exec();
        // When no row is updated, the remainder no longer covers this row, with 0.005 of
        // tolerance. The refusal reads the decree again under its lock to show what is left.
        if (raise.rowsAffected() != 1)
            throw RuleError(PaidMeanwhileText(
                PenaltyRowOf(LockDecree(tr, model_, duties, in_.penaltyPersonId, r.decreeId).decree)));
    }
    // Read back under the lock: the document never leaves a decree paid beyond what was imposed.
    for (const auto& [decree, sum] : paid) {
        const TLockedDecree d = LockDecree(tr, model_, duties, in_.penaltyPersonId, decree);
        if (Round2(d.decree.paid) > Round2(d.decree.imposed))
            throw RuleError(PaidMeanwhileText(PenaltyRowOf(d.decree)));
    }
}

// Posts a document in the remote database with a second Poster on the same transaction, for office
// "00" and the poster's work year. The sides are read again there. Each line debits the partida's
// account with its decree as the party and credits the remote account. The date is the header's
// dateR when valid, otherwise the poster's today. Party balances go through UPDATEPARTB_AND_ANS,
// month turnovers are not raised, and whether the month is open is not tested.
ledger::PostedDocument PostRemotePenaltyDocument(ledger::Poster& poster, const TRemotePenaltyTarget& target,
                                                 const ledger::DocumentHeader& header,
                                                 const std::vector<TRemoteLine>& lines, int kindOper,
                                                 int month) {
    if (!target.remoteDb || !target.remoteDb->isConnected())
        throw RuleError(
            texts::kNoConnection.arg(target.remoteDb ? target.remoteDb->params().database : QString()));
    fb::Transaction& tr = poster.transaction().on(*target.remoteDb);
    // Read again in the posting's own transaction: what the settings name must be there now.
    const TRemoteSides sides = ReadRemoteSides(tr, target.remotePartida, target.remoteAccount);
    const QDate today = header.dateR.isValid() ? header.dateR : poster.context().today;
    // The remote document is the office "00"'s, numbered by the remote database's own counters.
    ledger::Poster remote(tr,
                          ledger::PostingContext{QStringLiteral("00"), poster.context().workYear, 0, today});
    ledger::DocumentHeader h = header;
    h.dateR = today;
    h.refLetters = QStringLiteral("I");
    h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
    h.invoiceNumIsRef = true;
    h.egn = h.dnom = h.bulstat = QStringLiteral("6666666666");
    h.custId = 0;
    h.taxRate = 0;
    h.kliId = target.remotePartida;
    h.pkoNum = QString();
    std::vector<ledger::Article> articles;
    for (const TRemoteLine& l : lines) {
        ledger::Article a;
        a.dt = sides.debit;
        a.dt.partyId = l.decreeId;
        // The debit's part column takes the header's payment kind.
        a.dt.kindPartColumn = h.kindPaiment;
        a.kt = sides.credit;
        a.value = l.value;
        a.osn = l.name;
        a.kindOper = kindOper;
        a.measure = l.measure;
        a.amount = l.amount;
        a.price = l.price;
        a.pkind = h.articleId;
        articles.push_back(a);
    }
    ledger::PostingProfile p;
    p.partyBalances = true;
    p.partyProcedure = ledger::PartyProcedure::UPDATEPARTB_AND_ANS;
    p.raiseOperM = false;
    p.testMonthOpen = false;
    return remote.postDocument(h, articles, month, p);
}

// Builds the remote header from the input and the fee totals: the customer name is cut to 40
// characters and the basis to 80. Each row becomes a line with its price rounded to cents. Without
// a target it refuses with an unnamed connection.
ledger::PostedDocument TPenaltyPosting::PostRemoteDocument(ledger::Poster& poster,
                                                           const ledger::PostedDocument& doc) {
    if (!remote_)
        throw RuleError(texts::kNoConnection.arg(QString()));
    const TFeeTotals& t = fee_.totals();
    ledger::DocumentHeader h;
    h.dateO = in_.date;
    h.dateR = in_.serverDate;
    h.typeO = 7;
    h.custName = fee_.accounts().Osn.left(40);
    h.osn =
        texts::kRemoteOsn.arg(fee_.number, in_.dateText.trimmed(), in_.egn, in_.bulstat, in_.name.trimmed())
            .left(80);
    h.amountItems = t.items;
    h.amountDds = t.vat;
    h.amountTotal = t.total;
    h.amountDdsBase = t.base;
    h.ddsRate = t.rate;
    h.kindPaiment = in_.paymentKind;
    h.articleId = kind_.id;
    h.regType = kind_.id;
    h.regId = in_.lastDecree;
    h.vatn = in_.vatn;
    h.notes = in_.notes.trimmed();
    h.applyOsn = in_.applyOsn.trimmed();
    h.bankId = in_.bankId;
    h.viddocId = in_.viddocId;
    std::vector<TRemoteLine> lines;
    for (const TPenaltyDocRow& r : rows_)
        lines.push_back({r.decreeId, r.name, r.measure, r.amount, Round2(r.price), r.value});
    return PostRemotePenaltyDocument(poster, *remote_, h, lines, 7, doc.month);
}

// Posts the prepared header and articles without the dialogue, with Number and AfterArticles as
// the posting's steps.
ledger::PostedDocument TPenaltyPosting::Post(ledger::Poster& poster) {
    return poster.postDocument(
        fee_.header, fee_.articles, in_.month, Profile(),
        [this](ledger::Poster& p, ledger::DocumentHeader& h) { Number(p, h); },
        [this](ledger::Poster& p, const ledger::PostedDocument& d) { AfterArticles(p, d); });
}

std::optional<ledger::PostedDocument> PostPenaltyPaymentInteractive(TPenaltyPosting& posting) {
    const ledger::PressScope press(posting.header().token);
    // A press after one whose answer was lost finds out first what became of it (the posting
    // below asks before anything else): a refusal here could not say whether it was written.
    const bool undecided = ledger::OutcomeUndecided(posting.header().token);
    // When an earlier press's outcome is undecided, the connection checks are skipped, so the
    // posting can first find out what that press wrote.
    if (!undecided && posting.remote()) {
        // Each of the three databases answers now, or nothing is written in any of them. The desk's
        // own connection is taken again when an earlier failure left it without one.
        if (!DatabaseAnswers(&Datam->db))
            Datam->Reconnect();
        fb::Database* remoteDb = posting.remote()->remoteDb;
        // The desk's connection is checked again after the reconnect, and a second failure refuses
        // the press.
        if (!DatabaseAnswers(&Datam->db)) {
            ShowWarning(texts::kNoConnection.arg(Datam->db.params().database));
            return std::nullopt;
        }
        // The penalty database is checked first, then the remote one. The first that doesn't
        // answer is named in the warning.
        for (fb::Database* db : {posting.penaltyDb(), remoteDb}) {
            if (OutsideDatabaseAnswers(db))
                continue;
            ShowWarning(texts::kNoConnection.arg(db ? db->params().database : QString()));
            return std::nullopt;
        }
    } else if (!undecided && !OutsideDatabaseAnswers(posting.penaltyDb())) {
        ShowWarning(texts::kDbUnreachable);
        return std::nullopt;
    }
    if (posting.remote() && !undecided) {
        // What the settings file names in the remote database is there before anything is written
        // (and is read again inside the posting).
        fb::Transaction tr(*posting.remote()->remoteDb, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        try {
            ReadRemoteSides(tr, posting.remote()->remotePartida, posting.remote()->remoteAccount);
        } catch (const RuleError& e) {
            ShowWarning(e.message());
            return std::nullopt;
        } catch (const fb::Error& e) {
            // A row another desk's commit left waiting: refused as the posting would refuse it.
            if (!ledger::ShowInLimboRefusal(e))
                throw;
            return std::nullopt;
        }
        // Nothing was written here: the commit only ends the read.
        tr.commit();
    }
    ledger::PostingDialogue dialogue;
    dialogue.progress = ledger::PostingDialogue::Progress::Recording;
    dialogue.failureText = texts::kPostingFailed;
    dialogue.withErrorText = true;
    dialogue.refusalsAlone = true;
    dialogue.joined = {posting.penaltyDb()};
    if (posting.remote())
        dialogue.joined.push_back(posting.remote()->remoteDb);
    // Only remote mode names the unreachable database. With the single penalty database the
    // generic text is shown.
    dialogue.unreachableText = [remote = posting.remote().has_value()](const fb::Database& db) {
        return remote ? texts::kNoConnection.arg(db.params().database) : texts::kDbUnreachable;
    };
    QString posted;
    // The success text also stores the header's invoice number into the posting. With
    // postedAsInformation the dialogue gets an empty text, and the message is shown afterwards as
    // information.
    dialogue.successText = [&posting, &posted](const ledger::PostedDocument& doc,
                                               const ledger::DocumentHeader& h) {
        posting.number() = h.invoiceNum.trimmed();
        posted =
            texts::kPosted.arg(QString::number(doc.refNum) + QStringLiteral("/") + posting.input().dateText,
                               QString::number(doc.month), posting.number());
        return posting.model().postedAsInformation ? QString() : posted;
    };
    std::optional<ledger::PostedDocument> doc = ledger::PostDocumentInteractive(
        posting.header(), posting.articles(), posting.input().month, posting.Profile(), dialogue,
        [&posting](ledger::Poster& p, ledger::DocumentHeader& h) { posting.Number(p, h); },
        [&posting](ledger::Poster& p, const ledger::PostedDocument& d) { posting.AfterArticles(p, d); });
    if (doc && posting.model().postedAsInformation && !posted.isEmpty())
        ShowInfo(posted);
    return doc;
}

namespace {

// The institution and the person as the printouts of the document show them.
void FillPrintRecords(const TPenaltyPaymentInput& in) {
    FillIOFromInstitution();
    // The customer record is cleared before it is filled, so no field of an earlier person reaches
    // the printouts.
    ClearCust();
    TCust.Rcust_Id = in.custId;
    TCust.RNAME = in.name.trimmed();
    TCust.RNASMENAME = in.nasmeName;
    TCust.RAddr = in.addr;
    TCust.RMOL = in.mol.trimmed();
    TCust.REGN = in.egn;
    TCust.RBULSTAT = in.bulstat;
    TCust.Receiver = {QString(), in.receiptDate, in.receiver, in.idCard, in.certificate};
    TCust.RVATN = in.vatn;
}

}  // namespace

// The checks and the account choice run inside RunBeforePosting. A false result at any step ends
// the press without a posting: the server date was not read, a refusal, no accounts picked, or
// Prepare refused. The posting is built only after the accounts are picked, because it takes the
// chosen TDT. Returns the order id and the number after the print is shown.
std::optional<TPenaltyPosted> PostPenaltyPayment(const TPenaltyModel& model, const TPenaltyKind& kind,
                                                 TPenaltyPaymentInput in, const TPenaltyRows& rows,
                                                 fb::Database& penaltyDb,
                                                 std::optional<TRemotePenaltyTarget> remote) {
    // Every refusal of this press before the posting knows whether an earlier press of the same
    // document may have written it.
    const ledger::PressScope press(in.token);
    const TFeeTotals totals = rows.Totals(InstitutionConfig.RDDSRATE);
    std::optional<TPenaltyPosting> posting;
    const bool goOn = ledger::RunBeforePosting([&] {
        if (!desk::ReadServerDate(in.serverDate))
            return false;
        const QString refusal = PenaltyPaymentRefusal(in, rows, model);
        if (!refusal.isEmpty()) {
            ShowWarning(refusal);
            return false;
        }
        // The first row's name is offered as the basis for the accounts. It is empty when there
        // are no rows.
        const QString basis = rows.rows().empty() ? QString() : rows.rows().front().name;
        // A true result from PickPostingAccounts stops the press.
        if (PickPostingAccounts(in.paymentKind, totals.taxable() ? 1 : 0, kind.id, basis))
            return false;
        FillPrintRecords(in);
        posting.emplace(model, kind, in, rows.rows(), TDT, InstitutionConfig.RDDSRATE, &penaltyDb, remote);
        return desk::PreparePosting(posting->Refusal(), [&](fb::Transaction& tr) { posting->Prepare(tr); });
    });
    if (!goOn)
        return std::nullopt;
    // The token ties this press to the earlier presses of the same document.
    posting->header().token = in.token;
    const std::optional<ledger::PostedDocument> posted = PostPenaltyPaymentInteractive(*posting);
    if (!posted)
        return std::nullopt;
    desk::ShowPostedDocumentPrint(*posted, totals.taxable(), in.paymentKind, in.viddocName,
                                  posting->invoice() ? kDocInvoiceAndPko : kDocPkoOnly);
    return TPenaltyPosted{posted->orderId, posting->number()};
}

void ConnectPenaltyDatabase(fb::Database& db, const TPenaltyKind& kind) {
    // Any open connection is closed first, and the database is then opened with the kind's
    // parameters. Reconnects and failed reconnects are logged with the database's name.
    if (db.isConnected())
        db.close();
    const fb::ConnectParams params = PenaltyDatabaseParams(kind);
    // A connection that broke is connected again at its next use (recovering first), as the
    // licences database's is, and the log says so.
    db.setOnReconnected(
        [](fb::Database& d) { WriteLog(QStringLiteral("Penalty DB reconnected: ") + d.params().database); });
    db.setOnReconnectFailed([](fb::Database& d, const fb::Error& e) {
        WriteLog(QStringLiteral("Penalty DB ") + d.params().database +
                 QStringLiteral(" reconnecting failed ") + e.engineText());
    });
    db.open(params);
    // RecoverLimboOnConnect runs with the same parameters right after the database is opened.
    RecoverLimboOnConnect(params);
}

void ConnectRemoteDatabase(fb::Database& db, const QString& database) {
    if (db.isConnected())
        db.close();
    // Same steps as for the penalty database, with the remote login from RemotePenaltyParams.
    const fb::ConnectParams params = RemotePenaltyParams(database);
    db.setOnReconnected(
        [](fb::Database& d) { WriteLog(QStringLiteral("Remote DB reconnected: ") + d.params().database); });
    db.setOnReconnectFailed([](fb::Database& d, const fb::Error& e) {
        WriteLog(QStringLiteral("Remote DB ") + d.params().database +
                 QStringLiteral(" reconnecting failed ") + e.engineText());
    });
    db.open(params);
    RecoverLimboOnConnect(params);
}

}  // namespace penalty
