// The desk payment of an obliged person's obligations: the obligations offered, the rules of the
// row dialog and its pickers, the checks before the posting and the posting of the invoice.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <array>
#include <functional>

#include "cashdesk/frminvprnf.h"
#include "cashdesk/postingaccounts.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/data/numbering.h"
#include "ledger/postingrun.h"
#include "obligations/frmtaxfreepay.h"
#include "obligations/taxfreemodules.h"
#include "obligations/taxfreepayment.h"
#include "obligations/tests/taxfreepayfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/sys/clock.h"

namespace {

using namespace taxfreepay;
using taxfreetest::kPerson;

// Turns 1-based month numbers into twelve flags by setting index m-1, so Months({2, 3}) sets a[1]
// and a[2], and an empty list leaves all twelve false.
std::array<bool, 12> Months(std::initializer_list<int> ticked) {
    std::array<bool, 12> a{};
    for (int m : ticked) a[size_t(m - 1)] = true;
    return a;
}

// ---------------------------------------------------------------- rules without a database

TEST(TaxFreePaymentRules, BasisTextsOfThePickers) {
    // The kind name is trimmed before the month text is appended, so the leading and trailing
    // spaces of the name do not reach the basis.
    EXPECT_EQ(DueBasis(QStringLiteral(" Наем на терен  "), Months({2})),
              QStringLiteral("Наем на терен за 2 мес."));
    // The months come out in calendar order, not in the order given: {11, 3} yields "3 мес."
    // before "11 мес.", with no separator between them.
    EXPECT_EQ(DueBasis(QStringLiteral("Наем"), Months({11, 3})), QStringLiteral("Наем за 3 мес.11 мес."));
    // An 80-character name plus a month still gives 80 characters, so the basis is capped at that
    // length and the month text is lost.
    EXPECT_EQ(DueBasis(QString(80, QChar(u'Ш')), Months({1})).size(), 80);
    // The interest basis also drops the trailing space of the kind name.
    EXPECT_EQ(InterestBasis(QStringLiteral("Наем на терен ")),
              QStringLiteral("Платени лихви за Наем на терен"));
    // TickedSum adds months[i] for each ticked index i: February (index 1, 30) plus March (index
    // 2, 12.5) gives 42.5, and no tick gives 0.
    TObligation o;
    o.months[1] = 30;
    o.months[2] = 12.5;
    EXPECT_DOUBLE_EQ(TickedSum(o, Months({2, 3})), 42.5);
    EXPECT_DOUBLE_EQ(TickedSum(o, Months({})), 0);
}

// Each acceptance function returns false together with exactly one message, and true with none;
// every case below differs from a valid pick in a single field or in the balance.
TEST(TaxFreePaymentRules, PickersRefuseInTheirOrder) {
    // Messages are captured here instead of shown, and the test reads them back through
    // rec->texts().
    ui::ScopedRecordingUi rec;
    TPick ok;
    ok.codeAns = 7;
    ok.partyId = 9;
    ok.amount = 30;
    ok.basis = QStringLiteral("Наем за 2 мес.");
    // Copies the accepted pick and applies one change, so a case names only the field it breaks.
    auto with = [&](auto change) {
        TPick p = ok;
        change(p);
        return p;
    };
    struct DueCase {
        const char* what;
        std::array<bool, 12> ticked;
        TPick pick;
        double balance;
        QString refusal;  // empty: accepted
    } due[] = {
        {"no month", Months({}), ok, 30, texts::kNoMonth},
        {"two months", Months({2, 3}), ok, 30, texts::kTwoMonths},
        {"a due of 0", Months({2}), with([](TPick& p) { p.amount = 0; }), 30, texts::kNoSum},
        {"no basis", Months({2}), with([](TPick& p) { p.basis = QStringLiteral("  "); }), 30,
         texts::kNoBasis},
        {"no account", Months({2}), with([](TPick& p) { p.codeAns = 0; }), 30, texts::kChooseObligation},
        {"no partida", Months({2}), with([](TPick& p) { p.partyId = 0; }), 30, texts::kChooseObligation},
        {"above the balance", Months({2}), with([](TPick& p) { p.amount = 30.01; }), 30,
         texts::kAboveBalance},
        {"equal to the balance", Months({2}), ok, 30, QString()},
        {"a negative balance by its absolute value", Months({2}), ok, -30, QString()},
        {"above a negative balance", Months({2}), ok, -29.99, texts::kAboveBalance},
    };
    // Messages are cleared per case so that texts() holds only this case's refusal. The balance
    // cases show the comparison uses the absolute balance: 30 against 30 or -30 passes, while
    // 30.01 against 30 and 30 against -29.99 are refused.
    for (const DueCase& c : due) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        EXPECT_EQ(AcceptDuePick(c.ticked, c.pick, c.balance), c.refusal.isEmpty());
        EXPECT_EQ(rec->texts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
    }
    // An interest balance of 0.004 is refused like 0, so a balance below a cent counts as no
    // interest. A balance of -30 accepts the whole 30, while 29.99 refuses it.
    struct InterestCase {
        const char* what;
        TPick pick;
        double balance;
        QString refusal;
    } interest[] = {
        {"no interest", ok, 0, texts::kNoInterest},
        {"interest of 0.004 is none", with([](TPick& p) { p.amount = 0.004; }), 0.004, texts::kNoInterest},
        {"no sum", with([](TPick& p) { p.amount = 0; }), 30, texts::kNoInterestSum},
        {"no basis", with([](TPick& p) { p.basis.clear(); }), 30, texts::kNoBasis},
        {"no partida", with([](TPick& p) { p.partyId = 0; }), 30, texts::kChooseObligation},
        {"above the interest", ok, 29.99, texts::kAboveInterest},
        {"the whole interest of a debt", ok, -30, QString()},
    };
    for (const InterestCase& c : interest) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        EXPECT_EQ(AcceptInterestPick(c.pick, c.balance), c.refusal.isEmpty());
        EXPECT_EQ(rec->texts(), c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal});
    }
}

