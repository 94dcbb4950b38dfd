// The financial-state report of rent contracts: the conditions of its dialog, what each contract
// owes and the debt condition, the rows on a real database, the documents printed from them, the
// window driven offscreen, and the garbage-fee notification letters.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QRegularExpression>
#include <QToolButton>
#include <QTreeWidget>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "rent/register/rentacc.h"
#include "rent/reports/envelope.h"
#include "rent/reports/finreport.h"
#include "rent/reports/frmfinreport.h"
#include "rent/reports/rentreportsmodules.h"
#include "rent/reports/tests/maildesk.h"
#include "rent/reports/trashletters.h"
#include "tests/support/keyboard.h"
#include "tests/support/previewcheck.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowcheck.h"

using mailtest::Plain;
using mailtest::u;

namespace {

// Keys each turnover by its partida id. The three numbers are debit, credit and saldo, in the
// order party() inserts them.
finrep::TPartyTurnovers Party(std::initializer_list<std::pair<int, finrep::TPartyTurnover>> rows) {
    finrep::TPartyTurnovers p;
    for (const auto& [id, t] : rows) p.insert(id, t);
    return p;
}

struct TrashDesk : mailtest::MailDesk {
    // Inserts a tax kind flagged as garbage fee, with its discount percent. Letters use only these
    // kinds.
    void kind(int code, double discount) {
        desk.exec(u("insert into VIDTAX (CODE, NAME, ISTRASH, TRASHDISCOUNTPERC) values (:c, 'ТБО', 1, :d)"),
                  {{u("c"), code}, {u("d"), discount}});
    }
    // Inserts a yearly obligation of one person on one contract under a tax kind.
    void obligation(int id, int contract, int person, int kind, double year) {
        desk.exec(u("insert into TAXES (ID, DOG_ID, CUST_ID, VIDTAX, YEARSUMA) values (:i, :dg, :c, :k, :y)"),
                  {{u("i"), id}, {u("dg"), contract}, {u("c"), person}, {u("k"), kind}, {u("y"), year}});
    }
    // Returns the RuleError text that BuildTrashLetters throws, or an empty string when it builds
    // a table.
    QString refusal() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        try {
            trashletters::BuildTrashLetters(tr);
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    }
};

// Contracts 1..3 of the mail desk (kind 5, rent 120) and 4 (kind 6, ended, rent 100) with their
// partidas: 1 owes 120 of principal and 10 of interest, 2 has overpaid its principal by 50 and
// its interest by 5, 3 has no partida, 4 owes exactly three rents.
struct ReportDesk : TrashDesk {
    // The partidas are set up as follows. Contract 1 has principal 101 at saldo −120 and interest
    // 102 at −10. Contract 2 has principal 201 at +50 and interest 202 at +5. Contract 4 has
    // principal 401 at −300. Contract 3 has no partida.
    ReportDesk() {
        exec("insert into VIDNA (CODE, NAME) values (5, 'Търговски обекти')");
        exec("insert into VIDNA (CODE, NAME) values (6, 'Гаражи')");
        contract(4, "15/2026", 903, 8);
        exec("update DOGRENT set CODENAEM = 6, ISEND = 1, RENT = 100, PARTIDR = 401 where ID = 4");
        exec("update DOGRENT set PARTIDR = 101, PARTIDL = 102 where ID = 1");
        exec("update DOGRENT set PARTIDR = 201, PARTIDL = 202 where ID = 2");
        party(1, 101, 600, 480, -120);
        party(2, 102, 10, 0, -10);
        party(3, 201, 600, 650, 50);
        party(4, 202, 0, 5, 5);
        party(5, 401, 300, 0, -300);
    }
    void party(int id, int part, double debit, double credit, double saldo) {
        desk.exec(u("insert into PARTY (ID, PART_ID, NDEBIT, NKREDIT, NSALDO) values (:i, :p, :d, :k, :s)"),
                  {{u("i"), id}, {u("p"), part}, {u("d"), debit}, {u("k"), credit}, {u("s"), saldo}});
    }
    // Status 2 selects all contracts, with no status condition, and both kinds are ticked.
    static finrep::TReportChoice allKinds() {
        finrep::TReportChoice c;
        c.status = 2;
        c.ticked = {{u("5"), u("Търговски обекти")}, {u("6"), u("Гаражи")}};
        return c;
    }
    // The report date is fixed at 1 June 2026 and appears in every row as MDATE.
    std::vector<QVariantList> rows(const finrep::TRentReportConditions& c) {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        auto out = finrep::BuildReportRows(tr, c, QDate(2026, 6, 1));
        guard.commit();
        return out;
    }
    // Finds a column by its position in ReportFields. An unknown name gives index −1, and value()
    // then returns an empty QVariant.
    static QVariant field(const QVariantList& row, const char* name) {
        return row.value(int(finrep::ReportFields().indexOf(u(name))));
    }
    static QList<int> ids(const std::vector<QVariantList>& rows) {
        QList<int> out;
        for (const auto& r : rows) out << field(r, "DOGRENT_ID").toInt();
        return out;
    }
};

}  // namespace

