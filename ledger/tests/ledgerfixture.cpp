/*
 * Writes ledger rows straight into their tables through the desk fixture's exec and scalar calls,
 * and builds the article sides that postings are made from. Where the database assigns a key, the
 * helpers read it back by the values just written. Chart::create writes the five accounts with
 * fixed codes, plus a partida row in both PART and PARTY for the receivable. LedgerDeskTest opens
 * a fresh desk for each test, points datam at it, and grants the employee rights to modify and
 * delete.
 */
#include "ledger/tests/ledgerfixture.h"

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"

namespace ledgertest {

int AddKind(testsupport::DeskFixture& desk, const QString& num, const QString& name) {
    desk.exec(QStringLiteral("insert into KINDPART (NUM, NAME) values (:n, :m)"),
              {{QStringLiteral("n"), num}, {QStringLiteral("m"), name}});
    // The id comes from the database, so it is read back by the NUM just inserted; this relies on
    // NUM naming one kind.
    return desk.scalar(QStringLiteral("select ID from KINDPART where NUM = :n"), {{QStringLiteral("n"), num}})
        .toInt();
}

int AddAccount(testsupport::DeskFixture& desk, const NewAccount& a) {
    // ANS is SINS followed by SUBANS, e.g. "411" and "1" give "4111". ACCSTATE is 1 only when a
    // partida kind is given. NSALDO is credit minus debit, e.g. debit 100 and credit 30 give -70.
    // An empty name becomes "Сметка 4111", and an empty ansInternal is written as null.
    desk.exec(
        QStringLiteral("insert into ANS (ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID, ISAUTOGEN, "
                       "ANSINTERNAL, NDEBIT, NKREDIT, NSALDO) values ('00', :s, :u, :a, :n, :h, :st, :p, :g, "
                       ":i, :d, :k, :sd)"),
        {{QStringLiteral("s"), a.sins},
         {QStringLiteral("u"), a.subAns},
         {QStringLiteral("a"), a.sins + a.subAns},
         {QStringLiteral("n"), a.name.isEmpty() ? QStringLiteral("Сметка ") + a.sins + a.subAns : a.name},
         {QStringLiteral("h"), a.har},
         {QStringLiteral("st"), a.partId > 0 ? 1 : 0},
         {QStringLiteral("p"), a.partId},
         {QStringLiteral("g"), a.isAutoGen},
         {QStringLiteral("i"), a.ansInternal.isEmpty() ? fb::Value() : fb::Value(a.ansInternal)},
         {QStringLiteral("d"), a.nDebit},
         {QStringLiteral("k"), a.nKredit},
         {QStringLiteral("sd"), a.nKredit - a.nDebit}});
    // The code is found by SINS and SUBANS, so two accounts with the same pair would make the
    // result ambiguous.
    return AccountCode(desk, a.sins, a.subAns);
}

int AccountCode(testsupport::DeskFixture& desk, const QString& sins, const QString& subAns) {
    return desk
        .scalar(QStringLiteral("select CODE from ANS where SINS = :s and SUBANS = :u"),
                {{QStringLiteral("s"), sins}, {QStringLiteral("u"), subAns}})
        .toInt();
}

void LedgerDeskTest::SetUp() {
    desk = std::make_unique<testsupport::DeskFixture>();
    datam = &desk->datam();
    // If the connection fails, the recorder's last message is reported as the reason.
    ASSERT_TRUE(datam->db.isConnected()) << rec->lastText().toStdString();
    // Messages recorded while the desk opened are cleared, so a test sees only its own.
    rec->messages.clear();
    EmplRights = TEmplRights{};
    EmplRights.CanModify = 1;
    EmplRights.CanDelete = 1;
}

void LedgerDeskTest::TearDown() {
    // EmplRights is reset before the desk is dropped, so the rights granted in SetUp do not carry
    // into the next test.
    EmplRights = TEmplRights{};
    desk.reset();
}

int LedgerDeskTest::count(const QString& sql) {
    return desk->scalar(sql).toInt();
}

ledger::ArticleSide Account::side(int partyId) const {
    ledger::ArticleSide s;
    s.sins = sins;
    s.subAns = subAns;
    s.ans = sins + subAns;
    s.codeAns = code;
    s.har = har;
    s.kindPart = kindPart;
    s.partyId = partyId;
    // Only an analytic side carries the partida description, and it matches the PART row that
    // Chart::create writes. The receivable (kind 1) gets it; cash (kind -1) gets none.
    if (kindPart >= 1)
        s.part = QStringLiteral("00;01;000005;01");
    return s;
}

void Chart::create(testsupport::DeskFixture& desk) const {
    // The desk overload only adapts exec, so both overloads write the same rows.
    create([&desk](const QString& sql, testsupport::Params p) { desk.exec(sql, p); });
}

void Chart::create(const std::function<void(const QString&, testsupport::Params)>& exec) const {
    // Runner lets the statements below read as calls on a desk, with empty parameters by default.
    struct Runner {
        const std::function<void(const QString&, testsupport::Params)>& run;
        void exec(const QString& sql, testsupport::Params p = {}) const { run(sql, p); }
    } desk{exec};
    // Codes are written explicitly so they equal each Account::code. ACCSTATE 1 and a real PARTID
    // go only to the receivable; the other accounts get PARTID -1.
    for (const Account* a : {&cash, &bank, &revenue, &vat, &receivable}) {
        desk.exec(
            QStringLiteral("insert into ANS (CODE, ONR, SINS, SUBANS, ANS, NAME, HAR, ACCSTATE, PARTID) "
                           "values (:code, '00', :sins, :sub, :ans, :name, :har, :state, :kind)"),
            {{QStringLiteral("code"), a->code},
             {QStringLiteral("sins"), a->sins},
             {QStringLiteral("sub"), a->subAns},
             {QStringLiteral("ans"), a->sins + a->subAns},
             {QStringLiteral("name"), QStringLiteral("Сметка ") + a->sins},
             {QStringLiteral("har"), a->har},
             {QStringLiteral("state"), a->kindPart >= 1 ? 1 : 0},
             {QStringLiteral("kind"), a->kindPart}});
    }
    // PART and PARTY get the same partida id and receivable code, so both tables describe one
    // partida.
    desk.exec(
        QStringLiteral("insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                       "values (:id, :code, '00', '01', 1, '000005', 1, '01', 'Наем', 5)"),
        {{QStringLiteral("id"), partyId}, {QStringLiteral("code"), receivable.code}});
    desk.exec(QStringLiteral(
                  "insert into PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID) "
                  "values (:id, :code, '00', '01', 1, '000005', 1, '01', 'Наем', 5)"),
              {{QStringLiteral("id"), partyId}, {QStringLiteral("code"), receivable.code}});
}

ledger::Article MakeArticle(const ledger::ArticleSide& dt, const ledger::ArticleSide& kt, double value,
                            const QString& osn) {
    ledger::Article a;
    a.dt = dt;
    a.kt = kt;
    a.value = value;
    a.osn = osn;
    return a;
}

}  // namespace ledgertest
