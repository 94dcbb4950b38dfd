// The annulment of the obliged persons' desk invoices: the choice, the search, the annulment of a
// kind-4 invoice and of a taxable kind-1 invoice with its VAT, the refusals, a failed write, two
// desks at once, and the windows as the cashier uses them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/viewers/waitwindows.h"
#include "obligations/frmtaxfreepay.h"
#include "obligations/frmtaxfreereversal.h"
#include "obligations/obligationsmodules.h"
#include "obligations/taxfreemodules.h"
#include "obligations/taxfreereversal.h"
#include "obligations/tests/taxfreepayfixture.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "tests/support/testsupport.h"

namespace {

using namespace taxfreerev;
using taxfreetest::kPerson;
using A = TReversalChoice::Action;

QString Dmy(QDate d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// ---------------------------------------------------------------- rules without a database

TEST(TaxFreeAnnulmentRules, TheChoiceRefusesInItsOrderAndNamesTheKind) {
    const QString year = texts::kOnlyThisPeriod + QLatin1Char('\r') + texts::kYearNotAllowed;
    const QString month = texts::kOnlyThisPeriod + QLatin1Char('\r') + texts::kDateNotAllowed;
    const QDate today(2026, 5, 20);
    struct Case {
        const char* what;
        bool valid;
        int viddoc;
        QDate date;
        int workYear;
        QDate today;
        A action;
        QString refusal;
        int kind;
    } cases[] = {
        {"an invoice of this month", true, 4, QDate(2026, 5, 2), 2026, today, A::Annul, QString(), 7},
        {"a taxable invoice of this month", true, 1, QDate(2026, 5, 31), 2026, today, A::Annul, QString(),
         10},
        {"annulled before the kind is looked at", false, 7, QDate(2026, 5, 2), 2026, today, A::Refused,
         reversaltexts::kAnnulled, 0},
        {"an invalid invoice of kind 4", false, 4, QDate(2026, 5, 2), 2026, today, A::Refused,
         reversaltexts::kAnnulled, 0},
        {"another kind", true, 20, QDate(2026, 5, 2), 2026, today, A::Refused, texts::kNotAnnullable, 0},
        {"another kind before the date", true, 22, QDate(), 2026, today, A::Refused, texts::kNotAnnullable,
         0},
        {"an invalid date", true, 4, QDate(), 2026, today, A::Refused, reversaltexts::kBadDocumentDate, 0},
        {"another year", true, 4, QDate(2025, 5, 2), 2026, today, A::Refused, year, 0},
        {"another month", true, 4, QDate(2026, 4, 30), 2026, today, A::Refused, month, 0},
        {"a January invoice in January of the next calendar year", true, 4, QDate(2026, 1, 15), 2026,
         QDate(2027, 1, 10), A::Annul, QString(), 7},
        {"an invoice of the new calendar year while the old one is open", true, 4, QDate(2027, 1, 5), 2026,
         QDate(2027, 1, 10), A::Refused, year, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TReversalChoice r = ChooseTaxFreeAnnulment(c.valid, c.viddoc, c.date, c.workYear, c.today);
        EXPECT_EQ(r.action, c.action);
        EXPECT_EQ(r.refusal, c.refusal);
        EXPECT_EQ(r.kind, c.kind);
    }
}

TEST(TaxFreeAnnulmentRules, TheSearchBindsEveryCriterion) {
    TDocSearchCriteria c;
    c.number = QStringLiteral("0000000123");
    c.date = QDate(2026, 5, 2);
    c.dnom = QStringLiteral("0541010010");
    c.bulstat = QStringLiteral("121212121");
    c.name = QStringLiteral(" o'brien ");
    for (bool anywhere : {false, true}) {
        c.anywhereInName = anywhere;
        const TDocSearch s = BuildTaxFreeInvoiceSearch(c);
        EXPECT_FALSE(s.sql.contains(QLatin1Char('\''))) << s.sql.toStdString();
        EXPECT_FALSE(s.sql.contains(QStringLiteral("0541010010")));
        QStringList values;
        for (const auto& [name, value] : s.params) values << name + QLatin1Char('=') + value.toString();
        EXPECT_TRUE(values.contains(QStringLiteral("pDeal=2"))) << values.join(u',').toStdString();
        EXPECT_TRUE(values.contains(QStringLiteral("pNum=0000000123")));
        EXPECT_TRUE(values.contains(QStringLiteral("pDnom=0541010010")));
        EXPECT_TRUE(values.contains(QStringLiteral("pBul=121212121")));
        EXPECT_TRUE(
            values.contains(anywhere ? QStringLiteral("pName=%O'BRIEN%") : QStringLiteral("pName=O'BRIEN%")));
        EXPECT_EQ(s.params.size(), 6u);
    }
    // Without criteria every obligation invoice is listed.
    const TDocSearch all = BuildTaxFreeInvoiceSearch({});
    EXPECT_EQ(all.params.size(), 1u);
}

// ---------------------------------------------------------------- on a real database

class TaxFreeAnnulmentTest : public taxfreetest::TaxFreePaymentTest {
  protected:
    void SetUp() override {
        TaxFreePaymentTest::SetUp();
        InstitutionConfig.RDDSRATE = 20;
    }
    void TearDown() override {
        InstitutionConfig.RDDSRATE = 0;
        modules::ShowTaxFreeInvoiceStorno.reset();
        TaxFreePaymentTest::TearDown();
    }
    // The payment of the due month (30.00) and the interest (7.50): its register row's id.
    int payKindFour(QString* number = nullptr) {
        TRentRows rows;
        rows.AddFromTemp(Row(ar, partidR, QStringLiteral("Наем на терен за 2 мес."), 30), partidR);
        rows.AddFromTemp(Row(al, partidL, QStringLiteral("Платени лихви за Наем на терен"), 7.5), partidL);
        const auto posted = post(rows, Input(), Accounts(), number);
        EXPECT_TRUE(posted.has_value()) << rec->lastText().toStdString();
        order = posted ? posted->orderId : 0;
        rec->messages.clear();
        return count(QStringLiteral("select ID from Invoices where ORDER_ID = :o"),
                     {{QStringLiteral("o"), order}});
    }
    // A stored taxable invoice of kind 1: the due month 30.00 with VAT 6.00, posted through the
    // payment's posting, and its register row.
    int payKindOne() {
        vat = addAccount(QStringLiteral("4532"), QString(), QStringLiteral("ДДС продажби"), 2);
        const QDate today = sys::today();
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        ledger::DocumentHeader h;
        h.dateO = today;
        h.refLetters = QStringLiteral("F");
        h.typeO = 5;
        h.invoiceNum = QStringLiteral("0000000777");
        h.egn = h.dnom = QStringLiteral("0541010010");
        h.custId = kPerson;
        h.custName = QStringLiteral("ИВАН ПЕТРОВ");
        h.osn = QStringLiteral("Финансови задължения");
        h.amountItems = 30;
        h.amountDds = 6;
        h.amountTotal = 36;
        h.ddsRate = 20;
        h.articleId = 2;
        h.regType = 4;
        h.regId = 0;
        ledger::ArticleSide cash = side(plain, 0);
        cash.kindPart = 0;
        cash.kindPartColumn = 0;
        ledger::ArticleSide due = side(ar, partidR);
        due.kindPart = 1;
        due.kindPartColumn = 0;
        due.part = QStringLiteral("000123");
        ledger::Article a;
        a.dt = cash;
        a.kt = due;
        a.value = 30;
        a.osn = QStringLiteral("Наем на терен за 2 мес.");
        a.kindOper = 5;
        a.amount = 1;
        a.price = 30;
        ledger::ArticleSide vatSide = side(vat, 0);
        vatSide.kindPart = 0;
        vatSide.kindPartColumn = 0;
        const ledger::PostedDocument doc = poster.postDocument(h, {a, ledger::VatArticle(cash, vatSide, 6)},
                                                               today.month(), taxfreepay::PaymentProfile());
        order = doc.orderId;
        fb::Query q(
            tr, QStringLiteral(
                    "insert into Invoices (ONR, ORDER_ID, NY, NM, MASTERDEAL, VIDDOCID, DANTYPE, INVNUM, "
                    "INVDATE, REGNUM, EGN, DNOM, SUPPNAME, CUST_ID, AMOUNT_ITEMS, AMOUNT_DDS, AMOUNT_TOTAL, "
                    "DDSRATE, ISVALID, ISPAID, KINDPAYMENT) values ('00', :o, :ny, :nm, 2, 1, '04', "
                    "'0000000777', :d, :ref, '0541010010', '0541010010', 'ИВАН ПЕТРОВ', 123, 30, 6, 36, "
                    "20, 1, 1, 0) returning ID"));
        q.bind(QStringLiteral("o"), doc.orderId)
            .bind(QStringLiteral("ny"), WorkYear)
            .bind(QStringLiteral("nm"), today.month())
            .bind(QStringLiteral("d"), today)
            .bind(QStringLiteral("ref"), doc.ref)
            .exec();
        const int id = q.value(0).toInt();
        q.close();
        tr.commit();
        return id;
    }
    TReversedDocument load(int id, int kind) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        TReversedDocument d = LoadInvoiceForReversal(tr, id, kind, ReversalPerson::ByEgn);
        tr.commit();
        return d;
    }
    // Prepared as the window prepares it; the refusal, or empty.
    QString prepare(TReversalPosting& p) {
        p.paymentKind = p.document().kindPayment;
        p.serverDate = p.documentDate = sys::today();
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        try {
            p.Prepare(tr);
        } catch (const RuleError& e) {
            tr.commit();
            return e.message();
        }
        tr.commit();
        return QString();
    }
    std::optional<ledger::PostedDocument> annul(int id, int kind) {
        TReversalPosting p(load(id, kind), TaxFreeInvoiceAnnulment(20));
        const QString refusal = prepare(p);
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        rec->answers = {ui::Answer::Yes};
        return PostReversalInteractive(p);
    }
    double saldo(int partida) {
        return num(QStringLiteral("select NSALDO from Party where PART_ID = :p"),
                   {{QStringLiteral("p"), partida}});
    }
    double operM(int kt) {
        return num(
            QStringLiteral("select coalesce(sum(%1), 0) from OperM where DTCODEANS = :dt and KTCODEANS = "
                           ":kt")
                .arg(MonthColumn("M", sys::today().month())),
            {{QStringLiteral("dt"), plain}, {QStringLiteral("kt"), kt}});
    }
    // The articles of a document: debit>credit, partida, amount, quantity, price, text.
    QStringList articles(int orderId) {
        QStringList out;
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("select DTCODEANS, KTCODEANS, KTPARTY_ID, NVALUE, AMOUNT, PRICE, OSN, "
                                       "KINDOPER, NM, DATE_R from Oper where ORDER_ID = :o order by ID"));
        q.bind(QStringLiteral("o"), orderId).exec();
        while (q.next())
            out << QStringLiteral("%1>%2 p%3 %4 x%5 %6 %7 k%8 m%9 %10")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       .arg(FormatSum(q.value(3).toDouble()))
                       .arg(q.value(4).toDouble())
                       .arg(FormatSum(q.value(5).toDouble()), q.value(6).toString().trimmed())
                       .arg(q.value(7).toInt())
                       .arg(q.value(8).toInt())
                       .arg(Dmy(q.value(9).toDate()));
        q.close();
        tr.commit();
        return out;
    }

    int order = 0;
    int vat = 0;
};

TEST_F(TaxFreeAnnulmentTest, AnnulsAKindFourInvoiceOfThisMonth) {
    const int m = sys::today().month();
    const QString today = Dmy(sys::today());
    // The account pair's turnover is lowered where its row is, and inserted negative where it is gone.
    for (bool pairRowGone : {false, true}) {
        SCOPED_TRACE(pairRowGone ? "the pair's row inserted" : "the pair's row lowered");
        const double dueBefore = saldo(partidR), interestBefore = saldo(partidL);
        QString number;
        const int id = payKindFour(&number);
        ASSERT_GT(id, 0);
        const int paid = order;
        const QString paidRef =
            text(QStringLiteral("select REF from Norders where ORDER_ID = :o"), {{QStringLiteral("o"), paid}})
                .trimmed();
        const double operDue = operM(ar), operInterest = operM(al);
        if (pairRowGone)
            exec(QStringLiteral("delete from OperM where DTCODEANS = :dt"), {{QStringLiteral("dt"), plain}});
        // The cash account holds exactly what the annulment takes back.
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("select NSALDO from Ans where CODE = :c"), {{QStringLiteral("c"), plain}}),
            -37.5);