// ---------------------------------------------------------------- the amounts and the filter

TEST(FinReportRules, AmountsOfAContract) {
    // The amounts in the table below are traced as follows. Principal −120 with interest −10.004
    // owes 130, so the interest counts rounded to cents. An overpaid principal of 50.005 shows as
    // paid 50.01. With no principal partida, the rent of 120 stands in for debit and saldo. A
    // negative rent is cut to 0, yet the saldo of −100 is still owed.
    const auto party = Party({{10, {600, 480, -120}},
                              {11, {10, 0, -10.004}},
                              {20, {600, 650, 50.005}},
                              {21, {0, 5, 5}},
                              {30, {100, 0, -100}}});
    const struct {
        const char* what;
        QVariant rent;
        int r, l;
        double paid, notPaid, rDebit, rSaldo, lSaldo, owed;
    } cases[] = {
        {"principal and interest owed", 120.0, 10, 11, 0, 120, 600, -120, -10.004, 130},
        {"no principal partida: the rent is the debt", 120.0, 0, 11, 0, 120, 120, -120, -10.004, 130},
        {"overpaid principal shows as paid, overpaid interest counts 0", 120.0, 20, 21, 50.01, 0, 600, 0, 0,
         0},
        {"a partida without a row counts 0", 120.0, 99, 98, 0, 120, 0, 0, 0, 0},
        {"no rent, no partida", QVariant(), -1, 0, 0, 0, 0, 0, 0, 0},
        {"a negative rent is cut to 0", -50.0, 30, 0, 0, 0, 100, -100, 0, 100},
    };
    // Whatever the input, the amounts never carry a negative rent.
    for (const auto& c : cases) {
        const finrep::TContractAmounts a = finrep::ComputeAmounts(c.rent, c.r, c.l, party);
        EXPECT_DOUBLE_EQ(a.paid, c.paid) << c.what;
        EXPECT_DOUBLE_EQ(a.notPaid, c.notPaid) << c.what;
        EXPECT_DOUBLE_EQ(a.principal.debit, c.rDebit) << c.what;
        EXPECT_DOUBLE_EQ(a.principal.saldo, c.rSaldo) << c.what;
        EXPECT_DOUBLE_EQ(a.interest.saldo, c.lSaldo) << c.what;
        EXPECT_DOUBLE_EQ(a.owed, c.owed) << c.what;
        EXPECT_GE(a.rent, 0) << c.what;
    }
}

