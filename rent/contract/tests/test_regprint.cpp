// The register's outputs: the financial analysis of a contract over its periods, the print of the
// listed contracts through its template with each row's tenant and object, and the grid's print
// and export as the register's menus reach them.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <optional>
#include <vector>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/dogrentanalysis.h"
#include "rent/contract/relations/dogrentregprint.h"
#include "rent/contract/relations/frmdogregf.h"
#include "rent/contract/rentcontractmodules.h"
#include "rent/contract/tests/dogregdata.h"
#include "tests/support/testsupport.h"

namespace {

using renttest::RentFixture;
// Cyrillic literals must be read as UTF-8, which QString's const char* conversions do not do in
// every Qt configuration, so every expected text goes through here.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// Institution and address carry stray spaces, which the full report shows trimmed and joined by
// one space. The fixed time gives the "12.12.2026 [10:05]" line; diffDays is the "Персонални"
// setting whose value each case varies.
FinAnalysisContext Context(int diffDays) {
    FinAnalysisContext c;
    c.institution = u(" Община Тест ");
    c.address = u("ул. Първа 1 ");
    c.diffDays = diffDays;
    c.employee = u("Мария Иванова");
    c.now = QDateTime(QDate(2026, 12, 12), QTime(10, 5));
    return c;
}

// One annex row of a case. A nullptr date is written as SQL null, which lets a test check an annex
// that has no date.
struct Annex {
    const char* date;  // nullptr: an annex without a date
    double rent;
};

// A contract of tenant 3 on object 7 with its annexes, written straight into the tables.
void AddContract(RentFixture& f, int id, const char* from, const char* to, double rent,
                 const std::vector<Annex>& annexes) {
    // Every contract goes to tenant 3 and object 7, and its number is "А-" plus the id, so
    // contract 401 prints as "А-401/01.01.2026". The dates go in as quoted ISO literals.
    f.desk->exec(
        QStringLiteral("insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT) "
                       "values (%1, 'А-%1', '%2', '%3', 5, 3, 7, %4)")
            .arg(id)
            .arg(QLatin1String(from), QLatin1String(to))
            .arg(rent));
    // Each annex gets id*10+n, so contract 303's two annexes become 3031 and 3032. Ids stay
    // distinct while a contract has at most nine annexes.
    int n = 0;
    for (const Annex& a : annexes) {
        ++n;
        // Annexes are inserted in the order the case lists them, and one case lists the later date
        // first. The analysis therefore has to order annexes by date, not by id.
        f.desk->exec(
            QStringLiteral("insert into ANEKSI (ID, DOGRENT_ID, DATE_ANEKS, RENT) values (%1, %2, %3, %4)")
                .arg(id * 10 + n)
                .arg(id)
                .arg(a.date ? QStringLiteral("'%1'").arg(QLatin1String(a.date)) : QStringLiteral("null"))
                .arg(a.rent));
    }
}

// A data line of the periods' table, read back by its columns.
struct Period {
    QString from, to, days, amount, monthly, daily;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of periods. Fields are compared
    // as printed text, including the space that separates thousands.
    bool operator==(const Period&) const = default;
};
// gtest calls this to show a Period in a failure message, with its fields joined by '|'.
void PrintTo(const Period& p, std::ostream* os) {
    *os << (p.from + u'|' + p.to + u'|' + p.days + u'|' + p.amount + u'|' + p.monthly + u'|' + p.daily)
               .toStdString();
}

// The data lines between the column heading's rule and the closing rule, and the total when
// a totals line follows.
void ReadPeriods(const QStringList& lines, std::vector<Period>& periods, std::optional<QString>& total) {
    // Every report line starts with three spaces, and the rules are 75 underscores wide.
    const QString rule = QStringLiteral("   ") + QString(75, u'_');
    qsizetype i = lines.indexOf(
        QStringLiteral("   От дата    До дата    Бр.дни Наем за срока Мес.наем      Наем за 1 ден"));
    // These are ASSERTs inside a helper, so a failure returns only from this function. That is why
    // results come back through out-parameters and the caller still runs its EXPECTs.
    ASSERT_GE(i, 0);
    ASSERT_EQ(lines[i + 1], rule);
    for (i += 2; i < lines.size() && lines[i] != rule; ++i) {
        const QString& l = lines[i];
        // Columns are cut at fixed offsets after the three-space indent: from at 3, to at 14, days
        // at 25, amount at 32, monthly at 46, daily at 60. Right-aligned numbers are trimmed.
        periods.push_back({l.mid(3, 10), l.mid(14, 10), l.mid(25, 6).trimmed(), l.mid(32, 13).trimmed(),
                           l.mid(46, 13).trimmed(), l.mid(60, 13).trimmed()});
    }
    // A line must follow the closing rule. A blank line there means the report has no totals line.
    // Anything else is the total, stripped of its centring spaces.
    ASSERT_LT(i + 1, lines.size());
    if (lines[i + 1].trimmed().isEmpty())
        total.reset();
    else
        total = lines[i + 1].trimmed();
}

// rec is declared before f, so the recording UI is already installed when the fixture is built,
// and it is destroyed after the fixture.
class RegPrintTest : public ::testing::Test {
  protected:
    ui::ScopedRecordingUi rec;
    RentFixture f;
};

TEST_F(RegPrintTest, AnalysisGivesTheRentDueOverEachPeriod) {
    // Each case describes one contract, its annexes and the "Персонални" setting, together with
    // the period lines and the total the report must show.
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        double rent;
        std::vector<Annex> annexes;
        int diffDays;
        std::vector<Period> periods;
        std::optional<QString> total;  // none: no totals line (a contract without annexes)
    };
    // The daily rate is the monthly rent over 30 days, rounded to cents, and it is multiplied by
    // the day count. So 100/30 gives 3.33, and 3.33*365 = 1 215.45. A setting of 1 counts both end
    // dates (Jan 1–Jun 30 gives 181 days) and 0 counts one fewer (180). Periods start at the
    // earliest dated annex, not at the contract's start. The last annex period uses the contract's
    // rent, so 999 becomes 300 and 183*10.00 = 1 830.00.
    const std::vector<Case> cases = {
        {"whole year, both ends counted",
         "2026-01-01",
         "2026-12-31",
         100,
         {},
         1,
         {{u("01.01.2026"), u("31.12.2026"), u("365"), u("1 215.45"), u("100.00"), u("3.33")}},
         std::nullopt},
        {"whole year, equal dates count none",
         "2026-01-01",
         "2026-12-31",
         100,
         {},
         0,
         {{u("01.01.2026"), u("31.12.2026"), u("364"), u("1 212.12"), u("100.00"), u("3.33")}},
         std::nullopt},
        {"two annexes, the last one at the contract's rent",
         "2025-06-01",
         "2026-12-31",
         300,
         {{"2026-07-01", 999}, {"2026-01-01", 150}},
         1,
         {{u("01.01.2026"), u("30.06.2026"), u("181"), u("905.00"), u("150.00"), u("5.00")},
          {u("01.07.2026"), u("31.12.2026"), u("183"), u("1 830.00"), u("300.00"), u("10.00")}},
         u("2 735.00")},
        {"two annexes, equal dates count none",
         "2025-06-01",
         "2026-12-31",
         300,
         {{"2026-01-01", 150}, {"2026-07-01", 999}},
         0,
         {{u("01.01.2026"), u("30.06.2026"), u("180"), u("900.00"), u("150.00"), u("5.00")},
          {u("01.07.2026"), u("31.12.2026"), u("182"), u("1 820.00"), u("300.00"), u("10.00")}},
         u("2 720.00")},
        {"a setting of neither 0 nor 1 counts no days",
         "2025-06-01",
         "2026-12-31",
         300,
         {{"2026-01-01", 150}, {"2026-07-01", 999}},
         2,
         {},
         u("0.00")},
        {"a period without rent has no line",
         "2025-06-01",
         "2026-12-31",
         300,
         {{"2026-01-01", 0}, {"2026-04-01", 60}},
         1,
         {{u("01.04.2026"), u("31.12.2026"), u("274"), u("2 740.00"), u("300.00"), u("10.00")}},
         u("2 740.00")},
        {"an annex without a date opens no period",
         "2025-06-01",
         "2026-12-31",
         300,
         {{nullptr, 500}, {"2026-07-01", 90}},
         1,
         {{u("01.07.2026"), u("31.12.2026"), u("183"), u("1 830.00"), u("300.00"), u("10.00")}},
         u("1 830.00")},
        {"an annex after the contract's end counts no days",
         "2025-01-01",
         "2025-12-31",
         300,
         {{"2026-01-01", 30}},
         1,
         {},
         u("0.00")},
    };
    // Each case concludes a fresh contract, 301 upward, so earlier cases' rows remain in the
    // tables but are never read.
    int id = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddContract(f, ++id, c.from, c.to, c.rent, c.annexes);
        Datam->trRead.commitIfActive();  // a snapshot would not see the new contract
        const QStringList lines = DogRentFinAnalysisLines(Datam->trRead, id, Context(c.diffDays));
        std::vector<Period> periods;
        std::optional<QString> total;
        ReadPeriods(lines, periods, total);
        EXPECT_EQ(periods, c.periods);
        EXPECT_EQ(total, c.total);
        // The settings line echoes whatever diffDays was given, including the value 2 that counts
        // no days.
        EXPECT_TRUE(lines.contains(
            u("   Разликата м/у две еднакви дати е настроена от \"Персонални\" на:%1 дни.").arg(c.diffDays)));
    }
    // An id with no contract gives no lines at all, not even the settings header.
    EXPECT_TRUE(DogRentFinAnalysisLines(Datam->trRead, 999, Context(1)).isEmpty());
}

