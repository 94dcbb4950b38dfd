// The wizard of the year end worked as the accountant works it: the instructions read to their
// end (or warned about when missing), the check list with what it finds, the refusals of the new
// year, the run from the keyboard, the follow-ups and the end of the program.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>

#include "closing/frmendyearf.h"
#include "closing/yearend.h"
#include "foundation/base/application.h"
#include "foundation/data/employee.h"
#include "foundation/tests/desktest.h"
#include "tests/support/keyboard.h"

namespace {

class YearEndWindowTest : public desktest::DeskTest {
  protected:
    void TearDown() override {
        ResetAppTerminated();
        CurUserId = 0;
        DeskTest::TearDown();
    }
    void writeInstructions(int lines) {
        QFile f(folder + QStringLiteral("/newyear.TXT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 1; i <= lines; ++i)
            f.write(QStringLiteral("%1. Изискване за годишно приключване\n").arg(i).toUtf8());
    }
    void moveToRow(TfrmEndYearF& f, int row) {
        QTextCursor c(f.memo->document()->findBlockByNumber(row));
        f.memo->setTextCursor(c);
    }
};

}  // namespace

// The instructions found without regard to case: the next page opens once 70 % of them are read.
TEST_F(YearEndWindowTest, TheInstructionsMustBeReadBeforeTheChecks) {
    writeInstructions(20);
    TfrmEndYearF f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Годишно приключване"));
    ASSERT_TRUE(f.HasInstructions());
    EXPECT_TRUE(f.memo->toPlainText().startsWith(QStringLiteral("1. Изискване")));
    EXPECT_EQ(f.ReadingPosition(), 0);
    // "Печат" prints the rows on the printer chosen.
    const QString pdf = folder + QStringLiteral("/newyear.pdf");
    rec->dialogHandlers.push_back([pdf](QDialog& d) {
        auto& dlg = static_cast<QPrintDialog&>(d);
        dlg.printer()->setOutputFormat(QPrinter::PdfFormat);
        dlg.printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    f.PrintClick();
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    EXPECT_FALSE(f.btnNext->isEnabled());
    moveToRow(f, 13);
    EXPECT_FALSE(f.btnNext->isEnabled());
    f.NextClick();
    EXPECT_EQ(f.pages->currentIndex(), 0);
    moveToRow(f, 14);  // 15 of 21 rows: the file's last line break makes an empty last row
    EXPECT_TRUE(f.btnNext->isEnabled());
    // Enter in the text goes on to the checks, and there starts them.
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.memo->setFocus();
    QTest::keyClick(f.memo, Qt::Key_Return);
    EXPECT_EQ(f.pages->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(f.pbCheck->value(), 10);
    EXPECT_TRUE(rec->messages.isEmpty());
}

// Without the instructions the page is left after a warning; the check list reports what it
// finds and then lets the wizard go on.
TEST_F(YearEndWindowTest, WithoutInstructionsAWarningAndTheChecksReportWhatTheyFind) {
    TfrmEndYearF f;
    EXPECT_FALSE(f.HasInstructions());
    EXPECT_TRUE(f.btnNext->isEnabled());
    f.NextClick();
    EXPECT_EQ(rec->lastText(), yearend::kNoInstructionsText);
    EXPECT_EQ(f.pages->currentIndex(), 1);
    EXPECT_FALSE(f.btnNext->isEnabled());

    exec(QStringLiteral(
        "update Mend set M1 = 1, M2 = 1, M3 = 1, M4 = 1, M5 = 1, M6 = 1, M7 = 1, M8 = 1, M9 = 1, "
        "M10 = 1 where NY = 2026"));
    exec(QStringLiteral("insert into LockRent (ID) values (5)"));
    exec(QStringLiteral("insert into LdogRent (PART_ID, LIXVA) values (7, 12.5)"));
    exec(QStringLiteral("insert into Lhv (CODE, DNA, DKA, OLP) values (1, '2026-01-01', '2026-06-30', 10)"));
    exec(QStringLiteral("insert into Lhv (CODE, DNA, DKA, OLP) values (2, '2026-07-02', '2026-12-31', 10)"));
    f.CheckClick();
    QStringList lines;
    for (int i = 0; i < f.lbCheck->count(); ++i) lines << f.lbCheck->item(i)->text();
    EXPECT_EQ(lines,
              (QStringList{
                  QStringLiteral("Проверка на базата за годишно приключване на 2026 г."),
                  QString(),
                  QStringLiteral("Проверка на счетоводни сметки->OK"),
                  QStringLiteral("Проверка на счетоводни партиди по счетоводни сметки->OK"),
                  QStringLiteral("Проверка на системни таблици->незавършено приключване на наемни отношения "
                                 "(LockRent); прекъсване в лихвените проценти преди 02.07.2026"),
                  QStringLiteral("Проверка на месечни приключвания->неприключени месеци на 2026 г.: 11, 12"),
                  QStringLiteral("Проверка на начислени лихви->неосчетоводени лихви по наемни отношения: 1"),
                  QStringLiteral("Проверка на счетоводни документи->OK"),
                  QStringLiteral("Проверка на издадени фактури->OK"),
                  QStringLiteral("Край на проверката"),
              }));
    EXPECT_EQ(f.pbCheck->value(), 10);
    EXPECT_TRUE(f.btnNext->isEnabled());
    f.NextClick();
    EXPECT_EQ(f.pages->currentIndex(), 2);
    EXPECT_EQ(f.seYear->value(), 2027);
    EXPECT_EQ(f.seYear->minimum(), 2026);
    EXPECT_EQ(f.seYear->maximum(), 2028);
    EXPECT_EQ(f.deFirstDay->date(), QDate(2027, 1, 3));
    EXPECT_FALSE(f.pnlFollow->isVisible());
    EXPECT_FALSE(f.btnFinish->isEnabled());
}

// The refusals of page 3, then the run from the keyboard (the year, Enter, the day, Enter,
// Enter on "Старт"), the follow-ups and the end of the program.
TEST_F(YearEndWindowTest, TheYearEndRunsFromTheKeyboardAndFinishingEndsTheProgram) {
    CurUserId = 5;
    exec(QStringLiteral("update Cfg set INVFROMNUM = 345"));
    TfrmEndYearF f;
    f.NextClick();
    f.CheckClick();
    f.NextClick();
    rec->messages.clear();
    ASSERT_EQ(f.pages->currentIndex(), 2);

    f.seYear->setValue(2026);
    f.StartClick();
    EXPECT_EQ(rec->lastText(), yearend::kWrongYearText);
    f.seYear->setValue(2027);
    f.deFirstDay->setDate(QDate(2026, 12, 31));
    f.StartClick();
    EXPECT_EQ(rec->lastText(), yearend::kBadFirstDayText);
    rec->answers = {ui::Answer::No};
    f.deFirstDay->setDate(QDate(2027, 1, 4));
    f.StartClick();
    EXPECT_EQ(rec->lastText(), yearend::kConfirmText);
    EXPECT_EQ(scalar(QStringLiteral("select NYEAR from Cfg")).toInt(), 2026);
    rec->messages.clear();

    f.seYear->setFocus();
    testsupport::typeIntoFields(f, {QString(), QString(), QString()});
    ASSERT_EQ(rec->messages.size(), 1) << rec->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rec->lastText(), yearend::kConfirmText);
    EXPECT_EQ(scalar(QStringLiteral("select NYEAR from Cfg")).toInt(), 2027);
    EXPECT_TRUE(scalar(QStringLiteral("select LWD from DayWorking")).isNull());  // no day end yet
    EXPECT_TRUE(f.pnlFollow->isVisible());
    EXPECT_EQ(f.edInvoiceNum->text(), QStringLiteral("345"));
    EXPECT_EQ(f.edMonthlyNum->text(), QStringLiteral("0"));
    EXPECT_FALSE(f.btnStart->isEnabled());
    EXPECT_FALSE(f.seYear->isEnabled());
    EXPECT_FALSE(f.btnBack->isEnabled());
    EXPECT_FALSE(f.btnCancel->isEnabled());
    EXPECT_TRUE(f.btnFinish->isEnabled());
    EXPECT_FALSE(f.btnPlans->isEnabled());

    f.edInvoiceNum->setText(QStringLiteral("0"));
    f.InvoiceNumberClick();
    EXPECT_EQ(rec->lastText(), yearend::kInvoiceNumberDoneText);
    EXPECT_EQ(scalar(QStringLiteral("select INVFROMNUM from Cfg")).toInt(), 0);
    f.edMonthlyNum->setText(QStringLiteral("15"));
    f.MonthlyNumberClick();
    EXPECT_EQ(rec->lastText(), yearend::kInvProNumberDoneText);
    EXPECT_EQ(scalar(QStringLiteral("select INVPRO_NUM from InvSys")).toInt(), 15);

    f.chkPlans->setChecked(true);
    EXPECT_TRUE(f.btnPlans->isEnabled());
    rec->messages.clear();
    f.PlansClick();
    EXPECT_EQ(rec->texts(), (QStringList{yearend::kPlanWarningText, yearend::kPlansDoneText}));

    // Closing the window now finishes it: the old year cannot go on in this program.
    rec->messages.clear();
    f.reject();
    EXPECT_EQ(rec->lastText(), yearend::kFinishedText);
    EXPECT_TRUE(AppTerminated());
}
