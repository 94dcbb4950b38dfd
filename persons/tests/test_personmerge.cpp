/*
 * Covers the merging of duplicate persons into one kept person: TPersonMerge::MergePersons on rows
 * built directly in the database, the correction window TfrmFixCustF that lists candidates found
 * by BULSTAT and merges the others into the one marked as kept, and the payer-documents window
 * TfrmCustOperationF. MergeTest writes partidas into both Part and Party, rent contracts into
 * DogRent, and reads back every table that names a person through referencesTo, so a single string
 * shows what still points at a CUST_ID. The windows take their candidate rows from the global
 * mtCust, and every message and dialog answer passes through the fixture's rec recorder.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "persons/frmfixcustf.h"
#include "persons/personmerge.h"
#include "persons/tests/personsfixture.h"
#include "platform/grid/gridview.h"

using namespace personstest;

namespace {

// Longer than 50 characters, so documents with shorter name columns get a cut copy: the first test
// expects the first 50 characters in Invoices, the first 40 in Norders and the whole name in
// InvPro.
const QString kLongName =
    QStringLiteral("ОБЩИНСКО ПРЕДПРИЯТИЕ ЗА ТЕХНИЧЕСКО ОБСЛУЖВАНЕ И ПОДДРЪЖКА НА ГРАДСКАТА СРЕДА");

class MergeTest : public PersonsTest {
  protected:
    // A partida with its balance row.
    void addPartida(int id, int custId, int codeAns, const QString& par, int kind, int rid) {
        // Written and committed on a separate connection, as addPerson does, so the merge sees
        // committed rows.
        fb::Database db;
        db.open(testsupport::connectParams(dbPath));
        fb::Transaction tr(db);
        tr.start();
        addPartidaIn(tr, id, custId, codeAns, par, kind, rid);
        tr.commit();
    }
    // The same partida goes into Part (key column ID) and Party (key column PART_ID) with
    // identical values, so partida() can join the two copies. CUSTNUM is the person id padded to
    // six digits and NUM is the RID padded to two: person 7 with RID 3 gives CUSTNUM 000007 and
    // NUM 03.
    static void addPartidaIn(fb::Transaction& tr, int id, int custId, int codeAns, const QString& par,
                             int kind, int rid) {
        const QString custNum = QString::number(custId).rightJustified(6, u'0');
        const QString num = QString::number(rid).rightJustified(2, u'0');
        // Both tables take the same columns except the key, whose name is chosen by comparing the
        // table name with Part.
        for (const char* table : {"Part", "Party"}) {
            fb::Query q(tr, QStringLiteral(
                                "insert into %1 (%2, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, CUST_ID) "
                                "values (:id, :a, '00', :p, :k, :cn, :rid, :num, :c)")
                                .arg(QString::fromLatin1(table),
                                     QString::fromLatin1(QByteArray(table) == "Part" ? "ID" : "PART_ID")));
            q.bind(QStringLiteral("id"), id)
                .bind(QStringLiteral("a"), codeAns)
                .bind(QStringLiteral("p"), par)
                .bind(QStringLiteral("k"), kind)
                .bind(QStringLiteral("cn"), custNum)
                .bind(QStringLiteral("rid"), rid)
                .bind(QStringLiteral("num"), num)
                .bind(QStringLiteral("c"), custId);
            q.exec();
        }
    }
    // A contract names two partidas, PARTIDR and PARTIDL. The merge test expects the moved
    // partidas to be renumbered in the order of their contracts.
    void addContract(int id, int custId, int partidR, int partidL) {
        exec(QStringLiteral(
                 "insert into DogRent (ID, N_DOG, CUST_ID, PARTIDR, PARTIDL) values (:id, :n, :c, :r, :l)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("n"), QStringLiteral("Д-%1").arg(id)},
              {QStringLiteral("c"), custId},
              {QStringLiteral("r"), partidR},
              {QStringLiteral("l"), partidL}});
    }
    // Everything that names a person, in one line: "table:count ...".
    QString referencesTo(int custId) {
        // Customers is on the list, so a person that is still in the register shows Customers:1.
        // Tables with a count of zero are left out. SUPPID and KLI_ID are appended even at zero,
        // which is why expected strings end in SUPPID:0 KLI_ID:0.
        static const char* const tables[] = {"DogRent", "Part", "Party",   "Invoices", "InvPro",   "LicReg",
                                             "Taxes",   "Oreg", "Norders", "Mobjh",    "Customers"};
        QStringList out;
        for (const char* t : tables) {
            const int n = count(
                QStringLiteral("select count(*) from %1 where CUST_ID = :c").arg(QString::fromLatin1(t)),
                {{QStringLiteral("c"), custId}});
            if (n)
                out << QStringLiteral("%1:%2").arg(QString::fromLatin1(t)).arg(n);
        }
        out << QStringLiteral("SUPPID:%1")
                   .arg(count(QStringLiteral("select count(*) from Invoices where SUPPID = :c"),
                              {{QStringLiteral("c"), custId}}));
        out << QStringLiteral("KLI_ID:%1")
                   .arg(count(QStringLiteral("select count(*) from Norders where KLI_ID = :c"),
                              {{QStringLiteral("c"), custId}}));
        return out.join(u' ');
    }
    // Gives CUST_ID, CUSTNUM, RID and NUM of the Part row and then of its Party row, so one
    // comparison checks that both copies were renumbered alike.
    QString partida(int id) {
        return desk
            ->scalar(QStringLiteral(
                         "select P.CUST_ID || ' ' || P.CUSTNUM || ' ' || P.RID || ' ' || P.NUM || ' ' || "
                         "Y.CUST_ID || ' ' || Y.CUSTNUM || ' ' || Y.RID || ' ' || Y.NUM "
                         "from Part P join Party Y on Y.PART_ID = P.ID where P.ID = :id"),
                     {{QStringLiteral("id"), id}})
            .toString();
    }

    // Built from the id with the tax number, BULSTAT and long name that the tests insert for the
    // kept person, so the documents can be compared against these values.
    TKeptPerson keptOf(int id) { return TKeptPerson{id, QStringLiteral("115"), kBul1, kLongName}; }
};

// The removed person has two contracts whose partidas fall into groups 10 and 20, plus a group-30
// partida that only Taxes names. The kept person already has RID 1 in group 10.
TEST_F(MergeTest, EverythingOfTheRemovedPersonMovesAndNothingPointsAtItAfterwards) {
    const int kept = addPerson(kLongName, QStringLiteral("115"), kBul1, kCustFirm, 1);
    const int removed = addPerson(QStringLiteral("ТЕХНО"), QString(), kBul1, kCustFirm, 1);
    addRepresentative(kept, QStringLiteral("ОСТАВА"), kEgn1);
    addRepresentative(removed, QStringLiteral("ОТПАДА"), kEgn2);
    addPartida(201, kept, 10, QStringLiteral("11"), 3, 1);  // the kept person's first rent partida
    addPartida(101, removed, 10, QStringLiteral("11"), 3, 1);
    addPartida(102, removed, 20, QStringLiteral("12"), 4, 1);
    addPartida(103, removed, 10, QStringLiteral("11"), 3, 2);
    addPartida(104, removed, 20, QStringLiteral("12"), 4, 2);
    addPartida(105, removed, 30, QStringLiteral("13"), 5, 1);  // an obligation's: no contract names it
    addContract(1, removed, 101, 102);
    addContract(2, removed, 103, 104);
    const testsupport::Params r{{QStringLiteral("r"), removed}};
    exec(QStringLiteral("insert into Invoices (ID, SUPPID, CUST_ID, SUPPNAME) values (1, :r, :r, 'ТЕХНО')"),
         r);
    exec(QStringLiteral("insert into InvPro (ID, CUST_ID, CUSTNAME) values (1, :r, 'ТЕХНО')"), r);
    exec(QStringLiteral("insert into LicReg (ID, CUST_ID) values (1, :r)"), r);
    exec(QStringLiteral("insert into Taxes (ID, CUST_ID, PARTIDR) values (1, :r, 105)"), r);
    exec(QStringLiteral(
             "insert into Norders (ORDER_ID, CUST_ID, KLI_ID, CUSTNAME) values (1, :r, :r, 'ТЕХНО')"),
         r);
    exec(QStringLiteral("insert into Mobjh (ID, MOBJ_ID, CUST_ID) values (1, 1, :r)"), r);

    // The merge runs on the desk's write transaction; a successful merge is expected to show no
    // message and to leave that transaction closed.
    TPersonMerge merge(datam->trWrite);
    // One person is asked to be removed and the merge reports 1.
    EXPECT_EQ(merge.MergePersons(keptOf(kept), {removed}), 1);
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_FALSE(datam->trWrite.isActive());

    // Only the two lines that are printed even at zero remain, so no table, Customers included,
    // still names the removed id.
    EXPECT_EQ(referencesTo(removed), QStringLiteral("SUPPID:0 KLI_ID:0"));
    const QString k = QString::number(kept);
    const QString kNum = k.rightJustified(6, u'0');
    // The kept person's own partida keeps RID 1 and NUM 01.
    EXPECT_EQ(partida(201), QStringLiteral("%1 %2 1 01 %1 %2 1 01").arg(k, kNum));
    // The kept person's partidas of each group get the next numbers, contract by contract.
    EXPECT_EQ(partida(101), QStringLiteral("%1 %2 2 02 %1 %2 2 02").arg(k, kNum));
    EXPECT_EQ(partida(103), QStringLiteral("%1 %2 3 03 %1 %2 3 03").arg(k, kNum));
    // The kept person had no partida in group 20, so 102 starts at RID 1 and 104 follows at 2; the
    // lone group-30 partida 105 also takes 1.
    EXPECT_EQ(partida(102), QStringLiteral("%1 %2 1 01 %1 %2 1 01").arg(k, kNum));
    EXPECT_EQ(partida(104), QStringLiteral("%1 %2 2 02 %1 %2 2 02").arg(k, kNum));
    EXPECT_EQ(partida(105), QStringLiteral("%1 %2 1 01 %1 %2 1 01").arg(k, kNum));
    // Both contracts of the removed person now belong to the kept person.
    EXPECT_EQ(count(QStringLiteral("select count(*) from DogRent where CUST_ID = :k"),
                    {{QStringLiteral("k"), kept}}),
              2);

    // The documents carry the kept person's identifiers and its name cut to their columns.
    EXPECT_EQ(
        desk->scalar(QStringLiteral(
                         "select SUPPID || '|' || trim(DNOM) || '|' || trim(BULSTAT) || '|' || SUPPNAME "
                         "from Invoices"))
            .toString(),
        k + QStringLiteral("|115|") + kBul1 + QStringLiteral("|") + kLongName.left(50));
    // InvPro's name column takes the whole name, unlike Invoices and Norders above.
    EXPECT_EQ(desk->scalar(QStringLiteral("select CUSTNAME from InvPro")).toString(), kLongName);
    EXPECT_EQ(desk->scalar(QStringLiteral("select KLI_ID || '|' || CUSTNAME from Norders")).toString(),
              k + QStringLiteral("|") + kLongName.left(40));
    // The kept person's representatives stay, the removed person's are gone.
    EXPECT_EQ(desk->scalar(QStringLiteral("select list(NAME) from Oreg")).toString(),
              QStringLiteral("ОСТАВА"));
}

// The kept person already uses RIDs 1 to 99 in group 10, so the second person's group-10 partida
// would need RID 100, which NUM's two digits cannot hold. The merge shows kPartidaLimitText once,
// still merges the first person, leaves the second person exactly as it was and reports 1.
TEST_F(MergeTest, APersonThatWouldNeedAHundredthPartidaStaysAsItWas) {
    const int kept = addPerson(kLongName, QStringLiteral("115"), kBul1, kCustFirm, 1);
    const int first = addPerson(QStringLiteral("ТЕХНО 1"), QString(), kBul1, kCustFirm, 1);
    const int second = addPerson(QStringLiteral("ТЕХНО 2"), QString(), kBul1, kCustFirm, 1);
    {
        fb::Database db;
        db.open(testsupport::connectParams(dbPath));
        fb::Transaction tr(db);
        tr.start();
        // All 99 partidas go in through one transaction instead of one connection each.
        for (int rid = 1; rid <= 99; ++rid)
            addPartidaIn(tr, 1000 + rid, kept, 10, QStringLiteral("11"), 3, rid);
        tr.commit();
    }
    addPartida(101, second, 20, QStringLiteral("12"), 4, 1);  // another group: would move
    addPartida(102, second, 10, QStringLiteral("11"), 3, 1);  // would be the 100th
    addContract(1, second, 101, 102);
    exec(QStringLiteral("insert into Norders (ORDER_ID, CUST_ID) values (1, :r)"),
         {{QStringLiteral("r"), first}});
    exec(QStringLiteral("insert into Norders (ORDER_ID, CUST_ID) values (2, :r)"),
         {{QStringLiteral("r"), second}});

    TPersonMerge merge(datam->trWrite);
    // Two persons are given but only one is removed, so the result is 1.
    EXPECT_EQ(merge.MergePersons(keptOf(kept), {first, second}), 1);
    EXPECT_EQ(rec->texts(), QStringList{kPartidaLimitText});
    EXPECT_FALSE(datam->trWrite.isActive());
    EXPECT_EQ(referencesTo(first), QStringLiteral("SUPPID:0 KLI_ID:0"));
    // Nothing of the second person moved, not even the partida that would have fitted.
    EXPECT_EQ(referencesTo(second),
              QStringLiteral("DogRent:1 Part:2 Party:2 Norders:1 Customers:1 SUPPID:0 KLI_ID:0"));
    const QString s = QString::number(second);
    // The second person's partida keeps its own CUST_ID, CUSTNUM and RID 1.
    EXPECT_EQ(partida(101), QStringLiteral("%1 %2 1 01 %1 %2 1 01").arg(s, s.rightJustified(6, u'0')));
}

// Naming the kept person among those to remove deletes nothing and reports 0; the single row
// stays.
TEST_F(MergeTest, MergingAPersonIntoItselfDeletesNothing) {
    const int kept = addPerson(kLongName, QStringLiteral("115"), kBul1, kCustFirm, 1);
    TPersonMerge merge(datam->trWrite);
    EXPECT_EQ(merge.MergePersons(keptOf(kept), {kept}), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Customers")), 1);
}

// The window works on mtCust, which is filled from a BULSTAT search that finds all three persons.
// Marking b moves it from the upper grid to the lower one. MergeClick then asks to confirm the
// removal of the other two, and c's order moves over to b.
TEST_F(MergeTest, CorrectionWindowKeepsTheMarkedPersonAndRemovesTheOthers) {
    const int a = addPerson(QStringLiteral("ТЕХНО"), QStringLiteral("115"), kBul1, kCustFirm, 1);
    const int b = addPerson(QStringLiteral("ТЕХНО ЕООД"), QString(), kBul1, kCustFirm, 1);
    const int c = addPerson(QStringLiteral("ТЕХНО ООД"), QString(), kBul1, kCustFirm, 2);
    exec(QStringLiteral("insert into Norders (ORDER_ID, CUST_ID) values (1, :r)"),
         {{QStringLiteral("r"), c}});
    grid::RowModel found;
    // Criteria are positional, and the second one is the BULSTAT.
    TPersonRules::Search(datam->trRead, TPersonSearch{{}, kBul1, {}, {}, {}}, found);
    mtCust.fields = found.fields();
    mtCust.rows = found.rows();

    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& f = static_cast<TfrmFixCustF&>(d);
        EXPECT_EQ(f.gridUpper->rows().rowCount(), 3);
        f.MergeClick();  // nothing marked yet: nothing happens
        EXPECT_TRUE(rec->messages.isEmpty());
        // findKey gives the upper-grid row that holds b's CUST_ID.
        f.MarkKept(f.gridUpper->rows().findKey(b));
        EXPECT_EQ(f.gridUpper->rows().rowCount(), 2);
        EXPECT_EQ(f.gridLower->rows().value(0, QStringLiteral("CUST_ID")).toInt(), b);
        grab(f, QStringLiteral("merge-window"));
        f.MergeClick();
        return d.result();
    });
    ShowMergePersons();
    // The second recorded message is the confirmation that names two persons; after it only b is
    // left and the order that pointed at c points at b.
    ASSERT_EQ(rec->messages.size(), 2);
    EXPECT_TRUE(rec->messages[1].text.endsWith(QStringLiteral("Моля потвърдете изтриването на 2 лица?")));
    EXPECT_EQ(count(QStringLiteral("select count(*) from Customers")), 1);
    // count reads the single remaining CUST_ID here, not a number of rows.
    EXPECT_EQ(count(QStringLiteral("select CUST_ID from Customers")), b);
    EXPECT_EQ(count(QStringLiteral("select CUST_ID from Norders")), b);
    EXPECT_EQ(referencesTo(a), QStringLiteral("SUPPID:0 KLI_ID:0"));
}

// With a single candidate, MarkKept shows a refusal, moves nothing into the lower grid and deletes
// nothing.
TEST_F(MergeTest, OneCandidateIsNotAMerge) {
    const int a = addPerson(QStringLiteral("ТЕХНО"), QStringLiteral("115"), kBul1, kCustFirm, 1);
    grid::RowModel found;
    TPersonRules::Search(datam->trRead, TPersonSearch{{}, kBul1, {}, {}, {}}, found);
    mtCust.fields = found.fields();
    mtCust.rows = found.rows();
    TfrmFixCustF f;
    f.MarkKept(0);
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Когато записът е само един този модул не е предназначен за "
                                         "употребата за която сте влезли тук!")});
    EXPECT_EQ(f.gridLower->rows().rowCount(), 0);
    EXPECT_EQ(count(QStringLiteral("select CUST_ID from Customers")), a);
}

// The window runs the given statement with its parameters. Only person a's order is listed,
// because order 2 has CUST_ID 0. The current row's OSN shows in lbOsn. Checking cbLines gives an
// empty line grid, since no lines were inserted. actSum puts the AMAUNT_TOTAL sum, 12, in footer
// column 4 with two decimals.
TEST_F(MergeTest, PayerDocumentsListTheDocumentsOfTheStatement) {
    const int a = addPerson(QStringLiteral("ТЕХНО"), QStringLiteral("115"), kBul1, kCustFirm, 1);
    exec(QStringLiteral("insert into Norders (ORDER_ID, CUST_ID, AMAUNT_ITEMS, AMAUNT_TOTAL, OSN) values (1, "
                        ":r, 10, 12, 'Такса')"),
         {{QStringLiteral("r"), a}});
    exec(QStringLiteral("insert into Norders (ORDER_ID, CUST_ID, AMAUNT_TOTAL) values (2, 0, 5)"));
    TfrmCustOperationF f(QStringLiteral("Select * from Norders where Cust_Id=:id"),
                         QStringLiteral("Счетоводни операции Вносител: ТЕХНО"), {{QStringLiteral("id"), a}});
    EXPECT_EQ(f.DBGridEh1->rows().rowCount(), 1);
    EXPECT_EQ(f.lbOsn->text(), QStringLiteral("Такса"));
    f.cbLines->setChecked(true);
    EXPECT_EQ(f.DBGridEh2->rows().rowCount(), 0);
    f.actSum->trigger();
    EXPECT_EQ(f.DBGridEh1->rows().footerText(4), QStringLiteral("12.00"));
}

}  // namespace
