/*
 * Two dialogs take a desk payment of licence fees. TfrmFindLicF searches Customers. On Избор it
 * checks that the person has LicReg rows and that the fee and interest accounts are set, then
 * calls openPayment. ShowLicPaymentForm builds TfrmInvLicF and runs it only when ShowPerson has
 * read the person, the document kind and reset the document. Rows come through askRow into rows_,
 * ShowRows redraws the grid and totals after each change, and PostClick passes person_, the screen
 * fields, rows_ and token_ to PostLicPayment.
 */
#include "licences/frminvlicf.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "cashdesk/postingaccounts.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "licences/frmrowinvlicf.h"
#include "licences/licfees.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

// ---------------------------------------------------------------- the person search

TfrmFindLicF::TfrmFindLicF(QWidget* parent) : QDialog(parent), openPayment(&ShowLicPaymentForm) {
    setWindowTitle(QStringLiteral("Търсене на лице от клиентски регистър"));
    // The EGN box takes only digits and spaces, at most 13 characters; Bulstat has the length
    // limit only.
    edtEgn = LimitedEdit(this, 13, "edtEgn");
    edtEgn->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edtEgn));
    edtBulstat = LimitedEdit(this, 13, "edtBulstat");
    edtName = LimitedEdit(this, 60, "edtName");
    edtName->setMinimumWidth(360);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Егн или Данъчен N:"), edtEgn);
    form->addRow(QStringLiteral("Булстат"), edtBulstat);
    form->addRow(QStringLiteral("Лице [Фирма]"), edtName);

    Grid = new grid::GridView(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    grid::GridColumn egn, bulstat, name;
    egn.field = QStringLiteral("EGN");
    egn.title = QStringLiteral("Дан.N: или ЕГН");
    bulstat.field = QStringLiteral("BULSTAT");
    bulstat.title = QStringLiteral("Булстат");
    name.field = QStringLiteral("NAME");
    name.title = QStringLiteral("Лице");
    Grid->setColumns({egn, bulstat, name});
    Grid->setFixedColumns(2);
    // CUST_ID is the key that ChooseClick reads back, although it is not one of the shown columns.
    Grid->rows().setKeyField(QStringLiteral("CUST_ID"));
    Grid->setMinimumSize(600, 240);

    btnSearch = new QPushButton(QStringLiteral("Търси"), this);
    btnAgain = new QPushButton(QStringLiteral("Отново"), this);
    btnChoose = new QPushButton(QStringLiteral("Избор"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // As the default button, Търси runs when Enter is pressed in the criteria fields.
    btnSearch->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSearch);
    buttons->addWidget(btnAgain);
    buttons->addStretch();
    buttons->addWidget(btnChoose);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);

    connect(btnSearch, &QPushButton::clicked, this, &TfrmFindLicF::SearchClick);
    connect(btnAgain, &QPushButton::clicked, this, &TfrmFindLicF::AgainClick);
    connect(btnChoose, &QPushButton::clicked, this, &TfrmFindLicF::ChooseClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(Grid, &grid::GridView::rowActivated, this, [this] { ChooseClick(); });
    // The dialog starts with empty criteria, an empty grid and the focus in the EGN box.
    AgainClick();
}

void TfrmFindLicF::AgainClick() {
    edtEgn->clear();
    edtBulstat->clear();
    edtName->clear();
    Grid->rows().clear();
    edtEgn->setFocus();
}

void TfrmFindLicF::SearchClick() {
    const QString name = edtName->text().trimmed().toUpper();
    const QString egn = edtEgn->text().trimmed();
    const QString bulstat = edtBulstat->text().trimmed();
    // With no criterion, a warning is shown instead of listing the whole register.
    if (name.isEmpty() && egn.isEmpty() && bulstat.isEmpty()) {
        ShowWarning(lictexts::kNoCriterion);
        return;
    }
    // Only the pieces are composed; every value is bound.
    QString sql = QStringLiteral("select CUST_ID, EGN, BULSTAT, NAME from Customers where CUST_ID > 0");
    // CUST_ID > 0 lets each piece be a plain " and" clause, so all given criteria must hold
    // together. The name matches anywhere in the upper-cased NAME: "ivan" binds "%IVAN%". EGN and
    // BULSTAT must match exactly.
    if (!name.isEmpty())
        sql += QStringLiteral(" and upper(NAME) like :name");
    if (!egn.isEmpty())
        sql += QStringLiteral(" and EGN = :egn");
    if (!bulstat.isEmpty())
        sql += QStringLiteral(" and BULSTAT = :bulstat");
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, sql + QStringLiteral(" order by NAME"));
    if (!name.isEmpty())
        q.bind(QStringLiteral("name"), QStringLiteral("%") + name + QStringLiteral("%"));
    if (!egn.isEmpty())
        q.bind(QStringLiteral("egn"), egn);
    if (!bulstat.isEmpty())
        q.bind(QStringLiteral("bulstat"), bulstat);
    q.exec();
    Grid->rows().load(q);
    q.close();
    // The transaction ends once the rows have been copied into the grid.
    tr.commit();
    Grid->setFocus();
}