TEST_F(RegPrintTest, AnalysisReportReadsLineByLine) {
    AddContract(f, 401, "2026-01-01", "2026-12-31", 300, {{"2026-01-01", 150}, {"2026-07-01", 999}});
    // The rule is written without the indent because the loop below adds the three-space prefix to
    // every expected line.
    const QString rule = QString(75, u'_');
    // The heading centres the 23-character institution line in 26 spaces on each side, which fills
    // the 75-column width of the rules.
    const QString expected[] = {
        QString(26, u' ') + u("Община Тест ул. Първа 1") + QString(26, u' '),
        QString(75, u'='),
        u("НАСТРОИКИ:"),
        u("Изчисленията са за среден брой дни в месец: 30 дни."),
        u("Разликата м/у две еднакви дати е настроена от \"Персонални\" на:1 дни."),
        QString(),
        u("ВНИМАНИЕ!"),
        u("При различие м/у наемната цена от последния записан анекс"),
        u("и договора програмата приема за изчисленията наемната цена по договора, "),
        u("като се приема, че потребителите могат без анекс да редактират"),
        u("както наемната цена така и крайния срок на договора."),
        u("В периодите на действие на анексите(без последния) програмата използва за"),
        u("изчисленията записаната наемна цена в таблицата със сключените анекси по "),
        u("договора"),
        QString(),
        rule,
        QString(),
        u("Договор              Наемател                       ЕГН        БУЛСТАТ        "),
        rule,
        u("А-401/01.01.2026     ИВАН ПЕТРОВ                    8001010008                "),
        rule,
        QString(),
        u("От дата    До дата    Бр.дни Наем за срока Мес.наем      Наем за 1 ден"),
        rule,
        u("01.01.2026 30.06.2026    181        905.00        150.00          5.00"),
        u("01.07.2026 31.12.2026    183      1 830.00        300.00         10.00"),
        rule,
        QString(34, u' ') + u("2 735.00") + QString(28, u' '),
        QString(),
        u("Справката изготвена на: 12.12.2026 [10:05] "),
        u("Изготвил: Мария Иванова"),
        QString(),
        u("Подпис:........................."),
    };
    const QStringList lines = DogRentFinAnalysisLines(Datam->trRead, 401, Context(1));
    // Sizes must match before the loop, because the loop indexes expected with the positions of
    // the actual lines.
    ASSERT_EQ(lines.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], QStringLiteral("   ") + expected[i]) << i;
}