// AcceptRow may report more than one refusal, unlike the pickers: the first case expects two
// messages. On success it fills the global Ttemp, which the second table checks field by field.
TEST(TaxFreePaymentRules, RowDialogRefusesInItsOrderAndFillsTheRow) {
    ui::ScopedRecordingUi rec;
    // Sets the rate that a VAT-ticked row copies into DdsRate; it is set back to 0 at the end so
    // later tests see no rate.
    InstitutionConfig.RDDSRATE = 20;
    TPick pick;
    pick.codeAns = 7;
    pick.partyId = 9;
    pick.amount = 30;
    pick.part = QStringLiteral("0001");
    TRowInput ok;
    ok.kind = RowKind::Due;
    ok.text = QStringLiteral("Наем на терен за 2 мес.");
    ok.unit = QStringLiteral("Бр.");
    ok.quantity = 1;
    ok.price = 30;
    auto with = [&](auto change) {
        TRowInput in = ok;
        change(in);
        return in;
    };
    // A price of 0.009 is refused like 0, so a price below a cent counts as none. A due row is
    // checked against the pick's account, and an interest row against the pick's partida.
    struct Case {
        const char* what;
        TRowInput in;
        TPick pick;
        QStringList refusals;
    } cases[] = {
        {"no kind: the text is empty too",
         with([](TRowInput& in) {
             in.kind = RowKind::None;
             in.text.clear();
         }),
         pick,
         {texts::kChooseSubject, texts::kNoText}},
        {"no text", with([](TRowInput& in) { in.text = QStringLiteral(" "); }), pick, {texts::kNoText}},
        {"no quantity", with([](TRowInput& in) { in.quantity = 0; }), pick, {texts::kNoQuantity}},
        {"no price", with([](TRowInput& in) { in.price = 0.009; }), pick, {texts::kNoPrice}},
        {"a due without its account", ok, TPick{}, {texts::kNoDueAccount}},
        {"interest without its partida",
         with([](TRowInput& in) { in.kind = RowKind::Interest; }),
         TPick{7, 0, 30, {}, {}},
         {texts::kNoInterestAccount}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        // Every case here must be refused, with the listed refusals in that order.
        EXPECT_FALSE(AcceptRow(c.in, c.pick));
        EXPECT_EQ(rec->texts(), c.refusals);
    }

    // Value is quantity times price, for example 2 × 30 = 60. An empty unit becomes "Бр" without
    // the dot, and a longer unit is cut to its first four letters.
    struct Filled {
        const char* what;
        TRowInput in;
        QString unit;
        double value, rate, base;
    } filled[] = {
        {"the quantity raised after the pick", with([](TRowInput& in) { in.quantity = 2; }),
         QStringLiteral("Бр."), 60, 0, 0},
        {"an empty unit", with([](TRowInput& in) { in.unit.clear(); }), QStringLiteral("Бр"), 30, 0, 0},
        {"a long unit is cut to 4", with([](TRowInput& in) { in.unit = QStringLiteral("месец"); }),
         QStringLiteral("месе"), 30, 0, 0},
        {"VAT ticked where it is offered", with([](TRowInput& in) { in.vatEnabled = in.vatChecked = true; }),
         QStringLiteral("Бр."), 30, 20, 30},
        {"VAT ticked where it is not offered", with([](TRowInput& in) { in.vatChecked = true; }),
         QStringLiteral("Бр."), 30, 0, 0},
    };
    // Article_id, KindPart, HasDds and ItemId take the same values for every accepted row, and
    // HasDds stays 0 even when a rate of 20 is set. CodeAns, PartyId and PartText come from the
    // pick, and RowText from the input.
    for (const Filled& c : filled) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        ASSERT_TRUE(AcceptRow(c.in, pick));
        EXPECT_TRUE(rec->texts().isEmpty());
        EXPECT_EQ(Ttemp.Article_id, 2);
        EXPECT_EQ(Ttemp.KindPart, 0);
        EXPECT_EQ(Ttemp.HasDds, 0);
        EXPECT_EQ(Ttemp.ItemId, 0);
        EXPECT_EQ(Ttemp.CodeAns, 7);
        EXPECT_EQ(Ttemp.PartyId, 9);
        EXPECT_EQ(Ttemp.PartText, QStringLiteral("0001"));
        EXPECT_EQ(Ttemp.RowText, ok.text);
        EXPECT_EQ(Ttemp.Unit, c.unit);
        EXPECT_DOUBLE_EQ(Ttemp.Value, c.value);
        // Rate and base are filled only when VAT is both offered and ticked; a tick on a disabled
        // box leaves both 0.
        EXPECT_DOUBLE_EQ(Ttemp.DdsRate, c.rate);
        EXPECT_DOUBLE_EQ(Ttemp.DdsBase, c.base);
    }
    InstitutionConfig.RDDSRATE = 0;
}

