/*
 * Builds the desk's main window and runs its first-show sequence through static hooks that other
 * units set. The constructor creates the menu bar, a fixed text-only toolbar and four status
 * panels, then sizes the window. Only the first showEvent calls FormShow, which runs the login
 * hook, fills the user and date panels, runs the after-login hook and records the
 * RemotePenalty.ini path. The destructor rolls back and closes the main database if it is still
 * connected.
 */
#include "foundation/frmmainf.h"

#include <QDate>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include "foundation/application.h"
#include "foundation/datam.h"
#include "platform/sys/system.h"

QString RemotePenaltyIniPath;
std::function<bool(TfrmMainf&)> TfrmMainf::loginStep;
std::function<void(TfrmMainf&)> TfrmMainf::afterLoginStep;
std::function<QString()> TfrmMainf::shortUserName;

TfrmMainf::TfrmMainf(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMainf"));
    setWindowTitle(QStringLiteral("Финансово - счетоводна информационна система"));
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // A width of 0 gives the last panel no minimum and stretch 1, so it takes the rest of the bar;
    // the others keep stretch 0.
    const int widths[4] = {160, 160, 220, 0};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(bar);
        StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (widths[i]) StatusPanels[i]->setMinimumWidth(widths[i]);
        bar->addWidget(StatusPanels[i], widths[i] ? 0 : 1);
    }
    FormCreate();
}

TfrmMainf::~TfrmMainf() {
    // The main database closes with the main window.
    if (Datam && Datam->db.isConnected()) {
        // Any error from rollback or close is swallowed, so the destructor never throws.
        try {
            Datam->Transaction.rollback();
            Datam->db.close();
        } catch (...) {
        }
    }
}

void TfrmMainf::FormCreate() {
    // A narrow strip at the top-left corner, as large as the menu, toolbar and status bar need.
    move(0, 0);
    resize(760, sizeHint().height());
}

void TfrmMainf::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ keeps later showEvents, such as showing the window again after a hide, from rerunning
    // login and the other first-show steps.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMainf::FormShow() {
    // A login hook that returns false calls AppTerminate; when no hook is set, the window goes on
    // without a login.
    if (loginStep && !loginStep(*this)) AppTerminate();
    StatusPanels[0]->setText(shortUserName ? shortUserName() : QString());
    StatusPanels[1]->setText(QStringLiteral("Дата: ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    if (afterLoginStep) afterLoginStep(*this);
    RemotePenaltyIniPath = sys::programFolder() + QStringLiteral("/RemotePenalty.ini");
}
