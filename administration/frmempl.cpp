/*
 * Dialogs for user administration: the users register, the user editor, the menu-access checklist
 * and the positions register, plus routines that open each of them modally over the active window.
 * The users list reads ShowEmpl on its own read-committed transaction. The editor loads and saves
 * through EmployeeRules, while positions change through PositionRules on Datam->trWrite. Each
 * register reloads its grid after any change. A rule refusal arrives as a RuleError and is shown
 * in a warning box instead of propagating. The editor keeps the menu-access text in access_, lets
 * TfrmMenuAccessF edit it, and saves it with the rest of the record.
 */
#include "administration/frmempl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "administration/admindatam.h"
#include "administration/inputquery.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace admin {

namespace {

using C = RegisterCommand;

// Only the value 1 counts as set. Null, 0 or any other value gets the cancel picture.
QIcon flagIcon(const QVariant& v) {
    return QApplication::style()->standardIcon(!v.isNull() && v.toInt() == 1 ? QStyle::SP_DialogApplyButton
                                                                             : QStyle::SP_DialogCancelButton);
}

// Follows the same rule as flagIcon, so the text always matches the picture.
QString flagText(const QVariant& v) {
    return !v.isNull() && v.toInt() == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕ");
}

// One picture for each of the values 0 to 4 of the employee's pass code.
QIcon passCodeIcon(const QVariant& v) {
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_FileDialogContentsView, QStyle::SP_DriveHDIcon,
                                                   QStyle::SP_DirIcon, QStyle::SP_FileIcon,
                                                   QStyle::SP_ComputerIcon};
    // Null is mapped to -1 because toInt on a null variant would give 0 and wrongly pick the first
    // picture.
    const int i = v.isNull() ? -1 : v.toInt();
    // A value outside 0 to 4 gets no picture. For example, 5 or null gives an empty QIcon.
    return i >= 0 && i < 5 ? QApplication::style()->standardIcon(icons[i]) : QIcon();
}

QComboBox* yesNoBox(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Index 0 is НЕ and index 1 is ДА, so the current index equals the stored 0/1 flag.
    box->addItems({QStringLiteral("НЕ"), QStringLiteral("ДА")});
    return box;
}

