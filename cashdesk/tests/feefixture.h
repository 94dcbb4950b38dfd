/*
 * Builds, on the database that DeskTest's SetUp provides, the data every fee test starts from, and
 * gives helpers that produce the same inputs the desk's dialogs would: a row through rowOf, a
 * choice of accounts through accounts, and a whole document through document. SetUp stores the
 * account codes and the person's id in fields, and those helpers read the fields, so they are only
 * meaningful after SetUp has run. post follows the desk's order: it runs Prepare in its own
 * committed transaction, then the interactive post. num, text and count wrap the desk's scalar
 * query. TearDown resets the global logged-in user before the base teardown, so the user does not
 * carry over into other tests.
 */
#pragma once
// A desk that sells fees: cash, bank, sales-VAT and revenue accounts, catalogue items (a taxable
// one, an exempt one with notes, one with a limited stock), a person, an invoice number range
// and a logged-in cashier.

#include <QDate>

#include "cashdesk/feeinvoice.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/tests/desktest.h"
#include "platform/fb/query.h"
#include "platform/sys/clock.h"

namespace feetest {

// These three are the DefCont IDs that SetUp passes to addItem and that rowOf looks up.
// kFirstInvoice goes into CFG.INVFROMNUM, so the first invoice posts as 123 (the tests read it
// back as "0000000123").
constexpr int kTaxable = 1;  // catalogue items
constexpr int kExempt = 2;
constexpr int kLimited = 3;
constexpr int kFirstInvoice = 123;
// The same value is stored on the person and put on each document, so the tests can compare the
// EGN and DNOM columns of Norders with it.
inline const QString kEgn = QStringLiteral("8001010008");

class FeeDeskTest : public desktest::DeskTest {
  protected:
    void SetUp() override {
        DeskTest::SetUp();
        // Each code returned here is kept in a field. accounts() debits cash or bank depending on
        // the payment kind, the items credit fees or services, and vat takes the VAT.
        cash = addAccount(QStringLiteral("5011"), QString(), QStringLiteral("Каса в левове"), 1);
        bank = addAccount(QStringLiteral("5031"), QString(), QStringLiteral("Разплащателна сметка"), 1);
        vat = addAccount(QStringLiteral("4532"), QString(), QStringLiteral("Начислен ДДС за продажбите"), 0);
        fees = addAccount(QStringLiteral("7041"), QString(), QStringLiteral("Приходи от такси"), 0);
        services = addAccount(QStringLiteral("7045"), QString(), QStringLiteral("Приходи от услуги"), 0);
        // kTaxable costs 10 with DDSDEAL 1. kExempt costs 5, has DDSDEAL 0 and carries a note in
        // PART. kLimited costs 4 and has a stock of 3, so rowOf(kLimited, 2) is worth 8 and leaves
        // 1 in stock.
        addItem(kTaxable, fees, QStringLiteral("Ползване на зала"), QString(), 10, 1, 0, 0);
        addItem(kExempt, services, QStringLiteral("Скица"), QStringLiteral("по заявление 12"), 5, 0, 0, 0);
        addItem(kLimited, fees, QStringLiteral("Марка за паркиране"), QString(), 4, 0, 1, 3);
        // INVTONUM is set high so that the range does not run out in ordinary tests; the refusal
        // tests narrow it themselves.
        exec(QStringLiteral("update CFG set INVFROMNUM = :n, INVTONUM = 999999"),
             {{QStringLiteral("n"), kFirstInvoice}});
        // addPerson below passes rvid 1, so the person's RVID refers to this row.
        exec(
            QStringLiteral("insert into T_RVID (ID, F_INI, NAME) values (1, 'ЕООД', 'Еднолично дружество')"));
        person = addPerson(QStringLiteral("Дунав"), kEgn, QStringLiteral("115012340"), 1);
        // CurUserId 1 is the value the posting tests expect in Norders.UCODE.
        CurUserId = 1;
        CurUserName = QStringLiteral("Касиер Първи");
        ClearDT();
        ClearCust();
        InitTemp();
    }
    void TearDown() override {
        CurUserId = 0;
        CurUserName.clear();
        DeskTest::TearDown();
    }

    // CODEANS is the account the row credits, DDSDEAL 1 marks the item as taxable, and HASAMOUNT 1
    // together with AMOUNT gives the item a limited stock.
    void addItem(int id, int account, const QString& name, const QString& part, double price, int dds,
                 int hasAmount, double amount) {
        exec(QStringLiteral(
                 "insert into DefCont (ID, ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, "
                 "PRICE_EXPRESS, DDSDEAL, HASEXPIREDDATE, HASAMOUNT, AMOUNT, PART_ID, KINDPART_ID) "
                 "values (:id, '00', :acc, 0, :name, :part, :price, 0, 0, :dds, 0, :has, :amount, 0, "
                 "0)"),
             {{QStringLiteral("id"), id},
              {QStringLiteral("acc"), account},
              {QStringLiteral("name"), name},
              {QStringLiteral("part"), part},
              {QStringLiteral("price"), price},
              {QStringLiteral("dds"), dds},
              {QStringLiteral("has"), hasAmount},
              {QStringLiteral("amount"), amount}});
    }
    int addPerson(const QString& name, const QString& egn, const QString& bulstat, int rvid) {
        exec(QStringLiteral(
                 "insert into Customers (ONR, CUSTTYPE, EGN, BULSTAT, NAME, ADDR, RVID, MOL, CUSTNUM) "
                 "values ('00', 1, :e, :b, :n, 'ул. Главна 1', :r, ' Петър Петров ', '')"),
             {{QStringLiteral("e"), egn},
              {QStringLiteral("b"), bulstat},
              {QStringLiteral("n"), name},
              {QStringLiteral("r"), rvid}});
        // The new person is taken to be the one with the largest CUST_ID, so no other row may be
        // inserted into Customers in between.
        return desk->scalar(QStringLiteral("select max(CUST_ID) from Customers")).toInt();
    }

