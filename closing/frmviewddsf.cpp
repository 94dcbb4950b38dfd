/*
 * Shows the rows of a TSalesJournal, held by reference, in an editable grid. Each cell edit is
 * written straight back into the matching journal row, and the grid is rebuilt from the journal
 * after a removal or a VAT correction. Export computes the sums, asks about a VAT mismatch, fills
 * the declaration totals, and writes the three ledger files into the program folder. It can then
 * hand those files to TfrmToDiskF, which copies them into a folder the user picks. TfrmDDSOnrF
 * loads the registered person's data on open, limits what may be typed, and saves it through
 * SaveOnr. It stays open when the save is refused.
 */
#include "closing/frmviewddsf.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "closing/frmdnevnf.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

using namespace salesjournal;

namespace {

// Column order of every grid row; Reload builds its value lists in exactly this order. "id" is the
// key field and is left out of the editable fields by mid(1).
const QStringList kGridFields{QStringLiteral("id"),   QStringLiteral("docno"), QStringLiteral("ddate"),
                              QStringLiteral("knum"), QStringLiteral("kname"), QStringLiteral("sdelka"),
                              QStringLiteral("ss10"), QStringLiteral("ss11"),  QStringLiteral("ss21"),
                              QStringLiteral("ss19")};

}  // namespace

