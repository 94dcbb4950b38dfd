/*
 * Lets the user pick a kind of tenants and a status of their contracts, then builds and prints the
 * alphabetical index of those tenants. The constructor fills both combo boxes from abcidx's kind
 * and status lines, each with a standard icon, and restarts the shared read transaction
 * Datam->trRead. ShowClick commits that transaction, asks abcidx for the persons under the chosen
 * status, loads them with a progress note, and prints. The destructor commits trRead so it is not
 * left open after the dialog.
 */
#include "rent/reports/frmtenantsindex.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"
#include "rent/reports/progressdlg.h"
#include "rent/reports/tenantsindex.h"

TfrmABCf::TfrmABCf(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfrmABCf"));
    setWindowTitle(QStringLiteral("Азбучник - Наематели"));
    QStyle* style = QApplication::style();
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    // Icons are picked with the same index as KindLines, so this array needs at least as many
    // entries as that list.
    const QStyle::StandardPixmap kindIcons[] = {QStyle::SP_FileIcon, QStyle::SP_DirIcon};
    for (int i = 0; i < abcidx::KindLines().size(); ++i)
        cbKind->addItem(style->standardIcon(kindIcons[i]), abcidx::KindLines().at(i));
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    const QStyle::StandardPixmap statusIcons[] = {QStyle::SP_FileDialogListView, QStyle::SP_DialogApplyButton,
                                                  QStyle::SP_DialogCancelButton};
    for (int i = 0; i < abcidx::StatusLines().size(); ++i)
        cbStatus->addItem(style->standardIcon(statusIcons[i]), abcidx::StatusLines().at(i));

    btnShow = new QPushButton(QStringLiteral("Покажи"), this);
    btnShow->setObjectName(QStringLiteral("btnShow"));
    btnShow->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Избор на вид наематели"), cbKind);
    form->addRow(QStringLiteral("За договори със статус"), cbStatus);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnShow);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnShow, &QPushButton::clicked, this, &TfrmABCf::ShowClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // Committing first, then starting, gives the dialog a fresh transaction instead of one left
    // active by earlier code.
    Datam->trRead.commitIfActive();
    Datam->trRead.ensureStarted();
    cbKind->setCurrentIndex(0);
    cbStatus->setCurrentIndex(0);
}

TfrmABCf::~TfrmABCf() {
    Datam->trRead.commitIfActive();
}

void TfrmABCf::ShowClick() {
    // Each index reads the contracts and persons as they are now, not as they were when the
    // dialog was opened.
    fb::Transaction& tr = Datam->trRead;
    tr.commitIfActive();
    // The combo's row number is passed as the status, so the order of StatusLines decides which
    // status each row means.
    const std::vector<int> persons = abcidx::TenantsOfStatus(tr, cbStatus->currentIndex());
    // With no persons, only the warning is shown; nothing is loaded or printed.
    if (persons.empty()) {
        ShowWarning(abcidx::kNoData);
        return;
    }
    // Row 1 loads entities; any other row loads citizens. The same row number goes on to
    // PrintIndex.
    const int kind = cbKind->currentIndex();
    abcidx::TIndex index;
    {
        // The note goes with the loading, also when the database fails.
        TProgressDlg progress;
        progress.Show();
        abcidx::TProgress tell;
        tell.text1 = [&progress](const QString& t) { progress.setText1(t); };
        // Only text2 pumps events, without user input, so the note repaints during loading while
        // the dialog cannot be acted on; text1 shows at the next text2 call.
        tell.text2 = [&progress](const QString& t) {
            progress.setText2(t);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
        index = kind == 1 ? abcidx::LoadEntities(tr, persons, tell) : abcidx::LoadCitizens(tr, persons, tell);
    }
    // The progress note is gone by now, closed at the end of the block above.
    abcidx::PrintIndex(kind, index, cbStatus->currentText());
}

void ShowTenantsIndex() {
    // Built on the stack; when execDialog returns, its destructor commits trRead.
    TfrmABCf f;
    ui::execDialog(f);
}