TEST(FinReportRules, TheDebtCondition) {
    // The debt kinds are 0 for everyone, 1 for bounds or a rent multiple, and 2 for no debt; any
    // other kind drops the contract. With a multiple of 3 and rent 100, a contract is kept only if
    // it owes at least 300.
    const auto cond = [](int kind, double from, double to, int times) {
        finrep::TRentReportConditions c;
        c.debtKind = kind;
        c.debtFrom = from;
        c.debtTo = to;
        c.rentTimes = times;
        return c;
    };
    const struct {
        const char* what;
        finrep::TRentReportConditions c;
        QVariant rent;
        double owed;
        bool kept;
    } cases[] = {
        {"all tenants", cond(0, 0, 0, 0), 100.0, 55, true},
        {"bounds 0 and 0 keep who owes nothing", cond(1, 0, 0, 0), 100.0, 0, true},
        {"bounds 0 and 0 drop who owes", cond(1, 0, 0, 0), 100.0, 0.01, false},
        {"within the bounds", cond(1, 10, 20, 0), 100.0, 20, true},
        {"above the bounds", cond(1, 10, 20, 0), 100.0, 20.01, false},
        {"exactly three rents", cond(1, 0, 0, 3), 100.0, 300, true},
        {"under three rents", cond(1, 0, 0, 3), 100.0, 299.99, false},
        {"no rent passes any multiple", cond(1, 0, 0, 24), QVariant(), 0, true},
        {"a negative rent as read", cond(1, 0, 0, 2), -10.0, 0, true},
        {"without debts", cond(2, 0, 0, 0), 100.0, 0, true},
        {"with a debt", cond(2, 0, 0, 0), 100.0, 0.01, false},
        {"an unknown kind", cond(3, 0, 0, 0), 100.0, 0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(finrep::PassesDebt(c.c, c.rent, c.owed), c.kept) << c.what;

    // "Without debts" keeps a contract whose two balances round to nothing.
    const auto party = Party({{1, {0, 0, -0.002}}, {2, {0, 0, -0.002}}});
    const finrep::TContractAmounts a = finrep::ComputeAmounts(10.0, 1, 2, party);
    EXPECT_TRUE(finrep::PassesDebt(cond(2, 0, 0, 0), 10.0, a.owed));
}

TEST(FinReportRules, ConditionsAreBuiltWithBoundValues) {
    finrep::TReportChoice c;
    c.status = 0;
    c.ticked = {{u("5"), u("Търговски обекти")}, {u(" x"), u("Без код")}};
    c.receipts = true;
    c.receiptsAbove = 2;
    QList<int> asked;
    const auto mayUse = [&](int code) {
        asked << code;
        return true;
    };
    // mayUse is asked once per ticked code, in order. Values bind to :FLT1.. in the order of the
    // conditions: status 0, kinds 5 and 0, then receipts above 2.
    finrep::TRentReportConditions r = finrep::BuildConditions(c, mayUse);
    EXPECT_EQ(asked, QList<int>({5, 0}));  // a code that is no number is read as 0
    EXPECT_EQ(r.selectSql, u("Select * from ViewDogRent Where rId>0 and rIsValid=1 AND (rIsEnd=:FLT1) AND "
                             "rcodeNaem in(:FLT2, :FLT3) AND (rNumRazp>:FLT4)"));
    EXPECT_EQ(r.countSql,
              u("Select count(*) from ViewDogRent Where rId>0 and rIsValid=1 AND (rIsEnd=:FLT1) AND "
                "rcodeNaem in(:FLT2, :FLT3) AND (rNumRazp>:FLT4)"));
    EXPECT_EQ(r.values, QVariantList({0, 5, 0, 2}));
    EXPECT_EQ(r.description,
              u("Видове договори за изготвяне на справка със статус: Само действащи договори   "
                "За: Търговски обекти, Без код , Подписани обратни разписки повече от: 2"));
    EXPECT_EQ(r.debtKind, 0);
    EXPECT_EQ(r.debtText, QString());

    // All contracts: no status condition; the kinds' names lose their line breaks.
    c.status = 2;
    c.receipts = false;
    c.ticked = {{u("6"), u("Гаражи\r\nи паркоместа")}};
    r = finrep::BuildConditions(c, {});
    EXPECT_EQ(r.selectSql, u("Select * from ViewDogRent Where rId>0 and rIsValid=1 AND rcodeNaem in(:FLT1)"));
    EXPECT_EQ(r.values, QVariantList({6}));
    EXPECT_FALSE(r.description.contains(QLatin1Char('\n')));

    // The debt conditions.
    c.debtKind = 1;
    // The bounds are rounded to cents, so 10.004 is read as 10.00.
    c.debtFrom = 10.004;
    c.debtTo = 250.5;
    r = finrep::BuildConditions(c, {});
    EXPECT_DOUBLE_EQ(r.debtFrom, 10.0);
    EXPECT_DOUBLE_EQ(r.debtTo, 250.5);
    EXPECT_EQ(r.debtText, u("Наематели със задължения от 10.00 лв. до 250.50 лв."));
    // A rent multiple replaces the amount bounds: debtFrom becomes 0 and the text names the
    // multiple.
    c.withTimes = true;
    c.times = 3;
    r = finrep::BuildConditions(c, {});
    EXPECT_EQ(r.rentTimes, 3);
    EXPECT_DOUBLE_EQ(r.debtFrom, 0);
    EXPECT_EQ(r.debtText, u("Наематели със задължения надхвърлящи  3 пъти месечната наемна цена."));
    c.debtKind = 2;
    r = finrep::BuildConditions(c, {});
    EXPECT_EQ(r.debtText, u("Наематели без задължения по договори"));
}

TEST(FinReportRules, TheDialogsRefusals) {
    // Returns the RuleError message that BuildConditions throws, or an empty string when the
    // conditions build.
    const auto refusal = [](const finrep::TReportChoice& c, const std::function<bool(int)>& mayUse) {
        try {
            finrep::BuildConditions(c, mayUse);
        } catch (const RuleError& e) {
            return e.message();
        }
        return QString();
    };
    finrep::TReportChoice c;
    EXPECT_EQ(refusal(c, {}), finrep::kNoKindTicked);
    // The rights check stops at 6, the first code refused, so 7 is never asked.
    c.ticked = {{u("5"), u("А")}, {u("6"), u("Б")}, {u("7"), u("В")}};
    QList<int> asked;
    EXPECT_EQ(refusal(c,
                      [&](int code) {
                          asked << code;
                          return code != 6;
                      }),
              finrep::kKindWithoutRights);
    EXPECT_EQ(asked, QList<int>({5, 6}));  // stops at the first kind without rights
    c.debtKind = 1;
    c.debtFrom = 20;
    c.debtTo = 19.99;
    EXPECT_EQ(refusal(c, {}), finrep::kWrongAmounts);
    c.debtTo = 20.004;  // read as 20.00: equal bounds pass
    EXPECT_EQ(refusal(c, {}), QString());
}

// ---------------------------------------------------------------- on a database

TEST(FinReportData, RowsAndAmountsOfTheSelectedContracts) {
    // Conditions are built with no rights callback, and both kinds are ticked.
    ReportDesk d;
    finrep::TRentReportConditions c = finrep::BuildConditions(ReportDesk::allKinds(), {});
    const auto rows = d.rows(c);
    ASSERT_EQ(ReportDesk::ids(rows), QList<int>({1, 2, 3, 4}));
    const struct {
        int id;
        double dept, paid, oldDt, oldKt, oldSd, newDt, newKt, newSd, lsaldo, all, noPaid;
    } expected[] = {
        {1, 120, 0, 600, 480, 120, 10, 0, 10, 10, 130, 120},
        {2, 120, 50, 600, 650, 0, 0, 5, 0, 0, 0, 0},
        {3, 120, 0, 120, 0, 120, 0, 0, 0, 0, 120, 120},
        {4, 100, 0, 300, 0, 300, 0, 0, 0, 0, 300, 100},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        const auto& e = expected[i];
        const auto f = [&](const char* name) { return ReportDesk::field(r, name).toDouble(); };
        EXPECT_DOUBLE_EQ(f("DEPTSUMA"), e.dept) << e.id;
        EXPECT_DOUBLE_EQ(f("PAIDSUMA"), e.paid) << e.id;
        EXPECT_DOUBLE_EQ(f("OLD_DT_SUMA"), e.oldDt) << e.id;
        EXPECT_DOUBLE_EQ(f("OLD_KT_SUMA"), e.oldKt) << e.id;
        EXPECT_DOUBLE_EQ(f("OLD_SD_SUMA"), e.oldSd) << e.id;
        EXPECT_DOUBLE_EQ(f("NEW_DT_SUMA"), e.newDt) << e.id;
        EXPECT_DOUBLE_EQ(f("NEW_KT_SUMA"), e.newKt) << e.id;
        EXPECT_DOUBLE_EQ(f("NEW_SD_SUMA"), e.newSd) << e.id;
        EXPECT_DOUBLE_EQ(f("LSALDO"), e.lsaldo) << e.id;
        EXPECT_DOUBLE_EQ(f("ALLDUTY"), e.all) << e.id;
        EXPECT_DOUBLE_EQ(f("NOPAIDSUMA"), e.noPaid) << e.id;
        EXPECT_EQ(ReportDesk::field(r, "MDATE").toDate(), QDate(2026, 6, 1));
        EXPECT_EQ(ReportDesk::field(r, "ISACCVALID").toInt(), 0);  // no accounts in this desk
    }
    EXPECT_EQ(ReportDesk::field(rows[0], "CUSTNAME").toString(), u("ИВАН ПЕТРОВ"));
    EXPECT_EQ(ReportDesk::field(rows[3], "OBJID").toInt(), 8);

    // The bound conditions and the debt filter over the database.
    const struct {
        const char* what;
        int status, debtKind;
        double from, to;
        bool times;
        int multiple;
        QList<int> ids;
    } cases[] = {
        {"running only", 0, 0, 0, 0, false, 1, {1, 2, 3}},
        {"ended only", 1, 0, 0, 0, false, 1, {4}},
        {"owing 100 to 130", 2, 1, 100, 130, false, 1, {1, 3}},
        {"owing nothing, bounds 0 and 0", 2, 1, 0, 0, false, 1, {2}},
        {"owing three rents", 2, 1, 0, 0, true, 3, {4}},
        {"owing one rent", 2, 1, 0, 0, true, 1, {1, 3, 4}},
        {"without debts", 2, 2, 0, 0, false, 1, {2}},
    };
    for (const auto& k : cases) {
        finrep::TReportChoice choice = ReportDesk::allKinds();
        choice.status = k.status;
        choice.debtKind = k.debtKind;
        choice.debtFrom = k.from;
        choice.debtTo = k.to;
        choice.withTimes = k.times;
        choice.times = k.multiple;
        EXPECT_EQ(ReportDesk::ids(d.rows(finrep::BuildConditions(choice, {}))), k.ids) << k.what;
    }
    // Signed return receipts above a count.
    d.exec("update DOGRENT set NUMRAZP = 3 where ID = 2");
    finrep::TReportChoice choice = ReportDesk::allKinds();
    choice.receipts = true;
    choice.receiptsAbove = 2;
    EXPECT_EQ(ReportDesk::ids(d.rows(finrep::BuildConditions(choice, {}))), QList<int>({2}));
}

TEST(FinReportData, AccountValidityAgreesWithTheContractsCheck) {
    ReportDesk d;
    // 1 with interest and both partidas, 2 without interest, 3 without a partida, 4 without
    // accounts, 5 with a principal partida that has no balance row.
    d.exec(
        "update DOGRENT set CODEANSR = 101, CODE_GR = 701, ISOLIX = 1, CODEANSL = 102, CODE_GL = 702 "
        "where ID = 1");
    d.exec("update DOGRENT set CODEANSR = 101, CODE_GR = 701, ISOLIX = 0 where ID in (2, 3)");
    d.contract(5, "16/2026", 901, 7);
    d.exec("update DOGRENT set CODEANSR = 101, CODE_GR = 701, PARTIDR = 999 where ID = 5");
    const auto rows = d.rows(finrep::BuildConditions(ReportDesk::allKinds(), {}));
    ASSERT_EQ(ReportDesk::ids(rows), QList<int>({1, 2, 3, 4, 5}));
    QList<int> valid;
    for (const auto& r : rows) {
        const int id = ReportDesk::field(r, "DOGRENT_ID").toInt();
        valid << ReportDesk::field(r, "ISACCVALID").toInt();
        EXPECT_EQ(valid.last() == 1, IsDogRentAccValid(id)) << id;
    }
    EXPECT_EQ(valid, QList<int>({1, 1, 0, 0, 0}));
}

TEST(FinReportData, StateReportsCarryEachRowsObject) {
    ReportDesk d;
    d.exec("update MOBJ set ADDR = 'ул. Рила 1' where ID = 7");
    // The template puts the title both before and after the scan. c1 and c2 render the object's
    // description, and ALLDUTY prints with two decimals.
    const QByteArray body =
        "<<Owner>>|<<cTitle>>|<<scan "
        "QryM>>[<<QryM.N_DOG>>:<<c1>>:<<c2>>:<<QryM.ALLDUTY>>]<<endscan>>|<<cTitle>>";
    d.writeTemplate(u("ReportSprEx.rtf"), body);
    d.writeTemplate(u("REPORTSPREXOBJ.RTF"), body);
    finrep::TRentReportConditions c = finrep::BuildConditions(ReportDesk::allKinds(), {});
    rentmail::TRows rows;
    rows.fields = finrep::ReportFields();
    rows.rows = d.rows(c);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    for (const finrep::TStateReport* r : {&finrep::ContractsStateReport(), &finrep::ObjectsStateReport()}) {
        ASSERT_TRUE(finrep::PrintStateReport(tr, *r, rows, u("филтър"), QString(), false));
        const QString doc = Plain(d.read(QDir(d.desk.folder).filePath(r->outputName)));
        // The title stays for the text after the rows too.
        EXPECT_TRUE(doc.contains(u("|") + r->title + u("|["))) << doc.toStdString();
        EXPECT_TRUE(doc.contains(u("]|") + r->title)) << doc.toStdString();
        EXPECT_TRUE(doc.contains(u("[12/2026: ул. Рила 1 Павилион: обект N: 7:130.00]")))
            << doc.toStdString();
        EXPECT_TRUE(doc.contains(u("[15/2026: Гараж: обект N: 8:300.00]"))) << doc.toStdString();
    }
    guard.commit();
    // A missing template: its warning, nothing written.
    QFile::remove(QDir(d.desk.folder).filePath(u("REPORTSPREXOBJ.RTF")));
    QFile::remove(QDir(d.desk.folder).filePath(u("ReportsprExObj.Doc")));
    fb::Transaction tr2(Datam->db, fb::Isolation::ReadCommitted);
    EXPECT_FALSE(
        finrep::PrintStateReport(tr2, finrep::ObjectsStateReport(), rows, QString(), QString(), false));
    EXPECT_EQ(d.ui->lastText(), u("Липсва файл ReportsprExObj.Rtf за изготвяне на справка"));
    EXPECT_FALSE(QFile::exists(QDir(d.desk.folder).filePath(u("ReportsprExObj.Doc"))));
    tr2.abandon();
}

TEST(FinReportData, AddressListIsSortedByNameOncePerContract) {
    ReportDesk d;
    rentmail::TRows rows;
    rows.fields = finrep::ReportFields();
    rows.rows = d.rows(finrep::BuildConditions(ReportDesk::allKinds(), {}));
    // A row of empty values has no tenant, so AddressRows skips it.
    rows.rows.push_back(QVariantList(rows.fields.size()));  // a row without a tenant is passed over
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    QStringList progress;
    // AddressRows gives one person row per contract with a tenant, sorted by name; one person
    // holds two contracts and appears twice. The callback is called once per person row.
    const rentmail::TRows persons =
        finrep::AddressRows(tr, rows, [&](const QString& name) { progress << name; });
    guard.commit();
    QStringList names;
    for (int r = 0; r < persons.count(); ++r) names << persons.value(r, u("RNAME")).toString();
    EXPECT_EQ(names,
              QStringList({u("АЛФА ООД"), u("ИВАН ПЕТРОВ"), u("МАРИЯ ГЕОРГИЕВА"), u("МАРИЯ ГЕОРГИЕВА")}));
    EXPECT_EQ(progress.size(), 4);
    EXPECT_EQ(persons.fields.first(), u("RCUST_ID"));
    EXPECT_EQ(persons.fields.last(), u("RCUSTTYPENAME"));
    EXPECT_EQ(persons.fields.size(), 24);

    // The template lists each person's name and then the filter text passed in.
    d.writeTemplate(u("abv_rent.Rtf"), "<<cOwner>>|<<scan mtF>><<mtF.RNAME>>;<<endscan>>|<<cFilter>>");
    ASSERT_TRUE(finrep::PrintAddressList(persons, u("Ф"), QString(), false));
    const QString doc = Plain(d.read(QDir(d.desk.folder).filePath(u("abv_rent.Doc"))));
    EXPECT_TRUE(doc.contains(u("АЛФА ООД;ИВАН ПЕТРОВ;МАРИЯ ГЕОРГИЕВА;МАРИЯ ГЕОРГИЕВА;|Ф")))
        << doc.toStdString();
}

// ---------------------------------------------------------------- the windows

TEST(FinReportWindow, TheDialogsConditionsDriveTheReport) {
    ReportDesk d;
    InstallRentReportsModules();
    // Kind 6 is open only to the user listed, so ticking all kinds hits the rights refusal.
    d.exec("update VIDNA set HASUSERRIGHTS = 1, ENABLEDUSERS = '999' where CODE = 6");
    {
        TfrmRentReportDlgF dlg;
        EXPECT_EQ(testsupport::CheckWindow(dlg, u("rent_report_conditions")), QStringList());
        EXPECT_EQ(dlg.windowTitle(), u("Условия за генериране на справка "));
        ASSERT_EQ(dlg.lvKinds->topLevelItemCount(), 2);
        EXPECT_FALSE(dlg.edFrom->isEnabled());
        EXPECT_FALSE(dlg.chkTimes->isEnabled());
        // Nothing ticked: the warning, the dialog stays.
        dlg.OkClick();
        EXPECT_EQ(d.ui->lastText(), finrep::kNoKindTicked);
        EXPECT_NE(dlg.result(), int(QDialog::Accepted));
        // "Маркирай всички": the kind without rights stops it.
        dlg.chkAll->setChecked(true);
        EXPECT_EQ(dlg.chkAll->text(), u("Отмаркирай всички"));
        dlg.OkClick();
        EXPECT_EQ(d.ui->lastText(), finrep::kKindWithoutRights);
        // Unticking garages leaves kind 5. With the default status of running contracts only, the
        // bound values are 0 and 5.
        dlg.lvKinds->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        dlg.cbDebt->setCurrentIndex(1);
        EXPECT_TRUE(dlg.edFrom->isEnabled());
        dlg.edFrom->setValue(100);
        dlg.edTo->setValue(50);
        dlg.OkClick();
        EXPECT_EQ(d.ui->lastText(), finrep::kWrongAmounts);
        dlg.edTo->setValue(200);
        // Enter presses "Добре".
        testsupport::typeIntoFields(dlg, {QString()});
        EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
        EXPECT_EQ(dlg.conditions.values, QVariantList({0, 5}));
        EXPECT_EQ(dlg.conditions.debtText, u("Наематели със задължения от 100.00 лв. до 200.00 лв."));

        TfrmRentReportExF w(dlg.conditions);
        w.countTimeoutMs = 60000;
        // Three running contracts of kind 5 are counted, before the debt filter drops contract 2.
        EXPECT_EQ(w.CountContracts(), 3);
        w.Build();
        EXPECT_EQ(testsupport::CheckWindow(w, u("rent_report")), QStringList());
        EXPECT_EQ(w.windowTitle(), u("Справка за финансово състояние на договори"));
        EXPECT_EQ(w.lblFilter->text(), dlg.conditions.description + u(" ") + dlg.conditions.debtText);
        grid::RowModel& m = w.grid->rows();
        // Of the 3 running contracts of kind 5, the 100–200 bound keeps 1 (130) and 3 (120).
        // ALLDUTY totals 250, and the DATE_OK footer counts the 2 rows.
        ASSERT_EQ(m.rowCount(), 2);  // contracts 1 (130) and 3 (120)
        EXPECT_EQ(m.columns().size(), 19u);
        EXPECT_EQ(m.footerText(m.columnOf(u("ALLDUTY"))), u("250.00"));
        EXPECT_EQ(m.footerText(m.columnOf(u("DATE_OK"))), u("2"));
        // Titles sort in memory.
        m.sort(m.columnOf(u("ALLDUTY")), Qt::AscendingOrder);
        EXPECT_EQ(m.value(0, u("DOGRENT_ID")).toInt(), 3);

        // The searches.
        w.askSearch = [](int& criterion, QString& text) {
            criterion = 1;
            text = u("иван");
        };
        d.ui->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });  // no find-next
        w.FindClick();
        EXPECT_EQ(m.value(w.grid->currentRow(), u("DOGRENT_ID")).toInt(), 1);
        w.askSearch = [](int& criterion, QString& text) {
            criterion = 0;
            text = u("99");
        };
        w.FindClick();
        EXPECT_EQ(d.ui->lastText(), u("Не намирам търсения от Вас договор: 99"));
        // Contract 2 is not among the rows, so it is reported as not found. Contract 3 is, and
        // becomes current.
        w.pickContract = [](int& id) { id = 2; };
        w.ExtendedFindClick();
        EXPECT_EQ(d.ui->lastText(), u("Не намирам договор за лицето в регистъра"));
        w.pickContract = [](int& id) { id = 3; };
        w.ExtendedFindClick();
        EXPECT_EQ(m.value(w.grid->currentRow(), u("DOGRENT_ID")).toInt(), 3);

        // The envelope of the current tenant, back on the same row.
        d.ui->dialogHandlers.push_back([](QDialog& dlg) {
            EXPECT_EQ(dlg.windowTitle(), u("Плик за писмо"));
            return int(QDialog::Rejected);
        });
        w.btnEnvelope->click();
        EXPECT_EQ(rentmail::Tpost.Name, u("МАРИЯ ГЕОРГИЕВА"));
        EXPECT_EQ(m.value(w.grid->currentRow(), u("DOGRENT_ID")).toInt(), 3);

        // The table's print: 2 mm margins.
        const auto page = testsupport::PreviewOf(*d.ui, [&] { w.PrintGrid(); });
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->caption, u("Справка-финансово състояние на договори"));
        EXPECT_EQ(page->marginsMm, QMarginsF(2, 2, 2, 2));
        EXPECT_EQ(contractwin::ReportPrintOptions(u("С"), u("x")).secondLine, u("Филтър: x"));

        // The accounting check of every selected contract, not only the rows kept.
        w.CheckAccounts();
        EXPECT_EQ(d.ui->shownDialogs.last(), u("Регистрирани грешки по счетоводни партиди на договори"));
    }
    // These hooks were installed by InstallRentReportsModules and are reset so later tests start
    // without them.
    modules::AskRentReportConditions.reset();
    modules::ShowRentReport.reset();
    modules::ShowTrashDutyLetters.reset();
}

