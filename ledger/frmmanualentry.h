#pragma once
// The manual debit/credit entry "Счетоводни операции" with its pickers of kinds of partida
// "Счетоводни партиди" and of the partidas of an account "Лица към счетоводна партида".

#include <QDialog>
#include <vector>

#include "ledger/manualentry.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
namespace grid {
class GridView;
}

// A list to choose one row from ("Добре" or a double click), read in its own transaction.
class TfrmRowPickerF : public QDialog {
    Q_OBJECT
  public:
    TfrmRowPickerF(const QString& title, std::vector<grid::GridColumn> columns, QWidget* parent = nullptr);
    ~TfrmRowPickerF() override;
    fb::Transaction& transaction() { return tr_; }
    // The field of the chosen row.
    QVariant Value(const QString& field) const;
    void done(int result) override;

    grid::GridView* grid;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    fb::Transaction tr_;
};

// The kinds of partida: number, name and id of the one chosen; false on "Изход" (the name
// comes back empty, the number and id keep their values).
bool PickKindPartDtKt(QString& number, QString& name, int& id);

struct PickedPartida {
    QString custNum, name, num;
    int partId = 0, custId = 0;
};
// The partidas of an account and kind number in the installation's office.
std::optional<PickedPartida> PickAccountPartida(int codeAns, const QString& kindNumber);

class TfrmManualEntryF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmManualEntryF(QWidget* parent = nullptr);
    ~TfrmManualEntryF() override;

    struct SideWidgets {
        QGroupBox* group = nullptr;
        QLineEdit* edAccount = nullptr;
        QPushButton* btnAccount = nullptr;
        QLabel* lblAccount = nullptr;
        QWidget* pagePartida = nullptr;
        QLineEdit* edKind = nullptr;
        QPushButton* btnKind = nullptr;
        QLabel* lblKind = nullptr;
        QLineEdit* edCust = nullptr;
        QPushButton* btnCust = nullptr;
        QLineEdit* edNum = nullptr;
        QLabel* lblPerson = nullptr;
        QLabel* lblPartida = nullptr;
    };

    // The window's fields into the entry, and back.
    void Collect();
    void ShowEntry();
    void ResetClick();  // the state on opening
    void ConfirmClick();
    void ContinueClick();
    void CancelClick();
    void PostClick();
    void NewClick();
    void RemoveClick();
    void PrintClick();
    // Leaving an account field.
    void AccountLeft(bool debit);
    void PickAccountClick(bool debit);
    void PickKindClick(bool debit);
    void PickPartidaClick(bool debit);
    void done(int result) override;

    ledger::TManualEntry entry;
    QLineEdit* edNumber;
    QLineEdit* edDate;
    QLineEdit* edOsn;
    QComboBox* cbStart;
    QLabel* lblSideMark;
    SideWidgets dt, kt;
    QLineEdit* edAmount;
    QPushButton* btnConfirm;
    QLineEdit* edText;
    grid::GridView* grid;
    QAction* actRemove;
    QPushButton* btnContinue;
    QPushButton* btnCancel;
    QPushButton* btnPost;
    QPushButton* btnNew;
    QPushButton* btnExit;
    QLabel* lblCount;
    QLabel* lblTotal;
    QPushButton* btnSum;
    QPushButton* btnPrint;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    SideWidgets makeSide(bool debit);
    void showSide(const ledger::EntrySide& side, SideWidgets& w);
    void refreshList();
    bool closing_ = false;
};

void ShowManualEntry();
