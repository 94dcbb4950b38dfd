#include "rent/close/frmtaxmf.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/locatenext.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/frmrenttaxdlgf.h"
#include "rent/close/rentcloserun.h"
#include "rent/close/taxclose.h"
#include "rent/close/taxcloserealrun.h"
#include "rent/close/taxcloseview.h"
#include "rent/register/rentbase.h"
#include "rent/reports/rentletters.h"
#include "rent/reports/returnreceipts.h"

namespace {

QPixmap dot(const QColor& color, int size) {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color);
    p.setPen(Qt::NoPen);
    const int margin = (12 - size) / 2;
    p.drawEllipse(margin, margin, size, size);
    return pm;
}

// The account mark: a red dot for an obligation the real run will not post for its accounts.
QIcon accountMark(bool valid) {
    static const QIcon icons[2] = {QIcon(dot(QColor(220, 0, 0), 10)), QIcon(dot(QColor(0, 150, 0), 8))};
    return icons[valid ? 1 : 0];
}

QPixmap countingCircle(bool counting) {
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(counting ? QColor(220, 0, 0) : QColor(0, 170, 0));
    p.setPen(QColor(60, 60, 60));
    p.drawEllipse(1, 1, 12, 12);
    return pm;
}

std::vector<grid::GridColumn> taxColumns() {
    const QString m = QStringLiteral("##0.00");
    const QString d = QStringLiteral("dd.MM.yyyy");
    grid::GridColumn mark{QStringLiteral("ISACCVALID"), QString()};
    mark.width = 22;
    mark.icon = [](const QVariant& v) { return accountMark(v.toInt() == 1); };
    mark.iconText = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    };
    std::vector<grid::GridColumn> c{mark};
    c.push_back({QStringLiteral("N_DOG"), QStringLiteral("Док.N:")});
    c.push_back({QStringLiteral("DATE_OK"), QStringLiteral("От дата"), d});
    c.push_back({QStringLiteral("DATE_DO"), QStringLiteral("До дата"), d});
    grid::GridColumn mdate{QStringLiteral("MDATE"), QStringLiteral("Прикл. на"), d};
    mdate.footerText = QStringLiteral("Брой");
    c.push_back(mdate);
    for (const auto& [field, caption] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("DEPTSUMA"), QStringLiteral("Дължими за месеца")},
             {QStringLiteral("PAIDSUMA"), QStringLiteral("Платени за месеца")},
             {QStringLiteral("LSALDO"), QStringLiteral("Лихва до момента")},
             {QStringLiteral("ALLDUTY"), QStringLiteral("Общо дължими и дължими от минали периоди")}}) {
        grid::GridColumn col{field, caption, m};
        col.footerSum = true;
        c.push_back(col);
    }
    c.push_back({QStringLiteral("CUSTNAME"), QStringLiteral("Наемател")});
    c.push_back({QStringLiteral("CUSTEGN"), QStringLiteral("Дан.N: / Егн")});
    c.push_back({QStringLiteral("CUSTBULSTAT"), QStringLiteral("Булстат")});
    return c;
}

void toggleMark(std::vector<rentclose::SortMark>& marks, const QString& field, bool adding) {
    auto it = std::find_if(marks.begin(), marks.end(),
                           [&](const rentclose::SortMark& m) { return m.field == field; });
    if (adding) {
        if (it == marks.end())
            marks.push_back({field, false});
        else if (!it->descending)
            it->descending = true;
        else
            marks.erase(it);
    } else if (it != marks.end() && marks.size() == 1) {
        it->descending = !it->descending;
    } else {
        marks = {{field, false}};
    }
}

// The bar over the rows of a real run's posting.
class PostingProgress {
  public:
    ~PostingProgress() { close(); }
    void start(int rows) { progress_ = std::make_unique<TCloseProgress>(rows); }
    void step() {
        if (progress_)
            progress_->step();
    }
    void close() { progress_.reset(); }

  private:
    std::unique_ptr<TCloseProgress> progress_;
};

}  // namespace

// ---------------------------------------------------------------- filter dialog

