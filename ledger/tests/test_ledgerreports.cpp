/*
 * Tests the ledger's date and period parsing, its report query builders and its lookups, first as
 * plain functions and then against database fixtures. DocumentRegisterTest inserts raw Norders
 * rows for each document family, so the register's grouping and date filtering can be checked row
 * by row. OperationListTest posts documents through Poster in two months, plus one document after
 * the period, and checks the order, totals and captions of the operation lists and account
 * journals and the filling of an RTF template. The last test builds the demo database from its
 * scripts and checks that its documents are consistent and can be found. The helpers ids and
 * refusal turn a query into a set of ids and a RuleError into its message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <set>

#include "db/schema.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/ledgerreports.h"
#include "ledger/rtflist.h"
#include "ledger/tests/ledgercheck.h"
#include "ledger/tests/ledgerfixture.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/grid/rowmodel.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "tests/support/testsupport.h"

namespace {

using ledger::ReportQuery;

// Formats a date in the dd.MM.yyyy shape the builders parse.
QString day(int y, int m, int d) {
    return QDate(y, m, d).toString(QStringLiteral("dd.MM.yyyy"));
}

// Runs the query through LoadReportQuery and collects one integer column as a set, so comparisons
// ignore row order and duplicate ids.
std::set<int> ids(fb::Transaction& tr, const ReportQuery& r, const char* field = "ORDER_ID") {
    grid::RowModel rows;
    ledger::LoadReportQuery(tr, r, rows);
    std::set<int> out;
    for (int i = 0; i < rows.rowCount(); ++i) out.insert(rows.value(i, QString::fromLatin1(field)).toInt());
    return out;
}

// Returns the RuleError message, or an empty string when f completes; any other exception
// propagates to the test.
QString refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const RuleError& e) {
        return e.message();
    }
    return QString();
}

// A day is read only as two-digit day and month and a four-digit year forming a real date:
// 29.02.2007 fails because 2007 is not a leap year, 1.1.2008 fails on its shape, and day 00 fails
// as no day.
TEST(LedgerDates, OnlyRealDaysShapedAsDatesAreRead) {
    struct Case {
        const char* text;
        QDate date;
    } cases[] = {
        {"29.02.2008", QDate(2008, 2, 29)},
        {"31.02.2008", QDate()},
        {"29.02.2007", QDate()},
        {"1.1.2008", QDate()},
        {"", QDate()},
        {"00.01.2008", QDate()},
        {"31.12.1999", QDate(1999, 12, 31)},
    };
    for (const Case& c : cases) {
        const std::optional<QDate> d = ledger::ParseDayText(QString::fromLatin1(c.text));
        EXPECT_EQ(d.value_or(QDate()), c.date) << c.text;
    }
}

// Judging by the cases, a choice holds start month and year, end month and year, and optional
// from/to texts. A month of 0 gives no period and no message, an end before the start is refused,
// texts inside the months narrow the period, and a text outside them is refused with its own
// message. A text not shaped as a date is ignored, while a shaped but impossible day gives
// kBadPeriodText.
TEST(LedgerPeriods, MonthsAndOperationDatesMakeThePeriod) {
    using ledger::PeriodChoice;
    struct Case {
        const char* name;
        PeriodChoice choice;
        QDate from, to;  // invalid: nothing
        QString message;
    } cases[] = {
        {"month not chosen", {0, 2008, 2, 2008, {}, {}}, {}, {}, {}},
        {"end month not chosen", {2, 2008, 0, 2008, {}, {}}, {}, {}, {}},
        {"end before start",
         {3, 2008, 2, 2008, {}, {}},
         {},
         {},
         QStringLiteral("Крайната дата предхожда началната! Бъдете по внимателни!")},
        {"leap February", {2, 2008, 2, 2008, {}, {}}, QDate(2008, 2, 1), QDate(2008, 2, 29), {}},
        {"narrowed",
         {1, 2008, 3, 2008, QStringLiteral("15.01.2008"), QStringLiteral("10.03.2008")},
         QDate(2008, 1, 15),
         QDate(2008, 3, 10),
         {}},
        {"from before the start month",
         {2, 2008, 2, 2008, QStringLiteral("15.01.2008"), {}},
         {},
         {},
         QStringLiteral(
             "Избраната начална дата за осчетоводени операции предхожда началната дата на избрания месец")},
        {"to after the end month",
         {2, 2008, 2, 2008, {}, QStringLiteral("01.03.2008")},
         {},
         {},
         QStringLiteral("Избраната крайна дата за осчетоводени операции е по голяма от крайната дата на "
                        "крайния месец, който "
                        "сте избрали")},
        {"text not shaped as a date is ignored",
         {2, 2008, 2, 2008, QStringLiteral("15.1.2008"), QStringLiteral("abc")},
         QDate(2008, 2, 1),
         QDate(2008, 2, 29),
         {}},
        {"shaped but no day",
         {2, 2008, 2, 2008, QStringLiteral("30.02.2008"), {}},
         {},
         {},
         ledger::kBadPeriodText},
    };
    for (const Case& c : cases) {
        std::optional<ledger::Period> p;
        // When ResolvePeriod throws, p stays empty and the message is captured; when it returns
        // nothing, the message is empty.
        const QString message = refusal([&] { p = ledger::ResolvePeriod(c.choice); });
        EXPECT_EQ(message, c.message) << c.name;
        // A period must exist exactly when the case expects valid dates.
        EXPECT_EQ(p.has_value(), c.from.isValid()) << c.name;
        if (p && c.from.isValid()) {
            EXPECT_EQ(p->from, c.from) << c.name;
            EXPECT_EQ(p->to, c.to) << c.name;
        }
    }
}

// The cases show the last year as the later of WorkYear and the current year, plus one: WorkYear
// now+3 gives now+4, and WorkYear 2009 gives now+1.
TEST(LedgerPeriods, YearsRunFromTwoThousandToTheLaterYearPlusOne) {
    // WorkYear is global state, so it is restored for later tests.
    const int saved = WorkYear;
    const int now = sys::today().year();
    WorkYear = now + 3;
    EXPECT_EQ(ledger::PeriodLastYear(), now + 4);
    WorkYear = 2009;
    EXPECT_EQ(ledger::PeriodLastYear(), now + 1);
    EXPECT_EQ(ledger::PeriodFirstYear(), 2000);
    WorkYear = saved;
}

// Documents of every origin written as their families write them.
class DocumentRegisterTest : public ledgertest::LedgerDeskTest {
  protected:
    // Rows are written directly rather than posted, so each family's column shape is set by hand;
    // AMAUNT_TOTAL repeats the id. Documents 3 and 8 have different registration and operation
    // dates, which separates the register's date column from the person query's date column.
    void SetUp() override {
        LedgerDeskTest::SetUp();
        struct Doc {
            int id;
            QDate dateR, dateO;
            int articleId, defKont, regType, regId, typeO;
            const char* ref;
            int custId;
        } docs[] = {
            {1, QDate(2008, 2, 1), QDate(2008, 2, 1), 0, 5, 0, 0, 5, "F1/08", 5},    // fee invoice
            {2, QDate(2008, 2, 5), QDate(2008, 2, 5), 2, 0, 1, 7, 5, "F2/08", 5},    // rent payment
            {3, QDate(2008, 2, 10), QDate(2008, 1, 31), 2, 0, 1, 7, 7, "N3/08", 6},  // rent monthly close
            {4, QDate(2008, 2, 12), QDate(2008, 2, 12), 2, 0, 1, 7, 7, "L4/08", 6},  // rent interest
            {5, QDate(2008, 2, 15), QDate(2008, 2, 15), 0, 0, 0, 0, 7, "I1/08", 0},  // manual entry
            {6, QDate(2008, 2, 20), QDate(2008, 2, 20), 3, 0, 2, 9, 5, "F5/08", 5},  // licence invoice
            {7, QDate(2008, 2, 29), QDate(2008, 2, 29), 3, 0, 2, 9, 1, "P6/08", 5},  // licence cash order
            {8, QDate(2008, 3, 1), QDate(2008, 2, 29), 0, 0, 0, 0, 7, "I2/08", 0},   // the day after
            {9, QDate(2008, 1, 31), QDate(2008, 1, 31), 0, 7, 0, 0, 1, "P7/08", 5},  // the day before
        };
        // Month NM is taken from DATE_R, and ONR and NY are fixed for every row.
        for (const Doc& d : docs) {
            desk->exec(QStringLiteral(
                           "insert into Norders (ORDER_ID, ONR, NY, NM, DATE_R, DATE_O, ARTICLEID, DEFKONT, "
                           "REGTYPE, REGID, TYPE_O, REF, CUST_ID, AMAUNT_TOTAL) values (:id, '00', 2008, "
                           ":nm, :dr, :do, :art, :def, :rt, :rid, :t, :ref, :cust, :id)"),
                       {{QStringLiteral("id"), d.id},
                        {QStringLiteral("nm"), d.dateR.month()},
                        {QStringLiteral("dr"), d.dateR},
                        {QStringLiteral("do"), d.dateO},
                        {QStringLiteral("art"), d.articleId},
                        {QStringLiteral("def"), d.defKont},
                        {QStringLiteral("rt"), d.regType},
                        {QStringLiteral("rid"), d.regId},
                        {QStringLiteral("t"), d.typeO},
                        {QStringLiteral("ref"), QString::fromLatin1(d.ref)},
                        {QStringLiteral("cust"), d.custId}});
        }
        // The snapshot starts after the inserts, so every test reads all nine rows.
        reader = std::make_unique<fb::Transaction>(datam->db, fb::Isolation::Snapshot);
        reader->start();
    }
    void TearDown() override {
        // The reader ends before the base TearDown releases the database.
        reader.reset();
        LedgerDeskTest::TearDown();
    }
    std::unique_ptr<fb::Transaction> reader;
};

// The whole-period case finds 1..7 but neither 8 nor 9: document 3, with an operation date in
// January, is still found and document 8, with its operation on 29 February, is not, which shows
// the register filters on DATE_R.
TEST_F(DocumentRegisterTest, EachGroupFindsItsDocumentsOfThePeriod) {
    const QString from = day(2008, 2, 1), to = day(2008, 2, 29);
    struct Case {
        bool byGroup;
        int group;
        std::set<int> ids;
        QString caption;
    } cases[] = {
        {false,
         3,
         {1, 2, 3, 4, 5, 6, 7},
         QStringLiteral("Хронологичен период от 01.02.2008 до 29.02.2008 за всички операции:")},
        {true,
         ledger::kFeeDeskGroup,
         {1},
         QStringLiteral("Хронологичен период от 01.02.2008 до 29.02.2008 за операции по Такси и услуги")},
        {true,
         ledger::kRentPaidGroup,
         {2},
         QStringLiteral("Хронологичен период от 01.02.2008 до 29.02.2008 за операции по платени суми по "
                        "договорни отношения")},
        {true,
         ledger::kRentCloseGroup,
         {3},
         QStringLiteral("Хронологичен период от 01.02.2008 до 29.02.2008 за операции по удържани суми по "
                        "договорни отношения")},
        {true,
         ledger::kRentInterestGroup,
         {4},
         QStringLiteral("Хронологичен период от 01.02.2008 до 29.02.2008 за операции по начислени лихви по "
                        "договорни отношения")},
        {true,
         ledger::kInternalGroup,
         {5},
         QStringLiteral("Хронологичен период от 01.02.2008 до 29.02.2008 за вътрешни ДТ-КТ операции")},
        {true,
         ledger::kLicenceFeeGroup,
         {6, 7},
         QStringLiteral("Хронологичен период от 01.02.2008 до 29.02.2008 за операции по годишни такси")},
    };
    for (const Case& c : cases) {
        const ReportQuery r = ledger::BuildDocumentQuery({from, to, c.byGroup, c.group});
        EXPECT_EQ(ids(*reader, r), c.ids) << c.group;
        EXPECT_EQ(r.caption, c.caption) << c.group;
        // The period must reach the statement as bound parameters, never as literal text.
        EXPECT_FALSE(r.sql.contains(QStringLiteral("2008")))
            << "values are bound, not written into the statement";
    }
    // Ordered by document id.
    grid::RowModel rows;
    ledger::LoadReportQuery(*reader, ledger::BuildDocumentQuery({from, to, false, 0}), rows);
    ASSERT_EQ(rows.rowCount(), 7);
    // Without a group, the seven rows come back ordered by ORDER_ID, 1 to 7.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(rows.value(i, QStringLiteral("ORDER_ID")).toInt(), i + 1);
}

TEST_F(DocumentRegisterTest, BadFiltersAreRefused) {
    struct Case {
        const char* from;
        const char* to;
        bool byGroup;
        int group;
        QString message;
    } cases[] = {
        {"31.02.2008", "29.02.2008", false, 0, ledger::kBadPeriodText},
        {"01.02.2008", "30.02.2008", false, 0, ledger::kBadPeriodText},
        {"01.03.2008", "29.02.2008", false, 0, ledger::kBadPeriodText},
        {"1.2.2008", "29.02.2008", false, 0, ledger::kBadPeriodText},
        {"01.02.2008", "29.02.2008", true, 0, ledger::kNoGroupChosenText},
        {"01.02.2008", "29.02.2008", true, 7, ledger::kNoGroupChosenText},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal([&] {
                      ledger::BuildDocumentQuery(
                          {QString::fromLatin1(c.from), QString::fromLatin1(c.to), c.byGroup, c.group});
                  }),
                  c.message)
            << c.from << " " << c.to << " " << c.group;
    }
}

TEST_F(DocumentRegisterTest, PersonDocumentsByDateOfDocumentAndKind) {
    ledger::PersonDocumentFilter f;
    f.personText = QStringLiteral("Иван");
    f.fromText = day(2008, 2, 1);
    f.toText = day(2008, 2, 29);
    // A typed name without a chosen personId is refused.
    EXPECT_EQ(refusal([&] { ledger::BuildPersonDocumentQuery(f); }),
              QStringLiteral("Изберете лице за анализ"));
    f.personId = 6;
    ReportQuery r = ledger::BuildPersonDocumentQuery(f);
    // Person 6 owns documents 3 and 4, but document 3's DATE_O is in January, so this query
    // filters on the document's own date.
    EXPECT_EQ(ids(*reader, r), (std::set<int>{4}));  // the close is dated in January
    EXPECT_EQ(
        r.caption,
        QStringLiteral(
            "Хронологичен период от 01.02.2008 до 29.02.2008 за всички видове операции Вносител: Иван"));
    f.personId = 5;
    // Document 9 of person 5 falls on the day before the period, so it is left out.
    EXPECT_EQ(ids(*reader, ledger::BuildPersonDocumentQuery(f)), (std::set<int>{1, 2, 6, 7}));
    f.byKind = true;
    // Filtering by kind needs a kind code; the default leaves it unchosen.
    EXPECT_EQ(refusal([&] { ledger::BuildPersonDocumentQuery(f); }), ledger::kNoGroupChosenText);
    f.kindCode = 1;
    f.kindName = QStringLiteral("ПКО");
    r = ledger::BuildPersonDocumentQuery(f);
    // Of person 5's documents only 7 has TYPE_O 1.
    EXPECT_EQ(ids(*reader, r), (std::set<int>{7}));
    EXPECT_EQ(r.caption,
              QStringLiteral(
                  "Хронологичен период от 01.02.2008 до 29.02.2008 за операции: ПКО за Вносител:'Иван'"));
    f.toText = QStringLiteral("31.02.2008");
    EXPECT_EQ(refusal([&] { ledger::BuildPersonDocumentQuery(f); }), ledger::kBadPeriodText);
}

// Both customers share one EGN, and only customer 5 has a BULSTAT.
TEST_F(DocumentRegisterTest, PersonIsFoundByEgnOrBulstat) {
    desk->exec(
        QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, BULSTAT, NAME) values (5, '7501010000', "
                       "'121212121', 'Иван')"));
    desk->exec(
        QStringLiteral("insert into CUSTOMERS (CUST_ID, EGN, NAME) values (6, '7501010000', 'Петър')"));
    reader->commit();
    // With 0 as the last argument, the shared EGN gives 5; with 6, it gives 6. The BULSTAT lookup
    // ignores surrounding spaces, an unknown number gives 0, and asking for 6 by a BULSTAT that 6
    // lacks also gives 0.
    EXPECT_EQ(ledger::FindPersonByNumber(*reader, false, QStringLiteral("7501010000"), 0), 5);
    EXPECT_EQ(ledger::FindPersonByNumber(*reader, false, QStringLiteral("7501010000"), 6), 6);
    EXPECT_EQ(ledger::FindPersonByNumber(*reader, true, QStringLiteral(" 121212121 "), 0), 5);
    EXPECT_EQ(ledger::FindPersonByNumber(*reader, false, QStringLiteral("1111111111"), 0), 0);
    EXPECT_EQ(ledger::FindPersonByNumber(*reader, true, QStringLiteral("121212121"), 6), 0);
}

// Posted documents of several families in two months, and the lists over them.
class OperationListTest : public ledgertest::LedgerDeskTest {
  protected:
    // Five documents: four inside January–February, one of them with an unnamed kind and an
    // unknown user, and one in March outside the period.
    void SetUp() override {
        LedgerDeskTest::SetUp();
        chart.create(*desk);
        // The period and posting context follow WorkYear, so the test does not depend on the
        // calendar year.
        year = WorkYear;
        // February first, so that its operation numbers are taken before January's.
        post(QDate(year, 2, 3), 7, "I", 1,
             {{chart.cash, chart.revenue, 10}, {chart.bank, chart.revenue, 20}});
        post(QDate(year, 1, 20), 5, "F", 1, {{chart.cash, chart.revenue, 30}});
        post(QDate(year, 1, 25), 1, "P", 1, {{chart.bank, chart.vat, 40}});
        // A line of a kind that has no name and of an employee that has no row.
        post(QDate(year, 2, 10), 99, "I", 777, {{chart.vat, chart.cash, 5}});
        post(QDate(year, 3, 1), 7, "I", 1, {{chart.cash, chart.revenue, 1000}});  // outside
        reader = std::make_unique<fb::Transaction>(datam->db, fb::Isolation::Snapshot);
        reader->start();
    }
    void TearDown() override {
        reader.reset();
        LedgerDeskTest::TearDown();
    }
    struct Line {
        ledgertest::Account dt, kt;
        double value;
    };
    void post(QDate day, int typeO, const char* letters, int user, const std::vector<Line>& lines) {
        fb::Transaction& w = datam->trWrite;
        w.start();
        // Each document is posted with its own user and day, so USERNAME and the month numbering
        // come from these values.
        ledger::Poster poster(w, ledger::PostingContext{QStringLiteral("00"), year, user, day});
        ledger::DocumentHeader h;
        h.dateO = day;
        h.dateR = day;
        h.typeO = typeO;
        h.refLetters = QString::fromLatin1(letters);
        // Only the internal letters take their reference from the internal-order source.
        if (h.refLetters == QStringLiteral("I"))
            h.refSource = ledger::DocumentHeader::RefSource::InternalOrder;
        std::vector<ledger::Article> articles;
        for (const Line& l : lines) {
            ledger::Article a = ledgertest::MakeArticle(l.dt.side(), l.kt.side(), l.value);
            // Each line carries the document's kind, which the lists resolve to KINDOPERNAME.
            a.kindOper = typeO;
            articles.push_back(a);
        }
        for (const ledger::Article& a : articles) h.amountTotal += a.value;
        h.amountItems = h.amountTotal;
        poster.postDocument(h, articles, day.month(), ledger::PostingProfile::ManualEntry());
        w.commit();
    }
    struct Row {
        int nm, omn;
        double value;
        QString user, kind;
    };
    // Collects the fields the list tests compare, trimmed, and sums NVALUE into total when it is
    // requested.
    std::vector<Row> rows(const ReportQuery& r, double* total = nullptr) {
        grid::RowModel m;
        ledger::LoadReportQuery(*reader, r, m);
        std::vector<Row> out;
        double sum = 0;
        for (int i = 0; i < m.rowCount(); ++i) {
            out.push_back({m.value(i, QStringLiteral("NM")).toInt(),
                           m.value(i, QStringLiteral("OMN")).toInt(),
                           m.value(i, QStringLiteral("NVALUE")).toDouble(),
                           m.value(i, QStringLiteral("USERNAME")).toString().trimmed(),
                           m.value(i, QStringLiteral("KINDOPERNAME")).toString().trimmed()});
            sum += out.back().value;
        }
        if (total)
            *total = sum;
        return out;
    }
    // January 1 through the last day of February of the working year, found with MonthDays, so
    // leap years are covered.
    ledger::Period period() const { return {QDate(year, 1, 1), QDate(year, 2, MonthDays(year, 2))}; }

    ledgertest::Chart chart;
    int year = 0;
    std::unique_ptr<fb::Transaction> reader;
};

TEST_F(OperationListTest, ChronologicalListKeepsEveryLineInOrderWithItsTotal) {
    double total = 0;
    const ReportQuery r = ledger::BuildOperationListQuery(period(), QString(), QString());
    // Five lines fall in the period: 30 and 40 in January, then 10, 20 and 5 in February, a total
    // of 105.
    const std::vector<Row> got = rows(r, &total);
    ASSERT_EQ(got.size(), 5u);
    // Year, month, then the operation number of the month.
    const std::vector<std::pair<int, int>> order = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}};
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].nm, order[i].first) << i;
        EXPECT_EQ(got[i].omn, order[i].second) << i;
    }
    EXPECT_DOUBLE_EQ(total, 105);
    EXPECT_EQ(got[0].kind, QStringLiteral("Фактура"));
    EXPECT_EQ(got[1].kind, QStringLiteral("ПКО"));
    EXPECT_EQ(got[2].kind, QStringLiteral("Вътрешен документ"));
    // The line without an employee's row or a kind's name is listed all the same.
    EXPECT_EQ(got[4].value, 5);
    EXPECT_TRUE(got[4].user.isEmpty());
    EXPECT_TRUE(got[4].kind.isEmpty());
    EXPECT_EQ(r.caption, QStringLiteral("Счетоводни операции от дата 01.01.%1 до дата %2.02.%1 ")
                             .arg(year)
                             .arg(MonthDays(year, 2)));

    struct Case {
        QString dt, kt;
        double total;
        QString captionEnd;
    } cases[] = {
        {QStringLiteral("5010"), QString(), 40, QStringLiteral(" ,  С-ка ДТ 5010 ")},
        {QString(), QStringLiteral("7020"), 60, QStringLiteral(" ,  С-ка KT 7020 ")},
        {QStringLiteral("5030"), QStringLiteral("7020"), 20, QStringLiteral(" ,  С-ка KT 7020 ")},
        {QStringLiteral("5030"), QStringLiteral("5010"), 0, QStringLiteral(" ,  С-ка KT 5010 ")},
    };
    for (const Case& c : cases) {
        const ReportQuery q = ledger::BuildOperationListQuery(period(), c.dt, c.kt);
        rows(q, &total);
        EXPECT_DOUBLE_EQ(total, c.total) << c.dt.toStdString() << "/" << c.kt.toStdString();
        EXPECT_TRUE(q.caption.endsWith(c.captionEnd)) << q.caption.toStdString();
    }
    // With an account filter, the caption gains a leading space that the unfiltered caption at the
    // top does not have.
    EXPECT_EQ(ledger::BuildOperationListQuery(period(), QStringLiteral("5010"), QString()).caption,
              QStringLiteral(" Счетоводни операции от дата 01.01.%1 до дата %2.02.%1 ,  С-ка ДТ 5010 ")
                  .arg(year)
                  .arg(MonthDays(year, 2)));
}

TEST_F(OperationListTest, AccountJournalBySide) {
    struct Case {
        ledger::JournalSide side;
        double total;
        size_t lines;
        const char* words;
    } cases[] = {
        {ledger::JournalSide::Either, 45, 3, "участв. в ДТ или КТ"},
        {ledger::JournalSide::Debit, 40, 2, "участв. само в ДТ"},
        {ledger::JournalSide::Credit, 5, 1, "участв. само в КТ"},
    };
    for (const Case& c : cases) {
        double total = 0;
        const ReportQuery r = ledger::BuildAccountJournalQuery(period(), QStringLiteral("5010"), c.side);
        EXPECT_EQ(rows(r, &total).size(), c.lines);
        EXPECT_DOUBLE_EQ(total, c.total);
        EXPECT_EQ(r.caption,
                  QStringLiteral(" Счетоводни операции от дата 01.01.%1 до дата %2.02.%1 ,  С-ка  5010 %3")
                      .arg(year)
                      .arg(MonthDays(year, 2))
                      .arg(QString::fromUtf8(c.words)));
    }
    // An account of only blanks counts as no account.
    EXPECT_EQ(refusal([&] {
                  ledger::BuildAccountJournalQuery(period(), QStringLiteral(" "),
                                                   ledger::JournalSide::Either);
              }),
              ledger::kNoJournalAccountText);
    // An account nobody posted on gives an empty journal.
    EXPECT_TRUE(
        rows(ledger::BuildAccountJournalQuery(period(), QStringLiteral("999"), ledger::JournalSide::Either))
            .empty());
    // Journal queries must not leave the ledger inconsistent.
    EXPECT_EQ(ledgertest::LedgerFaults(*reader), QStringList());
}

TEST_F(OperationListTest, DocumentLinesAndAccountLookup) {
    // The lowest ORDER_ID is the February document posted first in SetUp, whose lines are 10 and
    // 20 in posting order.
    const int firstDoc =
        fb::Query(*reader, QStringLiteral("select min(ORDER_ID) from Norders")).scalar().toInt();
    grid::RowModel lines;
    ledger::LoadReportQuery(*reader, ledger::DocumentLinesQuery(firstDoc), lines);
    ASSERT_EQ(lines.rowCount(), 2);
    EXPECT_DOUBLE_EQ(lines.value(0, QStringLiteral("RNVALUE")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(lines.value(1, QStringLiteral("RNVALUE")).toDouble(), 20);

    const ledger::AccountInfo cash = ledger::FindAccount(*reader, QStringLiteral("5010"));
    EXPECT_TRUE(cash.found);
    EXPECT_EQ(cash.code, chart.cash.code);
    EXPECT_EQ(cash.har, 1);
    // The debit turnover of 1040 = 30 + 10 + 1000 includes the March line, so FindAccount is not
    // limited to the period.
    EXPECT_DOUBLE_EQ(cash.nDebit, 1040);
    EXPECT_DOUBLE_EQ(cash.nKredit, 5);
    const ledger::AccountInfo none = ledger::FindAccount(*reader, QStringLiteral("5"));
    EXPECT_FALSE(none.found);
    // A code with no account gives found false, har -1, code 0 and an empty ans.
    EXPECT_EQ(none.har, -1);
    EXPECT_EQ(none.code, 0);
    EXPECT_TRUE(none.ans.isEmpty());
}

// The list printed through its shipped template.
TEST_F(OperationListTest, ChronologicalListFillsItsTemplate) {
    const QString folder = desk->folder + QStringLiteral("/rtf");
    QDir().mkpath(folder);
    // ShowRtfList finds its template under the program folder, so that folder points at a private
    // copy for the test and is cleared at the end.
    sys::setProgramFolder(folder);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/HronoOperRptnew.rtf"),
                            folder + QStringLiteral("/HronoOperRptnew.rtf")));
    const ReportQuery r = ledger::BuildOperationListQuery(period(), QString(), QString());
    grid::RowModel m;
    ledger::LoadReportQuery(*reader, r, m);
    rtf::TemplateFiller f;
    // The template reads its rows from the data set named QryOPer.
    m.copyTo(f.dataSet(QStringLiteral("QryOPer")));
    ASSERT_TRUE(ShowRtfList(f, QStringLiteral("HronoOperRptnew.Rtf"), QStringLiteral("HronoOperRptnew.Doc"),
                            QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА СЧЕТОВОДНИ ОПЕРАЦИИ"), r.caption,
                            QString()));
    const QString out = folder + QStringLiteral("/HronoOperRptnew.Doc");
    EXPECT_EQ(rec->openedDocuments, QStringList{out});
    QFile doc(out);
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray text = doc.readAll();
    // Title and caption are compared in their RTF-encoded form, as they are written into the file.
    EXPECT_TRUE(text.contains(rtf::encodeText(QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА СЧЕТОВОДНИ ОПЕРАЦИИ"))));
    EXPECT_TRUE(text.contains(rtf::encodeText(r.caption)));
    EXPECT_TRUE(text.contains("40.00"));
    // The March 1000 line is outside the period and must not appear; no "<<" may be left in the
    // output.
    EXPECT_FALSE(text.contains("1,000.00")) << "a line outside the period";
    EXPECT_FALSE(text.contains("<<"));
    sys::setProgramFolder(QString());
}

}  // namespace

namespace {

// The demo's documents are posted as the desk posts them and the register finds them.
TEST(LedgerDemo, DocumentsOfTheDemoAreConsistentAndFound) {
    fb::Database db;
    // A fresh database runs every demo script in the order demoScripts returns them.
    db.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("ledgerdemo"))));
    for (const QString& path : dbschema::demoScripts(testsupport::dbSourceFolder())) {
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << path.toStdString();
        fb::ScriptRunner(db).run(QString::fromUtf8(script.readAll()), QFileInfo(path).fileName());
    }
    fb::Transaction tr(db, fb::Isolation::Snapshot);
    tr.start();
    // Documents under a rent contract keep no turnover of the account pair.
    ledgertest::LedgerCheck check;
    // Documents with REGTYPE 1 are left out of this turnover check, since rent-contract documents
    // keep no account-pair turnover.
    check.operMDocuments = QStringLiteral("coalesce(n.REGTYPE, 0) <> 1");
    EXPECT_EQ(ledgertest::LedgerFaults(tr, check), QStringList());
    // In the two filtered months, the demo holds two fee-desk documents and one internal document.
    EXPECT_EQ(ids(tr, ledger::BuildDocumentQuery({QStringLiteral("01.01.2026"), QStringLiteral("28.02.2026"),
                                                  true, ledger::kFeeDeskGroup}))
                  .size(),
              2u);
    EXPECT_EQ(ids(tr, ledger::BuildDocumentQuery({QStringLiteral("01.01.2026"), QStringLiteral("28.02.2026"),
                                                  true, ledger::kInternalGroup}))
                  .size(),
              1u);
    tr.commit();
}

}  // namespace