// The rule's refusal in a warning box; true when the step went through.
template <class Step>
bool refusedAsWarning(Step step) {
    // Only RuleError is caught. Any other exception still reaches the caller.
    try {
        step();
        return true;
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- routines

void ShowUsers() {
    TfrmEmplF f(QApplication::activeWindow());
    ui::execDialog(f);
}

bool ShowUserEditor(int id) {
    TfrmAddEmplF f(id, QApplication::activeWindow());
    // True only when the editor was accepted, which happens only after a successful save.
    return ui::execDialog(f) == QDialog::Accepted;
}

bool EditMenuAccess(QString& access, const QString& caption) {
    TfrmMenuAccessF f(access, caption, QApplication::activeWindow());
    // On cancel, access is left exactly as it was passed in.
    if (ui::execDialog(f) != QDialog::Accepted)
        return false;
    access = f.access();
    return true;
}

void ShowPositions() {
    TfrmAccessLvF f(QApplication::activeWindow());
    ui::execDialog(f);
}

// ---------------------------------------------------------------- users list

TfrmEmplF::TfrmEmplF(QWidget* parent)
    : QDialog(parent), trOwn_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setObjectName(QStringLiteral("frmEmplF"));
    setWindowTitle(QStringLiteral("Потребители на системата"));
    resize(860, 420);
    // Every command except Exit gets its own hint. Exit keeps the toolbar's defaults.
    const RegisterToolBar tools =
        MakeRegisterToolBar(this, {{C::New, QString(), QStringLiteral("Нов потребител")},
                                   {C::Edit, QString(), QStringLiteral("Редакция на потребител")},
                                   {C::Delete, QString(), QStringLiteral("Премахни потребител")},
                                   {C::Print, QString(), QStringLiteral("Печат на потребители на продукта")},
                                   C::Exit});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actPrint = tools.actPrint;
    actExit = tools.actExit;

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // The pass-code column is 28 wide and shows only a picture. Its cell text is emptied, and the
    // raw value is kept as the icon text.
    grid::GridColumn pass{QStringLiteral("RPASSCODE"), QStringLiteral(" "), {}, 28};
    pass.icon = passCodeIcon;
    pass.text = [](const QVariant&) { return QString(); };
    pass.iconText = [](const QVariant& v) { return v.toString(); };
    std::vector<grid::GridColumn> columns{
        pass,
        {QStringLiteral("RNAME"), QStringLiteral("Потребител"), {}, 250},
        {QStringLiteral("RACCESSLVNAME"), QStringLiteral("Длъжност"), {}, 180}};
    // The four permission columns share one setup: centred, with a flag picture, no cell text, and
    // ДА/НЕ as the icon text.
    for (const auto& [field, title] :
         {std::pair{"RCANDELETE", "Изтрива"}, std::pair{"RCANMODIFY", "Редактира"},
          std::pair{"RCANRESTORE", "Възстановява дог."}, std::pair{"RCANDODTDOC", "Вътр.док."}}) {
        grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), {}, 0};
        c.align = Qt::AlignCenter;
        c.icon = flagIcon;
        c.text = [](const QVariant&) { return QString(); };
        c.iconText = flagText;
        columns.push_back(c);
    }
    DBGridEh1->setColumns(columns);
    // RID is the key column; currentId reads the same field.
    SetupRegisterGrid(DBGridEh1, QStringLiteral("RID"));
    DBGridEh1->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);

    // The status bar's button shows and hides the footer with the number of users.
    auto* status = new QHBoxLayout;
    btnFooter = new QToolButton(this);
    btnFooter->setObjectName(QStringLiteral("btnFooter"));
    // The footer button uses the grid's own Sum action, so toggling the footer stays in step with
    // the grid.
    btnFooter->setDefaultAction(DBGridEh1->action(grid::Sum));
    status->addWidget(btnFooter);
    status->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(status);

    connect(actNew, &QAction::triggered, this, [this] {
        // New passes id 0. The list reloads whether or not anything was saved.
        ShowUserEditor(0);
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        const int id = currentId();
        // 0 means there is no current row (see currentId).
        if (id == 0)
            return;
        ShowUserEditor(id);
        Refresh();  // the grid finds the same row again by its key
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        const int id = currentId();
        if (id == 0)
            return;
        EmployeeRules rules(*Datam);
        // The rules are checked before the confirmation, so the user is never asked about a
        // removal that would be refused.
        if (!refusedAsWarning([&] { rules.CheckRemovable(id); }))
            return;
        const QString name =
            DBGridEh1->rows().value(DBGridEh1->currentRow(), QStringLiteral("RNAME")).toString();
        if (!ConfirmYesNo(QStringLiteral("Моля потвърдете премахването на ") + name.trimmed()))
            return;
        // Remove may still refuse with a warning. The grid reloads either way.
        refusedAsWarning([&] { rules.Remove(id); });
        Refresh();
    });
    connect(actPrint, &QAction::triggered, this, [this] {
        // With no rows, nothing is printed, only an info message is shown.
        if (DBGridEh1->rows().rowCount() == 0) {
            ShowInfo(QStringLiteral("Няма записи за печат"));
            return;
        }
        DBGridEh1->print({Datam->InstitutionHeader, QStringLiteral("Регистър потребители"),
                          QStringLiteral("Дата: ") + sys::today().toString(QStringLiteral("dd.MM.yyyy")),
                          true});
    });
    Refresh();
}

int TfrmEmplF::currentId() const {
    const int row = DBGridEh1->currentRow();
    // Row -1 (no current row) gives 0, so 0 doubles as "none" for the handlers.
    return row < 0 ? 0 : DBGridEh1->rows().value(row, QStringLiteral("RID")).toInt();
}

void TfrmEmplF::Refresh() {
    // Ending the previous read and starting a new one lets the query see rows saved since the last
    // refresh.
    trOwn_.commitIfActive();
    trOwn_.start();
    fb::Query q(trOwn_, QStringLiteral("Select * from ShowEmpl;"));
    q.exec();
    DBGridEh1->rows().load(q);
    // The footer counts the users under the positions' column.
    std::vector<grid::GridColumn> columns = DBGridEh1->rows().columns();
    // The footer shows the row count under the positions' column. For example, 12 users put "12"
    // there.
    for (grid::GridColumn& c : columns)
        if (c.field == QStringLiteral("RACCESSLVNAME"))
            c.footerText = QString::number(DBGridEh1->rows().rowCount());
    DBGridEh1->rows().setColumns(columns);
    DBGridEh1->setFocus();
}