TfrmViewDDSF::TfrmViewDDSF(TSalesJournal& journal, const QString& title, QWidget* parent)
    : QDialog(parent), journal_(journal) {
    setWindowTitle(QStringLiteral("Дневник на продажбите"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    root->addWidget(bar);
    lbTitle = new QLabel(title, this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setAlignment(Qt::AlignCenter);
    lbTitle->setWordWrap(true);
    QFont f = lbTitle->font();
    f.setBold(true);
    lbTitle->setFont(f);
    root->addWidget(lbTitle);

    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    // Only the four ss amount columns get this money format.
    const QString money = QStringLiteral("##0.00");
    grid->setColumns(
        {{QStringLiteral("docno"), QStringLiteral("Док.N:|1")},
         {QStringLiteral("ddate"), QStringLiteral("Дата|2")},
         {QStringLiteral("knum"), QStringLiteral("N:контрагент|3")},
         {QStringLiteral("kname"),
          QStringLiteral("Контрагент|4"),
          {},
          0,
          {},
          {},
          false,
          QStringLiteral("Общ бр.документи")},
         {QStringLiteral("sdelka"), QStringLiteral("Относно|5")},
         {QStringLiteral("ss10"), QStringLiteral("Общ размер на ДО за облагане|6"), money, 0, {}, {}, true},
         {QStringLiteral("ss11"),
          QStringLiteral("ДО на облагаеми доставки със ставка 20%|7"),
          money,
          0,
          {},
          {},
          true},
         {QStringLiteral("ss21"), QStringLiteral("Начислен ДДС|8"), money, 0, {}, {}, true},
         {QStringLiteral("ss19"), QStringLiteral("ДО на освободените доставки|9"), money, 0, {}, {}, true}});
    // Every column except id is editable, and the key lets the row model tell rows apart.
    grid->rows().setKeyField(QStringLiteral("id"));
    grid->rows().setEditableFields(kGridFields.mid(1));
    grid->setDichromatic(HasDichromatic);
    grid->setMultiSelect(true);
    // Any key press starts editing, as well as a double click or the edit key.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // The printed page carries the institution header, the dialog title and today's date formatted
    // as dd.MM.yyyy.
    grid->setPrintOptions({InstitutionHeader, title,
                           QStringLiteral(" Дата:") + sys::today().toString(QStringLiteral("dd.MM.yyyy")),
                           true});
    // The footer starts hidden; "Сума" and F6 toggle it.
    grid->setFooterVisible(false);
    root->addWidget(grid, 1);
    // The edited row index is used as a journal index. This holds because Reload fills the grid in
    // journal order. Fields starting with "ss" are stored as doubles through r.at(name). Each
    // other editable field has its own text member. id is not editable, so it has no branch.
    connect(&grid->rows(), &grid::RowModel::valueEdited, this,
            [this](int row, const QString& field, const QVariant& value) {
                // Guards against a row index from the model that is outside the journal.
                if (row < 0 || row >= int(journal_.rows.size()))
                    return;
                TJournalRow& r = journal_.rows[size_t(row)];
                // Latin-1 bytes because r.at takes a C string such as "ss10".
                const QByteArray name = field.toLatin1();
                if (name.startsWith("ss"))
                    r.at(name.constData()) = value.toDouble();
                else if (field == QLatin1String("docno"))
                    r.docno = value.toString();
                else if (field == QLatin1String("ddate"))
                    r.ddate = value.toString();
                else if (field == QLatin1String("knum"))
                    r.knum = value.toString();
                else if (field == QLatin1String("kname"))
                    r.kname = value.toString();
                else if (field == QLatin1String("sdelka"))
                    r.sdelka = value.toString();
            });

    actPrint = bar->addAction(QStringLiteral("Печат"));
    actPrint->setShortcut(Qt::Key_F9);
    // Prints the grid with the print options set above, on F9 or from the toolbar.
    connect(actPrint, &QAction::triggered, this, [this] { grid->print(); });
    actSum = bar->addAction(QStringLiteral("Сума"));
    // Toggles the footer with the column totals; the F6 context action below triggers this same
    // action.
    connect(actSum, &QAction::triggered, this, [this] { grid->setFooterVisible(!grid->footerVisible()); });
    actExport = new QAction(QStringLiteral("Дискета"), this);
    connect(actExport, &QAction::triggered, this, [this] { Export(); });
    actChkDrive = new QAction(QStringLiteral("Анализ на дискета,форматиране..."), this);
    connect(actChkDrive, &QAction::triggered, this, [this] { RunChkDrive(); });
    // A split button: clicking it runs the export, and its arrow opens a menu holding the drive
    // check.
    auto* exportButton = new QToolButton(bar);
    exportButton->setDefaultAction(actExport);
    exportButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->addAction(actChkDrive);
    exportButton->setMenu(exportMenu);
    bar->addWidget(exportButton);

    actRemove = new QAction(QStringLiteral("Премахни реда"), this);
    connect(actRemove, &QAction::triggered, this, [this] { RemoveRow(); });
    actCorrectVat = new QAction(QStringLiteral("Автоматична корекция на начислен ДДС"), this);
    connect(actCorrectVat, &QAction::triggered, this, [this] { CorrectVat(); });
    actCorrectInvoices = new QAction(QStringLiteral("Автоматична корекция на фактури "), this);
    connect(actCorrectInvoices, &QAction::triggered, this, [this] { CorrectInvoices(); });
    auto* footer = new QAction(QStringLiteral("Сумарен ред"), this);
    footer->setShortcut(Qt::Key_F6);
    // Forwards to actSum, so the toolbar button and F6 share one toggle path.
    connect(footer, &QAction::triggered, actSum, &QAction::trigger);
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs);
    auto* sep1 = new QAction(this);
    sep1->setSeparator(true);
    auto* correction = new QMenu(QStringLiteral("Корекция на дневник на продажбите"), this);
    correction->addAction(actCorrectVat);
    correction->addAction(actCorrectInvoices);
    // The grid's context menu: the grid's copy, select-all and save-as commands, then a separator,
    // remove, the correction submenu, the footer toggle and print.
    grid->addActions({sep1, actRemove, correction->menuAction(), footer, actPrint});

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(kPanelMargin, 0, kPanelMargin, kPanelMargin);
    bottom->addStretch();
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(btnExit);
    root->addLayout(bottom);
    // Fills the grid from the journal before the dialog is shown.
    Reload();
    resize(1320, 660);
}

// Rebuilds the whole row set from the journal, which keeps grid position i equal to journal index
// i. That is the rule the edit handler and RemoveRow depend on. Each value list must follow
// kGridFields.
void TfrmViewDDSF::Reload() {
    std::vector<QVariantList> rows;
    rows.reserve(journal_.rows.size());
    for (const TJournalRow& r : journal_.rows)
        rows.push_back({r.id, r.docno, r.ddate, r.knum, r.kname, r.sdelka, r.at("ss10"), r.at("ss11"),
                        r.at("ss21"), r.at("ss19")});
    grid->rows().setRows(kGridFields, std::move(rows));
}

// Needs delete rights, a current row inside the journal and a confirmation. It erases that row
// from the journal itself, then reloads. The selection stays on the same index, or moves to the
// last row. For example, with 5 rows, removing row 4 leaves 4 rows and selects min(4, 3) = 3.
// Nothing is selected once the journal is empty.
void TfrmViewDDSF::RemoveRow() {
    if (!EmplRights.CanDelete) {
        ShowWarning(kNoDeleteRights);
        return;
    }
    const int row = grid->currentRow();
    if (row < 0 || row >= int(journal_.rows.size()))
        return;
    if (!ConfirmDlg(QStringLiteral("Потвърдете премахването на документа от дневника на продажбите")))
        return;
    journal_.rows.erase(journal_.rows.begin() + row);
    Reload();
    if (!journal_.rows.empty())
        grid->setCurrentRow(std::min(row, int(journal_.rows.size()) - 1));
}

// Needs modify rights. AutoCorrectVat changes the journal rows in place using the institution's
// configured rate, so the grid is reloaded to show the new values. Unlike the invoice correction,
// no confirmation is asked.
void TfrmViewDDSF::CorrectVat() {
    if (!EmplRights.CanModify) {
        ShowWarning(kNoModifyRights);
        return;
    }
    AutoCorrectVat(journal_.rows, InstitutionConfig.RDDSRATE);
    Reload();
    ShowInfo(QStringLiteral("Автоматичните корекции приключиха"));
}

// Needs modify rights and a confirmation. The correction runs on the database through the write
// transaction, not on the journal rows, so the grid is not reloaded.
void TfrmViewDDSF::CorrectInvoices() {
    if (!EmplRights.CanModify) {
        ShowWarning(kNoModifyRights);
        return;
    }
    if (!ConfirmDlg(QStringLiteral("Потвърдете автоматичната корекция на фактури?")))
        return;
    CorrectInvoices2007(Datam->trWrite);
    ShowInfo(QStringLiteral("Корекцията е извършена"));
}

// Shows every short-id warning from the sums first. When the VAT check finds a mismatch and the
// user declines, the method returns false before the declaration is touched or any file is
// written. Otherwise the declaration totals are filled first, so the written files carry them.
bool TfrmViewDDSF::Export() {
    const TExportSums sums = ComputeExportSums(journal_.rows);
    for (const QString& w : sums.shortIdWarnings) ShowWarning(w);
    const double rate = InstitutionConfig.RDDSRATE;
    if (VatMismatch(sums, rate) && !ConfirmDlg(VatMismatchQuestion(sums, rate)))
        return false;
    FillDeclarationTotals(journal_.declaration, sums);
    return WriteVatLedgerFiles();
}

// A RuleError from WriteLedgerFiles is shown, and false is returned with no files reported. On
// success the sales ledger path is shown and a copy to another medium is offered. True is returned
// whether or not the copy is made.
bool TfrmViewDDSF::WriteVatLedgerFiles() {
    TLedgerFiles files;
    try {
        files = WriteLedgerFiles(sys::programFolder(), journal_.rows, journal_.declaration);
    } catch (const RuleError& e) {
        AppMessageBox(QStringLiteral("Грешка при създаване на текстов файл ") + e.message());
        return false;
    }
    ShowInfo(QStringLiteral("Данните са запазени във файл: ") + QDir::toNativeSeparators(files.salesLedger));
    if (ConfirmUnlessNo(QStringLiteral("Желаете ли да запазя Дневника на продажбите на друг носител:")))
        ShowCopyToDrive(files.salesLedger, files.declaration, files.purchaseLedger);
    return true;
}

void TfrmViewDDSF::RunChkDrive() {
    // Looks up "ChkDrive" in the program folder, ignoring the case of the name.
    const QString program = sys::findFileNoCase(sys::programFolder(), QStringLiteral("ChkDrive"));
    // An empty result or a file that is not executable gets a warning through UiService, and
    // nothing is run.
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        ui::MessageRequest r;
        r.owner = this;
        r.caption = QStringLiteral("Липсващ файл за процеса");
        r.text = QStringLiteral("Не намирам в текущата директория изпълним файл: ChkDrive.exe");
        r.icon = ui::Icon::Warning;
        ui::UiService::instance().message(r);
        return;
    }
    RunAndWaitPumping(program, 1);
}

// Does nothing when there is no SalesJournalForm. Otherwise the view is parented to that form and
// edits its journal, so changes last after the view closes.
void ShowSalesJournalView(const QString& title) {
    if (!SalesJournalForm)
        return;
    TfrmViewDDSF f(SalesJournalForm->journal, title, SalesJournalForm);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- copy to another medium

TfrmToDiskF::TfrmToDiskF(const TLedgerFiles& files, QWidget* parent) : QDialog(parent), files_(files) {
    // Shows where the copy goes and, while copying, the name of each file in turn.
    setWindowTitle(QStringLiteral("Копиране на друг носител"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(
        new QLabel(QStringLiteral("Желая да запазя файла за Дневника на продажбите на друг носител:"), this));
    auto* row = new QHBoxLayout;
    edFolder = new QLineEdit(this);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    edFolder->setMinimumWidth(320);
    // The folder field cannot be typed into; it changes only through ChooseFolder.
    SetReadOnlyLook(edFolder);
    btnFolder = new QPushButton(QStringLiteral("Избор на папка..."), this);
    btnFolder->setObjectName(QStringLiteral("btnFolder"));
    connect(btnFolder, &QPushButton::clicked, this, [this] { ChooseFolder(); });
    row->addWidget(edFolder, 1);
    row->addWidget(btnFolder);
    root->addLayout(row);
    lbFile = new QLabel(this);
    lbFile->setObjectName(QStringLiteral("lbFile"));
    // Wide enough for kSalesLedgerFile plus 8 pixels, so the names shown during the copy do not
    // resize the dialog.
    lbFile->setMinimumWidth(lbFile->fontMetrics().horizontalAdvance(kSalesLedgerFile) + 8);
    root->addWidget(lbFile);
    OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    // The dialog closes only when Copy succeeds; otherwise it stays open for another try.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (Copy())
            accept();
    });
    root->addLayout(ok.row);
    InstallEnterAsTab(this);
}

// The picker starts at the folder already shown. A cancelled pick returns an empty name and leaves
// the field unchanged.
void TfrmToDiskF::ChooseFolder() {
    ui::FileRequest r;
    r.owner = this;
    r.title = QStringLiteral("Копиране на друг носител");
    r.directory = edFolder->text();
    const QString folder = ui::UiService::instance().folderName(r);
    if (!folder.isEmpty())
        edFolder->setText(QDir::toNativeSeparators(folder));
}

// With no folder chosen, the picker is opened first. If the folder is still empty afterwards,
// false is returned and nothing is copied.
bool TfrmToDiskF::Copy() {
    if (edFolder->text().isEmpty())
        ChooseFolder();
    const QString folder = edFolder->text();
    if (folder.isEmpty())
        return false;
    try {
        // The callback shows each file name as it is copied. The repaint makes the label update
        // while the copy runs without returning to the event loop.
        CopyLedgerFiles(files_, folder, [this](const QString& name) {
            lbFile->setText(name);
            lbFile->repaint();
        });
    } catch (const RuleError& e) {
        ShowError(e.message());
        return false;
    }
    lbFile->clear();
    AppMessageBox(QStringLiteral("Данните са записани на: ") + folder);
    return true;
}

void ShowCopyToDrive(const QString& salesLedger, const QString& declaration, const QString& purchaseLedger) {
    // The brace list gives the paths in the order sales, purchase, declaration, unlike the
    // parameter order, so it relies on the member order of TLedgerFiles.
    TfrmToDiskF f({salesLedger, purchaseLedger, declaration});
    ui::execDialog(f);
}

// ---------------------------------------------------------------- the registered person

TfrmDDSOnrF::TfrmDDSOnrF(QWidget* parent) : QDialog(parent) {
    // Two form columns: the registered person on the left, and the submitter's identity document
    // data on the right.
    setWindowTitle(QStringLiteral("Данни за регистрираното лице"));
    auto* root = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    auto* left = new QFormLayout;
    auto* right = new QFormLayout;
    columns->addLayout(left);
    columns->addSpacing(12);
    columns->addLayout(right);
    root->addLayout(columns);
    // Each field goes through AddLimitedEdit with its number and name, then through
    // RefuseForeignCharacters.
    auto add = [this](QFormLayout* form, const char* label, int width, const char* name) {
        QLineEdit* e = AddLimitedEdit(form, QString::fromUtf8(label), this, width, name);
        RefuseForeignCharacters(e);
        return e;
    };
    edBulstat = add(left, "Булстат на регистрираното лице *", 15, "edBulstat");
    edVin = add(left, "ДДС номер на регистрираното лице *", 15, "edVin");
    edName = add(left, "Наименование на регистрираното лице *", 50, "edName");
    edKlon = add(left, "Клон *", 4, "edKlon");
    edAddress = add(left, "Адрес за кореспонденция *", 50, "edAddress");
    edBPost = add(left, "Длъжност за СД ЗДДС *", 35, "edBPost");
    edBName = add(left, "Представляващ за СД ЗДДС *", 39, "edBName");
    edFaceEgn = add(left, "Егн на подаващия данните *", 10, "edFaceEgn");
    edFace = add(left, "Име на подаващия данните(кратко име) *", 50, "edFace");
    auto* role = new QGroupBox(QStringLiteral("В качеството на"), this);
    auto* roleRow = new QHBoxLayout(role);
    rbRepresentative = new QRadioButton(QStringLiteral("Представляващ"), role);
    rbRepresentative->setObjectName(QStringLiteral("rbRepresentative"));
    rbProxy = new QRadioButton(QStringLiteral("Пълномощник"), role);
    rbProxy->setObjectName(QStringLiteral("rbProxy"));
    // Representative is the default until Fill applies the stored choice.
    rbRepresentative->setChecked(true);
    roleRow->addWidget(rbRepresentative);
    roleRow->addWidget(rbProxy);
    left->addRow(role);
    edPhone = add(left, "Телефон за връзка ", 15, "edPhone");
    right->addRow(new QLabel(QStringLiteral("Подаващ данните по документи за самоличност"), this));
    edFace1 = add(right, "Име *", 50, "edFace1");
    edFace2 = add(right, "Презиме *", 50, "edFace2");
    edFace3 = add(right, "Фамилия *", 50, "edFace3");
    edFacePk = add(right, "Пощенски код *", 4, "edFacePk");
    edFaceGrad = add(right, "Населено място *", 50, "edFaceGrad");
    edFaceAddr1 = add(right, "Адресни данни -1 *", 50, "edFaceAddr1");
    edFaceAddr2 = add(right, "Адресни данни -2", 50, "edFaceAddr2");
    edFaceAddr3 = add(right, "Адресни данни -3", 50, "edFaceAddr3");
    // Bulstat, branch, EGN and postal code accept only digits and spaces. The VAT number also
    // accepts uppercase Latin letters. Because of the star, an empty field passes the validator
    // too.
    const QRegularExpression digits(QStringLiteral("[0-9 ]*"));
    for (QLineEdit* e : {edBulstat, edKlon, edFaceEgn, edFacePk})
        e->setValidator(new QRegularExpressionValidator(digits, e));
    edVin->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Z ]*")), edVin));
    // These sample texts only set field widths and are never entered.
    WideEnoughFor(edBulstat, QStringLiteral("1234567890123"));
    WideEnoughFor(edVin, QStringLiteral("BG1234567890123"));
    WideEnoughFor(edFaceEgn, QStringLiteral("8001011234"));
    WideEnoughFor(edPhone, QStringLiteral("+35988812345678"));
    for (QLineEdit* e : {edName, edAddress, edBPost, edBName, edFace, edFace1, edFace2, edFace3, edFaceGrad,
                         edFaceAddr1, edFaceAddr2, edFaceAddr3})
        e->setMinimumWidth(260);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    root->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Loads the stored data only when Datam exists; otherwise the fields start empty.
    if (Datam)
        Fill(ReadOnr(Datam->trRead));
    InstallEnterAsTab(this);
}

// Mirrors Data field for field. A true representative flag checks rbRepresentative, and false
// checks rbProxy.
void TfrmDDSOnrF::Fill(const TOnrData& d) {
    edBulstat->setText(d.bulstat);
    edVin->setText(d.vin);
    edName->setText(d.name);
    edKlon->setText(d.klon);
    edAddress->setText(d.address);
    edBPost->setText(d.bPost);
    edBName->setText(d.bName);
    edFaceEgn->setText(d.faceEgn);
    edFace->setText(d.face);
    edPhone->setText(d.phone);
    edFace1->setText(d.face1);
    edFace2->setText(d.face2);
    edFace3->setText(d.face3);
    edFacePk->setText(d.facePk);
    edFaceGrad->setText(d.faceGrad);
    edFaceAddr1->setText(d.faceAddr1);
    edFaceAddr2->setText(d.faceAddr2);
    edFaceAddr3->setText(d.faceAddr3);
    (d.representative ? rbRepresentative : rbProxy)->setChecked(true);
}

// Reads the fields back in the same shape Fill takes. The role comes from rbRepresentative alone,
// since exactly one of the two radio buttons is checked.
TOnrData TfrmDDSOnrF::Data() const {
    TOnrData d;
    d.bulstat = edBulstat->text();
    d.vin = edVin->text();
    d.name = edName->text();
    d.klon = edKlon->text();
    d.address = edAddress->text();
    d.bPost = edBPost->text();
    d.bName = edBName->text();
    d.faceEgn = edFaceEgn->text();
    d.face = edFace->text();
    d.phone = edPhone->text();
    d.face1 = edFace1->text();
    d.face2 = edFace2->text();
    d.face3 = edFace3->text();
    d.facePk = edFacePk->text();
    d.faceGrad = edFaceGrad->text();
    d.faceAddr1 = edFaceAddr1->text();
    d.faceAddr2 = edFaceAddr2->text();
    d.faceAddr3 = edFaceAddr3->text();
    d.representative = rbRepresentative->isChecked();
    return d;
}

// A RuleError from SaveOnr is shown as a warning, and false keeps the dialog open so the data can
// be corrected.
bool TfrmDDSOnrF::Save() {
    try {
        SaveOnr(Datam->trWrite, Data());
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    }
    return true;
}

// Modal; the stored data is loaded when the dialog is built.
void ShowVatPersonData() {
    TfrmDDSOnrF f;
    ui::execDialog(f);
}
