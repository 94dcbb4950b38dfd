#pragma once
// The person search in a penalty database, "Търсене на лице ": the kind, the search type and text
// with the recent texts, the list filled by the search thread as rows arrive, its saving and its
// options; choosing a row links the person to a local person. One window for every model
// (TfrmSrchF of model 0, TfrmSrchPlvF of model 1, TfrmSrchRemotePlvF of the remote model, which
// chooses a base in place of a kind); the rules are in penaltysearch.h.

#include <QDialog>
#include <memory>
#include <vector>

#include "penalties/penaltysearch.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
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

  protected:
    const TPenaltyModel& model_;
    TMYDB mydb_;
    QFormLayout* form_ = nullptr;

  private:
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

// The search of the remote model: the radio group "Глоба или имуществена санкция" chooses one of
// the four bases (kinds 20 to 23) and its penalty database from "RemotePenalty.ini".
class TfrmSrchRemotePlvF : public TfrmSrchF {
    Q_OBJECT
  public:
    explicit TfrmSrchRemotePlvF(QWidget* parent = nullptr);

    // A click on a base of the radio group.
    void BaseClicked(int base);
    int baseIndex() const { return baseIndex_; }
    // The penalty database searched, trimmed.
    QString databaseName() const;

    QGroupBox* rgBase;
    QButtonGroup* bases;

  private:
    int baseIndex_ = 0;
};

// The search window of the model; true on a chosen and linked person.
bool PickPenaltyPayer(int& personId, int& kindId, int& localPersonId);
bool PickPenaltyPayerModel1(int& personId, int& kindId, int& localPersonId);
// The remote model's: also the base's penalty database (trimmed) and the base (0 to 3); on
// cancel the ids are 0, the name empty and the base not set.
bool PickRemotePenaltyPayer(int& personId, int& kindId, int& localPersonId, QString& dbPath, int& baseIndex);

}  // namespace penalty
