/*
 * Builds the progress note as an information icon beside two stacked labels, in a fixed 345×58
 * frameless dialog that stays on top and is centred on the primary screen. TProgressDlg owns one
 * such form and repaints a label as soon as its text is set, so the note shows the new text at
 * once even while the caller keeps the event loop busy.
 */
#include "rent/reports/progressdlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TfrmProgress::TfrmProgress(QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
    setObjectName(QStringLiteral("TfrmProgress"));
    setFixedSize(345, 58);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lbl1 = new QLabel(this);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl2 = new QLabel(this);
    lbl2->setObjectName(QStringLiteral("lbl2"));
    lbl2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lbl2->setMinimumWidth(280);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(lbl1);
    texts->addWidget(lbl2);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    centre();
}

// With no primary screen the note stays where Qt placed it.
void TfrmProgress::centre() {
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmProgress::setLine2(const QString& text) {
    // Before the label is laid out, its contents width is still 0, so the 280-pixel minimum width
    // is used as the room instead. The text is elided to that room less both margins and 4 more
    // pixels, and the full text stays in the tooltip.
    const int room = lbl2->contentsRect().width() > 0 ? lbl2->contentsRect().width() : lbl2->minimumWidth();
    lbl2->setText(lbl2->fontMetrics().elidedText(text, Qt::ElideRight, room - 2 * lbl2->margin() - 4));
    lbl2->setToolTip(text);
}

TProgressDlg::TProgressDlg() : form_(std::make_unique<TfrmProgress>()) {}
TProgressDlg::~TProgressDlg() = default;

void TProgressDlg::Show() {
    form_->show();
    form_->repaint();
}

void TProgressDlg::Hide() {
    form_->hide();
}

void TProgressDlg::setText1(const QString& text) {
    form_->lbl1->setText(text);
    form_->lbl1->repaint();
}

void TProgressDlg::setText2(const QString& text) {
    form_->setLine2(text);
    form_->lbl2->repaint();
}
