/*
 * Opens the windows that annul or credit penalty invoices and annul penalty cash orders, and
 * connects the outside databases those reversals write into. TPenaltyReversalDatabases owns the
 * penalty database, the remote accounting database and the target the reversal rules receive. Each
 * window builds one, hands its target to the reversal rules, then keeps it in dbs_. The window's
 * beforeReverse hook connects the right databases just before reversing, either the kind's penalty
 * database or the remote base's, since the document's kind and base are only known then. The two
 * search windows list documents and open the matching annulment or credit-note window.
 */
#include "penalties/frmpenaltyreversal.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/settings.h"
#include "foundation/data/datam.h"
#include "foundation/shell/mainmenu.h"
#include "ledger/postingrun.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"

namespace {

using penalty::TPenaltyModel;
namespace revtexts = penalty::revtexts;

const QString kNoKind = QStringLiteral("Вид глоба %1 липсва. Документът не е анулиран.");

// Connects `db` by `connect`, unless it answers already; false after the warning naming it.
template <typename Connect>
bool ReachDatabase(fb::Database& db, const QString& name, Connect connect) {
    // A connection that already answers is reused as it is, so repeated reversals in one window do
    // not reconnect.
    if (DatabaseAnswers(&db))
        return true;
    // Only fb::Error is turned into a warning; any other exception from `connect` leaves this
    // function.
    try {
        connect();
    } catch (const fb::Error& e) {
        ShowWarning(revtexts::kDbUnreachable.arg(name) + QStringLiteral("\n") + e.message());
        return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- the outside databases

TPenaltyReversalDatabases::TPenaltyReversalDatabases(const TPenaltyModel& model, Reach reach)
    : reach_(reach) {
    // The target points at this object's own members, so the object must stay at one address; the
    // windows hold it through a unique_ptr for that reason.
    target.model = &model;
    target.penaltyDb = &penaltyDb;
    // Reach::Kind leaves target.remote empty, which later selects ConnectKindDatabase. The remote
    // reaches start with zero ids, which ConnectRemoteBase replaces with the base's target once
    // the order's base is known.
    if (reach == Reach::RemoteBaseAndAccounting)
        target.remote = penalty::TRemotePenaltyTarget{0, 0, 0, &remoteDb};
    else if (reach == Reach::RemoteBase)
        target.remote = penalty::TRemotePenaltyTarget{0, 0, 0, nullptr};
}

bool TPenaltyReversalDatabases::ConnectKindDatabase(int kind) {
    std::optional<TPenaltyKind> row;
    {
        // The kind row is read in a short transaction of its own on the main database, committed
        // before any penalty database is touched.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        row = LoadPenaltyKind(tr, kind);
        tr.commit();
    }
    if (!row) {
        ShowWarning(kNoKind.arg(kind));
        return false;
    }
    // The kind's database may have moved since the window connected it.
    if (penaltyDb.isConnected() && penaltyDb.params().database != row->dbPath)
        penaltyDb.close();
    // The lambda captures `row` by reference, which holds because ReachDatabase calls it before
    // returning.
    return ReachDatabase(penaltyDb, row->dbPath, [&] { penalty::ConnectPenaltyDatabase(penaltyDb, *row); });
}

bool TPenaltyReversalDatabases::ConnectRemoteBase(int orderId, int kind) {
    // The settings file is read again at every use: the bases are the ones it names now.
    if (!QFileInfo::exists(RemotePenaltyIniPath)) {
        ShowWarning(revtexts::kMissingFile.arg(RemotePenaltyIniPath));
        return false;
    }
    LoadRemotePenaltySettings(RemotePenaltyIniPath);
    // Stays 0 when the order is not found or has no KLI_ID, and that 0 is what RemoteBaseOfOrder
    // receives.
    int kliId = 0;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, QStringLiteral("select KLI_ID from Norders where ORDER_ID = :o"));
        q.bind(QStringLiteral("o"), orderId).exec();
        if (q.next() && !q.value(0).isNull())
            kliId = q.value(0).toInt();
        q.close();
        tr.commit();
    }
    const bool accounting = reach_ == Reach::RemoteBaseAndAccounting;
    // The refusal text depends on the reach: cash orders with accounting get kNotOfItsBase,
    // invoices get kInvoiceNotOfItsBase.
    const penalty::TRemoteBase base = penalty::RemoteBaseOfOrder(
        kind, kliId, Tremote_penalty, accounting ? revtexts::kNotOfItsBase : revtexts::kInvoiceNotOfItsBase);
    if (!base.refusal.isEmpty()) {
        ShowWarning(base.refusal);
        return false;
    }
    // The base's penalty database is always needed. The remote main database is added only when
    // the reversal also posts to the remote accounts.
    std::vector<std::pair<fb::Database*, QString>> databases{{&penaltyDb, base.penaltyDatabase}};
    if (accounting)
        databases.emplace_back(&remoteDb, Tremote_penalty.Remote_main_db.trimmed());
    for (const auto& [db, name] : databases) {
        // As in ConnectKindDatabase, a connection to a different path is closed so that
        // ReachDatabase opens the one the settings name now.
        if (db->isConnected() && db->params().database != name)
            db->close();
        // The first database that cannot be reached ends the call. Databases connected before it
        // stay connected.
        if (!ReachDatabase(*db, name, [&] { penalty::ConnectRemoteDatabase(*db, name); }))
            return false;
    }
    if (!accounting) {
        // An invoice's reversal writes back into the base and leaves the remote accounts alone.
        target.remote = base.target;
        target.remote->remoteDb = nullptr;
        return true;
    }
    // What the settings name in the remote database is there before anything is written (and is
    // read again inside the posting).
    fb::Transaction tr(remoteDb, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    try {
        // ReadRemoteSides reports a missing side by throwing RuleError, whose message is shown as
        // the refusal.
        penalty::ReadRemoteSides(tr, base.target.remotePartida, base.target.remoteAccount);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    } catch (const fb::Error& e) {
        // A row another desk's commit left waiting: refused as the posting would refuse it.
        if (!ledger::ShowInLimboRefusal(e))
            throw;
        return false;
    }
    tr.commit();
    // target.remote is replaced only after every check has passed, so a refused call leaves the
    // previous target in place.
    target.remote = base.target;
    target.remote->remoteDb = &remoteDb;
    return true;
}

// ---------------------------------------------------------------- entry points

void ShowPenaltyInvoiceStorno() {
    // Each entry point builds its window on the stack and runs it through ui::execDialog, so the
    // window and its databases last only while it is shown.
    TfrmGetDocPenaltyF f;
    ui::execDialog(f);
}

void ShowPenaltyInvoiceAnnul(int invoiceId, int kind) {
    TfrmInvAnPenaltyF f(invoiceId, kind);
    ui::execDialog(f);
}

void ShowPenaltyCreditNote(int invoiceId, int kind) {
    TfrmInvAnPenaltyIzvF f(invoiceId, kind);
    ui::execDialog(f);
}

void ShowPenaltyPkoAnnulment() {
    TfrmGetDocPkoPenaltyF f;
    ui::execDialog(f);
}

void ShowPenaltyPkoAnnul(int orderId) {
    TfrmPkoAnPenaltyF f(orderId);
    ui::execDialog(f);
}

void ShowPenaltyPkoAnnulModel1(int orderId) {
    TfrmPkoAnPenaltyPlvF f(orderId);
    ui::execDialog(f);
}

void ShowRemotePenaltyPkoAnnul(int orderId) {
    TfrmPkoAnPenaltyRemotePlvF f(orderId);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- the invoice windows

std::unique_ptr<TPenaltyReversalDatabases> TfrmInvAnPenaltyF::DatabasesOfInvoice(int invoiceId) {
    // The client comes from the order that paid the invoice. It stays 0 when there is no such
    // order or its KLI_ID is null.
    int kliId = 0;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, QStringLiteral("select n.KLI_ID from INVOICES i join NORDERS n on n.ORDER_ID = "
                                       "i.ORDER_ID where i.ID = :i"));
        q.bind(QStringLiteral("i"), invoiceId).exec();
        if (q.next() && !q.value(0).isNull())
            kliId = q.value(0).toInt();
        q.close();
        tr.commit();
    }
    using Reach = TPenaltyReversalDatabases::Reach;
    // A client paid in a remote base gets the remote model without remote accounting. Otherwise
    // the model number from the settings is used, with the kind's own database.
    if (penalty::PaidInRemoteBase(kliId))
        return std::make_unique<TPenaltyReversalDatabases>(TPenaltyModel::Remote(), Reach::RemoteBase);
    return std::make_unique<TPenaltyReversalDatabases>(TPenaltyModel::ByNumber(Datam->settings.penaltyModel),
                                                       Reach::Kind);
}

TfrmInvAnPenaltyF::TfrmInvAnPenaltyF(int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnPenaltyF(DatabasesOfInvoice(invoiceId), false, invoiceId, kind, parent) {}

// The target's address is taken from `dbs` before it is moved into dbs_. That holds because the
// object lives on the heap, and because the base class is built before the dbs_ member.
TfrmInvAnPenaltyF::TfrmInvAnPenaltyF(std::unique_ptr<TPenaltyReversalDatabases> dbs, bool creditNote,
                                     int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnF(creditNote ? penalty::PenaltyCreditNote(&dbs->target)
                            : penalty::PenaltyInvoiceAnnulment(&dbs->target),
                 invoiceId, kind, parent),
      dbs_(std::move(dbs)) {
    setObjectName(creditNote ? QStringLiteral("TfrmInvAnPenaltyIzvF") : QStringLiteral("TfrmInvAnPenaltyF"));
    // The invoice's own kind names the penalty database, whatever the model in force: the kind's
    // database, or in the remote model the base's, found from the paying document.
    if (dbs_->target.remote)
        beforeReverse = [this] { return dbs_->ConnectRemoteBase(document().orderId, document().regType); };
    else
        beforeReverse = [this] { return dbs_->ConnectKindDatabase(document().regType); };
}

TfrmInvAnPenaltyIzvF::TfrmInvAnPenaltyIzvF(int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnPenaltyF(DatabasesOfInvoice(invoiceId), true, invoiceId, kind, parent) {
    // The note is the invoice's own, as in the annulment.
    edNotes->setText(document().notes.trimmed());
}

// ---------------------------------------------------------------- the cash-order windows

TfrmPkoAnPenaltyF::TfrmPkoAnPenaltyF(int orderId, QWidget* parent)
    : TfrmPkoAnPenaltyF(std::make_unique<TPenaltyReversalDatabases>(TPenaltyModel::Model0(),
                                                                    TPenaltyReversalDatabases::Reach::Kind),
                        orderId, parent) {}

TfrmPkoAnPenaltyF::TfrmPkoAnPenaltyF(std::unique_ptr<TPenaltyReversalDatabases> dbs, int orderId,
                                     QWidget* parent)
    : TfrmInvAnF(penalty::PenaltyCashOrderAnnulment(&dbs->target), orderId, 0, parent), dbs_(std::move(dbs)) {
    setObjectName(QStringLiteral("TfrmPkoAnPenaltyF"));
    // Cash orders name the person by "/Егн /" and "Булстат" instead of the invoice window's
    // captions.
    RelabelPerson(QStringLiteral("/Егн /"), QStringLiteral("Булстат"));
    if (dbs_->target.remote)
        beforeReverse = [this, orderId] { return dbs_->ConnectRemoteBase(orderId, document().regType); };
    else
        beforeReverse = [this] { return dbs_->ConnectKindDatabase(document().regType); };
}

// Same as model 0 except for the model the reversal rules receive; the database choice still goes
// by the order's kind.
TfrmPkoAnPenaltyPlvF::TfrmPkoAnPenaltyPlvF(int orderId, QWidget* parent)
    : TfrmPkoAnPenaltyF(std::make_unique<TPenaltyReversalDatabases>(TPenaltyModel::Model1(),
                                                                    TPenaltyReversalDatabases::Reach::Kind),
                        orderId, parent) {
    setObjectName(QStringLiteral("TfrmPkoAnPenaltyPlvF"));
}

// The only window that reaches both the remote base and its accounting database.
TfrmPkoAnPenaltyRemotePlvF::TfrmPkoAnPenaltyRemotePlvF(int orderId, QWidget* parent)
    : TfrmPkoAnPenaltyF(
          std::make_unique<TPenaltyReversalDatabases>(
              TPenaltyModel::Remote(), TPenaltyReversalDatabases::Reach::RemoteBaseAndAccounting),
          orderId, parent) {
    setObjectName(QStringLiteral("TfrmPkoAnPenaltyRemotePlvF"));
}

// ---------------------------------------------------------------- the searches

TfrmGetDocPenaltyF::TfrmGetDocPenaltyF(QWidget* parent) : TfrmGetDocF(false, kViddocInvoice, parent) {
    setObjectName(QStringLiteral("TfrmGetDocPenaltyF"));
    setWindowTitle(QStringLiteral("Сторниране на документ"));
    lbTop->setText(revtexts::kPickerTitle);
    SetInvoiceColumns(QStringLiteral("Платец"), true);
    personCaption = QStringLiteral("Платец");
    buildSearch = &penalty::BuildPenaltyInvoiceSearch;
    openAnnul = &ShowPenaltyInvoiceAnnul;
    openCreditNote = &ShowPenaltyCreditNote;
}

TfrmGetDocPkoPenaltyF::TfrmGetDocPkoPenaltyF(QWidget* parent) : TfrmGetDocF(true, 0, parent) {
    setObjectName(QStringLiteral("TfrmGetDocPkoPenaltyF"));
    lbTop->setText(revtexts::kPkoPickerTitle);
    buildSearch = &penalty::BuildPenaltyPkoSearch;
    // The hook goes through OpenAnnulment so the window can decide afterwards whether to stay
    // open.
    openPkoAnnul = [this](int orderId) { OpenAnnulment(orderId); };
}

void TfrmGetDocPkoPenaltyF::OpenAnnulment(int orderId) {
    // The remote setting takes precedence over penaltyModel: with hasRemotePenalty equal to 1, the
    // model number is never consulted.
    if (Datam->settings.hasRemotePenalty == 1) {
        // The list stays open: the next order may be of another base.
        if (!QFileInfo::exists(RemotePenaltyIniPath))
            ShowWarning(revtexts::kMissingFile.arg(RemotePenaltyIniPath));
        else
            ShowRemotePenaltyPkoAnnul(orderId);
        return;
    }
    // Only penaltyModel 1 opens the model 1 window; every other value opens the model 0 window.
    if (Datam->settings.penaltyModel == 1)
        ShowPenaltyPkoAnnulModel1(orderId);
    else
        ShowPenaltyPkoAnnul(orderId);
    // After a local annulment window returns, the list closes.
    accept();
}