TfrmMTaxFilterF::TfrmMTaxFilterF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmMTaxFilterF"));
    setWindowTitle(QStringLiteral("Филтър на данни "));
    auto* form = new QFormLayout;
    cbItem = new QComboBox(this);
    cbItem->setObjectName(QStringLiteral("cbItem"));
    cbItem->addItems(taxclose::FilterItems());
    form->addRow(new QLabel(QStringLiteral("Желая в таблицата да виждам данни за :"), this));
    form->addRow(cbItem);
    edFrom = new QDoubleSpinBox(this);
    edFrom->setObjectName(QStringLiteral("edFrom"));
    edFrom->setRange(0, 999999);
    edFrom->setDecimals(2);
    edTo = new QDoubleSpinBox(this);
    edTo->setObjectName(QStringLiteral("edTo"));
    edTo->setRange(0, 999999999);
    edTo->setDecimals(2);
    form->addRow(QStringLiteral("Повече от:"), edFrom);
    form->addRow(QStringLiteral("И по малко от"), edTo);
    const OkExitRow ok = MakeOkExitRow(this);
    connect(ok.btnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(ok.row);
    const auto enable = [this](int item) {
        edFrom->setEnabled(item == 1);
        edTo->setEnabled(item == 1);
    };
    connect(cbItem, qOverload<int>(&QComboBox::currentIndexChanged), this, enable);
    cbItem->setCurrentIndex(0);
    enable(0);
}

void AskTaxCloseFilter(rentclose::CloseFilter& filter) {
    TfrmMTaxFilterF dlg;
    if (ui::execDialog(dlg) != QDialog::Accepted) {
        filter = rentclose::CloseFilter{};
        return;
    }
    filter =
        taxclose::BuildTaxCloseFilter(dlg.cbItem->currentIndex(), dlg.edFrom->value(), dlg.edTo->value());
}

// ---------------------------------------------------------------- search dialog

TFrmFinMTaxF::TFrmFinMTaxF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmFinMTaxF"));
    setWindowTitle(QStringLiteral("Търси договор в регистъра"));
    auto* group = new QGroupBox(QStringLiteral("Избор на критерии за търсене"), this);
    auto* groupLayout = new QVBoxLayout(group);
    lbCriteria = new QListWidget(group);
    lbCriteria->setObjectName(QStringLiteral("lbCriteria"));
    lbCriteria->addItems(taxclose::SearchItems());
    lbCriteria->setCurrentRow(0);
    lbCriteria->setMaximumHeight(lbCriteria->sizeHintForRow(0) * 3 + 2 * lbCriteria->frameWidth() + 4);
    groupLayout->addWidget(lbCriteria);
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // Enter in the box is the search itself; the button is not pressed by it a second time.
    btnFind->setAutoDefault(false);
    btnExit->setAutoDefault(false);
    btnFind->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(edText);
    layout->addLayout(buttons);
    edText->setFocus();
    const auto find = [this] {
        if (edText->text().isEmpty())
            return;
        criterion = std::max(lbCriteria->currentRow(), 0);
        text = edText->text();
        accept();
    };
    connect(edText, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnFind->setEnabled(!t.isEmpty()); });
    connect(edText, &QLineEdit::returnPressed, this, find);
    connect(btnFind, &QPushButton::clicked, this, find);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void AskTaxCloseSearch(int& criterion, QString& text) {
    TFrmFinMTaxF f;
    if (ui::execDialog(f) == QDialog::Accepted) {
        criterion = f.criterion;
        text = f.text;
    } else {
        criterion = 0;
        text.clear();
    }
}

// ---------------------------------------------------------------- close window

