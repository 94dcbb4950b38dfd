#pragma once
// The windows of the objects let for rent: the register (also the object picker of the
// contract forms), the object form, the search and filter windows and the tenants history.

#include <QDialog>
#include <optional>
#include <vector>

#include "platform/fb/transaction.h"
#include "rent/register/mobj.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
namespace grid {
class GridView;
class RowModel;
}  // namespace grid

// The register, modal: the id of the object double-clicked, 0 when left otherwise.
int PickMobj();
// The same, starting on the object given (when above 0); a choice replaces the id.
void PickMobjFrom(int& objectId);
// The object form; 0 enters a new object.
void ShowMobjEdit(int objectId);
// The search window: the id of the object double-clicked, 0 when cancelled.
int PickMobjSearch();
// The filter window: its condition, values and caption; none when cancelled.
std::optional<TMobjQuery> AskMobjFilter();
// The tenants history of the object.
void ShowMobjTenants(int objectId);

class TfrmMobjF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMobjF(int startId = 0, QWidget* parent = nullptr);
    void Refresh();
    // The register's filter (from the list "Филтър:" or the filter window) and a reread.
    void SetFilter(const TMobjQuery& query);
    int CurrentId() const;  // 0 when none
    bool LocateId(int id);

    QAction* actExit;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actFind;
    QAction* actSearch;
    QAction* actFilter;
    QAction* actPrint;
    QAction* actFixHistory;
    QAction* actTenants;
    QLabel* lbFilter;
    grid::GridView* DBGridEh1;
    QComboBox* cbBusy;
    QCheckBox* cbShowTenant;
    QLabel* lbTenant;
    QPushButton* btnTenant;

    int chosenId = 0;

  protected:
    void done(int result) override;

  private:
    void ShowDetails(int row);
    void SortByTitle(int column);

    TMobjQuery query_;
    std::vector<TMobjSortMark> marks_;
    QList<QLabel*> details_;
    fb::Transaction trTenant_;
    int tenantCustId_ = 0;
};

class TfrmAddObjF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddObjF(int objectId, QWidget* parent = nullptr);
    // The form's fields as an object.
    TMobjData Data() const;
    // "Добре": true when saved.
    bool Save();

    QLineEdit* edName;
    QComboBox* cbRegion;
    QLineEdit* edTvm;
    QComboBox* cbNasme;
    QComboBox* cbRaion;
    QComboBox* cbStreet;
    QLineEdit* edAddr;
    QComboBox* cbKindEstate;
    QComboBox* cbActivity;
    QComboBox* cbSubject;
    QComboBox* cbZone;
    QLineEdit* edM2;
    QLineEdit* edTM2;
    QLineEdit* edObjN;
    QComboBox* cbStatus;
    QPlainTextEdit* mmNote;
    QLineEdit* edSheme;
    QLineEdit* edKvNum;
    QLineEdit* edKv;
    QLineEdit* edParcel;
    QLineEdit* edCarNum;
    QLineEdit* edCarModel;
    QPushButton* btnPrint;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void FillSettlements();
    void FillDistricts();
    void FillStreets();
    void FillKinds();
    void FillActivities();
    void FillSubjects();

    int id_;
    int modifyLevel_ = 0;
    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

class TfrmFindObjF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFindObjF(QWidget* parent = nullptr);
    void Search();

    QComboBox* cbNasme;
    QLineEdit* edTvm;
    QLineEdit* edStreet;
    QLineEdit* edName;
    QLineEdit* edObjN;
    QLineEdit* edCarNum;
    QPushButton* btnFind;
    QPushButton* btnClear;
    QPushButton* btnExit;
    grid::GridView* DBGridEh1;

    int chosenId = 0;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trOwn_;
};

class TfrmFltObjF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFltObjF(QWidget* parent = nullptr);
    TMobjFilter Criteria() const;

    QComboBox* cbNasme;
    QComboBox* cbRaion;
    QLineEdit* edStreet;
    QLineEdit* edName;
    QComboBox* cbKindEstate;
    QComboBox* cbActivity;
    QComboBox* cbZone;
    QPushButton* btnOk;
    QPushButton* btnExit;

    TMobjQuery result;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trOwn_;
};

class TfrmMobjhF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMobjhF(int objectId, QWidget* parent = nullptr);

    grid::GridView* DBGridEh1;
    QAction* actExit;
    QAction* actPrint;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trOwn_;
};
