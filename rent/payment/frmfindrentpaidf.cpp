/*
 * The cashier's contract search, built on TRentContractSearchF. It adds a blinking expired flag
 * for the contract under the cursor, Enter on the list to choose, and the step that opens the
 * payment for the chosen contract. AgainClick rereads the stop-pay kinds through trVidna.
 * ChooseClick passes the current row, those kinds and today to ChooseRentPayContract together with
 * RentPaymentOpener. Closing stops the blink and commits trVidna.
 */
#include "rent/payment/frmfindrentpaidf.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "foundation/data/datam.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/payment/rentpaymentwindow.h"

// A variable rather than a direct call, so the opened window can be replaced by assigning another
// function. By default it is ShowRentPayment.
std::function<void(int)> RentPaymentOpener = &ShowRentPayment;

void ShowRentPaymentSearch() {
    TfrmFindRentPaidF f;
    ui::execDialog(f);
}

TfrmFindRentPaidF::TfrmFindRentPaidF(QWidget* parent)
    : TRentContractSearchF({QSize(900, 580), QString(), QStringLiteral("Док. N:"), true, 220}, parent),
      trVidna(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    lbExpired = new QLabel(status);
    lbExpired->setObjectName(QStringLiteral("lbExpired"));
    lbExpired->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lbExpired->setMinimumWidth(lbExpired->fontMetrics().horizontalAdvance(QStringLiteral("Изтекъл")) * 2);
    // Keeping the size when hidden stops the status bar from shifting each time the flag blinks
    // off.
    QSizePolicy keepPlace = lbExpired->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    lbExpired->setSizePolicy(keepPlace);
    lbExpired->hide();
    status->addWidget(lbExpired, 1);
    // The filter sees the grid's key presses before the grid does. Enter is taken there in
    // eventFilter.
    DBGridEh1->installEventFilter(this);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit3);
    setTabOrder(Edit3, Edit5);
    setTabOrder(Edit5, Edit6);
    setTabOrder(Edit6, btnSearch);
    setTabOrder(btnSearch, btnAgain);
    setTabOrder(btnAgain, DBGridEh1);
    setTabOrder(DBGridEh1, btnChoose);
    setTabOrder(btnChoose, btnExit);

    tmBlink = new QTimer(this);
    tmBlink->setInterval(250);
    // Each 250 ms tick toggles visibility. The text is set again on every tick because
    // CurrentChanged clears it.
    connect(tmBlink, &QTimer::timeout, this, [this] {
        lbExpired->setText(QStringLiteral("Изтекъл"));
        lbExpired->setVisible(!lbExpired->isVisible());
    });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { CurrentChanged(row); });

    // Run once from the constructor, so the stop-pay kinds are loaded and the flag is reset before
    // the dialog is shown.
    AgainClick();
}

TfrmFindRentPaidF::~TfrmFindRentPaidF() = default;

void TfrmFindRentPaidF::Searched() {
    // A search can move the cursor without a row change reaching CurrentChanged, so the flag is
    // rechecked here.
    CurrentChanged(DBGridEh1->currentRow());
}

void TfrmFindRentPaidF::AgainClick() {
    TRentContractSearchF::AgainClick();
    stopPayKinds_ = ReadStopPayKinds(trVidna);
    // -1 passes no row, so the flag is first reset for the new list.
    CurrentChanged(-1);
}

void TfrmFindRentPaidF::ChooseClick() {
    const TRentPayRow row = CurrentContract();
    // An id of 0 means there is no contract under the cursor, and nothing is opened.
    if (row.id == 0)
        return;
    // The rules read through the base's trRead transaction.
    TRentPaySearchRules rules(trRead);
    ChooseRentPayContract(rules, row, stopPayKinds_, sys::today(), RentPaymentOpener);
}

void TfrmFindRentPaidF::CurrentChanged(int row) {
    // The flag is stopped and hidden first, so a row that is not expired shows nothing. The timer
    // starts only when the row's end date is past by today.
    tmBlink->stop();
    lbExpired->clear();
    lbExpired->hide();
    if (IsRentPayExpired(RentPayRowAt(DBGridEh1->rows(), row).dateTo, sys::today()))
        tmBlink->start();
}

bool TfrmFindRentPaidF::eventFilter(QObject* watched, QEvent* event) {
    // Enter on the list chooses the contract under the cursor.
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseClick();
            // Returning true consumes the key, so Enter chooses the contract instead of moving in
            // the grid.
            return true;
        }
    }
    return TRentContractSearchF::eventFilter(watched, event);
}

void TfrmFindRentPaidF::done(int result) {
    tmBlink->stop();
    // trVidna is committed only if it was started, and before the base closes the dialog.
    trVidna.commitIfActive();
    TRentContractSearchF::done(result);
}
