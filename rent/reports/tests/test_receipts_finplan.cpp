// The return receipts over the form's picture, and the financial plan of a contract.

#include <gtest/gtest.h>

#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTreeWidget>

#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "platform/report/report.h"
#include "rent/reports/finplaninfo.h"
#include "rent/reports/rentreportsmodules.h"
#include "rent/reports/returnreceipts.h"
#include "rent/reports/tests/maildesk.h"
#include "tests/support/keyboard.h"
#include "tests/support/windowcheck.h"

using mailtest::u;

namespace {

// Counts a PDF's pages from the number after the last '/Count ' in the raw bytes, returning -1
// when the file cannot be opened and 0 when no '/Count ' is present; for '/Count 12' the digits
// from at + 7 are read up to the first non-digit, giving 12.
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    const int at = data.lastIndexOf("/Count ");
    if (at < 0)
        return 0;
    int end = at + 7;
    while (end < data.size() && isdigit(uchar(data[end]))) ++end;
    return data.mid(at + 7, end - at - 7).toInt();
}

void keepPicture(const QString& pdf, const QString& name) {
    // Pictures are kept only when ZV_SHOTS_DIR is set; otherwise nothing is written outside the
    // desk.
    const QString dir = qEnvironmentVariable("ZV_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QFile::copy(pdf, dir + u("/") + name + u(".pdf"));
    // The PDF is always copied, but its first page is rendered to PNG at 60 dpi only when pdftoppm
    // is found on the PATH.
    if (!QStandardPaths::findExecutable(u("pdftoppm")).isEmpty())
        QProcess::execute(u("pdftoppm"), {u("-png"), u("-r"), u("60"), u("-f"), u("1"), u("-l"), u("1"), pdf,
                                          dir + u("/") + name});
}

// The dark pixels of a page of the printout at 100 dpi inside a rectangle in millimetres from the
// printable area's corner.
int darkIn(report::PagePrintout& p, int page, const QRectF& mm) {
    // An A4 page at 100 dpi: 210 mm × 3.937 ≈ 827 and 297 mm × 3.937 ≈ 1169 pixels; 3937 dots per
    // metre is the same 100 dpi.
    QImage image(827, 1169, QImage::Format_RGB32);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const QRectF area(0, 0, 827, 1169);
        // paginate runs before paintPage, so the page index refers to a laid-out printout.
        p.paginate(painter, area);
        p.paintPage(painter, page, area);
    }
    // Pixels per millimetre; for example, the addressee rectangle's left edge of 44.1 mm maps to x
    // = 173.
    const double px = 100 / 25.4;
    int dark = 0;
    for (int y = int(mm.top() * px); y < int(mm.bottom() * px); ++y)
        for (int x = int(mm.left() * px); x < int(mm.right() * px); ++x)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

// Fills the global institution settings that the receipts print as the sender; the destructor
// empties them rather than restoring earlier values, so later tests see blank fields.
struct Institution {
    Institution() {
        TOnr& c = InstitutionConfig;
        c.RInstitution = u("Община Тест");
        c.RDepartName = u("Дирекция МДТ");
        c.RAddress = u("пл. Централен 1");
        c.ROblastName = u("София-град");
        c.Rpkod = u("1000");
        c.REkatteName = u("София");
    }
    ~Institution() {
        TOnr& c = InstitutionConfig;
        for (QString* s :
             {&c.RInstitution, &c.RDepartName, &c.RAddress, &c.ROblastName, &c.Rpkod, &c.REkatteName})
            s->clear();
    }
};

}  // namespace