void TfrmEmplF::done(int result) {
    // The read transaction is committed on every close, whether OK or cancel.
    trOwn_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- user editor

TfrmAddEmplF::TfrmAddEmplF(int id, QWidget* parent)
    : QDialog(parent),
      id_(id),
      trPositions_(Datam->db, fb::Isolation::ReadCommittedNoWait),
      trEmpl_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setObjectName(QStringLiteral("frmAddEmplF"));
    setWindowTitle(QStringLiteral("Дефиниране на потребител"));
    auto* form = new QFormLayout;
    edEgn = AddLimitedEdit(form, employee_text::EgnCaption, this, employee_limit::Egn, "edEgn");
    // Only digits are accepted. The length limit comes from AddLimitedEdit.
    edEgn->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edEgn));
    edName = AddLimitedEdit(form, employee_text::NameCaption, this, employee_limit::Name, "edName");
    cbPosition = new QComboBox(this);
    cbPosition->setObjectName(QStringLiteral("cbPosition"));
    btnPositions = new QToolButton(this);
    btnPositions->setObjectName(QStringLiteral("btnPositions"));
    btnPositions->setText(QStringLiteral("..."));
    btnPositions->setToolTip(QStringLiteral("Длъжности"));
    // Reached by the mouse: Enter passes from the position straight to the notes.
    btnPositions->setFocusPolicy(Qt::NoFocus);
    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(cbPosition, 1);
    positionRow->addWidget(btnPositions);
    form->addRow(QStringLiteral("Длъжност"), positionRow);
    edNotes = AddLimitedEdit(form, employee_text::NotesCaption, this, employee_limit::Notes, "edNotes");
    cbCanDelete = yesNoBox(this, "cbCanDelete");
    form->addRow(QStringLiteral("Лицето може да изтрива данни при необходимост"), cbCanDelete);
    cbCanModify = yesNoBox(this, "cbCanModify");
    form->addRow(QStringLiteral("Лицето може да редактира данни при необходимост"), cbCanModify);
    cbCanRestore = yesNoBox(this, "cbCanRestore");
    form->addRow(QStringLiteral("Може да възтановява прекратени договори при необходимост"), cbCanRestore);
    cbCanDoDtDoc = yesNoBox(this, "cbCanDoDtDoc");
    form->addRow(QStringLiteral("Може да издава вътрешни документи за дължими суми за лица от регистрите"),
                 cbCanDoDtDoc);
    edShortName =
        AddLimitedEdit(form, employee_text::ShortNameCaption, this, employee_limit::ShortName, "edShortName");
    // Typed in capitals: the desk's login takes the name in capitals too.
    connect(edShortName, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int pos = edShortName->cursorPosition();
        edShortName->setText(text.toUpper());
        edShortName->setCursorPosition(pos);
    });
    edPassword =
        AddLimitedEdit(form, employee_text::PasswordCaption, this, employee_limit::Password, "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    edName->setMinimumWidth(300);

    btnMenuAccess = new QPushButton(QStringLiteral("Права върху ресурси"), this);
    btnMenuAccess->setObjectName(QStringLiteral("btnMenuAccess"));
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    buttons.row->insertWidget(0, btnMenuAccess);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    fillPositions();
    // A new user starts with no position. An existing one gets its position from the loaded record
    // below.
    cbPosition->setCurrentIndex(-1);
    if (id_ > 0) {
        // The transaction is committed right after loading, so it is not held open while the
        // dialog is in use.
        const std::optional<EmployeeRecord> r = EmployeeRules::Load(trEmpl_, id_);
        trEmpl_.commitIfActive();
        if (r) {
            edEgn->setText(r->egn);
            edName->setText(r->name);
            // No position when the stored one is gone: the employee is saved only once one is chosen.
            if (!r->accessLv || !SelectComboCode(cbPosition, *r->accessLv))
                cbPosition->setCurrentIndex(-1);
            edNotes->setText(r->notes);
            // Any stored flag other than 1 shows as НЕ.
            cbCanDelete->setCurrentIndex(r->canDelete == 1 ? 1 : 0);
            cbCanModify->setCurrentIndex(r->canModify == 1 ? 1 : 0);
            cbCanRestore->setCurrentIndex(r->canRestore == 1 ? 1 : 0);
            cbCanDoDtDoc->setCurrentIndex(r->canDoDtDoc == 1 ? 1 : 0);
            edShortName->setText(r->shortName);
            edPassword->setText(r->password);
            // access_ is not shown in the form. It is edited only through btnMenuAccess and
            // written by record().
            access_ = r->menuAccess;
        }
    }

    connect(btnPositions, &QToolButton::clicked, this, [this] {
        ShowPositions();
        fillPositions();
    });
    // EditMenuAccess changes access_ only when its dialog is accepted. The user's current name
    // serves as the caption.
    connect(btnMenuAccess, &QPushButton::clicked, this, [this] { EditMenuAccess(access_, edName->text()); });
    // OK does not close the dialog directly: save accepts only when the rules allow the record.
    connect(btnOk, &QPushButton::clicked, this, [this] { save(); });
    edEgn->setFocus();
}

