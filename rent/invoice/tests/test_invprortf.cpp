// The print of one monthly invoice from "invoiceprn3.rtf": the invoice, its person and the
// bank printed on it (the invoice's own, the institution's, or none when the bank is gone).

#include <gtest/gtest.h>

#include <QFile>

#include "rent/invoice/invprortf.h"
#include "rent/invoice/tests/invdesk.h"

using invtest::u;

namespace {

QByteArray TemplateText() {
    QFile f(QStringLiteral(ZV_SOURCE_DIR "/templates/invoiceprn3.rtf"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The invoice is loaded once, and each case prints a copy of it that differs only in bankId. This
// isolates which bank the print picks: the invoice's own, the institution's, or none.
TEST(InvProRtfTest, PrintsTheBankOfTheInvoiceOrOfTheInstitution) {
    invtest::InvDesk d;
    const int contract = d.Contract(1);
    // Bank 4 is the invoice's own bank. The INVPRO row below points at it through BANK_ID, so the
    // case with bankId 4 must print this IBAN.
    d.exec(
        "insert into BANKS (ID, BANK, ADDR, BIC, IBAN) values (4, 'Банка Тест', 'София', 'TESTBGSF', "
        "'BG11TEST12345678901234')");
    d.exec(u("insert into INVPRO (ID, NY, NM, DOGRENT_ID, INVNUM, INVDATE, OSN, AMAUNT_ITEMS, AMAUNT_DDS, "
             "AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, ISPAID, ISVALID, CUST_ID, BANK_ID) values "
             "(gen_id(GEN_INVPRO_ID, 1), 2026, 11, :c, '0000000401', '30.11.2026', 'Наем за ноември', 100, "
             "20, 120, "
             "20, 100, 20, 0, 1, 3, 4)"),
           {{u("c"), contract}});
    // These are the account and code that the case with bankId 0 prints. FillInstitutionRecord
    // runs after they are set, so the institution record carries them. Both are cleared after the
    // full print, so later tests start without them.
    InstitutionConfig.RBankAcc = u("BG99INST00000000000001");
    InstitutionConfig.RBankCode = u("INSTBGSF");
    invpro::FillInstitutionRecord();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // TState::All loads the invoice whatever its paid state, and exactly one row is expected for
    // the contract.
    std::vector<invpro::TInvProRow> rows = invpro::LoadCertificationList(tr, contract, {invpro::TState::All});
    tr.commit();
    ASSERT_EQ(rows.size(), 1u);
    // In each case, iban is text that must appear and absent is an IBAN that must not follow
    // "IBAN: ". With 77, a bank id that has no BANKS row, the IBAN and BIC fields print empty and
    // no "BG" account follows "IBAN: ".
    struct Case {
        int bankId;
        const char* iban;  // printed
        const char* absent;
    } cases[] = {
        {4, "BG11TEST12345678901234", "BG99INST00000000000001"},
        {0, "BG99INST00000000000001", "BG11TEST12345678901234"},
        {77, "IBAN:   BIC:", "BG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bankId);
        // A copy is changed, so rows[0] keeps bankId 4 for the full print further down.
        invpro::TInvProRow row = rows[0];
        row.bankId = c.bankId;
        rtf::TemplateFiller f;
        invpro::FillInvProRtf(f, Datam->db, row);
        const QByteArray out = f.fill(TemplateText());
        EXPECT_TRUE(out.contains(c.iban));
        EXPECT_FALSE(out.contains(QByteArray("IBAN: ") + c.absent));
        EXPECT_TRUE(out.contains("0000000401"));
        EXPECT_TRUE(out.contains("8001010008"));  // the tenant, read for the invoice
        EXPECT_TRUE(out.contains("120.00"));
        // No "<<" left in the output shows that every placeholder of the template was replaced.
        EXPECT_FALSE(out.contains("<<"));
    }
    // The whole print: the document beside the template, opened for the user.
    const QString folder = d.rent->desk->folder;
    // PrintInvProRtf takes its template from the folder it is given, so the template is copied
    // there first. The printed invoiceprn3.doc is then handed to the ui to open, and exactly one
    // opened document is expected.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZV_SOURCE_DIR "/templates/invoiceprn3.rtf"),
                            folder + u("/invoiceprn3.rtf")));
    EXPECT_TRUE(invpro::PrintInvProRtf(Datam->db, rows[0], folder));
    ASSERT_EQ(d.ui->openedDocuments.size(), 1);
    EXPECT_TRUE(d.ui->openedDocuments[0].endsWith(u("invoiceprn3.doc")));
    // When ZV_SHOTS_DIR is set, the printed document is also kept there. Otherwise the copy is
    // skipped.
    if (!qEnvironmentVariableIsEmpty("ZV_SHOTS_DIR"))
        QFile::copy(d.ui->openedDocuments[0], qEnvironmentVariable("ZV_SHOTS_DIR") + u("/invoiceprn3.doc"));
    InstitutionConfig.RBankAcc.clear();
    InstitutionConfig.RBankCode.clear();
    // Without the template: its warning, nothing written.
    EXPECT_FALSE(invpro::PrintInvProRtf(Datam->db, rows[0], d.rent->desk->folder + u("/none")));
    EXPECT_EQ(d.ui->lastText(), invpro::kNoTemplate);
}

}  // namespace
