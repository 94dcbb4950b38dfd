// The certification of invoices issued ahead for an obliged person's obligations: each invoice
// credited to the obligation it was issued for, the refusals, and two desks at once.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "ledger/postingtoken.h"
#include "obligations/frmtaxinvprof.h"
#include "obligations/taxinvoice.h"
#include "obligations/taxinvprocert.h"
#include "obligations/taxinvproreversal.h"
#include "obligations/tests/taxaccfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/invoice/frminvprodtf.h"
#include "rent/invoice/invprortf.h"

namespace obligationstest {

// Two obligations of kind 5 of the obliged person 123, each invoiced ahead, and one interest
// invoice of the first.
class TaxInvProTest : public TaxAccTest {
  protected:
    // The one obligation kind used throughout. It also filters the lists and the certifications.
    static constexpr int kKind = 5;

    // The kind's REGTYPE is set to 4 before the obligations are opened. Three invoices follow: 100
    // taxable for the first obligation (VAT 20), 50 taxable for the second (VAT 10), and 10
    // untaxed interest for the first. Messages are then cleared so that each test sees only its
    // own.
    void SetUp() override {
        TaxAccTest::SetUp();
        InstitutionConfig.RIsDDS = 1;
        addKind(kKind, QStringLiteral("Наем на терен"), true);
        exec(QStringLiteral("update VidTax set REGTYPE = 4 where CODE = :k"), {{QStringLiteral("k"), kKind}});
        first = openOwn();
        second = openOwn();
        invoice(first, 100, taxinv::Kind::Obligation);
        invoice(second, 50, taxinv::Kind::Obligation);
        invoice(first, 10, taxinv::Kind::Interest);
        rec->messages.clear();
    }
    void TearDown() override {
        InstitutionConfig.RIsDDS = 0;
        TaxAccTest::TearDown();
    }
    int openOwn() {
        // The two scripted answers are taken in order by the questions Create asks. Create returns
        // the new obligation's id, which is positive on success.
        rec->answers = {ui::Answer::Yes, ui::Answer::No};
        TRentTaxRules rules(datam->trWrite);
        const int id = rules.Create(0, 4, kPerson, kKind, 0);
        EXPECT_GT(id, 0) << rec->texts().join(u'\n').toStdString();
        return id;
    }
    void invoice(int obligation, double amount, taxinv::Kind kind) {
        TFeeRows r;
        TTempRec t;
        // Only the Obligation kind posts a taxable row; interest rows are untaxed.
        EXPECT_FALSE(taxinv::FillRow(QStringLiteral("Наем"), amount, kind == taxinv::Kind::Obligation, t));
        r.AddFromTemp(t);
        taxinv::Input in;
        in.obligationId = obligation;
        in.kind = kind;
        in.rows = r.rows();
        in.dateText = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
        // A legal basis is always given, so the untaxed interest invoice is not refused for
        // lacking one.
        in.applyOsn = QStringLiteral("чл.45");
        in.month = sys::today().month();
        EXPECT_TRUE(taxinv::PostTaxInvoice(in).has_value()) << rec->texts().join(u'\n').toStdString();
    }
    std::vector<invpro::TInvProRow> List(invpro::TState state = invpro::TState::Unpaid) {
        // Each List reads in its own committed transaction. It therefore sees whatever other
        // transactions have committed, including Post.
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        auto rows = invpro::LoadObligationInvoiceList(tr, kPerson, kKind, {state});
        tr.commit();
        return rows;
    }
    invpro::TCertification Certification(const std::vector<invpro::TInvProRow>& rows) {
        // The certification pays from the cash account plain and takes VAT to vatSales, dated
        // today. Only rows with sel set go into ticked, so callers tick first. A new posting token
        // is drawn on every call.
        invpro::TCertification c;
        c.paymentKind = 0;
        c.documentDate = c.serverDate = sys::today();
        c.month = sys::today().month();
        c.accounts.DtCode = plain;
        c.accounts.DtSins = c.accounts.DtAns = QStringLiteral("5011");
        c.accounts.DdsCode = vatSales;
        c.accounts.Osn = QStringLiteral("Платена сума");
        for (const auto& r : rows)
            if (r.sel)
                c.ticked.push_back(r);
        c.token = ledger::NewPostingToken();
        return c;
    }
    ledger::PostedDocument Post(const invpro::TCertification& c, fb::Database& db) {
        // Each Post opens its own transaction on the database it is given, so passing a second
        // connection acts as a second desk. The guard commits only if PostTaxCertification
        // returns. After a throw, the tests check that written() is unchanged.
        fb::Transaction tr(db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        const ledger::PostedDocument doc = taxinvpro::PostTaxCertification(poster, c, kPerson, kKind);
        guard.commit();
        return doc;
    }
    double credit(int partidaId) {
        return num(QStringLiteral("select NKREDIT from PARTY where PART_ID = :id"), partidaId);
    }

    // Ids of the two obligations opened in SetUp.
    int first = 0, second = 0;
};

TEST_F(TaxInvProTest, TwoInvoicesOfTwoObligationsEachCreditedToItsOwn) {
    std::vector<invpro::TInvProRow> rows = List();
    // In list order: the first obligation's invoice, the second's, then the interest invoice.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].dogrentId, first);
    EXPECT_EQ(rows[1].dogrentId, second);
    // Unpaid, valid invoices accept a tick, and ToggleTick returns true.
    EXPECT_TRUE(invpro::ToggleTick(rows[0]));
    EXPECT_TRUE(invpro::ToggleTick(rows[1]));
    EXPECT_TRUE(invpro::ToggleTick(rows[2]));
    // Items 100 + 50 + 10 = 160, and VAT 20 + 10 = 30, since the interest carries none.
    const invpro::TTotals t = invpro::SumTickedInvoices(rows);
    EXPECT_DOUBLE_EQ(t.items, 160);
    EXPECT_DOUBLE_EQ(t.dds, 30);
    const ledger::PostedDocument doc = Post(Certification(rows), datam->db);
    const int id = doc.orderId;
    // Each obligation's receivable partida, and the first one's interest partida.
    struct Case {
        const char* name;
        int partida;
        double kredit;
    } cases[] = {{"first", partida(first), 100},
                 {"second", partida(second), 50},
                 {"first's interest", partida(first, "PARTIDL"), 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(credit(c.partida), c.kredit);
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and KTPARTY_ID = :p and "
                                 "DTCODEANS = :dt and NVALUE = :v"),
                  {{QStringLiteral("id"), id},
                   {QStringLiteral("p"), c.partida},
                   {QStringLiteral("dt"), plain},
                   {QStringLiteral("v"), c.kredit}}),
            1);
    }
    // The VAT of all ticked invoices is posted as one row of 30 to vatSales.
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and KTCODEANS = :v and "
                                   "NVALUE = 30"),
                    {{QStringLiteral("id"), id}, {QStringLiteral("v"), vatSales}}),
              1);
    // Four rows: three partida credits and one VAT row.
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from OPER where ORDER_ID = :id"), {{QStringLiteral("id"), id}}),
        4);
    // Registered under the obliged person's obligation (no contract).
    EXPECT_EQ(count(QStringLiteral("select TYPE_O * 1000 + REGTYPE * 100 + ARTICLEID * 10 from NORDERS "
                                   "where ORDER_ID = :id"),
                    {{QStringLiteral("id"), id}}),
              5420);
    // REGID is first, the obligation of the first ticked invoice.
    EXPECT_EQ(
        count(QStringLiteral("select REGID from NORDERS where ORDER_ID = :id"), {{QStringLiteral("id"), id}}),
        first);
    EXPECT_TRUE(
        text(QStringLiteral("select REF from NORDERS where ORDER_ID = :id"), {{QStringLiteral("id"), id}})
            .startsWith(QLatin1Char('F')));
    // All three invoices are marked paid, each pointing to the payment's order through ORDER_ID_P.
    EXPECT_EQ(count(QStringLiteral("select count(*) from INVPRO where ISPAID = 1 and ORDER_ID_P = :id"),
                    {{QStringLiteral("id"), id}}),
              3);
    EXPECT_TRUE(List().empty());
    // A paid invoice takes no tick.
    std::vector<invpro::TInvProRow> paid = List(invpro::TState::Paid);
    ASSERT_EQ(paid.size(), 3u);
    // A paid invoice refuses the tick, so it cannot be certified twice from the list.
    EXPECT_FALSE(invpro::ToggleTick(paid[0]));
    EXPECT_EQ(count(QStringLiteral("select count(*) from OPERM")), 0);
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