TEST(FinReportWindow, TodayOutsideTheFinancialYearGivesTheWarningAndNoRows) {
    ReportDesk d;
    const QDate first = WorkYearFirstDay, last = WorkYearLastDay;
    // Today is moved out of the financial year, and the year's bounds are restored at the end.
    WorkYearFirstDay = sys::today().addDays(1);
    WorkYearLastDay = sys::today().addDays(30);
    {
        TfrmRentReportExF w(finrep::BuildConditions(ReportDesk::allKinds(), {}));
        w.Build();
        EXPECT_EQ(w.grid->rows().rowCount(), 0);
        EXPECT_TRUE(d.ui->lastText().startsWith(u("Работите с финансова ")));
        EXPECT_TRUE(d.ui->lastText().contains(u("Датите могат да бъдат само в диапазона от ")));
        // The prints then make documents without rows; the grid's print has nothing.
        w.PrintGrid();
        EXPECT_EQ(d.ui->lastText(), u("Няма записи за печат"));
    }
    WorkYearFirstDay = first;
    WorkYearLastDay = last;
}

// ---------------------------------------------------------------- the garbage-fee letters

TEST(TrashLetters, RefusedWithoutOneKindOrWithoutObligations) {
    TrashDesk d;
    // The refusals come in this order: no garbage kind, then no obligation rows, then more than
    // one kind.
    EXPECT_EQ(d.refusal(), trashletters::kNoKind);
    d.kind(40, 5);
    EXPECT_EQ(d.refusal(), trashletters::kNoRows);
    d.obligation(1, 1, 901, 40, 0);  // a yearly sum of 0 gives no letter
    EXPECT_EQ(d.refusal(), trashletters::kNoRows);
    d.kind(41, 0);
    EXPECT_EQ(d.refusal(), trashletters::SeveralKindsText(2));
    EXPECT_TRUE(d.refusal().startsWith(u("Намирам 2 вида такса битови отпадъци!")));
}