TfrmTaxMF::TfrmTaxMF(const QString& kinds_, const QString& title_, const QDate& date, QWidget* parent)
    : QDialog(parent),
      kinds(kinds_),
      title(title_),
      closeDate(date),
      trGrid_(std::make_unique<fb::Transaction>(Datam->db)),
      orderLine_(taxclose::DefaultOrderLine()) {
    setObjectName(QStringLiteral("frmTaxMF"));
    setWindowTitle(QStringLiteral("Месечно приключване на други финансови отношения"));
    resize(1000, 600);
    letterTemplate = QStringLiteral("Wmail.rtf");
    Datam->Transaction.commitIfActive();

    auto* menuBar = new QMenuBar(this);
    QMenu* mClose = menuBar->addMenu(QStringLiteral("Месечно приключване"));
    actTestRun = mClose->addAction(QStringLiteral("Тестово приключване"));
    actRealRun = mClose->addAction(QStringLiteral("Реално приключване"));
    mClose->addSeparator();
    actExit = mClose->addAction(QStringLiteral("Изход"));
    QMenu* mReports = menuBar->addMenu(QStringLiteral("Справки"));
    actResult = mReports->addAction(QStringLiteral("Справка - резултат от месечно приключване"));
    actCloseReport = mReports->addAction(QStringLiteral("Счетоводна справка от месечно приключване"));
    QMenu* mLetters = mReports->addMenu(QStringLiteral("Уведомителни писма до наематели"));
    actLetterTemplate = mLetters->addAction(QStringLiteral("Избор на макет за изготвяне на писма"));
    actLetters = mLetters->addAction(QStringLiteral("Изготвяне на уведомителни писма "));
    actEnvelopes = mReports->addAction(QStringLiteral("Пликове за писма"));
    actReceipts = mReports->addAction(QStringLiteral("Разписки за писма"));
    QMenu* mAnalysis = menuBar->addMenu(QStringLiteral("Анализ"));
    actCheck = mAnalysis->addAction(QStringLiteral("Анализ на счетоводни сметки и партиди по договори"));

    grid = new grid::GridView(this);
    grid->setColumns(taxColumns());
    SetupRegisterGrid(grid, QStringLiteral("TAXID"));
    grid->setMultiSelect(true);
    grid->setAllowCopy(true);
    grid->setAllowSelectAll(true);
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    grid->setSortableTitles(false);
    QMenu* mHelp = menuBar->addMenu(QStringLiteral("Помощни"));
    mHelp->addAction(grid->action(grid::Copy));
    mHelp->addAction(grid->action(grid::SelectAll));
    mHelp->addAction(grid->action(grid::SaveAs));
    actPrint = mHelp->addAction(QStringLiteral("Печат на таблицата"));

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(actExit);
    bar->addAction(actTestRun);
    bar->addAction(actRealRun);
    bar->addAction(actResult);
    actFind = bar->addAction(QStringLiteral("Търси..."));
    actFilter = bar->addAction(QStringLiteral("Филтър..."));
    actTestRun->setIconText(QStringLiteral("Тестово"));
    actTestRun->setToolTip(QStringLiteral("Тестово приключване на периода"));
    actRealRun->setIconText(QStringLiteral("Реално"));
    actRealRun->setToolTip(QStringLiteral("Реално приключване на периода"));
    actResult->setIconText(QStringLiteral("Справка"));
    lblCounting = new QLabel(this);
    lblCounting->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(lblCounting);
    setCounting(false);

    lblHeader = new QLabel(title, this);
    lblHeader->setAlignment(Qt::AlignCenter);
    lblHeader->setWordWrap(true);
    lblHeader->setAutoFillBackground(true);
    QPalette pal = lblHeader->palette();
    pal.setColor(QPalette::Window, QColor(230, 230, 230));
    lblHeader->setPalette(pal);
    lblHeader->setMargin(6);
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    const QString monthName = rentclose::MonthItems()[date.isValid() ? date.month() : 0];
    const QString dateText = date.toString(QStringLiteral("dd.MM.yyyy"));
    lblPeriod = new QLabel(
        QStringLiteral("Приключване на м.%1 %2 г. на дата %3").arg(monthName).arg(date.year()).arg(dateText),
        this);
    if (date.isValid())
        setWindowTitle(
            QStringLiteral("Приключване на допълнителни финансови отношения за м.%1 %2 г. на дата %3")
                .arg(monthName)
                .arg(date.year())
                .arg(dateText));
    auto* buttons = new QWidget(this);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString& text) {
        auto* b = new QToolButton(buttons);
        b->setText(text);
        b->setToolTip(text);
        bl->addWidget(b);
        return b;
    };
    btnSums = button(QStringLiteral("Σ"));
    btnSums->setToolTip(QStringLiteral("Суми"));
    btnSums->setCheckable(true);
    btnFinPlan = button(QStringLiteral("Финансов план за договор"));
    btnTenant = button(QStringLiteral("Данни за наемателя"));
    lblFilter = new QLabel(this);
    status->addWidget(lblPeriod);
    status->addWidget(buttons);
    status->addWidget(lblFilter, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(bar);
    layout->addWidget(lblHeader);
    layout->addWidget(grid, 1);
    layout->addWidget(status);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actTestRun, &QAction::triggered, this, &TfrmTaxMF::TestRunClick);
    connect(actRealRun, &QAction::triggered, this, &TfrmTaxMF::RealRunClick);
    connect(actResult, &QAction::triggered, this, &TfrmTaxMF::ResultReport);
    connect(actCloseReport, &QAction::triggered, this, [] { ShowRentCloseReport(); });
    connect(actLetterTemplate, &QAction::triggered, this,
            [this] { letterTemplate = rentmail::ChooseLetterTemplate(this); });
    connect(actLetters, &QAction::triggered, this, [this] {
        rentmail::MakeLetters(rentmail::TaxCloseFeed(rentmail::RowsOf(grid->rows())), letterTemplate);
    });
    connect(actEnvelopes, &QAction::triggered, this,
            [this] { rentmail::MakeLabels(rentmail::TaxCloseFeed(rentmail::RowsOf(grid->rows()))); });
    connect(actReceipts, &QAction::triggered, this,
            [this] { rentmail::ShowRazpiskaF(rentmail::RowsOf(grid->rows())); });
    connect(actCheck, &QAction::triggered, this, &TfrmTaxMF::CheckAllObligations);
    connect(actPrint, &QAction::triggered, this, &TfrmTaxMF::PrintGrid);
    connect(actFind, &QAction::triggered, this, &TfrmTaxMF::FindClick);
    connect(actFilter, &QAction::triggered, this, &TfrmTaxMF::FilterClick);
    connect(btnSums, &QToolButton::toggled, this, [this](bool on) { grid->setFooterVisible(on); });
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        SortByTitle(column, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    connect(btnFinPlan, &QToolButton::clicked, this, [this] {
        Detail([this](int row) {
            const int id = grid->rows().value(row, QStringLiteral("DOG_ID")).toInt();
            if (id != 0)
                modules::ShowRentFinPlanInfo(id);
        });
    });
    connect(btnTenant, &QToolButton::clicked, this, [this] {
        Detail([this](int row) {
            QStringList lines;
            CustSheetLines(grid->rows().value(row, QStringLiteral("CUST_ID")).toInt(), lines);
            ShowTextViewerEx(lines, QStringLiteral("Данни за наемателя"), true, true);
        });
    });
}