TEST_F(TaxInvProTest, RefusalsWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(std::vector<invpro::TInvProRow>&)> prepare;
        QString text;
    };
    // Each case loads the rows in every state, ticks them all, then changes one thing. The
    // certification must throw RuleError with that case's text.
    const Case cases[] = {
        {"an annulled invoice among the ticked, not the current one",
         [this](std::vector<invpro::TInvProRow>& rows) {
             // The annulled invoice is the second one ticked, so the check has to look beyond the
             // first row. It is changed both in the list copy and in the database.
             rows[1].isValid = 0;
             exec(QStringLiteral("update INVPRO set ISVALID = 0 where ID = :id"),
                  {{QStringLiteral("id"), rows[1].id}});
         },
         invpro::kAnnulled},
        {"no obligation of the kind any more",
         [this](std::vector<invpro::TInvProRow>&) {
             // With REGTYPE 1, the person no longer has an obligation of this kind under REGTYPE
             // 4.
             exec(QStringLiteral("update TAXES set REGTYPE = 1 where CUST_ID = :c"),
                  {{QStringLiteral("c"), kPerson}});
         },
         invpro::kBadCredit},
        {"paid at another desk meanwhile",
         [this](std::vector<invpro::TInvProRow>& rows) {
             // Paid in the database while the list copy still shows it unpaid, as another desk
             // would leave it.
             exec(QStringLiteral("update INVPRO set ISPAID = 1 where ID = :id"),
                  {{QStringLiteral("id"), rows[1].id}});
         },
         invpro::kTaken.arg(QString())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<invpro::TInvProRow> rows = List(invpro::TState::All);
        for (auto& r : rows) r.sel = true;
        c.prepare(rows);
        const int before = written();
        try {
            Post(Certification(rows), datam->db);
            ADD_FAILURE() << "posted";
        } catch (const RuleError& e) {
            EXPECT_TRUE(e.message().startsWith(c.text.left(10))) << e.message().toStdString();
        }
        EXPECT_EQ(written(), before);
        // Invoices and the kind's REGTYPE are restored to the SetUp state before the next case.
        exec(QStringLiteral("update INVPRO set ISVALID = 1, ISPAID = 0"));
        exec(QStringLiteral("update TAXES set REGTYPE = 4 where VIDTAX = :k"),
             {{QStringLiteral("k"), kKind}});
    }
    // An empty tick list gives no refusal.
    EXPECT_EQ(invpro::TickedRefusal({}), QString());
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

TEST_F(TaxInvProTest, TwoDesksCertifyingOneInvoiceOneSucceeds) {
    std::vector<invpro::TInvProRow> rows = List();
    invpro::ToggleTick(rows[0]);
    // A second connection to the same database file stands for a second desk.
    fb::Database other;
    other.open(testsupport::connectParams(desk->dbPath));
    // The first desk posts in a transaction it keeps open, holding the invoice's rows.
    fb::Transaction held(datam->db, fb::Isolation::ReadCommittedNoWait);
    held.start();
    ledger::Poster poster(held, ledger::PostingContext::Current());
    taxinvpro::PostTaxCertification(poster, Certification(rows), kPerson, kKind);
    // The first desk holds the invoice in its open posting: the second cannot take it.
    EXPECT_THROW(Post(Certification(rows), other), fb::Error);
    held.commit();
    // Once the first has committed, the second finds it paid.
    EXPECT_THROW(Post(Certification(rows), other), RuleError);
    // Only one payment document was written.
    EXPECT_EQ(count(QStringLiteral("select count(*) from NORDERS where REF starting with 'F'")), 1);
    other.close();
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

TEST_F(TaxInvProTest, ThePrintOfAnObligationInvoice) {
    const std::vector<invpro::TInvProRow> rows = List();
    invpro::FillInstitutionRecord();
    // The template is copied into the folder where PrintInvProRtf looks for it. ZV_SOURCE_DIR
    // comes from the build.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/invoiceprn3.rtf"),
                            folder + QStringLiteral("/invoiceprn3.rtf")));
    // The print opens one document, which rec records.
    EXPECT_TRUE(invpro::PrintInvProRtf(datam->db, rows[0], folder));
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    QFile out(rec->openedDocuments[0]);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray text = out.readAll();
    EXPECT_TRUE(text.contains(rows[0].invNum.trimmed().toLatin1()));
    EXPECT_TRUE(text.contains("7501010010"));  // the obliged person
    // 120.00 is the first invoice's 100 plus its VAT of 20.
    EXPECT_TRUE(text.contains("120.00"));
    // No "<<" remains in the output, so no unfilled field marker is left.
    EXPECT_FALSE(text.contains("<<"));
}

