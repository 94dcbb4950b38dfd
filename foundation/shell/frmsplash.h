#pragma once
// The splash window shown while the program starts, and the about box of the same layout.

#include <QDialog>

class QLabel;
class QPushButton;

// "Version: 1.0.0.0" from the program's version.
QString ProgramVersionText();
// The operating system line: kernel name and release.
QString SystemVersionText();

class TfrmSplash : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSplash(QWidget* parent = nullptr, bool withOkButton = false);
    QLabel* lbPicture;
    QLabel* lbVersion;
    QLabel* lbSystem;
    QPushButton* btnOk = nullptr;
};

// The about box "Авторство"; when both texts are given its caption gets the first one.
void ShowAbout(const QString& text1, const QString& text2);