class RegisterPrintTest : public RegPrintTest {
  protected:
    // Object 7 gets a kind and a street whose names carry stray spaces, and the prints expect them
    // trimmed. Customer 4 loses its address, so its rows show an empty address.
    void SetUp() override {
        renttest::AddRegisterContracts(f);
        f.exec("insert into KINDESTATE (ID, NAME) values (50, ' Търговски обект ')");
        f.exec("insert into STREETS (ID, STREETALLNAME) values (60, 'ул. Главна')");
        f.exec("update MOBJ set KINDESTATE = 50, CODEULI = 60, ADDR = ' бл. 3 ' where ID = 7");
        f.exec("update Customers set ADDR = NULL where CUST_ID = 4");
        // Rights are rebuilt from scratch for user 5 with modify permission before the modules are
        // installed.
        EmplRights = TEmplRights{};
        EmplRights.Id = 5;
        EmplRights.CanModify = 1;
        CurUserId = 5;
        InstallRentContractModules();
    }
    // The rights and the two module hooks set by InstallRentContractModules are cleared here, so
    // that later tests start without them.
    void TearDown() override {
        EmplRights = TEmplRights{};
        modules::ShowDogRentRegisterPrint.reset();
        modules::ShowDogRentFinAnalysis.reset();
    }
};