    // The row the row dialog leaves for an item, as it composes it.
    TTempRec rowOf(int item, double quantity, const QString& text = QString()) {
        // Copies the catalogue row the way the row dialog does. Value is the rounded price times
        // the quantity. The VAT rate and base are set only for DDSDEAL 1; an exempt row keeps both
        // at 0. For example, rowOf(kTaxable, 1) gives value 10 and base 10 at the installation's
        // rate. A non-empty text replaces NAME as the row text.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        fb::Query q(tr, QStringLiteral("select * from DefCont where ID = :id"));
        q.bind(QStringLiteral("id"), item).exec();
        q.next();
        TTempRec t;
        t.Article_id = q.value(QStringLiteral("ARTICLE_ID")).toInt();
        t.HasDds = q.value(QStringLiteral("DDSDEAL")).toInt();
        t.ItemId = item;
        t.CodeAns = q.value(QStringLiteral("CODEANS")).toInt();
        t.IsStock = q.value(QStringLiteral("HASAMOUNT")).toInt();
        t.RowText = text.isEmpty() ? q.value(QStringLiteral("NAME")).toString() : text;
        t.PartText = q.value(QStringLiteral("PART")).toString();
        t.Price = q.value(QStringLiteral("PRICE")).toDouble();
        t.Quantity = quantity;
        t.Value = Round2(t.Price * quantity);
        if (t.HasDds == 1) {
            t.DdsRate = InstitutionConfig.RDDSRATE;
            t.DdsBase = t.Value;
        }
        return t;
    }
    // The choice of the posting-accounts dialog.
    TDTRec accounts(int kindDoc, int paymentKind = kPayCash) {
        // DtSins and DtAns both hold the code of the debit account, which is cash for kPayCash and
        // bank for any other kind. The VAT account is always the 4532 one.
        TDTRec dt;
        dt.KindPaiment = paymentKind;
        dt.KindDoc = kindDoc;
        dt.Osn = QStringLiteral("Такси по заявление");
        const int debit = paymentKind == kPayCash ? cash : bank;
        dt.DtCode = debit;
        dt.DtSins = dt.DtAns = paymentKind == kPayCash ? QStringLiteral("5011") : QStringLiteral("5031");
        dt.DdsCode = vat;
        dt.DdsSins = dt.DdsAns = QStringLiteral("4532");
        return dt;
    }
    TFeeDocument document(const TFeeRows& rows, int paymentKind = kPayCash) {
        // The date is the first day of the current month in WorkYear. The notes keep blanks around
        // them, so the tests can check that the posting stores them trimmed.
        TFeeDocument d;
        d.subject = 0;
        d.viddocId = 20;
        d.danCode = QStringLiteral("01");
        d.custId = person;
        d.egn = kEgn;
        d.bulstat = QStringLiteral("115012340");
        d.custName = QStringLiteral("Дунав ЕООД");
        d.date = QDate(WorkYear, sys::today().month(), 1);
        d.dateText = d.date.toString(QStringLiteral("dd.MM.yyyy"));
        d.serverDate = sys::today();
        d.month = sys::today().month();
        d.paymentKind = paymentKind;
        d.notes = QStringLiteral(" бележка ");
        d.applyOsn = QStringLiteral("чл. 45 от ЗДДС");
        d.rows = rows.rows();
        d.lastDefCont = rows.lastDefCont();
        return d;
    }
    // Prepares and posts with the user's road (the confirmation answered Yes).
    std::optional<ledger::PostedDocument> post(TFeePosting& posting) {
        // If Prepare throws, the exception reaches the caller. Otherwise its reads are committed
        // before the interactive post runs, and an empty result means the post was refused after
        // being shown.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting.Prepare(tr);
        tr.commit();
        return PostFeeDocumentInteractive(posting);
    }
    double num(const QString& sql, testsupport::Params params = {}) {
        return desk->scalar(sql, params).toDouble();
    }
    QString text(const QString& sql, testsupport::Params params = {}) {
        return desk->scalar(sql, params).toString();
    }
    int count(const QString& sql, testsupport::Params params = {}) {
        return desk->scalar(sql, params).toInt();
    }
    void closeMonth(int month) {
        // Leaves exactly one MEND row, for WorkYear. Month 0 keeps every month open; any other
        // month sets that month's column to 1.
        exec(QStringLiteral("delete from MEND"));
        exec(QStringLiteral("insert into MEND (NY) values (:ny)"), {{QStringLiteral("ny"), WorkYear}});
        if (month > 0)
            exec(QStringLiteral("update MEND set %1 = 1").arg(MonthColumn("M", month)));
    }

    // SetUp fills these; they stay 0 before it runs.
    int cash = 0, bank = 0, vat = 0, fees = 0, services = 0;
    int person = 0;
};

}  // namespace feetest