TEST(TrashLetters, TheTableAndTheLetters) {
    TrashDesk d;
    // Only kind 40 is a garbage kind, so obligation 3 under 41 makes no letter. For 100 with 5%
    // off, m1 is 95 and m2..m5 are 100/4=25. For 33.33, m1 prints 31.66 and m2 prints 8.33.
    d.kind(40, 5);
    d.obligation(1, 1, 901, 40, 100);
    d.obligation(2, 2, 902, 40, 33.33);
    d.obligation(3, 3, 903, 41, 50);  // another kind
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    const rentmail::TRows t = trashletters::BuildTrashLetters(tr);
    ASSERT_EQ(t.count(), 2);
    EXPECT_EQ(t.value(0, u("m1")).toDouble(), 95.0);
    for (const char* q : {"m2", "m3", "m4", "m5"}) EXPECT_EQ(t.value(0, u(q)).toDouble(), 25.0) << q;
    EXPECT_EQ(t.value(0, u("Family")).toString(), u("Иванов"));
    EXPECT_EQ(t.value(0, u("Cust_nasme")).toString(), u("гр. София"));
    EXPECT_EQ(t.value(0, u("Obj_id")).toInt(), 7);
    EXPECT_EQ(t.value(0, u("discount")).toDouble(), 5.0);
    // Stored unrounded; the template formats them.
    EXPECT_DOUBLE_EQ(t.value(1, u("m2")).toDouble(), 33.33 / 4);
    EXPECT_EQ(t.value(1, u("Family")).toString(), u("Петров"));

    d.writeTemplate(u("DutyTrash.RTF"),
                    "<<scan mtTrash>>[<<mtTrash.Cust_name>>|<<mtTrash.m1:##0.00>>|<<mtTrash.m2:##0.00>>|"
                    "<<QryDog.N_DOG>>|<<QryObj.RNAME>>|<<QryCust.REGN>>]<<endscan>>");
    // The scan also reaches the contract, object and customer of each row.
    ASSERT_TRUE(trashletters::FillTrashLetters(tr, t, QString(), false));
    guard.commit();
    const QString doc = Plain(d.read(QDir(d.desk.folder).filePath(u("dutytrash.Doc"))));
    EXPECT_TRUE(doc.contains(u("[ИВАН ПЕТРОВ|95.00|25.00|12/2026|Павилион|8001010008]")))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains(u("[АЛФА ООД|31.66|8.33|13/2026|Гараж|8002020008]"))) << doc.toStdString();
}