        const auto posted = annul(id, kAnnul);
        ASSERT_TRUE(posted) << rec->lastText().toStdString();
        EXPECT_EQ(rec->texts(), (QStringList{reversaltexts::kConfirmAnnul,
                                             reversaltexts::kPosted.arg(QString::number(posted->refNum) +
                                                                            QStringLiteral("/") + today,
                                                                        QString::number(m), number)}));
        const testsupport::Params o{{QStringLiteral("o"), posted->orderId}};
        EXPECT_EQ(count(QStringLiteral("select TYPE_O from Norders where ORDER_ID = :o"), o), 5);
        EXPECT_EQ(count(QStringLiteral("select ARTICLEID from Norders where ORDER_ID = :o"), o), 2);
        EXPECT_EQ(count(QStringLiteral("select REGTYPE from Norders where ORDER_ID = :o"), o), 4);
        EXPECT_EQ(count(QStringLiteral("select REGID from Norders where ORDER_ID = :o"), o), 0);
        EXPECT_EQ(count(QStringLiteral("select NM from Norders where ORDER_ID = :o"), o), m);
        EXPECT_EQ(count(QStringLiteral("select CUST_ID from Norders where ORDER_ID = :o"), o), kPerson);
        EXPECT_EQ(count(QStringLiteral(
                            "select count(*) from Norders where ORDER_ID = :o and coalesce(VIDDOCID, 0) = 0"),
                        o),
                  1);
        EXPECT_EQ(text(QStringLiteral("select INVOICE_NUM from Norders where ORDER_ID = :o"), o), number);
        const QString ref = text(QStringLiteral("select REF from Norders where ORDER_ID = :o"), o).trimmed();
        EXPECT_TRUE(ref.startsWith(u'F'));
        EXPECT_NE(ref, paidRef);
        EXPECT_EQ(text(QStringLiteral("select OSN from Norders where ORDER_ID = :o"), o),
                  QStringLiteral("Анулиране на фактура по задължение"));
        EXPECT_EQ(text(QStringLiteral("select EGN from Norders where ORDER_ID = :o"), o),
                  QStringLiteral("0541010010"));
        EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_TOTAL from Norders where ORDER_ID = :o"), o),
                         -37.5);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_ITEMS from Norders where ORDER_ID = :o"), o),
                         -37.5);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("select DDSRATE from Norders where ORDER_ID = :o"), o), 0);

        // The operations again, negated, on the same accounts and partidas, dated as the invoice.
        const QString tail = QStringLiteral(" k5 m%1 %2").arg(m).arg(today);
        EXPECT_EQ(articles(posted->orderId),
                  (QStringList{QStringLiteral("%1>%2 p%3 -30.00 x-1 -30.00 Наем на терен за 2 мес.")
                                       .arg(plain)
                                       .arg(ar)
                                       .arg(partidR) +
                                   tail,
                               QStringLiteral("%1>%2 p%3 -7.50 x-1 -7.50 Платени лихви за Наем на терен")
                                       .arg(plain)
                                       .arg(al)
                                       .arg(partidL) +
                                   tail}));
        EXPECT_DOUBLE_EQ(saldo(partidR), dueBefore);
        EXPECT_DOUBLE_EQ(saldo(partidL), interestBefore);
        EXPECT_DOUBLE_EQ(operM(ar), pairRowGone ? -30 : operDue - 30);
        EXPECT_DOUBLE_EQ(operM(al), pairRowGone ? -7.5 : operInterest - 7.5);

        // The register row is the annulment now; the annulled document is not changed.
        const testsupport::Params i{{QStringLiteral("i"), id}};
        EXPECT_EQ(count(QStringLiteral("select VIDDOCID from Invoices where ID = :i"), i), 7);
        EXPECT_EQ(text(QStringLiteral("select DANTYPE from Invoices where ID = :i"), i),
                  QStringLiteral("01"));
        EXPECT_EQ(count(QStringLiteral("select ISVALID from Invoices where ID = :i"), i), 0);
        EXPECT_EQ(count(QStringLiteral("select ORDER_ID from Invoices where ID = :i"), i), posted->orderId);
        EXPECT_EQ(text(QStringLiteral("select REGNUM from Invoices where ID = :i"), i).trimmed(), ref);
        EXPECT_EQ(text(QStringLiteral("select INVNUM from Invoices where ID = :i"), i), number);
        EXPECT_EQ(text(QStringLiteral("select OSN from Invoices where ID = :i"), i),
                  QStringLiteral("Анулиране на фактура по задължение"));
        EXPECT_DOUBLE_EQ(
            num(QStringLiteral("select AMOUNT_ITEMS + AMOUNT_DDS + AMOUNT_TOTAL from Invoices where ID = :i"),
                i),
            0);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_TOTAL from Norders where ORDER_ID = :o"),
                             {{QStringLiteral("o"), paid}}),
                         37.5);
        if (!pairRowGone)
            EXPECT_EQ(faults(), QStringList());

        // Annulled, it is refused when chosen again.
        TReversalPosting again(load(id, kAnnul), TaxFreeInvoiceAnnulment(20));
        EXPECT_EQ(prepare(again), reversaltexts::kAnnulled);
    }
}

