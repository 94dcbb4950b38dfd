#include "ledger/posting.h"

#include <QDateTime>
#include <array>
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

namespace {

// What follows the number in a reference: "/" and the last two digits of the year.
QString ReferenceYear(int year) {
    return QLatin1Char('/') + QString::number(year % 100).rightJustified(2, QLatin1Char('0'));
}

}  // namespace

QString BuildReference(const QString& letters, int number, int year) {
    return (letters + QString::number(number) + ReferenceYear(year)).left(10);
}

Poster::Poster(fb::Transaction& tr, PostingContext context)
    : tr_(tr), ctx_(std::move(context)), numbers_(tr) {
    if (!ctx_.today.isValid())
        ctx_.today = sys::today();
}

Poster::~Poster() = default;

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

// The rows a document writes (its header, token, Oper rows and the year, balance and pair rows
// every desk raises), sent to the server in as few requests as the length of a statement allows,
// the first of them drawing the document's numbers. From the first number drawn to the commit
// the counters and balances stay locked and the other desks wait: each statement sent on its
// own would keep them waiting for another round trip. So the requests are composed, and
// prepared by the server, before the document's turn; in it they are only run. The block's own
// variables are written ": NAME", with a space, so that fb::Query does not take them for the
// statement's parameters; only names written here, the tables' column names and validated month
// columns are composed into the text, and every value is bound.
class RowsBlock {
  public:
    explicit RowsBlock(fb::Transaction& tr) : tr_(tr) {}
    RowsBlock(const RowsBlock&) = delete;
    RowsBlock& operator=(const RowsBlock&) = delete;

    // The first request draws the next document id (GetNOrdersId) and the number of its
    // reference (GetOrdersNum, or GetVidOrderNum of `kindOfOrder` when it is not 0), and makes
    // the reference (BuildReference); the rows name them as drawnId(), drawnNumber() and
    // drawnReference().
    void drawNumbers(int kindOfOrder, const QString& letters, int year) {
        draws_ = true;
        kindOfOrder_ = kindOfOrder;
        letters_ = letters.left(10);
        year_ = year;
    }
    bool drawsNumbers() const { return draws_; }
    static QString drawnId() { return QStringLiteral(": NID"); }
    static QString drawnNumber() { return QStringLiteral(": NNUM"); }
    static QString drawnReference() { return QStringLiteral(": REF"); }
    int orderId() const { return orderId_; }
    int refNum() const { return refNum_; }
    const QString& ref() const { return ref_; }

