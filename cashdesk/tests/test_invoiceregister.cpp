/*
 * Tests the invoice register in two layers: first BuildRegisterQuery, which turns a period filter
 * into SQL, bound parameters and a caption, checked without a database; then the register window
 * and the invreg helpers on a desk where SetUp posts three invoice documents. Searches run over
 * the grid::RowModel that LoadReportQuery fills, in id order. Removal passes a rights check, a
 * password input and a confirmation, then writes a log line. The printing paths write an RTF list
 * or a cash-device input file, which the tests read back. Input and person-search dialogs are
 * scripted by queuing recorder handlers before the click that opens them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>

#include "cashdesk/frminvregister.h"
#include "cashdesk/invoiceregister.h"
#include "cashdesk/tests/feefixture.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/ulog.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"

namespace {

using feetest::FeeDeskTest;
using feetest::kExempt;
using feetest::kTaxable;

// Expected for either cash model when a document has no lines fit for a fiscal receipt.
const QString kNoLines = QStringLiteral(
    "Не може да се разпечата фискален бон, защото таблицата с елементите на документа е празна");

// ---------------------------------------------------------------- the period's statement

TEST(InvoiceRegisterQuery, PeriodKindAndPaymentBecomeBoundValuesAndTheCaption) {
    // An invalid QVariant in kind or pay means that parameter and its SQL condition must both be
    // absent.
    struct Case {
        const char* what;
        invreg::PeriodFilter f;
        QDate from, to;
        QVariant kind, pay;
        QString caption;
    };
    invreg::PeriodFilter feb;
    // February of a leap year, so the end bound must land on the 29th.
    feb.startMonth = 2, feb.startYear = 2008, feb.endMonth = 2, feb.endYear = 2008;
    invreg::PeriodFilter tickedEmpty = feb;
    // Boxes ticked with nothing chosen: the case expects no kind or pay parameter and the plain
    // caption.
    tickedEmpty.byKind = true, tickedEmpty.byPayment = true;
    invreg::PeriodFilter kind = feb;
    kind.byKind = true, kind.kindId = 21, kind.kindName = QStringLiteral("Кредитно известие");
    invreg::PeriodFilter thirdPay = feb;
    // paymentIndex 2 binds pay as 2, and the caption gets an empty payment name after its label.
    thirdPay.byPayment = true, thirdPay.paymentIndex = 2;
    invreg::PeriodFilter both = kind;
    // With endMonth 3 the range runs to the last day of March.
    both.endMonth = 3, both.byPayment = true, both.paymentIndex = 1;
    invreg::PeriodFilter untickedChosen = feb;
    // Values chosen but boxes unticked: only the by-flags decide whether a filter applies.
    untickedChosen.kindId = 21, untickedChosen.paymentIndex = 0;
    const QString base = QStringLiteral("Документи от 01.02.2008 до 29.02.2008");
    const Case cases[] = {
        {"the leap February whole", feb, {2008, 2, 1}, {2008, 2, 29}, {}, {}, base},
        {"boxes ticked without a choice filter nothing",
         tickedEmpty,
         {2008, 2, 1},
         {2008, 2, 29},
         {},
         {},
         base},
        {"boxes not ticked filter nothing", untickedChosen, {2008, 2, 1}, {2008, 2, 29}, {}, {}, base},
        {"a kind",
         kind,
         {2008, 2, 1},
         {2008, 2, 29},
         21,
         {},
         base + QStringLiteral(" , Вид  Кредитно известие")},
        {"the empty third payment item is kind 2",
         thirdPay,
         {2008, 2, 1},
         {2008, 2, 29},
         {},
         2,
         base + QStringLiteral(" , Начин на плащане ")},
        {"kind and payment",
         both,
         {2008, 2, 1},
         {2008, 3, 31},
         21,
         1,
         QStringLiteral("Документи от 01.02.2008 до 31.03.2008 , Вид  Кредитно известие , Начин на "
                        "плащане Чрез разплащателна с/ка")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto q = invreg::BuildRegisterQuery(c.f);
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->caption, c.caption);
        QMap<QString, QVariant> p;
        // Each typed parameter is flattened into a QVariant under its name so the cases can
        // compare them.
        for (const auto& [name, value] : q->params) p[name] = value.toVariant();
        EXPECT_EQ(p.value(QStringLiteral("dfrom")).toDate(), c.from);
        EXPECT_EQ(p.value(QStringLiteral("dto")).toDate(), c.to);
        EXPECT_EQ(p.value(QStringLiteral("kind")), c.kind);
        EXPECT_EQ(p.value(QStringLiteral("pay")), c.pay);
        // Each condition must appear in the SQL exactly when its parameter is bound.
        EXPECT_EQ(q->sql.contains(QStringLiteral("VIDDOCID =")), c.kind.isValid());
        EXPECT_EQ(q->sql.contains(QStringLiteral("KINDPAYMENT =")), c.pay.isValid());
        // Rows come back in invoice id order, which the search tests' row numbers count on.
        EXPECT_TRUE(q->sql.endsWith(QStringLiteral("order by I.ID")));
    }
}

TEST(InvoiceRegisterQuery, RefusalsAndAMonthNotChosen) {
    // A month of 0 at either end means no month chosen: an empty result, not a RuleError.
    invreg::PeriodFilter f;
    f.startMonth = 0, f.startYear = 2008, f.endMonth = 3, f.endYear = 2008;
    EXPECT_FALSE(invreg::BuildRegisterQuery(f).has_value());
    f.startMonth = 3, f.endMonth = 0;
    EXPECT_FALSE(invreg::BuildRegisterQuery(f).has_value());
    struct Case {
        int sm, sy, em, ey;
        QString text;
    } cases[] = {
        {4, 2008, 3, 2008, QStringLiteral("Крайната дата предхожда началната! Бъдете по внимателни!")},
        {12, 2006, 2, 2007,
         QStringLiteral(
             "С тази версия на продукта можете да разглеждате фактури издавани след 01.01.2007 г.")},
    };
    // Ranges that are chosen but wrong throw RuleError carrying the text to show: an end before
    // the start, or a start before the earliest period the register covers.
    for (const Case& c : cases) {
        f.startMonth = c.sm, f.startYear = c.sy, f.endMonth = c.em, f.endYear = c.ey;
        try {
            invreg::BuildRegisterQuery(f);
            ADD_FAILURE() << "not refused";
        } catch (const RuleError& e) {
            EXPECT_EQ(e.message(), c.text);
        }
    }
}

// ---------------------------------------------------------------- on a desk

// Three invoices of two persons: two in cash, one by bank transfer.
class InvoiceRegisterTest : public FeeDeskTest {
  protected:
    void SetUp() override {
        FeeDeskTest::SetUp();
        // A VAT account is created first so that each posting's VAT line can point at it.
        vat4511 =
            addAccount(QStringLiteral("4511"), QStringLiteral("3"), QStringLiteral("ДДС за продажби"), 0);
        other =
            addPerson(QStringLiteral("Искър"), QStringLiteral("7501010005"), QStringLiteral("204567890"), 1);
        // Three documents in id order: first and third for the fixture person, second for the
        // other one; the first two are paid in cash, the third by bank.
        first = postOne(person, feetest::kEgn, QStringLiteral("115012340"), QStringLiteral("ДУНАВ ЕООД"),
                        kPayCash);
        second = postOne(other, QStringLiteral("7501010005"), QStringLiteral("204567890"),
                         QStringLiteral("ИСКЪР ЕООД"), kPayCash);
        third = postOne(person, feetest::kEgn, QStringLiteral("115012340"), QStringLiteral("ДУНАВ ЕООД"),
                        kPayBank);
        // CanDelete is a global right; TearDown resets EmplRights so it does not carry into other
        // tests.
        EmplRights.CanDelete = 1;
        // The cash device's install folder is set to a fresh datecs folder inside the test folder,
        // where the receipt test reads zorvan.inp.
        datecs = folder + QStringLiteral("/datecs");
        QDir().mkpath(datecs);
        datam->settings.cash = CashDeviceSettings{};
        datam->settings.cash.datecsInstallFolder = datecs;
    }
    void TearDown() override {
        EmplRights = TEmplRights{};
        FeeDeskTest::TearDown();
    }
    // Each document holds one taxable and one exempt row; the accounts get the VAT account's
    // fields, the document gets the customer's fields, and it is posted at the institution's VAT
    // rate. The new order id is returned, or 0 when post() returned nothing.
    int postOne(int cust, const QString& egn, const QString& bulstat, const QString& name, int payment) {
        TFeeRows rows;
        rows.AddFromTemp(rowOf(kTaxable, 1));
        rows.AddFromTemp(rowOf(kExempt, 1));
        TDTRec dt = accounts(kDocInvoiceAndPko, payment);
        dt.DdsCode = vat4511;
        dt.DdsSins = QStringLiteral("4511");
        dt.DdsAns = QStringLiteral("45113");
        dt.DdsSubAns = QStringLiteral("3");
        TFeeDocument d = document(rows, payment);
        d.custId = cust, d.egn = egn, d.bulstat = bulstat, d.custName = name;
        TFeePosting posting(d, dt, InstitutionConfig.RDDSRATE);
        const auto doc = post(posting);
        EXPECT_TRUE(doc.has_value()) << rec->lastText().toStdString();
        // The posting's messages are cleared so each test starts with an empty recorder.
        rec->messages.clear();
        return doc ? doc->orderId : 0;
    }
    invreg::PeriodFilter wholeYear() const {
        invreg::PeriodFilter f;
        f.startMonth = 1, f.startYear = WorkYear, f.endMonth = 12, f.endYear = WorkYear;
        return f;
    }
    QString num(int order) {
        // The number is trimmed before it is used as a search key.
        return text(QStringLiteral("select INVNUM from Invoices where ORDER_ID = :o"),
                    {{QStringLiteral("o"), order}})
            .trimmed();
    }
    int invoiceId(int order) {
        // count() reads the single integer, here the invoice's ID.
        return count(QStringLiteral("select ID from Invoices where ORDER_ID = :o"),
                     {{QStringLiteral("o"), order}});
    }
    // ORDER_ID of each grid row in row order, for comparison with first, second and third.
    QList<int> orders(const grid::RowModel& rows) {
        QList<int> out;
        for (int r = 0; r < rows.rowCount(); ++r) out << rows.value(r, QStringLiteral("ORDER_ID")).toInt();
        return out;
    }
    // Scripts "Търсене на лице" with the criterion and the text.
    void answerPersonSearch(int kind, const QString& t) {
        rec->dialogHandlers.push_back([kind, t](QDialog& d) {
            // dynamic_cast to a reference throws std::bad_cast if another dialog opens first, so a
            // wrong dialog order fails the test.
            auto& f = dynamic_cast<TfrmFindCustF&>(d);
            f.cbKind->setCurrentIndex(kind);
            f.edText->setText(t);
            return int(QDialog::Accepted);
        });
    }
    void answerInput(const QString& t, bool ok = true) {
        rec->dialogHandlers.push_back([t, ok](QDialog& d) {
            dynamic_cast<QInputDialog&>(d).setTextValue(t);
            // With ok false the box is rejected, which the caller sees as cancelled input.
            return int(ok ? QDialog::Accepted : QDialog::Rejected);
        });
    }

    int vat4511 = 0, other = 0, first = 0, second = 0, third = 0;
    QString datecs;
};

TEST_F(InvoiceRegisterTest, FilteredByPaymentAndKindInTheOrderOfIds) {
    grid::RowModel rows;
    // One transaction serves every reload, and each LoadReportQuery replaces the RowModel's rows.
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    invreg::PeriodFilter f = wholeYear();
    ledger::LoadReportQuery(tr, *invreg::BuildRegisterQuery(f), rows);
    EXPECT_EQ(orders(rows), (QList<int>{first, second, third}));
    EXPECT_EQ(rows.value(0, QStringLiteral("VIDNAME")).toString().trimmed(),
              text(QStringLiteral("select NAME from Viddoc where ID = 20")).trimmed());
    // Bank alone keeps third; cash with kind 20 keeps first and second; kind 21 matches none.
    f.byPayment = true, f.paymentIndex = kPayBank;
    ledger::LoadReportQuery(tr, *invreg::BuildRegisterQuery(f), rows);
    EXPECT_EQ(orders(rows), QList<int>{third});
    f.paymentIndex = kPayCash, f.byKind = true, f.kindId = 20;
    ledger::LoadReportQuery(tr, *invreg::BuildRegisterQuery(f), rows);
    EXPECT_EQ(orders(rows), (QList<int>{first, second}));
    f.kindId = 21;
    ledger::LoadReportQuery(tr, *invreg::BuildRegisterQuery(f), rows);
    EXPECT_EQ(rows.rowCount(), 0);
    // A period of another year holds none of them.
    f = wholeYear();
    // The same months one year earlier hold none of the three.
    f.startYear = f.endYear = WorkYear - 1;
    ledger::LoadReportQuery(tr, *invreg::BuildRegisterQuery(f), rows);
    EXPECT_EQ(rows.rowCount(), 0);
    tr.commitIfActive();
}

TEST_F(InvoiceRegisterTest, FindByNumberAndByEachPersonCriterion) {
    grid::RowModel rows;
    fb::Transaction tr(datam->db, fb::Isolation::ReadCommittedNoWait);
    ledger::LoadReportQuery(tr, *invreg::BuildRegisterQuery(wholeYear()), rows);
    tr.commitIfActive();
    // second sits at row 1; the same number without its last character matches nothing, so numbers
    // must match whole.
    EXPECT_EQ(invreg::FindByNumber(rows, num(second)), 1);
    EXPECT_EQ(invreg::FindByNumber(rows, num(second).left(num(second).size() - 1)), -1);
    struct Case {
        int kind;
        QString text;
        // from is the row the search starts at; row is the expected hit, or -1.
        int from, row;
    } cases[] = {
        {invreg::kByEgn, feetest::kEgn, 0, 0},
        {invreg::kByEgn, feetest::kEgn, 1, 2},           // the next match
        {invreg::kByEgn, feetest::kEgn.left(5), 0, -1},  // a number is found whole
        {invreg::kByDnom, QStringLiteral("7501010005"), 0, 1},
        {invreg::kByBulstat, QStringLiteral(" 2045 "), 0, 1},  // trimmed, its beginning
        {invreg::kByName, QStringLiteral("иск"), 0, 1},        // in capitals
        {invreg::kByName, QStringLiteral("ДУНАВ"), 1, 2},
        {invreg::kByName, QStringLiteral("ДУНАВ"), 3, -1},
        {invreg::kByName, QStringLiteral("ЕООД"), 0, -1},  // the beginning only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.kind));
        EXPECT_EQ(invreg::FindByPerson(rows, c.kind, c.text, c.from), c.row);
    }
}

// The window loads the whole year's three invoices and searches them in the grid it shows.
TEST_F(InvoiceRegisterTest, WindowFindsByNumberAndStepsThroughAPersonsInvoices) {
    TfrmInvoicesF w(*invreg::BuildRegisterQuery(wholeYear()));
    ASSERT_EQ(w.grid->rows().rowCount(), 3);
    // The number is typed into the input box that FindNumberClick opens.
    answerInput(num(third));
    w.FindNumberClick();
    EXPECT_EQ(w.grid->currentRow(), 2);
    EXPECT_TRUE(rec->messages.isEmpty());
    answerInput(QStringLiteral("999"));
    w.FindNumberClick();
    EXPECT_EQ(rec->lastText(),
              QStringLiteral("Търсената от Вас Фактура с N: 999 не бе открита в регистъра на "
                             "фактурите за избрания период"));
    // A failed search leaves the current row where it was.
    EXPECT_EQ(w.grid->currentRow(), 2);

    // The first match, then "Търси" once more and once too many.
    rec->messages.clear();
    // After each hit the window asks "Търси следваща стойност" and, when accepted, searches on
    // from the next row; so three handlers script the search, the first hit at row 0 and the
    // second at row 2.
    answerPersonSearch(invreg::kByName, QStringLiteral(" дунав "));
    rec->dialogHandlers.push_back([&](QDialog& d) {
        EXPECT_EQ(w.grid->currentRow(), 0);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Търси следваща стойност"));
        return int(QDialog::Accepted);
    });
    rec->dialogHandlers.push_back([&](QDialog&) {
        EXPECT_EQ(w.grid->currentRow(), 2);
        return int(QDialog::Accepted);
    });
    w.FindPersonClick();
    // After the second accept nothing more matches, and the message quotes the trimmed text as
    // typed.
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Не намирам повече: дунав")});
    EXPECT_EQ(w.grid->currentRow(), 2);
    EXPECT_TRUE(rec->dialogHandlers.empty());

    rec->messages.clear();
    answerPersonSearch(invreg::kByDnom, QStringLiteral("0000000000"));
    w.FindPersonClick();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Не намирам: 0000000000")});
    // Cancelled or empty: nothing happens.
    rec->messages.clear();
    // A blank text counts as nothing to search: no message, no move.
    answerPersonSearch(invreg::kByName, QStringLiteral("  "));
    w.FindPersonClick();
    w.FindPersonClick();  // no handler left: the search is cancelled
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_EQ(w.grid->currentRow(), 2);
}

TEST_F(InvoiceRegisterTest, RemovalRefusedUnlessAllowedRightAndConfirmedThenLogged) {
    const int id = invoiceId(second);
    const QString number = num(second);
    // Counted first so that removal can be shown to keep the document's lines.
    const int opers = count(QStringLiteral("select count(*) from Oper"));
    struct Case {
        const char* what;
        int canDelete;
        std::optional<QString> password;  // none: the box cancelled
        ui::Answer confirm;
        QStringList texts;
    } cases[] = {
        {"no right to delete",
         0,
         {},
         ui::Answer::Yes,
         {QStringLiteral("Нямате право да премахнете този запис")}},
        {"password box cancelled", 1, std::nullopt, ui::Answer::Yes, {}},
        {"password in capitals",
         1,
         QStringLiteral("PLOVDURIX"),
         ui::Answer::Yes,
         {QStringLiteral("Нямате право да изтривате фактури от  регистъра!")}},
        {"removal declined",
         1,
         invreg::kRemovePassword,
         ui::Answer::No,
         {QStringLiteral("Потвърдете премахването от регистъра на фактура N: ") + number}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec->messages.clear();
        rec->answers = {c.confirm};
        EmplRights.CanDelete = c.canDelete;
        // Without the right no password box opens, so no handler is queued.
        if (c.canDelete)
            answerInput(c.password.value_or(QString()), c.password.has_value());
        // Every case must return false and leave the invoice in place.
        EXPECT_FALSE(invreg::RemoveInvoice(datam->db, id, number));
        EXPECT_EQ(rec->texts(), c.texts);
        EXPECT_TRUE(rec->dialogHandlers.empty());
        EXPECT_EQ(count(QStringLiteral("select count(*) from Invoices where ID = :id"),
                        {{QStringLiteral("id"), id}}),
                  1);
    }

    // Through the window: the row goes, the document and its lines stay.
    SetLogFileName(QString());  // the line stays pending, where the test can read it
    EmplRights.CanDelete = 1;
    rec->messages.clear();
    rec->answers.clear();
    TfrmInvoicesF w(*invreg::BuildRegisterQuery(wholeYear()));
    w.grid->setCurrentRow(1);
    answerInput(invreg::kRemovePassword);
    // Removes the current row, row 1, which holds second.
    w.RemoveClick();
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral("Потвърдете премахването от регистъра на фактура N: ") + number});
    // The grid drops the row, while Norders and Oper keep the document and its lines.
    EXPECT_EQ(orders(w.grid->rows()), (QList<int>{first, third}));
    EXPECT_EQ(
        count(QStringLiteral("select count(*) from Invoices where ID = :id"), {{QStringLiteral("id"), id}}),
        0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders where ORDER_ID = :o"),
                    {{QStringLiteral("o"), second}}),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from Oper")), opers);
    EXPECT_TRUE(PendingLogText().contains(QStringLiteral("Премахната от регистъра фактура N: ") + number))
        << PendingLogText().toStdString();
}

TEST_F(InvoiceRegisterTest, RtfListFilledFromTheShippedTemplateOrItsAbsenceWarned) {
    TfrmInvoicesF w(*invreg::BuildRegisterQuery(wholeYear()));
    const QString tpl = folder + QStringLiteral("/InvRpt.rtf");
    // With the template missing, the list is refused and nothing is opened.
    QFile::remove(tpl);
    w.RtfListClick();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Липсва файл InvRpt.Rtf за изготвяне на справка")});
    EXPECT_TRUE(rec->openedDocuments.isEmpty());

    rec->messages.clear();
    // The template is copied from the source tree's templates folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/InvRpt.rtf"), tpl));
    InstitutionHeader = QStringLiteral("Община Тест");
    w.RtfListClick();
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    // The filled list is written next to the template as InvRpt.Doc, and that file is opened.
    const QString out = folder + QStringLiteral("/InvRpt.Doc");
    EXPECT_EQ(rec->openedDocuments, QStringList{out});
    QFile doc(out);
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray body = doc.readAll();
    for (const QString& t :
         {QStringLiteral("Община Тест"), QStringLiteral("РЕГИСТЪР ФАКТУРИ"), w.lblCaption->text(), num(first),
          num(second), num(third), QStringLiteral("ИСКЪР ЕООД")})
        EXPECT_TRUE(body.contains(rtf::encodeText(t))) << t.toStdString();
    InstitutionHeader.clear();
}

TEST_F(InvoiceRegisterTest, FiscalReceiptThroughTheMp55WritesItsInputFileWithLongerTexts) {
    datam->settings.cash.cashModel = QStringLiteral("MP55");
    datam->settings.cash.cashDeviceEnabled = 0;  // the register sends all the same
    // A batch file holding the single command true is placed in the install folder before the
    // receipt is sent.
    QFile bat(datecs + QStringLiteral("/zorvan_.bat"));
    ASSERT_TRUE(bat.open(QIODevice::WriteOnly));
    bat.write("true\n");
    bat.close();
    TfrmInvoicesF w(*invreg::BuildRegisterQuery(wholeYear()));
    w.grid->setCurrentRow(1);
    w.FiscalReceiptClick();
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    QFile in(datecs + QStringLiteral("/zorvan.inp"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray body = in.readAll();
    in.close();
    // 18 characters of the item's text, where the print dialog gives 15.
    EXPECT_TRUE(body.contains(WinToDos(QStringLiteral(";ПОЛЗВАНЕ НА ЗАЛА;")))) << body.toHex().toStdString();
    EXPECT_TRUE(body.contains(WinToDos(QStringLiteral(";СКИЦА;"))));
    EXPECT_TRUE(body.endsWith(char(26)));

    // A document with nothing for a receipt: warned, and no file written, for either model.
    exec(QStringLiteral("update Oper set PRICE = 0 where ORDER_ID = :o"), {{QStringLiteral("o"), second}});
    for (const char* model : {"MP55", "FP550"}) {
        SCOPED_TRACE(model);
        // The input file from the earlier send is removed, so its absence afterwards shows nothing
        // new was written.
        QFile::remove(in.fileName());
        rec->messages.clear();
        datam->settings.cash.cashModel = QString::fromLatin1(model);
        w.FiscalReceiptClick();
        EXPECT_EQ(rec->texts(), QStringList{kNoLines});
        EXPECT_FALSE(QFile::exists(in.fileName()));
    }
}

}  // namespace

namespace {

// caption() trims and upper-cases kindName and prefixes "АНУЛИРАНА" once ISVALID is 0; the sheet's
// text carries the same title.
TEST_F(InvoiceRegisterTest, PrintoutTitledWithTheRowsKindAndMarkedWhenAnnulled) {
    TQinvoiceInvF p;
    p.invoiceId = invoiceId(first);
    p.kindName = QStringLiteral(" Кредитно известие ");
    EXPECT_EQ(p.caption(), QStringLiteral("КРЕДИТНО ИЗВЕСТИЕ"));
    EXPECT_TRUE(p.sheet().texts().join(QLatin1Char('\n')).contains(QStringLiteral("КРЕДИТНО ИЗВЕСТИЕ  N: ")));
    exec(QStringLiteral("update Invoices set ISVALID = 0 where ID = :id"),
         {{QStringLiteral("id"), p.invoiceId}});
    EXPECT_EQ(p.caption(), QStringLiteral("АНУЛИРАНА КРЕДИТНО ИЗВЕСТИЕ"));
    EXPECT_TRUE(
        p.sheet().texts().join(QLatin1Char('\n')).contains(QStringLiteral("АНУЛИРАНА КРЕДИТНО ИЗВЕСТИЕ")));
}

}  // namespace
