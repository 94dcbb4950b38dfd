#include "ledger/posting.h"

#include <QDateTime>
#include <map>
#include <tuple>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/postingtoken.h"
#include "platform/fb/error.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"

namespace ledger {

PostingProfile PostingProfile::ManualEntry() {
    PostingProfile p;
    p.ansy = AnsyMode::Sql;
    p.partyBalances = true;
    p.raiseOperM = true;
    p.testMonthOpen = true;
    return p;
}

PostingProfile PostingProfile::FeeDocument() {
    PostingProfile p;
    p.partyBalances = false;
    p.raiseOperM = true;
    p.testMonthOpen = true;
    p.zeroArticles = true;
    return p;
}

PostingProfile PostingProfile::DeskReversalTable() {
    PostingProfile p;
    p.ansy = AnsyMode::Table;
    p.partyBalances = false;
    p.raiseOperM = true;
    return p;
}

PostingProfile PostingProfile::ContractDocument() {
    PostingProfile p;
    p.partyBalances = true;
    p.raiseOperM = false;
    p.zeroArticles = true;
    return p;
}

PostingContext PostingContext::Current() {
    return PostingContext{InstitutionConfig.RRemoteLocationId, WorkYear, CurUserId, sys::today()};
}

Article VatArticle(const ArticleSide& debit, const ArticleSide& vatAccount, double vat, const QString& text,
                   int kindOper) {
    Article a;
    a.dt = debit;
    a.kt = vatAccount;
    a.kt.part.clear();
    a.kt.partyId = 0;
    a.value = Round2(vat);
    a.osn = text.left(80);
    a.kindOper = kindOper;
    a.amount = 0.0;
    a.price = a.value;
    return a;
}

QString CreditBalanceRefusal(fb::Transaction& tr, int debitCodeAns, double reversalTotal) {
    fb::Query q(tr, QStringLiteral("select ANS, HAR, NSALDO from Ans where CODE = :code"));
    q.bind(QStringLiteral("code"), debitCodeAns).exec();
    if (!q.next())
        return QString();
    const QString ans = q.value(0).toString().trimmed();
    const int har = q.value(1).toInt();
    const double saldo = q.value(2).toDouble();
    q.close();
    if (har != 1 || Round2(-saldo - reversalTotal) >= 0)
        return QString();
    return QStringLiteral(
               "Не мога да изпълня операцията! С/ка %1 която е активна в резултат на операцията ще "
               "остане с кредитно салдо!Текущо салдо:%2 Необходимост на операцията: %3")
        .arg(ans, FormatSum(saldo), FormatSum(reversalTotal));
}

QString BuildReference(const QString& letters, int number, int year) {
    const QString yy = QString::number(year % 100).rightJustified(2, QLatin1Char('0'));
    return (letters + QString::number(number) + QLatin1Char('/') + yy).left(10);
}

Poster::Poster(fb::Transaction& tr, PostingContext context)
    : tr_(tr), ctx_(std::move(context)), numbers_(tr) {
    if (!ctx_.today.isValid())
        ctx_.today = sys::today();
}

Poster::~Poster() = default;

// What a document raises, summed by row. Other desks wait for these rows until the posting
// commits: each is raised once per document, after the Oper rows, in the order of its key,
// with the sum of the document's rounded amounts on it (the turnovers and balances come out
// as raising them article by article would leave them).
struct Poster::Raises {
    struct Ansy {
        ArticleSide side;  // the first article's side: the account the year row is made for
        double amount = 0;
    };
    struct Pair {
        Article first;  // the first article of the pair: the texts of a new OperM row
        double amount = 0;
    };
    // (account code, "D" or "K")
    std::map<std::pair<int, char>, Ansy> ansy;
    // (through the partida procedure, partida id or account code, 0 debit or 1 credit)
    std::map<std::tuple<bool, int, int>, std::pair<ArticleSide, double>> balances;
    // (debit code, credit code)
    std::map<std::pair<int, int>, Pair> pairs;