TEST_F(RegisterPrintTest, RegisterPrintFillsEachListedRowWithItsTenantAndObject) {
    TfrmDogRegF w;
    const QString folder = sys::programFolder();
    // With the template removed, the first trigger below has to take the missing-file path.
    QFile::remove(folder + QStringLiteral("/dogrentspr.rtf"));

    // Without the template: its warning and no document.
    w.actPrintRegister->trigger();
    // The missing template only produces this warning; no document is opened.
    EXPECT_EQ(rec->lastText(), u("Не намирам файл dogrentspr.rtf за създаване на справка"));
    EXPECT_TRUE(rec->openedDocuments.isEmpty());

    // The shipped template under another letter case; a row per listed contract.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/dogrentspr.rtf"),
                            folder + QStringLiteral("/DOGRENTSPR.RTF")));
    // The copy is named in upper case, so a document here shows that the template lookup ignores
    // letter case.
    w.actPrintRegister->trigger();
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    QFile doc(rec->openedDocuments.first());
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray text = doc.readAll();
    // If no "<<" remains, every placeholder in the shipped template was replaced.
    EXPECT_FALSE(text.contains("<<"));
    // Values are searched in the same RTF encoding the filler writes, because Cyrillic text is not
    // stored as plain bytes.
    const auto has = [&text](const QString& s) { return text.contains(rtf::encodeText(s)); };
    for (const char* n : {"12/2026", "120/2025", "15", "а-7", "13"}) EXPECT_TRUE(has(u(n))) << n;
    EXPECT_TRUE(has(u("Идентификатор: 7 Търговски обект")));
    EXPECT_TRUE(has(u("Павилион ул. Главна бл. 3")));
    EXPECT_TRUE(has(u("Идентификатор: 8 Неопределен")));
    EXPECT_TRUE(has(u("ул. Главна 5")));
    EXPECT_TRUE(has(sys::today().toString(QStringLiteral("dd.MM.yyyy"))));
    // Each row shows its own object: two rows on 7, three on 8.
    EXPECT_EQ(text.count(rtf::encodeText(u("Идентификатор: 7 Търговски обект"))), 2);
    EXPECT_EQ(text.count(rtf::encodeText(u("Идентификатор: 8 Неопределен"))), 3);
}

