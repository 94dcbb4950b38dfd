#pragma once
// The office of the tests of payments over several databases run in the test's own process: the
// desk's database and the outside ones each family joins, their accounts, a person with a licence
// fee and decrees, the kinds of fine and the number ranges; the family's payment pressed as its
// window posts it; the checks of the books and of every database against the documents.

#include <QDate>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "cashdesk/feeinvoice.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/data/datam.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgercheck.h"
#include "licences/licpayment.h"
#include "penalties/penaltypayment.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/twophasekill.h"
#include "tests/support/twophasestart.h"

namespace officetest {

namespace tp = testsupport::twophase;

// The office's databases: the desk's own and the outside ones the payments join.
enum Db { Main, Lic, Pen0, Pen1, PenR, Remote, kDbs };
inline constexpr const char* kDbNames[kDbs] = {
    "the desk's",          "licences",         "penalty base of model 0", "penalty base of model 1",
    "remote model's base", "remote accounting"};

// The payments over several databases, each with its databases in the order of its commit (the
// desk's first) and the revenue account its lines credit, which tells its documents apart.
enum class Family { Licence, Model0, Model1, Remote };
constexpr int kFamilies = 4;
struct FamilyOf {
    const char* name;
    std::vector<Db> dbs;
    const char* revenue;
    const char* reversal;  // the reversal its desk can post ("cut-kind")
};
inline const FamilyOf& Of(Family f) {
    static const FamilyOf families[kFamilies] = {{"licence", {Main, Lic}, "7048", "cashorderannul"},
                                                 {"model 0", {Main, Pen0}, "7041", "cashorderannul"},
                                                 {"model 1", {Main, Pen1}, "7042", "invoiceannul"},
                                                 {"remote", {Main, PenR, Remote}, "7043", "cashorderannul"}};
    return families[int(f)];
}
// The revenue account of a cash order of the desk alone.
constexpr const char* kDeskRevenue = "7045";

constexpr int kFirstInvoice = 1001;
constexpr int kFirstProtocol = 501;

inline void Exec(const QString& connection, const QStringList& statements) {
    fb::Database db;
    db.open(tp::Params(connection));
    fb::Transaction tr(db);
    fb::TransactionGuard guard(tr);
    for (const QString& sql : statements) fb::Query(tr, sql).exec();
    guard.commit();
}

inline double N(const QString& connection, const QString& sql) {
    return tp::Number(connection, sql);
}

// The office of one case: the desk's database and the outside ones on the office's server, the
// one to be taken away on a server of its own.
struct Office {
    std::array<QString, kDbs> file, connection;
    int year = sys::today().year();

    QString code(const char* ans) const {
        return QString::number(tp::ReadScalar(connection[Main],
                                              QStringLiteral("select CODE from Ans where ANS = :ANS"),
                                              {{QStringLiteral("ANS"), fb::Value(QString::fromLatin1(ans))}})
                                   .toInt());
    }

