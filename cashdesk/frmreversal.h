#pragma once
// The reversal windows of the desk: the annulment of an invoice (TfrmInvAnF), the credit note
// (the same window in its credit-note mode) and the annulment of a cash receipt order alone
// (TfrmPkoAnF). They show the document as it was posted; the rules are in reversal.h.

#include <QDialog>
#include <functional>
#include <optional>

#include "cashdesk/qproto.h"
#include "cashdesk/reversal.h"
#include "ledger/postingtoken.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace grid {
class GridView;
}

// The annulment of an invoice row, the credit note of an invoice row, the annulment of a cash
// order; each modal, freed on return.
void ShowInvoiceAnnul(int invoiceRowId, int kind);
void ShowCreditNote(int invoiceRowId, int kind);
void ShowPkoAnnul(int orderId);

class TfrmInvAnF : public QDialog {
    Q_OBJECT
  public:
    // `id` is the Invoices row, or the Norders id of a cash order. `loadStage`, when set, is told
    // each stage of the loading as it ends (the document read; its kind and caption; the person;
    // the amounts, number, date and ticks; the rows), for a progress window.
    using LoadStage = std::function<void(const TfrmInvAnF&)>;
    TfrmInvAnF(TReversalFamily family, int id, int kind, QWidget* parent = nullptr, LoadStage loadStage = {});

    // "Анулирай документа" / "Издай КТ известие".
    void ReverseDocument();
    // "Издай протокол": the protocol window of the annulled row; "Печат Протокол": the
    // protocol written with the credit note.
    void ProtocolClick();
    // "..." beside "Основание за прилагане".
    void ApplyOsnClick();
    // Other captions of the person's number and Bulstat.
    void RelabelPerson(const QString& egn, const QString& bulstat);

    QLabel* lbTop;
    QLineEdit* edNumber;  // "N:"
    QLineEdit* edDate;    // "Дата"
    QLineEdit* edName;
    QLineEdit* edEgn;
    QLineEdit* edBulstat;
    QLineEdit* edVatn;
    QLabel* lbSupplier;  // "Доставчик": the institution
    QLabel* lbPlace;     // "Място на сделката"
    grid::GridView* Grid;
    QLineEdit* edItems;
    QLineEdit* edBase;
    QLineEdit* edRate;
    QLineEdit* edVat;
    QLineEdit* edTotal;
    QCheckBox* cbCash;  // "В брой"
    QCheckBox* cbBank;  // "Платежно нареждане"
    QLineEdit* edNotes;
    QLineEdit* edApplyOsn;
    QPushButton* btnApplyOsn;  // "..."
    QPushButton* btnReverse;
    QPushButton* btnProtocol;  // "Издай протокол" (annulment) or "Печат Протокол" (credit note)
    QPushButton* btnExit;

    // Set: asked first at every press; false stops the press (it has told the user why). A
    // family that writes an outside database makes sure here that it can be reached.
    std::function<bool()> beforeReverse;
    // What "Печат Протокол" prints, for the pair (invoice row, credit note row); replaceable by tests.
    std::function<void(int oldRowId, int newRowId)> printProtocol = &PrintProtocol;

    // The document posted by the last press; empty before.
    std::optional<ledger::PostedDocument> posted;
    const TReversedDocument& document() const { return doc_; }

  protected:
    // A window whose reversal lost its answer finds out, or asks, before it closes.
    void done(int result) override;

  private:
    void Reverse();
    void load(int id, int kind);
    void fill();
    void stageDone() const;

    TReversalFamily family_;
    TReversedDocument doc_;
    bool loaded_ = false;
    int creditNoteRowId_ = 0;
    LoadStage loadStage_;
    // The identity of the reversal on the screen: a press after a lost answer never posts it twice.
    ledger::PostingToken token_;
};

// The search windows "Търсене на документ": issued fee invoices (opened for a kind of tax
// document, which only names the window) and fee cash receipt orders.
void ShowInvoiceStorno(int kind);
void ShowPkoAnnulment();

class TfrmGetDocF : public QDialog {
    Q_OBJECT
  public:
    // `cashOrders` false: the invoice search.
    TfrmGetDocF(bool cashOrders, int kind, QWidget* parent = nullptr);

    void SearchClick();  // "Търси"
    // What the criteria hold.
    TDocSearchCriteria Criteria() const;
    // The invoice list's columns, the counterpart under its caption, with or without its Bulstat.
    void SetInvoiceColumns(const QString& counterpart, bool bulstatColumn);
    void ResetClick();   // "Отново"
    void ChooseClick();  // "Избери" and a double click
    void UpdateStatus();

    QLabel* lbTop;
    QLineEdit* edNumber;
    QLineEdit* edDate;
    QLineEdit* edDnom;
    QLineEdit* edBulstat;
    QLineEdit* edName;
    QCheckBox* cbAnywhere;
    grid::GridView* Grid;
    QLabel* lbCurrent;  // the current row's person and amounts under the list
    QLabel* lbStatus;
    QPushButton* btnSearch;
    QPushButton* btnReset;
    QPushButton* btnChoose;
    QPushButton* btnExit;
    // What a choice opens (replaceable by tests).
    std::function<void(int id, int kind)> openAnnul = &ShowInvoiceAnnul;
    std::function<void(int id, int kind)> openCreditNote = &ShowCreditNote;
    std::function<void(int orderId)> openPkoAnnul = &ShowPkoAnnul;
    // The caption of the person under the list.
    QString personCaption = QStringLiteral("Контрагент:");
    // The statement of "Търси"; empty: the fee invoices or fee cash orders.
    std::function<TDocSearch(const TDocSearchCriteria&)> buildSearch;
    // Set: "Търси" is refused with the text it returns, when not empty.
    std::function<QString(const TDocSearchCriteria&)> searchRefusal;
    // Not empty: a double click in the list shows this text instead of choosing.
    QString doubleClickText;
    // Set: the family's own rule of the choice of an invoice row, in place of ChooseReversal.
    std::function<TReversalChoice(bool valid, int viddocId, QDate invoiceDate)> chooseRule;

  private:
    bool cashOrders_;
};
