// The rows, totals, checks and posting of a payment under a rent contract.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "foundation/base/toolbox.h"
#include "foundation/data/numbering.h"
#include "ledger/postingrun.h"
#include "ledger/postingtoken.h"
#include "platform/sys/clock.h"
#include "rent/payment/tests/rentpaydesk.h"

namespace {

using rentpaytest::RentPayDesk;

// Checks how the rows of a rent contract payment are built, totalled and posted to the ledger.
// Each row starts as a TTempRec made by RentPayDesk::Row and enters a TRentRows with a partida id.
// From the rows come TFeeTotals, and through RentPayDesk::Posting a TRentPosting that
// PostRentPaymentInteractive writes to NORDERS, INVOICES, OPER and the partidas' credit turnover.
// The tests read these tables back through the desk's queries. Most tests take a fresh
// RentPayDesk, while the refusal test shares one desk across its cases. kLong75 is the longest
// text that still fits in a single row.
const QString kLong75 = QString(75, QChar(u'а'));

// ---------------------------------------------------------------- rows and totals

TEST(RentRows, LongTextSplitsAndTheCounterIsNeverReused) {
    // One template row on account 101 with value and VAT base 50 and a fixed part; each case below
    // only replaces its text.
    TTempRec t = RentPayDesk::Row(101, QString(), 50, 50, QStringLiteral("00;11;000003;01"));
    struct Case {
        const char* what;
        QString text;
        std::vector<QString> names;
    } cases[] = {
        {"75 characters make one row", kLong75, {kLong75}},
        {"blanks around do not count",
         QStringLiteral("  ") + kLong75 + QStringLiteral(" "),
         {QStringLiteral("  ") + kLong75 + QStringLiteral(" ")}},
        {"76 characters make a text row and the row with the money",
         kLong75 + QStringLiteral("б"),
         {kLong75, QStringLiteral("б")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.RowText = c.text;
        TRentRows rows;
        // 17 is the partida id, and every row the text splits into carries it.
        rows.AddFromTemp(t, 17);
        ASSERT_EQ(rows.rows().size(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i) {
            const TRentRow& r = rows.rows()[i];
            // Only the last piece of a split text carries the money; the earlier pieces are
            // text-only rows with zero value and zero base.
            const bool last = i + 1 == c.names.size();
            // Ids count from 1 in a fresh TRentRows, so a split text of two pieces gets ids 1 and
            // 2.
            EXPECT_EQ(r.id, int(i) + 1);
            EXPECT_EQ(r.name, c.names[i]);
            EXPECT_EQ(r.partyId, 17);  // both parts credit the row's partida
            EXPECT_EQ(r.codeAns, 101);
            EXPECT_EQ(r.part, QStringLiteral("00;11;000003;01"));
            EXPECT_EQ(r.textOnly, !last);
            EXPECT_EQ(r.value, last ? 50.0 : 0.0);
            EXPECT_EQ(r.ddsBase, last ? 50.0 : 0.0);
        }
    }

    // Ids come from a counter that Remove leaves alone: after ids 1, 2, 3, removing one row still
    // gives the next row id 4. Only Clear resets it, so the next id is 1 again.
    TRentRows rows;
    t.RowText = QStringLiteral("Наем");
    for (int i = 0; i < 3; ++i) rows.AddFromTemp(t, 0);
    rows.Remove(1);
    rows.AddFromTemp(t, 0);
    EXPECT_EQ(rows.rows().back().id, 4);
    EXPECT_EQ(rows.counter(), 4);
    rows.Clear();
    rows.AddFromTemp(t, 0);
    EXPECT_EQ(rows.rows().back().id, 1);
}

// The VAT is rounded once from the summed bases and not row by row. Two bases of 0.03 sum to 0.06,
// and 20% of that is 0.012, which rounds to 0.01; per row, each 0.006 would round to 0.01 and give
// 0.02. The rate is reported only when some base is non-zero, and total is items plus VAT.
TEST(RentRows, TotalsTakeTheVatOnceOnTheSummedBases) {
    const double rate = 20;
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> rows;  // value, base
        double items, base, rateOut, vat, total;
    } cases[] = {
        {"two bases of 0.03 give 0.01", {{0.03, 0.03}, {0.03, 0.03}}, 0.06, 0.06, 20, 0.01, 0.07},
        {"a base of 0.02 gives no VAT but keeps its rate", {{0.02, 0.02}}, 0.02, 0.02, 20, 0, 0.02},
        {"rows without VAT have no rate", {{10, 0}, {5.5, 0}}, 15.5, 0, 0, 0, 15.5},
        {"rent with VAT beside interest", {{100, 100}, {7.25, 0}}, 107.25, 100, 20, 20, 127.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRentRows rows;
        for (const auto& [value, base] : c.rows)
            rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("ред"), value, base), 0);
        const TFeeTotals t = rows.Totals(rate);
        EXPECT_DOUBLE_EQ(t.items, c.items);
        EXPECT_DOUBLE_EQ(t.base, c.base);
        EXPECT_DOUBLE_EQ(t.rate, c.rateOut);
        EXPECT_DOUBLE_EQ(t.vat, c.vat);
        EXPECT_DOUBLE_EQ(t.total, c.total);
    }
}

// The fee row's account and per-mille rate come from the global InstitutionConfig; they are set
// here and set back to 0 at the end.
TEST(RentRows, HouseholdWasteRowsOnTheConfiguredAccount) {
    InstitutionConfig.RCodeAnsTrashAcc = 744;
    InstitutionConfig.RTrashAutoPromil = 10;
    struct Case {
        const char* what;
        double fee;
        bool added;
    } cases[] = {
        {"a fee of a row's value", TrashFeeOfValue(123.45), true},  // 1.2345 -> 1.23
        {"an amount of 0.005 rounds to 0.01", 0.005, true},
        {"an empty row gives no fee", TrashFeeOfValue(0), false},
        {"an amount below 0.01 adds nothing", 0.004, false},
    };
    // AddTrashFee reports whether it added a row. An amount of at least 0.005 rounds to 0.01 or
    // more and is added, while 0.004 rounds to zero and adds nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TRentRows rows;
        EXPECT_EQ(rows.AddTrashFee(c.fee), c.added);
        ASSERT_EQ(rows.rows().size(), c.added ? 1u : 0u);
        if (!c.added)
            continue;
        const TRentRow& r = rows.rows()[0];
        // A fee row is one piece at its own value, on the configured account, with no partida, no
        // part and no VAT base.
        EXPECT_EQ(r.name, QStringLiteral("Платена такса смет"));
        EXPECT_EQ(r.codeAns, 744);
        EXPECT_EQ(r.partyId, 0);
        EXPECT_TRUE(r.part.isEmpty());
        EXPECT_EQ(r.measure, QStringLiteral("Бр."));
        EXPECT_EQ(r.amount, 1.0);
        EXPECT_EQ(r.price, r.value);
        EXPECT_EQ(r.ddsBase, 0.0);
    }
    EXPECT_DOUBLE_EQ(TrashFeeOfValue(123.45), 1.23);
    InstitutionConfig.RCodeAnsTrashAcc = 0;
    InstitutionConfig.RTrashAutoPromil = 0;
}

// ---------------------------------------------------------------- posting

// One row of a set: account, partida (by which of the desk's partidas), text, value, base.
enum class Partida { None, Rent, Lix, Obligation };
struct RowSpec {
    int codeAns;
    Partida partida;
    QString text;
    double value, base;
};

// Turns a RowSpec's choice into one of the desk's partida ids. None gives 0, which the posting
// test treats as a row that credits no partida.
int PartidaId(const RentPayDesk& d, Partida p) {
    switch (p) {
        case Partida::Rent:
            return d.rentPartida;
        case Partida::Lix:
            return d.lixPartida;
        case Partida::Obligation:
            return d.obligationPartida;
        case Partida::None:
            break;
    }
    return 0;
}

TEST(RentPosting, InvoiceOrCashOrderForEachSetOfRows) {
    struct Case {
        const char* what;
        std::vector<RowSpec> rows;
        bool trash;    // a household-waste row of 12.34 last
        int articles;  // rows and the VAT
        double items, vat;
    } cases[] = {
        {"rent with VAT",
         {{101, Partida::Rent, QStringLiteral("Наем за март"), 100, 100}},
         false,
         2,
         100,
         20},
        {"interest", {{102, Partida::Lix, QStringLiteral("Лихва за забава"), 5.5, 0}}, false, 1, 5.5, 0},
        {"an obligation",
         {{rentpaytest::kObligation, Partida::Obligation, QStringLiteral("Режийни"), 30, 0}},
         false,
         1,
         30,
         0},
        {"household waste without partida", {}, true, 1, 12.34, 0},
        {"a split row",
         {{101, Partida::Rent, kLong75 + QStringLiteral("до края на март"), 50, 0}},
         false,
         2,
         50,
         0},
        {"VAT from the summed bases",
         {{101, Partida::Rent, QStringLiteral("Наем 1"), 0.03, 0.03},
          {101, Partida::Rent, QStringLiteral("Наем 2"), 0.03, 0.03}},
         true,
         4,
         12.40,
         0.01},
    };
    for (const Case& c : cases) {
        // The invoice first, then a cash order of the same rows on the same desk.
        RentPayDesk d;
        // Both documents are posted on the same desk, so NORDERS holds one row after the invoice
        // and two after the cash order.
        int documents = 0;
        for (const int kindDoc : {kDocInvoiceAndPko, kDocPkoOnly}) {
            SCOPED_TRACE(std::string(c.what) + (kindDoc == kDocInvoiceAndPko ? ", invoice" : ", cash order"));
            TRentRows rows;
            for (const RowSpec& r : c.rows)
                rows.AddFromTemp(RentPayDesk::Row(r.codeAns, r.text, r.value, r.base, r.text.left(10)),
                                 PartidaId(d, r.partida));
            if (c.trash)
                rows.AddTrashFee(12.34);
            // A snapshot of INVPRO taken before posting; the same query afterwards must give the
            // same text.
            const QString invPro =
                d.scalar("select ISPAID || '/' || ISVALID || '/' || AMAUNT_ITEMS from INVPRO").toString();
            // Each partida's credit turnover is read before posting. The OPER loop then adds every
            // row's value, and the sum must match the stored turnover afterwards. The zero-value
            // text part of a split row adds nothing.
            std::map<int, double> credited;  // partida id -> its credit turnover, then what the rows add
            for (const TRentRow& r : rows.rows())
                if (r.partyId > 0)
                    credited[r.partyId] =
                        d.scalar(
                             QStringLiteral("select NKREDIT from PARTY where PART_ID = %1").arg(r.partyId))
                            .toDouble();
            TRentPosting posting = d.Posting(rows, kindDoc);
            const auto posted = PostRentPaymentInteractive(posting);
            ASSERT_TRUE(posted) << d.rec->lastText().toStdString();
            const bool invoice = kindDoc == kDocInvoiceAndPko;
            // TYPE_O is 5 for an invoice and 1 for a cash order alone, and each OPER article's
            // KINDOPER carries the same value.
            const int typeO = invoice ? 5 : 1;
            const QString id = QString::number(posted->orderId);
            auto col = [&](const char* table, const char* column) {
                return d.scalar(QStringLiteral("select %1 from %2 where ORDER_ID = %3")
                                    .arg(QLatin1String(column), QLatin1String(table), id));
            };
            EXPECT_EQ(d.count("select count(*) from NORDERS"), ++documents);
            EXPECT_EQ(col("NORDERS", "TYPE_O").toInt(), typeO);
            EXPECT_EQ(col("NORDERS", "REGTYPE").toInt(), 1);
            EXPECT_EQ(col("NORDERS", "REGID").toInt(), d.contract);
            EXPECT_EQ(col("NORDERS", "ARTICLEID").toInt(), 1);
            EXPECT_EQ(col("NORDERS", "VIDDOCID").toInt(), 20);
            EXPECT_EQ(col("NORDERS", "KINDPAIMENT").toInt(), 0);
            EXPECT_EQ(col("NORDERS", "NM").toInt(), sys::today().month());
            EXPECT_EQ(col("NORDERS", "REF").toString().left(1),
                      invoice ? QStringLiteral("F") : QStringLiteral("P"));
            EXPECT_EQ(col("NORDERS", "CUSTNAME").toString(), QStringLiteral("ИВАН ПЕТРОВ"));
            EXPECT_DOUBLE_EQ(col("NORDERS", "AMAUNT_ITEMS").toDouble(), c.items);
            EXPECT_DOUBLE_EQ(col("NORDERS", "AMAUNT_DDS").toDouble(), c.vat);
            EXPECT_DOUBLE_EQ(col("NORDERS", "AMAUNT_TOTAL").toDouble(), Round2(c.items + c.vat));
            // INVOICE_NUM holds the posting's number for both kinds, but PKO_NUM is filled only
            // for a cash order alone. On this desk an invoice number has 10 digits and a cash
            // order's number has one character.
            EXPECT_EQ(col("NORDERS", "INVOICE_NUM").toString().trimmed(), posting.number());
            EXPECT_EQ(col("NORDERS", "PKO_NUM").toString(), invoice ? QString() : posting.number());
            EXPECT_EQ(posting.number().size(), invoice ? 10 : 1);
            EXPECT_EQ(col("INVOICES", "count(*)").toInt(), invoice ? 1 : 0);
            if (invoice) {
                EXPECT_EQ(col("INVOICES", "INVNUM").toString(), QStringLiteral("0000000123"));
                EXPECT_EQ(col("INVOICES", "MASTERDEAL").toInt(), 1);
                EXPECT_DOUBLE_EQ(col("INVOICES", "AMOUNT_DDS").toDouble(), c.vat);
            }
            EXPECT_EQ(d.count("select count(*) from OPERM"), 0);
            EXPECT_EQ(
                d.scalar("select ISPAID || '/' || ISVALID || '/' || AMAUNT_ITEMS from INVPRO").toString(),
                invPro);

            // One article per row in the rows' order, then the VAT.
            ASSERT_EQ(col("OPER", "count(*)").toInt(), c.articles);
            // OPER is read in its own transaction, ordered by OMN, so the i-th article can be
            // matched to the i-th row.
            fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            fb::Query q(
                tr, QStringLiteral("select KTCODEANS, KTPARTY_ID, NVALUE, DTKINDPART, DTPART, KTPART, "
                                   "KINDOPER, OSN, DTCODEANS from OPER where ORDER_ID = :id order by OMN"));
            q.bind(QStringLiteral("id"), posted->orderId).exec();
            size_t i = 0;
            while (q.next()) {
                SCOPED_TRACE(i);
                // Every article debits the cash account with no debit partida kind or part.
                EXPECT_EQ(q.value(3).toInt(), 0);  // cash
                EXPECT_EQ(q.value(4).toString(), QString());
                EXPECT_EQ(q.value(6).toInt(), typeO);
                EXPECT_EQ(q.value(8).toInt(), rentpaytest::kCash);
                // Articles past the last row can only be the VAT article, on kVat with no partida.
                if (i < rows.rows().size()) {
                    const TRentRow& r = rows.rows()[i];
                    EXPECT_EQ(q.value(0).toInt(), r.codeAns);
                    EXPECT_EQ(q.value(1).toInt(), r.partyId);
                    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), r.value);
                    EXPECT_EQ(q.value(5).toString(), r.part);
                    EXPECT_EQ(q.value(7).toString(), r.name);
                    if (r.partyId > 0)
                        credited[r.partyId] += r.value;
                } else {
                    EXPECT_EQ(q.value(0).toInt(), rentpaytest::kVat);
                    EXPECT_EQ(q.value(1).toInt(), 0);
                    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), c.vat);
                    EXPECT_EQ(q.value(7).toString(), QStringLiteral("Начислен ДДС на прод."));
                }
                ++i;
            }
            q.close();
            for (const auto& [partida, amount] : credited) {
                fb::Query p(tr, QStringLiteral("select NKREDIT from PARTY where PART_ID = :p"));
                p.bind(QStringLiteral("p"), partida).exec();
                ASSERT_TRUE(p.next());
                // Both sides are rounded to 2 decimals, so sums of doubles compare like stored
                // amounts.
                EXPECT_DOUBLE_EQ(Round2(p.value(0).toDouble()), Round2(amount));
            }
            tr.commit();
        }
        // After both documents, the desk's ledger consistency check must report no faults.
        EXPECT_EQ(d.LedgerFaults(), QStringList());
    }
}

