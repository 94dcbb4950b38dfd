#pragma once
// The windows of the penalty reversals, built on the desk's reversal windows
// (cashdesk/frmreversal.h) with the penalty families: the search of issued penalty invoices
// "Сторниране на документ" (TfrmGetDocPenaltyF), the annulment of an invoice (TfrmInvAnPenaltyF),
// the credit note (TfrmInvAnPenaltyIzvF), the search of penalty cash orders
// (TfrmGetDocPkoPenaltyF) and the annulment of a cash order in each model (TfrmPkoAnPenaltyF,
// TfrmPkoAnPenaltyPlvF, TfrmPkoAnPenaltyRemotePlvF). Each reversal writes the penalty database of
// the document's kind (and the remote model also the remote accounting database): a press connects
// them and is refused, naming the database, when one cannot be reached.

#include <memory>

#include "cashdesk/frmreversal.h"
#include "foundation/data/penaltykind.h"
#include "penalties/penaltyreversal.h"
#include "platform/fb/database.h"

void ShowPenaltyInvoiceStorno();
void ShowPenaltyInvoiceAnnul(int invoiceId, int kind);
void ShowPenaltyCreditNote(int invoiceId, int kind);
void ShowPenaltyPkoAnnulment();
void ShowPenaltyPkoAnnul(int orderId);
void ShowPenaltyPkoAnnulModel1(int orderId);
void ShowRemotePenaltyPkoAnnul(int orderId);

// What the penalty reversal windows share: the outside databases, held while the window is open,
// and the target the families read. Made before the window's base, since the family names it.
class TPenaltyReversalDatabases {
  public:
    // What a reversal writes: the kind's penalty database (models 0 and 1), a remote base's
    // penalty database alone (an invoice paid in the remote model) or with the remote accounting
    // database (a cash order of the remote model).
    enum class Reach { Kind, RemoteBase, RemoteBaseAndAccounting };
    TPenaltyReversalDatabases(const penalty::TPenaltyModel& model, Reach reach);
    TPenaltyReversalDatabases(const TPenaltyReversalDatabases&) = delete;
    TPenaltyReversalDatabases& operator=(const TPenaltyReversalDatabases&) = delete;

    // The kind's penalty database with the kind's own login (models 0 and 1); false after the
    // warning naming it.
    bool ConnectKindDatabase(int kind);
    // The remote model: the base of the paying document from the settings file read again, its
    // penalty database connected and, for a cash order, the remote accounting database with the
    // remote accounts there; false after the warning.
    bool ConnectRemoteBase(int orderId, int kind);

    fb::Database penaltyDb;
    fb::Database remoteDb;
    penalty::TPenaltyReversalTarget target;

  private:
    Reach reach_;
};

class TfrmInvAnPenaltyF : public TfrmInvAnF {
    Q_OBJECT
  public:
    TfrmInvAnPenaltyF(int invoiceId, int kind, QWidget* parent = nullptr);
    fb::Database& penaltyDatabase() { return dbs_->penaltyDb; }
    const penalty::TPenaltyReversalTarget& target() const { return dbs_->target; }
    // The databases an invoice's reversal writes: those of the model its payment was made in,
    // the remote model's base when the payment credited a budget partida (what it stored says
    // so), else the kind's of the model in force.
    static std::unique_ptr<TPenaltyReversalDatabases> DatabasesOfInvoice(int invoiceId);

  protected:
    TfrmInvAnPenaltyF(std::unique_ptr<TPenaltyReversalDatabases> dbs, bool creditNote, int invoiceId,
                      int kind, QWidget* parent);

  private:
    std::unique_ptr<TPenaltyReversalDatabases> dbs_;
};

class TfrmInvAnPenaltyIzvF : public TfrmInvAnPenaltyF {
    Q_OBJECT
  public:
    TfrmInvAnPenaltyIzvF(int invoiceId, int kind, QWidget* parent = nullptr);
};

// The annulment of a penalty cash order of model 0; the other models' windows are this one given
// their model.
class TfrmPkoAnPenaltyF : public TfrmInvAnF {
    Q_OBJECT
  public:
    explicit TfrmPkoAnPenaltyF(int orderId, QWidget* parent = nullptr);
    fb::Database& penaltyDatabase() { return dbs_->penaltyDb; }
    fb::Database& remoteDatabase() { return dbs_->remoteDb; }
    const penalty::TPenaltyReversalTarget& target() const { return dbs_->target; }

  protected:
    TfrmPkoAnPenaltyF(std::unique_ptr<TPenaltyReversalDatabases> dbs, int orderId, QWidget* parent);

  private:
    std::unique_ptr<TPenaltyReversalDatabases> dbs_;
};

class TfrmPkoAnPenaltyPlvF : public TfrmPkoAnPenaltyF {
    Q_OBJECT
  public:
    explicit TfrmPkoAnPenaltyPlvF(int orderId, QWidget* parent = nullptr);
};

class TfrmPkoAnPenaltyRemotePlvF : public TfrmPkoAnPenaltyF {
    Q_OBJECT
  public:
    explicit TfrmPkoAnPenaltyRemotePlvF(int orderId, QWidget* parent = nullptr);
};

class TfrmGetDocPenaltyF : public TfrmGetDocF {
    Q_OBJECT
  public:
    explicit TfrmGetDocPenaltyF(QWidget* parent = nullptr);
};

class TfrmGetDocPkoPenaltyF : public TfrmGetDocF {
    Q_OBJECT
  public:
    explicit TfrmGetDocPkoPenaltyF(QWidget* parent = nullptr);
    // The annulment window of the model in force at the choice, not of the one the order was paid
    // in.
    void OpenAnnulment(int orderId);
};
