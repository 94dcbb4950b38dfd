/*
 * Keeps one process-wide, non-modal wait window whose bold label blinks while the window is
 * visible. CreateRecordingF makes it once, and ShowRecording and HideRecording wrap the caller's
 * work. FreeRecordingF deletes it and clears the pointer, so the other three fall back to doing
 * nothing.
 */
#include "foundation/viewers/frmrecording.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TfrmRecordingF* frmRecordingF = nullptr;

TfrmRecordingF::TfrmRecordingF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmRecordingF"));
    setWindowTitle(QStringLiteral("Осчетоводявам"));
    setModal(false);
    Label1 = new QLabel(QStringLiteral("ОСЧЕТОВОДЯВАМ"), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(
        QStringLiteral("font-size: 16pt; font-weight: bold; color: #1f4e79; padding: 16px;"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    // The label twinkles: 200 ms visible, 200 ms invisible.
    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    // Each tick swaps the text colour between the visible colour and transparent. Only the colour
    // changes, so the label keeps its size and the window does not move.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Label1->setStyleSheet(
            Label1->styleSheet().contains(QLatin1String("color: transparent"))
                ? QStringLiteral("font-size: 16pt; font-weight: bold; color: #1f4e79; padding: 16px;")
                : QStringLiteral("font-size: 16pt; font-weight: bold; color: transparent; padding: 16px;"));
    });
}

void TfrmRecordingF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The timer runs only while the window is shown: it starts after the base show and stops
    // before the base hide.
    Timer1->start();
}

void TfrmRecordingF::hideEvent(QHideEvent* event) {
    Timer1->stop();
    QDialog::hideEvent(event);
}

void CreateRecordingF() {
    if (!frmRecordingF)
        frmRecordingF = new TfrmRecordingF();
}

void FreeRecordingF() {
    delete frmRecordingF;
    frmRecordingF = nullptr;
}

void ShowRecording() {
    if (!frmRecordingF)
        return;
    frmRecordingF->show();
    // Handles pending paint and layout events, but not user input, so the window appears before
    // the caller goes on with blocking work on this thread.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void HideRecording() {
    if (frmRecordingF)
        frmRecordingF->hide();
}