TEST(RentPosting, BankTransferAndTheDocumentsFields) {
    RentPayDesk d;
    TRentRows rows;
    rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("Наем"), 10, 10), d.rentPartida);
    // The input starts from the desk's defaults and is switched to bank. The blanks around notes
    // and the basis text must be gone in the stored NORDERS row.
    TRentPaymentInput in = d.Input();
    in.cash = false;
    in.bank = true;
    in.notes = QStringLiteral(" бележка ");
    in.applyOsn = QStringLiteral(" чл. 45 ");
    in.bankId = 0;
    in.serverDate = sys::today();
    // An empty string means the input is accepted, and the check itself sets paymentKind to
    // kPayBank from the bank flag.
    ASSERT_EQ(RentPaymentRefusal(in, rows), QString());
    EXPECT_EQ(in.paymentKind, kPayBank);
    // The posting is built directly with the accounts for an invoice paid by bank and a VAT rate
    // of 20. Prepare runs in a transaction committed before the posting itself.
    TRentPosting posting(in, rows.rows(), RentPayDesk::Accounts(kDocInvoiceAndPko, kPayBank), 20);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    posting.Prepare(tr);
    tr.commit();
    ASSERT_TRUE(PostRentPaymentInteractive(posting)) << d.rec->lastText().toStdString();
    EXPECT_EQ(d.scalar("select KINDPAIMENT || '/' || NOTES || '/' || APPLYOSN from NORDERS").toString(),
              QStringLiteral("1/бележка/чл. 45"));
    EXPECT_DOUBLE_EQ(d.scalar("select DDSRATE from NORDERS").toDouble(), 20);
    // The rent row and its VAT article (20% of 10) both debit account 503 with a debit partida
    // kind of 1.
    EXPECT_EQ(d.count("select count(*) from OPER where DTKINDPART = 1 and DTCODEANS = 503"), 2);
    EXPECT_EQ(d.count("select KINDPAYMENT from INVOICES"), 1);
    // The success message names the operation and ends with the invoice's number.
    const QString posted = d.rec->lastText();
    EXPECT_TRUE(posted.startsWith(QStringLiteral("Осчетоводена е операция "))) << posted.toStdString();
    EXPECT_TRUE(posted.endsWith(QStringLiteral("[документ N: 0000000123 ]"))) << posted.toStdString();
}

