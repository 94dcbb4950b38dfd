#pragma once
// The windows of backup, restore and SQL scripts: "Database Backup", "Database Restore" and
// "Реструктуриране на базата". What they run is in maintenance.h.

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace admin {

class TDatam;

class TfrmBackUpF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmBackUpF(TDatam& dm, QWidget* parent = nullptr);
    QLineEdit* edSourceServer;
    QLineEdit* edSource;
    QLineEdit* edTargetServer;
    QLineEdit* edTarget;
    QPushButton* btnBackup;
    QPushButton* btnExit;

  private:
    TDatam& dm_;
};

class TfrmDbRestoreF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDbRestoreF(TDatam& dm, QWidget* parent = nullptr);
    QLineEdit* edSourceServer;
    QLineEdit* edSource;
    QPushButton* btnBrowse;
    QLineEdit* edTargetServer;
    QLineEdit* edTarget;
    QPushButton* btnRestore;
    QPushButton* btnExit;

  private:
    TDatam& dm_;
};

class TfrmRestF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmRestF(TDatam& dm, QWidget* parent = nullptr);
    QLineEdit* edPath;
    QPushButton* btnChoose;
    QPlainTextEdit* edSql;
    QPushButton* btnStart;
    QPushButton* btnExit;

  private:
    void chooseFile();
    void start();
    TDatam& dm_;
};

// The entry points: each window shown modally.
void ShowBackup();
void ShowRestore();
void ShowScriptRunner();

}  // namespace admin
