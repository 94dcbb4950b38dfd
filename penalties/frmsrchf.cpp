/*
 * A person search dialog for penalty payers: the user picks a penalty kind (or, in the remote
 * window, one of four bases), a search type and a text, and a TChildThread runs the built
 * statement against the chosen database, handing found rows back one at a time into the table and
 * into records_. A click, double-click or Enter on a row links the found person to a local one in
 * a write transaction and accepts the dialog with the three ids. Stop, Start, close and
 * destruction all wait for the thread while delivering its blocked hand-overs. Geometry, view
 * options and the recently typed texts persist as user values, and the Pick functions run the
 * dialog and copy the ids out.
 */
#include "penalties/frmsrchf.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QtEndian>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "penalties/penaltypayment.h"
#include "platform/fb/codec.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace penalty {

namespace {

// Holds the window position, window state and the three view options, read at opening and written
// at closing.
const QString kKey = QStringLiteral("\\Software\\Tamrel\\BasesFind\\");
// Each letter under this key names one stored search text, and its "MRUList" value holds the used
// letters in order of recency.
const QString kMruKey = QStringLiteral("\\Software\\Tamrel\\BasesFind\\FindResourceBasesMRU");
// The ten slots for remembered texts, so at most ten texts are kept.
const QString kLetters = QStringLiteral("abcdefghij");
// Role on each row's column-0 item holding that row's index into records_, which keeps a row tied
// to its record after the table is sorted.
constexpr int kIndexRole = Qt::UserRole + 1;

// Falls back to a fixed caption when the application has no display name.
QString AppTitle() {
    const QString t = QApplication::applicationDisplayName();
    return t.isEmpty() ? QStringLiteral("Zorvan") : t;
}

}  // namespace

