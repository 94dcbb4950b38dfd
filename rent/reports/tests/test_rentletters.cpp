// The letters and labels to the tenants of a window's rows: the row's person, contract and object
// in the document, the variables, the letter counter with its commits, and the templates.

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "foundation/data/datam.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "rent/reports/rentletters.h"
#include "rent/reports/tests/maildesk.h"
#include "tests/support/testsupport.h"

using mailtest::u;

namespace {

// Column names of a rent-close row, in the order closeRow fills them.
const QStringList kCloseFields = {u("DOGRENT_ID"), u("N_DOG"),   u("CUST_ID"),
                                  u("OBJ_ID"),     u("ALLDUTY"), u("LSALDO")};

// The contract number N_DOG is the contract id as text; all and lix become ALLDUTY and LSALDO.
QVariantList closeRow(int contract, int person, int object, const QVariant& all, const QVariant& lix) {
    return {contract, QString::number(contract), person, object, all, lix};
}

// "[contract|person|contract number|object|nGlav|Family]" per row.
const QByteArray kLetter =
    "<<scan QryM>>[<<QryM.DOGRENT_ID>>|<<QryC.RNAME>>|<<QryR.RN_DOG>>|<<QryMobj.RNAME>>|<<nGlav>>|<<Family>>]"
    "<<endscan>>";

// Returns the RTF-encoded bytes of a text, so Cyrillic expectations match the document as written.
QByteArray Rtf(const QString& s) {
    return rtf::encodeText(s);
}

}  // namespace

// Blanks at either end and between words are ignored; an empty or blank text gives an empty name.
TEST(LetterRules, LastWordOfTakesTheFamilyName) {
    const struct {
        const char* text;
        const char* family;
    } cases[] = {
        {"Иван Петров Иванов", "Иванов"}, {"  Петров  ", "Петров"}, {"", ""}, {"   ", ""},
        {"Ана  Мария", "Мария"},          {"Иванов", "Иванов"},
    };
    for (const auto& c : cases) EXPECT_EQ(rentmail::LastWordOf(u(c.text)), u(c.family)) << c.text;
}

// Prints ALLDUTY minus LSALDO without trailing zeros; a null on either side gives '0'.
TEST(LetterRules, PrincipalOwedInTheGeneralFormat) {
    const struct {
        QVariant all, lix;
        const char* text;
    } cases[] = {
        {150.5, 20.0, "130.5"},
        {100.0, 0.0, "100"},
        {QVariant(), 5.0, "0"},
        {5.0, QVariant(), "0"},
        {10.3, 0.1, "10.2"},
        {-12.25, 0.0, "-12.25"},
        {1234567.891, 0.0, "1234567.891"},
        {20.0, 20.0, "0"},
    };
    // For example, 10.3 - 0.1 prints 10.2 and 150.5 - 20 prints 130.5, while 1234567.891 keeps all
    // its digits.
    for (const auto& c : cases) EXPECT_EQ(rentmail::PrincipalOwed(c.all, c.lix), u(c.text)) << c.text;
}

TEST(LetterRules, TemplatesAreFoundWithoutRegardToCaseFirstWhereTheWindowLooks) {
    QTemporaryDir a, b;
    QFile(a.filePath(u("WMAIL.RTF"))).open(QIODevice::WriteOnly);
    QFile(b.filePath(u("Wmail.rtf"))).open(QIODevice::WriteOnly);
    QFile(b.filePath(u("etiket.rtf"))).open(QIODevice::WriteOnly);
    // A name is looked for in the first folder, then the second, matching any letter case; with a
    // first, a's WMAIL.RTF wins.
    EXPECT_EQ(rentmail::ResolveTemplate(u("Wmail.rtf"), a.path(), b.path()), a.filePath(u("WMAIL.RTF")));
    EXPECT_EQ(rentmail::ResolveTemplate(u("Wmail.rtf"), b.path(), a.path()), b.filePath(u("Wmail.rtf")));
    // The file is not in a, so b's lower-case etiket.rtf answers the request for ETIKET.rtf.
    EXPECT_EQ(rentmail::ResolveTemplate(u("ETIKET.rtf"), a.path(), b.path()), b.filePath(u("etiket.rtf")));
    EXPECT_EQ(rentmail::ResolveTemplate(u("none.rtf"), a.path(), b.path()), QString());
    // A full path is resolved in its own folder, even with both folders empty.
    EXPECT_EQ(rentmail::ResolveTemplate(a.filePath(u("wmail.rtf")), QString(), QString()),
              a.filePath(u("WMAIL.RTF")));
    // An empty name finds nothing rather than resolving to a folder.
    EXPECT_EQ(rentmail::ResolveTemplate(u(""), a.path(), b.path()), QString());
}