TEST_F(TaxFreeAnnulmentTest, AnnulsATaxableKindOneInvoiceWithItsVat) {
    const int m = sys::today().month();
    const int id = payKindOne();
    ASSERT_GT(id, 0);
    ASSERT_EQ(faults(), QStringList());
    const double dueBefore = saldo(partidR);
    const auto posted = annul(id, kAnnulTaxable);
    ASSERT_TRUE(posted) << rec->lastText().toStdString();
    const QString tail = QStringLiteral(" k5 m%1 %2").arg(m).arg(Dmy(sys::today()));
    EXPECT_EQ(
        articles(posted->orderId),
        (QStringList{
            QStringLiteral("%1>%2 p%3 -30.00 x-1 -30.00 Наем на терен за 2 мес.")
                    .arg(plain)
                    .arg(ar)
                    .arg(partidR) +
                tail,
            QStringLiteral("%1>%2 p0 -6.00 x0 -6.00 Начислен ДДС на прод.").arg(plain).arg(vat) + tail}));
    // The partida owes the due again.
    EXPECT_DOUBLE_EQ(saldo(partidR), dueBefore - 30);
    const testsupport::Params o{{QStringLiteral("o"), posted->orderId}};
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_DDS from Norders where ORDER_ID = :o"), o), -6);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_TOTAL from Norders where ORDER_ID = :o"), o), -36);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select DDSRATE from Norders where ORDER_ID = :o"), o), 20);
    EXPECT_EQ(text(QStringLiteral("select INVOICE_NUM from Norders where ORDER_ID = :o"), o),
              QStringLiteral("0000000777"));
    const testsupport::Params i{{QStringLiteral("i"), id}};
    EXPECT_EQ(count(QStringLiteral("select VIDDOCID from Invoices where ID = :i"), i), 10);
    EXPECT_EQ(text(QStringLiteral("select DANTYPE from Invoices where ID = :i"), i), QStringLiteral("04"));
    EXPECT_EQ(count(QStringLiteral("select ISVALID from Invoices where ID = :i"), i), 0);
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreeAnnulmentTest, RefusalsWriteNothing) {
    const int id = payKindFour();
    ASSERT_GT(id, 0);
    const QString creditBalance = QStringLiteral(
        "Не мога да изпълня операцията! С/ка 5011 която е активна в резултат на операцията ще остане с "
        "кредитно "
        "салдо!Текущо салдо:-37.49 Необходимост на операцията: 37.50");
    struct Case {
        const char* what;
        const char* change;
        const char* undo;
        QString refusal;
    } cases[] = {
        // The person is found by the invoice's EGN, not by its id.
        {"a person not found", "update Customers set EGN = '9999999999' where CUST_ID = 123",
         "update Customers set EGN = '0541010010' where CUST_ID = 123", reversaltexts::kChoosePerson},
        {"the cash account one cent short", "update Ans set NSALDO = -37.49 where ANS = '5011'",
         "update Ans set NSALDO = -37.5 where ANS = '5011'", creditBalance},
    };
    const QStringList before = books();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(QString::fromUtf8(c.change));
        TReversalPosting p(load(id, kAnnul), TaxFreeInvoiceAnnulment(20));
        EXPECT_EQ(prepare(p), c.refusal);
        exec(QString::fromUtf8(c.undo));
        EXPECT_EQ(books(), before);
    }
    // Moved after the press, the balance is refused inside the posting.
    TReversalPosting p(load(id, kAnnul), TaxFreeInvoiceAnnulment(20));
    ASSERT_EQ(prepare(p), QString());
    exec(QStringLiteral("update Ans set NSALDO = -37.49 where ANS = '5011'"));
    rec->messages.clear();
    rec->answers = {ui::Answer::Yes};
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(rec->lastText(), creditBalance);
    exec(QStringLiteral("update Ans set NSALDO = -37.5 where ANS = '5011'"));
    EXPECT_EQ(books(), before);
    EXPECT_EQ(
        count(QStringLiteral("select ISVALID from Invoices where ID = :i"), {{QStringLiteral("i"), id}}), 1);
}