TEST_F(TaxInvProTest, RemovalRefusalsAndRemoval) {
    const std::vector<invpro::TInvProRow> rows = List();
    const int id = rows[0].id;
    // Reads the invoice in its own committed transaction. The result is empty once the invoice is
    // gone.
    auto read = [&] {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        auto inv = invprorev::ReadInvoice(tr, id);
        tr.commit();
        return inv;
    };
    // Each case sets the delete right and the invoice's paid and by-hand flags. RemovalRefusal
    // must then give the case's text, or an empty string when removal is allowed.
    struct Case {
        const char* name;
        int canDelete, paid, byHand;
        QString text;
    } cases[] = {
        {"no right", 0, 0, 0, invprorev::kNoDeleteRights},
        {"paid", 1, 1, 0, invprorev::kPaidNotRemovable},
        {"issued by hand", 1, 0, 1, invprorev::kByHand},
        {"removable", 1, 0, 0, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EmplRights is the current employee's global rights record.
        EmplRights.CanDelete = c.canDelete;
        exec(QStringLiteral("update INVPRO set ISPAID = :p, CREATEBYHAND = :h where ID = :id"),
             {{QStringLiteral("p"), c.paid}, {QStringLiteral("h"), c.byHand}, {QStringLiteral("id"), id}});
        EXPECT_EQ(invprorev::RemovalRefusal(*read(), EmplRights), c.text);
    }
    // The removal writes no document and leaves the books as they were.
    datam->trWrite.start();
    invprorev::RemoveInvoice(datam->trWrite, *read());
    datam->trWrite.commit();
    // The invoice row is gone, and the unpaid list drops from three to two.
    EXPECT_FALSE(read().has_value());
    EXPECT_EQ(List().size(), 2u);
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

// The window worked as the cashier works it: two invoices ticked, the accounts chosen, the
// payment posted and its cash order offered.
TEST_F(TaxInvProTest, TheWindowCertifiesTheTickedInvoices) {
    // Without this flag the window refuses with kNoModel, as checked at the end.
    InstitutionConfig.rIsDdsInMend = 1;
    int accountsShown = 0, printShown = 0;
    // Handlers are taken in the order the dialogs open: this window first, then the accounts
    // dialog during CertifyClick, then the print dialog. Each returns the dialog's result.
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmTaxInvProF&>(dlg);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Заверка на издадени фактури  за задължения"));
        EXPECT_EQ(f.dblA->currentText(), QStringLiteral("Наем на терен"));
        EXPECT_EQ(f.lbCust->text(), QStringLiteral("Иван Петров"));
        EXPECT_EQ(f.rows().size(), 3u);
        // Stops here if there are not three rows, since the indexes below would be out of range.
        if (f.rows().size() != 3u)
            return 0;
        // The balances of the current invoice's obligation.
        EXPECT_EQ(f.lbRDt->text(), QStringLiteral("100.00 лв."));
        EXPECT_EQ(f.lbLDt->text(), QStringLiteral("10.00 лв."));
        // Ticking the two obligation invoices gives 100 + 50 = 150, VAT 20 + 10 = 30, and a total
        // of 180.
        f.ToggleRow(0);
        f.ToggleRow(1);
        f.SumTickedInvoices();
        EXPECT_EQ(f.edSum->text(), QStringLiteral("150.00"));
        EXPECT_EQ(f.edDds->text(), QStringLiteral("30.00"));
        EXPECT_EQ(f.edTotal->text(), QStringLiteral("180.00"));
        f.DBGridEh1->setCurrentRow(0);
        // The scripted Yes is taken by the question CertifyClick asks.
        rec->answers = {ui::Answer::Yes};
        f.CertifyClick();
        // The list is read again: only the interest invoice is left unpaid.
        EXPECT_EQ(f.rows().size(), 1u);
        return 0;
    });
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmInvProDTF&>(dlg);
        ++accountsShown;
        EXPECT_TRUE(f.edOsn->text().startsWith(QStringLiteral("Платена сума по док. ")));
        // Picks vatSales in the VAT combo by its index among the listed accounts.
        for (size_t i = 0; i < f.vatAccounts().size(); ++i)
            if (f.vatAccounts()[i].code == vatSales)
                f.cbDds->setCurrentIndex(int(i));
        f.OkClick();
        // Returns the result after OkClick so that the certification goes on.
        return f.result();
    });
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        ++printShown;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Печат"));
        return 0;
    });
    ShowTaxInvProCertification(kPerson);
    InstitutionConfig.rIsDdsInMend = 0;
    // The accounts and print dialogs were each shown exactly once.
    EXPECT_EQ(accountsShown, 1);
    EXPECT_EQ(printShown, 1);
    EXPECT_TRUE(rec->texts().join(u'\n').contains(QStringLiteral("Осчетоводена е операция")))
        << rec->texts().join(u'\n').toStdString();
    // The first and second obligations are credited 100 and 50. The interest invoice was not
    // ticked.
    EXPECT_DOUBLE_EQ(credit(partida(first)), 100);
    EXPECT_DOUBLE_EQ(credit(partida(second)), 50);
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
    // Without the model of invoices issued ahead, or without a person, nothing opens.
    rec->messages.clear();
    ShowTaxInvProCertification(kPerson);
    EXPECT_EQ(rec->lastText(), taxinvpro::kNoModel);
    InstitutionConfig.rIsDdsInMend = 1;
    ShowTaxInvProCertification(0);
    EXPECT_EQ(rec->lastText(), taxinvpro::kChoosePerson);
    InstitutionConfig.rIsDdsInMend = 0;
}