void TfrmFindLicF::ChooseClick() {
    const int row = Grid->currentRow();
    // Nothing happens without a current row, or when the key is 0 or below.
    if (row < 0)
        return;
    const int custId = Grid->rows().value(row, QStringLiteral("CUST_ID")).toInt();
    if (custId <= 0)
        return;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        // Only the existence of one fee row matters, hence first 1. A person with none gets an
        // information message and no payment window.
        fb::Query q(tr, QStringLiteral("select first 1 ID from LicReg where Cust_id = :Cust_id"));
        q.bind(QStringLiteral("Cust_id"), custId).exec();
        const bool any = q.next();
        q.close();
        tr.commit();
        if (!any) {
            ShowInfo(lictexts::kNoFees);
            return;
        }
    }
    Datam->LoadLicSettings();
    // The one set is tested also when the installation keeps a set per kind.
    if (LicSettings.AccByLic == 0) {
        ShowWarning(lictexts::kNoFeeAccount);
        return;
    }
    if (LicSettings.AccByLix == 0) {
        ShowWarning(lictexts::kNoLixAccount);
        return;
    }
    // An empty openPayment ends the choice with nothing opened.
    if (openPayment)
        openPayment(custId);
}

void ShowLicPayment() {
    TfrmFindLicF f;
    ui::execDialog(f);
}

// ---------------------------------------------------------------- the payment document

TfrmInvLicF::TfrmInvLicF(int custId, QWidget* parent)
    : QDialog(parent),
      askRow([](int c, int& id, int& vat, lic::LicPart& part, const lic::TLicRows* rows) {
          // By default rows come from PickLicFeeRow; because askRow is a function member, another
          // picker can stand in for it.
          return PickLicFeeRow(c, id, vat, part, rows);
      }),
      custId_(custId) {
    setWindowTitle(QStringLiteral("Плащане на годишни такси по лицензии"));
    resize(980, 700);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(6, 6, 6, 6);
    top->setSpacing(3);

    // The title, recipient, rows grid, footer and action row are shared desk pieces. Their widgets
    // are copied into the named members that the slots use.
    title_ = desk::MakeInvoiceTitle(this, QStringLiteral("Стоката/услугата получена на"));
    EdtInvNum = title_.edNumber;
    edtInvDAte = title_.edDate;
    edtPolDAte = title_.edReceived;
    top->addLayout(title_.row);

    auto* parties = new QHBoxLayout;
    person = new desk::TRecipientPanel(
        {.search = false, .identifiers = true, .wrapAddress = true, .molName = "edtMol"}, this);
    edtMol = person->edMol;
    parties->addWidget(person, 1);
    supplier = new desk::TSupplierBox(this);
    parties->addWidget(supplier, 1);
    top->addLayout(parties);

    auto* strip = new QHBoxLayout;
    lbKindName = new QLabel(this);
    lbKindName->setStyleSheet(QStringLiteral("background: yellow; font-weight: bold;"));
    btnAddRow = new QPushButton(QStringLiteral("Плащане на: [ред към фактурата]"), this);
    btnAddRow->setAutoDefault(false);
    strip->addWidget(lbKindName, 1);
    strip->addWidget(btnAddRow);
    top->addLayout(strip);

    rowsGrid_ = std::make_unique<desk::TRowsGrid>(
        this, desk::RowsGridOptions{.addText = QStringLiteral("Плащане на: [ред към фактурата]"),
                                    .amountTwoDecimals = false,
                                    .priceAsSum = true});
    // rowsGrid_ owns the wrapper; grid points at its view, which sits in this dialog's layout.
    grid = rowsGrid_->grid;
    top->addWidget(grid, 1);

    footer_ = desk::MakePaymentFooter(this, true);
    edtPol = footer_.receiver.edReceiver;
    edtLK = footer_.receiver.edIdCard;
    edtUdoNum = footer_.receiver.edCertificate;
    edtNotes = footer_.notes.edNotes;
    edtApplyOsn = footer_.notes.edApplyOsn;
    bank = footer_.bank;
    payment = footer_.payment;
    top->addLayout(footer_.row);

    btnPayments = new QPushButton(QStringLiteral("Плащания"), this);
    btnPayments->setAutoDefault(false);
    const desk::TActionRow actions = desk::MakeActionRow(this, {});
    btnPost = actions.btnPost;
    btnCancel = actions.btnCancel;
    btnExit = actions.btnExit;
    // Places Плащания just before the last item of the action row.
    actions.row->insertWidget(actions.row->count() - 1, btnPayments);
    top->addLayout(actions.row);

    connect(btnAddRow, &QPushButton::clicked, this, &TfrmInvLicF::AddRowClick);
    connect(rowsGrid_->actAddRow, &QAction::triggered, this, &TfrmInvLicF::AddRowClick);
    connect(rowsGrid_->actRemoveRow, &QAction::triggered, this, &TfrmInvLicF::RemoveRowClick);
    connect(btnPost, &QPushButton::clicked, this, &TfrmInvLicF::PostClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmInvLicF::CancelClick);
    connect(btnPayments, &QPushButton::clicked, this, &TfrmInvLicF::PaymentsClick);
    // Enter then moves between fields instead of pressing a default button.
    InstallEnterAsTab(this);
    // The grid and totals start from the empty rows_.
    ShowRows();
}