// ---------------------------------------------------------------- on a real database

using taxfreetest::TaxFreePaymentTest;

TEST_F(TaxFreePaymentTest, OffersThePersonsObligationsNotSubjectToVatWithTheirPartidas) {
    // A second obligation of the same person, marked as subject to VAT, must not be offered; the
    // list keeps only the fixture's obligation.
    addFreeKind(6, QStringLiteral("Такса с ДДС"), false);
    const int taxed = open(6);
    ASSERT_GT(taxed, 0);
    exec(QStringLiteral("update Taxes set ISDDS = 1 where ID = :id"), {{QStringLiteral("id"), taxed}});
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    const std::vector<TObligation> list = LoadObligations(tr, kPerson);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].id, obligation);
    EXPECT_EQ(list[0].kindName.trimmed(), QStringLiteral("Наем на терен"));
    EXPECT_EQ(list[0].codeAnsR, ar);
    EXPECT_EQ(list[0].codeAnsL, al);
    EXPECT_EQ(list[0].partidR, partidR);
    EXPECT_EQ(list[0].partidL, partidL);
    // Months are indexed from 0, so months[1] is February, the month the fixture's 30 sits in.
    EXPECT_DOUBLE_EQ(list[0].months[1], 30);
    EXPECT_DOUBLE_EQ(list[0].months[0], 0);
    EXPECT_TRUE(list[0].monthKnown[1]);
    // Another customer id yields an empty list rather than an error.
    EXPECT_TRUE(LoadObligations(tr, 124).empty());

    // For this partida the saldo equals credit minus debit, 0 − 30 = −30, which is why a debt
    // reads negative.
    const TPartidaState r = ReadPartidaState(tr, partidR);
    EXPECT_TRUE(r.found);
    EXPECT_DOUBLE_EQ(r.debit, 30);
    EXPECT_DOUBLE_EQ(r.credit, 0);
    EXPECT_DOUBLE_EQ(r.saldo, -30);  // a debt
    EXPECT_EQ(r.text.trimmed(), QStringLiteral("4119-01"));
    EXPECT_DOUBLE_EQ(ReadPartidaState(tr, partidL).saldo, -7.5);
    // Partida id 0 gives a state with found false instead of throwing.
    EXPECT_FALSE(ReadPartidaState(tr, 0).found);
    tr.commit();
}

