// The preventive control of expiring contracts: the report's c1..c6 per contract, the templates
// of the two windows, the window's sort and the help on the letters' symbols.

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "foundation/data/datam.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "rent/reports/frmprevent.h"
#include "rent/reports/prevent.h"
#include "rent/reports/tests/maildesk.h"

using mailtest::u;

namespace {

using mailtest::Plain;

// Makes a folder the current one for a test and puts the old one back.
struct ScopedCurrentFolder {
    // Reads the old current folder before switching, so the destructor can put it back; declared
    // after a QTemporaryDir, it is destroyed first, so the folder is restored before the temporary
    // one is removed.
    explicit ScopedCurrentFolder(const QString& path) : old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~ScopedCurrentFolder() { QDir::setCurrent(old); }
    QString old;
};

// The mail desk with object 7 fully described, two representatives of person 901 and the
// balances of contract 1; contract 2 ends later than 3.
struct PreventDesk : mailtest::MailDesk {
    // Adds to the mail desk's data; the expected texts of the first test and the window's sort
    // order depend on these exact values.
    PreventDesk() {
        // The padded OBJ_TM2 value ' 12 ' and the other object fields set here are what the c1
        // text of the first test is checked against.
        exec(
            "update MOBJ set CODENASME = '68134', ADDR = 'ул. Рила 1', OBJ_M2 = '20', OBJ_TM2 = ' 12 ' "
            "where ID = 7");
        // Kind 77 supplies the word 'Управител' that follows the first representative's name in
        // c3.
        exec("insert into T_PVID (F_PVID, F_NAME) values (77, 'Управител')");
        exec(
            "insert into OREG (ID, CUST_ID, NAME, EGN, NASMENAME, ADDR, PHONE, PVID) values "
            "(1, 901, 'Петър Петров', '7001010001', 'София', 'ул. А 1', '0888', 77)");
        // A second representative of person 901 with only a name; c3 must still show only the
        // first one.
        exec("insert into OREG (ID, CUST_ID, NAME) values (2, 901, 'Втори Представител')");
        // Links contract 1 to the two PARTY rows below: -150.5 becomes c4, -20 becomes c5, and
        // their sum becomes c6.
        exec("update DOGRENT set PARTIDR = 101, PARTIDL = 102 where ID = 1");
        exec("insert into PARTY (ID, PART_ID, NSALDO) values (1, 101, -150.5)");
        exec("insert into PARTY (ID, PART_ID, NSALDO) values (2, 102, -20)");
        // The window test's ascending RDATE_DO order 1, 3, 2 depends on contract 3 ending before
        // contract 2.
        exec("update DOGRENT set DATE_DO = '2027-03-01' where ID = 2");
        exec("update DOGRENT set DATE_DO = '2027-02-01' where ID = 3");
    }
    // Selects the contracts not ended: :E is bound by name to 0, and the caption becomes the
    // window's edCaption text.
    static prevent::TSelection all() {
        prevent::TSelection s;
        s.statement = u("Select * from ViewDogRent where RIsEnd=:E");
        s.params.emplace_back(u("E"), fb::Value(0));
        s.caption = u("Справка за договори");
        return s;
    }
};

// Header tags are separated by '|' and followed by '#', then one bracketed line per QryR record,
// so each expected row can be found by its brackets.
const QByteArray kReport =
    "<<cTitle>>|<<cFilter>>|<<cToday>>#<<scan "
    "QryR>>[<<QryR.RN_DOG>>|<<c1>>|<<c2>>|<<c3>>|<<c4>>|<<c5>>|<<c6>>]"
    "<<endscan>>";

}  // namespace

