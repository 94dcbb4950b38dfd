#pragma once
// The find-next prompt of the registers' search loops: each confirmation looks for the next
// match from the current row, closing the window ends the loop.

#include <QDialog>

class QPushButton;

// "Търси следваща стойност": accepted for the next match, rejected to stop.
class TfrmLocateNextF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmLocateNextF(QWidget* parent = nullptr);
    QPushButton* btnFind;
    QPushButton* btnExit;
};