TEST(Letters, EachRowWithItsPersonContractAndObject) {
    mailtest::MailDesk d;
    d.writeTemplate(u("Wmail.rtf"), kLetter);
    rentmail::TRows rows{kCloseFields,
                         {closeRow(1, 901, 7, 150.5, 20.0), closeRow(2, 902, 8, 100.0, QVariant()),
                          closeRow(3, 903, 7, 80.0, 0.0)}};
    std::vector<int> seen;
    // The hook is called once per row index, in row order.
    ASSERT_TRUE(rentmail::MakeLetters(rentmail::RentCloseFeed(rows), u("Wmail.rtf"),
                                      [&](int row) { seen.push_back(row); }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(d.ui->openedDocuments.size(), 1);
    // Letters are written to OutMail.Doc.
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments[0]).fileName(), u("OutMail.Doc"));
    const QByteArray doc = d.read(d.ui->openedDocuments[0]);
    // Row 1's nGlav is 150.5 - 20 = 130.5; row 2's null LSALDO makes it 0; row 3's is 80 - 0 = 80,
    // and person 903 has an empty Family.
    EXPECT_TRUE(doc.contains("[1|" + Rtf(u("ИВАН ПЕТРОВ")) + "|12/2026|" + Rtf(u("Павилион")) + "|130.5|" +
                             Rtf(u("Иванов")) + "]"))
        << doc.toStdString();
    EXPECT_TRUE(doc.contains("[2|" + Rtf(u("АЛФА ООД")) + "|13/2026|" + Rtf(u("Гараж")) + "|0|" +
                             Rtf(u("Петров")) + "]"));
    EXPECT_TRUE(doc.contains("[3|" + Rtf(u("МАРИЯ ГЕОРГИЕВА")) + "|14/2026|" + Rtf(u("Павилион")) + "|80|]"));
    EXPECT_TRUE(d.ui->messages.isEmpty());
    // Counting is off: no contract's counter moved.
    for (int id : {1, 2, 3}) EXPECT_EQ(d.mailNum(id), 0);
}

TEST(Letters, TheCloseOfObligationsHasNoObjectAndTheRowsOwnContract) {
    mailtest::MailDesk d;
    d.writeTemplate(u("Wmail.rtf"), "<<scan QryM>>[<<QryC.RNAME>>|<<QryR.RN_DOG>>|<<nGlav>>]<<endscan>>");
    rentmail::TRows rows{{u("TAXID"), u("DOG_ID"), u("CUST_ID"), u("ALLDUTY"), u("LSALDO")},
                         {{11, 2, 902, 12.5, 0.0}, {12, 1, 901, 0.0, 0.0}}};
    // Tax rows take the contract from DOG_ID and have no object column.
    const rentmail::TMailFeed feed = rentmail::TaxCloseFeed(rows);
    EXPECT_TRUE(feed.objectField.isEmpty());
    ASSERT_TRUE(rentmail::MakeLetters(feed, u("Wmail.rtf")));
    const QByteArray doc = d.read(d.ui->openedDocuments.value(0));
    // 12.5 - 0 prints 12.5 and 0 - 0 prints 0; each row shows the person and contract named in
    // that row.
    EXPECT_TRUE(
        doc.contains("[" + Rtf(u("АЛФА ООД")) + "|13/2026|12.5][" + Rtf(u("ИВАН ПЕТРОВ")) + "|12/2026|0]"))
        << doc.toStdString();
}

