// Measures the posting sequence against its floor: the same rows the posting writes
// (the counters, Norders, Oper, Ansy, Ans, Party, OperM) written by one prepared block on the
// server (each balance row raised once per document, as the posting raises it), the numbers drawn and the
// balances raised through the same procedures (the only writers of those rows), one commit per document in
// both, each side on its own copy of the template database, warmed up the same way and measured in alternate
// rounds (at least three). Printed for forced writes on and off: the rates of each round and the median
// of the ratios with their range.
//   bench_posting [documents per round] [rounds] [off,on: the forced-writes modes to run]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>

#include "foundation/data/monthcolumn.h"
#include "ledger/posting.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/system.h"
#include "tests/support/benchrounds.h"
#include "tests/support/benchscratch.h"

namespace {

constexpr int kMonth = 3;
constexpr int kYear = 2026;
const QDate kDay(2026, 3, 5);

QString copyTemplate(const QString& name) {
    const QString target = testsupport::BenchScratchDir() + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void exec(fb::Transaction& tr, const QString& sql) {
    fb::Query(tr, sql).exec();
}

// Cash, revenue and VAT without partidas; a receivable with the partida 1.
void chart(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    const char* accounts[] = {
        "(1, '00', '501', '0', '5010', 'Каса', 1, 0, -1)",
        "(2, '00', '702', '0', '7020', 'Приходи', 0, 0, -1)",
        "(3, '00', '4532', '0', '45320', 'ДДС', 2, 0, -1)",
        "(4, '00', '411', '1', '4111', 'Вземания', 2, 1, 1)",
    };
    for (const char* a : accounts)
        exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID) "
                                "values ") +
                     QString::fromUtf8(a));
    exec(tr,
         QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                        "values (1, 4, '00', '01', 1, '000005', 1, '01', 'Наем', 5)"));
    exec(tr, QStringLiteral("insert into PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, "
                            "CUST_ID) values (1, 4, '00', '01', 1, '000005', 1, '01', 'Наем', 5)"));
    tr.commit();
}

struct Side {
    int code;
    const char* sins;
    const char* sub;
    int kindPart;  // -1: none; 1: the partida 1
    ledger::ArticleSide article() const {
        ledger::ArticleSide s;
        s.codeAns = code;
        s.sins = QString::fromLatin1(sins);
        s.subAns = QString::fromLatin1(sub);
        s.ans = s.sins + s.subAns;
        s.kindPart = kindPart;
        s.partyId = kindPart >= 1 ? 1 : 0;
        if (kindPart >= 1)
            s.part = QStringLiteral("00;01;000005;01");
        return s;
    }
};
const Side kCash{1, "501", "0", -1}, kRevenue{2, "702", "0", -1}, kVat{3, "4532", "0", -1},
    kReceivable{4, "411", "1", 1};

// A document of three articles: one of them on a partida.
struct Line {
    Side dt, kt;
    double value;
};
const Line kLines[] = {{kCash, kRevenue, 100}, {kReceivable, kRevenue, 50}, {kCash, kVat, 30}};