TEST_F(TaxFreePaymentTest, PaysOneDueMonthAndTheInterest) {
    // Today's month is where the posting lands: the NM columns and the month columns checked below
    // follow it.
    const int m = sys::today().month();
    TRentRows rows;
    rows.AddFromTemp(Row(ar, partidR, QStringLiteral("Наем на терен за 2 мес."), 30), partidR);
    // A VAT mark of a row travels into its operation only: the document has no VAT.
    rows.AddFromTemp(Row(al, partidL, QStringLiteral("Платени лихви за Наем на терен"), 7.5, 7.5), partidL);
    QString number;
    // post fills number with the invoice number and returns the posted order, whose orderId keys
    // the checks below. The fixture's numbering starts at 123, which is padded to ten digits.
    const auto posted = post(rows, Input(), Accounts(), &number);
    ASSERT_TRUE(posted) << rec->lastText().toStdString();
    EXPECT_EQ(number, QStringLiteral("0000000123"));
    // Exactly two messages appear: the confirmation question, then the posted text built from
    // refNum, the document date, the month and the invoice number.
    EXPECT_EQ(rec->texts(), (QStringList{QStringLiteral("Потвърдете осчетоводяването"),
                                         texts::kPosted.arg(QString::number(posted->refNum) +
                                                                QStringLiteral("/") + Input().dateText,
                                                            QString::number(m), number)}));

    const testsupport::Params id{{QStringLiteral("id"), posted->orderId}};
    // The order header is of type 5 and uses the same article 2 that AcceptRow writes into each
    // row.
    EXPECT_EQ(count(QStringLiteral("select TYPE_O from Norders where ORDER_ID = :id"), id), 5);
    EXPECT_EQ(count(QStringLiteral("select ARTICLEID from Norders where ORDER_ID = :id"), id), 2);
    EXPECT_EQ(count(QStringLiteral("select REGTYPE from Norders where ORDER_ID = :id"), id), 4);
    EXPECT_EQ(count(QStringLiteral("select REGID from Norders where ORDER_ID = :id"), id), 0);
    EXPECT_EQ(count(QStringLiteral("select NM from Norders where ORDER_ID = :id"), id), m);
    EXPECT_EQ(count(QStringLiteral("select CUST_ID from Norders where ORDER_ID = :id"), id), kPerson);
    EXPECT_EQ(count(QStringLiteral("select KINDPAIMENT from Norders where ORDER_ID = :id"), id), 0);
    EXPECT_EQ(text(QStringLiteral("select INVOICE_NUM from Norders where ORDER_ID = :id"), id), number);
    EXPECT_TRUE(text(QStringLiteral("select REF from Norders where ORDER_ID = :id"), id).startsWith(u'F'));
    EXPECT_EQ(text(QStringLiteral("select CUSTNAME from Norders where ORDER_ID = :id"), id),
              QStringLiteral("ИВАН ПЕТРОВ"));
    EXPECT_EQ(text(QStringLiteral("select OSN from Norders where ORDER_ID = :id"), id),
              QStringLiteral("Финансови задължения"));
    // The item sum is 30 + 7.5 = 37.5. The VAT sum is 0, so the total equals the item sum.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_ITEMS from Norders where ORDER_ID = :id"), id), 37.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_DDS from Norders where ORDER_ID = :id"), id), 0);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMAUNT_TOTAL from Norders where ORDER_ID = :id"), id), 37.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select DDSRATE from Norders where ORDER_ID = :id"), id), 0);

    // One operation per row, no VAT line.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper where ORDER_ID = :id"), id), 2);
    struct Line {
        int kt, party;
        QString osn;
        double value, base;
    } lines[] = {{ar, partidR, QStringLiteral("Наем на терен за 2 мес."), 30, 0},
                 {al, partidL, QStringLiteral("Платени лихви за Наем на терен"), 7.5, 7.5}};
    // Each row is found by its credit account. Both rows share the debit account plain, have no
    // debit partida, and are tied to the partida of their own row.
    for (const Line& l : lines) {
        SCOPED_TRACE(l.osn.toStdString());
        const testsupport::Params p{{QStringLiteral("id"), posted->orderId}, {QStringLiteral("kt"), l.kt}};
        const QString where = QStringLiteral(" from Oper where ORDER_ID = :id and KTCODEANS = :kt");
        EXPECT_EQ(count(QStringLiteral("select KINDOPER") + where, p), 5);
        EXPECT_EQ(count(QStringLiteral("select DTCODEANS") + where, p), plain);
        EXPECT_EQ(count(QStringLiteral("select KTPARTY_ID") + where, p), l.party);
        EXPECT_EQ(count(QStringLiteral("select DTPARTY_ID") + where, p), 0);
        EXPECT_EQ(count(QStringLiteral("select DTKINDPART") + where, p), 0);
        EXPECT_EQ(count(QStringLiteral("select KTKINDPART") + where, p), 0);
        EXPECT_EQ(count(QStringLiteral("select NM") + where, p), m);
        EXPECT_EQ(text(QStringLiteral("select OSN") + where, p), l.osn);
        // The operation's credit part text is six digits long, while the invoice number is ten.
        EXPECT_EQ(text(QStringLiteral("select KTPART") + where, p), QStringLiteral("000123"));
        EXPECT_EQ(text(QStringLiteral("select coalesce(DTPART, '')") + where, p).trimmed(), QString());
        EXPECT_DOUBLE_EQ(num(QStringLiteral("select NVALUE") + where, p), l.value);
        EXPECT_DOUBLE_EQ(num(QStringLiteral("select DDS_BASE") + where, p), l.base);
        // MonthColumn builds the name of the current month's column, so the month total of this
        // debit/credit pair must equal the row's value.
        EXPECT_DOUBLE_EQ(num(QStringLiteral("select %1 from OperM where DTCODEANS = :dt and KTCODEANS = :kt")
                                 .arg(MonthColumn("M", m)),
                             {{QStringLiteral("dt"), plain}, {QStringLiteral("kt"), l.kt}}),
                         l.value);
    }
    // Both partidas are paid off; the obligation's own row is not touched.
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select NSALDO from Party where PART_ID = :p"), {{QStringLiteral("p"), partidR}}),
        0);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select NSALDO from Party where PART_ID = :p"), {{QStringLiteral("p"), partidL}}),
        0);
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select D2 from Taxes where ID = :id"), {{QStringLiteral("id"), obligation}}), 30);
    // The debit account's month column gets both rows together, 30 + 7.5 = 37.5.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select %1 from Ansy where CODEANS = :c").arg(MonthColumn("D", m)),
                         {{QStringLiteral("c"), plain}}),
                     37.5);

    // The register row of the invoice.
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices where ORDER_ID = :id"), id), 1);
    // The register row carries 2, the same value as the article of the order and its rows.
    EXPECT_EQ(count(QStringLiteral("select MASTERDEAL from Invoices where ORDER_ID = :id"), id), 2);
    EXPECT_EQ(count(QStringLiteral("select VIDDOCID from Invoices where ORDER_ID = :id"), id), 4);
    EXPECT_EQ(text(QStringLiteral("select DANTYPE from Invoices where ORDER_ID = :id"), id),
              QStringLiteral("01"));
    EXPECT_EQ(text(QStringLiteral("select INVNUM from Invoices where ORDER_ID = :id"), id), number);
    EXPECT_EQ(count(QStringLiteral("select ISPAID from Invoices where ORDER_ID = :id"), id), 1);
    EXPECT_EQ(count(QStringLiteral("select ISVALID from Invoices where ORDER_ID = :id"), id), 1);
    EXPECT_EQ(count(QStringLiteral("select CUST_ID from Invoices where ORDER_ID = :id"), id), kPerson);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMOUNT_TOTAL from Invoices where ORDER_ID = :id"), id), 37.5);
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select AMOUNT_DDS from Invoices where ORDER_ID = :id"), id), 0);
    // faults() collects any errors the fixture saw; an empty list means the posting raised none.
    EXPECT_EQ(faults(), QStringList());

    // By bank, with "cash order alone" chosen in the accounts dialog: still an invoice.
    TRentRows more;
    // A further 5 is posted on the already paid partida; the pickers' balance checks are not
    // applied on this path.
    more.AddFromTemp(Row(ar, partidR, QStringLiteral("Наем на терен за 3 мес."), 5), partidR);
    const auto second = post(more, Input(false), Accounts(kPayBank, kDocPkoOnly), &number);
    ASSERT_TRUE(second) << rec->lastText().toStdString();
    const testsupport::Params id2{{QStringLiteral("id"), second->orderId}};
    // The numbering moves on by one, from 123 to 124.
    EXPECT_EQ(number, QStringLiteral("0000000124"));
    // The document choice in the accounts dialog does not change the order type: it stays 5, as it
    // does for an invoice. Only the payment kind fields move from 0 to 1 for the bank.
    EXPECT_EQ(count(QStringLiteral("select TYPE_O from Norders where ORDER_ID = :id"), id2), 5);
    EXPECT_EQ(count(QStringLiteral("select KINDPAIMENT from Norders where ORDER_ID = :id"), id2), 1);
    EXPECT_EQ(count(QStringLiteral("select DTKINDPART from Oper where ORDER_ID = :id"), id2), 1);
    EXPECT_EQ(count(QStringLiteral("select KINDPAYMENT from Invoices where ORDER_ID = :id"), id2), 1);
    EXPECT_EQ(faults(), QStringList());
}