TEST(Letters, TheCounterRaisesEachContractOncePerLetterOnlyWhenTheInstallationAsks) {
    const struct {
        const char* name;
        int isMailNum;
        bool counted;  // the window counts letters
        int one, two;
    } cases[] = {
        {"close with counting", 1, true, 2, 1},
        {"counting off", 0, true, 0, 0},
        {"counting 2 is not 1", 2, true, 0, 0},
        {"preventive window never counts", 1, false, 0, 0},
    };
    // Contract 1 appears twice and contract 2 once, so counting raises them to 2 and 1; the
    // counters move only when RIsmail_num equals 1 and the feed counts.
    for (const auto& c : cases) {
        // A fresh desk per case, so each case starts with every counter at 0.
        mailtest::MailDesk d;
        d.writeTemplate(u("Wmail.rtf"), kLetter);
        InstitutionConfig.RIsmail_num = c.isMailNum;
        rentmail::TMailFeed feed = rentmail::RentCloseFeed(
            {kCloseFields,
             {closeRow(1, 901, 7, 1.0, 0.0), closeRow(2, 902, 8, 1.0, 0.0), closeRow(1, 901, 7, 1.0, 0.0)}});
        // Setting counted to false makes the feed behave as the preventive window's.
        feed.counted = c.counted;
        ASSERT_TRUE(rentmail::MakeLetters(feed, u("Wmail.rtf"))) << c.name;
        EXPECT_EQ(d.mailNum(1), c.one) << c.name;
        EXPECT_EQ(d.mailNum(2), c.two) << c.name;
        // Contract 3 has no row and is never touched.
        EXPECT_EQ(d.mailNum(3), 0) << c.name;
    }
}

TEST(Letters, CountsAreCommittedEvery91LettersAndWhenTheDocumentIsWritten) {
    mailtest::MailDesk d;
    d.writeTemplate(u("Wmail.rtf"), kLetter);
    InstitutionConfig.RIsmail_num = 1;
    std::vector<QVariantList> rows;
    // Rows alternate between contracts 1 and 2, giving 100 letters each.
    for (int i = 0; i < 200; ++i) rows.push_back(closeRow(1 + i % 2, 901, 7, 1.0, 0.0));
    // What another desk reads while the letters are filled: only what was committed.
    std::vector<int> committed;
    ASSERT_TRUE(
        rentmail::MakeLetters(rentmail::RentCloseFeed({kCloseFields, rows}), u("Wmail.rtf"), [&](int row) {
            // The hook sees the committed total just before rows 90, 91, 182 and 199 are counted.
            if (row == 90 || row == 91 || row == 182 || row == 199)
                committed.push_back(d.mailNum(1) + d.mailNum(2));
        }));
    // The hook runs before the row's letter is counted.
    EXPECT_EQ(committed, (std::vector<int>{0, 91, 182, 182}));
    // At row 90 the 90 counts made so far are not yet committed; after 91 letters they are, then
    // 182 after the next 91; row 199 still sees 182, and all 200 are committed only when the
    // document is written.
    EXPECT_EQ(d.mailNum(1), 100);
    EXPECT_EQ(d.mailNum(2), 100);
}

TEST(Letters, AnErrorAtLetter100StopsTheLettersAndKeepsTheFirst91Counted) {
    mailtest::MailDesk d;
    d.writeTemplate(u("Wmail.rtf"), kLetter);
    InstitutionConfig.RIsmail_num = 1;
    // Contract 2 cannot be raised any more: its counter is at the largest integer.
    d.exec("update DOGRENT set MAIL_NUM = 2147483647 where ID = 2");
    std::vector<QVariantList> rows;
    // Row index 99 is the 100th letter, and the only one for contract 2.
    for (int i = 0; i < 150; ++i) rows.push_back(closeRow(i == 99 ? 2 : 1, 901, 7, 1.0, 0.0));
    // Raising contract 2's counter fails, so MakeLetters returns false.
    EXPECT_FALSE(rentmail::MakeLetters(rentmail::RentCloseFeed({kCloseFields, rows}), u("Wmail.rtf")));
    // Rows 0 to 90 were committed as the first batch of 91; rows 91 to 98 were counted but not
    // committed, and those counts are lost.
    EXPECT_EQ(d.mailNum(1), 91);
    // Contract 2 is left at its largest value.
    EXPECT_EQ(d.mailNum(2), 2147483647);
    ASSERT_EQ(d.ui->messages.size(), 1);
    // There is one message, and it starts with the interrupted-letters text.
    EXPECT_TRUE(d.ui->messages[0].text.startsWith(u("Изготвянето на писмата е прекъснато.")));
    EXPECT_TRUE(d.ui->openedDocuments.isEmpty());
    // No document is opened and no OutMail.Doc is left in the desk's folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(d.desk.folder).filePath(u("OutMail.Doc"))));
}