TEST(TrashLetters, TheCommandConfirmsAndReportsAMissingTemplateLast) {
    TrashDesk d;
    InstallRentReportsModules();
    // Not confirmed: nothing more.
    d.ui->answers.push_back(ui::Answer::No);
    modules::ShowTrashDutyLetters();
    ASSERT_EQ(d.ui->messages.size(), 1);
    EXPECT_TRUE(d.ui->messages[0].text.endsWith(
        u("Потвърдете печата на уведомителни писма за дължими такси за битови отпадъци?")));
    // No kind: its warning.
    modules::ShowTrashDutyLetters();
    EXPECT_EQ(d.ui->lastText(), trashletters::kNoKind);
    // The table is built before the template is looked for.
    d.kind(40, 0);
    d.obligation(1, 1, 901, 40, 120);
    modules::ShowTrashDutyLetters();
    EXPECT_EQ(d.ui->lastText(), trashletters::kTemplateMissing);
    // The template name is lower case here, and the output opens as dutytrash.Doc.
    d.writeTemplate(u("dutytrash.rtf"), "<<scan mtTrash>><<mtTrash.Cust_name>><<endscan>>");
    modules::ShowTrashDutyLetters();
    EXPECT_EQ(d.ui->openedDocuments.size(), 1);
    EXPECT_TRUE(d.ui->openedDocuments.value(0).endsWith(u("dutytrash.Doc")));
    modules::ShowTrashDutyLetters.reset();
    modules::AskRentReportConditions.reset();
    modules::ShowRentReport.reset();
    modules::ShowRentFinPlanInfo.reset();
}