TEST_F(TaxFreePaymentTest, ChecksBeforeThePostingInTheirOrder) {
    TRentRows rows;
    rows.AddFromTemp(Row(ar, partidR, QStringLiteral("Наем на терен за 2 мес."), 30), partidR);
    // The copy shares the added row before it is removed, so rows itself is left intact for the
    // other cases.
    TRentRows removed = rows;
    removed.Remove(0);  // still counted, but nothing to pay
    const TRentRows none;
    // PaymentRefusal returns the text of the first failing check, or an empty string when the
    // input passes. Each case starts from a valid Input() and breaks a single thing.
    struct Case {
        const char* what;
        std::function<void(TPaymentInput&)> change;
        const TRentRows* rows;
        QString refusal;
    } cases[] = {
        {"no identifier", [](TPaymentInput& in) { in.identifier = QStringLiteral(" "); }, &rows,
         texts::kChoosePersonOfDeal},
        {"no person", [](TPaymentInput& in) { in.chosen = false; }, &rows, feetexts::kChoosePerson},
        {"no recipient", [](TPaymentInput& in) { in.payer.reset(); }, &rows, texts::kNoRecipient},
        {"no payment kind", [](TPaymentInput& in) { in.cash = in.bank = false; }, &rows,
         feetexts::kChoosePayment},
        {"no rows", [](TPaymentInput&) {}, &none, feetexts::kNoRows},
        {"rows removed after adding", [](TPaymentInput&) {}, &removed, feetexts::kNegativeSum},
        {"a bad date", [](TPaymentInput& in) { in.dateText = QStringLiteral("31.02.2026"); }, &rows,
         texts::kBadInvoiceDate},
        {"a date not shaped as one", [](TPaymentInput& in) { in.dateText = QStringLiteral("1.2.2026"); },
         &rows, texts::kBadInvoiceDate},
        {"a date before 2000", [](TPaymentInput& in) { in.dateText = QStringLiteral("31.12.1999"); }, &rows,
         QStringLiteral("Невалидна дата на документа-31.12.1999")},
        {"a date of another year", [](TPaymentInput& in) { in.dateText = QStringLiteral("01.01.2000"); },
         &rows, QString()},
    };
    // The date cases show that the date must parse as dd.MM.yyyy, must be a real day, and must not
    // be before 2000. A date from a year other than the current one is still accepted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPaymentInput in = Input();
        c.change(in);
        EXPECT_EQ(PaymentRefusal(in, *c.rows), c.refusal);
    }
    // No debit account chosen.
    TDTRec dt = Accounts();
    dt.DtCode = 0;
    TPaymentInput in = Input();
    // PaymentRefusal does not look at the accounts. The missing debit account is caught only by
    // the posting object's own Refusal, and nothing reaches Invoices.
    ASSERT_TRUE(PaymentRefusal(in, rows).isEmpty());
    EXPECT_EQ(TTaxFreePosting(in, rows.rows(), dt).Refusal(), feetexts::kNoDebit);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices")), 0);
}

// The prefix and delimiter take part of the ten characters: "AB/" leaves seven digits, so 123
// becomes "AB/0000123".
TEST_F(TaxFreePaymentTest, InvoicePrefixAndRegionDelimiterInBothNumbers) {
    InstitutionConfig.rInvFormChar = QStringLiteral("AB");
    InstitutionConfig.rInvRaionDelimiter = QStringLiteral("/");
    TRentRows rows;
    rows.AddFromTemp(Row(ar, partidR, QStringLiteral("Наем на терен за 2 мес."), 30), partidR);
    QString number;
    const auto posted = post(rows, Input(), Accounts(), &number);
    ASSERT_TRUE(posted) << rec->lastText().toStdString();
    // The same decorated number is written to both the order and the register, not just shown.
    EXPECT_EQ(number, QStringLiteral("AB/0000123"));
    const testsupport::Params id{{QStringLiteral("id"), posted->orderId}};
    EXPECT_EQ(text(QStringLiteral("select INVOICE_NUM from Norders where ORDER_ID = :id"), id), number);
    EXPECT_EQ(text(QStringLiteral("select INVNUM from Invoices where ORDER_ID = :id"), id), number);
}

