/*
 * Tests the catalogue of postings kept in DEFCONT. It first covers the helpers for price by
 * service speed, expiry and truncation to the minute. It then covers TDefContRules saving,
 * checking and removing items on a desk, and finally the register window, the item dialog and the
 * main-menu entry point. The fixture adds two accounts in SetUp, and Item() builds a valid item on
 * the revenue account that each test changes as needed. Results are read back through the rules'
 * Read, through count queries, or through the PDEFCONT view for the joined names. Dialog handlers
 * and Yes/No answers are pushed before the call that shows them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include "foundation/base/ulog.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "ledger/catalogue.h"
#include "ledger/frmdefcont.h"
#include "ledger/ledgermodules.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

// ---------------------------------------------------------------- rules without a database

TEST(CatalogueItem, PriceFollowsTheSpeedOfService) {
    // priceExpress of 0 gives 0 for Express, with no fallback to the normal price. The other
    // prices come back rounded to two places: 5.004 becomes 5.0 and 10.456 becomes 10.46.
    TDefContItem d;
    d.price = 5.004;
    d.priceHigh = 10.456;
    d.priceExpress = 0;
    struct Case {
        ServiceSpeed speed;
        double want;
    };
    for (const Case& c :
         {Case{ServiceSpeed::Normal, 5.0}, Case{ServiceSpeed::Fast, 10.46}, Case{ServiceSpeed::Express, 0.0}})
        EXPECT_DOUBLE_EQ(DefContPrice(d, c.speed), c.want) << int(c.speed);
}

TEST(CatalogueItem, ExpiresOnlyWithAPeriodWhoseEndHasPassed) {
    // A fixed moment, so the cases do not depend on the clock.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 30));
    struct Case {
        bool hasPeriod;
        QDateTime from, to;
        bool expired;
    };
    // Only toDate is compared with now, and only when hasExpiredDate is set. A period that has not
    // begun yet is not expired, and a past period counts for nothing once hasPeriod is false.
    const Case cases[] = {
        {true, now.addDays(-10), now.addSecs(-60), true},  // ended a minute ago
        {true, now.addDays(-10), now.addSecs(60), false},
        {true, now.addDays(5), now.addDays(10), false},  // not begun yet: the start is not tested
        {false, now.addDays(-10), now.addDays(-1), false},
    };
    for (const Case& c : cases) {
        TDefContItem d;
        d.hasExpiredDate = c.hasPeriod;
        d.fromDate = c.from;
        d.toDate = c.to;
        EXPECT_EQ(DefContExpired(d, now), c.expired) << c.to.toString().toStdString();
    }
    // DefContMoment drops seconds and milliseconds by truncating: 09:41:59.500 becomes 09:41, not
    // 09:42.
    EXPECT_EQ(DefContMoment(QDate(2026, 3, 10), QTime(9, 41, 59, 500)),
              QDateTime(QDate(2026, 3, 10), QTime(9, 41)));
}

// ---------------------------------------------------------------- on a desk

class CatalogueTest : public ledgertest::LedgerDeskTest {
  protected:
    // revenue is the account Item() uses. cash is the account the validation cases treat as
    // active, in contrast to revenue.
    void SetUp() override {
        LedgerDeskTest::SetUp();
        revenue =
            ledgertest::AddAccount(*desk, {QStringLiteral("7041"), QString(), 0, -1, 0, 0, 0,
                                           QStringLiteral("Приходи от такси за административни услуги")});
        cash = ledgertest::AddAccount(*desk, {QStringLiteral("501"), QString(), 1});
    }
    // The rules are built over the data module's general transaction and its write transaction.
    TDefContRules rules() { return TDefContRules(datam->Transaction, datam->trWrite); }

    // fromDate and toDate carry 42 seconds, so tests can show that saving keeps them only to the
    // minute.
    TDefContItem Item(const QString& name = QStringLiteral("Скица")) const {
        TDefContItem d;
        d.codeAns = revenue;
        d.articleId = 0;
        d.name = name;
        d.price = 20;
        d.fromDate = d.toDate = QDateTime(QDate(2026, 2, 1), QTime(8, 15, 42));
        return d;
    }
    int items() { return count(QStringLiteral("select count(*) from DEFCONT")); }
    // max(ID) is taken as the id of the item saved just before.
    int lastId() { return count(QStringLiteral("select max(ID) from DEFCONT")); }
    // A fresh rules object each time, so the read goes through the same Read path the application
    // uses.
    std::optional<TDefContItem> stored(int id) {
        TDefContRules r = rules();
        return r.Read(id);
    }
    // Flushes the log and returns the log file's text plus any still-pending text. If the file
    // cannot be opened, it returns the pending text alone.
    QString logText() {
        FlushLog();
        QFile f(desk->folder + QStringLiteral("/Selvaro.log"));
        if (!f.open(QIODevice::ReadOnly))
            return PendingLogText();
        return QString::fromUtf8(f.readAll()) + PendingLogText();
    }

    // Account codes filled in by SetUp.
    int revenue = 0;
    int cash = 0;
};

TEST_F(CatalogueTest, NewItemIsStoredTrimmedRoundedAndToTheMinute) {
    TDefContItem in = Item(QStringLiteral("  Скица на имот  "));
    in.part = QStringLiteral(" по приложение 3 ");
    in.price = 10.456;
    in.priceHigh = 20.004;
    in.priceExpress = 30;
    in.ddsDeal = 1;
    in.hasAmount = true;
    in.amount = 3;
    // An id of 0 selects an insert. On failure, the collected messages are printed to help
    // diagnosis.
    ASSERT_TRUE(rules().Save(0, in)) << rec->texts().join('|').toStdString();
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_FALSE(datam->trWrite.isActive());

    const std::optional<TDefContItem> d = stored(lastId());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, QStringLiteral("Скица на имот"));
    EXPECT_EQ(d->part, QStringLiteral("по приложение 3"));
    // Rounded to two places: 10.456 becomes 10.46 and 20.004 becomes 20.00.
    EXPECT_DOUBLE_EQ(d->price, 10.46);
    EXPECT_DOUBLE_EQ(d->priceHigh, 20.0);
    EXPECT_DOUBLE_EQ(d->priceExpress, 30.0);
    EXPECT_EQ(d->ddsDeal, 1);
    EXPECT_TRUE(d->hasAmount);
    EXPECT_DOUBLE_EQ(d->amount, 3);
    EXPECT_TRUE(d->inUse);
    // Validity off still keeps the dialog's opening moment, without its seconds.
    EXPECT_FALSE(d->hasExpiredDate);
    EXPECT_EQ(d->fromDate, QDateTime(QDate(2026, 2, 1), QTime(8, 15)));
    EXPECT_EQ(d->toDate, QDateTime(QDate(2026, 2, 1), QTime(8, 15)));
    // A new item in use is stored with ONR '00' and 0 for both KINDPART_ID and PART_ID. Compare
    // with the -1 PART_ID after inUse is turned off in the next test.
    EXPECT_EQ(count(QStringLiteral("select count(*) from DEFCONT where ONR = '00' and KINDPART_ID = 0 and "
                                   "PART_ID = 0")),
              1);

    // The register's view names the account, the subject and the VAT treatment.
    fb::Transaction tr(datam->db);
    tr.start();
    fb::Query q(tr, QStringLiteral("select * from PDEFCONT"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(QStringLiteral("RANS")).toString().trimmed(), QStringLiteral("7041"));
    EXPECT_EQ(q.value(QStringLiteral("RORGNAME")).toString(),
              QStringLiteral("Приходи от такси за административни услуги"));
    EXPECT_EQ(q.value(QStringLiteral("RARTICLENAME")).toString(), QStringLiteral("Такси и услуги"));
    EXPECT_EQ(q.value(QStringLiteral("RKINDPARTNAME")).toString(), QStringLiteral("Служебна"));
    EXPECT_EQ(q.value(QStringLiteral("RDDSDEALNAME")).toString(), QStringLiteral("Да"));
    EXPECT_EQ(q.value(QStringLiteral("RNAME")).toString(), QStringLiteral("Скица на имот"));
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("RAMOUNT")).toDouble(), 3);
}

TEST_F(CatalogueTest, EditRewritesTheItemWithItsValidityAndUse) {
    ASSERT_TRUE(rules().Save(0, Item()));
    const int id = lastId();
    TDefContItem in = Item(QStringLiteral("Скица с виза"));
    in.hasExpiredDate = true;
    // Both ends lose their seconds on save: 00:00:30 becomes 00:00 and 17:45:10 becomes 17:45.
    in.fromDate = QDateTime(QDate(2026, 1, 1), QTime(0, 0, 30));
    in.toDate = QDateTime(QDate(2026, 6, 30), QTime(17, 45, 10));
    in.inUse = false;
    in.priceExpress = 50;
    ASSERT_TRUE(rules().Save(id, in));
    EXPECT_EQ(items(), 1);
    const auto d = stored(id);
    EXPECT_EQ(d->name, QStringLiteral("Скица с виза"));
    EXPECT_TRUE(d->hasExpiredDate);
    EXPECT_EQ(d->fromDate, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
    EXPECT_EQ(d->toDate, QDateTime(QDate(2026, 6, 30), QTime(17, 45)));
    EXPECT_FALSE(d->inUse);
    // count() yields the query's single value, here the row's PART_ID, which is -1 once inUse is
    // false.
    EXPECT_EQ(count(QStringLiteral("select PART_ID from DEFCONT")), -1);
    EXPECT_DOUBLE_EQ(d->priceExpress, 50);

    // Removed meanwhile at another desk: nothing is saved and the user is told.
    desk->exec(QStringLiteral("delete from DEFCONT"));
    rec->messages.clear();
    EXPECT_FALSE(rules().Save(id, in));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Контировката вече не съществува")});
    EXPECT_EQ(items(), 0);
    EXPECT_FALSE(datam->trWrite.isActive());
}

TEST_F(CatalogueTest, EachCheckStopsWithItsWarningAndWritesNothing) {
    const QString notPassive =
        QStringLiteral("Предвидено е създаване на контировки само за сметки с характер \"Пасивни\"");
    const QString noAccount = QStringLiteral("Не сте избрали сметка за контировката");
    const QString negative = QStringLiteral(
        "Не разбирам, какво означават за Вас суми с отрицателен знак като единична цена! Обадете се на "
        "Автора,като го установите");
    struct Case {
        const char* what;
        std::function<void(TDefContItem&)> change;
        QString message;
    };
    // The first case resets the whole item and sets a negative price. The character warning still
    // comes, which shows that this check runs before all the others.
    const Case cases[] = {
        // The character is tested first, whatever else is missing.
        {"active account, nothing else",
         [&](TDefContItem& d) {
             d = TDefContItem();
             d.codeAns = cash;
             d.price = -5;
         },
         notPassive},
        {"no account", [](TDefContItem& d) { d.codeAns = 0; }, noAccount},
        {"account gone from the chart", [](TDefContItem& d) { d.codeAns = 9999; }, noAccount},
        {"blank name", [](TDefContItem& d) { d.name = QStringLiteral("   "); },
         QStringLiteral("Въведете име на контировката")},
        {"no subject", [](TDefContItem& d) { d.articleId = -1; },
         QStringLiteral("Изберете предмет на контировката")},
        {"negative price", [](TDefContItem& d) { d.price = -0.01; }, negative},
        {"negative fast price", [](TDefContItem& d) { d.priceHigh = -1; }, negative},
        {"negative express price", [](TDefContItem& d) { d.priceExpress = -1; }, negative},
    };
    // Each case starts from a valid Item(), so exactly one thing is wrong. Every refusal must be a
    // warning, write no row and leave trWrite inactive.
    for (const Case& c : cases) {
        TDefContItem in = Item();
        c.change(in);
        rec->messages.clear();
        EXPECT_FALSE(rules().Save(0, in)) << c.what;
        EXPECT_EQ(rec->texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(rec->messages.value(0).icon, ui::Icon::Warning) << c.what;
        EXPECT_EQ(items(), 0) << c.what;
        EXPECT_FALSE(datam->trWrite.isActive()) << c.what;
    }
    // A negative residue that rounds to nothing is no negative price.
    TDefContItem in = Item();
    in.price = -0.004;
    EXPECT_TRUE(rules().Save(0, in));
}

TEST_F(CatalogueTest, NameWiderThanTheColumnTakesTheFailurePath) {
    // One character past the column width makes the insert fail in the database. Save rolls back
    // and rethrows, after showing one error message that is also written to the log.
    TDefContItem in = Item(QString(kDefContNameWidth + 1, u'Я'));
    EXPECT_THROW(rules().Save(0, in), fb::Error);
    EXPECT_EQ(items(), 0);
    EXPECT_FALSE(datam->trWrite.isActive());
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Error);
    EXPECT_TRUE(rec->messages[0].text.startsWith(QStringLiteral("Грешка при добавяне на контировка ")));
    // The log ends each line of the text in CR LF.
    EXPECT_TRUE(logText().contains(QString(rec->messages[0].text).replace(u'\n', QStringLiteral("\r\n"))));
    // Forty characters fit.
    EXPECT_TRUE(rules().Save(0, Item(QString(kDefContNameWidth, u'Я'))));
}

TEST_F(CatalogueTest, RemovalAsksAndKeepsAnItemThatDocumentsName) {
    ASSERT_TRUE(rules().Save(0, Item(QStringLiteral("В употреба"))));
    const int used = lastId();
    ASSERT_TRUE(rules().Save(0, Item(QStringLiteral("Свободна"))));
    const int free = lastId();
    const QString inUse = QStringLiteral(
        "Контировката е използвана в осчетоводени документи и не се разрешава премахването и!");
    // A reference from either OPER or NORDERS blocks removal. Both tables are emptied after each
    // pass, so each table is tested on its own.
    for (const char* table :
         {"OPER (ID, DEFKONT) values (1, :d)", "NORDERS (ORDER_ID, DEFKONT) values (1, :d)"}) {
        desk->exec(QStringLiteral("insert into ") + QString::fromLatin1(table),
                   {{QStringLiteral("d"), used}});
        rec->messages.clear();
        EXPECT_FALSE(rules().Remove(used)) << table;
        EXPECT_EQ(rec->texts(), QStringList{inUse}) << table;
        EXPECT_TRUE(stored(used)) << table;
        desk->exec(QStringLiteral("delete from OPER"));
        desk->exec(QStringLiteral("delete from NORDERS"));
    }

    rec->messages.clear();
    // The queued No keeps the unused item, after a Yes/No question.
    rec->answers.push_back(ui::Answer::No);
    EXPECT_FALSE(rules().Remove(free));
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Потвърдете премахването на контировката")});
    EXPECT_EQ(rec->messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_TRUE(stored(free));
    EXPECT_TRUE(rules().Remove(free));
    EXPECT_FALSE(stored(free));
    EXPECT_TRUE(stored(used));
    EXPECT_FALSE(datam->trWrite.isActive());
}

// ---------------------------------------------------------------- windows

TEST_F(CatalogueTest, RegisterListsFiltersByAccountAndRemoves) {
    const int other = ledgertest::AddAccount(
        *desk, {QStringLiteral("7042"), QString(), 0, -1, 0, 0, 0, QStringLiteral("Приходи от наем")});
    // The first item saved has the lowest id but the later name in alphabetical order, so finding
    // it in row 0 shows the list is ordered by number. The third item is not in use.
    TDefContItem a = Item(QStringLiteral("Б такса"));
    ASSERT_TRUE(rules().Save(0, a));
    a.name = QStringLiteral("А зала");
    a.codeAns = other;
    ASSERT_TRUE(rules().Save(0, a));
    a.name = QStringLiteral("В скица");
    a.codeAns = revenue;
    a.inUse = false;
    ASSERT_TRUE(rules().Save(0, a));

    TfrmDefContF f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Контировки "));
    grid::RowModel& m = f.DBGridEh1->rows();
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.value(0, QStringLiteral("RNAME")).toString(), QStringLiteral("Б такса"));  // by number
    // The labels follow the current row: moving to row 1 shows the other account's name.
    EXPECT_EQ(f.lblAns->text(), QStringLiteral("7041"));
    EXPECT_EQ(f.lblOrgName->text(), QStringLiteral("Приходи от такси за административни услуги"));
    f.DBGridEh1->setCurrentRow(1);
    EXPECT_EQ(f.lblOrgName->text(), QStringLiteral("Приходи от наем"));
    // Prices are shown with two decimals, 20 as "20.00".
    EXPECT_EQ(m.text(0, m.columnOf(QStringLiteral("RPRICE"))), QStringLiteral("20.00"));
    // The item saved with inUse false reads back with PART_ID -1.
    EXPECT_EQ(m.value(2, QStringLiteral("RPART_ID")).toInt(), -1);

    // The filter lists the passive accounts; choosing one narrows the list at once.
    f.actFilter->trigger();
    ASSERT_FALSE(f.pnlFilter->isHidden());
    EXPECT_EQ(f.cbFilterAccount->count(), 2);
    EXPECT_EQ(m.rowCount(), 3);
    f.cbFilterAccount->setCurrentIndex(f.cbFilterAccount->findData(revenue));
    emit f.cbFilterAccount->activated(f.cbFilterAccount->currentIndex());
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(f.FilterAccount().value_or(0), revenue);
    f.actFilter->trigger();
    EXPECT_TRUE(f.pnlFilter->isHidden());
    EXPECT_FALSE(f.FilterAccount());
    EXPECT_EQ(m.rowCount(), 3);

    // The window is shown and grabbed into the scratch folder as a picture for a visual check.
    f.resize(1000, 400);
    f.show();
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(testsupport::scratchDir() + QStringLiteral("/catalogue.png")));
    f.hide();

    f.DBGridEh1->setCurrentRow(2);
    f.actDelete->trigger();
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_EQ(items(), 2);
    // The table is emptied outside the window, so after Refresh printing has nothing and says so.
    desk->exec(QStringLiteral("delete from DEFCONT"));
    f.Refresh();
    rec->messages.clear();
    f.actPrint->trigger();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма записи за печат")});
}

TEST_F(CatalogueTest, ItemDialogPresetsFillsTheNameAndSaves) {
    // The name is longer than the column. It is used below to show truncation both in the dialog
    // and in storage.
    const QString longName =
        QStringLiteral("Приходи от такси за административни и технически услуги по ЗМДТ");
    ASSERT_GT(longName.size(), kDefContNameWidth);
    const int services = ledgertest::AddAccount(
        *desk, {QStringLiteral("7041"), QStringLiteral("01"), 0, -1, 0, 0, 0, longName});
    // A second account under 7041 that the dialog flags as not passive.
    ledgertest::AddAccount(*desk, {QStringLiteral("7041"), QStringLiteral("02"), 2});
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& d = static_cast<TfrmAddDefContF&>(dlg);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Контировка"));
        EXPECT_EQ(d.cbArticle->currentData().toInt(), 0);
        EXPECT_TRUE(d.rbExempt->isChecked());
        EXPECT_TRUE(d.chkUse->isChecked());
        EXPECT_FALSE(d.chkExpired->isChecked());
        EXPECT_FALSE(d.deFrom->isEnabled());
        EXPECT_EQ(d.deTo->date(), sys::today());
        EXPECT_FALSE(d.cbAccount->isEnabled());
        EXPECT_EQ(d.edName->maxLength(), kDefContNameWidth);

        // Choosing 7041 fills the account combo with three entries: the fixture's account and the
        // two added here.
        d.cbSins->setCurrentIndex(d.cbSins->findData(QStringLiteral("7041")));
        emit d.cbSins->activated(d.cbSins->currentIndex());
        EXPECT_EQ(d.cbAccount->count(), 3);
        // An account that is not passive is flagged while it is chosen.
        d.cbAccount->setCurrentIndex(d.cbAccount->findData(
            ledgertest::AccountCode(*desk, QStringLiteral("7041"), QStringLiteral("02"))));
        // Only setCurrentIndex was called here, so the flag follows a change of index even without
        // an activated signal.
        EXPECT_FALSE(d.imgNotPassive->isHidden());
        d.cbAccount->setCurrentIndex(d.cbAccount->findData(services));
        // Activating the passive account hides the flag and fills the name, cut to
        // kDefContNameWidth characters.
        emit d.cbAccount->activated(d.cbAccount->currentIndex());
        EXPECT_TRUE(d.imgNotPassive->isHidden());
        EXPECT_EQ(d.edName->text(), longName.left(kDefContNameWidth));

        d.chkExpired->setChecked(true);
        EXPECT_TRUE(d.deFrom->isEnabled());
        EXPECT_TRUE(d.teTo->isEnabled());
        d.deTo->setDate(QDate(2026, 12, 31));
        d.teTo->setTime(QTime(16, 0));
        d.rbTaxable->setChecked(true);
        // The price is typed with a decimal comma. It is stored as 12.5 and shown again as
        // "12.50".
        d.edPrice->setText(QStringLiteral("12,5"));
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(d.grab().save(testsupport::scratchDir() + QStringLiteral("/catalogue_item.png")));
        d.btnOk->click();
        return d.result();
    });
    ShowDefContItem(0);
    ASSERT_EQ(items(), 1) << rec->texts().join('|').toStdString();
    const auto d = stored(lastId());
    EXPECT_EQ(d->codeAns, services);
    EXPECT_EQ(d->name, longName.left(kDefContNameWidth));
    EXPECT_DOUBLE_EQ(d->price, 12.5);
    EXPECT_EQ(d->ddsDeal, 1);
    EXPECT_EQ(d->toDate, QDateTime(QDate(2026, 12, 31), QTime(16, 0)));

    // Re-opened: every field as saved; with its account gone, both lookups stay empty.
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& e = static_cast<TfrmAddDefContF&>(dlg);
        EXPECT_EQ(e.cbSins->currentData().toString(), QStringLiteral("7041"));
        EXPECT_EQ(e.cbAccount->currentData().toInt(), services);
        EXPECT_TRUE(e.rbTaxable->isChecked());
        EXPECT_TRUE(e.chkExpired->isChecked());
        EXPECT_EQ(e.deTo->date(), QDate(2026, 12, 31));
        EXPECT_EQ(e.edPrice->text(), QStringLiteral("12.50"));
        return int(QDialog::Rejected);
    });
    ShowDefContItem(lastId());
    // The item's account is deleted. On reopening, both combos have no selection, the saved name
    // is still shown, and OK is refused for the missing account.
    desk->exec(QStringLiteral("delete from ANS where CODE = :c"), {{QStringLiteral("c"), services}});
    rec->dialogHandlers.push_back([&](QDialog& dlg) {
        auto& e = static_cast<TfrmAddDefContF&>(dlg);
        EXPECT_EQ(e.cbSins->currentIndex(), -1);
        EXPECT_EQ(e.cbAccount->currentIndex(), -1);
        EXPECT_EQ(e.edName->text(), longName.left(kDefContNameWidth));
        e.btnOk->click();  // refused: no account
        return e.result();
    });
    ShowDefContItem(lastId());
    EXPECT_EQ(rec->lastText(), QStringLiteral("Не сте избрали сметка за контировката"));
}

TEST_F(CatalogueTest, MainMenuEntryPointOpensTheRegister) {
    // The modules are installed so the menu entry point can open the register. The entry points
    // are reset at the end so they do not carry over into other tests.
    InstallLedgerModules();
    rec->dialogHandlers.push_back([](QDialog& d) { return d.result(); });
    modules::ShowDefContRegister();
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Контировки ")});
    modules::ShowChartOfAccounts.reset();
    modules::ShowKindPartRegister.reset();
    modules::ShowDefContRegister.reset();
    modules::PickBin.reset();
}

}  // namespace