    void add(const Article& a, double amount, const PostingProfile& profile) {
        const auto addAnsy = [&](const ArticleSide& side, char prefix) {
            auto it = ansy.try_emplace({side.codeAns, prefix}, Ansy{side, 0}).first;
            it->second.amount = Round2(it->second.amount + amount);
        };
        const auto addBalance = [&](const ArticleSide& side, int kind) {
            const bool party = profile.partyBalances && side.kindPart >= 1;
            auto it =
                balances.try_emplace({party, party ? side.partyId : side.codeAns, kind}, side, 0.0).first;
            it->second.second = Round2(it->second.second + amount);
        };
        addAnsy(a.dt, 'D');
        addBalance(a.dt, 0);
        addAnsy(a.kt, 'K');
        addBalance(a.kt, 1);
        if (profile.raiseOperM) {
            auto it = pairs.try_emplace({a.dt.codeAns, a.kt.codeAns}, Pair{a, 0}).first;
            it->second.amount = Round2(it->second.amount + amount);
        }
    }
};

fb::Query& Poster::prepared(const QString& sql) {
    return tr_.prepared(sql);
}

namespace {

fb::Value opt(const std::optional<int>& v) {
    return v ? fb::Value(*v) : fb::Value();
}
fb::Value opt(const std::optional<double>& v) {
    return v ? fb::Value(*v) : fb::Value();
}
fb::Value opt(const std::optional<QString>& v) {
    return v ? fb::Value(*v) : fb::Value();
}

// A day column's value: the date at midnight (null for no date).
fb::Value day(QDate d) {
    return fb::Value::date(d);
}

// Whether an update of a row by its unique key found the row: its RETURNING column is null
// when it did not.
int changedOne(fb::Query& update) {
    const bool found = update.next() && !update.value(0).isNull();
    update.close();
    return found ? 1 : 0;
}

// A statement naming a month column, composed once for each pattern and column: the posting
// runs these for every balance row of every document.
const QString& withColumn(const QString& pattern, const QString& column) {
    thread_local std::map<std::pair<QString, QString>, QString> texts;
    QString& text = texts[{pattern, column}];
    if (text.isEmpty())
        text = pattern.arg(column);
    return text;
}

QString partyStatement(PartyProcedure procedure) {
    switch (procedure) {
        case PartyProcedure::UPDATEPARTB_AND_ANS:
            return QStringLiteral("execute procedure UPDATEPARTB_AND_ANS :NID, :NSUMA, :NKINDUPDATE, :CONR");
        case PartyProcedure::UPDATEPARTY_AND_ANS:
            break;
    }
    return QStringLiteral("execute procedure UPDATEPARTY_AND_ANS :NID, :NSUMA, :NKINDUPDATE, :CONR");
}

// The account a partida was opened under, in the table the procedure raises.
QString partyAccountStatement(PartyProcedure procedure) {
    if (procedure == PartyProcedure::UPDATEPARTB_AND_ANS)
        return QStringLiteral("select CODEANS from PARTB where ID = :NID");
    return QStringLiteral("select CODEANS from PARTY where PART_ID = :NID");
}

// The blocks below write their own variables ": NAME", with a space, so that fb::Query does
// not take them for the statement's parameters. Only names written here and validated month
// columns are composed into their texts; every value is bound.

// The next document id (GetNOrdersId) and the number of its reference (GetOrdersNum, or
// GetVidOrderNum of `kindOfOrder` when it is not 0), drawn in one request: the counters stay
// locked to the commit, and each request while they are held keeps the other desks waiting.
std::pair<int, int> DrawOrderIdAndReference(fb::Transaction& tr, int kindOfOrder) {
    fb::Query& q = tr.prepared(
        QStringLiteral("execute block (K integer = :K) returns (NID integer, NNUM integer) as begin\n"
                       "execute procedure GETNORDERSID returning_values : NID;\n"
                       "if (: K = 0) then execute procedure GETORDERSNUM returning_values : NNUM;\n"
                       "else execute procedure GETVIDORDERNUM (: K) returning_values : NNUM;\n"
                       "suspend;\n"
                       "end"));
    q.bind(QStringLiteral("K"), kindOfOrder).exec();
    if (!q.next())
        throw fb::Error(QStringLiteral("Не е изтеглен номер на документа"));
    const std::pair<int, int> drawn{q.value(0).toInt(), q.value(1).toInt()};
    q.close();
    return drawn;
}

struct AnsyRaise {
    const ArticleSide* side;
    char prefix;  // 'D' or 'K'
    double amount;
};
struct BalanceRaise {
    const ArticleSide* side;
    bool party;  // through the partida procedure
    int kind;    // 0 debit, 1 credit
    double amount;
};
struct PairRaise {
    const Article* first;  // the texts of a new OperM row
    double amount;
};

// The rows every desk raises, raised by the server in one request: each statement sent on its
// own would keep them locked for another round trip while the other desks wait. The block does
// what raiseAnsy, raiseBalance and raiseOperM do one by one, in the same order; it names the
// year row of Ansy it could neither find nor make, and that is refused as there.
void RaiseInOneRequest(fb::Transaction& tr, const PostingContext& ctx, const std::vector<AnsyRaise>& ansy,
                       const std::vector<BalanceRaise>& balances, const std::vector<PairRaise>& pairs,
                       int month, PartyProcedure partyProcedure) {
    QStringList params = {QStringLiteral("NY integer = :NY"), QStringLiteral("ONR char(2) = :ONR")};
    QString body;
    for (size_t i = 0; i < ansy.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const char prefix[2] = {ansy[i].prefix, '\0'};
        params << QStringLiteral("A%1 double precision = :A%1").arg(n)
               << QStringLiteral("C%1 integer = :C%1").arg(n) << QStringLiteral("S%1 char(4) = :S%1").arg(n)
               << QStringLiteral("U%1 char(6) = :U%1").arg(n);
        const QString update =
            QStringLiteral(
                "update Ansy set %1 = %1 + : A%2 where CodeAns = : C%2 and ny = : NY and Onr = : ONR;\n")
                .arg(MonthColumn(prefix, month))
                .arg(n);
        // The year row of an account exists from its first posting on: ADDANSY makes it when
        // the month column finds none.
        body +=
            update +
            QStringLiteral(
                "if (row_count = 0) then begin\n"
                "execute procedure ADDANSY (: ONR, : S%1, : U%1, : NY);\n")
                .arg(n) +
            update +
            QStringLiteral("if (row_count = 0) then begin MISSING = %1; suspend; exit; end\nend\n").arg(n);
    }
    const QString partyProcedureName = partyProcedure == PartyProcedure::UPDATEPARTB_AND_ANS
                                           ? QStringLiteral("UPDATEPARTB_AND_ANS")
                                           : QStringLiteral("UPDATEPARTY_AND_ANS");
    for (size_t i = 0; i < balances.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        params << QStringLiteral("B%1 integer = :B%1").arg(n)
               << QStringLiteral("V%1 double precision = :V%1").arg(n);
        body += QStringLiteral("execute procedure %1 (: B%2, : V%2, %3, : ONR);\n")
                    .arg(balances[i].party ? partyProcedureName : QStringLiteral("UPDATEANS"))
                    .arg(n)
                    .arg(balances[i].kind == 0 ? 0 : 1);
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        params << QStringLiteral("P%1 double precision = :P%1").arg(n)
               << QStringLiteral("PD%1 integer = :PD%1").arg(n)
               << QStringLiteral("PK%1 integer = :PK%1").arg(n)
               << QStringLiteral("PDA%1 char(16) = :PDA%1").arg(n)
               << QStringLiteral("PKA%1 char(16) = :PKA%1").arg(n)
               << QStringLiteral("PDS%1 char(4) = :PDS%1").arg(n)
               << QStringLiteral("PKS%1 char(4) = :PKS%1").arg(n);
        // The pair's row is raised where it exists and made where it does not; postings that
        // make it at the same moment meet on its unique key and the later one is repeated.
        body += QStringLiteral(
                    "update OperM set %1 = %1 + : P%2 where ny = : NY and dtcodeAns = : PD%2 and KtCodeAns = "
                    ": PK%2 "
                    "and ONR = : ONR;\n"
                    "if (row_count = 0) then insert into OperM (Onr, ny, dtAns, dtCodeAns, ktAns, ktCodeAns, "
                    "dtSins, ktSins, %1) values (: ONR, : NY, : PDA%2, : PD%2, : PKA%2, : PK%2, : PDS%2, : "
                    "PKS%2, "
                    ": P%2);\n")
                    .arg(MonthColumn("M", month))
                    .arg(n);
    }
    fb::Query& q = tr.prepared(
        QStringLiteral("execute block (%1) returns (MISSING integer) as begin\nMISSING = 0;\n%2suspend;\nend")
            .arg(params.join(QStringLiteral(", ")), body));
    q.bind(QStringLiteral("NY"), ctx.workYear).bind(QStringLiteral("ONR"), ctx.onr);
    for (size_t i = 0; i < ansy.size(); ++i) {
        const QString n = QString::number(i + 1);
        q.bind(QLatin1Char('A') + n, ansy[i].amount)
            .bind(QLatin1Char('C') + n, ansy[i].side->codeAns)
            .bind(QLatin1Char('S') + n, ansy[i].side->sins)
            .bind(QLatin1Char('U') + n, ansy[i].side->subAns);
    }
    for (size_t i = 0; i < balances.size(); ++i) {
        const QString n = QString::number(i + 1);
        const ArticleSide& side = *balances[i].side;
        q.bind(QLatin1Char('B') + n, balances[i].party
                                         ? (side.balancePartida > 0 ? side.balancePartida : side.partyId)
                                         : side.codeAns)
            .bind(QLatin1Char('V') + n, balances[i].amount);
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        const QString n = QString::number(i + 1);
        const Article& a = *pairs[i].first;
        q.bind(QLatin1Char('P') + n, pairs[i].amount)
            .bind(QStringLiteral("PD") + n, a.dt.codeAns)
            .bind(QStringLiteral("PK") + n, a.kt.codeAns)
            .bind(QStringLiteral("PDA") + n, a.dt.ans)
            .bind(QStringLiteral("PKA") + n, a.kt.ans)
            .bind(QStringLiteral("PDS") + n, a.dt.sins)
            .bind(QStringLiteral("PKS") + n, a.kt.sins);
    }
    q.exec();
    const int missing = q.next() ? q.value(0).toInt() : 0;
    q.close();
    // A turnover that would be silently lost is a posting error.
    if (missing > 0) {
        const ArticleSide& side = *ansy.at(static_cast<size_t>(missing - 1)).side;
        throw RuleError(QStringLiteral("Липсва годишен ред на сметка %1 (код %2) за %3 г.")
                            .arg(side.ans.trimmed())
                            .arg(side.codeAns)
                            .arg(ctx.workYear));
    }
}

}  // namespace

void Poster::insertHeader(const PostedDocument& doc, const DocumentHeader& h, int month) {
    // The columns a family leaves out keep the database's defaults, so the column list
    // follows what the header carries (the names are constants, the values are bound).
    std::vector<std::pair<QString, fb::Value>> cols = {
        {QStringLiteral("ONR"), ctx_.onr},
        {QStringLiteral("ORDER_ID"), doc.orderId},
        {QStringLiteral("NY"), ctx_.workYear},
        {QStringLiteral("NM"), month},
        {QStringLiteral("DATE_O"), day(h.dateO)},
        {QStringLiteral("DATE_R"), day(h.dateR.isValid() ? h.dateR : ctx_.today)},
        {QStringLiteral("AMAUNT_ITEMS"), Round2(h.amountItems)},
        {QStringLiteral("AMAUNT_DDS"), Round2(h.amountDds)},
        {QStringLiteral("AMAUNT_TOTAL"), Round2(h.amountTotal)},
        {QStringLiteral("TAXRATE"), h.taxRate},
        {QStringLiteral("DDSRATE"), h.ddsRate},
        {QStringLiteral("INVOICE_NUM"), h.invoiceNum},
        {QStringLiteral("REF_NUM"), doc.refNum},
        {QStringLiteral("REF"), doc.ref},
        {QStringLiteral("EGN"), h.egn},
        {QStringLiteral("CUSTNAME"), h.custName.left(40)},
        {QStringLiteral("DNOM"), h.dnom},
        {QStringLiteral("BULSTAT"), h.bulstat},
        {QStringLiteral("CUST_ID"), h.custId},
        {QStringLiteral("TYPE_O"), h.typeO},
        {QStringLiteral("UCODE"), ctx_.userId},
        {QStringLiteral("OSN"), h.osn},
        {QStringLiteral("KLI_ID"), h.kliId},
        {QStringLiteral("KINDPAIMENT"), h.kindPaiment},
    };
    // The statement's text depends only on which columns are present: it is composed once
    // for each such set.
    quint32 present = 0;
    auto add = [&cols, &present](const QString& name, const fb::Value& v, bool has) {
        present <<= 1;
        if (!has)
            return;
        present |= 1;
        cols.emplace_back(name, v);
    };
    add(QStringLiteral("ARTICLEID"), opt(h.articleId), h.articleId.has_value());
    add(QStringLiteral("REGTYPE"), opt(h.regType), h.regType.has_value());
    add(QStringLiteral("REGID"), opt(h.regId), h.regId.has_value());
    add(QStringLiteral("PKO_NUM"), opt(h.pkoNum), h.pkoNum.has_value());
    add(QStringLiteral("VATN"), opt(h.vatn), h.vatn.has_value());
    add(QStringLiteral("NOTES"), opt(h.notes), h.notes.has_value());
    add(QStringLiteral("APPLYOSN"), opt(h.applyOsn), h.applyOsn.has_value());
    add(QStringLiteral("BANK_ID"), opt(h.bankId), h.bankId.has_value());
    add(QStringLiteral("AMAUNT_DDS_BASE"), opt(h.amountDdsBase), h.amountDdsBase.has_value());
    add(QStringLiteral("VIDDOCID"), opt(h.viddocId), h.viddocId.has_value());
    add(QStringLiteral("DEFKONT"), opt(h.defKont), h.defKont.has_value());
    add(QStringLiteral("MD"), opt(h.md), h.md.has_value());
    thread_local std::map<quint32, QString> statements;
    QString& sql = statements[present];
    if (sql.isEmpty()) {
        QStringList names, markers;
        for (const auto& c : cols) {
            names << c.first;
            markers << QLatin1Char(':') + c.first;
        }
        sql = QStringLiteral("insert into Norders (%1) values (%2)")
                  .arg(names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    }
    fb::Query& q = prepared(sql);
    for (const auto& c : cols) q.bind(c.first, c.second);
    q.exec();
}

PostedDocument Poster::postDocument(
    DocumentHeader& header, const std::vector<Article>& articles, int month, const PostingProfile& profile,
    const std::function<void(Poster&, DocumentHeader&)>& numbering,
    const std::function<void(Poster&, const PostedDocument&)>& afterArticles) {
    MonthColumn("M", month);
    if (articles.empty())
        throw RuleError(QStringLiteral("Няма въведени операции за осчетоводяване"));
    if (!tr_.isActive())
        throw fb::Error(QStringLiteral("Осчетоводяването изисква започната транзакция"));
    // Whatever can refuse the document is decided before the first number is drawn: from
    // then on the counters and balances that every desk raises stay locked to the commit,
    // and a desk that queues for the write turn takes it here.
    for (const Article& a : articles) checkArticle(a, profile);
    fb::BeforeContendedRows(tr_);
    PostedDocument doc;
    doc.month = month;
    std::tie(doc.orderId, doc.refNum) =
        DrawOrderIdAndReference(tr_, header.refSource == DocumentHeader::RefSource::InternalOrder ? 7 : 0);
    doc.ref = BuildReference(header.refLetters, doc.refNum, ctx_.workYear);
    // Kept apart: a family's numbering may build its header anew.
    const QString token = header.token;
    if (numbering)
        numbering(*this, header);
    header.token = token;
    if (header.invoiceNumIsRef)
        header.invoiceNum = doc.ref;
    insertHeader(doc, header, month);
    if (!token.isEmpty())
        WritePostingToken(tr_, token, doc.orderId);
    Raises raises;
    for (const Article& a : articles) {
        writeArticle(doc, header, a, month, profile, raises);
        if (onArticlePosted)
            onArticlePosted();
    }
    raiseAll(raises, month, profile);
    if (afterArticles)
        afterArticles(*this, doc);
    return doc;
}

int Poster::addToAnsy(const ArticleSide& side, const QString& column, double amount, AnsyMode mode) {
    if (mode == AnsyMode::Sql) {
        // The row comes back by RETURNING (null when there is none): asking the server how many
        // rows changed would cost another request while every desk waits for this row.
        fb::Query& q =
            prepared(withColumn(QStringLiteral("update Ansy set %1 = %1 + :amount where CodeAns = :code "
                                               "and ny = :ny and Onr = :onr returning CodeAns"),
                                column));
        q.bind(QStringLiteral("amount"), amount)
            .bind(QStringLiteral("code"), side.codeAns)
            .bind(QStringLiteral("ny"), ctx_.workYear)
            .bind(QStringLiteral("onr"), ctx_.onr)
            .exec();
        return changedOne(q);
    }
    fb::Query& read =
        // Locked as it is read: the stored sum must not overwrite another desk's.
        prepared(withColumn(
            QStringLiteral("select %1 from Ansy where CodeAns = :code and ny = :ny and Onr = :onr with lock"),
            column));
    read.bind(QStringLiteral("code"), side.codeAns)
        .bind(QStringLiteral("ny"), ctx_.workYear)
        .bind(QStringLiteral("onr"), ctx_.onr)
        .exec();
    if (!read.next())
        return 0;
    const double sum = Round2(read.value(0).toDouble() + amount);
    read.close();
    fb::Query& write = prepared(withColumn(QStringLiteral("update Ansy set %1 = :value where CodeAns = :code "
                                                          "and ny = :ny and Onr = :onr returning CodeAns"),
                                           column));
    write.bind(QStringLiteral("value"), sum)
        .bind(QStringLiteral("code"), side.codeAns)
        .bind(QStringLiteral("ny"), ctx_.workYear)
        .bind(QStringLiteral("onr"), ctx_.onr)
        .exec();
    return changedOne(write);
}

void Poster::raiseAnsy(const ArticleSide& side, const char* prefix, int month, double amount, AnsyMode mode) {
    const QString column = MonthColumn(prefix, month);
    // The year row of an account exists from its first posting on: ADDANSY makes it when
    // the month column finds none. The rows left are those of calling it every time, at
    // a third of the statements on the rows every desk raises.
    int changed = addToAnsy(side, column, amount, mode);
    if (changed == 0) {
        fb::Query& add =
            prepared(QStringLiteral("execute procedure ADDANSY :CONR, :CSINS, :CSUBANS, :NYEAR"));
        add.bind(QStringLiteral("CONR"), ctx_.onr)
            .bind(QStringLiteral("CSINS"), side.sins)
            .bind(QStringLiteral("CSUBANS"), side.subAns)
            .bind(QStringLiteral("NYEAR"), ctx_.workYear)
            .exec();
        changed = addToAnsy(side, column, amount, mode);
    }
    // A turnover that would be silently lost is a posting error.
    if (changed != 1)
        throw RuleError(QStringLiteral("Липсва годишен ред на сметка %1 (код %2) за %3 г.")
                            .arg(side.ans.trimmed())
                            .arg(side.codeAns)
                            .arg(ctx_.workYear));
}

void Poster::checkSide(const ArticleSide& side, const PostingProfile& profile) {
    if (!profile.partyBalances || side.kindPart < 1)
        return;
    const int partida = side.balancePartida > 0 ? side.balancePartida : side.partyId;
    if (partida <= 0)
        throw RuleError(
            QStringLiteral("Сметка %1 се води по партиди, а не е избрана партида").arg(side.ans.trimmed()));
    // The side's turnovers (Ansy, Oper, OperM) go to the side's account; a partida opened
    // under another account would raise that account's balance instead.
    fb::Query& owner = prepared(partyAccountStatement(profile.partyProcedure));
    owner.bind(QStringLiteral("NID"), partida).exec();
    const fb::Value account = owner.next() ? owner.value(0) : fb::Value();
    owner.close();
    if (!account.isNull() && account.toInt() != side.codeAns)
        throw RuleError(
            QStringLiteral("Партида %1 е открита по друга сметка, а не по сметката на операцията %2")
                .arg(partida)
                .arg(side.ans.trimmed()));
}

void Poster::checkArticle(const Article& a, const PostingProfile& profile) {
    if (Round2(a.value) == 0 && !profile.zeroArticles && !(profile.zeroTextArticles && a.textOnly))
        throw RuleError(QStringLiteral("Операция с нулева сума не може да бъде осчетоводена"));
    checkSide(a.dt, profile);
    checkSide(a.kt, profile);
}

void Poster::raiseBalance(const ArticleSide& side, int kind, double amount, const PostingProfile& profile) {
    if (profile.partyBalances && side.kindPart >= 1) {
        fb::Query& q = prepared(partyStatement(profile.partyProcedure));
        q.bind(QStringLiteral("NID"), side.balancePartida > 0 ? side.balancePartida : side.partyId)
            .bind(QStringLiteral("NSUMA"), amount)
            .bind(QStringLiteral("NKINDUPDATE"), kind)
            .bind(QStringLiteral("CONR"), ctx_.onr)
            .exec();
        return;
    }
    fb::Query& q =
        prepared(QStringLiteral("execute procedure UPDATEANS :NCODE, :NSUMA, :NKINDUPDATE, :CONR"));
    q.bind(QStringLiteral("NCODE"), side.codeAns)
        .bind(QStringLiteral("NSUMA"), amount)
        .bind(QStringLiteral("NKINDUPDATE"), kind)
        .bind(QStringLiteral("CONR"), ctx_.onr)
        .exec();
}

void Poster::raiseOperM(const Article& a, int month, double amount) {
    const QString column = MonthColumn("M", month);
    // The pair's row is raised where it exists and made where it does not; postings that
    // make it at the same moment meet on its unique key and the later one is repeated.
    fb::Query& up =
        prepared(withColumn(QStringLiteral("update OperM set %1 = %1 + :amount where ny = :ny and "
                                           "dtcodeAns = :dt and KtCodeAns = :kt and ONR = :onr "
                                           "returning ID"),
                            column));
    up.bind(QStringLiteral("amount"), amount)
        .bind(QStringLiteral("ny"), ctx_.workYear)
        .bind(QStringLiteral("dt"), a.dt.codeAns)
        .bind(QStringLiteral("kt"), a.kt.codeAns)
        .bind(QStringLiteral("onr"), ctx_.onr)
        .exec();
    if (changedOne(up))
        return;
    fb::Query& ins = prepared(
        QStringLiteral("insert into OperM (Onr, ny, dtAns, dtCodeAns, ktAns, ktCodeAns, dtSins, ktSins, %1) "
                       "values (:onr, :ny, :dtans, :dtcode, :ktans, :ktcode, :dtsins, :ktsins, :amount)")
            .arg(column));
    ins.bind(QStringLiteral("onr"), ctx_.onr)
        .bind(QStringLiteral("ny"), ctx_.workYear)
        .bind(QStringLiteral("dtans"), a.dt.ans)
        .bind(QStringLiteral("dtcode"), a.dt.codeAns)
        .bind(QStringLiteral("ktans"), a.kt.ans)
        .bind(QStringLiteral("ktcode"), a.kt.codeAns)
        .bind(QStringLiteral("dtsins"), a.dt.sins)
        .bind(QStringLiteral("ktsins"), a.kt.sins)
        .bind(QStringLiteral("amount"), amount)
        .exec();
}

void Poster::postArticle(const PostedDocument& doc, const DocumentHeader& header, const Article& a, int month,
                         const PostingProfile& profile) {
    checkArticle(a, profile);
    Raises raises;
    writeArticle(doc, header, a, month, profile, raises);
    raiseAll(raises, month, profile);
}

void Poster::raiseAll(const Raises& raises, int month, const PostingProfile& profile) {
    if (profile.ansy == AnsyMode::Sql) {
        std::vector<AnsyRaise> ansy;
        for (const auto& [key, row] : raises.ansy) ansy.push_back({&row.side, key.second, row.amount});
        std::vector<BalanceRaise> balances;
        for (const auto& [key, balance] : raises.balances)
            balances.push_back({&balance.first, std::get<0>(key), std::get<2>(key), balance.second});
        std::vector<PairRaise> pairs;
        for (const auto& [key, pair] : raises.pairs) pairs.push_back({&pair.first, pair.amount});
        RaiseInOneRequest(tr_, ctx_, ansy, balances, pairs, month, profile.partyProcedure);
        return;
    }
    for (const auto& [key, row] : raises.ansy) {
        const char prefix[2] = {key.second, '\0'};
        raiseAnsy(row.side, prefix, month, row.amount, profile.ansy);
    }
    for (const auto& [key, balance] : raises.balances)
        raiseBalance(balance.first, std::get<2>(key), balance.second, profile);
    for (const auto& [key, pair] : raises.pairs) raiseOperM(pair.first, month, pair.amount);
}

void Poster::writeArticle(const PostedDocument& doc, const DocumentHeader& header, const Article& a,
                          int month, const PostingProfile& profile, Raises& raises) {
    const double amount = Round2(a.value);
    raises.add(a, amount, profile);
    // The operation's number is drawn by the insert itself (GetMonthOperNum), a round trip less
    // while the month's counter is held.
    fb::Query& ins = prepared(QStringLiteral(
        "insert into Oper (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, DATE_R, "
        "DATE_D, "
        "UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART, KTKINDPART, MEASURE, AMOUNT, "
        "PRICE, "
        "DTPARTY_ID, KTPARTY_ID, DDS_RATE, DDS_BASE, DEFKONT, PKIND) values (:ONR, :NY, :NM, (select NMO "
        "from GETMONTHOPERNUM(:NM)), :DTSINS, "
        ":DTANS, "
        ":DTCODEANS, :KTSINS, :KTANS, :KTCODEANS, :DATE_R, :DATE_D, :UCODE, :OSN, :NVALUE, :KINDOPER, "
        ":ORDER_ID, "
        ":DTPART, :KTPART, :DTKINDPART, :KTKINDPART, :MEASURE, :AMOUNT, :PRICE, :DTPARTY_ID, :KTPARTY_ID, "
        ":DDS_RATE, :DDS_BASE, :DEFKONT, :PKIND)"));
    ins.bind(QStringLiteral("ONR"), ctx_.onr)
        .bind(QStringLiteral("NY"), ctx_.workYear)
        .bind(QStringLiteral("NM"), month)
        .bind(QStringLiteral("DTSINS"), a.dt.sins)
        .bind(QStringLiteral("DTANS"), a.dt.ans)
        .bind(QStringLiteral("DTCODEANS"), a.dt.codeAns)
        .bind(QStringLiteral("KTSINS"), a.kt.sins)
        .bind(QStringLiteral("KTANS"), a.kt.ans)
        .bind(QStringLiteral("KTCODEANS"), a.kt.codeAns)
        .bind(QStringLiteral("DATE_R"), day(header.dateO))
        .bind(QStringLiteral("DATE_D"), day(ctx_.today))
        .bind(QStringLiteral("UCODE"), ctx_.userId)
        .bind(QStringLiteral("OSN"), a.osn)
        .bind(QStringLiteral("NVALUE"), amount)
        .bind(QStringLiteral("KINDOPER"), a.kindOper)
        .bind(QStringLiteral("ORDER_ID"), doc.orderId)
        .bind(QStringLiteral("DTPART"), a.dt.kindPart >= 1 || a.dt.writePartText ? a.dt.part : QString())
        .bind(QStringLiteral("KTPART"), a.kt.kindPart >= 1 || a.kt.writePartText ? a.kt.part : QString())
        .bind(QStringLiteral("DTKINDPART"), a.dt.kindPartColumn.value_or(std::max(a.dt.kindPart, 0)))
        .bind(QStringLiteral("KTKINDPART"), a.kt.kindPartColumn.value_or(std::max(a.kt.kindPart, 0)))
        .bind(QStringLiteral("MEASURE"), a.measure)
        .bind(QStringLiteral("AMOUNT"), a.amount.value_or(1.0))
        .bind(QStringLiteral("PRICE"), a.price.value_or(amount))
        .bind(QStringLiteral("DTPARTY_ID"), a.dt.partyId)
        .bind(QStringLiteral("KTPARTY_ID"), a.kt.partyId)
        .bind(QStringLiteral("DDS_RATE"), a.ddsRate.value_or(0.0))
        .bind(QStringLiteral("DDS_BASE"), a.ddsBase.value_or(0.0))
        .bind(QStringLiteral("DEFKONT"), a.defKont.value_or(0))
        .bind(QStringLiteral("PKIND"), opt(a.pkind))
        .exec();
}

}  // namespace ledger