void TfrmAddEmplF::fillPositions() {
    // The chosen code is kept across the refill. For example, after positions are edited, the same
    // position stays selected if it still exists; otherwise nothing is selected.
    const QVariant kept = ComboCode(cbPosition);
    trPositions_.commitIfActive();
    FillComboFromQuery(cbPosition, trPositions_, QStringLiteral("Select * from AccessLv\nOrder by name;"), {},
                       QStringLiteral("CODE"), QStringLiteral("NAME"));
    if (kept.isNull() || !SelectComboCode(cbPosition, kept))
        cbPosition->setCurrentIndex(-1);
}

EmployeeRecord TfrmAddEmplF::record() const {
    EmployeeRecord r;
    r.id = id_;
    r.egn = edEgn->text();
    r.name = edName->text();
    const QVariant code = ComboCode(cbPosition);
    // With no position chosen, accessLv stays empty rather than 0.
    if (!code.isNull())
        r.accessLv = code.toInt();
    r.notes = edNotes->text();
    // Index 1 (ДА) is stored as 1, anything else as 0.
    r.canDelete = cbCanDelete->currentIndex() == 1 ? 1 : 0;
    r.canModify = cbCanModify->currentIndex() == 1 ? 1 : 0;
    r.canRestore = cbCanRestore->currentIndex() == 1 ? 1 : 0;
    r.canDoDtDoc = cbCanDoDtDoc->currentIndex() == 1 ? 1 : 0;
    r.shortName = edShortName->text();
    r.password = edPassword->text();
    r.menuAccess = access_;
    return r;
}

void TfrmAddEmplF::save() {
    EmployeeRules rules(*Datam);
    // id_ takes the id returned by Save. On a refusal the dialog stays open with the entered data.
    if (refusedAsWarning([&] { id_ = rules.Save(record()); }))
        accept();
}

void TfrmAddEmplF::done(int result) {
    // Both transactions are committed on every close.
    trPositions_.commitIfActive();
    trEmpl_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- menu access

TfrmMenuAccessF::TfrmMenuAccessF(const QString& access, const QString& caption, QWidget* parent)
    : QDialog(parent), access_(access) {
    setObjectName(QStringLiteral("frmMenuAccessF"));
    setWindowTitle(QStringLiteral("Достъп до функции на продукта за потребителя"));
    resize(560, 520);
    auto* hint = new QLabel(
        QStringLiteral("Маркирайте чек боксовете за тези функции за които желаете лицето да има достъп"),
        this);
    hint->setWordWrap(true);
    lbCaption = new QLabel(caption, this);
    lbCaption->setObjectName(QStringLiteral("lbCaption"));
    lbCaption->setFrameShape(QFrame::Panel);
    lbCaption->setFrameShadow(QFrame::Raised);
    lbCaption->setAlignment(Qt::AlignCenter);
    lbCaption->setMinimumHeight(28);
    lvMenus = new QTreeWidget(this);
    lvMenus->setObjectName(QStringLiteral("lvMenus"));
    lvMenus->setRootIsDecorated(false);
    lvMenus->setHeaderLabels({QStringLiteral("Код "), QStringLiteral("Наименование")});
    lvMenus->header()->resizeSection(0, 80);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbCaption);
    layout->addWidget(hint);
    layout->addWidget(lvMenus, 1);
    layout->addLayout(buttons.row);

    // Each item's granted flag comes from the current access text.
    items_ = LoadMenuItems(Datam->Transaction, access_);
    for (const MenuItemAccess& item : items_) {
        auto* row = new QTreeWidgetItem(lvMenus, {item.code, item.name});
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Each row starts checked or unchecked from the item's granted flag.
        row->setCheckState(0, item.granted ? Qt::Checked : Qt::Unchecked);
    }
    if (lvMenus->topLevelItemCount() > 0)
        lvMenus->setCurrentItem(lvMenus->topLevelItem(0));
    connect(btnOk, &QPushButton::clicked, this, [this] { confirm(); });
    lvMenus->setFocus();
}