    // The accounts, a person with a licence fee and a decree in each penalty base of far more than
    // the runs pay, the kinds of fine, the remote model's partidas and the number ranges.
    void fill() {
        {
            fb::Database db;
            db.open(tp::Params(connection[Main]));
            fb::Transaction tr(db);
            fb::TransactionGuard guard(tr);
            for (const auto& [ans, name, har] :
                 std::vector<std::tuple<const char*, const char*, int>>{{"5011", "Каса", 1},
                                                                        {"7041", "Приходи от глоби", 0},
                                                                        {"7042", "Приходи от НП", 0},
                                                                        {"7043", "Приходи от глоби НАП", 0},
                                                                        {"7045", "Приходи от услуги", 0},
                                                                        {"7048", "Приходи от такси", 0}})
                fb::Query(tr, QStringLiteral("insert into Ans (ONR, SINS, SUBANS, ANS, NAME, HAR) values "
                                             "('00', :ANS, '', :ANS, :NAME, :HAR)"))
                    .bind(QStringLiteral("ANS"), fb::Value(QString::fromLatin1(ans)))
                    .bind(QStringLiteral("NAME"), fb::Value(QString::fromUtf8(name)))
                    .bind(QStringLiteral("HAR"), fb::Value(har))
                    .exec();
            guard.commit();
        }
        Exec(
            connection[Main],
            {QStringLiteral(
                 "insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (1, '', '', 'Платец')"),
             QStringLiteral("insert into LICREG (ID, DOCID, NY, KINDDOC, CUST_ID, SUMATOPAY, NS) values "
                            "(1, 7, %1, 1, 1, 10000000, -10000000)")
                 .arg(year),
             QStringLiteral("update CFGLIC set ACCBYLIC = (select CODE from Ans where ANS = '7048'), "
                            "MULTIPLE_LIC_ACC = 0"),
             QStringLiteral("insert into PENALTYKIND (ID, NAME, ISENABLED) values (20, 'Глоби', 1)"),
             QStringLiteral(
                 "insert into PENALTYKIND (ID, NAME, ISENABLED) values (22, 'Наказателни постановления', 1)"),
             QStringLiteral(
                 "insert into PARTB (ID, CODEANS, ONR, NAME) values (5, (select CODE from Ans where "
                 "ANS = '7043'), '00', 'Глоби')")});
        tp::WriteConfigurationRow(connection[Main], year);
        {
            fb::Database db;
            db.open(tp::Params(connection[Main]));
            fb::Transaction tr(db);
            fb::TransactionGuard guard(tr);
            fb::Query(tr, QStringLiteral("update CFG set INVFROMNUM = :inv, INVTONUM = :invTo, PROTFROMNUM = "
                                         ":prot, PROTTONUM = :protTo where ID = 1"))
                .bind(QStringLiteral("inv"), kFirstInvoice)
                .bind(QStringLiteral("invTo"), kFirstInvoice + 999999)
                .bind(QStringLiteral("prot"), kFirstProtocol)
                .bind(QStringLiteral("protTo"), kFirstProtocol + 999999)
                .exec();
            guard.commit();
        }
        Exec(connection[Pen0],
             {QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME) values (1, 'Платец')"),
              QStringLiteral("insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values "
                             "(10, '1', 1, 10000000, 0)")});
        Exec(
            connection[Pen1],
            {QStringLiteral(
                 "insert into CUSTOMERS (CUST_ID, NAME, CUSTTYPE, RVID) values (1, 'Платец', 1, 0)"),
             QStringLiteral("insert into MASTERENT (ID, SHORTNAME, NAME) values (1, 'КАТ', 'Пътна полиция')"),
             QStringLiteral("insert into NP (ID, NPNUM, NPDATE, ACTNUM, CUST_ID, MASTERENT_ID, SUMATOPAY, "
                            "PAIDSUMA) values (20, 15, '2026-02-03', 7, 1, 1, 10000000, 0)")});
        Exec(connection[PenR],
             {QStringLiteral("insert into CUSTOMERS (CUST_ID, NAME) values (1, 'Платец')"),
              QStringLiteral("insert into NP (ID, NPNUM, CUST_ID, SUMATOPAY, PAIDSUMA) values "
                             "(10, 1, 1, 10000000, 0)")});
        Exec(connection[Remote],
             {QStringLiteral(
                  "insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, PARTID) values (7, '00', "
                  "'7000', '', '7000', 'Глоби', 1, 1)"),
              QStringLiteral(
                  "insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR) values (8, '00', '7001', "
                  "'', '7001', 'Приходи', 0)"),
              QStringLiteral("insert into PARTB (ID, CODEANS, ONR, NAME) values (3, 7, '00', 'Глоби')")});
    }

    // The test desk of the family and its arguments before the mode.
    QString program(Family f) const {
        return f == Family::Licence ? QStringLiteral(ZV_LICPAYDESK) : QStringLiteral(ZV_PENALTYPAYDESK);
    }
    QStringList databases(Family f) const {
        switch (f) {
            case Family::Licence:
                return {connection[Main], connection[Lic]};
            case Family::Model0:
                return {connection[Main], connection[Pen0]};
            case Family::Model1:
                return {QStringLiteral("model1"), connection[Main], connection[Pen1]};
            case Family::Remote:
                return {QStringLiteral("remote"), connection[Main], connection[PenR], connection[Remote]};
        }
        return {};
    }
    QStringList payment(Family f) const {
        const QString cash = code("5011"), revenue = code(Of(f).revenue), year_ = QString::number(year);
        switch (f) {
            case Family::Licence:
                return databases(f) + QStringList{QStringLiteral("1"), cash, revenue, year_};
            case Family::Model0:
                return databases(f) +
                       QStringList{QStringLiteral("10"), QStringLiteral("1"), cash, revenue, year_};
            case Family::Model1:
                return databases(f) +
                       QStringList{QStringLiteral("20"), QStringLiteral("1"), cash, revenue, year_};
            case Family::Remote:
                return databases(f) + QStringList{QStringLiteral("10"),
                                                  QStringLiteral("1"),
                                                  cash,
                                                  revenue,
                                                  year_,
                                                  QStringLiteral("5"),
                                                  QStringLiteral("3"),
                                                  QStringLiteral("8")};
        }
        return {};
    }
    tp::DeskExit pay(Family f) const {
        return tp::RunDesk(program(f), payment(f) + QStringList{QStringLiteral("pay")});
    }
    // The family's start-up recovery, started again while limbo is left (bounded).
    tp::DeskExit recover(Family f) const {
        return tp::RecoverAtStart(program(f), databases(f) + QStringList{QStringLiteral("recover")});
    }