TEST_F(TaxFreePaymentTest, AFailedPostingWritesNothingAndKeepsTheRows) {
    TRentRows rows;
    rows.AddFromTemp(Row(ar, partidR, QStringLiteral("Наем на терен за 2 мес."), 30), partidR);
    // books() is a snapshot of the posted data; comparing it after each failure shows that the
    // failure rolled everything back.
    const QStringList before = books();

    // The register row fails after the articles were written.
    exec(QStringLiteral("create exception E_TEST_INVOICES 'register refused'"));
    // The trigger makes the register insert throw after the order and its operations were written.
    // The unchanged books then show that those writes were undone together with it.
    exec(
        QStringLiteral("create trigger T_TEST_INVOICES for Invoices before insert as begin exception "
                       "E_TEST_INVOICES; end"));
    EXPECT_FALSE(post(rows, Input(), Accounts()));
    EXPECT_TRUE(rec->texts().contains(texts::kPostingFailed)) << rec->lastText().toStdString();
    EXPECT_EQ(books(), before);
    // The composed rows survive the failure, so the cashier can post again without re-entering
    // them.
    EXPECT_EQ(rows.counter(), 1);
    exec(QStringLiteral("drop trigger T_TEST_INVOICES"));

    // The invoice numbers are used up: the numbering's message, and no document of number 0.
    exec(QStringLiteral("update CFG set INVFROMNUM = 1000, INVTONUM = 999"));
    const QStringList exhausted = books();
    rec->messages.clear();
    EXPECT_FALSE(post(rows, Input(), Accounts()));
    EXPECT_EQ(rec->texts(),
              (QStringList{QStringLiteral("Потвърдете осчетоводяването"), kBadInvoiceNumberText}));
    EXPECT_EQ(books(), exhausted);

    // An account changed by another desk after the rows were composed refuses the whole document.
    exec(QStringLiteral("update CFG set INVFROMNUM = 123, INVTONUM = 999999"));
    const QStringList beforeAccount = books();
    TPaymentInput changed = Input();
    ASSERT_TRUE(PaymentRefusal(changed, rows).isEmpty());
    // Prepare reads the rows' accounts in a transaction of its own that is committed. The account
    // is then changed behind it, so the check at posting time must re-read the account rather than
    // trust the prepared state.
    TTaxFreePosting posting(changed, rows.rows(), Accounts());
    {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting.Prepare(tr);
        tr.commit();
    }
    exec(QStringLiteral("update Ans set SINS = '4118' where CODE = :c"), {{QStringLiteral("c"), ar}});
    rec->messages.clear();
    // The recorded answer confirms the posting question, so the refusal comes from the account
    // check and not from the cashier.
    rec->answers = {ui::Answer::Yes};
    EXPECT_FALSE(PostPaymentInteractive(posting));
    EXPECT_EQ(rec->lastText(), feetexts::kBadCreditAccount);
    EXPECT_EQ(books(), beforeAccount);
    // The account is put back so the fixture's data is unchanged for what follows.
    exec(QStringLiteral("update Ans set SINS = '4119' where CODE = :c"), {{QStringLiteral("c"), ar}});
    EXPECT_EQ(faults(), QStringList());

    // An account that gives no row is refused before anything is asked.
    TRentRows gone;
    // An account code with no row is refused by Prepare itself with a RuleError, before any
    // question is asked or anything is written.
    gone.AddFromTemp(Row(99999, partidR, QStringLiteral("Наем"), 30), partidR);
    TPaymentInput in = Input();
    ASSERT_TRUE(PaymentRefusal(in, gone).isEmpty());
    TTaxFreePosting bad(in, gone.rows(), Accounts());
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    try {
        bad.Prepare(tr);
        // This line is reached only when Prepare returns normally.
        ADD_FAILURE() << "an account that is not there was taken";
    } catch (const RuleError& e) {
        EXPECT_EQ(e.message(), feetexts::kBadCreditAccount);
    }
    tr.commit();
}

// ---------------------------------------------------------------- the windows

TEST_F(TaxFreePaymentTest, TheEntryDialogOpensTheInvoiceOrTheAnnulment) {
    // The dialog opens on the invoice and on the article the rows are posted under.
    TfrmBefDealTaxFreeF f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Условие"));
    EXPECT_EQ(f.ViddocCombo->currentText(), QStringLiteral("Фактура"));
    EXPECT_EQ(f.dblArticle->currentText(), QStringLiteral("Финансови задължения"));
    struct Opened {
        int subject, kind;
        QString caption;
    };
    // The callbacks record what the dialog would open, so no window is shown.
    std::vector<Opened> opened;
    int storno = 0;
    f.openInvoice = [&](int subject, int kind, const QString& caption) {
        opened.push_back({subject, kind, caption});
    };
    f.openStorno = [&] { ++storno; };
    // Enter anywhere in the dialog is "Добре".
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return sent to the dialog itself, with no button focused, acts as OK on the invoice. It
    // opens the invoice with subject 2 and kind 20, and a caption built from the article name.
    QCoreApplication::sendEvent(&f, &enter);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].subject, 2);
    EXPECT_EQ(opened[0].kind, 20);
    EXPECT_EQ(opened[0].caption, QStringLiteral("Предмет: Финансови задължения"));
    // Choosing the second document kind opens the annulment instead and does not open the invoice
    // again.
    f.ViddocCombo->setCurrentIndex(1);
    f.btnOk->click();
    EXPECT_EQ(storno, 1);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(rec->texts().isEmpty());

    // Until the annulment is installed its entry point says so.
    modules::ShowTaxFreeInvoiceStorno.reset();
    // A dialog without the test's callbacks, with the annulment entry point reset, shows exactly
    // one message on OK.
    TfrmBefDealTaxFreeF g;
    g.ViddocCombo->setCurrentIndex(1);
    g.OkClick();
    EXPECT_EQ(rec->messages.size(), 1u);
}