TEST(Letters, AContractAnotherDeskHoldsStopsTheLettersAfterAWhile) {
    mailtest::MailDesk d;
    d.writeTemplate(u("Wmail.rtf"), kLetter);
    InstitutionConfig.RIsmail_num = 1;
    // A second connection to the same database acts as the other desk.
    fb::Database other;
    other.open(testsupport::connectParams(d.desk.dbPath));
    fb::Transaction holder(other, fb::Isolation::ReadCommitted);
    holder.start();
    // Setting RENT to itself changes nothing but keeps contract 2's row locked until the rollback.
    fb::Query hold(holder, u("update DOGRENT set RENT = RENT where ID = 2"));
    hold.exec();
    const int saved = rentmail::TMailCounter::lockTimeoutSeconds;
    // The counter's wait for a locked row is cut to 1 second so the test ends quickly; the old
    // value is restored afterwards.
    rentmail::TMailCounter::lockTimeoutSeconds = 1;
    EXPECT_FALSE(rentmail::MakeLetters(
        rentmail::RentCloseFeed(
            {kCloseFields, {closeRow(1, 901, 7, 1.0, 0.0), closeRow(2, 902, 8, 1.0, 0.0)}}),
        u("Wmail.rtf")));
    rentmail::TMailCounter::lockTimeoutSeconds = saved;
    holder.rollback();
    ASSERT_EQ(d.ui->messages.size(), 1);
    // The message is the stopped-letters text filled in with the busy-contract reason.
    EXPECT_EQ(d.ui->messages[0].text, rentmail::kLettersStopped.arg(rentmail::kContractBusy));
    // Contract 1's counter, raised before the wait, is not kept either.
    EXPECT_EQ(d.mailNum(1), 0);
    EXPECT_EQ(d.mailNum(2), 0);
    EXPECT_TRUE(d.ui->openedDocuments.isEmpty());
}

TEST(Letters, MissingTemplatesAreToldAndNothingIsWritten) {
    mailtest::MailDesk d;
    InstitutionConfig.RIsmail_num = 1;
    const rentmail::TMailFeed feed = rentmail::RentCloseFeed({kCloseFields, {closeRow(1, 901, 7, 1.0, 0.0)}});
    // With no template chosen, the call refuses before anything is read.
    EXPECT_FALSE(rentmail::MakeLetters(feed, QString()));
    // The named template is absent from the desk's folder.
    EXPECT_FALSE(rentmail::MakeLetters(feed, u("Wmail.rtf")));
    // The rent close's labels need etiket.rtf, which is absent.
    EXPECT_FALSE(rentmail::MakeLabels(feed));
    // The preventive feed with no template refuses with its own wording, 'MS WORD' written with a
    // blank.
    EXPECT_FALSE(rentmail::MakeLetters(rentmail::PreventFeed({}), QString()));
    // The messages come in call order, one per failed call.
    EXPECT_EQ(d.ui->texts(),
              (QStringList{u("Първо изберете шаблона за писма под MSWORD"),
                           u("Не намирам файл Wmail.rtf  Първо изберете шаблона за писма под MSWORD"),
                           u("Липсва etiket.rtf "), u("Първо изберете шаблона за писма под MS WORD")}));
    // RIsmail_num is 1, yet no counter moved, since no letter was made.
    EXPECT_EQ(d.mailNum(1), 0);
    EXPECT_TRUE(d.ui->openedDocuments.isEmpty());
}

TEST(Letters, AChosenTemplateElsewhereIsFilledBesideIt) {
    mailtest::MailDesk d;
    QTemporaryDir other;
    // The template's stored name differs in letter case from the path passed below.
    d.writeTemplate(u("Moe pismo.RTF"), "<<scan QryM>><<Family>>;<<endscan>>", other.path());
    ASSERT_TRUE(
        rentmail::MakeLetters(rentmail::RentCloseFeed({kCloseFields, {closeRow(1, 901, 7, 1.0, 0.0)}}),
                              other.filePath(u("moe pismo.rtf"))));
    // OutMail.Doc is written beside the chosen template, not in the desk's folder.
    EXPECT_EQ(d.ui->openedDocuments, QStringList{other.filePath(u("OutMail.Doc"))});
    EXPECT_TRUE(d.read(other.filePath(u("OutMail.Doc"))).contains(Rtf(u("Иванов")) + ";"));
}

