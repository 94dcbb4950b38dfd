/*
 * A dialog for entering accounting documents on one obligation, one after another. Load reads the
 * obligation's state, fills the read-only heading and keeps its two partidas, then calls Reset.
 * Reset clears the document part, shows the balances of those partidas and works out the mode
 * again from the obligation's dts and kts. Save passes the mode and the typed document to
 * taxdoc::SaveTaxDocument, and its callback resets the window for the next document instead of
 * closing it. Load must run before Reset, because Reset reads the partidas that Load stores.
 */
#include "obligations/frmadddoctotaxf.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "obligations/taxdocentry.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"

TfrmAddDocToTaxF::TfrmAddDocToTaxF(int obligationId, int mode, int side, QWidget* parent)
    : QDialog(parent), obligationId_(obligationId), mode_(mode), side_(side) {
    setWindowTitle(QStringLiteral("Въвеждане на счетоводни документи по вземането"));
    edtNDog = ReadOnlyLine(this, "edtNDog");
    edtDateOk = ReadOnlyLine(this, "edtDateOk");
    edtKind = ReadOnlyLine(this, "edtKind");
    edtPurpose = ReadOnlyLine(this, "edtPurpose");
    edtSubject = ReadOnlyLine(this, "edtSubject");
    // Save is the action the shared document form calls when a document is confirmed.
    BuildDocumentForm(this, rentdoc::kOpeningLast, [this] { Save(); });
    SpeedButton2->setFocusPolicy(Qt::NoFocus);

    auto* heading = new QLabel(
        QStringLiteral("Въвеждане на  счетоводен документ отразяващ плащане или задължение по документа"),
        this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);

    auto* head = new QFormLayout;
    auto* contractRow = new QHBoxLayout;
    contractRow->addWidget(edtNDog, 1);
    contractRow->addWidget(new QLabel(QStringLiteral("От дата"), this));
    contractRow->addWidget(edtDateOk);
    head->addRow(QStringLiteral("Към договор, разрешително или друг документ N:"), contractRow);
    head->addRow(QStringLiteral("Вид финансово отношение"), edtKind);
    head->addRow(QStringLiteral("Вид на операциите "), edtPurpose);
    head->addRow(QStringLiteral("За"), edtSubject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(panelsRow);
    layout->addWidget(heading);
    layout->addLayout(documentRows);
    layout->addLayout(buttonsRow);
    resize(720, 0);
    // The width is fixed at 720 and the height is 0 here, so FitHeightToWidth sets the real
    // height.
    FitHeightToWidth(this);

    InstallEnterAsTab(this);
}

void TfrmAddDocToTaxF::Load() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const taxdoc::State s = taxdoc::ReadState(tr, obligationId_);
    tr.commit();
    // These are kept so that each Reset can show the balances of the same two partidas.
    partidR_ = s.partidR;
    partidL_ = s.partidL;
    edtNDog->setText(s.contractNumber);
    // An obligation without a valid contract date shows an empty field rather than an invalid
    // date's text.
    edtDateOk->setText(s.contractDate.isValid() ? s.contractDate.toString(QStringLiteral("dd.MM.yyyy"))
                                                : QString());
    edtKind->setText(s.kindName);
    // Notes and application are cleared only here, when the window is shown, not on each Reset.
    edtNotes->clear();
    edtApplyOsn->clear();
    Reset();
}

void TfrmAddDocToTaxF::Reset() {
    ClearDocument();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    // The balances are read again on every Reset, so after a save they include the document just
    // posted.
    ShowBalances(tr, partidR_, partidL_);
    const taxdoc::State s = taxdoc::ReadState(tr, obligationId_);
    tr.commit();
    // The new mode comes from the previous mode_ and the obligation's dts and kts. On the first
    // Reset, the previous mode is the one the constructor received.
    mode_ = taxdoc::NextMode(mode_, s.dts, s.kts);
    edtPurpose->setText(taxdoc::PurposeText(mode_));
    edtSubject->setText(taxdoc::SubjectText(side_));
}

void TfrmAddDocToTaxF::Save() {
    // In the callback, the window is readied for the next document: it is marked saved, then
    // Reset, then focus goes back to the document kind.
    taxdoc::SaveTaxDocument(mode_, TakeInput(obligationId_), [this] {
        DocumentSaved();
        Reset();
        cbVidDoc->setFocus();
    });
}

void ShowTaxDocEntry(int obligationId, int mode, int side) {
    TfrmAddDocToTaxF f(obligationId, mode, side, QApplication::activeWindow());
    // Load runs before exec, so the window opens already filled.
    f.Load();
    ui::execDialog(f);
}

void TfrmAddDocToTaxF::done(int result) {
    // Staying inside done keeps the window open on accept, reject and Escape alike, for as long as
    // MayLeaveDocument refuses.
    if (!ledger::MayLeaveDocument(documentToken()))
        return;
    QDialog::done(result);
}