    // A variable of the block holding `value`, of the declared type; its name in the body.
    QString var(const QString& type, const fb::Value& value) {
        const size_t i = declare(value);
        decls_ += QLatin1Char(' ');
        decls_ += type;
        endDeclaration(i);
        return varNames().body(i);
    }
    // The index of the next variable, and what a variable holds, until the block runs.
    size_t nextVar() const { return values_.size(); }
    void setValue(size_t index, const fb::Value& value) { values_.at(index).second = value; }
    // A row of `table`; a computed column's expression may name a bound column's variable
    // as "@COLUMN".
    void insert(const QString& table, const std::vector<std::pair<QString, fb::Value>>& columns,
                const std::vector<std::pair<QString, QString>>& computed = {}) {
        // Composed for every document: appended in place, without a format to parse.
        QString names, values;
        names.reserve(columns.size() * 12);
        values.reserve(columns.size() * 6);
        const size_t first = values_.size();
        for (const auto& [column, value] : columns) {
            const size_t i = declare(value);
            decls_ += QLatin1String(" type of column ");
            decls_ += table;
            decls_ += QLatin1Char('.');
            decls_ += column;
            endDeclaration(i);
            if (!names.isEmpty()) {
                names += QLatin1String(", ");
                values += QLatin1String(", ");
            }
            names += column;
            values += varNames().body(i);
        }
        for (const auto& [column, expression] : computed) {
            if (!names.isEmpty()) {
                names += QLatin1String(", ");
                values += QLatin1String(", ");
            }
            names += column;
            // "@COLUMN" names the variable of a bound column.
            for (qsizetype at = 0; at < expression.size();) {
                if (expression.at(at) != QLatin1Char('@')) {
                    values += expression.at(at++);
                    continue;
                }
                qsizetype end = at + 1;
                while (end < expression.size() &&
                       (expression.at(end).isUpper() || expression.at(end).isDigit() ||
                        expression.at(end) == u'_'))
                    ++end;
                const QStringView named = QStringView(expression).mid(at + 1, end - at - 1);
                size_t k = 0;
                while (k < columns.size() && columns[k].first != named) ++k;
                if (k == columns.size())
                    throw fb::Error(
                        QStringLiteral("Няма колона %1 в реда на %2").arg(named.toString(), table));
                values += varNames().body(first + k);
                at = end;
            }
        }
        group_ += QLatin1String("insert into ");
        group_ += table;
        group_ += QLatin1String(" (");
        group_ += names;
        group_ += QLatin1String(") values (");
        group_ += values;
        group_ += QLatin1String(");\n");
    }
    // A refusal the block gives when it cannot go on: the statement that ends it.
    QString refuse(const QString& message) {
        refusals_ << message;
        return QStringLiteral("begin REFUSED = %1; suspend; exit; end\n").arg(refusals_.size());
    }
    // Statements of a group that go together (a row, a balance), ended by endGroup.
    void statements(const QString& text) { group_ += text; }
    // When the request would grow past what the server takes in one statement, what came
    // before the group makes a request of its own.
    void endGroup() {
        if (!body_.isEmpty() &&
            body_.size() + group_.size() + declarationsLength(requestParams_, values_.size()) > kTextLimit)
            compose(groupStart_);
        body_ += group_;
        group_.clear();
        groupStart_ = values_.size();
    }
    // Ends the composing: what is left makes the last request.
    void finish() {
        endGroup();
        if (!body_.isEmpty())
            compose(values_.size());
    }
    // Has the server prepare the requests composed so far.
    void prepare() {
        for (const Request& r : requests_) tr_.preparedShape(r.text).prepare();
    }
    // Runs the requests not run yet, in order, with the variables' values; the first answers
    // with the numbers it drew, the later ones are given them.
    void run() {
        for (; ran_ < requests_.size(); ++ran_) {
            const Request& r = requests_[ran_];
            fb::Query& q = tr_.preparedShape(r.text);
            for (qsizetype i = r.from; i < r.to; ++i) {
                const auto& [name, value] = values_.at(static_cast<size_t>(i));
                q.bind(name, value);
            }
            if (r.draws) {
                q.bind(QStringLiteral("K"), kindOfOrder_)
                    .bind(QStringLiteral("L"), letters_)
                    .bind(QStringLiteral("YY"), ReferenceYear(year_));
            } else if (draws_) {
                q.bind(QStringLiteral("NID"), orderId_)
                    .bind(QStringLiteral("NNUM"), refNum_)
                    .bind(QStringLiteral("REF"), ref_);
            }
            q.execOneRow();
            if (!q.next())
                throw fb::Error(QStringLiteral("Не е изтеглен номер на документа"));
            const int refused = q.value(0).toInt();
            if (r.draws) {
                orderId_ = q.value(1).toInt();
                refNum_ = q.value(2).toInt();
                ref_ = BuildReference(letters_, refNum_, year_);  // as the block made it
            }
            q.close();
            if (refused > 0)
                throw RuleError(refusals_.at(refused - 1));
        }
    }

  private:
    // The server takes a statement of 64 KB at most; a request is made well below it.
    static constexpr qsizetype kTextLimit = 48 * 1024;

    struct Request {
        QString text;
        qsizetype from = 0, to = 0;  // its variables
        bool draws = false;
    };