    // The documents of a family in the desk's database (by the revenue account of their lines),
    // and what they add up to.
    // `what` is one of the two aggregates below, chosen by the test.
    double familyDocuments(const char* revenue, const char* what) const {
        return tp::ReadScalar(
                   connection[Main],
                   QStringLiteral("select %1 from NORDERS n where exists (select 1 from OPER o where "
                                  "o.ORDER_ID = n.ORDER_ID and (o.KTANS = :ANS or o.DTANS = :ANS))")
                       .arg(QLatin1String(what)),
                   {{QStringLiteral("ANS"), fb::Value(QString::fromLatin1(revenue))}})
            .toDouble();
    }
    int documents(const char* revenue) const { return int(familyDocuments(revenue, "count(*)")); }
    int documents(Family f) const { return documents(Of(f).revenue); }

    // Every document of the family in each of its databases or in none: the payment rows of the
    // outside databases (and the remote accounting database's documents and both budget partidas)
    // against the documents of the desk's database.
    void expectWhole(Family f) const {
        const double docs = documents(f);
        const double paid = familyDocuments(Of(f).revenue, "coalesce(sum(n.AMAUNT_TOTAL), 0)");
        const auto rows = [&](Db db, const char* table) {
            const QString where = QStringLiteral(" from %1").arg(QLatin1String(table));
            EXPECT_EQ(N(connection[db], QStringLiteral("select count(*)") + where), docs)
                << kDbNames[db] << ": payment rows against the documents";
            EXPECT_EQ(N(connection[db], QStringLiteral("select coalesce(sum(PAIDSUMA), 0)") + where), paid)
                << kDbNames[db] << ": paid by the rows against the documents";
        };
        switch (f) {
            case Family::Licence:
                rows(Lic, "PAIMENTS");
                break;
            case Family::Model0:
                rows(Pen0, "NPPAID");
                EXPECT_EQ(N(connection[Pen0], QStringLiteral("select PAIDSUMA from NP where ID = 10")), paid)
                    << "the decree's paid sum";
                break;
            case Family::Model1:
                rows(Pen1, "NPPAID");
                break;
            case Family::Remote:
                rows(PenR, "NPPAID");
                EXPECT_EQ(N(connection[Remote], QStringLiteral("select count(*) from NORDERS")), docs)
                    << "the remote documents against the desk's";
                EXPECT_EQ(N(connection[Remote],
                            QStringLiteral("select coalesce(sum(AMAUNT_TOTAL), 0) from NORDERS")),
                          paid);
                EXPECT_EQ(
                    N(connection[Main], QStringLiteral("select coalesce(NKREDIT, 0) - coalesce(NDEBIT, 0) "
                                                       "from PARTB where ID = 5")),
                    paid)
                    << "the local budget partida";
                EXPECT_EQ(
                    N(connection[Remote], QStringLiteral("select coalesce(NDEBIT, 0) - coalesce(NKREDIT, 0) "
                                                         "from PARTB where ID = 3")),
                    paid)
                    << "the remote budget partida";
                break;
        }
    }

