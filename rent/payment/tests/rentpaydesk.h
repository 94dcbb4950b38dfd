/*
 * Builds, on top of the rent contract fixture, a database ready for taking a payment at the desk.
 * The constructor inserts the cash, bank, sales-VAT, waste-fee and obligation accounts, sets the
 * invoice number range, and concludes the contract. It then opens the tenant's obligation partida
 * and an unpaid January invoice, and sets the waste-fee configuration and the cashier. The helpers
 * give the rows, the input and the accounts choice the window would produce, and prepare a posting
 * in a transaction of their own. They also close a month and read back what was written or what
 * the ledger check finds.
 */
#pragma once
// A desk that takes payments under the shared rent contract: cash, bank, sales-VAT, household
// waste and obligation accounts, an obligation partida of the tenant, an unpaid monthly invoice
// of the contract, an invoice number range, the automatic household-waste fee and a cashier.

#include <QDate>
#include <memory>

#include "cashdesk/postingaccounts.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/monthcolumn.h"
#include "ledger/partidas.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/query.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/tests/rentfixture.h"
#include "rent/payment/rentposting.h"

namespace rentpaytest {

// Each code equals a CODE inserted into ANS by the constructor. Accounts() debits kCash or kBank
// and puts VAT on kVat.
constexpr int kCash = 501, kBank = 503, kVat = 453, kTrash = 744, kObligation = 103;
// Equals the INVFROMNUM the constructor writes into CFG. The first invoice is therefore numbered
// 123 (shown as "0000000123"), and LedgerFaults checks the invoice series from this number.
constexpr int kFirstInvoice = 123;

struct RentPayDesk {
    RentPayDesk() {
        // Created first because every exec and scalar below goes through this fixture and its
        // database.
        rent = std::make_unique<renttest::RentFixture>();
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (501, '00', '501', '5011', '1', 'Каса в левове', 1)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (503, '00', '503', '5031', '1', 'Разплащателна сметка', 1)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (453, '00', '453', '4532', '2', 'Начислен ДДС за продажбите', 0)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (744, '00', '704', '7044', '44', 'Приходи от такса смет', 0)");
        // The obligation account 103 inserted next points to this kind 13 through PARTID, and the
        // partida opened below also uses partId 13.
        exec("insert into KINDPART (ID, NUM, NAME) values (13, '13', 'Задължения')");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, PARTID) "
            "values (103, '00', '411', '4113', '03', 'Вземания по задължения', 13)");
        // The invoice numbers run from 123 upward; kFirstInvoice must stay equal to INVFROMNUM.
        exec("update CFG set INVFROMNUM = 123, INVTONUM = 999999");
        contract = rent->Conclude();
        // The select has no filter, so it reads the PARTIDR and PARTIDL of the first DOGRENT row
        // returned. Right after Conclude, that row is the contract just concluded.
        rentPartida = scalar("select PARTIDR from DOGRENT").toInt();
        lixPartida = scalar("select PARTIDL from DOGRENT").toInt();
        {
            // The partida is opened and committed in its own transaction, so later transactions of
            // the window and the checks can see it.
            fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
            tr.start();
            ledger::PartidaRow row;
            row.codeAns = kObligation;
            row.onr = QStringLiteral("00");
            row.par = QStringLiteral("13");
            row.partId = 13;
            row.custNum = QStringLiteral("000003");
            row.custId = 3;
            row.name = QStringLiteral("Задължение ИВАН ПЕТРОВ");
            obligationPartida = ledger::OpenPartida(tr, row, ledger::Above99::Refuse);
            tr.commit();
        }
        // One monthly invoice for month 1 of CFG's NYEAR on the contract: valid, unpaid (ISPAID
        // 0), with 120.46 of items. An unpaid invoice like this makes the window blink "Има
        // неплатени фактури".
        exec(
            "insert into INVPRO (NY, NM, DOGRENT_ID, VIDDOCID, ISPAID, ISVALID, ISFREETAX, VIDTAX, "
            "AMAUNT_ITEMS) select NYEAR, 1, (select ID from DOGRENT), 20, 0, 1, 0, 0, 120.46 from CFG");
        InstitutionConfig.RDDSRATE = 20;
        InstitutionConfig.RHasTrashAuto = 1;
        // With 10 per mille, a fee on a row of 200.00 comes to 2.00, as the window test expects.
        InstitutionConfig.RTrashAutoPromil = 10;
        InstitutionConfig.RCodeAnsTrashAcc = kTrash;
        CurUserName = QStringLiteral("Мария Иванова");
        // Clears the document, customer and temp-row globals, so no state left by an earlier test
        // reaches the window.
        ClearDT();
        ClearCust();
        InitTemp();
    }
    // Undoes only the waste-fee settings and the cashier. RDDSRATE keeps the 20 set by the
    // constructor.
    ~RentPayDesk() {
        InstitutionConfig.RHasTrashAuto = 0;
        InstitutionConfig.RTrashAutoPromil = 0;
        InstitutionConfig.RCodeAnsTrashAcc = 0;
        CurUserName.clear();
    }

    void exec(const char* sql) { rent->exec(sql); }
    // Statements with bound parameters go to the fixture's desk. The char* exec above uses the
    // fixture's own exec.
    void exec(const QString& sql, testsupport::Params params = {}) { rent->desk->exec(sql, params); }
    fb::Value scalar(const char* sql) { return rent->desk->scalar(QString::fromUtf8(sql)); }
    fb::Value scalar(const QString& sql, testsupport::Params params = {}) {
        return rent->desk->scalar(sql, params);
    }
    // Reads the first column as an int, so it suits count(*) as well as single-value selects such
    // as REF_NUM.
    int count(const char* sql) { return scalar(sql).toInt(); }

    // A row as the row dialog leaves it.
    static TTempRec Row(int codeAns, const QString& text, double value, double ddsBase = 0,
                        const QString& part = QString()) {
        TTempRec t;
        // Every row carries kRentSubject as its article, whatever account it credits.
        t.Article_id = kRentSubject;
        t.CodeAns = codeAns;
        t.RowText = text;
        t.PartText = part;
        t.Unit = QStringLiteral("Бр");
        t.Price = value;
        t.Quantity = 1;
        t.Value = value;
        t.DdsBase = ddsBase;
        // VAT at 20 is marked only when a positive base is given. A row built with ddsBase 0
        // carries no VAT and a rate of 0.
        t.DdsRate = ddsBase > 0 ? 20 : 0;
        t.HasDds = ddsBase > 0 ? 1 : 0;
        return t;
    }

    // The window's input for the contract's tenant, dated today.
    TRentPaymentInput Input() const {
        TRentPaymentInput in;
        in.contractId = contract;
        in.custId = 3;
        in.egn = QStringLiteral("8001010008");
        in.name = QStringLiteral("ИВАН ПЕТРОВ");
        in.addr = QStringLiteral("ул. Главна 5");
        // The date text uses the dd.MM.yyyy format, the same one the window shows in its date
        // fields.
        in.dateText = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
        in.danCode = QStringLiteral("01");
        in.viddocName = QStringLiteral("Фактура");
        in.month = sys::today().month();
        return in;
    }
    // The choice of the posting-accounts dialog.
    static TDTRec Accounts(int kindDoc, int paymentKind = kPayCash) {
        TDTRec dt;
        dt.KindPaiment = paymentKind;
        dt.KindDoc = kindDoc;
        dt.Osn = QStringLiteral("Наем по договор");
        // The payment kind picks the debit account: cash gives 501 with SINS "501", anything else
        // gives bank 503. DtAns appends "1", which gives "5011" or "5031" as inserted into ANS.
        dt.DtCode = paymentKind == kPayCash ? kCash : kBank;
        dt.DtSins = paymentKind == kPayCash ? QStringLiteral("501") : QStringLiteral("503");
        dt.DtAns = dt.DtSins + QStringLiteral("1");
        dt.DtSubAns = QStringLiteral("1");
        dt.DdsCode = kVat;
        dt.DdsSins = QStringLiteral("453");
        dt.DdsAns = QStringLiteral("4532");
        dt.DdsSubAns = QStringLiteral("2");
        return dt;
    }
    // A posting of the rows, checked and prepared as "Осчетоводи" does after the accounts dialog.
    TRentPosting Posting(const TRentRows& rows, int kindDoc, int paymentKind = kPayCash) {
        TRentPaymentInput in = Input();
        // cash and bank are always opposite, so exactly one payment box is set.
        in.cash = paymentKind == kPayCash;
        in.bank = !in.cash;
        in.serverDate = sys::today();
        const QString refusal = RentPaymentRefusal(in, rows);
        // A refusal fails the test and prints its text, but the posting is still built and
        // prepared after it.
        EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        TRentPosting posting(in, rows.rows(), Accounts(kindDoc, paymentKind), InstitutionConfig.RDDSRATE);
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // Prepare runs in a transaction that is committed before the posting is returned.
        posting.Prepare(tr);
        tr.commit();
        return posting;
    }
    void CloseMonth(int month) {
        // MEND is emptied and refilled with one row for WorkYear, so only the given month's column
        // is set to 1.
        exec(QStringLiteral("delete from MEND"));
        exec(QStringLiteral("insert into MEND (NY) values (:ny)"), {{QStringLiteral("ny"), WorkYear}});
        exec(QStringLiteral("update MEND set %1 = 1").arg(MonthColumn("M", month)));
    }
    // Every fault of the books: no document of the rent payment raises OperM.
    QStringList LedgerFaults() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        ledgertest::LedgerCheck check;
        // A condition that matches no document, so no document of the rent payment is taken as one
        // that raises OperM.
        check.operMDocuments = QStringLiteral("1 = 0");
        check.series.push_back(ledgertest::CashOrderNumbers());
        check.series.push_back(ledgertest::InvoiceNumbers(kFirstInvoice));
        const QStringList faults = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        return faults;
    }
    // What the desk has written: documents, articles, invoices, account-pair turnovers.
    QString Written() {
        // Four counts separated by single spaces, in the order NORDERS, OPER, INVOICES, OPERM. For
        // example "0 0 0 0" means nothing was written.
        return QStringLiteral("%1 %2 %3 %4")
            .arg(count("select count(*) from NORDERS"))
            .arg(count("select count(*) from OPER"))
            .arg(count("select count(*) from INVOICES"))
            .arg(count("select count(*) from OPERM"));
    }

    // Members are constructed in declaration order, so the recorder exists before the fixture and
    // its data module, and is destroyed after them.
    ui::ScopedRecordingUi rec;  // before the data module
    std::unique_ptr<renttest::RentFixture> rent;
    int contract = 0;
    int rentPartida = 0, lixPartida = 0, obligationPartida = 0;
};

}  // namespace rentpaytest