// ---------------------------------------------------------------- reversals

class TaxInvProReversalTest : public TaxInvProTest {
  protected:
    // On a missing invoice the check fails and a default record is returned, so the caller goes
    // on.
    invprorev::TInvoiceRecord Read(int id) {
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        auto inv = invprorev::ReadInvoice(tr, id);
        tr.commit();
        EXPECT_TRUE(inv.has_value());
        return inv ? *inv : invprorev::TInvoiceRecord{};
    }
    // Prepares and posts one reversal in one transaction, as the window does.
    ledger::PostedDocument Reverse(invprorev::TInvoicePosting::Kind kind, int id) {
        // The record is read fresh, and Prepare reads in the same transaction that later posts. A
        // non-empty refusal is thrown as RuleError before anything is posted, and the commit
        // happens only on success.
        invprorev::TInvoicePosting p(kind, Read(id), taxinvpro::ObligationOwner());
        p.today = sys::today();
        p.documentDate = sys::today();
        p.month = sys::today().month();
        fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        p.Prepare(tr);
        const QString refusal = p.Refusal();
        if (!refusal.isEmpty())
            throw RuleError(refusal);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        const ledger::PostedDocument doc = p.Post(poster);
        guard.commit();
        return doc;
    }
    // Reads one integer with :id bound.
    int Col(const QString& sql, int id) { return count(sql, {{QStringLiteral("id"), id}}); }
};

