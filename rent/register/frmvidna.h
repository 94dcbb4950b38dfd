#pragma once
// The windows of the kinds of rent relation: the register, the add/edit form of a kind, the
// kind of relation, the automatic numbering, the access windows and the password prompt.
// What they decide and write is in vidna.h.

#include <QDialog>

#include "platform/fb/transaction.h"
#include "rent/register/kindwindows.h"
#include "rent/register/vidna.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
namespace grid {
class GridView;
}

// "Видове договори за наем, разрешителни, такси и др. ", modal.
void ShowVidNaRegister();
// The add/edit form of a kind (0: a new kind); true after a save.
bool ShowVidNaEdit(int code);
// "Вид отношение" of the kind, starting on its current kind of relation; true after a save.
bool ShowVidNaKindRent(int code, int kindRent);
// "Начални стойности и конфигуриране" of the kind's numbering; true after a save.
bool ShowVidNaAutoNum(int code);
// "Достъп до видове наемни отношения".
void ShowVidNaSecurity();
// "Достъп на лица до наемно отношение"; true after a save.
bool ShowVidNaUsers(int code, const QString& name);
// "Парола за достъп": the typed text, empty when left with "Изход" or closed.
QString AskSimplePassword();

class TfrmVidNaF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmVidNaF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actSecurity;
    QAction* actExit;
    // The popup of the grid.
    QAction* actKindRent;
    QAction* actAutoNum;
    QAction* actBank;
    QAction* actApplyOsn;
    // The current kind's accounts and invoice data.
    QLabel *lbArAns, *lbArName, *lbPrNum, *lbPrName;
    QLabel *lbAlAns, *lbAlName, *lbPlNum, *lbPlName, *lbNoInterest;
    QLabel *lbAr7Ans, *lbAr7Name, *lbAl7Ans, *lbAl7Name;
    QLabel *lbNDef, *lbADef, *lbApplyOsn, *lbBank, *lbIban, *lbBic;

  protected:
    void done(int result) override;

  private:
    void RowChanged(int row);
    int currentCode() const;  // -1 when the grid is empty
};

class TfrmAddVidNaF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddVidNaF(int code, QWidget* parent = nullptr);

    // The form as filled in.
    TVidNaInput input() const;

    QLineEdit* edName;
    QComboBox* cbAr;
    QComboBox* cbPr;
    QComboBox* cbInterest;  // "Забранява се ..." / "Разрешава се ..."
    QComboBox* cbAl;
    QComboBox* cbPl;
    QRadioButton* rbStatutory;
    QRadioButton* rbContractual;
    QDoubleSpinBox* edPercent;
    QComboBox* cbAr7;
    QComboBox* cbAl7;
    QLineEdit* edNDef;
    QLineEdit* edADef;
    QToolButton* btnNDef;
    QToolButton* btnADef;
    QRadioButton* rbRent;
    QRadioButton* rbSidewalk;
    QLabel *lbArNum, *lbPrNum, *lbAlNum, *lbPlNum, *lbAr7Num, *lbAl7Num;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void ChooseTemplate(QLineEdit* edit);
    int code_;
    TKindAccountBoxes accounts_;
};

class TfrmRent_or_TrotF : public QDialog {
    Q_OBJECT
  public:
    TfrmRent_or_TrotF(int code, int kindRent, QWidget* parent = nullptr);

    QRadioButton* rbRent;
    QRadioButton* rbSidewalk;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    int code_;
    fb::Transaction tr_;
};

class TfrmVidnaAutoNumF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmVidnaAutoNumF(int code, QWidget* parent = nullptr);

    TVidNaAutoNum settings() const;

    QCheckBox* chkUse;
    QLineEdit* edSerial;
    QLineEdit* edFrom;
    QLineEdit* edTo;
    QLineEdit* edFill;
    QLineEdit* edLength;
    QLineEdit* edTest;
    QPushButton* btnTest;
    QPushButton* btnSave;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    int code_;
    fb::Transaction tr_;
};

class TfrmVidnasecurF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmVidnasecurF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actAccess;  // the popup item "Достъп до наемното отношение"
    QPushButton* btnUsers;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void RowChanged(int row);
    int currentCode() const;
    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

class TfrmVidNaSecuredUsersF : public QDialog {
    Q_OBJECT
  public:
    TfrmVidNaSecuredUsersF(int code, const QString& name, QWidget* parent = nullptr);

    QLabel* lbKind;
    QTreeWidget* lvUsers;
    QPushButton* btnSave;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    int code_;
    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

class TfrmSimplePasswordF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSimplePasswordF(QWidget* parent = nullptr);

    QLineEdit* edPassword;
    QPushButton* btnOk;
    QPushButton* btnExit;
};