// Each refusal shows its text and writes nothing: neither a document nor a number.
TEST(RentPosting, RefusalsWriteNothing) {
    const int year = 2026;  // the desk's working year
    const QString yearText = QString::number(year);
    struct Case {
        const char* what;
        std::function<void(RentPayDesk&, TRentPaymentInput&, TRentRows&)> arrange;
        QString text;
    } cases[] = {
        {"no tenant", [](RentPayDesk&, TRentPaymentInput& in, TRentRows&) { in.custId = 0; },
         QStringLiteral("Първо изберете лицето")},
        {"no payment kind",
         [](RentPayDesk&, TRentPaymentInput& in, TRentRows&) {
             in.cash = false;
             in.bank = false;
         },
         QStringLiteral("Избери начин на плащане")},
        {"no rows", [](RentPayDesk&, TRentPaymentInput&, TRentRows& rows) { rows.Clear(); },
         QStringLiteral("Няма въведени операции за осчетоводяване")},
        {"rows removed, counter kept, nothing to pay",
         [](RentPayDesk&, TRentPaymentInput&, TRentRows& rows) { rows.Remove(0); },
         QStringLiteral("Не се разрешават отрицателни суми!")},
        {"a date not shaped like a date",
         [](RentPayDesk&, TRentPaymentInput& in, TRentRows&) { in.dateText = QStringLiteral("1.1.2026"); },
         QStringLiteral("Датата на документа не е валидна")},
        {"a date before 2000",
         [](RentPayDesk&, TRentPaymentInput& in, TRentRows&) { in.dateText = QStringLiteral("31.12.1999"); },
         QStringLiteral("Невалидна дата на документа-31.12.1999")},
        {"a date after the year",
         [year](RentPayDesk&, TRentPaymentInput& in, TRentRows&) {
             in.dateText = QStringLiteral("01.01.%1").arg(year + 1);
         },
         QStringLiteral("Датите на документите не могат да следват датата 31.12.") + yearText},
        {"a date before the year",
         [year](RentPayDesk&, TRentPaymentInput& in, TRentRows&) {
             in.dateText = QStringLiteral("31.12.%1").arg(year - 1);
         },
         QStringLiteral("Датите на документите не могат да предхождат датата 01.01.") + yearText},
        {"today's month closed",
         [](RentPayDesk& d, TRentPaymentInput&, TRentRows&) { d.CloseMonth(sys::today().month()); },
         ledger::kClosedMonthText},
        {"the document's month closed since the window was reset",
         [](RentPayDesk& d, TRentPaymentInput& in, TRentRows&) {
             // Picks a month other than today's: the previous one, or February in January. Closing
             // it leaves today's month open, so only the document's own month can cause the
             // refusal.
             in.month = sys::today().month() == 1 ? 2 : sys::today().month() - 1;
             d.CloseMonth(in.month);
         },
         ledger::kClosedMonthText},
    };
    RentPayDesk d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one desk, so closed months are wiped each time, or a month closed by an
        // earlier case would refuse the next.
        d.exec("delete from MEND");
        TRentRows rows;
        rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("Наем"), 10, 10), d.rentPartida);
        TRentPaymentInput in = d.Input();
        c.arrange(d, in, rows);
        // Old messages are dropped, so the recorded texts hold only this case's refusal.
        d.rec->messages.clear();
        // The accounts dialog would be next: nothing answers it, so it is never reached.
        EXPECT_FALSE(PostRentPayment(in, rows));
        EXPECT_EQ(d.rec->texts(), QStringList{c.text});
        EXPECT_TRUE(d.rec->shownDialogs.isEmpty());
        // "0 0 0 0" is the desk's summary when nothing has been written; the same summary is
        // compared after the other refusals.
        EXPECT_EQ(d.Written(), QStringLiteral("0 0 0 0"));
    }
}