TEST(FinReportTemplates, TheShippedTemplatesFill) {
    ReportDesk d;
    d.kind(40, 5);
    d.obligation(1, 1, 901, 40, 100);
    // The templates under the source tree are copied into the desk folder, so each report fills a
    // real template.
    for (const char* name : {"ReportSprEx.rtf", "ReportSprExObj.rtf", "abv_rent.Rtf", "dutytrash.rtf"})
        ASSERT_TRUE(
            QFile::copy(u(ZV_SOURCE_DIR "/templates/") + u(name), QDir(d.desk.folder).filePath(u(name))))
            << name;
    rentmail::TRows rows;
    rows.fields = finrep::ReportFields();
    rows.rows = d.rows(finrep::BuildConditions(ReportDesk::allKinds(), {}));
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    for (const finrep::TStateReport* r : {&finrep::ContractsStateReport(), &finrep::ObjectsStateReport()}) {
        ASSERT_TRUE(finrep::PrintStateReport(tr, *r, rows, u("филтър"), QString(), false));
        EXPECT_TRUE(Plain(d.read(QDir(d.desk.folder).filePath(r->outputName))).contains(u("ИВАН ПЕТРОВ")));
    }
    ASSERT_TRUE(finrep::PrintAddressList(finrep::AddressRows(tr, rows), u("филтър"), QString(), false));
    EXPECT_TRUE(Plain(d.read(QDir(d.desk.folder).filePath(u("abv_rent.Doc")))).contains(u("АЛФА ООД")));
    ASSERT_TRUE(trashletters::FillTrashLetters(tr, trashletters::BuildTrashLetters(tr), QString(), false));
    const QString letters = Plain(d.read(QDir(d.desk.folder).filePath(u("dutytrash.Doc"))));
    EXPECT_TRUE(letters.contains(u("95.00"))) << letters.toStdString();
    EXPECT_TRUE(letters.contains(u("25.00")));
    guard.commit();
}