TEST_F(TaxFreeAnnulmentTest, AFailedWriteKeepsNothingAndMayBeRepeated) {
    const int id = payKindFour();
    ASSERT_GT(id, 0);
    const QStringList before = books();
    exec(QStringLiteral("create exception E_TEST_ANNUL 'register refused'"));
    exec(QStringLiteral(
        "create trigger T_TEST_ANNUL for Invoices before update as begin if (new.VIDDOCID = 7) "
        "then exception E_TEST_ANNUL; end"));
    TReversalPosting p(load(id, kAnnul), TaxFreeInvoiceAnnulment(20));
    ASSERT_EQ(prepare(p), QString());
    rec->answers = {ui::Answer::Yes};
    EXPECT_FALSE(PostReversalInteractive(p).has_value());
    EXPECT_EQ(rec->lastText(), texts::kFailed);
    EXPECT_EQ(books(), before);
    exec(QStringLiteral("drop trigger T_TEST_ANNUL"));
    exec(QStringLiteral("drop exception E_TEST_ANNUL"));
    rec->answers = {ui::Answer::Yes};
    EXPECT_TRUE(PostReversalInteractive(p).has_value()) << rec->lastText().toStdString();
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreeAnnulmentTest, TwoDesksAnnullingOneInvoiceOneWins) {
    const int id = payKindFour();
    ASSERT_GT(id, 0);
    TReversalPosting mine(load(id, kAnnul), TaxFreeInvoiceAnnulment(20));
    ASSERT_EQ(prepare(mine), QString());

    fb::Database other;
    other.open(testsupport::connectParams(dbPath));
    {
        fb::Transaction tr(other, fb::Isolation::ReadCommitted);
        tr.start();
        TReversalPosting theirs(LoadInvoiceForReversal(tr, id, kAnnul, ReversalPerson::ByEgn),
                                TaxFreeInvoiceAnnulment(20));
        theirs.serverDate = theirs.documentDate = sys::today();
        theirs.Prepare(tr);
        ledger::Poster poster(tr, ledger::PostingContext{QStringLiteral("00"), WorkYear, 2, sys::today()});
        theirs.Post(poster);
        tr.commit();
    }
    other.close();
    const QStringList after = books();
    rec->answers = {ui::Answer::Yes};
    EXPECT_FALSE(PostReversalInteractive(mine).has_value());
    EXPECT_EQ(rec->lastText(), reversaltexts::ReversedMeanwhile(mine.claimedNumber()));
    EXPECT_EQ(books(), after);
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Norders where INVOICE_NUM = (select INVNUM from Invoices "
                             "where ID = :i)"),
              {{QStringLiteral("i"), id}}),
        2);
    EXPECT_EQ(faults(), QStringList());
}

