/*
 * Two windows over a contract's restores. The restore window reads the ended contract through
 * ReadDogRentToRestore into read-only fields and requires a non-blank reason. After confirmation
 * it calls RestoreDogRent on Datam->trWrite with the current time, and accepts only when that call
 * throws nothing; ShowDogRentRestore returns whether it accepted. The view window loads the
 * contract's DogrentRestored rows once at construction, in its own read transaction, and Print
 * previews a table report built from the grid.
 */
#include "rent/contract/deed/frmdogrestoref.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentrestore.h"

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The field is read-only and added as a form row; the returned pointer is kept in the matching
// member.
QLineEdit* shown(QFormLayout* form, const QString& label, const QString& text, QWidget* parent) {
    auto* e = new QLineEdit(text, parent);
    SetReadOnlyLook(e);
    form->addRow(label, e);
    return e;
}

}  // namespace

TfrmDogRestoreF::TfrmDogRestoreF(int contractId, QWidget* parent) : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Възстановяване на наемно отношение"));
    // When the contract cannot be read, a default-constructed DogRentToRestore fills the fields;
    // an invalid QDate formats as an empty string. The window still opens.
    const DogRentToRestore c = ReadDogRentToRestore(contractId).value_or(DogRentToRestore{});
    auto* form = new QFormLayout;
    edNDog = shown(form, QStringLiteral("Дог.N:"), c.nDog.trimmed(), this);
    edDateOk = shown(form, QStringLiteral("От дата:"), c.dateOk.toString(kDateFormat), this);
    edDateDo = shown(form, QStringLiteral("До дата"), c.dateDo.toString(kDateFormat), this);
    edDateZak = shown(form, QStringLiteral("Прекратен на"), c.dateZak.toString(kDateFormat), this);
    edEndOsn = shown(form, QStringLiteral("Основание"), c.endOsn.trimmed(), this);
    Edit1 = AddLimitedEdit(form, QStringLiteral("Основание за възстановяване"), this,
                           kDogRentRestoreReasonLength, "Edit1");
    const OkExitRow okExit = MakeOkExitRow(this);
    BitBtn1 = okExit.btnOk;
    BitBtn2 = okExit.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okExit.row);
    resize(520, 0);
    FitHeightToWidth(this);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { Restore(); });
}

void TfrmDogRestoreF::Restore() {
    // Checked before the confirmation, so an empty or spaces-only reason never reaches it; the
    // untrimmed text is what gets written.
    if (Edit1->text().trimmed().isEmpty()) {
        ShowWarning(kDogRentRestoreNoReason);
        return;
    }
    if (!ConfirmDlg(QStringLiteral("Потвърдете възстановяването на прекратения договор?Данните за "
                                   "възстановяването ще бъдат протоколирани!")))
        return;
    try {
        // The restore time comes from sys::now(), not from Datam->ServerDate() as the other
        // contract windows use.
        RestoreDogRent(Datam->trWrite, contractId_, Edit1->text(), sys::now());
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    accept();
}

TfrmDogRestoredViewF::TfrmDogRestoredViewF(int contractId, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Възстановявания на наемно отношение"));
    // The toolbar's Print and the menu's Print both call Print.
    const RegisterToolBar tools =
        MakeRegisterToolBar(this, {{RegisterCommand::Print}, {RegisterCommand::Exit}});
    actPrint = tools.actPrint;
    actExit = tools.actExit;
    auto* menuBar = new QMenuBar(this);
    QMenu* menu = menuBar->addMenu(QStringLiteral("Print"));
    QAction* menuPrint = menu->addAction(QStringLiteral("Print"));

    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns({
        {QStringLiteral("N_DOG"), QStringLiteral("Дог.N:"), {}, 90},
        {QStringLiteral("DATE_OK"), QStringLiteral("От дата"), kDateFormat, 80},
        {QStringLiteral("DATE_DO"), QStringLiteral("До дата"), kDateFormat, 80},
        {QStringLiteral("DATE_ZAK"), QStringLiteral("Прекратен на"), kDateFormat, 90},
        {QStringLiteral("ENDOSN"), QStringLiteral("Основание"), {}, 180},
        {QStringLiteral("RESTOREDDATE"), QStringLiteral("Възстановен на"), QStringLiteral("dd.MM.yyyy hh:mm"),
         120},
        {QStringLiteral("RESTOREDOSN"), QStringLiteral("Основание за възстановяване"), {}, 220},
        {QStringLiteral("RESTOREDUSERNAME"), QStringLiteral("Възстановил"), {}, 150},
    });
    // Rows are keyed by ID.
    grid->rows().setKeyField(QStringLiteral("ID"));
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs);
    {
        // The rows are loaded only here, in ID order, and are not reloaded while the window is
        // open.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        fb::Query q(tr,
                    QStringLiteral("Select * from DogrentRestored where dogrent_id=:dogrent_id order by ID"));
        q.bind(QStringLiteral("dogrent_id"), contractId).exec();
        grid->rows().load(q);
        q.close();
        guard.commit();
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menuBar);
    layout->addWidget(tools.bar);
    layout->addWidget(grid, 1);
    resize(1060, 420);

    connect(actPrint, &QAction::triggered, this, [this] { Print(); });
    connect(menuPrint, &QAction::triggered, this, [this] { Print(); });
}

void TfrmDogRestoredViewF::Print() {
    // With no rows the grid's own print is called, which reports that there is nothing to print,
    // and no report is built.
    if (grid->rows().rowCount() == 0) {
        grid->print();  // says there is nothing to print
        return;
    }
    std::unique_ptr<report::TableReport> r = Printout();
    report::preview(*r, this);
}

std::unique_ptr<report::TableReport> TfrmDogRestoredViewF::Printout() const {
    // The heading lines passed to printout are then replaced by four lines: the institution, a
    // blank line, the title and another blank. The footer is a blank line and the server's date.
    std::unique_ptr<report::TableReport> r =
        grid->printout({InstitutionHeader, QString(), std::nullopt, true});
    r->headerLines = {InstitutionHeader, QString(), QStringLiteral("Възстановявания за договор"), QString()};
    r->footerLines = {QString(), QStringLiteral("Дата: ") + Datam->ServerDate().toString(kDateFormat)};
    return r;
}

bool ShowDogRentRestore(int contractId) {
    TfrmDogRestoreF f(contractId, QApplication::activeWindow());
    // Accepted only from the success path of Restore, so true means RestoreDogRent returned
    // without throwing.
    return ui::execDialog(f) == QDialog::Accepted;
}

void ShowDogRentRestores(int contractId) {
    TfrmDogRestoredViewF f(contractId, QApplication::activeWindow());
    ui::execDialog(f);
}
