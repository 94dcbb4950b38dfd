// The text sheet of a contract and its plan text, line by line.

#include <gtest/gtest.h>

#include <memory>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "tests/support/deskfixture.h"

namespace {

// A fixed moment is passed to the sheet so the footer date is stable. The expected footer shows
// 20.05.2026[14:05], with the seconds dropped.
const QDateTime kNow(QDate(2026, 5, 20), QTime(14, 5, 33));

// Each test gets its own desk database holding one contract, 20, with its rent and interest
// partidas, its tenant, object 7 and three tax rows.
class DogRentSheetTest : public ::testing::Test {
  protected:
    // Some seeded values are shaped for the sheet. Employee 2's name carries blanks and is
    // expected trimmed in the last-change line. N_DOG ' 15/2026' keeps its leading blank in the
    // sheet's number line ("N:  15/2026") but not in the plan text.
    void SetUp() override {
        desk = std::make_unique<testsupport::DeskFixture>();
        // Partida 501 has DTS 100, KTS 40 and NSALDO -270.5; the sheet expects an opening balance
        // of 100.00 ДТ and a remainder of 270.50 ДТ. Partida 502 has KTS 12 and NSALDO 4.75,
        // expected as 12.00 KТ and 4.75 КТ. Tax 40 has partidas with amounts, tax 41 has a partida
        // with no PARTY row and no interest partida, and tax 42 has REGTYPE 2 and is never listed.
        const char* rows[] = {
            "insert into Empl (ID, NAME, SHORTUNAME) values (1, 'Анна Петрова', 'А')",
            "insert into Empl (ID, NAME, SHORTUNAME) values (2, ' Борис Колев ', 'Б')",
            "insert into KINDPART (ID, NUM, NAME) values (11, '11', 'Наематели')",
            "insert into KINDPART (ID, NUM, NAME) values (12, '12', 'Лихви')",
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, ANSINTERNAL) values (101, "
            "'00', "
            "'411', '4111', '01', 'Вземания от наеми', '1000', '01', 'R4111')",
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR, ANSINTERNAL) values (102, "
            "'00', "
            "'411', '4112', '02', 'Вземания за лихви', '1000', '02', 'L4112')",
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR) values (701, '00', '704', "
            "'7042', "
            "'42', 'Приходи от наеми', '2000', '03')",
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, BIN, BINPAR) values (702, '00', '704', "
            "'7043', "
            "'43', 'Приходи от лихви', '2000', '04')",
            "insert into VIDNA (CODE, NAME) values (5, 'Наем на терени')",
            "insert into PART (ID, CODEANS, ONR, PARTID, NAME) values (501, 101, '00', 11, 'ИВАН ПЕТРОВ')",
            "insert into PART (ID, CODEANS, ONR, PARTID, NAME) values (502, 102, '00', 12, 'ИВАН ПЕТРОВ')",
            "insert into PARTY (ID, PART_ID, CODEANS, DTS, KTS, NDEBIT, NKREDIT, NSALDO) values (1, 501, "
            "101, 100, "
            "40, 250.5, 80, -270.5)",
            "insert into PARTY (ID, PART_ID, CODEANS, DTS, KTS, NDEBIT, NKREDIT, NSALDO) values (2, 502, "
            "102, 0, 12, "
            "7.25, 0, 4.75)",
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, PHONE, CUSTNUM) values (3, 0, "
            "'8001010008', "
            "'ИВАН ПЕТРОВ', '032 100', '000003')",
            "insert into MOBJ (ID, OBJ_N, NAME, KINDESTATE, OBJ_VID, KINDOBJINUSE, OBJZONE, OBJ_M2, OBJ_TM2, "
            "ISBUSY) "
            "values (7, 'П-12', 'Павилион за цветя', null, null, null, 2, '12', '10', 1)",
            "insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, DATE_ANEKS, DATE_OLIX, CODENAEM, CUST_ID, "
            "OBJ_ID, "
            "RENT, ISDDS, ISOLIX, ISREJ, CODEANSR, CODE_GR, PARTIDR, CODEANSL, CODE_GL, PARTIDL, ISVALID, "
            "ISEND, "
            "DOCNUM1, DOCNUM2, FIRSTUSER, FIRSTDATE, LASTUSER, LASTDATE, NUMRAZP) values (20, ' 15/2026', "
            "'2026-01-01', '2027-12-31', '2026-04-16', '2026-04-30', 5, 3, 7, 100, 1, 1, 0, 101, 701, 501, "
            "102, "
            "702, 502, 1, 0, 'A1', 'B2', 1, '2026-01-02 09:30:00', 2, '2026-04-16 11:00:00', 2)",
            "insert into VIDTAX (CODE, NAME) values (3, 'Такса смет')",
            "insert into TAXES (ID, DOG_ID, VIDTAX, REGTYPE, PARTIDR, PARTIDL) values (40, 20, 3, 1, 601, "
            "602)",
            "insert into TAXES (ID, DOG_ID, VIDTAX, REGTYPE, PARTIDR, PARTIDL) values (41, 20, 3, 1, 603, "
            "null)",
            "insert into TAXES (ID, DOG_ID, VIDTAX, REGTYPE, PARTIDR, PARTIDL) values (42, 20, 3, 2, 601, "
            "602)",
            "insert into PARTY (ID, PART_ID, NDEBIT, NKREDIT, NSALDO) values (3, 601, 1234.5, 200, -1034.5)",
            "insert into PARTY (ID, PART_ID, NDEBIT, NKREDIT, NSALDO) values (4, 602, 3, 0, -3)",
        };
        // CurUserName is global state, shown as the preparer in the footer, so TearDown clears it
        // again.
        for (const char* sql : rows) desk->exec(QString::fromUtf8(sql));
        CurUserName = QStringLiteral("Мария Иванова");
    }
    void TearDown() override {
        CurUserName.clear();
        desk.reset();
    }
    // The list starts with a stray line to show that DogRentSheetLinesAt replaces the content
    // instead of appending to it.
    QStringList sheet(int id) {
        QStringList lines{QStringLiteral("left over")};
        DogRentSheetLinesAt(id, lines, kNow);
        return lines;
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
};

// Every sheet starts with these three lines, whether the contract exists or not, as the test of
// contract 999 shows.
const QStringList kHeader = {
    QStringLiteral("    Община Тестово  ул. Първа 1"),
    QStringLiteral("    ==========================================================="),
    QString(),
};
// The date line comes from kNow and the preparer line from CurUserName set in SetUp. The footer
// follows even an empty body.
const QStringList kFooter = {
    QString(),
    QString(),
    QStringLiteral("    Справката изготвена на 20.05.2026[14:05]"),
    QStringLiteral("    Изготвил Мария Иванова"),
    QStringLiteral("            Подпис: "),
    QString(),
    QString(),
};

void expectLines(const QStringList& actual, const QStringList& expected) {
    for (int i = 0; i < std::max(actual.size(), expected.size()); ++i)
        EXPECT_EQ(actual.value(i, QStringLiteral("<none>")), expected.value(i, QStringLiteral("<none>")))
            << "line " << i;
}

TEST_F(DogRentSheetTest, SheetOfAContractWithEverything) {
    // In the obligations block, ДЪЛЖИМИ 1 234.50 is partida 601's NDEBIT grouped by thousands,
    // ПЛАТЕНИ 200.00 is its NKREDIT, and ОСТАТЪК -1 034.50 is its NSALDO as stored. The interest
    // block reads 602 the same way. Tax 41 adds only its type line. The account sections instead
    // print the saldo without a sign and name its side. Some КТ labels use lookalike letters, so
    // copy them rather than retype them.
    const QStringList body = {
        QStringLiteral("    ===================[ОСНОВНИ ДАННИ ]========================"),
        QStringLiteral("    Вид: Наем на терени"),
        QStringLiteral("    N:  15/2026"),
        QStringLiteral("    От дата: 01.01.2026"),
        QStringLiteral("    До дата: 31.12.2027"),
        QStringLiteral("    Анекс от: 16.04.2026"),
        QStringLiteral("    Олихвен на: 30.04.2026"),
        QStringLiteral("    Регистриран на: 02.01.2026"),
        QStringLiteral("    регистрирал: Анна Петрова"),
        QStringLiteral("    Последна промяна на: 16.04.2026"),
        QStringLiteral("    Последна промяна от: Борис Колев"),
        QStringLiteral("    Подписани обратни разписки: 2"),
        QStringLiteral("    Допълнителни документи: A1, B2"),
        QStringLiteral("    Мес.наем: 100.00 лв."),
        QStringLiteral("    Начислява се ДДС"),
        QStringLiteral("    Не се начисляват режиини разходи"),
        QStringLiteral("    Договорът/Разрешителното/ е валиден/о/"),
        QStringLiteral("    ==================[СЧЕТОВОДНИ ДАННИ ]====================="),
        QStringLiteral("    Счетоводно отчитане по с-ка: 4111"),
        QStringLiteral("    Наименование на с-ка: Вземания от наеми"),
        QStringLiteral("    БИН: 1000"),
        QStringLiteral("    Параграф: 01"),
        QStringLiteral("    Счетоводна партида: 11"),
        QStringLiteral("    Наименование: Наематели"),
        QStringLiteral("    Сметка : R4111"),
        QStringLiteral("    Начално салдо: 100.00 лв ДТ."),
        QStringLiteral("    Обороти ДТ: 250.50 лв. "),
        QStringLiteral("    Обороти KТ: 80.00 лв. "),
        QStringLiteral("    Остатък по с-ка: 270.50 лв ДТ."),
        QStringLiteral("    С-ка за финансови приходи: 7042"),
        QStringLiteral("    Наименование на с-ка: Приходи от наеми"),
        QStringLiteral("    БИН: 2000"),
        QStringLiteral("    Параграф: 03"),
        QStringLiteral("    ==============[СЧЕТОВОДНИ ДАННИ ЗА ЛИХВИ]================"),
        QStringLiteral("    Счетоводно отчитане по с-ка: 4112"),
        QStringLiteral("    Наименование на с-ка: Вземания за лихви"),
        QStringLiteral("    БИН: 1000"),
        QStringLiteral("    Параграф: 02"),
        QStringLiteral("    Счетоводна партида: 12"),
        QStringLiteral("    Наименование: Лихви"),
        QStringLiteral("    Сметка лихви: L4112"),
        QStringLiteral("    Начално салдо: 12.00 лв KТ."),
        QStringLiteral("    Обороти ДТ: 7.25 лв. "),
        QStringLiteral("    Обороти KТ: 0.00 лв. "),
        QStringLiteral("    Остатък по с-ка: 4.75 лв КТ."),
        QStringLiteral("    С-ка за финансови приходи от лихви: 7043"),
        QStringLiteral("    Наименование на с-ка: Приходи от лихви"),
        QStringLiteral("    БИН: 2000"),
        QStringLiteral("    Параграф: 04"),
        QStringLiteral("    =================[ДАННИ ЗА НАЕМАТЕЛЯ]===================="),
        QStringLiteral("    ИВАН ПЕТРОВ"),
        QStringLiteral("    Егн: 8001010008 "),
        QStringLiteral("    Тел за връзка 032 100 ,Клиентски номер в регистъра 000003"),
        QStringLiteral("    ==================[ДАННИ ЗА ОБЕКТА]====================="),
        QStringLiteral("    Каталожен номер на обекта: П-12"),
        QStringLiteral("    Обект: Павилион за цветя"),
        QStringLiteral("    Зона: 2"),
        QStringLiteral("    Обектът е отдаден под наем"),
        QStringLiteral("    Обща площ: 12 кв.м., Търговска площ: 10 кв.м."),
        QStringLiteral("    ========================[КРАЙ]==========================="),
        QStringLiteral("    ===========[ДОПЪЛНИТЕЛНИ ФИНАНСОВИ ЗАДЪЛЖЕНИЯ]============"),
        QStringLiteral("    ВИД: Такса смет"),
        QStringLiteral("    ДЪЛЖИМИ:        1 234.50 лв."),
        QStringLiteral("    ПЛАТЕНИ:          200.00 лв."),
        QStringLiteral("    ОСТАТЪК:       -1 034.50 лв."),
        QStringLiteral("    ---------------------[ЛИХВИ ПО ВЗЕМАНЕТО]--------------------------------"),
        QStringLiteral("    ДЪЛЖИМИ:            3.00 лв."),
        QStringLiteral("    ПЛАТЕНИ:            0.00 лв."),
        QStringLiteral("    ОСТАТЪК:           -3.00 лв."),
        QStringLiteral("    --------------------------------------------------------------------------"),
        QStringLiteral("    ВИД: Такса смет"),
        QStringLiteral("    --------------------------------------------------------------------------"),
        QStringLiteral("    =======[КРАЙ НА ДОПЪЛНИТЕЛНИ ФИНАНСОВИ ЗАДЪЛЖЕНИЯ]========"),
    };
    expectLines(sheet(20), kHeader + body + kFooter);
}

// Each case changes one value and checks only the lines it affects. An annex dated on the contract
// date drops the annex line. Equal DTS and KTS print "0.00 лв. " with no side. NSALDO 0 prints on
// the ДТ side. With ISOLIX 0 or null the interest section is gone, and only null adds the
// no-interest line. An empty DOCNUM1 counts as missing, and with both documents missing their line
// disappears.
TEST_F(DogRentSheetTest, SheetLinesThatDependOnTheContractsValues) {
    struct Case {
        const char* name;
        const char* change;  // run on contract 20 or its partidas
        QStringList present, absent;
    } const cases[] = {
        {"annex on the contract date",
         "update DOGRENT set DATE_ANEKS = DATE_OK where ID = 20",
         {},
         {QStringLiteral("    Анекс от: 01.01.2026")}},
        {"equal opening balances",
         "update PARTY set DTS = 100, KTS = 100 where PART_ID = 501",
         {QStringLiteral("    Начално салдо: 0.00 лв. ")},
         {QStringLiteral("    Начално салдо: 100.00 лв ДТ.")}},
        {"balance 0",
         "update PARTY set NSALDO = 0 where PART_ID = 501",
         {QStringLiteral("    Остатък по с-ка: 0.00 лв ДТ.")},
         {}},
        {"no interest",
         "update DOGRENT set ISOLIX = 0 where ID = 20",
         {},
         {QStringLiteral("    ==============[СЧЕТОВОДНИ ДАННИ ЗА ЛИХВИ]================"),
          QStringLiteral("    Не се начисляват лихви")}},
        {"interest unknown",
         "update DOGRENT set ISOLIX = null where ID = 20",
         {QStringLiteral("    Не се начисляват лихви")},
         {QStringLiteral("    ==============[СЧЕТОВОДНИ ДАННИ ЗА ЛИХВИ]================")}},
        {"terminated without a reason",
         "update DOGRENT set ISEND = 1, DATE_ZAK = '2026-03-31' where ID = 20",
         {QStringLiteral("    ***Прекратен"), QStringLiteral("    Прекратен на: 31.03.2026"),
          QStringLiteral("    Основание за прекратяване: "),
          QStringLiteral("    Договорът/Разрешителното/ не е валиден/о/")},
         {QStringLiteral("    Договорът/Разрешителното/ е валиден/о/")}},
        {"only the second document",
         "update DOGRENT set DOCNUM1 = null where ID = 20",
         {QStringLiteral("    Допълнителни документи: B2")},
         {}},
        {"empty first document",
         "update DOGRENT set DOCNUM1 = '' where ID = 20",
         {QStringLiteral("    Допълнителни документи: B2")},
         {}},
        {"no documents",
         "update DOGRENT set DOCNUM1 = null, DOCNUM2 = null where ID = 20",
         {},
         {QStringLiteral("    Допълнителни документи: ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again from the seeded contract and partida 501, so one case's change
        // cannot reach the next.
        desk->exec(
            QStringLiteral("update DOGRENT set DATE_ANEKS = '2026-04-16', ISOLIX = 1, ISEND = 0, DATE_ZAK = "
                           "null, DOCNUM1 = 'A1', DOCNUM2 = 'B2' where ID = 20"));
        desk->exec(
            QStringLiteral("update PARTY set DTS = 100, KTS = 40, NSALDO = -270.5 where PART_ID = 501"));
        desk->exec(QString::fromUtf8(c.change));
        const QStringList lines = sheet(20);
        // Whole lines are compared, so a match needs the exact spacing and punctuation.
        for (const QString& l : c.present) EXPECT_TRUE(lines.contains(l)) << l.toStdString();
        for (const QString& l : c.absent) EXPECT_FALSE(lines.contains(l)) << l.toStdString();
    }
}

// Contract 999 does not exist, so only the header and footer appear.
TEST_F(DogRentSheetTest, SheetOfNoContractHasItsHeaderObligationsAndFooter) {
    expectLines(sheet(999), kHeader + kFooter);
    // Moving tax 41 to 999 shows that the obligations are found by DOG_ID alone: they print
    // without the contract body and its end line, as a bare type line and dashes, since 41 has no
    // partida amounts.
    desk->exec(QStringLiteral("update TAXES set DOG_ID = 999 where ID = 41"));
    expectLines(sheet(999),
                kHeader +
                    QStringList{
                        QStringLiteral("    ===========[ДОПЪЛНИТЕЛНИ ФИНАНСОВИ ЗАДЪЛЖЕНИЯ]============"),
                        QStringLiteral("    ВИД: Такса смет"),
                        QStringLiteral("    -------------------------------------------------------"
                                       "-------------------"),
                        QStringLiteral("    =======[КРАЙ НА ДОПЪЛНИТЕЛНИ ФИНАНСОВИ ЗАДЪЛЖЕНИЯ]========"),
                    } +
                    kFooter);
}

// The plan row for 2026 holds the twelve months and Y_DUTY. ISVALID 0 adds the line saying the
// contract is not valid.
TEST_F(DogRentSheetTest, PlanTextOfAContract) {
    desk->exec(
        QStringLiteral("insert into DEPT (DOGRENT_ID, NY, M01, M02, M03, M04, M05, M06, M07, M08, M09, M10, "
                       "M11, M12, Y_DUTY) values (20, 2026, 0, 0, 0, 50, 100, 100, 100, 100, 100, 100, 100, "
                       "1234.5, 1984.5)"));
    desk->exec(QStringLiteral("update DOGRENT set ISVALID = 0 where ID = 20"));
    // The stray line again shows that FinPlanLines replaces the list rather than appending to it.
    QStringList lines{QStringLiteral("left over")};
    FinPlanLines(20, lines);
    // The same 50-dash line frames the heading and the total.
    const QString dashes(50, u'-');
    // Here the number appears trimmed, as "15/2026", and is joined with the start date, unlike the
    // sheet's number line.
    const QStringList contract = {
        QStringLiteral("Договор N: 15/2026/01.01.2026 в сила до: 31.12.2027"),
        QStringLiteral("Наемател: ИВАН ПЕТРОВ Егн: 8001010008  Живущ в  Адрес "),
        QStringLiteral("Наемна цена по договор: 100.00 лв."),
        QStringLiteral("***Договорът не е валиден за информационната система"),
    };
    const QStringList heading = {
        dashes,
        QStringLiteral("            Финансов план на договора за 2026 г.            "),
        dashes,
    };
    // Month labels are padded to ten characters so the amounts line up; "Септември:" fills all
    // ten. The total 1984.50 is both Y_DUTY and the month sum 50 + 7 × 100 + 1234.5.
    expectLines(lines, contract + heading +
                           QStringList{
                               QStringLiteral("Януари:   0.00 лв."),
                               QStringLiteral("Февруари: 0.00 лв."),
                               QStringLiteral("Март:     0.00 лв."),
                               QStringLiteral("Април:    50.00 лв."),
                               QStringLiteral("Май:      100.00 лв."),
                               QStringLiteral("Юни:      100.00 лв."),
                               QStringLiteral("Юли:      100.00 лв."),
                               QStringLiteral("Август:   100.00 лв."),
                               QStringLiteral("Септември:100.00 лв."),
                               QStringLiteral("Октомври: 100.00 лв."),
                               QStringLiteral("Ноември:  100.00 лв."),
                               QStringLiteral("Декември: 1234.50 лв."),
                               dashes,
                               QStringLiteral("ОБЩО:     1984.50 лв."),
                               dashes,
                           });

    // Without its plan row only the contract and the heading; without the contract the heading alone.
    desk->exec(QStringLiteral("delete from DEPT where DOGRENT_ID = 20"));
    // lines still holds the previous output, so the exact match also shows that it is replaced.
    // Without the plan row, the contract lines and the heading remain, and the heading still names
    // 2026.
    FinPlanLines(20, lines);
    expectLines(lines, contract + heading);
    // With no contract row, only the heading is left.
    FinPlanLines(999, lines);
    expectLines(lines, heading);
}

}  // namespace
