/*
 * TfrmPreventBase is the preventive-control list shared by two window kinds, Days and the other.
 * It loads the contracts of a prevent::TSelection into a grid through prevent::LoadContracts on
 * its own read-committed no-wait transaction, passing the current order clause. Header clicks
 * toggle sort marks, which become a new order clause, and then the grid is reloaded. Printing,
 * letters, labels and receipts all take the grid rows through Rows(); only the Days kind gets the
 * labels and receipts commands. The print options are rebuilt whenever the caption edit changes.
 * ShowPreventDays and ShowPrevent run the two derived windows modally.
 */
#include "rent/reports/frmprevent.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/reports/returnreceipts.h"

namespace {

const QString kDate = QStringLiteral("dd.MM.yyyy");

// count becomes the tenant column's footer text, so the columns are rebuilt after each load to
// show the new row count.
std::vector<grid::GridColumn> preventColumns(int count) {
    std::vector<grid::GridColumn> c;
    grid::GridColumn status{QStringLiteral("RISEND"), QStringLiteral("Статус"), {}, 50};
    // The status column shows no text. Its icon is the standard apply icon when RISEND is 0 and
    // the cancel icon otherwise, with the number itself as the icon text.
    status.text = [](const QVariant&) { return QString(); };
    status.icon = [](const QVariant& v) {
        return QApplication::style()->standardIcon(v.toInt() == 0 ? QStyle::SP_DialogApplyButton
                                                                  : QStyle::SP_DialogCancelButton);
    };
    status.iconText = [](const QVariant& v) { return QString::number(v.toInt()); };
    c.push_back(status);
    c.push_back({QStringLiteral("RN_DOG"), QStringLiteral("Договор N:|1"), {}, 100});
    c.push_back({QStringLiteral("RDATE_OK"), QStringLiteral("От дата|2"), kDate, 80});
    c.push_back({QStringLiteral("RDATE_DO"), QStringLiteral("До дата|3"), kDate, 80});
    grid::GridColumn rent{QStringLiteral("RRENT"), QStringLiteral("Мес.наем [лв.]|5"),
                          QStringLiteral("##0.00"), 100};
    rent.footerText = QStringLiteral("Брой:");
    c.push_back(rent);
    grid::GridColumn tenant{QStringLiteral("RCUSTNAME"), QStringLiteral("Наемател|6"), {}, 240};
    tenant.footerText = QString::number(count);
    c.push_back(tenant);
    c.push_back({QStringLiteral("RCUSTEGN"), QStringLiteral("Егн [Дан.N:]|7"), {}, 100});
    c.push_back({QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат|8"), {}, 100});
    c.push_back({QStringLiteral("ROBJ_N"), QStringLiteral("Обект N:|9"), {}, 80});
    return c;
}

}  // namespace

TfrmPreventBase::TfrmPreventBase(prevent::Window w, const prevent::TSelection& s, QWidget* parent)
    : QDialog(parent),
      window(w),
      selection(s),
      tr_(std::make_unique<fb::Transaction>(Datam->db, fb::Isolation::ReadCommittedNoWait)),
      orderLine_(prevent::DefaultOrderLine(w)) {
    // The object name depends on the window kind, so each kind carries its own name.
    setObjectName(w == prevent::Window::Days ? QStringLiteral("TfrmPreventdaysF")
                                             : QStringLiteral("TfrmPreventF"));
    setWindowTitle(QStringLiteral("Превантивен контрол"));
    resize(1000, 600);
    letterTemplate = QStringLiteral("Wmailprevent.rtf");

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actExit = bar->addAction(QStringLiteral("Изход"));
    actPrint = bar->addAction(QStringLiteral("Печат"));
    actLetters = new QAction(QStringLiteral("Писма до ..."), this);
    auto* lettersMenu = new QMenu(this);
    actLetterTemplate = lettersMenu->addAction(QStringLiteral("Нов шаблон за уведомителни писма"));
    // Only the Days kind creates the labels and receipts actions, and the connections further down
    // are made only when these actions exist.
    if (w == prevent::Window::Days) {
        actLabels = lettersMenu->addAction(QStringLiteral("Етикети/пликове "));
        actReceipts = lettersMenu->addAction(QStringLiteral("Обратни разписки"));
    }
    btnLetters = new QToolButton(bar);
    btnLetters->setDefaultAction(actLetters);
    btnLetters->setMenu(lettersMenu);
    // In MenuButtonPopup mode, the main part of the button triggers Letters and the arrow opens
    // the menu.
    btnLetters->setPopupMode(QToolButton::MenuButtonPopup);
    bar->addWidget(btnLetters);
    actSymbols = bar->addAction(QStringLiteral("Зам.символи"));

    edCaption = new QLineEdit(selection.caption, this);
    edCaption->setObjectName(QStringLiteral("edCaption"));
    edCaption->setCursorPosition(0);
    RefuseForeignCharacters(edCaption);

    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setColumns(preventColumns(0));
    // RID is the key field of the grid rows.
    grid->rows().setKeyField(QStringLiteral("RID"));
    grid->setDichromatic(HasDichromatic);
    grid->setMultiSelect(true);
    // The footer starts hidden; the checkable Σ button in the status bar shows and hides it.
    grid->setFooterVisible(false);
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    grid->horizontalHeader()->setSectionsClickable(true);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    btnFooter = new QToolButton(status);
    btnFooter->setText(QStringLiteral("Σ"));
    btnFooter->setToolTip(QStringLiteral("Данни за нает обект"));
    btnFooter->setCheckable(true);
    status->addWidget(btnFooter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    auto* band = new QHBoxLayout;
    band->addWidget(edCaption);
    SetPanelMargins(band);
    layout->addLayout(band);
    layout->addWidget(grid, 1);
    layout->addWidget(status);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actPrint, &QAction::triggered, this, &TfrmPreventBase::PrintReport);
    connect(actLetters, &QAction::triggered, this, &TfrmPreventBase::Letters);
    connect(actLetterTemplate, &QAction::triggered, this,
            [this] { letterTemplate = rentmail::ChooseLetterTemplate(this); });
    if (actLabels)
        connect(actLabels, &QAction::triggered, this, &TfrmPreventBase::Labels);
    if (actReceipts)
        connect(actReceipts, &QAction::triggered, this, &TfrmPreventBase::Receipts);
    connect(actSymbols, &QAction::triggered, this, [] { prevent::OpenSymbolsHelp(); });
    connect(btnFooter, &QToolButton::toggled, this, [this](bool on) { grid->setFooterVisible(on); });
    connect(edCaption, &QLineEdit::textChanged, this, &TfrmPreventBase::UpdatePrintOptions);
    // Holding Ctrl during a header click is passed on as adding, so the clicked column is combined
    // with the existing sort marks.
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortByTitle(column, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });

    // The window's transaction starts afresh for the caller's selection.
    tr_->commitIfActive();
    Reload();
    // The caption edit got its text before textChanged was connected, so the print options are set
    // here once.
    UpdatePrintOptions();
    grid->setFocus();
}

TfrmPreventBase::~TfrmPreventBase() {
    // Ends the window's transaction if it is still active; PrintReport leaves it open for this.
    tr_->commitIfActive();
}

// Reloads with the current order clause, then rebuilds the columns to refresh the count footer. If
// no row is current, the first row becomes current.
void TfrmPreventBase::Reload() {
    prevent::LoadContracts(*tr_, grid->rows(), selection, orderLine_);
    grid->setColumns(preventColumns(grid->rows().rowCount()));
    if (grid->rows().rowCount() > 0 && grid->currentRow() < 0)
        grid->setCurrentRow(0);
}

// Ignores column indexes outside the grid's columns. The header's sort indicator follows the last
// mark only, and it is hidden when no marks remain.
void TfrmPreventBase::SortByTitle(int column, bool adding) {
    if (column < 0 || column >= int(grid->rows().columns().size()))
        return;
    const QString field = grid->rows().column(column).field;
    dogreg::ToggleSortMark(marks_, field, adding);
    // No marked title: no order clause at all.
    orderLine_ = dogreg::OrderText(marks_);
    Reload();
    QHeaderView* header = grid->horizontalHeader();
    header->setSortIndicatorShown(!marks_.empty());
    if (!marks_.empty())
        header->setSortIndicator(grid->rows().columnOf(marks_.back().field),
                                 marks_.back().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// open is true whenever the selection is non-empty.
rentmail::TRows TfrmPreventBase::Rows() const {
    rentmail::TRows rows = rentmail::RowsOf(grid->rows());
    rows.open = !selection.empty();
    return rows;
}

void TfrmPreventBase::PrintReport() {
    tr_->ensureStarted();
    // The transaction is started here and stays open until the window is destroyed.
    prevent::PrintReport(*tr_, window, Rows(), selection.caption);
}

// The Days kind feeds the letters through PreventDaysFeed and the other kind through PreventFeed,
// both using the current template.
void TfrmPreventBase::Letters() {
    const rentmail::TRows rows = Rows();
    rentmail::MakeLetters(
        window == prevent::Window::Days ? rentmail::PreventDaysFeed(rows) : rentmail::PreventFeed(rows),
        letterTemplate);
}

void TfrmPreventBase::Labels() {
    rentmail::MakeLabels(rentmail::PreventDaysFeed(Rows()));
}

void TfrmPreventBase::Receipts() {
    rentmail::ShowRazpiskaPrevF(Rows());
}

// The second line joins "Филтър: ", the selection caption, a space, the edit's text, three spaces,
// "Дата: " and today's date in dd.MM.yyyy.
void TfrmPreventBase::UpdatePrintOptions() {
    grid::PrintOptions o;
    o.header = InstitutionHeader;
    o.title = QStringLiteral("Регистър-наемни отношения");
    o.secondLine = QStringLiteral("Филтър: ") + selection.caption + QLatin1Char(' ') + edCaption->text() +
                   QStringLiteral("   Дата: ") + sys::today().toString(kDate);
    o.fitToPageWidth = true;
    grid->setPrintOptions(o);
}

void TfrmPreventBase::PrintGrid() {
    // Prints with the options UpdatePrintOptions last set.
    grid->print();
}

// The int argument is unused; the Days window is built from the selection alone.
void ShowPreventDays(const prevent::TSelection& selection, int) {
    TfrmPreventdaysF f(selection);
    ui::execDialog(f);
}

void ShowPrevent(const prevent::TSelection& selection) {
    TfrmPreventF f(selection);
    ui::execDialog(f);
}
