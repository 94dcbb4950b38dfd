#pragma once
// The document part shared by the windows that enter documents issued outside the desk on a
// contract or an obligation (rentdocentry.h): the balances of its two partidas, the document's
// kind, number, date, basis, net with the VAT and total that follow them, notes, legal basis, and
// "Запис" / "Изход". A window adds its own head and places the parts in its layout.

#include <QString>
#include <functional>

#include "ledger/postingtoken.h"
#include "rent/contractacc/rentdocentry.h"

class QComboBox;
class QDateEdit;
class QDialog;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace fb {
class Transaction;
}

namespace rentdoc {

// The lines of a balance panel: their captions, and the statement that reads a partida's
// Party columns in that order.
struct TBalanceLines {
    const char* captions[5];
    const char* statement;
};
// The opening balances first (a contract's window) or last (an obligation's).
extern const TBalanceLines kOpeningFirst;
extern const TBalanceLines kOpeningLast;

struct TDocumentEntryForm {
    QGroupBox* pnlRent = nullptr;  // "Финансово състояние на Документа"
    QGroupBox* pnlLix = nullptr;   // "Лихви или неустойки по документа"
    QLineEdit* rentFields[5] = {};
    QLineEdit* lixFields[5] = {};
    QComboBox* cbVidDoc = nullptr;
    QLineEdit* edtInvNum = nullptr;
    QDateEdit* edtInvDate = nullptr;
    QLineEdit* edtOsn = nullptr;
    QDoubleSpinBox* vAmaunt_items = nullptr;
    QLineEdit* vAmaunt_DDS = nullptr;
    QLineEdit* vAmaunt_total = nullptr;
    QLineEdit* edtNotes = nullptr;
    QLineEdit* edtApplyOsn = nullptr;
    QToolButton* SpeedButton2 = nullptr;  // "..." of the legal basis
    QPushButton* BitBtn2 = nullptr;       // "Запис"
    QPushButton* BitBtn1 = nullptr;       // "Изход"

  protected:
    // Creates the panels, the document's fields and the buttons in this order (the tab order),
    // with their object names: the VAT and total follow the kind and the net at once, "..." picks
    // the legal basis, "Запис" calls `save`, "Изход" closes the window.
    void BuildDocumentForm(QDialog* w, const TBalanceLines& lines, std::function<void()> save);
    // The parts for the window's layout.
    QHBoxLayout* panelsRow = nullptr;
    QFormLayout* documentRows = nullptr;
    QHBoxLayout* buttonsRow = nullptr;

    // A read-only line that Enter passes by.
    static QLineEdit* ReadOnlyLine(QWidget* parent, const char* name = nullptr);
    // The document's fields ready for the next document (the notes and legal basis stay).
    void ClearDocument();
    // The two partidas' balances read in `tr`; blank for a partida not found.
    void ShowBalances(fb::Transaction& tr, int partidR, int partidL);
    // What was typed, for the holder, under the identity of the document on the screen.
    Input TakeInput(int holderId);
    // After a save: the next document gets an identity of its own.
    void DocumentSaved() { token_.reset(); }
    // The identity of the document on the screen (empty before its first press).
    const QString& documentToken() const { return token_.value(); }

  private:
    void Recompute();

    const TBalanceLines* lines_ = nullptr;
    ledger::PostingToken token_;
};

}  // namespace rentdoc
