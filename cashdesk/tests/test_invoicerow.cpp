/*
 * Tests the invoice row in two layers. The first is the pure rules: the position and validity
 * labels, and AcceptInvoiceRow's refusals and stock arithmetic together with the Ttemp fields it
 * fills, all checked against a recording UI with no database. The second is the TfrmInvRowF dialog
 * on a desk fixture seeded with ANS accounts and DEFCONT items. Each modal window is driven by a
 * handler queued on rec->dialogHandlers, which works its widgets and returns its result.
 * AskInvoiceRow returns false when a row was accepted into the global Ttemp and true when it was
 * refused or the dialog was left, so every test calls InitTemp first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <functional>
#include <memory>

#include "cashdesk/invoicerow.h"
#include "cashdesk/invoicerowrules.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

// ---------------------------------------------------------------- rules without a database

TEST(InvoiceRowLabels, PositionAndValidity) {
    // One label case: a text of `length` repeated Cyrillic letters and the label expected for it.
    struct Case {
        int length;
        QString want;
    };
    for (const Case& c :
         {Case{0, QStringLiteral("Ред 1 Символ 0")}, Case{75, QStringLiteral("Ред 1 Символ 75")},
          Case{76, QStringLiteral("Ред 2 Символ 1")}, Case{80, QStringLiteral("Ред 2 Символ 5")},
          Case{150, QStringLiteral("Ред 2 Символ 75")}})
        EXPECT_EQ(InvRowPositionLabel(QString(c.length, u'а')), c.want) << c.length;

    // While hasExpiredDate is false the label stays empty even though both dates are set. Once it
    // is true, both ends print as dd.MM.yyyy [hh:mm].
    TDefContItem d;
    d.fromDate = QDateTime(QDate(2026, 1, 5), QTime(8, 0));
    d.toDate = QDateTime(QDate(2026, 6, 30), QTime(17, 45));
    EXPECT_EQ(InvRowValidityLabel(d), QString());
    d.hasExpiredDate = true;
    EXPECT_EQ(InvRowValidityLabel(d), QStringLiteral("В сила от 05.01.2026 [08:00] до 30.06.2026 [17:45]"));
}

// The row checks read the installation's VAT rate and show their messages.
class InvoiceRowAccept : public ::testing::Test {
  protected:
    // The VAT rate of 20 set here is what the expected DdsRate values use. The config is saved
    // first so TearDown can restore it, and InitTemp clears Ttemp before each test.
    void SetUp() override {
        saved = InstitutionConfig;
        InstitutionConfig.RDDSRATE = 20;
        InitTemp();
    }
    void TearDown() override { InstitutionConfig = saved; }

    // Builds a row that passes every check. Its prices carry three decimals so the tests see them
    // rounded to two: 10.005 to 10.01, 15.556 to 15.56 and 33.333 to 33.33.
    static TInvRowInput Input() {
        TDefContItem d;
        d.id = 7;
        d.codeAns = 12;
        d.articleId = 0;
        d.name = QStringLiteral("Скица");
        d.part = QStringLiteral("по приложение");
        d.price = 10.005;
        d.priceHigh = 15.556;
        d.priceExpress = 33.333;
        d.ddsDeal = 1;
        TInvRowInput in;
        in.item = d;
        in.text = d.name;
        in.unit = QStringLiteral("Бр.");
        in.quantity = 3;
        in.price = d.price;
        in.priceHigh = d.priceHigh;
        in.priceExpress = d.priceExpress;
        in.vatEnabled = true;
        in.vatChecked = true;
        return in;
    }

    // Collects the messages the rules would show, so tests read them through rec->texts() and
    // rec->messages instead of a real box.
    ui::ScopedRecordingUi rec;
    TOnr saved;
    // A fixed moment, so the validity cases do not depend on the real clock.
    const QDateTime now{QDate(2026, 3, 10), QTime(12, 30)};
};

// Each case breaks exactly one thing. The rules must refuse, show that single message with its
// icon, and leave the previously seeded Ttemp.RowText untouched.
TEST_F(InvoiceRowAccept, EachRefusalShowsItsMessageAndLeavesTtempAlone) {
    const QString shortStock =
        QStringLiteral("Нямате наличното количество за продажбата. Налично количество в базата=3.00");
    struct Case {
        const char* what;
        std::function<void(TInvRowInput&)> change;
        // Quantity of the same item already in the document, added to the row's quantity before
        // comparing with stock.
        double taken;
        QString message;
        ui::Icon icon;
    };
    // Turns the item into a stock-tracked one with the given amount on hand.
    const auto limited = [](TInvRowInput& in, double amount) {
        in.item->hasAmount = true;
        in.item->amount = amount;
    };
    // A price of 0.004 counts as no price because it rounds to 0.00, and a Fast row is judged by
    // priceHigh alone. An expired period is the only refusal with the Information icon. With 3.001
    // in stock, 2 taken plus a row of 2 makes 4, which is too many, and the message still prints
    // the stock as 3.00.
    const Case cases[] = {
        {"no item", [](TInvRowInput& in) { in.item.reset(); }, 0, QStringLiteral("Избери контировка"),
         ui::Icon::Warning},
        {"blank text", [](TInvRowInput& in) { in.text = QStringLiteral("  "); }, 0,
         QStringLiteral("Не сте въвели какво продавате стока/услуга"), ui::Icon::Warning},
        {"no quantity", [](TInvRowInput& in) { in.quantity = 0; }, 0,
         QStringLiteral("Невъведено количество на стоката или услугата"), ui::Icon::Warning},
        {"no normal price", [](TInvRowInput& in) { in.price = 0.004; }, 0,
         QStringLiteral("Това, което продавате няма единична цена!"), ui::Icon::Warning},
        {"no fast price",
         [](TInvRowInput& in) {
             in.priceHigh = 0;
             in.speed = ServiceSpeed::Fast;
         },
         0, QStringLiteral("Това, което продавате няма единична цена!"), ui::Icon::Warning},
        {"ended a minute ago",
         [&](TInvRowInput& in) {
             // The period ended one minute before `now`, which is already enough to refuse.
             in.item->hasExpiredDate = true;
             in.item->fromDate = now.addDays(-30);
             in.item->toDate = now.addSecs(-60);
         },
         0, QStringLiteral("Срокът по тази такса/услуга е изтекъл!"), ui::Icon::Information},
        {"stock 3, row of 4",
         [&](TInvRowInput& in) {
             limited(in, 3);
             in.quantity = 4;
         },
         0, shortStock, ui::Icon::Warning},
        {"stock 3, two in the document and a row of 2",
         [&](TInvRowInput& in) {
             limited(in, 3.001);
             in.quantity = 2;
         },
         2, shortStock, ui::Icon::Warning},
    };
    for (const Case& c : cases) {
        TInvRowInput in = Input();
        c.change(in);
        // Seeded so the check below can prove a refusal writes nothing into Ttemp.
        Ttemp.RowText = QStringLiteral("предишен ред");
        rec->messages.clear();
        EXPECT_FALSE(AcceptInvoiceRow(in, c.taken, now)) << c.what;
        EXPECT_EQ(rec->texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(rec->messages.value(0).icon, c.icon) << c.what;
        EXPECT_EQ(Ttemp.RowText, QStringLiteral("предишен ред")) << c.what;
    }
}

// Boundary cases that pass. A row that exactly uses up the stock passes (1 taken + 2 = 3). A
// period that has not begun yet passes, since only an ended one is refused. An item without
// hasAmount ignores both its amount of 0 and the 5 already taken.
TEST_F(InvoiceRowAccept, StockAndValidityThatStillAllowTheRow) {
    struct Case {
        const char* what;
        std::function<void(TInvRowInput&)> change;
        double taken;
    };
    const Case cases[] = {
        {"stock 3, row of 3",
         [](TInvRowInput& in) {
             in.item->hasAmount = true;
             in.item->amount = 3;
         },
         0},
        {"stock 3, one in the document and a row of 2",
         [](TInvRowInput& in) {
             in.item->hasAmount = true;
             in.item->amount = 3;
             in.quantity = 2;
         },
         1},
        {"not begun yet",
         [&](TInvRowInput& in) {
             in.item->hasExpiredDate = true;
             in.item->fromDate = now.addDays(3);
             in.item->toDate = now.addDays(30);
         },
         0},
        {"an unlimited item ignores its quantity", [](TInvRowInput& in) { in.item->amount = 0; }, 5},
    };
    for (const Case& c : cases) {
        TInvRowInput in = Input();
        c.change(in);
        rec->messages.clear();
        // On failure the recorded messages are joined with '|' so the reason for the refusal
        // appears in the test output.
        EXPECT_TRUE(AcceptInvoiceRow(in, c.taken, now)) << c.what << rec->texts().join('|').toStdString();
        // IsStock mirrors the item's hasAmount flag as 1 or 0.
        EXPECT_EQ(Ttemp.IsStock, in.item->hasAmount ? 1 : 0) << c.what;
    }
}

// The speed picks the price, which is rounded to two decimals, and Value is price times quantity;
// for example Fast gives 15.56 × 3 = 46.68. DdsRate and DdsBase take the installation rate and the
// value only when VAT is both enabled and checked, otherwise both are 0. HasDds stays 1 from the
// item's ddsDeal in every case.
TEST_F(InvoiceRowAccept, FillsTtempWithThePriceOfTheSpeedAndTheVat) {
    struct Case {
        ServiceSpeed speed;
        bool vatEnabled, vatChecked;
        int quantity;
        double price, value, rate, base;
    };
    const Case cases[] = {
        {ServiceSpeed::Normal, true, true, 3, 10.01, 30.03, 20, 30.03},
        {ServiceSpeed::Fast, true, true, 3, 15.56, 46.68, 20, 46.68},
        {ServiceSpeed::Express, true, true, 2, 33.33, 66.66, 20, 66.66},
        {ServiceSpeed::Normal, true, false, 3, 10.01, 30.03, 0, 0},
        // An installation outside VAT: the box is off and every row carries none.
        {ServiceSpeed::Fast, false, true, 1, 15.56, 15.56, 0, 0},
    };
    for (const Case& c : cases) {
        TInvRowInput in = Input();
        in.speed = c.speed;
        in.vatEnabled = c.vatEnabled;
        in.vatChecked = c.vatChecked;
        in.quantity = c.quantity;
        // Seeded from an earlier row to show that accepting a row clears ExtraText.
        Ttemp.ExtraText = QStringLiteral("от друг ред");
        ASSERT_TRUE(AcceptInvoiceRow(in, 0, now)) << int(c.speed);
        EXPECT_DOUBLE_EQ(Ttemp.Price, c.price) << int(c.speed);
        EXPECT_DOUBLE_EQ(Ttemp.Quantity, c.quantity);
        EXPECT_DOUBLE_EQ(Ttemp.Value, c.value) << int(c.speed);
        EXPECT_DOUBLE_EQ(Ttemp.DdsRate, c.rate) << int(c.speed);
        EXPECT_DOUBLE_EQ(Ttemp.DdsBase, c.base) << int(c.speed);
        EXPECT_EQ(Ttemp.Article_id, 0);
        EXPECT_EQ(Ttemp.KindPart, 0);
        EXPECT_EQ(Ttemp.HasDds, 1);
        EXPECT_EQ(Ttemp.ItemId, 7);
        EXPECT_EQ(Ttemp.CodeAns, 12);
        EXPECT_EQ(Ttemp.IsStock, 0);
        EXPECT_EQ(Ttemp.Unit, QStringLiteral("Бр."));
        EXPECT_EQ(Ttemp.ExtraText, QString());
        EXPECT_EQ(Ttemp.RowText, QStringLiteral("Скица"));
        EXPECT_EQ(Ttemp.PartText, QStringLiteral("по приложение"));
    }
    // The unit: empty becomes "Бр", a longer one keeps its first four characters.
    for (const auto& [typed, kept] : {std::pair{QString(), QStringLiteral("Бр")},
                                      std::pair{QStringLiteral("куб.м."), QStringLiteral("куб.")}}) {
        // An empty unit becomes "Бр" without the dot, and "куб.м." is cut to its first four
        // characters, "куб.".
        TInvRowInput in = Input();
        in.unit = typed;
        ASSERT_TRUE(AcceptInvoiceRow(in, 0, now));
        EXPECT_EQ(Ttemp.Unit, kept);
    }
}

// ---------------------------------------------------------------- the dialog on a desk

class InvoiceRowDialogTest : public ::testing::Test {
  protected:
    // The assertion prints the last recorded message because a failed connection reports itself
    // there. Two accounts with HAR 0 and one with HAR 1 are created, and only the first two are
    // kept as fees and rents.
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        ASSERT_TRUE(desk->datam().db.isConnected()) << rec->lastText().toStdString();
        rec->messages.clear();
        fees = account(QStringLiteral("7041"), 0, QStringLiteral("Такси"));
        rents = account(QStringLiteral("7042"), 0, QStringLiteral("Наеми"));
        account(QStringLiteral("501"), 1, QStringLiteral("Каса"));
        InitTemp();
    }
    void TearDown() override { desk.reset(); }

    // Inserts an account under ONR '00' using SINS as its ANS too, then reads back its generated
    // CODE by SINS, so each SINS used here must be distinct.
    int account(const QString& sins, int har, const QString& name) {
        desk->exec(
            QStringLiteral("insert into ANS (ONR, SINS, SUBANS, ANS, NAME, HAR) values ('00', :s, '', :s, "
                           ":n, :h)"),
            {{QStringLiteral("s"), sins}, {QStringLiteral("n"), name}, {QStringLiteral("h"), har}});
        return desk
            ->scalar(QStringLiteral("select CODE from ANS where SINS = :s"), {{QStringLiteral("s"), sins}})
            .toInt();
    }
    // Tests fill this positionally, in field order: name, codeAns, article, price, high, express,
    // dds, partId, hasAmount, amount, to.
    struct Row {
        QString name;
        int codeAns = 0;
        int article = 0;
        double price = 10, high = 0, express = 0;
        int dds = 0;
        int partId = 0;
        int hasAmount = 0;
        double amount = 0;
        QDateTime to;  // a validity end; none: no period
    };
    // A codeAns of 0 files the item under the fees account. Without a valid `to` the period flag
    // is 0 and TODATE just repeats the fixed FROMDATE. The new item's id is taken as max(ID),
    // which relies on IDs growing.
    int item(const Row& r) {
        const QDateTime from(QDate(2026, 1, 1), QTime(0, 0));
        desk->exec(
            QStringLiteral("insert into DEFCONT (ONR, CODEANS, ARTICLE_ID, NAME, PART, PRICE, PRICE_HIGH, "
                           "PRICE_EXPRESS, DDSDEAL, HASEXPIREDDATE, FROMDATE, TODATE, HASAMOUNT, AMOUNT, "
                           "PART_ID, KINDPART_ID) values ('00', :c, :a, :n, 'бел.', :p, :h, :e, :d, :x, :f, "
                           ":t, :ha, :am, :pi, 0)"),
            {{QStringLiteral("c"), r.codeAns ? r.codeAns : fees},
             {QStringLiteral("a"), r.article},
             {QStringLiteral("n"), r.name},
             {QStringLiteral("p"), r.price},
             {QStringLiteral("h"), r.high},
             {QStringLiteral("e"), r.express},
             {QStringLiteral("d"), r.dds},
             {QStringLiteral("x"), r.to.isValid() ? 1 : 0},
             {QStringLiteral("f"), from},
             {QStringLiteral("t"), r.to.isValid() ? r.to : from},
             {QStringLiteral("ha"), r.hasAmount},
             {QStringLiteral("am"), r.amount},
             {QStringLiteral("pi"), r.partId}});
        return desk->scalar(QStringLiteral("select max(ID) from DEFCONT")).toInt();
    }
    // The dialog looks up an item only when its id field loses focus, so typing the text alone is
    // not enough and the focus-out event must follow.
    static void typeId(TfrmInvRowF& f, int id) {
        f.edId->setText(QString::number(id));
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(f.edId, &out);
    }
    // Collects the NAME column of every row, in model order.
    static QStringList names(const grid::RowModel& rows) {
        QStringList n;
        for (int r = 0; r < rows.rowCount(); ++r) n << rows.value(r, QStringLiteral("NAME")).toString();
        return n;
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
    int fees = 0, rents = 0;
};

// Of the four items only two are listed: one has partId -1 and one has article 1, and both are
// excluded when AskInvoiceRow(0, 0) is asked. Hall is listed ahead of the stamp although it was
// inserted after it.
TEST_F(InvoiceRowDialogTest, OffersTheSubjectsItemsInUseAndLeavesTheChosenRowInTtemp) {
    const int stamp = item({QStringLiteral("Удостоверение"), 0, 0, 5, 10, 15, 0});
    const int hall = item({QStringLiteral("Ползване на зала"), rents, 0, 50, 60, 0, 1, 0, 1, 3});
    item({QStringLiteral("Архивна такса"), 0, 0, 5, 0, 0, 0, -1});  // out of use
    item({QStringLiteral("Наем на павилион"), 0, 1});               // another subject

    // Runs when AskInvoiceRow opens the dialog modally, and its return value stands in for the
    // dialog's exec result.
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmInvRowF&>(dlg);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Ред от фактурата"));
        EXPECT_EQ(names(*f.Items),
                  (QStringList{QStringLiteral("Ползване на зала"), QStringLiteral("Удостоверение")}));
        // No item: the row fields are empty and closed.
        EXPECT_EQ(f.cbItem->currentIndex(), -1);
        EXPECT_FALSE(f.edText->isEnabled());
        EXPECT_FALSE(f.btnOk->isEnabled());
        EXPECT_EQ(f.spQuantity->value(), 0);
        EXPECT_TRUE(f.chkVat->isEnabled());  // the desk's installation is registered for VAT
        EXPECT_EQ(f.cbUnit->currentText(), QStringLiteral("Бр."));
        EXPECT_TRUE(f.rbNormal->isChecked());

        // Choosing hall fills the row: its name, a quantity of 1, its fast price of 60.00, VAT
        // ticked because its dds is 1, its stock of 3.00 shown, and its part text.
        typeId(f, hall);
        EXPECT_EQ(f.edText->text(), QStringLiteral("Ползване на зала"));
        EXPECT_EQ(f.spQuantity->value(), 1);
        EXPECT_EQ(f.edPriceHigh->text(), QStringLiteral("60.00"));
        EXPECT_TRUE(f.chkVat->isChecked());
        EXPECT_FALSE(f.lblStock->isHidden());
        EXPECT_EQ(f.lblStock->text(), QStringLiteral("3.00"));
        EXPECT_TRUE(f.lblPart->text().contains(QStringLiteral("бел.")));
        EXPECT_TRUE(f.btnOk->isEnabled());

        // "Филтър" narrows the list to an account; unticked, every item again.
        f.chkFilter->setChecked(true);
        // Only the two HAR 0 accounts are offered; 501, with HAR 1, is not.
        EXPECT_EQ(f.cbAccount->count(), 2);  // the passive accounts
        f.cbAccount->setCurrentIndex(f.cbAccount->findData(fees));
        // setCurrentIndex does not emit activated, so the signal is sent by hand to act as a
        // user's choice. Narrowing the list also clears the current item.
        emit f.cbAccount->activated(f.cbAccount->currentIndex());
        EXPECT_EQ(names(*f.Items), QStringList{QStringLiteral("Удостоверение")});
        EXPECT_EQ(f.cbItem->currentIndex(), -1);
        f.chkFilter->setChecked(false);
        EXPECT_EQ(f.Items->rowCount(), 2);
        EXPECT_EQ(f.cbAccount->count(), 0);

        // The browse window chooses by a double click.
        rec->dialogHandlers.push_front([&](QDialog& b) {
            auto& browse = static_cast<TfrmInvRowBrowseF&>(b);
            EXPECT_EQ(b.windowTitle(), QStringLiteral("Избор на такса или услуга"));
            grid::RowModel& rows = browse.DBGridEh1->rows();
            EXPECT_EQ(rows.text(0, rows.columnOf(QStringLiteral("PRICE"))), QStringLiteral("50.00 лв."));
            // Activating hall's row, found by its key, is what picks the item and closes the
            // window.
            emit browse.DBGridEh1->rowActivated(rows.findKey(hall));
            return b.result();
        });
        f.btnPick->click();
        EXPECT_EQ(f.CurrentItem()->id, hall);

        // The dialog is shown and painted so its screenshot in the scratch dir has real content.
        f.show();
        QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(testsupport::scratchDir() + QStringLiteral("/invoice_row.png")));
        // Quantity 2 at the Fast price of 60 gives a Value of 120, and with VAT ticked DdsBase is
        // also 120 at the rate of 20.
        f.spQuantity->setValue(2);
        f.rbFast->setChecked(true);
        f.cbUnit->setEditText(QStringLiteral("час"));
        f.btnOk->click();
        return f.result();
    });
    // False means the row was accepted, which is why Ttemp can be checked next.
    EXPECT_FALSE(AskInvoiceRow(0, 0));
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->texts().join('|').toStdString();
    EXPECT_EQ(Ttemp.ItemId, hall);
    EXPECT_EQ(Ttemp.CodeAns, rents);
    EXPECT_EQ(Ttemp.IsStock, 1);
    EXPECT_EQ(Ttemp.Unit, QStringLiteral("час"));
    EXPECT_DOUBLE_EQ(Ttemp.Price, 60);
    EXPECT_DOUBLE_EQ(Ttemp.Value, 120);
    EXPECT_DOUBLE_EQ(Ttemp.DdsRate, 20);
    EXPECT_DOUBLE_EQ(Ttemp.DdsBase, 120);

    // Leaving without "Добре".
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        typeId(static_cast<TfrmInvRowF&>(dlg), stamp);
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(AskInvoiceRow(0, 0));
}

// The third argument of AskInvoiceRow maps an item id to the quantity of it already in the
// document. Hall has 3 in stock with 2 taken, so a row of 2 is refused and a row of 1 fits.
TEST_F(InvoiceRowDialogTest, CountsTheDocumentsRowsAgainstTheStockAndRefusesAnExpiredItem) {
    const int hall = item({QStringLiteral("Ползване на зала"), 0, 0, 50, 0, 0, 0, 0, 1, 3});
    // This one's period ended a minute before the real clock's now, because the dialog reads
    // sys::now() itself.
    const int old = item({QStringLiteral("Стара такса"), 0, 0, 5, 0, 0, 0, 0, 0, 0, sys::now().addSecs(-60)});
    auto tryRow = [&](int id, int quantity) {
        // The handler captures by value because it runs later, inside AskInvoiceRow, after this
        // lambda has returned.
        rec->dialogHandlers.push_back([=](QDialog& dlg) {
            auto& f = static_cast<TfrmInvRowF&>(dlg);
            typeId(f, id);
            f.spQuantity->setValue(quantity);
            f.btnOk->click();
            return f.result();
        });
    };
    // Two of the three already in the document: a row of 2 is short, a row of 1 fits.
    tryRow(hall, 2);
    EXPECT_TRUE(AskInvoiceRow(0, 0, {{hall, 2.0}}));
    EXPECT_EQ(rec->texts(),
              QStringList{QStringLiteral(
                  "Нямате наличното количество за продажбата. Налично количество в базата=3.00")});
    rec->messages.clear();
    tryRow(hall, 1);
    // The row of 1 is accepted, since 2 taken plus 1 equals the stock of 3.
    EXPECT_FALSE(AskInvoiceRow(0, 0, {{hall, 2.0}}));
    EXPECT_DOUBLE_EQ(Ttemp.Quantity, 1);

    tryRow(old, 1);
    EXPECT_TRUE(AskInvoiceRow(0, 0));
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("Срокът по тази такса/услуга е изтекъл!"));
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Information);
}

// With RIsDDS at 0 the VAT box is disabled and unticked even though the item carries dds 1.
TEST_F(InvoiceRowDialogTest, AnInstallationOutsideVatNeverChargesIt) {
    const int hall = item({QStringLiteral("Ползване на зала"), 0, 0, 50, 0, 0, 1});
    const TOnr saved = InstitutionConfig;
    InstitutionConfig.RIsDDS = 0;
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmInvRowF&>(dlg);
        typeId(f, hall);
        EXPECT_FALSE(f.chkVat->isEnabled());
        EXPECT_FALSE(f.chkVat->isChecked());
        f.btnOk->click();
        return f.result();
    });
    EXPECT_FALSE(AskInvoiceRow(0, 0));
    InstitutionConfig = saved;
    // The rate and base are 0 while HasDds still keeps the item's treatment. The config is
    // restored after the dialog returns and before these checks run.
    EXPECT_EQ(Ttemp.HasDds, 1);  // the item's treatment is still carried
    EXPECT_DOUBLE_EQ(Ttemp.DdsRate, 0);
    EXPECT_DOUBLE_EQ(Ttemp.DdsBase, 0);
}

// A character outside Windows-1251 is refused whether it is typed or pasted into the text or the
// unit. The whole paste is dropped, including its " и " part, so the field keeps its earlier text.
TEST_F(InvoiceRowDialogTest, ACharacterTheDatabaseCannotHoldIsRefusedWhereItIsTypedOrPasted) {
    const int hall = item({QStringLiteral("Ползване на зала"), 0, 0, 50, 0, 0, 1});
    const QString refusal =
        QStringLiteral("Символът „😀“ (U+1F600) не може да бъде записан в кодова таблица Windows-1251");
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& f = static_cast<TfrmInvRowF&>(dlg);
        typeId(f, hall);
        // field, how the character comes in
        const struct {
            QLineEdit* edit;
            bool paste;
        } ways[] = {{f.edText, false}, {f.edText, true}, {f.cbUnit->lineEdit(), true}};
        for (const auto& w : ways) {
            rec->messages.clear();
            const QString before = w.edit->text();
            w.edit->setFocus();
            // Moves the cursor to the end without selecting, so what comes in is appended and
            // replaces nothing.
            w.edit->end(false);
            if (w.paste) {
                QApplication::clipboard()->setText(QStringLiteral(" и 😀"));
                w.edit->paste();
            } else {
                // A key press carrying only text, with key code 0, as an input method would
                // deliver it.
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("😀"));
                QApplication::sendEvent(w.edit, &press);
            }
            EXPECT_EQ(w.edit->text(), before) << w.paste;
            // The refusal message may arrive after the event returns, so it is awaited for up to 5
            // seconds.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !rec->messages.isEmpty(); }, 5000)) << w.paste;
            EXPECT_EQ(rec->texts(), QStringList{refusal}) << w.paste;
        }
        // What the code page holds is taken as before.
        rec->messages.clear();
        f.edText->end(false);
        // № and € both exist in the code page, so they are taken and the row is then accepted.
        f.edText->insert(QStringLiteral(" №5 €"));
        EXPECT_EQ(f.edText->text(), QStringLiteral("Ползване на зала №5 €"));
        f.btnOk->click();
        return f.result();
    });
    EXPECT_FALSE(AskInvoiceRow(0, 0));
    // An accepted row with such characters raises no message at all.
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
}

}  // namespace