TfrmSrchF::TfrmSrchF(const TPenaltyModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    // TSrchCust crosses from the worker thread in queued signals, which need the type registered
    // with Qt's meta-type system.
    qRegisterMetaType<penalty::TSrchCust>();
    setWindowTitle(QStringLiteral("Търсене на лице "));
    resize(640, 460);

    actStart = new QAction(QStringLiteral("Старт"), this);
    actStop = new QAction(QStringLiteral("Стоп"), this);
    actAgain = new QAction(QStringLiteral("Отново"), this);
    actSave = new QAction(QStringLiteral("Запази"), this);
    actSave->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actSaveAs = new QAction(QStringLiteral("Запази като..."), this);
    actExit = new QAction(QStringLiteral("Изход"), this);
    actGridLines = new QAction(QStringLiteral("GridLines"), this);
    actGridLines->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    actHotTrack = new QAction(QStringLiteral("HotTrack"), this);
    actHotTrack->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    actRowSelect = new QAction(QStringLiteral("RowSelect"), this);
    actRowSelect->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    for (QAction* a : {actGridLines, actHotTrack, actRowSelect}) a->setCheckable(true);
    // Added to the dialog itself with a window context, so these shortcuts work wherever the focus
    // is inside the window.
    for (QAction* a : {actSave, actGridLines, actHotTrack, actRowSelect}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    auto* menu = new QMenuBar(this);
    QMenu* file = menu->addMenu(QStringLiteral("Файл"));
    file->addAction(actSave);
    file->addAction(actSaveAs);
    file->addSeparator();
    file->addAction(actExit);
    QMenu* options = menu->addMenu(QStringLiteral("Опции"));
    options->addAction(actGridLines);
    options->addAction(actHotTrack);
    options->addAction(actRowSelect);

    auto* tools = new QToolBar(this);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {actStart, actStop, actAgain, actSave, actSaveAs, actExit}) tools->addAction(a);

    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbKind->setMinimumWidth(360);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    // The index of this combo is cast straight to SearchType when searching, so the texts must be
    // in the enum's order.
    cbType->addItems(SearchTypeTexts());
    cbType->setCurrentIndex(0);
    cbText = new QComboBox(this);
    cbText->setObjectName(QStringLiteral("cbText"));
    cbText->setEditable(true);
    // Typed texts are never inserted here; the list grows only from the stored texts read at the
    // next opening.
    cbText->setInsertPolicy(QComboBox::NoInsert);
    cbText->setMinimumWidth(360);
    cbText->lineEdit()->setMaxLength(100);
    chkAnywhere = new QCheckBox(QStringLiteral("Търси..."), this);
    chkAnywhere->setObjectName(QStringLiteral("chkAnywhere"));
    auto* form = new QFormLayout;
    // Kept so the remote window can insert its row of bases above the others.
    form_ = form;
    form->addRow(QStringLiteral("Критерии за търсене"), cbKind);
    form->addRow(QStringLiteral("Условие за търсене"), cbType);
    form->addRow(QString(), cbText);
    form->addRow(QString(), chkAnywhere);
    // A model whose kinds have no rows chooses its database otherwise.
    form->setRowVisible(cbKind, model_.kindRow);

    lv = new QTableWidget(0, 3, this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setHorizontalHeaderLabels(
        {QStringLiteral("Егн [Дан.N:]"), QStringLiteral("Булстат"), QStringLiteral("Име")});
    lv->setColumnWidth(0, 110);
    lv->setColumnWidth(1, 150);
    lv->setColumnWidth(2, 250);
    lv->horizontalHeader()->setStretchLastSection(true);
    lv->verticalHeader()->hide();
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setShowGrid(false);
    // The filter turns Return and Enter on the table into a choice.
    lv->installEventFilter(this);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    lbStatus = new QLabel(this);
    lbStatus->setMinimumWidth(200);
    progress = new QProgressBar(this);
    progress->setTextVisible(false);
    progress->setMaximumHeight(14);
    progress->setFixedWidth(146);
    lbIntranet = new QLabel(texts::kIntranet, this);
    lbIntranet->setIndent(21);
    lbIntranet->setMinimumWidth(220);
    status->addWidget(lbStatus, 1);
    status->addWidget(progress);
    status->addWidget(lbIntranet);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(tools);
    layout->addLayout(form);
    layout->addWidget(lv, 1);
    layout->addWidget(status);

    connect(actStart, &QAction::triggered, this, &TfrmSrchF::StartClick);
    // Again restarts the search exactly as Start does.
    connect(actAgain, &QAction::triggered, this, &TfrmSrchF::StartClick);
    connect(actStop, &QAction::triggered, this, &TfrmSrchF::StopClick);
    connect(actSave, &QAction::triggered, this, &TfrmSrchF::SaveClick);
    connect(actSaveAs, &QAction::triggered, this, &TfrmSrchF::SaveAsClick);
    // Closing through Exit goes through done, which zeroes the chosen ids.
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actGridLines, &QAction::toggled, lv, &QTableWidget::setShowGrid);
    connect(actHotTrack, &QAction::toggled, this, [this](bool on) {
        lv->setMouseTracking(on);
        lv->viewport()->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    connect(actRowSelect, &QAction::toggled, this, [this](bool on) {
        lv->setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    });
    // With hot tracking off a double-click chooses; with it on a single click does, so exactly one
    // of these two handlers acts.
    connect(lv, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!actHotTrack->isChecked())
            ChooseClick();
    });
    connect(lv, &QTableWidget::cellClicked, this, [this] {
        if (actHotTrack->isChecked())
            ChooseClick();
    });
    connect(cbText->lineEdit(), &QLineEdit::returnPressed, this, &TfrmSrchF::StartClick);
    // Only the Name search type changes the check box's caption.
    connect(chkAnywhere, &QCheckBox::clicked, this, [this](bool on) {
        if (cbType->currentIndex() == int(SearchType::Name))
            chkAnywhere->setText(on ? model_.anywhereCaption : QStringLiteral("Търси..."));
    });
    connect(cbKind, &QComboBox::currentIndexChanged, this, &TfrmSrchF::KindChanged);
    lv->horizontalHeader()->setSortIndicatorShown(false);
    // The table's own sorting stays off; a header click sorts once, ascending on a new column and
    // toggling on the same one, e.g. column 2 ascending, column 2 again descending, then column 0
    // ascending.
    connect(lv->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        QHeaderView* h = lv->horizontalHeader();
        const bool same = h->isSortIndicatorShown() && h->sortIndicatorSection() == column;
        const Qt::SortOrder order =
            same && h->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        h->setSortIndicatorShown(true);
        h->setSortIndicator(column, order);
        lv->sortItems(column, order);
    });

    // Read after the signals are wired, so restoring the options also runs their toggled handlers.
    ReadSettings();
    if (model_.kindRow)
        LoadKinds();
    // With kinds loaded the first entry is the empty one, so no database is chosen until the user
    // picks a kind; KindChanged is called directly since the index may not change.
    cbKind->setCurrentIndex(0);
    KindChanged();
    SetSearching(false);
    cbText->setFocus();
}