TEST(PreventReport, EachContractWithItsObjectTenantRepresentativeAndBalances) {
    PreventDesk d;
    // The template name differs in letter case from the output name checked below.
    d.writeTemplate(u("RentAfterDate_Do.rtf"), kReport);
    // Contract 1 with everything; a contract with no object, person or accounts of its own.
    const rentmail::TRows rows{{u("RID"), u("RN_DOG"), u("RCUST_ID"), u("ROBJ_ID")},
                               {{1, u("12/2026"), 901, 7}, {99, u("99/2026"), QVariant(), QVariant()}}};
    // The report reads through this transaction, which is committed only after PrintReport
    // succeeds.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    ASSERT_TRUE(prevent::PrintReport(tr, prevent::Window::Days, rows, u("Филтър X")));
    guard.commit();
    ASSERT_EQ(d.ui->openedDocuments.size(), 1);
    // The output name is fixed and keeps its own letter case, whatever the case of the template's
    // name.
    EXPECT_EQ(QFileInfo(d.ui->openedDocuments[0]).fileName(), u("RentafterDate_do.Doc"));
    const QString doc = Plain(d.read(d.ui->openedDocuments[0]));
    const QString c1 = u(" София ул. Рила 1 Павилион с обща площ 20 кв.м. от която търговска 12 кв.м.");
    // The person's kind is an empty text, not null: its blank stays.
    const QString c2 =
        u("ИВАН ПЕТРОВ  седалище гр. София , адрес на управление ул. Шипка 5 Дан.N:[Егн] 8001010008");
    // Only the first representative.
    const QString c3 = u("Петър Петров Управител , София , ул. А 1 Егн 7001010001 тел. 0888");
    // c6 is the sum of the two balances: -150.50 + -20.00 = -170.50.
    EXPECT_TRUE(doc.contains(u("[12/2026|") + c1 + u("|") + c2 + u("|") + c3 +
                             u("|-150.50 лв.|-20.00 лв.|-170.50 лв.]")))
        << doc.toStdString();
    // With no object, person or accounts, c1 to c3 stay empty and c4 and c5 print a bare 0.00,
    // while c6 still adds the currency.
    EXPECT_TRUE(doc.contains(u("[99/2026||||0.00|0.00|0.00 лв.]"))) << doc.toStdString();
    // cTitle yields 'Справка' and cFilter yields the filter text passed to PrintReport.
    EXPECT_TRUE(doc.contains(u("Справка|Филтър X|")));
    // The Days window's cToday stamp ends in ' ч.]'; the second test checks that only this window
    // adds the hours.
    EXPECT_TRUE(doc.contains(u(" ч.]")));
    EXPECT_TRUE(d.ui->messages.isEmpty());
}

TEST(PreventReport, EachWindowItsTemplateOutputAndStamp) {
    PreventDesk d;
    // Each case holds the template name written in an unusual letter case, the output name, the
    // message shown when the template is absent, and whether the stamp carries hours.
    const struct {
        prevent::Window window;
        const char *file, *output, *missing;
        bool hours;
    } cases[] = {
        {prevent::Window::Days, "RENTAFTERDATE_DO.RTF", "RentafterDate_do.Doc",
         "Липсва файл RentAfterDate_do.Rtf за изготвяне на справка", true},
        {prevent::Window::Detailed, "rentafterdate_doex.rtf", "RentafterDate_doEx.Doc",
         "Липсва файл RentAfterDate_doEx.Rtf за изготвяне на справка", false},
    };
    const rentmail::TRows rows{{u("RID"), u("RN_DOG")}, {{1, u("12/2026")}}};
    QTemporaryDir current;
    // The current folder is an empty temporary one, so the first PrintReport of each case finds no
    // template.
    ScopedCurrentFolder cd(current.path());
    for (const auto& c : cases) {
        d.ui->messages.clear();
        d.ui->openedDocuments.clear();
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        // The call fails and shows only the missing-file message, which names the file in yet
        // another letter case.
        EXPECT_FALSE(prevent::PrintReport(tr, c.window, rows, QString()));
        EXPECT_EQ(d.ui->texts(), QStringList{u(c.missing)});
        // Found in the current folder, whatever its letter case, and written beside it.
        d.writeTemplate(u(c.file), "<<cToday>>", current.path());
        // Uses the same transaction as the failed attempt; the commit follows only on success.
        ASSERT_TRUE(prevent::PrintReport(tr, c.window, rows, QString()));
        guard.commit();
        ASSERT_EQ(d.ui->openedDocuments.size(), 1);
        // The document is written in the folder where the template was found, under the fixed
        // output name.
        EXPECT_EQ(d.ui->openedDocuments[0], QDir(current.path()).filePath(u(c.output)));
        EXPECT_EQ(Plain(d.read(d.ui->openedDocuments[0])).contains(u(" ч.]")), c.hours);
    }
}

