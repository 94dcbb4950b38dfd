// Measures the posting sequence against the floor: the same document and article rows
// inserted with the fewest prepared statements, one commit per document in both.
//   bench_posting [documents]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include "foundation/data/datam.h"
#include "ledger/posting.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/system.h"

namespace {

fb::ConnectParams params(const QString& path) {
    return {path, QStringLiteral("SYSDBA"), QStringLiteral("masterkey")};
}

QString copyTemplate(const QString& name) {
    const QString target = QStringLiteral(ZV_BENCH_DIR "/") + name;
    QFile::remove(target);
    QFile::copy(QStringLiteral(ZV_TEMPLATE_DB), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void exec(fb::Transaction& tr, const QString& sql) {
    fb::Query(tr, sql).exec();
}

void chart(fb::Database& db) {
    fb::Transaction tr(db);
    tr.start();
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                            "(1, '00', '501', '0', '5010', 'Каса', 1, -1)"));
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                            "(2, '00', '702', '0', '7020', 'Приходи', 0, -1)"));
    exec(tr, QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values "
                            "(3, '00', '4532', '0', '45320', 'ДДС', 2, -1)"));
    tr.commit();
}

ledger::ArticleSide side(int code, const char* sins) {
    ledger::ArticleSide s;
    s.codeAns = code;
    s.sins = QString::fromLatin1(sins);
    s.subAns = QStringLiteral("0");
    s.ans = s.sins + s.subAns;
    s.kindPart = -1;
    return s;
}

double runPosting(int n) {
    fb::Database db;
    db.open(params(copyTemplate(QStringLiteral("posting.fdb"))));
    chart(db);
    fb::Transaction tr(db);
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), 2026, 1, QDate(2026, 3, 5)});
    const ledger::PostingProfile profile = ledger::PostingProfile::FeeDocument();
    std::vector<ledger::Article> articles(3);
    articles[0].dt = side(1, "501");
    articles[0].kt = side(2, "702");
    articles[0].value = 100;
    articles[1] = articles[0];
    articles[1].value = 50;
    articles[2].dt = side(1, "501");
    articles[2].kt = side(3, "4532");
    articles[2].value = 30;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i) {
        tr.start();
        ledger::DocumentHeader h;
        h.dateO = QDate(2026, 3, 5);
        h.refLetters = QStringLiteral("F");
        h.typeO = 5;
        h.amountItems = 150;
        h.amountDds = 30;
        h.amountTotal = 180;
        poster.postDocument(h, articles, 3, profile);
        tr.commit();
    }
    return n * 1000.0 / static_cast<double>(t.elapsed());
}

double runFloor(int n) {
    fb::Database db;
    db.open(params(copyTemplate(QStringLiteral("floor.fdb"))));
    chart(db);
    fb::Transaction tr(db);
    tr.start();
    fb::Query doc(
        tr,
        QStringLiteral("insert into Norders (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, "
                       "AMAUNT_DDS, AMAUNT_TOTAL, REF_NUM, REF, TYPE_O, UCODE) values ('00', :id, 2026, 3, "
                       ":d, :d, 150, 30, 180, :id, :ref, 5, 1)"));
    fb::Query oper(
        tr, QStringLiteral("insert into Oper (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, "
                           "KTCODEANS, DATE_R, DATE_D, UCODE, NVALUE, KINDOPER, ORDER_ID) values ('00', "
                           "2026, 3, :omn, '501', '5010', 1, :ks, :ka, :kc, :d, :d, 1, :v, 5, :id)"));
    tr.commit();
    QElapsedTimer t;
    t.start();
    int omn = 0;
    for (int i = 1; i <= n; ++i) {
        tr.start();
        doc.bind(QStringLiteral("id"), i)
            .bind(QStringLiteral("d"), QDate(2026, 3, 5))
            .bind(QStringLiteral("ref"), QStringLiteral("F%1/26").arg(i))
            .exec();
        const struct {
            const char* ks;
            const char* ka;
            int kc;
            double v;
        } rows[] = {{"702", "7020", 2, 100}, {"702", "7020", 2, 50}, {"4532", "45320", 3, 30}};
        for (const auto& r : rows)
            oper.bind(QStringLiteral("omn"), ++omn)
                .bind(QStringLiteral("ks"), QString::fromLatin1(r.ks))
                .bind(QStringLiteral("ka"), QString::fromLatin1(r.ka))
                .bind(QStringLiteral("kc"), r.kc)
                .bind(QStringLiteral("d"), QDate(2026, 3, 5))
                .bind(QStringLiteral("v"), r.v)
                .bind(QStringLiteral("id"), i)
                .exec();
        tr.commit();
    }
    return n * 1000.0 / static_cast<double>(t.elapsed());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sys::configureEmbeddedEngine();
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;
    runFloor(20);  // warm the engine and the file cache
    const double floor = runFloor(n);
    const double posting = runPosting(n);
    QTextStream out(stdout);
    out << "documents of 3 articles, one commit each: " << n << "\n";
    out << "floor (plain prepared inserts): " << QString::number(floor, 'f', 1) << " documents/s\n";
    out << "posting sequence:               " << QString::number(posting, 'f', 1) << " documents/s\n";
    out << "ratio posting/floor:            " << QString::number(posting / floor, 'f', 2) << "\n";
    return 0;
}