// closing_ is set first so the hand-overs delivered during the wait are dropped instead of
// touching the list.
TfrmSrchF::~TfrmSrchF() {
    closing_ = true;
    if (thread_) {
        thread_->Stop();
        while (!thread_->wait(20)) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        thread_.reset();
    }
    // Undoes the busy cursor pushed by SetSearching(true) when the search never reached its end.
    if (searching_ && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

int TfrmSrchF::rowCount() const {
    return lv->rowCount();
}

// Returns null for a row out of range, a row without its first item, or an index that no longer
// fits records_.
const TSrchCust* TfrmSrchF::recordOfRow(int row) const {
    if (row < 0 || row >= lv->rowCount() || !lv->item(row, 0))
        return nullptr;
    const QVariant index = lv->item(row, 0)->data(kIndexRole);
    if (!index.isValid() || index.toInt() < 0 || size_t(index.toInt()) >= records_.size())
        return nullptr;
    return &records_[size_t(index.toInt())];
}

// The first entry, blank with id 0, means no kind; then the enabled kinds with Id above 19 in id
// order, read in a no-wait transaction committed after reading.
void TfrmSrchF::LoadKinds() {
    cbKind->clear();
    cbKind->addItem(QString(), 0);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from PenaltyKind where isEnabled>0 and Id>19\norder by id"));
    q.exec();
    while (q.next())
        cbKind->addItem(q.value(QStringLiteral("NAME")).toString().trimmed(),
                        q.value(QStringLiteral("ID")).toInt());
    q.close();
    tr.commit();
}

// kindId is cleared first, so the empty entry, an empty combo or a kind that cannot be loaded all
// leave no kind and no chosen database.
void TfrmSrchF::KindChanged() {
    kindId = 0;
    const int id = cbKind->currentData().toInt();
    if (id <= 0) {
        mydb_.Clear();
        return;
    }
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    const std::optional<TPenaltyKind> kind = LoadPenaltyKind(tr, id);
    tr.commit();
    if (!kind) {
        mydb_.Clear();
        return;
    }
    mydb_.Choose(*kind);
    kindId = id;
}

// One busy cursor is pushed per search start and popped when the search is marked ended.
void TfrmSrchF::SetSearching(bool on) {
    searching_ = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        lbStatus->setText(texts::kThinking);
    } else if (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
    }
    EnableActions();
}

// Start and Again only while idle, Stop only while searching, and both saves only when idle with
// rows to write.
void TfrmSrchF::EnableActions() {
    actStart->setEnabled(!searching_);
    actAgain->setEnabled(!searching_);
    actStop->setEnabled(searching_);
    const bool rows = !searching_ && lv->rowCount() > 0;
    actSave->setEnabled(rows);
    actSaveAs->setEnabled(rows);
}

// Refuses with a message when no database is chosen, and ignores a blank text without a word.
void TfrmSrchF::StartClick() {
    if (!mydb_.chosen) {
        CaptionedInfoBox(AppTitle(), texts::kNoDatabase);
        return;
    }
    const QString typed = cbText->currentText();
    if (typed.trimmed().isEmpty())
        return;
    // The running search is stopped before the list is cleared, so none of its rows can land in
    // the new list.
    StopClick();
    // New rows arrive unsorted until the next header click.
    lv->setSortingEnabled(false);
    lv->horizontalHeader()->setSortIndicatorShown(false);
    lv->setRowCount(0);
    records_.clear();
    counter_ = 0;
    // Remembered before the statement is built, so even a refused text is stored.
    RememberText(typed);
    QString refusal;
    const std::optional<TSearchStatement> statement = SearchStatement(
        model_, kindId, SearchType(cbType->currentIndex()), typed, chkAnywhere->isChecked(), &refusal);
    if (!statement) {
        // The list was just emptied, so the save actions must be disabled again.
        EnableActions();
        ShowWarning(refusal);
        return;
    }
    SetSearching(true);
    try {
        // Constructing the thread can throw fb::Error; the busy state is then undone before the
        // error is shown.
        thread_ = std::make_unique<TChildThread>(mydb_.params, model_, *statement);
    } catch (const fb::Error& e) {
        SetSearching(false);
        lbStatus->clear();
        ShowError(e.message());
        return;
    }
    // Each start gets a new generation, and every handler compares it, so signals from a thread of
    // an earlier start are ignored.
    const int generation = ++generation_;
    // Each hand-over waits until the window has shown it, so the thread never runs ahead of the
    // list, and a stop waits for the thread while running its hand-overs.
    connect(
        thread_.get(), &TChildThread::rowFound, this,
        [this, generation](const TSrchCust& c) {
            if (generation == generation_ && !closing_)
                AddRow(c);
        },
        Qt::BlockingQueuedConnection);
    connect(
        thread_.get(), &TChildThread::searchFailed, this,
        [this, generation](const QString& text) {
            if (generation == generation_ && !closing_)
                ShowError(text);
        },
        Qt::BlockingQueuedConnection);
    connect(
        thread_.get(), &TChildThread::searchEnded, this,
        [this, generation](int) {
            if (generation == generation_ && !closing_)
                EndSearch();
        },
        Qt::BlockingQueuedConnection);
    // The bar only shows activity: AddRow cycles its value through 1 to 99 and back to 0.
    progress->setMaximum(100);
    progress->setValue(0);
    thread_->start();
}

// Does nothing without a thread; otherwise it stops it, waits while running its hand-overs, then
// delivers any still posted once it has finished.
void TfrmSrchF::StopClick() {
    if (!thread_)
        return;
    thread_->Stop();
    while (!thread_->wait(20)) QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    thread_.reset();
    // When the end hand-over was dropped or never sent, the search is ended here, restoring the
    // cursor and showing the count.
    if (searching_)
        EndSearch();
}

// The counter runs 0, 1, …, 99 and then back to 0, e.g. the 100th row sets the bar to 0.
void TfrmSrchF::AddRow(const TSrchCust& c) {
    counter_ = counter_ >= 99 ? 0 : counter_ + 1;
    progress->setValue(counter_);
    records_.push_back(c);
    const int row = lv->rowCount();
    const bool sorted = lv->horizontalHeader()->isSortIndicatorShown();
    lv->insertRow(row);
    auto* egn = new QTableWidgetItem(c.rowEgn);
    // Stores the record's index so the row finds its record after any sort.
    egn->setData(kIndexRole, int(records_.size() - 1));
    lv->setItem(row, 0, egn);
    lv->setItem(row, 1, new QTableWidgetItem(c.rowBulstat));
    lv->setItem(row, 2, new QTableWidgetItem(c.rowName));
    // Once the user has sorted, each new row is sorted in at once to keep the order shown.
    if (sorted)
        lv->sortItems(lv->horizontalHeader()->sortIndicatorSection(),
                      lv->horizontalHeader()->sortIndicatorOrder());
}

void TfrmSrchF::EndSearch() {
    progress->setValue(0);
    SetSearching(false);
    lbStatus->setText(texts::kFound.arg(lv->rowCount()));
}

// Moves a known text's letter to the front; a new text takes the first unused letter from a to j,
// or, with all ten used, the last (oldest) letter, overwriting its text. E.g. list "cab" with the
// text of b typed gives "bca"; a new text on "abcdefghij" gives "jabcdefghi".
void TfrmSrchF::RememberText(const QString& typed) {
    // The texts are read as the window opened; the new order shows at the next opening.
    for (int i = 0; i < cbText->count(); ++i)
        if (cbText->itemText(i).compare(typed, Qt::CaseInsensitive) == 0) {
            cbText->setCurrentIndex(i);
            break;
        }
    int matched = -1;
    // Compared with the stored values, not the combo's items, since a text may already have been
    // stored during this opening.
    for (int i = 0; i < mruLetters_.size(); ++i) {
        const QString stored = sys::readUserValue(kMruKey, QString(mruLetters_[i]), QString()).toString();
        if (stored.compare(typed, Qt::CaseInsensitive) == 0) {
            matched = i;
            break;
        }
    }
    if (matched >= 0) {
        const QChar letter = mruLetters_[matched];
        mruLetters_.remove(matched, 1);
        mruLetters_.prepend(letter);
    } else if (mruLetters_.size() < kLetters.size()) {
        QChar letter;
        for (QChar l : kLetters)
            if (!mruLetters_.contains(l)) {
                letter = l;
                break;
            }
        mruLetters_.prepend(letter);
        sys::writeUserValue(kMruKey, QString(letter), typed);
    } else {
        const QChar letter = mruLetters_.back();
        mruLetters_.chop(1);
        mruLetters_.prepend(letter);
        sys::writeUserValue(kMruKey, QString(letter), typed);
    }
    sys::writeUserValue(kMruKey, QStringLiteral("MRUList"), mruLetters_);
}

// Position is four little-endian 32-bit values, left, top, and an exclusive right and bottom; e.g.
// 100, 50, 740, 510 gives a 640 by 460 rectangle, applied only when both sides exceed 100.
void TfrmSrchF::ReadSettings() {
    const QByteArray position =
        sys::readUserValue(kKey, QStringLiteral("Position"), QByteArray()).toByteArray();
    if (position.size() == 16) {
        const auto at = [&](int i) { return qFromLittleEndian<qint32>(position.constData() + 4 * i); };
        const QRect r(QPoint(at(0), at(1)), QPoint(at(2) - 1, at(3) - 1));
        if (r.width() > 100 && r.height() > 100)
            setGeometry(r);
    }
    if (sys::readUserValue(kKey, QStringLiteral("WindowState"), 0).toInt() == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    actGridLines->setChecked(sys::readUserValue(kKey, QStringLiteral("ShowGridLines"), 0).toInt() != 0);
    actHotTrack->setChecked(sys::readUserValue(kKey, QStringLiteral("ShowHotTrack"), 0).toInt() != 0);
    // Row selection is on by default, grid lines and hot tracking off.
    actRowSelect->setChecked(sys::readUserValue(kKey, QStringLiteral("ShowRowSelect"), 1).toInt() != 0);
    lv->setShowGrid(actGridLines->isChecked());
    lv->setSelectionBehavior(actRowSelect->isChecked() ? QAbstractItemView::SelectRows
                                                       : QAbstractItemView::SelectItems);
    const QString letters = sys::readUserValue(kMruKey, QStringLiteral("MRUList"), QString()).toString();
    mruLetters_.clear();
    // Letters outside a to j, repeated letters and letters without a stored text are skipped, so
    // mruLetters_ and the combo's items keep the same order.
    for (QChar l : letters) {
        if (!kLetters.contains(l) || mruLetters_.contains(l))
            continue;
        const QVariant text = sys::readUserValue(kMruKey, QString(l), QVariant());
        if (!text.isValid() || text.toString().isEmpty())
            continue;
        mruLetters_.append(l);
        cbText->addItem(text.toString());
    }
    // The window opens with an empty text even though remembered texts are listed.
    cbText->setCurrentIndex(-1);
    cbText->setEditText(QString());
}

// The position is written only in the normal state, so a maximized or minimized window keeps its
// last normal geometry; right and bottom get 1 added to match ReadSettings.
void TfrmSrchF::WriteSettings() {
    if (windowState() == Qt::WindowNoState) {
        const QRect r = geometry();
        QByteArray position(16, '\0');
        const qint32 values[] = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        for (int i = 0; i < 4; ++i) qToLittleEndian<qint32>(values[i], position.data() + 4 * i);
        sys::writeUserValue(kKey, QStringLiteral("Position"), position);
    }
    const int state = windowState() & Qt::WindowMaximized ? 2 : windowState() & Qt::WindowMinimized ? 1 : 0;
    sys::writeUserValue(kKey, QStringLiteral("WindowState"), state);
    sys::writeUserValue(kKey, QStringLiteral("ShowGridLines"), actGridLines->isChecked() ? 1 : 0);
    sys::writeUserValue(kKey, QStringLiteral("ShowHotTrack"), actHotTrack->isChecked() ? 1 : 0);
    sys::writeUserValue(kKey, QStringLiteral("ShowRowSelect"), actRowSelect->isChecked() ? 1 : 0);
}

// Appending needs an existing file; otherwise the file is truncated. Each save adds a block with a
// timestamp line, the header row, a rule and the rows in their shown order, every field padded to
// 30 characters and lines ended with CR LF, written through fb::toWin1251.
void TfrmSrchF::WriteList(const QString& path, bool append) {
    QFile f(path);
    if (append && !f.exists()) {
        ShowError(QStringLiteral("Файлът %1 не съществува").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!f.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        ShowError(QStringLiteral("Грешка при запис във файла %1: %2").arg(path, f.errorString()));
        return;
    }
    // The moment as the system writes moments, whatever the computer's locale.
    QString block =
        QStringLiteral("\r\n*** %1 (%2) ***\r\n\r\n")
            .arg(QStringLiteral("Егн [дан.N:]"), sys::now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    const auto line = [](const QString& a, const QString& b, const QString& c) {
        // Padding never truncates, so a value longer than 30 characters pushes the following
        // columns right.
        return a.leftJustified(30) + QStringLiteral(" ") + b.leftJustified(30) + QStringLiteral(" ") +
               c.leftJustified(30) + QStringLiteral(" \r\n");
    };
    block += line(lv->horizontalHeaderItem(0)->text(), lv->horizontalHeaderItem(1)->text(),
                  lv->horizontalHeaderItem(2)->text());
    const QString rule(30, QLatin1Char('='));
    block += rule + QStringLiteral(" ") + rule + QStringLiteral(" ") + rule + QStringLiteral(" \r\n");
    for (int r = 0; r < lv->rowCount(); ++r)
        block += line(lv->item(r, 0)->text(), lv->item(r, 1)->text(), lv->item(r, 2)->text());
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const qint64 written = f.write(fb::toWin1251(block));
    QApplication::restoreOverrideCursor();
    if (written < 0)
        ShowError(QStringLiteral("Грешка при запис във файла %1: %2").arg(path, f.errorString()));
}

// Appends to the file last saved as; with none yet it asks for one.
void TfrmSrchF::SaveClick() {
    if (lastFile_.isEmpty())
        return SaveAsClick();
    WriteList(lastFile_, true);
}

// Any other suffix is replaced, e.g. "list.csv" or "list" both become "list.txt", and the file is
// written afresh before being remembered for Save.
void TfrmSrchF::SaveAsClick() {
    ui::FileRequest request;
    request.owner = this;
    request.title = QStringLiteral("Запази като...");
    request.filter = QStringLiteral("Text Documents (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    request.selectedFile = lastFile_.isEmpty() ? QStringLiteral("*.txt") : lastFile_;
    QString path = ui::UiService::instance().saveFileName(request);
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    if (info.suffix().compare(QStringLiteral("txt"), Qt::CaseInsensitive) != 0)
        path = info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral(".txt");
    WriteList(path, false);
    lastFile_ = path;
}

// Needs a current row, a kind from kFirstPenaltyKind up and a row whose record is still known; the
// person is linked in a write transaction whose rule errors come as warnings and database errors
// as errors.
void TfrmSrchF::ChooseClick() {
    const int row = lv->currentRow();
    if (row < 0)
        return;
    if (kindId < kFirstPenaltyKind) {
        ShowWarning(texts::kNoKind);
        return;
    }
    const TSrchCust* found = recordOfRow(row);
    if (!found) {
        AppMessageBox(model_.noRecordText);
        return;
    }
    int local = 0;
    try {
        // Another desk choosing the same person at once is waited for and its link read: the
        // whole choice is repeated when the server reports that desk's commit.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::RunWriteTransaction(tr, [&](int) {
            local = LinkFoundPerson(tr, kindId, *found, InstitutionConfig.RRemoteLocationId);
        });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    // A link that gave no local person asks for another click and keeps the dialog open.
    if (local < 1) {
        AppMessageBox(texts::kClickAgain);
        return;
    }
    penaltyPersonId = found->Id;
    localCustId = local;
    accept();
}

// Return and Enter on the table choose the current row and are consumed so they go no further.
bool TfrmSrchF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lv && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Every close passes here: pending hand-overs are dropped, the search stopped, settings written,
// and any result but acceptance zeroes the three ids.
void TfrmSrchF::done(int result) {
    closing_ = true;
    StopClick();
    WriteSettings();
    if (result != QDialog::Accepted)
        penaltyPersonId = kindId = localCustId = 0;
    QDialog::done(result);
}

namespace {

// The outputs are zeroed first, so a cancelled dialog leaves zeros.
bool Pick(TfrmSrchF& f, int& personId, int& kindId, int& localPersonId) {
    personId = kindId = localPersonId = 0;
    if (ui::execDialog(f) != QDialog::Accepted)
        return false;
    personId = f.penaltyPersonId;
    kindId = f.kindId;
    localPersonId = f.localCustId;
    return true;
}

}  // namespace

bool PickPenaltyPayer(int& personId, int& kindId, int& localPersonId) {
    TfrmSrchF f;
    return Pick(f, personId, kindId, localPersonId);
}

bool PickPenaltyPayerModel1(int& personId, int& kindId, int& localPersonId) {
    TfrmSrchPlvF f;
    return Pick(f, personId, kindId, localPersonId);
}

// ---------------------------------------------------------------- the remote model

TfrmSrchRemotePlvF::TfrmSrchRemotePlvF(QWidget* parent) : TfrmSrchF(TPenaltyModel::Remote(), parent) {
    // Four radio buttons whose button ids 0 to 3 are the base index BaseClicked receives.
    rgBase = new QGroupBox(QStringLiteral("Глоба или имуществена санкция"), this);
    rgBase->setObjectName(QStringLiteral("rgBase"));
    auto* grid = new QGridLayout(rgBase);
    bases = new QButtonGroup(this);
    const QString names[] = {QStringLiteral("Фиш"), QStringLiteral("ЗДП"),
                             QStringLiteral("НП по Нар. 1,2..."), QStringLiteral("НП по ЗТ,ЗЗППТ...")};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(names[i], rgBase);
        bases->addButton(b, i);
        grid->addWidget(b, 0, i);
    }
    // The bases become the form's first row, above the kind row.
    form_->insertRow(0, rgBase);
    // The bases come before the search type, as they stand.
    for (int i = 0; i < 3; ++i) setTabOrder(bases->button(i), bases->button(i + 1));
    setTabOrder(bases->button(3), cbType);
    connect(bases, &QButtonGroup::idClicked, this, &TfrmSrchRemotePlvF::BaseClicked);
    // Checking a button does not emit idClicked, so the first base is applied by calling
    // BaseClicked directly.
    bases->button(0)->setChecked(true);
    BaseClicked(0);
    cbText->setFocus();
}

// Each base selects its database path and a kind counted from kFirstPenaltyKind, e.g. base 2 takes
// Remote_nar_db and kind kFirstPenaltyKind + 2; an index outside 0 to 3 leaves no database and
// kind 0, so Start refuses.
void TfrmSrchRemotePlvF::BaseClicked(int base) {
    // The kind and the database follow the base; the login is the settings file's or the fixed one.
    const TRemotePenalty& r = Tremote_penalty;
    const QString paths[] = {r.Remote_fish_db, r.Remote_zdp_db, r.Remote_nar_db, r.Remote_sales_db};
    mydb_.Clear();
    kindId = 0;
    if (base < 0 || base > 3)
        return;
    mydb_.params = RemotePenaltyParams(paths[base].trimmed());
    // Counted as recognised also when empty: the search then says why it cannot open it.
    mydb_.chosen = true;
    mydb_.kindId = kFirstPenaltyKind + base;
    kindId = kFirstPenaltyKind + base;
    baseIndex_ = base;
}

// The path of the chosen base, which the caller receives after acceptance.
QString TfrmSrchRemotePlvF::databaseName() const {
    return mydb_.params.database;
}

// dbPath is cleared first, while baseIndex is written only when the dialog is accepted.
bool PickRemotePenaltyPayer(int& personId, int& kindId, int& localPersonId, QString& dbPath, int& baseIndex) {
    dbPath.clear();
    TfrmSrchRemotePlvF f;
    if (!Pick(f, personId, kindId, localPersonId))
        return false;
    dbPath = f.databaseName();
    baseIndex = f.baseIndex();
    return true;
}

}  // namespace penalty