TEST_F(TaxFreePaymentTest, TheCashierFindsThePersonAddsADueMonthAndPosts) {
    const QString today = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
    // A new invoice window dates both the invoice and the payment today, starts with cash ticked,
    // and keeps "Нова" disabled until something is posted.
    TfrmInvTaxFreeF f(kSubject, kEntryInvoice);
    EXPECT_EQ(f.lbKindName->text(), QStringLiteral("Фактура"));
    EXPECT_EQ(f.edtInvDAte->text(), today);
    EXPECT_EQ(f.edtPolDAte->text(), today);
    EXPECT_TRUE(f.cbCashe->isChecked());
    EXPECT_FALSE(f.btnNew->isEnabled());

    // Both adding a row and posting refuse until a person is chosen, each with its own text.
    f.btnAddRow->click();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Първо изберете лицето")});
    rec->messages.clear();
    f.btnPost->click();
    EXPECT_EQ(rec->texts(), QStringList{texts::kChoosePersonOfDeal});

    f.edtVATN->setText(QStringLiteral("0541010010"));
    // The person is looked up by the identifier typed in edtVATN, and the recipient panel shows
    // the name found.
    f.FindTaxFreeRecipient();
    ASSERT_TRUE(f.personChosen());
    EXPECT_EQ(f.personId(), kPerson);
    EXPECT_EQ(f.recipient->lbName->text(), QStringLiteral("ИВАН ПЕТРОВ"));

    // The row dialog, its kind opening the due picker, where the cashier ticks February.
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& row = dynamic_cast<TfrmInvRowTaxFreeF&>(dlg);
        // A fresh row dialog has no kind chosen, a disabled text field and a quantity of 0.
        EXPECT_EQ(row.ComboBox1->currentIndex(), -1);
        EXPECT_FALSE(row.edtName->isEnabled());
        EXPECT_EQ(row.edtAmount->value(), 0);
        // askDue is replaced so the due picker runs inside the test. The state panel stays hidden
        // until an obligation is chosen, and then shows both saldos.
        row.askDue = [&](int custId) {
            EXPECT_EQ(custId, kPerson);
            TfrmTaxFreeKTF picker(custId);
            EXPECT_EQ(picker.dblTaxes->count(), 1);
            EXPECT_TRUE(picker.pnlState->isHidden());
            picker.ChooseObligation(0);
            EXPECT_FALSE(picker.pnlState->isHidden());
            EXPECT_EQ(picker.lbSaldoR->text(), QStringLiteral("-30.00 лв."));
            EXPECT_EQ(picker.lbSaldoL->text(), QStringLiteral("-7.50 лв."));
            // Ticking February alone sets the sum to that month's 30.00 and builds the basis from
            // the kind name and the month.
            picker.TickMonth(2, true);
            EXPECT_EQ(picker.nsuma->text(), QStringLiteral("30.00"));
            EXPECT_EQ(picker.Osn->text(), QStringLiteral("Наем на терен за 2 мес."));
            picker.btnOk->click();
            EXPECT_EQ(picker.result(), int(QDialog::Accepted));
            return picker.Pick();
        };
        // Choosing the kind is what calls askDue. The picked basis, price and a quantity of 1 then
        // fill the row dialog and enable its text.
        row.ComboBox1->setCurrentIndex(0);
        EXPECT_TRUE(row.edtName->isEnabled());
        EXPECT_EQ(row.edtName->text(), QStringLiteral("Наем на терен за 2 мес."));
        EXPECT_EQ(row.edtPrice->text(), QStringLiteral("30.00"));
        EXPECT_EQ(row.edtAmount->value(), 1);
        row.btnOk->click();
        return row.result();
    });
    rec->messages.clear();
    f.btnAddRow->click();
    // The added row keeps the partida of the pick, and the totals show no VAT.
    ASSERT_EQ(f.rows().rows().size(), 1u) << rec->lastText().toStdString();
    EXPECT_EQ(f.rows().rows()[0].partyId, partidR);
    EXPECT_EQ(f.nAmount_Items->text(), QStringLiteral("30.00"));
    EXPECT_EQ(f.nAmount_DDS->text(), QStringLiteral("0.00"));
    EXPECT_EQ(f.nAmount_Total->text(), QStringLiteral("30.00"));

    // The accounts dialog is accepted with its defaults.
    rec->dialogHandlers.push_back([](QDialog& dlg) {
        auto& a = dynamic_cast<TfrmInvDTF&>(dlg);
        a.btnOk->click();
        return a.result();
    });
    bool printShown = false;
    // The print dialog comes after the posting; by then TCust already holds the recipient's name.
    // Rejecting it does not undo the posting.
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        printShown = dynamic_cast<TfrmInvPrnF*>(&dlg) != nullptr;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Печат"));
        EXPECT_EQ(TCust.RNAME, QStringLiteral("ИВАН ПЕТРОВ"));
        return int(QDialog::Rejected);
    });
    rec->messages.clear();
    f.btnPost->click();
    // After a successful posting the window shows the number, empties both the rows and their
    // counter, and enables "Нова".
    ASSERT_EQ(count(QStringLiteral("select count(*) from Invoices")), 1) << rec->lastText().toStdString();
    EXPECT_TRUE(printShown);
    EXPECT_EQ(f.EdtInvNum->text(), QStringLiteral("0000000123"));
    EXPECT_TRUE(f.rows().rows().empty());
    EXPECT_EQ(f.rows().counter(), 0);
    EXPECT_TRUE(f.btnNew->isEnabled());
    EXPECT_TRUE(f.personChosen());  // kept for the next document
    EXPECT_DOUBLE_EQ(
        num(QStringLiteral("select NSALDO from Party where PART_ID = :p"), {{QStringLiteral("p"), partidR}}),
        0);
    EXPECT_EQ(faults(), QStringList());

    // The interest picker proposes the whole interest.
    TfrmTaxFreeKTLF lix(kPerson);
    EXPECT_EQ(lix.windowTitle(), QStringLiteral("Лихви по финансово задължение за плащане"));
    // Choosing the obligation proposes the whole interest of 7.50, and the pick carries the
    // interest partida and account.
    lix.ChooseObligation(0);
    EXPECT_EQ(lix.nsuma->text(), QStringLiteral("7.50"));
    EXPECT_EQ(lix.Osn->text(), QStringLiteral("Платени лихви за Наем на терен"));
    lix.btnOk->click();
    EXPECT_EQ(lix.Pick().partyId, partidL);
    EXPECT_EQ(lix.Pick().codeAns, al);

    // A printout that fails after the commit is told as such; the document stays posted.
    f.askRow = [&](int) {
        Ttemp = Row(al, partidL, QStringLiteral("Платени лихви за Наем на терен"), 7.5);
        return false;
    };
    f.btnAddRow->click();
    ASSERT_EQ(f.rows().counter(), 1);
    rec->dialogHandlers.push_back([](QDialog& dlg) {
        auto& a = dynamic_cast<TfrmInvDTF&>(dlg);
        a.btnOk->click();
        return a.result();
    });
    // The print dialog throws after the commit. The second invoice stays counted, and the message
    // joins the print-failure text, holding the new number, with the error's text.
    rec->dialogHandlers.push_back([](QDialog&) -> int { throw fb::Error(QStringLiteral("няма принтер")); });
    rec->messages.clear();
    f.btnPost->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices")), 2);
    EXPECT_EQ(rec->lastText(),
              texts::kPrintFailed.arg(QStringLiteral("0000000124")) + QStringLiteral("няма принтер"));
    EXPECT_EQ(f.EdtInvNum->text(), QStringLiteral("0000000124"));
    EXPECT_TRUE(f.rows().rows().empty());
    EXPECT_EQ(faults(), QStringList());

    // "Нова" clears the person; "Отмени сделката" without rows says so.
    f.btnNew->click();
    // "Нова" forgets both the chosen person and the typed identifier.
    EXPECT_FALSE(f.personChosen());
    EXPECT_TRUE(f.edtVATN->text().isEmpty());
    rec->messages.clear();
    // Cancelling with no rows only shows a message.
    f.btnCancel->click();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма въведени операции за отказ от осчетоводяване")});
}