TEST(ReturnReceipts, FiveRowsOnEachFormWithARowWithoutAPerson) {
    mailtest::MailDesk d;
    Institution inst;
    // Row 3 has no person.
    const rentmail::TRows close{{u("DOGRENT_ID"), u("CUST_ID")},
                                {{1, 901}, {2, 902}, {3, QVariant()}, {4, 903}, {5, 901}}};
    // The preventive form reads the same rows under its own column names, RID and RCUST_ID.
    const rentmail::TRows prevent{{u("RID"), u("RCUST_ID")}, close.rows};
    const struct {
        const char* name;
        rentmail::ReceiptForm form;
        // Held by reference to the row sets declared above, which outlive the loop.
        const rentmail::TRows& rows;
        int pages;
    } cases[] = {
        {"razpiska", rentmail::ReceiptForm::Close, close, 5},
        {"razpiska_spr", rentmail::ReceiptForm::Report, close, 3},
        {"razpiska_prev", rentmail::ReceiptForm::Prevent, prevent, 5},
    };
    for (const auto& c : cases) {
        // The personless row 3 still yields an entry, so five persons come back for five rows.
        const std::vector<rentmail::TReceiptPerson> persons = rentmail::ReadReceiptPersons(c.form, c.rows);
        ASSERT_EQ(persons.size(), 5u) << c.name;
        EXPECT_EQ(persons[0].name, u("ИВАН ПЕТРОВ")) << c.name;
        EXPECT_EQ(persons[0].settlement, u("гр. София")) << c.name;
        EXPECT_EQ(persons[0].address, u("ул. Шипка 5")) << c.name;
        EXPECT_EQ(persons[1].name, u("АЛФА ООД")) << c.name;
        EXPECT_TRUE(persons[2].name.isEmpty() && persons[2].address.isEmpty()) << c.name;
        // Person 903 has no settlement, which reads back as a null text.
        EXPECT_EQ(persons[3].settlement, QString()) << c.name;
        const std::unique_ptr<report::PagePrintout> p =
            rentmail::ReceiptsPrintout(c.form, persons, u("125/01.06.2026"));
        // Five persons give five pages on the Close and Prevent forms, but three on the Report
        // form.
        EXPECT_EQ(p->pages, c.pages) << c.name;
        const QString pdf = d.desk.folder + u("/") + u(c.name) + u(".pdf");
        ASSERT_TRUE(report::printToPdf(*p, pdf)) << c.name;
        // The written PDF must report the same page count as the printout.
        EXPECT_EQ(pdfPages(pdf), c.pages) << c.name;
        keepPicture(pdf, u(c.name));
    }
    // The addressee's place is written on a receipt with a person and blank without one; the
    // institution is on both.
    const std::vector<rentmail::TReceiptPerson> persons =
        rentmail::ReadReceiptPersons(rentmail::ReceiptForm::Close, close);
    const std::unique_ptr<report::PagePrintout> p =
        rentmail::ReceiptsPrintout(rentmail::ReceiptForm::Close, persons);
    // Rectangles in millimetres from the printable corner: where the addressee's place and the
    // sender's institution are printed.
    const QRectF addressee(44.1, 22.7, 40, 3.5), sender(109.4, 22.9, 25, 4);
    // With one person per page on this form, page 2 holds row 3, the one without a person, so its
    // addressee area serves as the blank-form baseline.
    const int blankForm = darkIn(*p, 2, addressee);
    // The first person's page must have at least 21 more dark pixels in that area than the blank
    // one.
    EXPECT_GT(darkIn(*p, 0, addressee), blankForm + 20);
    // The institution set by Institution is printed on the personless page as well.
    EXPECT_GT(darkIn(*p, 2, sender), 20);
}

TEST(ReturnReceipts, OutgoingNumberOnlyWhenOneIsGiven) {
    const struct {
        const char* entered;
        const char* printed;
    } cases[] = {{"", ""}, {"   ", ""}, {"125/01.06.2026", "Изх.N: 125/01.06.2026"}, {" 7 ", "Изх.N:  7 "}};
    for (const auto& c : cases)
        EXPECT_EQ(rentmail::OutgoingNumberText(u(c.entered)), u(c.printed)) << c.entered;
    // The report's receipts: the number at its place, or nothing there.
    Institution inst;
    const QRectF place(54.7, 45.9, 30, 3.5);
    // Both printouts have one default person; the only difference is a real number against a blank
    // one.
    auto with = rentmail::ReceiptsPrintout(rentmail::ReceiptForm::Report, {{}}, u("125"));
    auto without = rentmail::ReceiptsPrintout(rentmail::ReceiptForm::Report, {{}}, u("  "));
    // The number's place must have more than 10 extra dark pixels when a number is given.
    EXPECT_GT(darkIn(*with, 0, place), darkIn(*without, 0, place) + 10);
}

// ---------------------------------------------------------------- the financial plan

TEST(FinPlanInfo, StatusAmountsAndTitle) {
    const struct {
        QVariant valid, ended;
        int picture;
        const char* text;
    } cases[] = {
        {1, 0, 2, "Договорът е валиден"},
        {0, 0, 1, "Този договор е невалиден за системата"},
        {1, 1, 0, "Договорът е прекратен на 15.05.2026"},
        {0, 1, 0, "Договорът е прекратен на 15.05.2026"},
        {QVariant(), 0, -1, ""},
    };
    for (const auto& c : cases) {
        // The end date is passed in and printed as dd.MM.yyyy.
        const rentmail::TPlanStatus s = rentmail::PlanStatus(c.valid, c.ended, QDate(2026, 5, 15));
        EXPECT_EQ(s.picture, c.picture) << c.text;
        EXPECT_EQ(s.text, u(c.text));
    }
    // A null amount prints a bare '0', while numbers get two decimals and the currency, so 120.456
    // rounds to 120.46.
    EXPECT_EQ(rentmail::PlanAmount(QVariant()), u("0"));
    EXPECT_EQ(rentmail::PlanAmount(120.456), u("120.46 лв."));
    EXPECT_EQ(rentmail::PlanAmount(0.0), u("0.00 лв."));
    EXPECT_EQ(rentmail::PlanTitle(2026), u("Финансов план за 2026 год."));
    // An empty month shows "0" and the stored total stands.
    QVariantList months;
    for (int m = 1; m <= 12; ++m) months << (m == 5 ? QVariant() : QVariant(100.0));
    // The eleven filled months sum to 1100, yet the total line shows the 1200 passed in.
    const auto lines = rentmail::PlanLines(months, 1200.0);
    // Twelve month lines plus the total line; index 4 is May.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[4], std::make_pair(u("Май"), u("0")));
    EXPECT_EQ(lines[12], std::make_pair(u("ОБЩО"), u("1200.00 лв.")));
}

