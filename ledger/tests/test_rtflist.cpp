/*
 * Tests ShowRtfList, which fills an RTF template and opens the result. One test checks that a
 * missing template shows the given message and opens nothing; the other checks that a template
 * found under a differently cased name is filled and opened. The fixture gives each test its own
 * scratch folder, named after the test, and makes it the program folder. It also sets
 * InstitutionHeader and records messages and opened documents in a ScopedRecordingUi instead of
 * showing them. TearDown clears the program folder and the header so later tests do not inherit
 * them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "foundation/data/datam.h"
#include "ledger/rtflist.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

class RtfListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = testsupport::scratchDir() + QStringLiteral("/rtflist-") +
                 QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder is emptied before it is made again, so files left by an earlier run of the
        // same test cannot change the result.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        sys::setProgramFolder(folder);
        InstitutionHeader = QStringLiteral("Община Тест");
    }
    void TearDown() override {
        sys::setProgramFolder(QString());
        InstitutionHeader.clear();
    }
    QString folder;
    ui::ScopedRecordingUi rec;
};

TEST_F(RtfListTest, MissingTemplateIsReportedAndNothingIsOpened) {
    rtf::TemplateFiller f;
    // The message argument is shown as it is, with the caption "Внимание", when the template is
    // absent from the program folder.
    EXPECT_FALSE(ShowRtfList(f, QStringLiteral("NRpt.rtf"), QStringLiteral("NRpt.Doc"), QStringLiteral("T"),
                             QStringLiteral("F"),
                             QStringLiteral("Липсва файл nRpt.Rtf за изготвяне на справка")));
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].text, QStringLiteral("Липсва файл nRpt.Rtf за изготвяне на справка"));
    EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Внимание"));
    EXPECT_TRUE(rec->openedDocuments.isEmpty());
}

// The shipped template of the document register, found whatever the case of its name.
TEST_F(RtfListTest, ShippedTemplateIsFilledBesideTheProgramAndOpened) {
    // The template is copied as nrpt.RTF while the call asks for NRpt.rtf, so the test only passes
    // if the lookup ignores case.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/NRpt.rtf"),
                            folder + QStringLiteral("/nrpt.RTF")));
    rtf::TemplateFiller f;
    f.dataSet(QStringLiteral("QryN"))
        .setRows({QStringLiteral("INVOICE_NUM"), QStringLiteral("AMAUNT_TOTAL")},
                 {{QStringLiteral("0000000042"), 12.5}});
    ASSERT_TRUE(ShowRtfList(f, QStringLiteral("NRpt.rtf"), QStringLiteral("NRpt.Doc"),
                            QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА ОПЕРАЦИИ"), QStringLiteral("период"),
                            QString()));
    const QString out = folder + QStringLiteral("/NRpt.Doc");
    EXPECT_EQ(rec->openedDocuments, QStringList{out});
    QFile doc(out);
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QByteArray text = doc.readAll();
    // The header comes from InstitutionHeader, set in SetUp, and is matched in RTF-encoded form
    // because the Cyrillic text is written encoded in the document.
    EXPECT_TRUE(text.contains(rtf::encodeText(QStringLiteral("Община Тест"))));
    EXPECT_TRUE(text.contains(rtf::encodeText(QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА ОПЕРАЦИИ"))));
    EXPECT_TRUE(text.contains("0000000042"));
    // The value 12.5 is bound as a number and is expected as 12.50, so the filled document shows
    // it with two decimals.
    EXPECT_TRUE(text.contains("12.50"));
}

}  // namespace