    // The block's variables are named R1, R2, ...: the names as the request binds them and as
    // its body names them, made once for all documents.
    class VarNames {
      public:
        VarNames() {
            for (size_t i = 0; i < kMade; ++i) {
                bound_[i] = QStringLiteral("R") + QString::number(i + 1);
                body_[i] = QStringLiteral(": ") + bound_[i];
            }
        }
        QString bound(size_t i) const {
            return i < kMade ? bound_[i] : QStringLiteral("R") + QString::number(i + 1);
        }
        QString body(size_t i) const {
            return i < kMade ? body_[i] : QStringLiteral(": R") + QString::number(i + 1);
        }

      private:
        static constexpr size_t kMade = 2048;
        std::array<QString, kMade> bound_, body_;
    };
    static const VarNames& varNames() {
        static const VarNames made;
        return made;
    }
    // Starts the declaration of the next variable ("Rn", its type follows), holding `value`.
    size_t declare(const fb::Value& value) {
        const size_t i = values_.size();
        if (!decls_.isEmpty())
            decls_ += QLatin1String(", ");
        declAt_.push_back(decls_.size());
        values_.emplace_back(varNames().bound(i), value);
        decls_ += values_.back().first;
        return i;
    }
    void endDeclaration(size_t i) {
        decls_ += QLatin1String(" = :");
        decls_ += values_[i].first;
    }
    // The declarations of the variables [from, to), as the request's parameter list.
    QStringView declarations(qsizetype from, qsizetype to) const {
        if (from >= to)
            return {};
        const qsizetype start = declAt_[static_cast<size_t>(from)];
        const qsizetype end =
            static_cast<size_t>(to) < declAt_.size() ? declAt_[static_cast<size_t>(to)] - 2 : decls_.size();
        return QStringView(decls_).mid(start, end - start);
    }
    qsizetype declarationsLength(qsizetype from, qsizetype to) const { return declarations(from, to).size(); }
    // The request of the body written so far, with its variables, those of [requestParams_, upTo).
    void compose(qsizetype upTo) {
        QStringList params;
        if (upTo > requestParams_)
            params << declarations(requestParams_, upTo).toString();
        QString returns = QStringLiteral("REFUSED integer");
        QString draw;
        const bool drawing = draws_ && requests_.empty();
        if (drawing) {
            params << QStringLiteral("K integer = :K") << QStringLiteral("L varchar(10) = :L")
                   << QStringLiteral("YY varchar(3) = :YY");
            returns += QStringLiteral(", NID integer, NNUM integer, REF type of column NORDERS.REF");
            draw = QStringLiteral(
                "execute procedure GETNORDERSID returning_values : NID;\n"
                "if (: K = 0) then execute procedure GETORDERSNUM returning_values : NNUM;\n"
                "else execute procedure GETVIDORDERNUM (: K) returning_values : NNUM;\n"
                "REF = substring(: L || : NNUM || : YY from 1 for 10);\n");
        } else if (draws_) {
            params << QStringLiteral("NID integer = :NID") << QStringLiteral("NNUM integer = :NNUM")
                   << QStringLiteral("REF type of column NORDERS.REF = :REF");
        }
        requests_.push_back({QStringLiteral("execute block (%1) returns (%2) as begin\nREFUSED = 0;\n%3%4"
                                            "suspend;\nend")
                                 .arg(params.join(QStringLiteral(", ")), returns, draw, body_),
                             requestParams_, upTo, drawing});
        body_.clear();
        requestParams_ = upTo;
    }

    fb::Transaction& tr_;
    bool draws_ = false;
    int kindOfOrder_ = 0, year_ = 0;
    QString letters_;
    int orderId_ = 0, refNum_ = 0;
    QString ref_;
    QString decls_;                  // the variables' declarations, one after the other
    std::vector<qsizetype> declAt_;  // where each begins
    std::vector<std::pair<QString, fb::Value>> values_;
    qsizetype requestParams_ = 0;
    qsizetype groupStart_ = 0;
    QString body_, group_;
    QStringList refusals_;
    std::vector<Request> requests_;
    size_t ran_ = 0;
};

}  // namespace

