#pragma once
// The login dialog "Достъп до системата": short user name and password of an employee.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TPasswordDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    QLineEdit* edUser;       // "Потребител", taken in capitals as typed
    QLineEdit* edPassword;   // "Парола", masked
    QPushButton* btnOk;      // "Потвърди"
    QPushButton* btnCancel;  // "Отказ"

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void confirm();
};

// Shows the login dialog; true when an employee logged in.
bool ShowLogin();