// ---------------------------------------------------------------- the windows

TEST_F(TaxFreeAnnulmentTest, TheCashierFindsTheInvoiceAndAnnulsIt) {
    QString number;
    const int id = payKindFour(&number);
    ASSERT_GT(id, 0);
    // Installed, the entry dialog's "Сторниране на документ" opens the search.
    InstallObligationModules();
    ASSERT_TRUE(modules::ShowTaxFreeInvoiceStorno.installed());
    rec->dialogHandlers.push_back([](QDialog& dlg) {
        EXPECT_NE(dynamic_cast<TfrmGetDocTaxFreeF*>(&dlg), nullptr) << dlg.metaObject()->className();
        return int(QDialog::Rejected);
    });
    {
        TfrmBefDealTaxFreeF entry;
        entry.ViddocCombo->setCurrentIndex(1);
        entry.OkClick();
    }
    EXPECT_TRUE(rec->dialogHandlers.empty());
    EXPECT_TRUE(rec->texts().isEmpty()) << rec->texts().join(u'\n').toStdString();

    TfrmGetDocTaxFreeF search;
    search.show();
    EXPECT_EQ(search.windowTitle(), QStringLiteral("Търсене на документ"));
    // A quote in a name is a letter like any other.
    QTest::keyClicks(search.edName, QStringLiteral("o'brien"));
    search.btnSearch->click();
    EXPECT_EQ(search.Grid->rows().rowCount(), 0);
    EXPECT_TRUE(rec->texts().isEmpty()) << rec->texts().join(u'\n').toStdString();
    search.ResetClick();
    EXPECT_EQ(search.cbAnywhere->text(), QStringLiteral("Търси от име"));
    search.cbAnywhere->setChecked(true);
    EXPECT_EQ(search.cbAnywhere->text(), QStringLiteral("Търси по част от име"));
    search.edName->insert(QStringLiteral("петров"));
    QTest::keyClick(search.edName, Qt::Key_Return);
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    EXPECT_EQ(search.Grid->rows().value(0, QStringLiteral("VIDNAME")).toString().trimmed(),
              QStringLiteral("Фактура по задължение"));
    EXPECT_TRUE(search.lbCurrent->text().startsWith(QStringLiteral("Контрагент: ИВАН ПЕТРОВ")))
        << search.lbCurrent->text().toStdString();

    int shown = 0;
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto* w = dynamic_cast<TfrmInvAnTaxFreeF*>(&dlg);
        EXPECT_NE(w, nullptr) << dlg.metaObject()->className();
        if (!w)
            return int(QDialog::Rejected);
        shown = w->document().invoiceRowId;
        // "Моля изчакайте...." went through every stage and closed before the window showed.
        int gauges = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* g = qobject_cast<TFGauge*>(top); g && g->Bar->maximum() == 8) {
                ++gauges;
                EXPECT_FALSE(g->isVisible());
                EXPECT_EQ(g->Bar->value(), kTaxFreeAnnulmentStages);
            }
        EXPECT_EQ(gauges, 1);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Анулиране на фактура по задължение"));
        EXPECT_EQ(w->lbTop->text(), QStringLiteral("Анулиране на фактура по задължение"));
        EXPECT_EQ(w->edNumber->text(), number);
        EXPECT_EQ(w->edDate->text(), Dmy(sys::today()));
        EXPECT_EQ(w->edName->text(), QStringLiteral("ИВАН ПЕТРОВ"));
        EXPECT_EQ(w->edEgn->text(), QStringLiteral("0541010010"));
        EXPECT_EQ(w->edTotal->text(), QStringLiteral("37.50"));
        EXPECT_TRUE(w->cbCash->isChecked());
        EXPECT_FALSE(w->cbCash->isEnabled());
        EXPECT_TRUE(w->btnProtocol->isHidden());
        EXPECT_EQ(w->Grid->rows().rowCount(), 2);
        rec->answers = {ui::Answer::Yes};
        w->btnReverse->click();
        EXPECT_TRUE(w->posted.has_value()) << rec->lastText().toStdString();
        EXPECT_EQ(w->Grid->rows().rowCount(), 0);
        w->btnReverse->click();
        EXPECT_EQ(rec->lastText(), reversaltexts::kNoLines);
        return int(QDialog::Rejected);
    });
    search.btnChoose->click();
    EXPECT_EQ(shown, id);
    EXPECT_EQ(search.Grid->rows().rowCount(), 0);  // closed after the annulment
    EXPECT_EQ(
        count(QStringLiteral("select VIDDOCID from Invoices where ID = :i"), {{QStringLiteral("i"), id}}), 7);

    // Found again, it is refused as annulled.
    search.btnSearch->click();
    ASSERT_EQ(search.Grid->rows().rowCount(), 1);
    emit search.Grid->doubleClicked(search.Grid->rows().index(0, 0));
    EXPECT_EQ(rec->lastText(), reversaltexts::kAnnulled);
    EXPECT_EQ(faults(), QStringList());
}

