#pragma once
// The correction of duplicated persons "Корекция на данни за лице" and the list of a
// payer's accounting documents "Счетоводни Операции за Вносител".

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "persons/personmerge.h"
#include "persons/personwindows.h"
#include "platform/fb/transaction.h"
#include "platform/fb/value.h"

class QAction;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
namespace grid {
class GridView;
}

class TfrmFixCustF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFixCustF(QWidget* parent = nullptr);
    ~TfrmFixCustF() override;

    // Double click on a candidate: marks it as the person that stays.
    void MarkKept(int row);
    // "Премахни дублираните варианти на избраното лице".
    void MergeClick();

    grid::GridView* gridUpper;  // the candidates, all removed by the merge
    grid::GridView* gridLower;  // the person that stays
    QAction* actDropCandidate;
    QAction* actAccounts;
    QAction* actOperations;
    QAction* actDropKept;
    QPushButton* btnMerge;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void DropCandidate();
    void DropKept();

    bool lowerEverFilled_ = false;
    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

class TfrmCustOperationF : public QDialog {
    Q_OBJECT
  public:
    TfrmCustOperationF(const QString& statement, const QString& heading, const TStatementParams& params,
                       QWidget* parent = nullptr);
    ~TfrmCustOperationF() override;

    QPlainTextEdit* mmHeading;
    grid::GridView* DBGridEh1;
    grid::GridView* DBGridEh2;  // the lines of the current document
    QCheckBox* cbLines;
    QLabel* lbOsn;
    QAction* actSum;
    QAction* actPrint;
    QAction* actExit;

  protected:
    void done(int result) override;

  private:
    void RowChanged(int row);
    void PrintClick();

    QString heading_;
};
