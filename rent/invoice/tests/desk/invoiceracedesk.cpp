// A desk of the monthly invoices of rent raced against another desk over one row
// (tests/support/racedesk.h): zv_invoiceracedesk FOLDER, then one command a line:
//   prep storno ID      the storno of invoice ID's payment, as the certification window's "Сторно"
//   prep annul ID       the annulment of invoice ID as "Анулиране" chooses and runs it
//   prep remove ID      the removal of invoice ID from the certification window
//   prep unregister ID  the removal of invoice ID from the register of monthly invoices
//   prep certify C ID   "Заверка" of invoice ID alone in the list of contract C, paid in cash
//   prep create ID      the creation of the monthly invoice of contract ID (kind 5) for this month
//   prep release        Kelmit's release of the lock of the rent close, confirmed
//   prep take           the start of a rent close: its lock taken, and held until the next "prep"
//   prep end            ends a close begun before (to be sent before "quit")
// Monthly invoices and their VAT are enabled as the tests' invoice desk has them.
#include <memory>
#include <optional>

#include "administration/adminservice.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "ledger/posting.h"
#include "ledger/postingtoken.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "rent/close/closelock.h"
#include "rent/invoice/invprocert.h"
#include "rent/invoice/invproreversal.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "rent/views/invproregister.h"
#include "tests/support/racedesk.h"

namespace {

using testsupport::TRaceAction;
using testsupport::TRaceOutcome;
using Kind = invprorev::TInvoicePosting::Kind;

ui::RecordingUi* Rec = nullptr;
std::unique_ptr<TCloseLock> CloseLock;  // the lock of a close this desk has begun

invprorev::TInvoiceRecord ReadRow(int id) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    std::optional<invprorev::TInvoiceRecord> inv = invprorev::ReadInvoice(tr, id);
    tr.commit();
    if (!inv)
        throw RuleError(QStringLiteral("no invoice %1").arg(id));
    return *inv;
}

// The window's posting of a reversal: prepared on the row as read, then posted in the desk's
// write transaction; a refusal is shown as a warning.
TRaceAction PostingPress(Kind kind, const invprorev::TInvoiceRecord& inv) {
    auto posting = std::make_shared<invprorev::TInvoicePosting>(kind, inv, invprorev::ContractOwner());
    posting->today = sys::today();
    posting->documentDate = posting->today;
    posting->month = posting->today.month();
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        posting->Prepare(tr);
        tr.commit();
    }
    const QString refusal = posting->Refusal();
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    return [posting] {
        const qsizetype before = Rec->messages.size();
        std::optional<ledger::PostedDocument> posted;
        try {
            ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
            fb::RunWriteTransaction(Datam->trWrite, [&](int) { posted = posting->Post(poster); });
        } catch (const RuleError& e) {
            ShowWarning(e.message());
            return TRaceOutcome{false, testsupport::ShownSince(*Rec, before)};
        }
        return TRaceOutcome{true, posting->SuccessText(*posted)};
    };
}

// A write of the annulment without posting; a refusal is shown as a warning.
TRaceAction WritePress(std::function<void(fb::Transaction&)> write, QString done) {
    return [write = std::move(write), done] {
        const qsizetype before = Rec->messages.size();
        try {
            fb::RunWriteTransaction(Datam->trWrite, [&](int) { write(Datam->trWrite); });
        } catch (const RuleError& e) {
            ShowWarning(e.message());
            return TRaceOutcome{false, testsupport::ShownSince(*Rec, before)};
        }
        return TRaceOutcome{true, done};
    };
}