bool TfrmInvLicF::ShowPerson() {
    if (LicSettings.multiple_lic_acc == 0)
        Datam->LoadLicSettings();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    {
        fb::Query q(tr, QStringLiteral("select first 1 ID from LicReg where cust_id = :Cust_id"));
        q.bind(QStringLiteral("Cust_id"), custId_).exec();
        // The transaction is committed before the message appears, and false tells
        // ShowLicPaymentForm not to run the dialog.
        if (!q.next()) {
            q.close();
            tr.commit();
            // The window closes with the message; the program goes on.
            ShowError(lictexts::kNoPersonFees);
            return false;
        }
    }
    int rowsRead = 0;
    bool found = false;
    // When no person is read, an empty TDeskPerson is shown instead.
    desk::TDeskPerson p = desk::ReadDeskPerson(tr, QStringLiteral("Select * from Cust_By_Id(:pCust_id)"),
                                               QStringLiteral("pCust_id"), custId_, &rowsRead, &found)
                              .value_or(desk::TDeskPerson{});
    {
        fb::Query q(tr, QStringLiteral("Select * from Viddoc where id=:pId"));
        q.bind(QStringLiteral("pId"), lic::kLicInvoiceViddoc).exec();
        // If the document kind is not found, viddocName_ and danCode_ keep their earlier values.
        if (q.next()) {
            viddocName_ = q.value(QStringLiteral("NAME")).toString().trimmed();
            danCode_ = q.value(QStringLiteral("DANCODE")).toString().trimmed();
        }
    }
    tr.commit();
    // Trimmed before anything is shown or stored in person_.
    for (QString* t : {&p.name, &p.vidIni, &p.nasme, &p.addr, &p.egn, &p.bulstat, &p.vatn, &p.mol})
        *t = t->trimmed();
    // Cleared first so that no field of an earlier person remains.
    person_ = lic::TLicPaymentInput{};
    person_.custId = custId_;
    person_.name = p.name;
    person_.vidNameIni = p.vidIni;
    person_.nasmeName = p.nasme;
    person_.addr = p.addr;
    person_.egn = p.egn;
    person_.bulstat = p.bulstat;
    person_.vatn = p.vatn;
    person->Show(p);
    lbKindName->setText(viddocName_);
    // Reset clears edtMol, so the MOL text must be set after it. When there is no MOL, the name is
    // used.
    Reset();
    const QString mol = p.mol.isEmpty() ? p.name : p.mol;
    edtMol->setText(mol);
    edtPol->setText(mol);
    return true;
}

