/*
 * Exercises the ledger register windows against a desk fixture that holds two documents posted
 * today: one with articles of 11 and 22, and one with a single article of 44. The fixture's rec
 * records shown message texts, dialog captions and opened documents, and it hands out queued
 * answers. A test pushes a dialogHandler before the click that opens a modal window, so that
 * window is inspected and rejected instead of waiting for a user. Each test drives widgets
 * directly through setText, click, trigger and sent focus events, then compares what rec recorded,
 * grid row counts or database counts.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "foundation/data/datam.h"
#include "ledger/frmdocregister.h"
#include "ledger/frmmanualentry.h"
#include "ledger/frmoperlists.h"
#include "ledger/tests/ledgercheck.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"

namespace {

// The windows over two posted documents of this month.
class LedgerRegisterWindows : public ledgertest::LedgerDeskTest {
  protected:
    void SetUp() override {
        // The base SetUp must run first because it provides desk, datam and rec; the chart must
        // exist before posting because the articles take their sides from its accounts.
        LedgerDeskTest::SetUp();
        chart.create(*desk);
        post({ledgertest::MakeArticle(chart.cash.side(), chart.revenue.side(), 11),
              ledgertest::MakeArticle(chart.bank.side(), chart.revenue.side(), 22)});
        post({ledgertest::MakeArticle(chart.vat.side(), chart.cash.side(), 44)});
        // Posting may leave messages behind, so every test starts from an empty record.
        rec->messages.clear();
    }
    // Posts one document holding all the given articles through the shared write transaction,
    // under the current posting context and the manual-entry profile.
    void post(const std::vector<ledger::Article>& articles) {
        fb::Transaction& w = datam->trWrite;
        w.start();
        ledger::Poster poster(w, ledger::PostingContext::Current());
        ledger::DocumentHeader h;
        h.dateO = sys::today();
        h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
        // The header totals are the sum of the article values, e.g. 11 + 22 = 33 for the first
        // document; the items amount is set to the same sum.
        for (const ledger::Article& a : articles) h.amountTotal += a.value;
        h.amountItems = h.amountTotal;
        // The basis text carries the article count, so the first document reads "Документ 2" and
        // the second "Документ 1"; the register test relies on this to tell its rows apart.
        h.osn = QStringLiteral("Документ %1").arg(articles.size());
        poster.postDocument(h, articles, sys::today().month(), ledger::PostingProfile::ManualEntry());
        w.commit();
    }
    // Uses the same dd.MM.yyyy shape that the filters parse.
    QString today() const { return sys::today().toString(QStringLiteral("dd.MM.yyyy")); }

    ledgertest::Chart chart;
};

TEST_F(LedgerRegisterWindows, DocumentFilterAsksForTheGroupAndOpensTheRegister) {
    TfrmFilterNorderF f;
    f.chkGroup->setChecked(true);
    EXPECT_EQ(f.chkGroup->text(),
              QStringLiteral("Желая справката да съдържа счетоводни документи от избран вид"));
    EXPECT_TRUE(f.cbGroup->isEnabled());
    EXPECT_EQ(f.cbGroup->currentIndex(), -1);
    // With the group box checked but no group picked, OK only warns with kNoGroupChosenText and
    // opens no register.
    f.btnOk->click();
    EXPECT_EQ(rec->texts(), QStringList{ledger::kNoGroupChosenText});
    EXPECT_TRUE(rec->shownDialogs.isEmpty());

    // The combo index is the group number minus one.
    f.cbGroup->setCurrentIndex(ledger::kInternalGroup - 1);
    int documents = -1;
    // Both fixture documents are internal orders, so the register opened for the internal group
    // should hold 2 rows.
    rec->dialogHandlers.push_back([&documents](QDialog& d) {
        documents = static_cast<TfrmDayOperationF&>(d).grid->rows().rowCount();
        return int(QDialog::Rejected);
    });
    f.btnOk->click();
    EXPECT_EQ(rec->shownDialogs, QStringList{QStringLiteral("Счетоводни Операции")});
    EXPECT_EQ(documents, 2);

    // A day that does not exist opens nothing.
    f.chkGroup->setChecked(false);
    EXPECT_FALSE(f.cbGroup->isEnabled());
    // 31.02 is shaped like a date but is no real day, so OK gives kBadPeriodText and the dialog
    // count stays at the single earlier register.
    f.edFrom->setText(QStringLiteral("31.02.2008"));
    rec->messages.clear();
    f.btnOk->click();
    EXPECT_EQ(rec->texts(), QStringList{ledger::kBadPeriodText});
    EXPECT_EQ(rec->shownDialogs.size(), 1);
}

TEST_F(LedgerRegisterWindows, RegisterShowsTheLinesOfTheCurrentDocumentAndPrintsThemAll) {
    // actPrint2 needs NoRpt.rtf in the desk folder; actPrint's template is left uncopied on
    // purpose, for the check at the end.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/NoRpt.rtf"),
                            desk->folder + QStringLiteral("/NoRpt.rtf")));
    TfrmDayOperationF r(ledger::BuildDocumentQuery({today(), today(), false, 0}));
    ASSERT_EQ(r.grid->rows().rowCount(), 2);
    EXPECT_FALSE(r.gridLines->isVisibleTo(&r));
    // The lines grid stays hidden until chkLines is checked, and then it follows the current
    // document row.
    r.chkLines->setChecked(true);
    EXPECT_TRUE(r.gridLines->isVisibleTo(&r));
    EXPECT_EQ(r.gridLines->rows().rowCount(), 2);
    EXPECT_EQ(r.lblOsn->text(), QStringLiteral("Документ 2"));
    // Row 1 is the second document, whose only line is worth 44.
    r.grid->setCurrentRow(1);
    ASSERT_EQ(r.gridLines->rows().rowCount(), 1);
    EXPECT_DOUBLE_EQ(r.gridLines->rows().value(0, QStringLiteral("RNVALUE")).toDouble(), 44);

    // Each document with its own lines.
    r.actPrint2->trigger();
    ASSERT_EQ(rec->openedDocuments.size(), 1) << rec->lastText().toStdString();
    QFile doc(rec->openedDocuments[0]);
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray text = doc.readAll();
    // Every line under its own document only: the first document's lines once, before the second document.
    EXPECT_EQ(text.count("11.00"), 1);
    EXPECT_EQ(text.count("22.00"), 1);
    const int firstLine = text.indexOf("11.00"), secondDoc = text.indexOf("44.00");
    EXPECT_GE(firstLine, 0);
    EXPECT_GT(secondDoc, text.indexOf("22.00"));
    // 44.00 appears three times: as the document's amount, as the report total and as its single
    // line.
    EXPECT_EQ(text.count("44.00"), 3) << "the document's amount and total and its line";

    // "Печат" without its template.
    rec->messages.clear();
    // actPrint looks for a different template that was never copied, so it stops with the
    // missing-file message.
    r.actPrint->trigger();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Липсва файл nRpt.Rtf за изготвяне на справка")});
}

TEST_F(LedgerRegisterWindows, PeriodDialogsCheckTheirAccountsAndMonths) {
    TfrmPeriodOperationF f;
    EXPECT_EQ(f.period.seStartYear->maximum(), ledger::PeriodLastYear());
    f.period.cbStartMonth->setCurrentIndex(0);
    // With the start month at index 0, Build yields nothing and shows no message.
    EXPECT_FALSE(f.Build().has_value());
    EXPECT_TRUE(rec->messages.isEmpty());
    f.Reset();
    f.dt.edit->setText(QStringLiteral("999"));
    // Here an unknown debit account is warned about and its field is cleared; TfrmPeriodSmetkaF
    // below keeps the text instead.
    f.CheckAccount(true);
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма такава с-ка ДТ")});
    EXPECT_TRUE(f.dt.edit->text().isEmpty());
    f.kt.edit->setText(QStringLiteral("5010"));
    f.CheckAccount(false);
    EXPECT_EQ(f.kt.name->text(), QStringLiteral("Сметка 501"));
    const std::optional<ledger::ReportQuery> q = f.Build();
    ASSERT_TRUE(q.has_value());
    int lines = -1;
    // Cash is credited only in the 44 document, where VAT is debited, so the statement for credit
    // 5010 opens with one line.
    rec->dialogHandlers.push_back([&lines](QDialog& d) {
        lines = static_cast<TfrmSprOpisF&>(d).grid->rows().rowCount();
        return int(QDialog::Rejected);
    });
    f.btnShow->click();
    EXPECT_EQ(lines, 1);

    TfrmPeriodSmetkaF j;
    rec->messages.clear();
    // A warning box taking the focus is not the user leaving the field: no second warning.
    QFocusEvent boxTakesFocus(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(j.account.edit, &boxTakesFocus);
    EXPECT_TRUE(rec->messages.isEmpty());
    QFocusEvent tabbedAway(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(j.account.edit, &tabbedAway);  // an empty field is looked up too
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Няма такава сметка")});
    j.account.edit->setText(QStringLiteral("999"));
    // An unknown account keeps the typed text and only leaves the name empty.
    j.CheckAccount();
    EXPECT_EQ(j.account.edit->text(), QStringLiteral("999"));
    EXPECT_TRUE(j.account.name->text().isEmpty());
    j.account.edit->clear();
    rec->messages.clear();
    EXPECT_FALSE(j.Build().has_value());
    EXPECT_EQ(rec->texts(), QStringList{ledger::kNoJournalAccountText});
}

TEST_F(LedgerRegisterWindows, ManualEntryWindowPostsWhatWasTyped) {
    TfrmManualEntryF w;
    w.edNumber->setText(QStringLiteral("7"));
    w.dt.edAccount->setText(QStringLiteral("4111"));
    // 4111 shows the partida page, so its kind, customer and number fields must be filled in as
    // well.
    w.AccountLeft(true);
    EXPECT_TRUE(w.dt.pagePartida->isVisibleTo(&w));
    w.dt.edKind->setText(QStringLiteral("01"));
    w.dt.edCust->setText(QStringLiteral("000005"));
    w.dt.edNum->setText(QStringLiteral("01"));
    w.kt.edAccount->setText(QStringLiteral("9999"));
    w.AccountLeft(false);
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Липсва такава сметка КТ")});
    w.kt.edAccount->setText(QStringLiteral("7020"));
    // 7020 is found and has no partida page, so the amount is all that remains to type.
    w.AccountLeft(false);
    EXPECT_FALSE(w.kt.pagePartida->isVisibleTo(&w));
    w.edAmount->setText(QStringLiteral("12.50"));
    w.btnConfirm->click();
    EXPECT_EQ(w.grid->rows().rowCount(), 1) << rec->lastText().toStdString();
    EXPECT_EQ(w.lblCount->text(), QStringLiteral("Бр.Операции за осч. 1"));

    // Leaving with the article asks; No keeps the window.
    rec->messages.clear();
    // The queued No answers the leave question, so the window must stay open with its unposted
    // article.
    rec->answers.push_back(ui::Answer::No);
    w.btnExit->click();
    EXPECT_EQ(rec->texts(), QStringList{QStringLiteral("Имате неосчетоводена операция Да напусна модула?")});
    EXPECT_EQ(w.result(), 0);
    EXPECT_EQ(w.entry.count(), 1);

    // Posting writes the Norders row with the typed number, then empties the grid and the number
    // field.
    w.btnPost->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from Norders where INVOICE_NUM = '7'")), 1);
    EXPECT_EQ(w.grid->rows().rowCount(), 0);
    EXPECT_TRUE(w.edNumber->text().isEmpty());
    // A fresh snapshot sees the committed posting, and LedgerFaults must report no inconsistency
    // in it.
    fb::Transaction tr(datam->db, fb::Isolation::Snapshot);
    tr.start();
    EXPECT_EQ(ledgertest::LedgerFaults(tr), QStringList());
    tr.commit();
}

}  // namespace