TEST_F(RegisterPrintTest, RowVariablesAndProgressFollowTheRows) {
    TfrmDogRegF w;
    rtf::TemplateFiller filler;
    std::vector<int> steps;
    // The register rows, filter text, print time and progress callback are all passed in, so the
    // output depends only on these and the tables.
    PrepareDogRentRegister(filler, Datam->trRead, w.grid->rows(), u("Наемател: ИВАН"),
                           QDateTime(QDate(2026, 3, 4), QTime(8, 9)),
                           [&steps](int s) { steps.push_back(s); });
    // cToday and cFilter stand outside the scan. c1..c3 are filled again for each row of
    // ViewDogRent.
    const QByteArray out = filler.fill(
        "<<cToday>>|<<cFilter>>|<<scan ViewDogRent>><<ViewDogRent.RID>>:<<c1>>/<<c2>>/<<c3>>;<<endscan>>");
    // Each value is written as RTF text of its own.
    const auto e = [](const QString& v) { return rtf::encodeText(v); };
    // The time is printed as "dd.MM.yyyy [hh:mm]", so 4 March 2026 8:09 reads "04.03.2026
    // [08:09]".
    QByteArray expected = e(u("04.03.2026 [08:09]")) + '|' + e(u("Наемател: ИВАН")) + '|';
    for (int r = 0; r < w.grid->rows().rowCount(); ++r) {
        const int custId = w.grid->rows().value(r, QStringLiteral("RCUST_ID")).toInt();
        const bool onSeven = w.grid->rows().value(r, QStringLiteral("ROBJ_ID")).toInt() == 7;
        // RID is written as a plain number, not as RTF text. c1 is the tenant's address, which is
        // empty for customer 4 whose address was nulled. c2 and c3 are the object's identifier
        // line and its address.
        expected += QByteArray::number(w.grid->rows().value(r, QStringLiteral("RID")).toInt()) + ':' +
                    e(custId == 3 ? u("ул. Главна 5") : QString()) + '/' +
                    e(onSeven ? u("Идентификатор: 7 Търговски обект") : u("Идентификатор: 8 Неопределен")) +
                    '/' + e(onSeven ? u("Павилион ул. Главна бл. 3") : u("Гараж")) + ';';
    }
    EXPECT_EQ(out, expected);
    // Progress first reports the row count 5, then each row index 0 to 4, then -1 at the end.
    EXPECT_EQ(steps, (std::vector<int>{5, 0, 1, 2, 3, 4, -1}));
}

TEST_F(RegisterPrintTest, GridPrintAndExportCarryTheRegistersLines) {
    TfrmDogRegF w;
    const grid::PrintOptions o = w.grid->printOptions();
    EXPECT_EQ(o.header, InstitutionHeader);
    EXPECT_EQ(o.title, u("Регистър-наемни отношения"));
    // The filter is empty, so the second line is only its label.
    EXPECT_EQ(o.secondLine, std::optional<QString>(u("Филтър: ")));

    // An export to a name without extension with the csv filter gets ".csv".
    const QString base = sys::programFolder() + QStringLiteral("/register");
    // The save dialog must offer five filters. The handler picks the second one, the csv filter,
    // and a file name with no extension.
    rec->dialogHandlers.push_back([&base](QDialog& d) {
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        EXPECT_EQ(dialog.nameFilters().size(), 5);
        dialog.selectNameFilter(dialog.nameFilters().at(1));
        dialog.selectFile(base);
        return int(QDialog::Accepted);
    });
    // Every cell is selected before the export is triggered.
    w.grid->selectAllCells();
    w.grid->action(grid::SaveAs)->trigger();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".csv")));
    // The extension is added to the name rather than the file being written under the bare name.
    EXPECT_FALSE(QFile::exists(base));
}

TEST_F(RegisterPrintTest, AnalysisItemOpensTheReportOfTheCurrentRow) {
    TfrmDogRegF w;
    // Row 1 is made current, so the report must follow the current row and not simply take the
    // first one.
    ASSERT_GT(w.grid->rows().rowCount(), 1);
    w.grid->setCurrentIndex(w.grid->rows().index(1, 0));
    const QString number = w.grid->rows().value(1, QStringLiteral("RN_DOG")).toString().trimmed();
    QString text;
    bool readOnly = false, maximized = false;
    // The handler records the viewer's text and state, then closes it with Rejected.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& viewer = dynamic_cast<TfrmTextViewerBase&>(d);
        text = viewer.Editor->toPlainText();
        readOnly = viewer.Editor->isReadOnly();
        maximized = viewer.windowState().testFlag(Qt::WindowMaximized);
        return int(QDialog::Rejected);
    });
    w.N44->trigger();
    EXPECT_EQ(rec->shownDialogs.value(0), u("Финансов анализ на договор"));
    // The report's contract line is the indent followed by the number and '/', as in "
    // А-401/01.01.2026".
    EXPECT_TRUE(text.contains(QStringLiteral("   ") + number + u'/')) << text.toStdString();
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(maximized);
}

}  // namespace