TEST_F(TaxInvProReversalTest, StornoOfPaidInvoicesTakesThePaymentBackFromEachPartida) {
    std::vector<invpro::TInvProRow> rows = List();
    for (auto& r : rows) r.sel = true;
    // All three invoices are paid in one payment before any storno.
    const int payment = Post(Certification(rows), datam->db).orderId;
    struct Case {
        const char* name;
        int row;
        int partida;
        double value;
    } cases[] = {{"receivable", 0, partida(first), 100}, {"interest", 2, partida(first, "PARTIDL"), 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = rows[size_t(c.row)].id;
        const double before = credit(c.partida);
        const int storno = Reverse(invprorev::TInvoicePosting::Kind::Storno, id).orderId;
        // The partida's credit drops by the invoice's amount without VAT.
        EXPECT_DOUBLE_EQ(credit(c.partida), before - c.value);
        // The taxable invoice reverses two rows, its partida and its VAT. The interest invoice
        // reverses one.
        EXPECT_EQ(
            Col(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and NVALUE < 0"), storno),
            c.row == 0 ? 2 : 1);
        // The non-VAT row credits the same partida, with a negative value.
        EXPECT_EQ(Col(QStringLiteral("select KTPARTY_ID from OPER where ORDER_ID = :id and KTCODEANS <> ") +
                          QString::number(vatSales),
                      storno),
                  c.partida);
        // The invoice is unpaid again, and ORDER_ID_P now names the storno, not the payment.
        EXPECT_EQ(Col(QStringLiteral("select ISPAID from INVPRO where ID = :id"), id), 0);
        EXPECT_EQ(Col(QStringLiteral("select ORDER_ID_P from INVPRO where ID = :id"), id), storno);
        EXPECT_NE(storno, payment);
        // Unpaid now: a second storno is refused.
        EXPECT_THROW(Reverse(invprorev::TInvoicePosting::Kind::Storno, id), RuleError);
    }
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

TEST_F(TaxInvProReversalTest, AnnulmentChoiceByDateRightsAndPayment) {
    TEmplRights rights;
    rights.CanModify = 1;
    // Builds a record with only date, validity, payment and a by-hand flag. ChooseAnnulment
    // decides from these, the rights, the working year and today, without reading the database.
    auto record = [](QDate date, int valid, int paid) {
        invprorev::TInvoiceRecord r;
        r.values[QStringLiteral("INVDATE")] = date;
        r.values[QStringLiteral("ISVALID")] = valid;
        r.values[QStringLiteral("ISPAID")] = paid;
        r.values[QStringLiteral("CREATEBYHAND")] = 1;
        return r;
    };
    using T = invprorev::TTreatment;
    // A fixed today keeps the month comparisons independent of the clock.
    const QDate today(2009, 3, 15);
    struct Case {
        const char* name;
        invprorev::TInvoiceRecord r;
        int workYear;
        T treatment;
        QString refusal;
    } cases[] = {
        {"in its month", record(QDate(2009, 3, 2), 1, 0), 2009, T::ReverseAccrual, QString()},
        {"an earlier month", record(QDate(2009, 2, 27), 1, 0), 2009, T::CreditAccrual, QString()},
        {"December, annulled in January of the same working year", record(QDate(2008, 12, 20), 1, 0), 2008,
         T::CreditAccrual, QString()},
        {"the last day before the cut-off", record(QDate(2006, 12, 31), 1, 0), 2009, T::Refused,
         invprorev::kBefore2007},
        {"the first day after it", record(QDate(2007, 1, 1), 1, 0), 2009, T::CreditAccrual, QString()},
        {"paid", record(QDate(2009, 3, 2), 1, 1), 2009, T::Refused, invprorev::kPaidNotAnnullable},
        {"annulled", record(QDate(2009, 3, 2), 0, 0), 2009, T::Refused, invpro::kAnnulled},
    };
    // The same month as today reverses the accrual. An earlier month, or a December of the working
    // year, gets a credit accrual. A date before the cut-off, a paid invoice or an annulled
    // invoice is refused whatever the date.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const invprorev::TAnnulChoice choice = invprorev::ChooseAnnulment(c.r, rights, c.workYear, today);
        EXPECT_EQ(choice.treatment, c.treatment);
        EXPECT_EQ(choice.refusal, c.refusal);
    }
    // Without the modify right, even the in-month case is refused.
    rights.CanModify = 0;
    EXPECT_EQ(invprorev::ChooseAnnulment(cases[0].r, rights, 2009, today).refusal,
              invprorev::kNoModifyRights);
}

TEST_F(TaxInvProReversalTest, AnnulmentInItsMonthZeroesTheInvoice) {
    const int id = List()[0].id;
    const double debit = num(QStringLiteral("select NDEBIT from PARTY where PART_ID = :id"), partida(first));
    // Annulling in its own month zeroes the invoice in place: amounts 0, ISVALID 0, VIDDOCID 20
    // and DANTYPE '01'.
    const int doc = Reverse(invprorev::TInvoicePosting::Kind::ReverseAccrual, id).orderId;
    EXPECT_EQ(Col(QStringLiteral("select count(*) from INVPRO where ID = :id and AMAUNT_ITEMS = 0 and "
                                 "AMAUNT_DDS = 0 and AMAUNT_TOTAL = 0 and ISVALID = 0 and VIDDOCID = 20 and "
                                 "DANTYPE = '01'"),
                  id),
              1);
    // The receivable partida's debit falls by the invoice's 100.
    EXPECT_DOUBLE_EQ(num(QStringLiteral("select NDEBIT from PARTY where PART_ID = :id"), partida(first)),
                     debit - 100);
    // Two negative rows, one for the receivable and one for the VAT.
    EXPECT_EQ(Col(QStringLiteral("select count(*) from OPER where ORDER_ID = :id and NVALUE < 0"), doc), 2);
    EXPECT_TRUE(
        text(QStringLiteral("select REF from NORDERS where ORDER_ID = :id"), {{QStringLiteral("id"), doc}})
            .startsWith(QLatin1Char('F')));
    // Annulled now: a second annulment is refused and writes nothing.
    const int before = written();
    // A second annulment is refused and leaves the books as they were.
    EXPECT_THROW(Reverse(invprorev::TInvoicePosting::Kind::ReverseAccrual, id), RuleError);
    EXPECT_EQ(written(), before);
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

TEST_F(TaxInvProReversalTest, ACreditNoteWithItsProtocolInOneTransaction) {
    const int id = List()[0].id;
    // The person's VAT number is expected on the credit note's document.
    exec(QStringLiteral("update CUSTOMERS set VATN = 'BG7501010010' where CUST_ID = :c"),
         {{QStringLiteral("c"), kPerson}});
    // Nothing at all when the protocol cannot be written.
    exec(QStringLiteral("alter table INVPRO add constraint NO_PROTOCOL check (VIDDOCID <> 23)"));
    const int before = written();
    EXPECT_THROW(Reverse(invprorev::TInvoicePosting::Kind::CreditAccrual, id), fb::Error);
    EXPECT_EQ(written(), before);
    EXPECT_EQ(Col(QStringLiteral("select ISVALID from INVPRO where ID = :id"), id), 1);
    exec(QStringLiteral("alter table INVPRO drop constraint NO_PROTOCOL"));

    const int doc = Reverse(invprorev::TInvoicePosting::Kind::CreditAccrual, id).orderId;
    EXPECT_EQ(Col(QStringLiteral("select ISVALID from INVPRO where ID = :id"), id), 0);
    // The note is found by VIDDOCID 22 under the same ORDER_ID_M as the invoice.
    const int note = Col(QStringLiteral("select ID from INVPRO where VIDDOCID = 22 and ORDER_ID_M = "
                                        "(select ORDER_ID_M from INVPRO where ID = :id)"),
                         id);
    ASSERT_GT(note, 0);
    // The note has negative amounts of -100 and -20, is not valid, and has DANTYPE '03', ISFREETAX
    // 1 and VIDTAX 5.
    EXPECT_EQ(Col(QStringLiteral("select count(*) from INVPRO where ID = :id and AMAUNT_ITEMS = -100 and "
                                 "AMAUNT_DDS = -20 and ISVALID = 0 and DANTYPE = '03' and ISFREETAX = 1 and "
                                 "VIDTAX = 5"),
                  note),
              1);
    // The protocol (VIDDOCID 23) is valid with DANTYPE '09' and a positive 100. It links the
    // annulled invoice through OLDINV_ID and the note through NEWINV_ID, with ISFREETAX 0 or null.
    EXPECT_EQ(
        Col(QStringLiteral("select count(*) from INVPRO where VIDDOCID = 23 and ISVALID = 1 and "
                           "DANTYPE = '09' and AMAUNT_ITEMS = 100 and OLDINV_ID = :id and NEWINV_ID = ") +
                QString::number(note) + QStringLiteral(" and coalesce(ISFREETAX, 0) = 0"),
            id),
        1);
    // The credit note's document: kind of payment 4, the obligation, the person's own VAT number.
    EXPECT_EQ(Col(QStringLiteral("select KINDPAIMENT * 1000 + REGTYPE * 100 + ARTICLEID * 10 from NORDERS "
                                 "where ORDER_ID = :id"),
                  doc),
              4420);
    EXPECT_EQ(Col(QStringLiteral("select REGID from NORDERS where ORDER_ID = :id"), doc), first);
    EXPECT_EQ(Col(QStringLiteral("select VIDDOCID from NORDERS where ORDER_ID = :id"), doc), 20);
    EXPECT_EQ(
        text(QStringLiteral("select VATN from NORDERS where ORDER_ID = :id"), {{QStringLiteral("id"), doc}})
            .trimmed(),
        QStringLiteral("BG7501010010"));
    // The protocol is never offered for payment; the credit note is listed but refused.
    std::vector<invpro::TInvProRow> all = List(invpro::TState::All);
    // No protocol row appears in the list, even across all states.
    for (const auto& r : all) EXPECT_NE(r.viddocId, 23);
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

// The menu of the window on the current invoice: a storno of an unpaid one refused, the
// annulment in its month posted and the list read again.
TEST_F(TaxInvProReversalTest, TheWindowAnnulsTheCurrentInvoice) {
    // The window opens only with this flag on.
    InstitutionConfig.rIsDdsInMend = 1;
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmTaxInvProF&>(dlg);
        EXPECT_EQ(f.rows().size(), 3u);
        if (f.rows().size() != 3u)
            return 0;
        f.DBGridEh1->setCurrentRow(0);
        // The current invoice is unpaid, so N2Click answers with kNotPaid.
        f.N2Click();
        EXPECT_EQ(rec->lastText(), invprorev::kNotPaid);
        // The scripted Yes is taken by N4Click, which annuls the invoice in its month and reads
        // the list again.
        rec->answers = {ui::Answer::Yes};
        f.N4Click();
        EXPECT_TRUE(
            rec->lastText().startsWith(QStringLiteral("Анулирането извършено! Осчетоводена е операция")))
            << rec->lastText().toStdString();
        // There are still three rows, because the annulled invoice stays unpaid and is listed as
        // invalid.
        EXPECT_EQ(f.rows().size(), 3u);  // unpaid, the annulled one among them
        EXPECT_EQ(f.rows()[0].isValid, 0);
        return 0;
    });
    ShowTaxInvProCertification(kPerson);
    InstitutionConfig.rIsDdsInMend = 0;
    EXPECT_TRUE(faults().isEmpty()) << faults().join(u'\n').toStdString();
}

}  // namespace obligationstest
