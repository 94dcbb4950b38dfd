#pragma once
// A desk for the monthly invoices of rent: the rent fixture's accounts and kinds, a cash and a
// bank account, the two accounts of the VAT of monthly invoices and the sales-VAT account, an
// invoice number range, monthly invoices enabled, and helpers that make contracts, the monthly
// close's documents and payments through the one posting sequence.

#include <gtest/gtest.h>

#include <QDate>
#include <cmath>
#include <memory>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"
#include "ledger/tests/ledgercheck.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/recordingui.h"
#include "rent/contract/tests/rentfixture.h"

namespace invtest {

constexpr int kCash = 501, kBank = 503, kVatDebit = 419, kVatSales = 453, kVat45114 = 454;
constexpr int kRentAccount = 101, kLixAccount = 102, kRevenue = 701;

inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

struct InvDesk {
    InvDesk() {
        rent = std::make_unique<renttest::RentFixture>();
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (501, '00', '501', '5011', '1', 'Каса в левове', 1)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (503, '00', '503', '5031', '1', 'Разплащателна сметка', 1)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (419, '00', '411', '4119', '19', 'ДДС по месечни фактури', 1)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (453, '00', '453', '4532', '2', 'Начислен ДДС за продажбите', 0)");
        exec(
            "insert into ANS (CODE, ONR, SINS, ANS, SUBANS, NAME, HAR) "
            "values (454, '00', '451', '45114', '14', 'ДДС за внасяне', 0)");
        exec("update CFG set INVFROMNUM = 123, INVTONUM = 999999");
        exec("update VIDNA set BANK_ID = 4, APPLYOSN = 'чл.45 ЗДДС' where CODE = 7");
        InstitutionConfig.rIsDdsInMend = 1;
        InstitutionConfig.RISSIMPLEINVINMEND = 1;
        InstitutionConfig.RDDSRATE = 20;
        InstitutionConfig.rDDSinMendAnsCode = kVatDebit;
        InstitutionConfig.rddsKTMendansCode = kVatSales;
        CurUserName = u("Мария Иванова");
    }
    ~InvDesk() {
        InstitutionConfig.rIsDdsInMend = 0;
        InstitutionConfig.RISSIMPLEINVINMEND = 0;
        InstitutionConfig.rDDSinMendAnsCode = 0;
        InstitutionConfig.rddsKTMendansCode = 0;
        CurUserName.clear();
    }

    void exec(const char* sql) { rent->exec(sql); }
    void exec(const QString& sql, testsupport::Params params = {}) { rent->desk->exec(sql, params); }
    fb::Value scalar(const char* sql) { return rent->desk->scalar(u(sql)); }
    fb::Value scalar(const QString& sql, testsupport::Params params = {}) {
        return rent->desk->scalar(sql, params);
    }
    int count(const QString& sql, testsupport::Params params = {}) { return scalar(sql, params).toInt(); }

    // A contract of the kind on an object of its own; `nr` makes number and object unique.
    int Contract(int nr, int kind = 5, bool dds = true) {
        exec(QStringLiteral("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (:id, :n, 'Обект', 0)"),
             {{QStringLiteral("id"), 100 + nr}, {QStringLiteral("n"), QString::number(100 + nr)}});
        TDogRentInput in = renttest::RentFixture::Input();
        in.objId = 100 + nr;
        in.kind = kind;
        in.number = u("нд-") + QString::number(nr);
        in.isDds = dds;
        in.isOlix = kind == 5;
        const int id = rent->Conclude(in);
        EXPECT_GT(id, 0);
        return id;
    }
    int Partida(int contract, const char* column = "PARTIDR") {
        return scalar(QStringLiteral("select %1 from DOGRENT where ID = :id").arg(QLatin1String(column)),
                      {{QStringLiteral("id"), contract}})
            .toInt();
    }

    // The document of the monthly close of a contract for a month, posted as the close posts
    // it: the month's due on the rent partida against the revenue of rent. The contract's kind
    // is marked closed for the month, as a finished close leaves it.
    int PostCloseDocument(int contract, double accrual, QDate runDay, int month, int year) {
        const int id =
            Post(contract, accrual, runDay, month, u("N"), ledger::DocumentHeader::RefSource::OrdersNum,
                 u("Мес.приключване за месец %1/%2 г. ").arg(month).arg(year), true);
        exec(u("update VIDNA set M%1 = coalesce(M%1, :day) where CODE = (select CODENAEM from DOGRENT "
               "where ID = :c)")
                 .arg(month),
             {{u("day"), runDay.toString(u("dd.MM.yyyy"))}, {u("c"), contract}});
        return id;
    }
    // Another document on the rent partida that is not a close document: a debit (an older
    // debt) or, with a negative value, a payment of the tenant.
    int PostOnPartida(int contract, double value, QDate day = sys::today()) {
        return Post(contract, value, day, day.month(), u("T"), ledger::DocumentHeader::RefSource::OrdersNum,
                    u("Движение по партида"), false);
    }

    int Post(int contract, double value, QDate day, int month, const QString& letters,
             ledger::DocumentHeader::RefSource source, const QString& osn, bool close) {
        const int partida = Partida(contract);
        ledger::DocumentHeader h;
        h.dateO = day;
        h.dateR = day;
        h.refLetters = letters;
        h.refSource = source;
        h.typeO = 7;
        h.osn = osn;
        h.custId = 3;
        h.amountItems = close ? value : std::abs(value);
        h.amountTotal = h.amountItems;
        h.articleId = close ? 1 : 0;
        h.regType = 1;
        h.regId = contract;
        h.defKont = 0;
        ledger::Article a;
        ledger::ArticleSide rentSide;
        rentSide.codeAns = kRentAccount;
        rentSide.sins = u("411");
        rentSide.ans = u("4111");
        rentSide.subAns = u("01");
        rentSide.kindPart = partida > 0 ? 11 : 0;
        rentSide.partyId = partida;
        ledger::ArticleSide other;
        if (value >= 0 || close) {
            other.codeAns = kRevenue;
            other.sins = u("704");
            other.ans = u("7042");
            other.subAns = u("42");
            a.dt = rentSide;
            a.kt = other;
            a.value = value;
        } else {
            other.codeAns = kCash;
            other.sins = u("501");
            other.ans = u("5011");
            other.subAns = u("1");
            a.dt = other;
            a.kt = rentSide;
            a.value = -value;
        }
        a.osn = osn;
        a.kindOper = 7;
        a.measure = u("Бр.");
        a.amount = 1.0;
        fb::Transaction& tr = Datam->trWrite;
        fb::TransactionGuard guard(tr);
        ledger::Poster poster(tr, ledger::PostingContext::Current());
        const ledger::PostedDocument doc =
            poster.postDocument(h, {a}, month, ledger::PostingProfile::ContractDocument());
        guard.commit();
        return doc.orderId;
    }

    QStringList Faults() {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        // None of these documents raises the turnover of an account pair.
        ledgertest::LedgerCheck check;
        check.operMDocuments = QStringLiteral("1 = 0");
        const QStringList faults = ledgertest::LedgerFaults(tr, check);
        tr.commit();
        return faults;
    }

    ui::ScopedRecordingUi ui;
    std::unique_ptr<renttest::RentFixture> rent;
};

}  // namespace invtest