// What another desk changes between composing and posting, and numbers that cannot be drawn,
// are found inside the posting's transaction: it rolls back whole.
TEST(RentPosting, RefusalsInsideTheTransactionRollBackWhole) {
    struct Case {
        const char* what;
        const char* change;
        int kindDoc;
        QStringList texts;
    } cases[] = {
        {"a credit account removed",
         "delete from ANS where CODE = 744",
         kDocPkoOnly,
         {QStringLiteral("Критична грешка при инициализиране на КТ сметка")}},
        {"a credit account moved",
         "update ANS set SINS = '705' where CODE = 744",
         kDocInvoiceAndPko,
         {QStringLiteral("Критична грешка при инициализиране на КТ сметка")}},
        {"the VAT account removed",
         "delete from ANS where CODE = 453",
         kDocInvoiceAndPko,
         {QStringLiteral("Критична грешка при инициализиране на КТ сметка")}},
        // The numbering's own message comes first, then the window's.
        {"the invoice numbers used up",
         "update CFG set INVTONUM = 122",
         kDocInvoiceAndPko,
         {kBadInvoiceNumberText, QStringLiteral("Номера на фактурата не е валиден!")}},
        {"the invoice counter at 0",
         "update CFG set INVFROMNUM = 0",
         kDocInvoiceAndPko,
         {kBadInvoiceNumberText, QStringLiteral("Номера на фактурата не е валиден!")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RentPayDesk d;
        TRentRows rows;
        rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("Наем"), 10, 10), d.rentPartida);
        rows.AddTrashFee(2.5);
        TRentPosting posting = d.Posting(rows, c.kindDoc);
        // The change lands after the posting is composed and before it runs, as if from another
        // desk. It is found only inside the posting's transaction.
        d.exec(c.change);
        d.rec->messages.clear();
        EXPECT_FALSE(PostRentPaymentInteractive(posting));
        // The confirmation question is always shown first, then the refusal texts in order.
        EXPECT_EQ(d.rec->texts(), QStringList{QStringLiteral("Потвърдете осчетоводяването")} + c.texts);
        EXPECT_EQ(d.Written(), QStringLiteral("0 0 0 0"));
        // The contract's rent partida keeps a credit turnover of 0, so none of the rows' credits
        // survive the rollback.
        EXPECT_DOUBLE_EQ(
            d.scalar("select NKREDIT from PARTY where PART_ID = (select PARTIDR from DOGRENT)").toDouble(),
            0);
        EXPECT_EQ(d.LedgerFaults(), QStringList());
    }
}

