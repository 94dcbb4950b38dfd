#pragma once
// "Прекратяване на договор": the date, the ground and whether the termination day is owed;
// after the termination the cut plan is shown. Thin over dogrentend.h.

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmDogEndF : public QDialog {
    Q_OBJECT
  public:
    TfrmDogEndF(int contractId, const QString& caption, QWidget* parent = nullptr);

    QLabel* lblContract;
    QDateEdit* dEnd;       // "Дата на прекратяване"
    QLineEdit* edOsn;      // "Основание"
    QComboBox* cbDue;      // "НЕ" / "ДА"
    QPushButton* btnOk;    // "Добре"
    QPushButton* btnExit;  // "Изход"

  private:
    void End();
    int contractId_;
    QString caption_;
};

// Shows the window modally for the contract; the object is the contract's own, read when it is
// terminated. The caller refreshes its list.
void ShowDogRentEnd(int contractId, int objectId, const QString& caption);