TEST(PreventWindow, SortsByTheMarkedTitlesAndPrintsTheChosenWindowsReport) {
    PreventDesk d;
    // The Days window runs the selection when it is built, so the grid already holds contracts 1,
    // 2 and 3 in rid order.
    TfrmPreventdaysF w(PreventDesk::all());
    EXPECT_EQ(w.windowTitle(), u("Превантивен контрол"));
    EXPECT_EQ(w.edCaption->text(), u("Справка за договори"));
    // The Days window's starting order has blanks around it, while the detailed window's has none;
    // both are compared as exact strings.
    EXPECT_EQ(w.orderLine(), u(" Order by rid "));
    const auto ids = [&] {
        QList<int> out;
        for (int r = 0; r < w.grid->rows().rowCount(); ++r) out << w.grid->rows().value(r, u("RID")).toInt();
        return out;
    };
    EXPECT_EQ(ids(), (QList<int>{1, 2, 3}));
    const int dateDo = w.grid->rows().columnOf(u("RDATE_DO"));
    // A plain click on an unmarked title replaces the whole order with that column ascending.
    w.SortByTitle(dateDo, false);
    EXPECT_EQ(w.orderLine(), u(" ORDER BY RDATE_DO"));
    EXPECT_EQ(ids(), (QList<int>{1, 3, 2}));
    w.SortByTitle(dateDo, false);  // the mark turned up: descending
    EXPECT_EQ(w.orderLine(), u(" ORDER BY RDATE_DO DESC"));
    EXPECT_EQ(ids(), (QList<int>{2, 3, 1}));
    // Ctrl adds a second title after the first.
    w.SortByTitle(w.grid->rows().columnOf(u("RN_DOG")), true);
    EXPECT_EQ(w.orderLine(), u(" ORDER BY RDATE_DO DESC, RN_DOG"));
    // The footer counts the contracts.
    EXPECT_EQ(w.grid->rows().footerText(w.grid->rows().columnOf(u("RCUSTNAME"))), u("3"));
    // Only the Days window creates the labels and receipts actions; the detailed window leaves
    // both null.
    ASSERT_NE(w.actLabels, nullptr);
    ASSERT_NE(w.actReceipts, nullptr);

    TfrmPreventF detailed(PreventDesk::all());
    EXPECT_EQ(detailed.orderLine(), u("Order by rid"));
    EXPECT_EQ(detailed.actLabels, nullptr);
    EXPECT_EQ(detailed.actReceipts, nullptr);
    // The same contracts print through each window's own template.
    d.writeTemplate(u("RentAfterDate_Do.rtf"), "days<<scan QryR>>[<<QryR.RN_DOG>>]<<endscan>>");
    d.writeTemplate(u("RentAfterDate_DoEx.rtf"), "ex<<scan QryR>>[<<QryR.RN_DOG>>]<<endscan>>");
    // Each window prints its rows in its grid's current order: the Days window's 2, 3, 1 give 13,
    // 14, 12, and the detailed window's rid order gives 12, 13, 14.
    w.PrintReport();
    detailed.PrintReport();
    ASSERT_EQ(d.ui->openedDocuments.size(), 2);
    EXPECT_TRUE(d.read(d.ui->openedDocuments[0]).contains("days[13/2026][14/2026][12/2026]"));
    EXPECT_TRUE(d.read(d.ui->openedDocuments[1]).contains("ex[12/2026][13/2026][14/2026]"));
}

TEST(PreventWindow, AnEmptySelectionShowsNoContracts) {
    PreventDesk d;
    // A default TSelection has no statement; the grid is left empty rather than the window
    // failing.
    TfrmPreventF w(prevent::TSelection{});
    EXPECT_EQ(w.grid->rows().rowCount(), 0);
    // The letters refuse an empty list's missing template as always, and nothing is read.
    w.letterTemplate.clear();
    w.Letters();
    EXPECT_EQ(d.ui->texts(), QStringList{u("Първо изберете шаблона за писма под MS WORD")});
}

TEST(PreventHelp, TheSymbolsFileOpensOrIsMissing) {
    mailtest::MailDesk d;
    QTemporaryDir current;
    ScopedCurrentFolder cd(current.path());
    // The current folder is empty and the desk folder has no help file yet, so the call fails with
    // the message.
    EXPECT_FALSE(prevent::OpenSymbolsHelp());
    EXPECT_EQ(d.ui->texts(), QStringList{u("Липсва файл: Helpmac_izvestia.txt")});
    // The file is created in upper case in the desk's folder and is still found, although the
    // message names it in mixed case.
    QFile f(QDir(d.desk.folder).filePath(u("HELPMAC_IZVESTIA.TXT")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(prevent::OpenSymbolsHelp());
    // The opened path is the file's name as it exists on disk.
    EXPECT_EQ(d.ui->openedDocuments, QStringList{f.fileName()});
}

TEST(PreventHelp, TheShippedHelpNamesTheLetterTemplatesSymbols) {
    QFile f(u(ZV_SOURCE_DIR "/templates/Helpmac_izvestia.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QFile letter(u(ZV_SOURCE_DIR "/templates/Wmailprevent.rtf"));
    ASSERT_TRUE(letter.open(QIODevice::ReadOnly));
    // The file is read as Latin-1, since only the ASCII tags are searched in the RTF bytes.
    const QString tags = QString::fromLatin1(letter.readAll());
    // Every tag of the shipped preventive letter is explained.
    static const QRegularExpression tag(u("<<([A-Za-z0-9_.]+)>>"));
    for (auto it = tag.globalMatch(tags); it.hasNext();) {
        const QString name = it.next().captured(1);
        // Each name must appear as <<name>> in the help in any letter case, and a failure prints
        // the missing name.
        EXPECT_TRUE(text.contains(u("<<") + name + u(">>"), Qt::CaseInsensitive)) << name.toStdString();
    }
}
