/*
 * A modal dialog for entering a rent contract's accounting documents one after another. The
 * constructor builds the purpose lines and the shared document form, with Save as its save action.
 * Load must come before the dialog is shown, as ShowRentDocEntry does: it reads the contract's
 * partidas and caption, and then Reset clears the document and shows the balances of those
 * partidas. Save hands the form's input to rentdoc::SaveRentDocument, whose continuation readies
 * the form for the next document. done keeps the window open while the ledger says the current
 * document may not be left.
 */
#include "rent/contractacc/frmadddoctorentf.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrent.h"
#include "rent/contractacc/rentdocentry.h"

TfrmAddDocToRentF::TfrmAddDocToRentF(int contractId, int side, int subject, QWidget* parent)
    : QDialog(parent), contractId_(contractId), side_(side), subject_(subject) {
    setWindowTitle(QStringLiteral("Въвеждане на счетоводни документи по наемното отношение"));
    lblContract = new QLabel(this);
    lblContract->setObjectName(QStringLiteral("lblContract"));
    edtPurpose = ReadOnlyLine(this, "edtPurpose");
    edtSubject = ReadOnlyLine(this, "edtSubject");
    BuildDocumentForm(this, rentdoc::kOpeningFirst, [this] { Save(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblContract);
    layout->addWidget(edtPurpose);
    layout->addWidget(edtSubject);
    layout->addLayout(panelsRow);
    layout->addLayout(documentRows);
    layout->addLayout(buttonsRow);
    resize(640, 0);
    FitHeightToWidth(this);

    InstallEnterAsTab(this);
}

void TfrmAddDocToRentF::Load() {
    // Only dues are entered here, whichever side the caller's box showed.
    side_ = 0;
    edtPurpose->setText(QStringLiteral("Въвеждане на задължения към момента"));
    edtSubject->setText(subject_ == 1 ? QStringLiteral("Лихви или неустойки по договора")
                                      : QStringLiteral("По договора"));
    // A short read-committed transaction, committed at once. When the contract is not found, the
    // partidas stay 0 and the caption stays empty.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const std::optional<Dogrent> d = ReadDogrent(tr, contractId_);
    tr.commit();
    if (d) {
        partidR_ = d->partidR;
        partidL_ = d->partidL;
        lblContract->setText(QStringLiteral("Договор N: %1 от %2")
                                 .arg(d->nDog.trimmed(), d->dateOk.toString(QStringLiteral("dd.MM.yyyy"))));
    }
    edtNotes->clear();
    edtApplyOsn->clear();
    Reset();
}

void TfrmAddDocToRentF::ShowPanels() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    // Read in its own transaction, so after a save the balances include the document just
    // committed.
    ShowBalances(tr, partidR_, partidL_);
    tr.commit();
}

void TfrmAddDocToRentF::Reset() {
    ClearDocument();
    ShowPanels();
}

void TfrmAddDocToRentF::Save() {
    // The continuation marks the document saved, clears the form, reloads the balances and returns
    // focus to the document kind box for the next entry.
    rentdoc::SaveRentDocument(TakeInput(contractId_), [this] {
        DocumentSaved();
        Reset();
        cbVidDoc->setFocus();
    });
}

// Parented to the active window; Load runs before the modal loop so the partidas are known when
// the balances are shown.
void ShowRentDocEntry(int contractId, int side, int subject) {
    TfrmAddDocToRentF f(contractId, side, subject, QApplication::activeWindow());
    f.Load();
    ui::execDialog(f);
}

// Any way of closing, whether a button, Escape or the title bar, is ignored while MayLeaveDocument
// refuses.
void TfrmAddDocToRentF::done(int result) {
    if (!ledger::MayLeaveDocument(documentToken()))
        return;
    QDialog::done(result);
}