    // The books of the desk's database and of the remote accounting database against their lines:
    // every turnover and balance, every document whole, every counter's numbers used once without a
    // gap (document ids, references, cash orders, the invoice range).
    QStringList ledgerFaults() const {
        ledgertest::LedgerCheck check;
        // A licence line names the fee, not a partida; models 1 and remote keep no OperM.
        check.partidaDocuments = QStringLiteral(
            "not exists (select 1 from OPER o where o.ORDER_ID = n.ORDER_ID and (o.KTANS = '7048' or "
            "o.DTANS = '7048'))");
        check.operMDocuments = QStringLiteral(
            "not exists (select 1 from OPER o where o.ORDER_ID = n.ORDER_ID and (o.KTANS in ('7042', '7043') "
            "or o.DTANS in ('7042', '7043')))");
        check.budgetPartidaDocuments = QStringLiteral("n.KLI_ID > 0");
        check.series.push_back(
            {QStringLiteral("invoice number"), QStringLiteral("select cast(INVNUM as integer) from INVOICES"),
             QStringLiteral("select INVFROMNUM - 1 from CFG where ID = 1"), kFirstInvoice});
        check.series.push_back(
            {QStringLiteral("cash receipt order number"),
             QStringLiteral("select cast(INVOICE_NUM as integer) from NORDERS where TYPE_O = 1 "
                            "and AMAUNT_TOTAL > 0"),
             QStringLiteral("select NUM from VIDORDER where CODE = 1")});
        ledgertest::LedgerCheck remote;
        remote.budgetPartidaDocuments = QStringLiteral("1 = 1");
        return faultsOf(connection[Main], check) + faultsOf(connection[Remote], remote);
    }
    static QStringList faultsOf(const QString& connection, const ledgertest::LedgerCheck& check) {
        try {
            fb::Database db;
            db.open(tp::Params(connection));
            fb::Transaction tr(db);
            fb::TransactionGuard guard(tr);
            QStringList found = ledgertest::LedgerFaults(tr, check);
            guard.commit();
            for (QString& f : found) f = connection + QStringLiteral(": ") + f;
            return found;
        } catch (const fb::Error& e) {
            return {connection + QStringLiteral(": ") + e.message()};
        }
    }

    // What a refused press must leave as it was: the desk's documents, counters and configuration
    // row, and the payment rows of every outside database the family does not join (the recovery
    // at the press may finish the killed payment's shares in its own).
    QStringList figures(Family family) const {
        QStringList f;
        for (const char* sql :
             {"select count(*) || ':' || coalesce(max(ORDER_ID), 0) from NORDERS",
              "select NUM from VIDORDER where CODE = 1", "select INVFROMNUM || ':' || PROTFROMNUM from CFG",
              "select count(*) from INVOICES", "select count(*) from OPER"})
            f << tp::ReadScalar(connection[Main], QLatin1String(sql)).toString();
        const std::vector<Db>& joined = Of(family).dbs;
        for (Db db : {Lic, Pen0, Pen1, PenR, Remote}) {
            if (std::find(joined.begin(), joined.end(), db) != joined.end())
                continue;
            f << QString::number(N(connection[db], db == Lic ? QStringLiteral("select count(*) from PAIMENTS")
                                                   : db == Remote
                                                       ? QStringLiteral("select count(*) from NORDERS")
                                                       : QStringLiteral("select count(*) from NPPAID")));
        }
        return f;
    }
};

// A cash order of the desk alone (a fee of 25.00 on its own revenue account), posted as the fee
// window posts it: its number.
inline QString PostDeskCashOrder(const Office& o) {
    fb::Database db;
    db.open(tp::Params(o.connection[Main]));
    TFeeRow row;
    row.id = 1;
    row.codeAns = o.code(kDeskRevenue).toInt();
    row.measure = QStringLiteral("бр.");
    row.price = 25;
    row.amount = 1;
    row.value = 25;
    row.name = QStringLiteral("Скица");
    TFeeDocument d;
    d.viddocId = 20;
    d.danCode = QStringLiteral("01");
    d.custId = 1;
    d.custName = QStringLiteral("Платец");
    d.date = QDate(o.year, sys::today().month(), 1);
    d.dateText = d.date.toString(QStringLiteral("dd.MM.yyyy"));
    d.serverDate = sys::today();
    d.month = d.date.month();
    d.paymentKind = kPayCash;
    d.rows = {row};
    TDTRec dt;
    dt.KindPaiment = kPayCash;
    dt.KindDoc = kDocPkoOnly;
    dt.DtCode = o.code("5011").toInt();
    dt.DtSins = dt.DtAns = QStringLiteral("5011");
    TFeePosting posting(d, dt, 0);
    EXPECT_TRUE(posting.Refusal().isEmpty()) << posting.Refusal().toStdString();
    {
        fb::Transaction read(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(read);
        posting.Prepare(read);
        guard.commit();
    }
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), o.year, 1, sys::today()});
    posting.Post(poster);
    guard.commit();
    return posting.number.trimmed();
}