TEST(FinPlanInfo, TheWindowForContractsWithAndWithoutAPlan) {
    mailtest::MailDesk d;
    // Sets the entry points, including modules::ShowRentFinPlanInfo, which is used at the end.
    InstallRentReportsModules();
    // Contract 2 is ended on 2026-05-15, which the second window reports.
    d.exec("update DOGRENT set ISEND = 1, DATE_ZAK = '2026-05-15' where ID = 2");
    // A plan for contract 1 in 2026 with May stored as 0 rather than null, so the window shows
    // 0.00 лв. for it.
    d.exec(
        "insert into DEPT (DOGRENT_ID, NY, M01, M02, M03, M04, M05, M06, M07, M08, M09, M10, M11, M12, "
        "Y_DUTY) "
        "values (1, 2026, 100, 100, 100, 100, 0, 100, 100, 100, 100, 100, 100, 100.5, 1100.5)");
    // The window reads the plan for WorkYear; the old value is put back at the end.
    const int year = WorkYear;
    WorkYear = 2026;
    {
        rentmail::TfrmRentFinPlanInfoF w(1);
        // An empty list from CheckWindow under this name is the expected result.
        EXPECT_EQ(testsupport::CheckWindow(w, u("rent_fin_plan_info")), QStringList());
        EXPECT_EQ(w.windowTitle(), u("Данни за финансов план по договор"));
        EXPECT_EQ(w.edNDog->text(), u("12/2026"));
        EXPECT_EQ(w.edDateOk->text(), u("01.01.2026"));
        EXPECT_EQ(w.edRent->text(), u("120.00"));
        EXPECT_EQ(w.lblStatus->text(), u("Договорът е валиден"));
        EXPECT_FALSE(w.imgStatus->pixmap().isNull());
        EXPECT_TRUE(w.edTenant->text().contains(u("ИВАН ПЕТРОВ")));
        EXPECT_EQ(w.gbPlan->title(), u("Финансов план за 2026 год."));
        ASSERT_EQ(w.lvPlan->topLevelItemCount(), 13);
        // Row 4 is May, stored as 0, and row 11 is December with 100.5.
        EXPECT_EQ(w.lvPlan->topLevelItem(4)->text(1), u("0.00 лв."));
        EXPECT_EQ(w.lvPlan->topLevelItem(11)->text(1), u("100.50 лв."));
        EXPECT_EQ(w.lvPlan->topLevelItem(12)->text(0), u("ОБЩО"));
        EXPECT_EQ(w.lvPlan->topLevelItem(12)->text(1), u("1100.50 лв."));
        // "Печат": the plan's text in the viewer.
        w.btnPrint->click();
        // The viewer is recorded by its title instead of being shown.
        EXPECT_EQ(d.ui->shownDialogs.value(0), u("Финансов план за договор"));
        // Enter closes the window.
        testsupport::typeIntoFields(w, {QString()});
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), int(QDialog::Accepted));
    }
    {
        // Ended and valid: told ended; no plan row: an empty list.
        rentmail::TfrmRentFinPlanInfoF w(2);
        EXPECT_EQ(w.lblStatus->text(), u("Договорът е прекратен на 15.05.2026"));
        // Contract 2 has no DEPT row for 2026, so the list has no lines at all, not even the
        // total.
        EXPECT_EQ(w.lvPlan->topLevelItemCount(), 0);
        EXPECT_EQ(w.edNDog->text(), u("13/2026"));
    }
    // The closes and the rent payment open it through the entry point.
    d.ui->dialogHandlers.push_back([](QDialog& dlg) {
        EXPECT_EQ(dynamic_cast<rentmail::TfrmRentFinPlanInfoF&>(dlg).contractId, 3);
        return int(QDialog::Accepted);
    });
    modules::ShowRentFinPlanInfo(3);
    EXPECT_EQ(d.ui->shownDialogs.last(), u("Данни за финансов план по договор"));
    // Clears the entry point set by the module install, so other tests start without it.
    modules::ShowRentFinPlanInfo.reset();
    WorkYear = year;
}