// A second press of the payment on the screen (the same token) posts nothing and reports the
// document with its stored numbers, for an invoice and for a cash order alone.
TEST(RentPosting, ASecondPressOfTheSamePaymentPostsNothing) {
    for (int kindDoc : {kDocInvoiceAndPko, kDocPkoOnly}) {
        SCOPED_TRACE(kindDoc);
        RentPayDesk d;
        TRentRows rows;
        rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("Наем"), 10, 10), d.rentPartida);
        TRentPosting posting = d.Posting(rows, kindDoc);
        // A fresh token is set before the first posting; the second posting is composed anew but
        // carries the same token.
        posting.header().token = ledger::NewPostingToken();
        const auto first = PostRentPaymentInteractive(posting);
        ASSERT_TRUE(first.has_value()) << d.rec->lastText().toStdString();
        const QString shown = d.rec->lastText();
        const QString number = posting.number();
        const QString written = d.Written();

        TRentPosting again = d.Posting(rows, kindDoc);
        again.header().token = posting.header().token;
        const auto second = PostRentPaymentInteractive(again);
        ASSERT_TRUE(second.has_value());
        // The second call succeeds without writing. It finds the first document by its token,
        // returns the same order id, and takes back the stored number and the same message.
        EXPECT_TRUE(second->foundByToken);
        EXPECT_EQ(second->orderId, first->orderId);
        EXPECT_EQ(again.number(), number);
        EXPECT_EQ(d.rec->lastText(), shown);
        EXPECT_EQ(d.Written(), written);
        EXPECT_EQ(d.LedgerFaults(), QStringList());
    }
}

// A zero value is allowed only for the text-only part of a split row. A zero-value row of its own
// is refused inside the posting, and nothing is written.
TEST(RentPosting, OnlyTheTextPartOfALongRowMayBeZero) {
    RentPayDesk d;
    TRentRows rows;
    rows.AddFromTemp(RentPayDesk::Row(101, QStringLiteral("Наем"), 10, 0), d.rentPartida);
    rows.AddFromTemp(RentPayDesk::Row(102, QStringLiteral("Лихва"), 0, 0), d.lixPartida);
    TRentPosting posting = d.Posting(rows, kDocPkoOnly);
    EXPECT_FALSE(PostRentPaymentInteractive(posting));
    EXPECT_EQ(d.rec->lastText(), QStringLiteral("Операция с нулева сума не може да бъде осчетоводена"));
    EXPECT_EQ(d.Written(), QStringLiteral("0 0 0 0"));
}

}  // namespace