// What a document writes. Its rows go to the server together, with the request that draws its
// numbers (RowsBlock). The rows other desks wait for until the posting commits (year rows, balances,
// account pairs) are summed by row: each is raised once per document, after the Oper rows, in
// the order of its key, with the sum of the document's rounded amounts on it (the turnovers
// and balances come out as raising them article by article would leave them).
struct Poster::Writes {
    struct Ansy {
        ArticleSide side;  // the first article's side: the account the year row is made for
        double amount = 0;
    };
    struct Pair {
        Article first;  // the first article of the pair: the texts of a new OperM row
        double amount = 0;
    };
    explicit Writes(fb::Transaction& tr) : rows(tr) {}

    RowsBlock rows;
    // The header's columns and where their values sit among the request's variables.
    std::vector<QString> headerColumns;
    size_t headerVars = 0;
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

Poster::HeaderRow Poster::headerRow(const DocumentHeader& h, int month) const {
    // The columns a family leaves out keep the database's defaults, so the column list
    // follows what the header carries (the names are constants, the values are bound).
    std::vector<std::pair<QString, fb::Value>> cols = {
        {QStringLiteral("ONR"), ctx_.onr},
        {QStringLiteral("NY"), ctx_.workYear},
        {QStringLiteral("NM"), month},
        {QStringLiteral("DATE_O"), day(h.dateO)},
        {QStringLiteral("DATE_R"), day(h.dateR.isValid() ? h.dateR : ctx_.today)},
        {QStringLiteral("AMAUNT_ITEMS"), Round2(h.amountItems)},
        {QStringLiteral("AMAUNT_DDS"), Round2(h.amountDds)},
        {QStringLiteral("AMAUNT_TOTAL"), Round2(h.amountTotal)},
        {QStringLiteral("TAXRATE"), h.taxRate},
        {QStringLiteral("DDSRATE"), h.ddsRate},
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
    // The columns of the optional values the header carries; the others keep their defaults.
    auto add = [&cols](const QString& name, const fb::Value& v, bool has) {
        if (has)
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
    if (!h.invoiceNumIsRef)
        cols.emplace_back(QStringLiteral("INVOICE_NUM"), h.invoiceNum);
    // The numbers drawn by the same request.
    std::vector<std::pair<QString, QString>> drawn = {{QStringLiteral("ORDER_ID"), RowsBlock::drawnId()},
                                                      {QStringLiteral("REF_NUM"), RowsBlock::drawnNumber()},
                                                      {QStringLiteral("REF"), RowsBlock::drawnReference()}};
    if (h.invoiceNumIsRef)
        drawn.emplace_back(QStringLiteral("INVOICE_NUM"), RowsBlock::drawnReference());
    return {std::move(cols), std::move(drawn)};
}

void Poster::insertHeader(const DocumentHeader& h, int month, Writes& writes) {
    const HeaderRow row = headerRow(h, month);
    writes.headerColumns.clear();
    for (const auto& [column, value] : row.columns) writes.headerColumns.push_back(column);
    for (const auto& [column, expression] : row.drawn) writes.headerColumns.push_back(column);
    writes.headerVars = writes.rows.nextVar();
    writes.rows.insert(QStringLiteral("NORDERS"), row.columns, row.drawn);
    writes.rows.endGroup();
}

bool Poster::retakeHeader(const DocumentHeader& h, const DocumentHeader& composedFrom, int month,
                          Writes& writes) const {
    // What else of the header the rows were made of: the reference's source and the
    // operations' date.
    if (h.refSource != composedFrom.refSource || h.refLetters != composedFrom.refLetters ||
        h.dateO != composedFrom.dateO)
        return false;
    const HeaderRow row = headerRow(h, month);
    if (row.columns.size() + row.drawn.size() != writes.headerColumns.size())
        return false;
    for (size_t i = 0; i < row.columns.size(); ++i)
        if (row.columns[i].first != writes.headerColumns[i])
            return false;
    for (size_t i = 0; i < row.drawn.size(); ++i)
        if (row.drawn[i].first != writes.headerColumns[row.columns.size() + i])
            return false;
    for (size_t i = 0; i < row.columns.size(); ++i)
        writes.rows.setValue(writes.headerVars + i, row.columns[i].second);
    return true;
}

void Poster::writeDocument(const DocumentHeader& header, const std::vector<Article>& articles, int month,
                           const PostingProfile& profile, const QString& token, Writes& writes,
                           PostedDocument& doc, bool stepProgress) {
    writes.rows.drawNumbers(header.refSource == DocumentHeader::RefSource::InternalOrder ? 7 : 0,
                            header.refLetters, ctx_.workYear);
    doc.month = month;
    insertHeader(header, month, writes);
    if (!token.isEmpty()) {
        writes.rows.insert(QStringLiteral("POSTING_TOKEN"), {{QStringLiteral("TOKEN"), token}},
                           {{QStringLiteral("ORDER_ID"), RowsBlock::drawnId()}});
        writes.rows.endGroup();
    }
    for (const Article& a : articles) {
        writeArticle(doc, header, a, month, profile, writes);
        if (onArticlePosted && stepProgress)
            onArticlePosted();
    }
    raiseAll(writes, month, profile);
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
    const QString token = header.token;
    // The requests of a profile whose rows the server raises are composed, and prepared, before
    // the turn, from the header as it stands: the desks behind this one do not wait for that.
    // The family's numbering then changes the header's values only, or they are composed anew.
    auto writes = std::make_unique<Writes>(tr_);
    PostedDocument doc;
    const bool early = profile.ansy == AnsyMode::Sql;
    const DocumentHeader composedFrom = header;
    if (early) {
        writeDocument(header, articles, month, profile, token, *writes, doc, true);
        writes->rows.prepare();
    }
    fb::BeforeContendedRows(tr_);
    // The family's own numbers and checks come first, as they may still refuse; the
    // document's id and reference are drawn by the request that writes its rows.
    // Kept apart: a family's numbering may build its header anew.
    if (numbering)
        numbering(*this, header);
    header.token = token;
    if (!early || !retakeHeader(header, composedFrom, month, *writes)) {
        writes = std::make_unique<Writes>(tr_);
        doc = PostedDocument();
        writeDocument(header, articles, month, profile, token, *writes, doc, !early);
    }
    writes->rows.run();
    doc.orderId = writes->rows.orderId();
    doc.refNum = writes->rows.refNum();
    doc.ref = writes->rows.ref();
    if (header.invoiceNumIsRef)
        header.invoiceNum = doc.ref;
    if (afterArticles)
        afterArticles(*this, doc);
    return doc;
}

// The year rows of a profile that keeps its sums in the table (AnsyMode::Table): read locked,
// summed here and written back.
int Poster::addToAnsy(const ArticleSide& side, const QString& column, double amount) {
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

void Poster::raiseAnsy(const ArticleSide& side, const char* prefix, int month, double amount) {
    const QString column = MonthColumn(prefix, month);
    // The year row of an account exists from its first posting on: ADDANSY makes it when
    // the month column finds none. The rows left are those of calling it every time, at
    // a third of the statements on the rows every desk raises.
    int changed = addToAnsy(side, column, amount);
    if (changed == 0) {
        fb::Query& add =
            prepared(QStringLiteral("execute procedure ADDANSY :CONR, :CSINS, :CSUBANS, :NYEAR"));
        add.bind(QStringLiteral("CONR"), ctx_.onr)
            .bind(QStringLiteral("CSINS"), side.sins)
            .bind(QStringLiteral("CSUBANS"), side.subAns)
            .bind(QStringLiteral("NYEAR"), ctx_.workYear)
            .exec();
        changed = addToAnsy(side, column, amount);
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
    Writes writes(tr_);
    writeArticle(doc, header, a, month, profile, writes);
    raiseAll(writes, month, profile);
    writes.rows.run();
}

void Poster::raiseAll(Writes& writes, int month, const PostingProfile& profile) {
    RowsBlock& rows = writes.rows;
    if (profile.ansy != AnsyMode::Sql) {
        // Each year row read and written apart, after the document's rows.
        rows.finish();
        rows.run();
        for (const auto& [key, row] : writes.ansy) {
            const char prefix[2] = {key.second, '\0'};
            raiseAnsy(row.side, prefix, month, row.amount);
        }
        for (const auto& [key, balance] : writes.balances)
            raiseBalance(balance.first, std::get<2>(key), balance.second, profile);
        for (const auto& [key, pair] : writes.pairs) raiseOperM(pair.first, month, pair.amount);
        return;
    }
    // The server does what raiseAnsy, raiseBalance and raiseOperM do one by one, in the same
    // order, in the request that writes the document's rows.
    const fb::Value year(ctx_.workYear), onr(ctx_.onr);
    // An account's debit and credit of the month are raised by one update of its year row (the
    // side it is not on by 0): the statement is then the same whichever sides a document has.
    for (auto it = writes.ansy.begin(); it != writes.ansy.end();) {
        const ArticleSide& side = it->second.side;
        double debit = 0, credit = 0;
        for (; it != writes.ansy.end() && it->first.first == side.codeAns; ++it)
            (it->first.second == 'D' ? debit : credit) = it->second.amount;
        const QString ny = rows.var(QStringLiteral("integer"), year);
        const QString o = rows.var(QStringLiteral("char(2)"), onr);
        const QString update =
            QStringLiteral(
                "update Ansy set %1 = %1 + %2, %3 = %3 + %4 where CodeAns = %5 and ny = %6 and Onr = %7;\n")
                .arg(MonthColumn("D", month), rows.var(QStringLiteral("double precision"), debit),
                     MonthColumn("K", month), rows.var(QStringLiteral("double precision"), credit),
                     rows.var(QStringLiteral("integer"), side.codeAns), ny, o);
        // The year row of an account exists from its first posting on: ADDANSY makes it when
        // the month column finds none. A turnover that would be silently lost is refused.
        rows.statements(update + QStringLiteral("if (row_count = 0) then begin\n") +
                        QStringLiteral("execute procedure ADDANSY (%1, %2, %3, %4);\n")
                            .arg(o, rows.var(QStringLiteral("char(4)"), side.sins),
                                 rows.var(QStringLiteral("char(6)"), side.subAns), ny) +
                        update + QStringLiteral("if (row_count = 0) then ") +
                        rows.refuse(QStringLiteral("Липсва годишен ред на сметка %1 (код %2) за %3 г.")
                                        .arg(side.ans.trimmed())
                                        .arg(side.codeAns)
                                        .arg(ctx_.workYear)) +
                        QStringLiteral("end\n"));
        rows.endGroup();
    }
    const QString partyProcedure = profile.partyProcedure == PartyProcedure::UPDATEPARTB_AND_ANS
                                       ? QStringLiteral("UPDATEPARTB_AND_ANS")
                                       : QStringLiteral("UPDATEPARTY_AND_ANS");
    for (const auto& [key, balance] : writes.balances) {
        const auto& [party, id, kind] = key;
        const ArticleSide& side = balance.first;
        rows.statements(
            QStringLiteral("execute procedure %1 (%2, %3, %4, %5);\n")
                .arg(party ? partyProcedure : QStringLiteral("UPDATEANS"),
                     rows.var(QStringLiteral("integer"),
                              party ? (side.balancePartida > 0 ? side.balancePartida : side.partyId)
                                    : side.codeAns),
                     rows.var(QStringLiteral("double precision"), balance.second),
                     rows.var(QStringLiteral("integer"), kind == 0 ? 0 : 1),
                     rows.var(QStringLiteral("char(2)"), onr)));
        rows.endGroup();
    }
    for (const auto& [key, pair] : writes.pairs) {
        // The pair's row is raised where it exists and made where it does not; postings that
        // make it at the same moment meet on its unique key and the later one is repeated.
        const Article& a = pair.first;
        const QString ny = rows.var(QStringLiteral("integer"), year);
        const QString o = rows.var(QStringLiteral("char(2)"), onr);
        const QString dt = rows.var(QStringLiteral("integer"), a.dt.codeAns);
        const QString kt = rows.var(QStringLiteral("integer"), a.kt.codeAns);
        const QString amount = rows.var(QStringLiteral("double precision"), pair.amount);
        rows.statements(
            QStringLiteral(
                "update OperM set %1 = %1 + %2 where ny = %3 and dtcodeAns = %4 and KtCodeAns = %5 and "
                "ONR = %6;\n"
                "if (row_count = 0) then insert into OperM (Onr, ny, dtAns, dtCodeAns, ktAns, ktCodeAns, "
                "dtSins, ktSins, %1) values (%6, %3, %7, %4, %8, %5, %9, %10, %2);\n")
                .arg(MonthColumn("M", month), amount, ny, dt, kt, o,
                     rows.var(QStringLiteral("char(16)"), a.dt.ans),
                     rows.var(QStringLiteral("char(16)"), a.kt.ans),
                     rows.var(QStringLiteral("char(4)"), a.dt.sins))
                .arg(rows.var(QStringLiteral("char(4)"), a.kt.sins)));
        rows.endGroup();
    }
    rows.finish();
}

void Poster::writeArticle(const PostedDocument& doc, const DocumentHeader& header, const Article& a,
                          int month, const PostingProfile& profile, Writes& writes) {
    const double amount = Round2(a.value);
    writes.add(a, amount, profile);
    // The operation's number is drawn by the insert itself (GetMonthOperNum).
    writes.rows.insert(
        QStringLiteral("OPER"),
        {
            {QStringLiteral("ONR"), ctx_.onr},
            {QStringLiteral("NY"), ctx_.workYear},
            {QStringLiteral("NM"), month},
            {QStringLiteral("DTSINS"), a.dt.sins},
            {QStringLiteral("DTANS"), a.dt.ans},
            {QStringLiteral("DTCODEANS"), a.dt.codeAns},
            {QStringLiteral("KTSINS"), a.kt.sins},
            {QStringLiteral("KTANS"), a.kt.ans},
            {QStringLiteral("KTCODEANS"), a.kt.codeAns},
            {QStringLiteral("DATE_R"), day(header.dateO)},
            {QStringLiteral("DATE_D"), day(ctx_.today)},
            {QStringLiteral("UCODE"), ctx_.userId},
            {QStringLiteral("OSN"), a.osn},
            {QStringLiteral("NVALUE"), amount},
            {QStringLiteral("KINDOPER"), a.kindOper},
            {QStringLiteral("DTPART"), a.dt.kindPart >= 1 || a.dt.writePartText ? a.dt.part : QString()},
            {QStringLiteral("KTPART"), a.kt.kindPart >= 1 || a.kt.writePartText ? a.kt.part : QString()},
            {QStringLiteral("DTKINDPART"), a.dt.kindPartColumn.value_or(std::max(a.dt.kindPart, 0))},
            {QStringLiteral("KTKINDPART"), a.kt.kindPartColumn.value_or(std::max(a.kt.kindPart, 0))},
            {QStringLiteral("MEASURE"), a.measure},
            {QStringLiteral("AMOUNT"), a.amount.value_or(1.0)},
            {QStringLiteral("PRICE"), a.price.value_or(amount)},
            {QStringLiteral("DTPARTY_ID"), a.dt.partyId},
            {QStringLiteral("KTPARTY_ID"), a.kt.partyId},
            {QStringLiteral("DDS_RATE"), a.ddsRate.value_or(0.0)},
            {QStringLiteral("DDS_BASE"), a.ddsBase.value_or(0.0)},
            {QStringLiteral("DEFKONT"), a.defKont.value_or(0)},
            {QStringLiteral("PKIND"), opt(a.pkind)},
        },
        {{QStringLiteral("OMN"), QStringLiteral("(select NMO from GETMONTHOPERNUM(@NM))")},
         {QStringLiteral("ORDER_ID"), writes.rows.drawsNumbers()
                                          ? RowsBlock::drawnId()
                                          : writes.rows.var(QStringLiteral("integer"), doc.orderId)}});
    writes.rows.endGroup();
}

}  // namespace ledger
