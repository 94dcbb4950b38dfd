// The transfer window on a desk with its licences database, and the list of fees not taken
// over with its print.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include "foundation/base/application.h"
#include "foundation/base/settings.h"
#include "foundation/data/datam.h"
#include "licences/frmlicchkf.h"
#include "licences/frmtransferlf.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"
#include "tests/support/testsupport.h"

namespace {

// Each test gets a fresh desk fixture, and useLicences points that desk at a licences database
// before the windows are built.
class LicTransferWindowTest : public ::testing::Test {
  protected:
    // Writes the connection settings for `path` into Vorlesk.ini in the desk's folder, then stores
    // that ini path in datam. If the write fails, the ASSERT returns from this helper only and
    // licIniPath is left as it was.
    void useLicences(const QString& path) {
        DbConnectionSettings s;
        s.databaseName = path;
        s.kindProtocol = -1;
        s.userName = QStringLiteral("SYSDBA");
        s.password = QStringLiteral("masterkey");
        const QString ini = desk.folder + QStringLiteral("/Vorlesk.ini");
        ASSERT_TRUE(WriteLicIniSettings(ini, s));
        desk.datam().licIniPath = ini;
    }
    testsupport::DeskFixture desk;
};

// DUTIES gives document 5 two fees, 2026 and 2025. LICREG already holds the 2025 one, so the
// transfer inserts only 2026: LICREG goes from 1 row to 2, and changed() holds the one fee it
// found in place.
TEST_F(LicTransferWindowTest, StartWaitsForTheCheckThenTransfersAndOffersTheList) {
    const QString licPath = testsupport::freshExternalDatabase(QStringLiteral("licences"));
    useLicences(licPath);
    {
        fb::Database lic;
        lic.open(testsupport::connectParams(licPath));
        fb::ScriptRunner(lic).run(QStringLiteral(
            "INSERT INTO KINDDOC VALUES (1, 'Разрешение');\n"
            "INSERT INTO MANAGER (OMANAGERS_ID, NAME, DNOM, BULSTAT) VALUES (1, 'Бета', '', '222333444');\n"
            "INSERT INTO DOCS (ID, KINDDOC, DOCNUM, DOCDATE, OMANAGERS_ID) VALUES (5, 1, 'Р-5', "
            "'01.01.2026', 1);\n"
            "INSERT INTO DUTIES (ID, DOCID, NY, SUMATOPAY, SUMAREMAINING, PAYABLETODATE) VALUES "
            "(1, 5, 2026, 25, 25, '2026-03-31');\n"
            "INSERT INTO DUTIES (ID, DOCID, NY, SUMATOPAY, SUMAREMAINING, PAYABLETODATE) VALUES "
            "(2, 5, 2025, 3, 3, '2025-03-31');\n"));
    }
    // Written into the desk's own database, not the licences one opened above.
    desk.exec(QStringLiteral(
        "insert into LICREG (DOCID, NY, CUSTLIC_ID, KINDDOC, SUMATOPAY) values (5, 2025, 1, 1, 3)"));
    // The recording UI takes the place of message boxes and dialogs, so the test can read their
    // texts and queue answers for them.
    ui::ScopedRecordingUi rec;
    TfrmTransferLF f;
    // Before any check, start only refuses. The count below shows that nothing reached LICREG.
    f.start();
    EXPECT_EQ(rec->lastText(), QStringLiteral("Първо стартирай проверка на данни за трансфер"));
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from LICREG")).toInt(), 1);

    f.check();  // the list of problems in its viewer
    ASSERT_FALSE(rec->shownDialogs.isEmpty());
    EXPECT_EQ(rec->shownDialogs.last(),
              QStringLiteral("Проверка на данни за въведени годишни такси за прехвърляне"));
    // These are the replies the recording UI returns to the questions the second start asks.
    rec->answers = {ui::Answer::Ok, ui::Answer::No};
    f.start();
    EXPECT_TRUE(rec->texts().contains(QStringLiteral("Актуализацията извършена")));
    // The fee of 2025 was there already: offered for a look, left as it was.
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Регистрирам 1 бр.записи")));
    ASSERT_EQ(f.changed().size(), 1u);
    EXPECT_EQ(desk.scalar(QStringLiteral("select count(*) from LICREG")).toInt(), 2);
    // After a finished transfer only exit stays open, so start cannot run a second time on the
    // same window.
    EXPECT_FALSE(f.findChild<QPushButton*>(QStringLiteral("btnStart"))->isEnabled());
    EXPECT_TRUE(f.findChild<QPushButton*>(QStringLiteral("btnExit"))->isEnabled());
}

// The ini names a database file that does not exist, so the check's connection fails. The window
// must report this and leave the application running.
TEST_F(LicTransferWindowTest, UnreachableLicencesDatabaseEndsTheWorkNotTheProgram) {
    useLicences(desk.folder + QStringLiteral("/no-such-licences.fdb"));
    ui::ScopedRecordingUi rec;
    TfrmTransferLF f;
    f.check();
    EXPECT_TRUE(rec->lastText().startsWith(QStringLiteral("Няма връзка с базата данни за лицензи:")))
        << rec->lastText().toStdString();
    EXPECT_FALSE(AppTerminated());
    // A check that failed to connect counts as no check, so start refuses exactly as it does
    // before any check.
    f.start();  // no check ran
    EXPECT_EQ(rec->lastText(), QStringLiteral("Първо стартирай проверка на данни за трансфер"));
}

// All the fields of one changed fee are filled, so the RTF output can be searched for each value
// formatted. For example, 120.5 should print as "120.50" and 2026-03-31 as "31.03.2026".
TEST_F(LicTransferWindowTest, ChangedListPrintsIntoItsTemplateAndAsAGrid) {
    lic::ChangedFee c;
    c.dutiesId = 7;
    c.ny = 2026;
    c.sumaToPay = 120.5;
    c.sumaLix = 3.25;
    c.payableToDate = QDate(2026, 3, 31);
    c.docNum = QStringLiteral("Р-77");
    c.docDate = QStringLiteral("02.01.2026");
    c.kindDocName = QStringLiteral("Разрешение за търговия");
    c.name = QStringLiteral("ГАМА ООД");
    c.bulstat = QStringLiteral("555666777");
    ui::ScopedRecordingUi rec;
    {
        // An empty list is refused before any template is looked for.
        TfrmLicChkF empty({});
        EXPECT_FALSE(empty.printList());
        EXPECT_EQ(rec->lastText(), QStringLiteral("Няма записи за печат"));
    }
    TfrmLicChkF f({c});
    const QString folder = testsupport::scratchDir() + QStringLiteral("/licchk");
    QDir().mkpath(folder);
    // The folder exists but holds no LicChk.rtf yet, so the print fails with the missing-file
    // message.
    EXPECT_FALSE(f.printList(folder));
    EXPECT_EQ(rec->lastText(), QStringLiteral("Липсва файл LicChk.Rtf за изготвяне на справка"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/LicChk.rtf"),
                            folder + QStringLiteral("/LicChk.rtf")));
    ASSERT_TRUE(f.printList(folder));
    ASSERT_EQ(rec->openedDocuments.size(), 1);
    QFile doc(rec->openedDocuments.last());
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray text = doc.readAll();
    for (const char* expected : {"120.50", "3.25", "31.03.2026", "555666777"})
        EXPECT_TRUE(text.contains(expected)) << expected;
    // No "<<" should remain, which is how the test checks that every placeholder in the template
    // was filled.
    EXPECT_FALSE(text.contains("<<"));

    auto printout = f.grid()->printout(f.grid()->printOptions());
    const QString pdf = folder + QStringLiteral("/licchk.pdf");
    ASSERT_TRUE(report::printToPdf(*printout, pdf));
    // A PDF over 1000 bytes is taken as one with real pages in it, not an empty file.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    // Its first page as a picture beside it, to be looked at.
    QImage page(1123, 794, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // This leaves a 20-pixel margin on every side: 1123 − 40 = 1083 and 794 − 40 = 754.
        const QRectF rect(20, 20, 1083, 754);
        printout->paginate(painter, rect);
        printout->paintPage(painter, 0, rect);
    }
    EXPECT_TRUE(page.save(folder + QStringLiteral("/licchk.png")));
}

}  // namespace
