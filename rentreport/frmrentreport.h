#pragma once
// The one window of the rent report program: "Справка за финансови отношения по наемни
// отношения". Counts the contracts of model 0 on the record-count worker and fills the chosen
// model's RTF template (rentreport.h), then opens the document.

#include <QDialog>
#include <memory>
#include <optional>

#include "rentreport/rentreport.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class TBaseDb_Thread;

namespace drusel {

// "Моля изчакайте...": the program's wait window, without controls, shown while the contracts are
// counted.
class TfrmGaugeF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmGaugeF(QWidget* parent = nullptr);
};

class TfrmMainF : public QDialog {
    Q_OBJECT
  public:
    // Connects to the settings' database; fb::Error when it cannot.
    explicit TfrmMainF(const rentrep::ReportIni& ini, QWidget* parent = nullptr);
    ~TfrmMainF() override;

    QComboBox* cbKind = nullptr;
    QCheckBox* chkAll = nullptr;
    QDateEdit* deFrom = nullptr;
    QDateEdit* deTo = nullptr;
    QComboBox* cbAmount = nullptr;
    QLabel* lblCount = nullptr;
    QRadioButton* rbModel0 = nullptr;
    QRadioButton* rbModel1 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnExit = nullptr;

    // The count of the statement on the worker, waiting while events go on; nothing when the
    // worker reported an error (shown in a box captioned "Error").
    std::optional<qint64> CountOnWorker(const QString& sql, int kind);
    void ReportSelectedContracts();
    void ReportContractsWithOperations();
    void OkClick();
    fb::Database& database() { return db_; }
    TfrmGaugeF* waitWindow() { return wait_.get(); }
    TBaseDb_Thread* worker() { return worker_.get(); }
    // The owner's line of the reports, from the configuration row.
    const QString& ownerHeader() const { return owner_; }
    // The folder of the templates and documents (the program folder unless a test sets one).
    QString folder;

  private:
    fb::Database db_;
    std::unique_ptr<TBaseDb_Thread> worker_;
    std::unique_ptr<TfrmGaugeF> wait_;
    QString owner_;
};

// The program: the settings file of the program folder, the window, the run. The exit code.
int RunRentReportProgram();

}  // namespace drusel
