#pragma once
// The two one-amount dialogs of the household-waste fee: TfrmTrashSumaF asks the base on
// which the fee is due, TfrmTrashDirectF the fee itself.

#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmTrashAmountF : public QDialog {
    Q_OBJECT
  public:
    // The amount typed (0 when it is not a number).
    double Amount() const;

    QLineEdit* nS;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    TfrmTrashAmountF(const QString& caption, const QString& label, QWidget* parent);
};

class TfrmTrashSumaF : public TfrmTrashAmountF {
    Q_OBJECT
  public:
    explicit TfrmTrashSumaF(QWidget* parent = nullptr);
};

class TfrmTrashDirectF : public TfrmTrashAmountF {
    Q_OBJECT
  public:
    explicit TfrmTrashDirectF(QWidget* parent = nullptr);
};
