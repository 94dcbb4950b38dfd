#pragma once
// The person search in a penalty database, "Търсене на лице ": the kind, the search type and text
// with the recent texts, the list filled by the search thread as rows arrive, its saving and its
// options; choosing a row links the person to a local person. One window for both local models
// (TfrmSrchF of model 0, TfrmSrchPlvF of model 1); the rules are in penaltysearch.h.

#include <QDialog>
#include <memory>
#include <vector>

#include "penalties/penaltysearch.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QTableWidget;

namespace penalty {

class TfrmSrchF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmSrchF(const TPenaltyModel& model = TPenaltyModel::Model0(), QWidget* parent = nullptr);
    ~TfrmSrchF() override;

    // "Старт" ("Отново", Enter in the search text).
    void StartClick();
    // "Стоп": the search ends at its next row; the rows found stay and the window is idle.
    void StopClick();
    void SaveClick();
    void SaveAsClick();
    // A double click, Enter in the list, or a click with hot tracking on.
    void ChooseClick();
    // The kind chosen in the list of kinds.
    void KindChanged();

    bool searching() const { return searching_; }
    int rowCount() const;
    const TSrchCust* recordOfRow(int row) const;
    // The chosen person: the id in the penalty database, the kind and the local person.
    int penaltyPersonId = 0, kindId = 0, localCustId = 0;

    QComboBox* cbKind;
    QComboBox* cbType;
    QComboBox* cbText;
    QCheckBox* chkAnywhere;
    QTableWidget* lv;
    QLabel* lbStatus;
    QLabel* lbIntranet;
    QProgressBar* progress;
    QAction *actStart, *actStop, *actAgain, *actSave, *actSaveAs, *actExit;
    QAction *actGridLines, *actHotTrack, *actRowSelect;

  protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void LoadKinds();
    void ReadSettings();
    void WriteSettings();
    void RememberText(const QString& typed);
    void SetSearching(bool on);
    void AddRow(const TSrchCust& c);
    void EndSearch();
    void EnableActions();
    void WriteList(const QString& path, bool append);

    const TPenaltyModel& model_;
    TMYDB mydb_;
    bool searching_ = false;
    bool closing_ = false;
    int generation_ = 0;
    int counter_ = 0;
    std::unique_ptr<TChildThread> thread_;
    std::vector<TSrchCust> records_;
    QString mruLetters_;
    QString lastFile_;
};

// The same window for penalty model 1.
class TfrmSrchPlvF : public TfrmSrchF {
    Q_OBJECT
  public:
    explicit TfrmSrchPlvF(QWidget* parent = nullptr) : TfrmSrchF(TPenaltyModel::Model1(), parent) {}
};

// The search window of the model; true on a chosen and linked person.
bool PickPenaltyPayer(int& personId, int& kindId, int& localPersonId);
bool PickPenaltyPayerModel1(int& personId, int& kindId, int& localPersonId);

}  // namespace penalty
