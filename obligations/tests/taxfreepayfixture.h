/*
 * Sets up an obligation with interest that is not subject to VAT, with 30 accrued for month 2 and
 * 7.5 of interest debited. It also sets the invoice number range and the account's internal number
 * that the payment needs. The helpers build the payment's input, rows and debit accounts and hand
 * them to post. post checks the refusal, prepares the posting in its own read transaction and
 * posts it with one Yes queued. books takes a snapshot of the totals that a failed posting must
 * leave unchanged.
 */
#pragma once
// An obliged person's obligation with a due month and interest to pay, and the desk payment's
// posting as "Осчетоводи сделката" runs it.

#include <optional>

#include "cashdesk/postingaccounts.h"
#include "foundation/data/globalrecords.h"
#include "ledger/postingrun.h"
#include "obligations/taxfreepayment.h"
#include "obligations/tests/taxfreefixture.h"
#include "platform/fb/query.h"
#include "platform/sys/clock.h"

namespace taxfreetest {

using namespace taxfreepay;

class TaxFreePaymentTest : public taxfreetest::TaxFreeTest {
  protected:
    void SetUp() override {
        TaxFreeTest::SetUp();
        addFreeKind(5, QStringLiteral("Наем на терен"), true);
        obligation = open(5);
        ASSERT_GT(obligation, 0);
        // Only an obligation not subject to VAT is paid here.
        exec(QStringLiteral("update Taxes set ISDDS = 0 where ID = :id"),
             {{QStringLiteral("id"), obligation}});
        partidR = count(QStringLiteral("select PARTIDR from Taxes where ID = :id"),
                        {{QStringLiteral("id"), obligation}});
        partidL = count(QStringLiteral("select PARTIDL from Taxes where ID = :id"),
                        {{QStringLiteral("id"), obligation}});
        ASSERT_GT(partidL, 0);
        // Accrues 30 for month 2 on the receivable; the interest below adds 7.5 on the interest
        // partida.
        ASSERT_TRUE(accrue(obligation, 2, 30));
        debitInterest(7.5);
        // INVFROMNUM is among the values books reads back after a failed posting.
        exec(QStringLiteral("update CFG set INVFROMNUM = 123, INVTONUM = 999999"));
        exec(QStringLiteral("update Ans set ANSINTERNAL = '4119-01' where CODE = :c"),
             {{QStringLiteral("c"), ar}});
        CurUserName = QStringLiteral("Мария Иванова");
        rec->messages.clear();
    }
    void TearDown() override {
        // CurUserName and these InstitutionConfig fields are globals; clearing them keeps one
        // test's values out of the next.
        InstitutionConfig.rInvFormChar.clear();
        InstitutionConfig.rInvRaionDelimiter.clear();
        CurUserName.clear();
        TaxFreeTest::TearDown();
    }