TEST(Labels, PostalCodeOfEachPersonAndToday) {
    mailtest::MailDesk d;
    // cpkod is the person's postal code and c3 is today's date.
    d.writeTemplate(u("ETIKET.RTF"), "<<scan QryM>>[<<QryC.RNAME>>|<<cpkod>>|<<c3>>]<<endscan>>");
    // 901 has a postal code; 902's settlement has none; 903 has no settlement; then 901 again.
    rentmail::TRows rows{kCloseFields,
                         {closeRow(1, 901, 7, 1.0, 0.0), closeRow(2, 902, 8, 1.0, 0.0),
                          closeRow(3, 903, 7, 1.0, 0.0), closeRow(1, 901, 7, 1.0, 0.0)}};
    ASSERT_TRUE(rentmail::MakeLabels(rentmail::RentCloseFeed(rows)));
    ASSERT_EQ(d.ui->openedDocuments.size(), 1);
    // The rent close's labels are written to etiket.Doc.
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments[0]).fileName(), u("etiket.Doc"));
    // Today's date comes from sys::today, formatted dd.MM.yyyy as it appears on the label.
    const QByteArray today = sys::today().toString(u("dd.MM.yyyy")).toLatin1();
    const QByteArray doc = d.read(d.ui->openedDocuments[0]);
    // Person 901 gets 1000; 902 and 903 get an empty code; the repeat of 901 gets its code again.
    EXPECT_TRUE(doc.contains("[" + Rtf(u("ИВАН ПЕТРОВ")) + "|1000|" + today + "][" + Rtf(u("АЛФА ООД")) +
                             "||" + today + "][" + Rtf(u("МАРИЯ ГЕОРГИЕВА")) + "||" + today + "][" +
                             Rtf(u("ИВАН ПЕТРОВ")) + "|1000|" + today + "]"))
        << doc.toStdString();
}

TEST(Labels, ThePreventiveWindowWantsItsContractsOpen) {
    mailtest::MailDesk d;
    d.writeTemplate(u("etiketprev.rtf"), "<<scan QryR>><<QryC.RNAME>>;<<endscan>>");
    rentmail::TRows rows{{u("RID"), u("RCUST_ID")}, {{1, 901}}};
    // A preventive Days feed over rows that are not open refuses to make labels.
    rows.open = false;
    EXPECT_FALSE(rentmail::MakeLabels(rentmail::PreventDaysFeed(rows)));
    // The message names QryA.
    EXPECT_EQ(d.ui->texts(), QStringList{u("QryA is not active")});
    rows.open = true;
    ASSERT_TRUE(rentmail::MakeLabels(rentmail::PreventDaysFeed(rows)));
    // The Days window's labels use etiketprev.rtf and are written to etiketprev.Doc.
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments.value(0)).fileName(), u("etiketprev.Doc"));
    // The preventive control without labels offers none.
    EXPECT_FALSE(rentmail::MakeLabels(rentmail::PreventFeed(rows)));
}