void TfrmInvLicF::Reset() {
    footer_.Clear();
    edtMol->clear();
    supplier->Fill();
    // month_ comes from the local clock, while the document dates below come from the server date.
    month_ = sys::today().month();
    rows_.Clear();
    // A fresh token gives the next document its own identity.
    token_.reset();
    ShowRows();
    EdtInvNum->clear();
    const QString today = Datam->ServerDate().toString(QStringLiteral("dd.MM.yyyy"));
    edtInvDAte->setText(today);
    edtPolDAte->setText(today);
}

void TfrmInvLicF::ShowRows() {
    rowsGrid_->Show(rows_.rows());
    // Totals are computed with the RDDSRATE of InstitutionConfig.
    footer_.totals.Show(rows_.Totals(InstitutionConfig.RDDSRATE));
}

void TfrmInvLicF::AddRowClick() {
    int feeId = 0, vatFlag = 0;
    lic::LicPart part = lic::LicPart::Fee;
    // askRow returns true on cancel. Otherwise the chosen row is in Ttemp and is added with its
    // fee id and part; vatFlag is not passed on.
    if (!askRow || askRow(custId_, feeId, vatFlag, part, &rows_))
        return;
    rows_.AddFromTemp(Ttemp, feeId, part);
    ShowRows();
}

void TfrmInvLicF::RemoveRowClick() {
    const int row = rowsGrid_->currentRow(rows_.rows().size());
    // A negative row is ignored.
    if (row < 0)
        return;
    rows_.Remove(size_t(row));
    ShowRows();
}

void TfrmInvLicF::CancelClick() {
    // The user is asked first, given the row count and the token value; a no leaves the document
    // as it is.
    if (!desk::ConfirmCancelRows(rows_.counter(), token_.value()))
        return;
    Reset();
    // Reset cleared the MOL field, so it is filled again from person_.
    edtMol->setText(person_.mol);
}

void TfrmInvLicF::PostClick() {
    lic::TLicPaymentInput in = person_;
    desk::ReadPaymentFields(in, title_, edtMol, footer_);
    in.viddocId = lic::kLicInvoiceViddoc;
    in.danCode = danCode_;
    in.viddocName = viddocName_;
    in.month = month_;
    in.token = token_.take();
    const std::optional<lic::TLicPosted> posted = lic::PostLicPayment(in, rows_);
    // With no value back, the rows and the document stay on the screen.
    if (!posted)
        return;
    // After a post the rows are emptied and a fresh token is used, so the next post is a new
    // document. The posted number stays visible.
    token_.reset();
    EdtInvNum->setText(posted->number);
    rows_.Clear();
    ShowRows();
}

void TfrmInvLicF::PaymentsClick() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    // The report is built for the person at the current time. An empty result gives a warning
    // instead of the viewer.
    QStringList lines = lic::LicPaymentsOfPerson(tr, custId_, sys::now());
    tr.commit();
    if (lines.isEmpty()) {
        ShowWarning(lic::feetexts::kNoPersonPayments);
        return;
    }
    ShowTextViewer2(lines, QStringLiteral("Справка"), true, true);
}

void TfrmInvLicF::done(int result) {
    // QDialog sends accept and reject through done, so each of these ways out asks through
    // ConfirmCloseWithRows first. A no keeps the window open.
    if (!desk::ConfirmCloseWithRows(rows_.counter(), token_.value()))
        return;
    // rows_ is emptied before the dialog closes.
    rows_.Clear();
    QDialog::done(result);
}

void ShowLicPaymentForm(int custId) {
    TfrmInvLicF f(custId);
    bool shown = false;
    try {
        shown = f.ShowPerson();
    } catch (const fb::Error& e) {
        // A person whose data cannot be read closes this window, not the program.
        ShowError(lictexts::kNoPersonFees + QStringLiteral("\n") + e.message());
    }
    // The dialog runs only when ShowPerson returned true. A false return or a caught fb::Error has
    // already shown its message.
    if (shown)
        ui::execDialog(f);
}
