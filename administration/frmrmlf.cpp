/*
 * Builds the modal list of remote offices and the editor of one office. Each action makes a fresh
 * TRemoteOfficeRules over the window's own read-committed, no-wait read transaction and the
 * writing transaction the caller passes in, and leaves every decision and write to it. The list
 * reloads its grid after each add, edit or delete, whatever the editor returned. The editor treats
 * an empty id as a new office; for an existing one it loads the name and locks the id.
 */
#include "administration/frmrmlf.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace admin {

void ShowRemoteOfficesWindow(fb::Database& db, fb::Transaction& write) {
    TFrmRmlF f(db, write);
    ui::execDialog(f);
}

bool ShowRemoteOfficeEditorWindow(fb::Database& db, fb::Transaction& write, const QString& id) {
    TfrmAddRmlf f(db, write, id);
    // True only when the editor closed through accept(), which happens only after a successful
    // save.
    return ui::execDialog(f) == QDialog::Accepted;
}

// ---------------------------------------------------------------- list

TFrmRmlF::TFrmRmlF(fb::Database& db, fb::Transaction& write, QWidget* parent)
    : QDialog(parent), db_(db), read_(db, fb::Isolation::ReadCommittedNoWait), write_(write) {
    setWindowTitle(QStringLiteral("Отдалечени офиси за предприятието"));
    using C = RegisterCommand;
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {{C::New, QStringLiteral("Добави"), QStringLiteral("Нов отдалечен офис")},
               {C::Edit, QStringLiteral("Редакция"), QStringLiteral("Редакция на отдалечен офис")},
               {C::Delete, QStringLiteral("Премахни"), QStringLiteral("Премахване на отдалечен офис")},
               C::Exit});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    grid = new grid::GridView(this);
    grid->setColumns({{QStringLiteral("ID"), QStringLiteral("N: по ред"), {}, 70},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 380}});
    SetupRegisterGrid(grid, QStringLiteral("ID"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(grid, 1);
    resize(520, 380);

    // The grid reloads even when the editor was cancelled.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowRemoteOfficeEditorWindow(db_, write_, QString());
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        const QString id = currentId();
        // An empty id means no row is selected; MayEdit may also refuse an id, and then no editor
        // opens.
        if (id.isEmpty() || !TRemoteOfficeRules::MayEdit(id))
            return;
        ShowRemoteOfficeEditorWindow(db_, write_, id);
        Refresh();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        const QString id = currentId();
        if (id.isEmpty())
            return;
        // The name is read from the same row as the id and is passed to Remove with it.
        const QString name = grid->rows().value(grid->currentRow(), QStringLiteral("NAME")).toString();
        TRemoteOfficeRules(read_, write_).Remove(id, name);
        Refresh();
    });
    Refresh();
}

QString TFrmRmlF::currentId() const {
    const int row = grid->currentRow();
    // With no current row (-1), the id is an empty string, which every action treats as nothing
    // chosen.
    return row < 0 ? QString() : grid->rows().value(row, QStringLiteral("ID")).toString();
}

void TFrmRmlF::Refresh() {
    TRemoteOfficeRules(read_, write_).LoadList(grid->rows());
    // Focus returns to the grid so that the keyboard works on the reloaded rows.
    grid->setFocus();
}

// ---------------------------------------------------------------- editor

TfrmAddRmlf::TfrmAddRmlf(fb::Database& db, fb::Transaction& write, const QString& id, QWidget* parent)
    : QDialog(parent), read_(db, fb::Isolation::ReadCommittedNoWait), write_(write), isNew_(id.isEmpty()) {
    setWindowTitle(QStringLiteral("Отдалечен офис"));
    auto* form = new QFormLayout;
    // The id accepts at most 2 characters.
    edId = AddLimitedEdit(form, QStringLiteral("N:"), this, 2, "edId");
    edId->setFixedWidth(50);
    edName = AddLimitedEdit(form, QStringLiteral("Наименование"), this, 80, "edName");
    const OkExitRow row = MakeOkExitRow(this);
    btnOk = row.btnOk;
    btnExit = row.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row.row);
    resize(460, sizeHint().height());

    // textEdited fires only on typing, not on setText, so this rewrite does not trigger itself;
    // the text is replaced only when OfficeIdText changes it.
    connect(edId, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString text = OfficeIdText(typed);
        if (text != typed)
            edId->setText(text);
    });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // On false the dialog stays open with the text as typed.
        if (TRemoteOfficeRules(read_, write_).Save(isNew_, edId->text(), edName->text()))
            accept();
    });
    InstallEnterAsTab(this);
    if (!isNew_) {
        edId->setText(id);
        // An office that ReadName does not find shows an empty name.
        edName->setText(TRemoteOfficeRules(read_, write_).ReadName(id).value_or(QString()));
        // An existing office's id cannot be changed.
        edId->setEnabled(false);
    }
}

}  // namespace admin
