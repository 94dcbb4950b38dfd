/*
 * Builds the splash and about window: a frameless white dialog with the program title on a
 * gradient label, then the version line and the kernel line, centred on the primary screen.
 * ShowAbout reuses it with an OK button and its own object name and caption.
 */
#include "foundation/shell/frmsplash.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSysInfo>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "platform/ui/uiservice.h"

QString ProgramVersionText() {
    return QStringLiteral("Version: %1.%2.%3.%4")
        .arg(ZV_VERSION_MAJOR)
        .arg(ZV_VERSION_MINOR)
        .arg(ZV_VERSION_PATCH)
        .arg(ZV_VERSION_TWEAK);
}

QString SystemVersionText() {
    QString kernel = QSysInfo::kernelType();
    // Only the first letter is raised, so "linux" becomes "Linux". An empty kernel type skips this
    // step and leaves a leading space before the release.
    if (!kernel.isEmpty())
        kernel[0] = kernel[0].toUpper();
    return kernel + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

TfrmSplash::TfrmSplash(QWidget* parent, bool withOkButton) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // The selector names the class, so the white background and border apply to the dialog and not
    // to its child labels.
    setStyleSheet(QStringLiteral("TfrmSplash { background: white; border: 1px solid #404040; }"));
    lbPicture = new QLabel(kAppTitle, this);
    lbPicture->setAlignment(Qt::AlignCenter);
    lbPicture->setMinimumSize(420, 140);
    lbPicture->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1f4e79, stop:1 #5b9bd5);"
                       "color: white; font-size: 16pt; font-weight: bold; padding: 12px;"));
    lbPicture->setWordWrap(true);
    lbVersion = new QLabel(ProgramVersionText(), this);
    lbSystem = new QLabel(SystemVersionText(), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbPicture);
    layout->addWidget(lbVersion);
    layout->addWidget(lbSystem);
    if (withOkButton) {
        btnOk = new QPushButton(QStringLiteral("OK"), this);
        btnOk->setDefault(true);
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(btnOk);
        layout->addLayout(row);
        connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    }
    // Sizing first makes rect() final, so the centre offset uses the real size. With no primary
    // screen the window keeps its default position.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowAbout(const QString& text1, const QString& text2) {
    TfrmSplash about(nullptr, true);
    about.setObjectName(QStringLiteral("TfrmAbout"));
    about.setWindowTitle(QStringLiteral("Авторство"));
    if (!text1.isEmpty() && !text2.isEmpty())
        about.setWindowTitle(about.windowTitle() + QLatin1Char(' ') + text1);
    ui::execDialog(about);
}