    // Reads one account's numbers into an article side in a short read transaction; kindPart comes
    // from the account's PARTID, and partyId is taken as given (0 for a side without a partida).
    ledger::ArticleSide side(int code, int partyId) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("select ANS, SINS, SUBANS, PARTID from Ans where CODE = :c"));
        q.bind(QStringLiteral("c"), code).exec();
        EXPECT_TRUE(q.next());
        ledger::ArticleSide s;
        s.ans = q.value(0).toString();
        s.sins = q.value(1).toString();
        s.subAns = q.value(2).toString();
        s.kindPart = q.value(3).toInt();
        s.codeAns = code;
        s.partyId = partyId;
        q.close();
        tr.commit();
        return s;
    }
    // Interest accrued on the obligation: its interest partida debited against the revenue.
    void debitInterest(double amount) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        // A document of type 10 for person 123, dated today, with one article that debits the
        // interest partida and credits the interest revenue account, and with the OperM turnover
        // raised.
        ledger::DocumentHeader h;
        h.dateO = sys::today();
        h.refLetters = QStringLiteral("T");
        h.typeO = 10;
        h.custId = kPerson;
        h.amountItems = h.amountTotal = amount;
        ledger::Article a;
        a.dt = side(al, partidL);
        a.kt = side(al7, 0);
        a.value = amount;
        a.osn = QStringLiteral("Лихва");
        a.kindOper = 10;
        ledger::PostingProfile p = ledger::PostingProfile::ContractDocument();
        p.raiseOperM = true;
        poster.postDocument(h, {a}, sys::today().month(), p);
        tr.commit();
    }
    static TTempRec Row(int codeAns, int partyId, const QString& text, double value, double ddsBase = 0) {
        TTempRec t;
        // InitTemp fills the global Ttemp, which is copied as the base row before the fields below
        // are set.
        InitTemp();
        t = Ttemp;
        t.Article_id = 2;
        t.HasDds = 0;
        t.CodeAns = codeAns;
        t.PartyId = partyId;
        t.RowText = text;
        t.PartText = QStringLiteral("000123");
        t.Unit = QStringLiteral("Бр.");
        t.Price = value;
        t.Quantity = 1;
        t.Value = value;
        t.DdsBase = ddsBase;
        // The VAT rate is 20 only when a VAT base is given; Row(ar, partidR, text, 30) gives price
        // and value 30, quantity 1 and rate 0.
        t.DdsRate = ddsBase > 0 ? 20 : 0;
        return t;
    }
    TPaymentInput Input(bool cash = true) const {
        TPaymentInput in;
        in.identifier = QStringLiteral("0541010010");
        in.chosen = true;
        TPayer p;
        p.id = kPerson;
        p.egn = QStringLiteral("0541010010");
        p.name = QStringLiteral("ИВАН ПЕТРОВ");
        in.payer = p;
        in.cash = cash;
        in.bank = !cash;
        in.dateText = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
        in.month = sys::today().month();
        in.viddocName = QStringLiteral("Фактура");
        return in;
    }
    TDTRec Accounts(int paymentKind = kPayCash, int kindDoc = kDocInvoiceAndPko) {
        TDTRec dt;
        dt.KindPaiment = paymentKind;
        dt.KindDoc = kindDoc;
        dt.Osn = QStringLiteral("Финансови задължения");
        // The debit side is the cash account 5011 from the base fixture.
        const ledger::ArticleSide s = side(plain, 0);
        dt.DtCode = plain;
        dt.DtSins = s.sins;
        dt.DtAns = s.ans;
        dt.DtSubAns = s.subAns;
        dt.DtPart = QStringLiteral("не се пише");
        return dt;
    }
    // The checks, the preparation and the posting as "Осчетоводи сделката" runs them after the
    // accounts dialog; the document, or nothing.
    std::optional<ledger::PostedDocument> post(const TRentRows& rows, TPaymentInput in, const TDTRec& dt,
                                               QString* number = nullptr) {
        // The refusal checks are non-fatal expectations, so the posting is still attempted when
        // one of them fails.
        const QString refusal = PaymentRefusal(in, rows);
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        TTaxFreePosting posting(in, rows.rows(), dt);
        EXPECT_TRUE(posting.Refusal().isEmpty());
        {
            // Prepare runs in its own read transaction, committed before the interactive posting
            // starts.
            fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            posting.Prepare(tr);
            tr.commit();
        }
        rec->answers = {ui::Answer::Yes};
        auto posted = PostPaymentInteractive(posting);
        // The number is read whether or not the posting succeeded.
        if (number)
            *number = posting.number();
        return posted;
    }
    // What a failed posting must leave as it was.
    QStringList books() {
        // Seven values as text: the counts of orders, operations and invoices; the monthly sums of
        // OperM; the debit and credit sums of Ansy; the partidas' debit plus twice their credit;
        // and the next invoice number. Weighting the credit means an amount moved from debit to
        // credit still changes the sum: 5 on the debit gives 5, 5 on the credit gives 10.
        QStringList s;
        for (const char* sql :
             {"select count(*) from Norders", "select count(*) from Oper", "select count(*) from Invoices",
              "select coalesce(sum(M1+M2+M3+M4+M5+M6+M7+M8+M9+M10+M11+M12), 0) from OperM",
              "select coalesce(sum(D1+D2+D3+D4+D5+D6+D7+D8+D9+D10+D11+D12+K1+K2+K3+K4+K5+K6+K7+K8+K9+K10+K11+"
              "K12), 0) from Ansy",
              "select coalesce(sum(NDEBIT + 2 * NKREDIT), 0) from Party", "select INVFROMNUM from CFG"})
            s << scalar(QString::fromLatin1(sql)).toString();
        return s;
    }

    int obligation = 0, partidR = 0, partidL = 0;
};

}  // namespace taxfreetest
