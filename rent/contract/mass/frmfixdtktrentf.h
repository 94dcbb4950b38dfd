#pragma once
// "Анализ и автоматични корекции на вътрешни операции ": the walk over the internal articles
// with partida texts, to be run while nobody else works. Thin over fixdtktrent.h.

#include <QDialog>

class QProgressBar;
class QPushButton;

class TfrmFixDtKtRentF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFixDtKtRentF(QWidget* parent = nullptr);

    // "Добре": the confirmation, the walk and its message; closes with OK when done.
    void Run();

    QProgressBar* progress;
    QPushButton* BitBtn1;  // "Добре"
    QPushButton* BitBtn2;  // "Изход"
};

void ShowFixDtKtRent();