fb::ConnectParams params(const QString& path, bool forcedWrites) {
    fb::ConnectParams p{path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
    p.forcedWrites = forcedWrites;
    return p;
}

// The posting as a desk runs it: the write routine around the Poster, statements kept
// with the desk's transaction.
class PostingSide {
  public:
    explicit PostingSide(bool forcedWrites) {
        db_.open(params(copyTemplate(QStringLiteral("posting.fdb")), forcedWrites));
        chart(db_);
        for (const Line& l : kLines) {
            ledger::Article a;
            a.dt = l.dt.article();
            a.kt = l.kt.article();
            a.value = l.value;
            a.osn = QStringLiteral("статия");
            articles_.push_back(a);
        }
    }
    void post(int n) {
        for (int i = 0; i < n; ++i) {
            fb::RunWriteTransaction(tr_, [this](int) {
                ledger::DocumentHeader h;
                h.dateO = kDay;
                h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
                h.custName = QStringLiteral("Операция ДТ-КТ");
                h.osn = QStringLiteral("основание");
                h.amountItems = h.amountTotal = 180;
                poster_.postDocument(h, articles_, kMonth, ledger::PostingProfile::ManualEntry());
            });
        }
    }

    fb::Database& db() { return db_; }

  private:
    fb::Database db_;
    fb::Transaction tr_{db_};
    ledger::Poster poster_{tr_, ledger::PostingContext{QStringLiteral("00"), kYear, 1, kDay}};
    std::vector<ledger::Article> articles_;
};

// The same rows by one block, prepared once.
class FloorSide {
  public:
    explicit FloorSide(bool forcedWrites) {
        db_.open(params(copyTemplate(QStringLiteral("floor.fdb")), forcedWrites));
        chart(db_);
        tr_.start();
        // The counters exist from the warm-up on both sides; here their first use makes them.
        fb::Query(tr_, QStringLiteral("execute procedure GetNOrdersId")).exec();
        fb::Query(tr_, QStringLiteral("execute procedure GetVidOrderNum 7")).exec();
        fb::Query(tr_, QStringLiteral("execute procedure GetMonthOperNum 3")).exec();
        for (const int code : {1, 2, 3, 4})
            exec(tr_, QStringLiteral("insert into ANSY (CODEANS, NY, ONR) values (%1, %2, '00')")
                          .arg(code)
                          .arg(kYear));
        for (const Line& l : kLines)
            exec(tr_, QStringLiteral("update or insert into OPERM (ONR, NY, DTCODEANS, KTCODEANS, M3) values "
                                     "('00', %1, %2, %3, 0) matching (ONR, NY, DTCODEANS, KTCODEANS)")
                          .arg(kYear)
                          .arg(l.dt.code)
                          .arg(l.kt.code));
        tr_.commit();
    }
    fb::Database& db() { return db_; }
    void post(int n) {
        for (int i = 0; i < n; ++i) {
            tr_.start();
            for (const auto& [name, value] : block_.values) document_.bind(name, value);
            document_.bind(QStringLiteral("D"), kDay).exec();
            tr_.commit();
        }
    }

  private:
    struct Raise {
        Side side;
        bool dt;
        double value;
    };
    // The debit and credit sides of the lines summed by account (the pairs are all different).
    static std::vector<Raise> summed() {
        std::vector<Raise> out;
        for (const Line& l : kLines) {
            for (const bool dt : {true, false}) {
                const Side& side = dt ? l.dt : l.kt;
                auto it = std::find_if(out.begin(), out.end(), [&](const Raise& r) {
                    return r.dt == dt && r.side.code == side.code;
                });
                if (it == out.end())
                    out.push_back({side, dt, l.value});
                else
                    it->value += l.value;
            }
        }
        return out;
    }

    // The whole document in one request to the server, as the posting sends it: the numbers
    // drawn through the numbering procedures, each Oper row numbered by its insert, each
    // balance row raised once with the document's sum on it, through the procedures that are
    // the only writers of the balances. Every value is a parameter of the block; only the month
    // columns and the procedures' names are written into it.
    struct Block {
        QString sql;
        std::vector<std::pair<QString, fb::Value>> values;
    };
    static Block documentBlock() {
        Block b;
        QStringList params{QStringLiteral("D type of column NORDERS.DATE_O = :D")};
        const auto var = [&](const QString& type, const fb::Value& v) {
            const QString name = QStringLiteral("P%1").arg(b.values.size() + 1);
            params << name + QLatin1Char(' ') + type + QStringLiteral(" = :") + name;
            b.values.emplace_back(name, v);
            return QStringLiteral(": ") + name;
        };
        QString body =
            QStringLiteral(
                "execute procedure GETNORDERSID returning_values : NID;\n"
                "execute procedure GETVIDORDERNUM (7) returning_values : NNUM;\n"
                "insert into Norders (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, AMAUNT_DDS, "
                "AMAUNT_TOTAL, TAXRATE, DDSRATE, INVOICE_NUM, REF_NUM, REF, EGN, CUSTNAME, DNOM, BULSTAT, "
                "CUST_ID, "
                "TYPE_O, UCODE, OSN, KLI_ID, KINDPAIMENT) values (%1, : NID, %2, %3, : D, : D, 180, 0, 180, "
                "0, 0, "
                "'', : NNUM, %4 || : NNUM || %5, '', %6, '', '', 0, 7, 1, %7, 0, 0);\n")
                .arg(var(QStringLiteral("char(2)"), QStringLiteral("00")),
                     var(QStringLiteral("integer"), kYear), var(QStringLiteral("integer"), kMonth),
                     var(QStringLiteral("varchar(10)"), QStringLiteral("I")),
                     var(QStringLiteral("varchar(10)"), QStringLiteral("/26")),
                     var(QStringLiteral("type of column NORDERS.CUSTNAME"), QStringLiteral("Операция ДТ-КТ")),
                     var(QStringLiteral("type of column NORDERS.OSN"), QStringLiteral("основание")));
        for (const Line& l : kLines) {
            const QString v = var(QStringLiteral("double precision"), l.value);
            body +=
                QStringLiteral(
                    "insert into Oper (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, "
                    "DATE_R, DATE_D, UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART, "
                    "KTKINDPART, MEASURE, AMOUNT, PRICE, DTPARTY_ID, KTPARTY_ID, DDS_RATE, DDS_BASE, "
                    "DEFKONT, "
                    "PKIND) values (%1, %2, %3, (select NMO from GETMONTHOPERNUM(%3)), %4, %5, %6, %7, %8, "
                    "%9, "
                    ": D, : D, 1, %10, %11, 7, : NID, %12, '', %13, 0, '', 1, %11, %14, 0, 0, 0, 0, null);\n")
                    .arg(var(QStringLiteral("char(2)"), QStringLiteral("00")),
                         var(QStringLiteral("integer"), kYear), var(QStringLiteral("integer"), kMonth),
                         var(QStringLiteral("type of column OPER.DTSINS"), QString::fromLatin1(l.dt.sins)),
                         var(QStringLiteral("type of column OPER.DTANS"),
                             QString::fromLatin1(l.dt.sins) + QString::fromLatin1(l.dt.sub)),
                         var(QStringLiteral("integer"), l.dt.code),
                         var(QStringLiteral("type of column OPER.KTSINS"), QString::fromLatin1(l.kt.sins)),
                         var(QStringLiteral("type of column OPER.KTANS"),
                             QString::fromLatin1(l.kt.sins) + QString::fromLatin1(l.kt.sub)),
                         var(QStringLiteral("integer"), l.kt.code))
                    .arg(var(QStringLiteral("type of column OPER.OSN"), QStringLiteral("статия")), v,
                         var(QStringLiteral("type of column OPER.DTPART"),
                             l.dt.kindPart >= 1 ? QStringLiteral("00;01;000005;01") : QString()),
                         var(QStringLiteral("integer"), std::max(l.dt.kindPart, 0)),
                         var(QStringLiteral("integer"), l.dt.kindPart >= 1 ? 1 : 0));
        }
        for (const Raise& r : summed()) {
            const QString code = var(QStringLiteral("integer"), r.side.code);
            const QString v = var(QStringLiteral("double precision"), r.value);
            body +=
                QStringLiteral("update Ansy set %1 = %1 + %2 where CodeAns = %3 and ny = %4 and Onr = %5;\n")
                    .arg(MonthColumn(r.dt ? "D" : "K", kMonth), v, code,
                         var(QStringLiteral("integer"), kYear),
                         var(QStringLiteral("char(2)"), QStringLiteral("00")));
            body += QStringLiteral("execute procedure %1 (%2, %3, %4, %5);\n")
                        .arg(r.side.kindPart >= 1 ? QStringLiteral("UPDATEPARTY_AND_ANS")
                                                  : QStringLiteral("UPDATEANS"),
                             var(QStringLiteral("integer"), r.side.kindPart >= 1 ? 1 : r.side.code), v,
                             var(QStringLiteral("integer"), r.dt ? 0 : 1),
                             var(QStringLiteral("char(2)"), QStringLiteral("00")));
        }
        for (const Line& l : kLines)
            body += QStringLiteral(
                        "update OperM set %1 = %1 + %2 where ny = %3 and dtcodeAns = %4 and KtCodeAns = %5 "
                        "and ONR = %6;\n")
                        .arg(MonthColumn("M", kMonth), var(QStringLiteral("double precision"), l.value),
                             var(QStringLiteral("integer"), kYear), var(QStringLiteral("integer"), l.dt.code),
                             var(QStringLiteral("integer"), l.kt.code),
                             var(QStringLiteral("char(2)"), QStringLiteral("00")));
        b.sql = QStringLiteral(
                    "execute block (%1) as\ndeclare variable NID integer;\ndeclare variable NNUM "
                    "integer;\nbegin\n%2end")
                    .arg(params.join(QStringLiteral(", ")), body);
        return b;
    }

    fb::Database db_;
    fb::Transaction tr_{db_, fb::Isolation::ReadCommitted};
    const Block block_ = documentBlock();
    fb::Query document_{tr_, block_.sql};
};

// What a side leaves: the rows and sums of every table the posting writes.
QStringList Left(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    QStringList left;
    for (const char* sql :
         {"select count(*), sum(AMAUNT_TOTAL), max(REF_NUM) - min(REF_NUM), count(distinct REF) from Norders",
          "select count(*), sum(NVALUE), count(distinct OMN), sum(DTPARTY_ID) from Oper",
          "select sum(D3), sum(K3) from Ansy", "select sum(NSALDO), sum(NDEBIT), sum(NKREDIT) from Ans",
          "select sum(NSALDO) from Party", "select count(*), sum(M3) from OperM"}) {
        fb::Query q(tr, QString::fromLatin1(sql));
        q.exec();
        q.next();
        QStringList row;
        for (int i = 0; i < q.columnCount(); ++i) row << q.value(i).toString();
        left << row.join(QLatin1Char(' '));
    }
    tr.commit();
    return left;
}

void measure(QTextStream& out, bool forcedWrites, int n, int rounds) {
    PostingSide posting(forcedWrites);
    FloorSide floor(forcedWrites);
    const auto runPosting = [&posting](int k) { posting.post(k); };
    const auto runFloor = [&floor](int k) { floor.post(k); };
    // The same warm-up for both: the engine, the file cache, the statements.
    const int warm = std::max(20, n / 5);
    runFloor(warm);
    runPosting(warm);
    // Both sides have written the same rows before anything is timed.
    if (Left(floor.db()) != Left(posting.db())) {
        out << "the floor leaves other rows than the posting:\n  "
            << Left(floor.db()).join(QStringLiteral("\n  ")) << "\nthe posting:\n  "
            << Left(posting.db()).join(QStringLiteral("\n  ")) << "\n";
        out.flush();
        std::exit(1);
    }
    // Alternate rounds through the shared helper (at least three, the range printed): the ratio
    // is floor time / posting time, the posting's rate over the floor's.
    out << "forced writes " << (forcedWrites ? "on" : "off") << ", " << n
        << " documents of 3 articles per round\n";
    out.flush();
    testsupport::AlternateRounds(
        out,
        QStringLiteral("forced writes %1").arg(forcedWrites ? QStringLiteral("on") : QStringLiteral("off")),
        rounds, n, QStringLiteral("documents"),
        [&](int) { return testsupport::Seconds([&] { runPosting(n); }); },
        [&](int) { return testsupport::Seconds([&] { runFloor(n); }); });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
    QTextStream out(stdout);
    const QString modes = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("off,on");
    for (const bool forcedWrites : {false, true}) {
        if (modes.split(QLatin1Char(','))
                .contains(forcedWrites ? QStringLiteral("on") : QStringLiteral("off")))
            measure(out, forcedWrites, n, rounds);
    }
    return 0;
}
