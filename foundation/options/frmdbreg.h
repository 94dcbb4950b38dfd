#pragma once
// The connection dialogs "Регистрация на база данни" of the main and the licences database.

#include <QDialog>

class QRadioButton;
class QLineEdit;
class QComboBox;
class QPushButton;
class QLabel;

class TfrmDBRegF : public QDialog {
    Q_OBJECT
  public:
    // withLogFile: the main database's dialog also asks for the log file.
    explicit TfrmDBRegF(bool withLogFile = true, QWidget* parent = nullptr);

    void setValues(const QString& server, const QString& path, int kindServer, int kindProtocol,
                   const QString& logFile, const QString& user, const QString& password);
    // Applies the dialog's fields to the values, as after OK.
    void takeValues(QString& server, QString& path, int& kindServer, int& kindProtocol, QString& logFile,
                    QString& user, QString& password) const;

    QRadioButton* rbLocal;
    QRadioButton* rbRemote;
    QLineEdit* edServer;
    QComboBox* cbProtocol;
    QLineEdit* edDatabase;
    QPushButton* btnDatabase;
    QLabel* lbLog = nullptr;
    QLineEdit* edLog = nullptr;
    QPushButton* btnLog = nullptr;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QPushButton* btnOk;
    QPushButton* btnCancel;

  private:
    void setLocal(bool local);
    void okClicked();
    void chooseDatabase();
    void chooseLog();
    bool withLog_;
};

class TfrmDBLicRegF : public TfrmDBRegF {
    Q_OBJECT
  public:
    explicit TfrmDBLicRegF(QWidget* parent = nullptr) : TfrmDBRegF(false, parent) {}
};

// True on OK, when the arguments hold the new values.
bool ShowDBRegDialog(QString& server, QString& path, int& kindServer, int& kindProtocol, QString& logFile,
                     QString& user, QString& password);
bool ShowDBLicRegDialog(QString& server, QString& path, int& kindServer, int& kindProtocol, QString& user,
                        QString& password);