TEST_F(TaxFreePaymentTest, ThePaymentsAndUnpaidInvoicesOfThePerson) {
    TfrmInvTaxFreeF f(kSubject, kEntryInvoice);
    int certified = -1, viewed = -1;
    // The module hooks are replaced by lambdas that record the customer id passed to them;
    // AskTaxFreePeriod answers with the whole of 2026.
    modules::ShowTaxInvProCertification = [&](int custId) { certified = custId; };
    modules::AskTaxFreePeriod = [](QDate& from, QDate& to) {
        from = QDate(2026, 1, 1);
        to = QDate(2026, 12, 31);
        return true;
    };
    modules::ShowTaxFreeOperations = [&](int custId, const QDate& from, const QDate&) {
        viewed = custId;
        EXPECT_EQ(from, QDate(2026, 1, 1));
    };
    // Without a person the operations of nobody; the invoices ahead ask for the person.
    f.btnPayments->click();
    // With no person chosen, the operations view is still opened, for customer id 0.
    EXPECT_EQ(viewed, 0);
    // With rIsDdsInMend at 0 the unpaid invoices are refused outright. At 1 the person is asked
    // for first, and the certification is never reached.
    InstitutionConfig.rIsDdsInMend = 0;
    f.btnUnpaid->click();
    EXPECT_EQ(rec->texts(), QStringList{texts::kNoInvoicesAhead});
    InstitutionConfig.rIsDdsInMend = 1;
    rec->messages.clear();
    f.btnUnpaid->click();
    EXPECT_EQ(rec->texts(), QStringList{texts::kChooseObligedPerson});
    EXPECT_EQ(certified, -1);

    f.edtVATN->setText(QStringLiteral("0541010010"));
    f.FindTaxFreeRecipient();
    f.btnPayments->click();
    // Once the person is found, both views receive the person's id.
    EXPECT_EQ(viewed, kPerson);
    f.btnUnpaid->click();
    EXPECT_EQ(certified, kPerson);
    // The setting and every replaced hook are reset, so later tests see their defaults.
    InstitutionConfig.rIsDdsInMend = 0;
    modules::ShowTaxInvProCertification.reset();
    modules::AskTaxFreePeriod.reset();
    modules::ShowTaxFreeOperations.reset();
}

}  // namespace