TfrmTaxMF::~TfrmTaxMF() {
    trGrid_->abandon();
}

void TfrmTaxMF::SetRealCloseAllowed(bool allowed) {
    realCloseAllowed_ = allowed;
}

void TfrmTaxMF::setCounting(bool counting) {
    lblCounting->setPixmap(countingCircle(counting));
}

void TfrmTaxMF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous() || counted_)
        return;
    QTimer::singleShot(0, this, [this] { ObligationCount(); });
}

int TfrmTaxMF::ObligationCount() {
    if (counted_)
        return obligationCount_;
    counted_ = true;
    try {
        obligationCount_ = CountRows(TaxCloseCountStatement(ParseCloseKinds(kinds)));
    } catch (const RuleError&) {
        obligationCount_ = 0;
    }
    return obligationCount_;
}

int TfrmTaxMF::CountRows(const QString& sql) {
    counter_.timeoutMs = countTimeoutMs;
    return int(counter_.count(sql, [this](bool counting) { setCounting(counting); }));
}

void TfrmTaxMF::Reload() {
    trGrid_->commitIfActive();
    taxclose::LoadGrid(*trGrid_, grid->rows(), filter_, orderLine_);
    gridOpen_ = true;
}

void TfrmTaxMF::Detail(const std::function<void(int row)>& show) {
    const int row = grid->currentRow();
    if (!gridOpen_ || row < 0)
        return;
    show(row);
    grid->setCurrentRow(row);
}