TRaceAction Annulment(int id) {
    const invprorev::TInvoiceRecord inv = ReadRow(id);
    const QDate today = sys::today();
    const invprorev::TAnnulChoice choice = invprorev::ChooseAnnulment(inv, EmplRights, WorkYear, today);
    switch (choice.treatment) {
        case invprorev::TTreatment::Refused:
            throw RuleError(choice.refusal);
        case invprorev::TTreatment::AnnulRow:
            return WritePress([id](fb::Transaction& tr) { invprorev::AnnulInvoiceRow(tr, id, true); },
                              QStringLiteral("annulled %1").arg(id));
        case invprorev::TTreatment::CreditRow:
            return WritePress(
                [id, today](fb::Transaction& tr) { invprorev::AddCreditNoteRow(tr, id, today, today, true); },
                QStringLiteral("credited %1").arg(id));
        case invprorev::TTreatment::ReverseAccrual:
            return PostingPress(Kind::ReverseAccrual, inv);
        case invprorev::TTreatment::CreditAccrual:
            return PostingPress(Kind::CreditAccrual, inv);
    }
    throw RuleError(QStringLiteral("no treatment"));
}

// The removal from the certification window: refused by what was read, then removed in the
// write transaction.
TRaceAction Removal(int id) {
    const invprorev::TInvoiceRecord inv = ReadRow(id);
    const QString refusal = invprorev::RemovalRefusal(inv, EmplRights);
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    return WritePress([inv](fb::Transaction& tr) { invprorev::RemoveInvoice(tr, inv); },
                      QStringLiteral("removed %1").arg(id));
}

// The removal from the register window, which runs its own write transaction.
TRaceAction Unregister(int id) {
    const invprorev::TInvoiceRecord inv = ReadRow(id);
    const int isPaid = inv.Int(QStringLiteral("ISPAID"));
    const QString refusal =
        invreg::RemovalRefusal(EmplRights.CanDelete, isPaid, inv.Int(QStringLiteral("CREATEBYHAND")));
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    return [id, isPaid] {
        const qsizetype before = Rec->messages.size();
        try {
            invreg::RemoveInvPro(id, isPaid);
        } catch (const RuleError& e) {
            ShowWarning(e.message());
            return TRaceOutcome{false, testsupport::ShownSince(*Rec, before)};
        }
        return TRaceOutcome{true, QStringLiteral("removed %1").arg(id)};
    };
}

// The certification window's "Заверка" of the one invoice ticked in the contract's list of unpaid
// invoices, with the cash accounts chosen: one write transaction, a refusal shown as a warning.
TRaceAction Certification(int contract, int id) {
    invpro::TCertification c;
    {
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(read);
        for (invpro::TInvProRow& row : invpro::LoadCertificationList(read, contract, {}))
            if (row.id == id && invpro::ToggleTick(row))
                c.ticked.push_back(row);
        guard.commit();
    }
    if (c.ticked.empty())
        throw RuleError(QStringLiteral("invoice %1 is not in the list").arg(id));
    c.contractId = contract;
    c.documentDate = c.serverDate = sys::today();
    c.month = sys::today().month();
    c.accounts.KindPaiment = 0;
    c.accounts.DtCode = 501;
    c.accounts.DtSins = QStringLiteral("501");
    c.accounts.DtAns = QStringLiteral("5011");
    c.accounts.DtSubAns = QStringLiteral("1");
    c.accounts.DdsCode = 453;
    c.accounts.Osn = QStringLiteral("Платена сума");
    c.token = ledger::NewPostingToken();
    return [c, id] {
        const qsizetype before = Rec->messages.size();
        try {
            ledger::Poster poster(Datam->trWrite, ledger::PostingContext::Current());
            fb::RunWriteTransaction(Datam->trWrite, [&](int) { invpro::PostCertification(poster, c); });
        } catch (const RuleError& e) {
            ShowWarning(e.message());
            return TRaceOutcome{false, testsupport::ShownSince(*Rec, before)};
        }
        return TRaceOutcome{true, QStringLiteral("certified %1").arg(id)};
    };
}