// The loading's stages in their order, each told once what it shows is there.
TEST_F(TaxFreeAnnulmentTest, TheLoadingStepsThroughItsStages) {
    const int id = payKindFour();
    ASSERT_GT(id, 0);
    QStringList seen;
    TfrmInvAnTaxFreeF w(id, kAnnul, nullptr, [&](const TfrmInvAnF& f) {
        const auto* t = dynamic_cast<const TfrmInvAnTaxFreeF*>(&f);
        seen << QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(f.windowTitle().isEmpty() ? 0 : 1)
                    .arg(f.edName->text().isEmpty() ? 0 : 1)
                    .arg(f.edTotal->text().isEmpty() ? 0 : 1)
                    .arg(f.Grid->rows().rowCount())
                    .arg(t && t->edMol ? 1 : 0);
    });
    // title | person | amounts | rows | the person's register rows
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0|0|0|0|0"), QStringLiteral("1|0|0|0|0"),
                                 QStringLiteral("1|1|0|0|0"), QStringLiteral("1|1|1|0|0"),
                                 QStringLiteral("1|1|1|2|0"), QStringLiteral("1|1|1|2|1")}));
    EXPECT_EQ(seen.size(), kTaxFreeAnnulmentStages);
}

TEST_F(TaxFreeAnnulmentTest, APersonNotFoundOpensWithAnEmptyRecipient) {
    const int id = payKindFour();
    ASSERT_GT(id, 0);
    exec(QStringLiteral("update Customers set EGN = '9999999999' where CUST_ID = 123"));
    const QStringList before = books();
    TfrmInvAnTaxFreeF w(id, kAnnul);
    EXPECT_EQ(w.edName->text(), QString());
    EXPECT_EQ(w.edEgn->text(), QString());
    w.btnReverse->click();
    EXPECT_EQ(rec->lastText(), reversaltexts::kChoosePerson);
    EXPECT_EQ(books(), before);
}

}  // namespace