void TfrmTaxMF::TestRunClick() {
    if (!ConfirmYesNo(QStringLiteral("Моля потвърдете тестовото ") + lblPeriod->text()))
        return;
    try {
        const QList<int> codes = ParseCloseKinds(kinds);
        TCloseProgress progress(ObligationCount());
        RunTaxTestClose(codes, closeDate, [&progress] { progress.step(); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        // Rolled back whole and the lock released: the previous result stands.
        ShowError(e.message());
        Reload();
        return;
    }
    realRun = false;
    Reload();
}

void TfrmTaxMF::RealRunClick() {
    QList<int> codes;
    try {
        codes = ParseCloseKinds(kinds);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    PostingProgress progress;
    bool locked = false;
    TTaxRealCloseHooks hooks;
    hooks.confirmStart = [this] { return ConfirmDlg(taxclose::ConfirmRealStartText(lblPeriod->text())); };
    hooks.lockTaken = [&] {
        locked = true;
        // One real run per window; a test run stays possible.
        actRealRun->setEnabled(false);
    };
    hooks.progressStart = [&progress](int rows) { progress.start(rows); };
    hooks.step = [&progress] { progress.step(); };

    TRentRealCloseOutcome out;
    try {
        out = RunTaxRealClose(codes, closeDate, realCloseAllowed_, hooks);
    } catch (const RuleError& e) {
        progress.close();
        ShowWarning(e.message());
    } catch (const TRentRealCloseFailure& e) {
        progress.close();
        ShowError(realclose::kPostingFailedText + QLatin1Char('\n') + e.cause);
    } catch (const fb::Error& e) {
        progress.close();
        ShowError(e.message());
    }
    progress.close();
    if (locked) {
        realRun = true;
        Reload();
    }
    if (out.completed) {
        QString text = realclose::kDoneText;
        if (out.alreadyPosted > 0)
            text += QLatin1Char('\n') +
                    QStringLiteral("Задължения, осчетоводени при предишно прекъснато приключване: %1")
                        .arg(out.alreadyPosted);
        ShowInfo(text);
    }
}

void TfrmTaxMF::FilterClick() {
    rentclose::CloseFilter f;
    askFilter(f);
    filter_ = f;
    orderLine_ = taxclose::DefaultOrderLine();
    marks_.clear();
    grid->horizontalHeader()->setSortIndicatorShown(false);
    lblFilter->setText(filter_.statement.isEmpty() ? QString() : filter_.caption);
    if (gridOpen_)
        Reload();
    grid->setFocus();
}

void TfrmTaxMF::FindClick() {
    int criterion = 0;
    QString text;
    askSearch(criterion, text);
    const rentclose::Search search = taxclose::MakeSearch(criterion, text);
    if (search.empty()) {
        grid->setFocus();
        return;
    }
    int row = rentclose::LocateFirst(grid->rows(), search);
    if (row < 0) {
        ShowWarning(search.notFound);
        grid->setFocus();
        return;
    }
    grid->setCurrentRow(row);
    for (;;) {
        TfrmLocateNextF next(this);
        if (ui::execDialog(next) != QDialog::Accepted)
            break;
        row = rentclose::LocateNext(grid->rows(), search, grid->currentRow());
        if (row < 0) {
            ShowWarning(search.nextText);
            break;
        }
        grid->setCurrentRow(row);
    }
    grid->setFocus();
}

void TfrmTaxMF::SortByTitle(int column, bool adding) {
    if (!gridOpen_ || column < 0 || column >= int(grid->rows().columns().size()))
        return;
    const QString field = grid->rows().column(column).field;
    const auto& fields = taxclose::SortableFields();
    if (std::find(fields.begin(), fields.end(), field) == fields.end())
        return;
    toggleMark(marks_, field, adding);
    orderLine_ = taxclose::OrderText(marks_);
    if (orderLine_.isEmpty())
        orderLine_ = taxclose::DefaultOrderLine();
    Reload();
    QHeaderView* header = grid->horizontalHeader();
    header->setSortIndicatorShown(!marks_.empty());
    for (int i = 0; i < int(grid->rows().columns().size()); ++i)
        grid->setColumnWidth(i, std::max(grid->columnWidth(i), header->sectionSizeHint(i)));
    if (!marks_.empty())
        header->setSortIndicator(grid->rows().columnOf(marks_.back().field),
                                 marks_.back().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfrmTaxMF::PrintGrid() {
    if (grid->rows().rowCount() == 0) {
        ShowWarning(QStringLiteral("Няма записи за печат"));
        return;
    }
    grid::PrintOptions o;
    o.header = InstitutionHeader;
    o.title = realRun ? QStringLiteral("Реално месечно приключване")
                      : QStringLiteral("Тестово месечно приключване");
    o.secondLine = QStringLiteral("Филтър: ") + title + QLatin1Char(' ') + lblFilter->text();
    o.fitToPageWidth = true;
    grid->print(o);
}

void TfrmTaxMF::ResultReport() {
    if (!gridOpen_)
        return;  // no run has filled the result yet
    rentclose::PrintCloseResult(taxclose::ResultReport(), grid->rows(), title, lblFilter->text(), realRun);
}

void TfrmTaxMF::CheckAllObligations() {
    std::vector<taxclose::CheckedObligation> list;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        list = taxclose::ObligationsOfKinds(tr, kinds);
        guard.commit();
    }
    QStringList messages;
    {
        TCloseProgress progress(int(list.size()));
        messages = taxclose::CheckObligationsAccounts(list, [&progress] { progress.step(); });
    }
    if (messages.isEmpty())
        ShowInfo(QStringLiteral("Няма регистрирани грешки по счетоводните партиди на договорите"));
    else
        ShowTextViewerEx(messages, QStringLiteral("Регистрирани грешки по счетоводни партиди на договори"),
                         true, true);
}

void ShowTaxClose(const QString& kinds, const QString& title, const QDate& date) {
    TfrmTaxMF f(kinds, title, date);
    f.SetRealCloseAllowed(TaxRealCloseAllowed());
    ui::execDialog(f);
}