// The licence payment's one row: 25.00 of the fee 1, credited to `revenue`.
inline lic::TLicRows LicenceRows(int revenue) {
    TLicSettings settings;
    settings.AccByLic = revenue;
    lic::TLicRows rows;
    rows.AddFromTemp(lic::LicRowTemp(settings, lic::LicPart::Fee, 25, QStringLiteral("Год. такса"), false, 0),
                     1, lic::LicPart::Fee);
    return rows;
}

// The licence payment's payer and date, as the window fills them.
inline lic::TLicPaymentInput LicenceInput(QDate date) {
    lic::TLicPaymentInput in;
    in.custId = 1;
    in.name = QStringLiteral("Платец");
    in.date = date;
    in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    in.month = date.month();
    in.cash = true;
    return in;
}

// The family's payment pressed as its window posts it, its outside databases given as the window
// holds them (attached once, let go since): the warnings shown. The desk program's data module must
// be running (the remote model asks it for the desk's database).
inline QStringList PressPayment(const Office& o, Family f, std::array<fb::Database, kDbs>& outside) {
    ui::ScopedRecordingUi rec;
    const QDate date(o.year, sys::today().month(), 1);
    TDTRec dt;
    dt.KindDoc = kDocPkoOnly;
    dt.KindPaiment = kPayCash;
    dt.DtCode = o.code("5011").toInt();
    dt.DtAns = dt.DtSins = QStringLiteral("5011");
    const int revenue = o.code(Of(f).revenue).toInt();
    if (f == Family::Licence) {
        const lic::TLicRows rows = LicenceRows(revenue);
        lic::TLicPaymentInput in = LicenceInput(date);
        in.serverDate = sys::today();
        lic::TLicPosting posting(in, rows.rows(), dt, 0, &outside[Lic]);
        lic::PostLicPaymentInteractive(posting);
        return rec->texts();
    }
    TPenaltyKind kind;
    kind.id = f == Family::Model0 ? 20 : f == Family::Model1 ? 22 : 21;
    kind.isEnabled = 1;
    kind.accR7 = revenue;
    std::optional<penalty::TRemotePenaltyTarget> target;
    if (f == Family::Remote)
        target = penalty::TRemotePenaltyTarget{5, 3, 8, &outside[Remote]};
    penalty::TPenaltyRows rows;
    rows.AddFromTemp(penalty::PenaltyRowTemp(kind, QStringLiteral("Платена сума по НП"), QString(), 1, 25,
                                             false, 0, target ? QStringLiteral("5") : QString()),
                     f == Family::Model1 ? 20 : 10);
    penalty::TPenaltyPaymentInput in;
    in.penaltyPersonId = 1;
    in.custId = 1;
    in.name = QStringLiteral("Платец");
    in.date = date;
    in.dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    in.serverDate = sys::today();
    in.month = date.month();
    in.lastDecree = f == Family::Model1 ? 20 : 10;
    in.paymentKind = kPayCash;
    in.danCode = QStringLiteral("01");
    const penalty::TPenaltyModel& model = f == Family::Model0   ? penalty::TPenaltyModel::Model0()
                                          : f == Family::Model1 ? penalty::TPenaltyModel::Model1()
                                                                : penalty::TPenaltyModel::Remote();
    const Db base = f == Family::Model0 ? Pen0 : f == Family::Model1 ? Pen1 : PenR;
    penalty::TPenaltyPosting posting(model, kind, in, rows.rows(), dt, 0, &outside[base], target);
    penalty::PostPenaltyPaymentInteractive(posting);
    return rec->texts();
}

// The system's refusal of the family's payment while `away` is away, naming that database.
inline QString RefusalText(const Office& o, Family f, Db away) {
    switch (f) {
        case Family::Licence:
            return lic::texts::kLicDbUnreachable;
        case Family::Model0:
        case Family::Model1:
            return penalty::texts::kDbUnreachable;
        case Family::Remote:
            return penalty::texts::kNoConnection.arg(o.connection[away]);
    }
    return {};
}

}  // namespace officetest