TEST(Letters, PreventiveLettersCarryTodayAndTheContractsBalances) {
    mailtest::MailDesk d;
    // Tags before the scan show the values before any row is read; the same tags inside the scan
    // show each row's values.
    d.writeTemplate(
        u("Wmailprevent.rtf"),
        "<<nGlav>>|<<today>>|<<c4>>|<<c5>>|<<c6>>#<<scan QryR>>[<<QryA.RN_DOG>>|<<QryC.RNAME>>|<<nGlav>>|"
        "<<Family>>|<<today>>|<<c4>>|<<c5>>|<<c6>>]<<endscan>>");
    // ALLDUTY is 50 and LSALDO is 0, yet the row's nGlav below prints 0.
    rentmail::TRows rows{{u("RID"), u("RCUST_ID"), u("ALLDUTY"), u("LSALDO")}, {{1, 901, 50.0, 0.0}}};
    ASSERT_TRUE(rentmail::MakeLetters(rentmail::PreventDaysFeed(rows), u("Wmailprevent.rtf")));
    ASSERT_EQ(d.ui->openedDocuments.size(), 1);
    // Preventive letters are written to WMailprevent.Doc.
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments[0]).fileName(), u("WMailprevent.Doc"));
    const QByteArray doc = d.read(d.ui->openedDocuments[0]);
    const QByteArray today = sys::today().toString(u("dd.MM.yyyy")).toLatin1();
    // A zero balance as c4 to c6 print it, encoded like the document.
    const QByteArray zero = Rtf(u("0.00 лв."));
    // Before the first row the starting values; a contract without balances counts 0.
    EXPECT_TRUE(doc.contains("0||||#[12/2026|" + Rtf(u("ИВАН ПЕТРОВ")) + "|0|" + Rtf(u("Иванов")) + "|" +
                             today + "|" + zero + "|" + zero + "|" + zero + "]"))
        << doc.toStdString();
}

TEST(Letters, TheShippedTemplatesFillForEveryWindow) {
    mailtest::MailDesk d;
    // The shipped templates are copied from the source tree into the desk's folder; a failed copy
    // stops the test.
    for (const char* name : {"Wmail.rtf", "Wmailprevent.rtf", "etiket.rtf", "etiketprev.rtf"})
        ASSERT_TRUE(
            QFile::copy(u(ZV_SOURCE_DIR "/templates/") + u(name), QDir(d.desk.folder).filePath(u(name))));
    const rentmail::TRows close{
        {u("DOGRENT_ID"), u("CUST_ID"), u("OBJ_ID"), u("MDATE"), u("ALLDUTY"), u("LSALDO")},
        {{1, 901, 7, QDate(2026, 5, 31), 150.5, 20.0}}};
    const rentmail::TRows tax{{u("TAXID"), u("DOG_ID"), u("CUST_ID"), u("MDATE"), u("ALLDUTY"), u("LSALDO")},
                              {{11, 2, 902, QDate(2026, 5, 31), 30.0, 0.0}}};
    // The preventive rows carry their own contract number.
    const rentmail::TRows prevent{{u("RID"), u("RCUST_ID"), u("RN_DOG")}, {{3, 903, u("14/2026")}}};
    const struct {
        const char* name;
        rentmail::TMailFeed feed;
        const char* letters;
        const char* tenant;
    } cases[] = {
        {"rent close", rentmail::RentCloseFeed(close), "Wmail.rtf", "ИВАН ПЕТРОВ"},
        {"obligations close", rentmail::TaxCloseFeed(tax), "Wmail.rtf", "АЛФА ООД"},
        {"preventive control", rentmail::PreventDaysFeed(prevent), "Wmailprevent.rtf", "МАРИЯ ГЕОРГИЕВА"},
    };
    for (const auto& c : cases) {
        // Each case must open exactly two documents: its letters and its labels.
        d.ui->openedDocuments.clear();
        ASSERT_TRUE(rentmail::MakeLetters(c.feed, u(c.letters))) << c.name;
        ASSERT_TRUE(rentmail::MakeLabels(c.feed)) << c.name;
        ASSERT_EQ(d.ui->openedDocuments.size(), 2) << c.name;
        for (const QString& doc : d.ui->openedDocuments)
            EXPECT_TRUE(d.read(doc).contains(Rtf(u(c.tenant)))) << c.name << " " << doc.toStdString();
    }
    // OutMail.Doc was last written by the obligations-close case, so the 30.00 of its row must
    // appear in it.
    EXPECT_TRUE(d.read(QDir(d.desk.folder).filePath(u("OutMail.Doc"))).contains("30.00"));
    EXPECT_TRUE(d.ui->messages.isEmpty());
    // When ZV_SHOTS_DIR is set, the four written documents are copied there.
    if (!qEnvironmentVariableIsEmpty("ZV_SHOTS_DIR"))
        for (const char* doc : {"OutMail.Doc", "WMailprevent.Doc", "etiket.Doc", "etiketprev.Doc"})
            QFile::copy(QDir(d.desk.folder).filePath(u(doc)),
                        qEnvironmentVariable("ZV_SHOTS_DIR") + u("/") + u(doc));
}