void TfrmMenuAccessF::confirm() {
    // Rows are matched to items_ by index, in the order they were added. The loop stops at
    // whichever count is smaller.
    for (int i = 0; i < lvMenus->topLevelItemCount() && i < int(items_.size()); ++i)
        items_[size_t(i)].granted = lvMenus->topLevelItem(i)->checkState(0) == Qt::Checked;
    // The access text is rebuilt from the granted flags only. Unchecked items are left out.
    access_ = ComposeMenuAccess(items_);
    // The desk enables every item whose code occurs in the text: say which ones come along.
    const QString notice = OverGrantNotice(items_, access_);
    if (!notice.isEmpty())
        ShowInfo(notice);
    accept();
}

// ---------------------------------------------------------------- positions

TfrmAccessLvF::TfrmAccessLvF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAccessLvF"));
    setWindowTitle(QStringLiteral("Длъжности"));
    resize(420, 360);
    // The positions register uses the default hints for its commands.
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::New, C::Edit, C::Delete, C::Exit});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({{QStringLiteral("NAME"), QStringLiteral("Длъжност"), {}, 360}});
    // CODE is the key column; currentCode reads the same field.
    SetupRegisterGrid(DBGridEh1, QStringLiteral("CODE"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(DBGridEh1, 1);

    connect(actNew, &QAction::triggered, this, [this] {
        QString name;
        // A cancelled input adds nothing.
        if (!InputQuery(QStringLiteral("Длъжност"), QStringLiteral("Нова"), name))
            return;
        PositionRules rules(Datam->trWrite);
        // The list reloads only when Add returns a positive result.
        if (rules.Add(name) > 0)
            Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code == 0)
            return;
        // The current name is the starting text of the input box.
        QString name = DBGridEh1->rows().value(DBGridEh1->currentRow(), QStringLiteral("NAME")).toString();
        if (!InputQuery(QStringLiteral("Длъжност"), QStringLiteral("Редакция"), name))
            return;
        PositionRules rules(Datam->trWrite);
        // The list reloads only when Rename reports success.
        if (rules.Rename(code, name))
            Refresh();
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code == 0)
            return;
        PositionRules rules(Datam->trWrite);
        // The rules are checked before the confirmation, in the same order as removing a user.
        if (!refusedAsWarning([&] { rules.CheckRemovable(code); }))
            return;
        const QString name =
            DBGridEh1->rows().value(DBGridEh1->currentRow(), QStringLiteral("NAME")).toString();
        if (!ConfirmYesNo(QStringLiteral("Потвърдете изтриването на: ") + name.trimmed()))
            return;
        refusedAsWarning([&] { rules.Remove(code); });
        Refresh();
    });
    Refresh();
}

int TfrmAccessLvF::currentCode() const {
    const int row = DBGridEh1->currentRow();
    return row < 0 ? 0 : DBGridEh1->rows().value(row, QStringLiteral("CODE")).toInt();
}

void TfrmAccessLvF::Refresh() {
    // The shared Datam->Transaction is used, not a transaction of its own. Restarting it commits
    // whatever is open on it first.
    fb::Transaction& tr = Datam->Transaction;
    tr.commitIfActive();
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * From AccessLv"));
    q.exec();
    DBGridEh1->rows().load(q);
    DBGridEh1->setFocus();
}

}  // namespace admin