// The creation window's run over the one contract it lists; it reports what it made.
TRaceAction Creation(int contract) {
    const QDate day = sys::today();
    auto run = std::make_shared<rentinv::TRentInvoiceCreation>(QStringLiteral("5"), day);
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        std::vector<rentinv::TRentInvoiceContract> contracts = run->LoadContracts(tr);
        std::erase_if(contracts, [contract](const auto& c) { return c.id != contract; });
        run->Collect(tr, contracts);
        tr.commit();
    }
    if (run->rows().size() != 1)
        throw RuleError(QStringLiteral("contract %1 has %2 rows").arg(contract).arg(run->rows().size()));
    return [run, day] {
        const qsizetype before = Rec->messages.size();
        rentinv::TRentInvoiceResult result;
        try {
            result = run->Create(day, day.month());
        } catch (const rentinv::TCloseIncomplete& e) {
            throw RuleError(e.text);
        } catch (const rentinv::TMarkFailed& e) {
            throw RuleError(e.text);
        } catch (const rentinv::TNumberingStopped&) {
            throw RuleError(QStringLiteral("numbering stopped"));
        }
        ShowInfo(rentinv::kCreated);
        const QString shown =
            testsupport::ShownSince(*Rec, before) +
            QStringLiteral(" (%1 created, %2 passed over)").arg(result.created).arg(result.passedOver);
        return TRaceOutcome{result.created == 1, shown};
    };
}

TRaceAction Release() {
    return [] {
        const qsizetype before = Rec->messages.size();
        Rec->answers.push_back(ui::Answer::Yes);  // the confirmation
        admin::ReleaseMonthLock(Datam->Transaction, Datam->trWrite, admin::MonthLock::Rent);
        Rec->answers.clear();
        // What it was told after the confirmation (or in place of it).
        const QString shown = testsupport::ShownSince(*Rec, std::max(before, Rec->messages.size() - 1));
        return TRaceOutcome{shown == admin::kReleased, shown};
    };
}

TRaceAction Take() {
    return [] {
        auto lock = std::make_unique<TCloseLock>(Datam->db, TCloseLock::Table::Rent, CurUserId);
        try {
            lock->take();
        } catch (const RuleError& e) {
            return TRaceOutcome{false, e.message()};
        }
        CloseLock = std::move(lock);
        return TRaceOutcome{true, QStringLiteral("taken")};
    };
}

TRaceAction Prepare(const QStringList& args) {
    // A close begun in the last round ends before the next.
    CloseLock.reset();
    const QString what = args.value(0);
    const int id = args.value(1).toInt();
    if (what == QLatin1String("storno"))
        return PostingPress(Kind::Storno, ReadRow(id));
    if (what == QLatin1String("annul"))
        return Annulment(id);
    if (what == QLatin1String("remove"))
        return Removal(id);
    if (what == QLatin1String("unregister"))
        return Unregister(id);
    if (what == QLatin1String("certify"))
        return Certification(id, args.value(2).toInt());
    if (what == QLatin1String("create"))
        return Creation(id);
    if (what == QLatin1String("release"))
        return Release();
    if (what == QLatin1String("take"))
        return Take();
    if (what == QLatin1String("end"))
        return [] { return TRaceOutcome{true, QStringLiteral("ended")}; };
    throw RuleError(QStringLiteral("unknown action ") + what);
}

}  // namespace

int main(int argc, char** argv) {
    const int code = testsupport::RunRaceDesk(
        argc, argv,
        [](TDatam&, ui::RecordingUi& rec) {
            Rec = &rec;
            LoadEmplRights(CurUserId);
            InstitutionConfig.rIsDdsInMend = 1;
            InstitutionConfig.RISSIMPLEINVINMEND = 1;
            InstitutionConfig.RDDSRATE = 20;
            InstitutionConfig.rDDSinMendAnsCode = 419;
            InstitutionConfig.rddsKTMendansCode = 453;
        },
        Prepare);
    // The data module is gone: a close still begun is left to the server, which ends its
    // transaction with the attachment.
    (void)CloseLock.release();
    return code;
}
