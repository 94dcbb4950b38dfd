#pragma once
// The windows of the small registers that describe an object: streets, kinds of object,
// kinds of activity, and the kinds of activity with their subjects. They are opened from
// the "+" buttons of the object form, which rereads its lists afterwards.

#include <QDialog>

#include "platform/fb/transaction.h"
#include "rent/register/objectkinds.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace grid {
class GridView;
}

// "Регистър Улици".
void ShowStreets();
// The street form; 0 enters a new street.
void ShowStreetEdit(int streetId);
// "Видове обекти".
void ShowKindEstate();
// "Видове дейности".
void ShowActivityKinds();
// "Видове и предмети на дейност".
void ShowActivities();
// The subject form; 0 enters a new subject under the kind given.
void ShowActivitySubjectEdit(int subjectId, int kindId);

// The input box: caption, prompt and the text, prefilled. True when confirmed.
bool AskText(const QString& caption, const QString& prompt, QString& text);

class TfrmInputTextF : public QDialog {
    Q_OBJECT
  public:
    TfrmInputTextF(const QString& caption, const QString& prompt, const QString& text,
                   QWidget* parent = nullptr);

    QLabel* lbPrompt;
    QLineEdit* edText;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

class TfrmStreetsF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmStreetsF(QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actFind;
    QAction* actExit;

  protected:
    void done(int result) override;

  private:
    int currentId() const;  // 0 when none
};

class TfrmAddStreetF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddStreetF(int streetId, QWidget* parent = nullptr);

    QLineEdit* edPrefix;
    QLineEdit* edName;
    QCheckBox* cbQuotes;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    int id_;
};

// The register of kinds of object or of kinds of activity.
class TfrmKindRegisterF : public QDialog {
    Q_OBJECT
  public:
    TfrmKindRegisterF(const TKindTable& table, const QString& caption, QWidget* parent = nullptr);
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actExit;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;

  protected:
    void done(int result) override;

  private:
    const TKindTable& table_;
    fb::Transaction trOwn_;
};

class TfrmKindEstateF : public TfrmKindRegisterF {
    Q_OBJECT
  public:
    explicit TfrmKindEstateF(QWidget* parent = nullptr);
};

class TfrmVidDejnostF : public TfrmKindRegisterF {
    Q_OBJECT
  public:
    explicit TfrmVidDejnostF(QWidget* parent = nullptr);
};

class TfrmGrf : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmGrf(QWidget* parent = nullptr);
    void RefreshKinds();
    void RefreshSubjects();

    QComboBox* cbKind;
    QToolButton* btnNewKind;
    grid::GridView* DBGridEh1;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actPrint;
    QAction* actExit;

  protected:
    void done(int result) override;

  private:
    fb::Transaction trOwn_;
};

class TfrmAddEntityF : public QDialog {
    Q_OBJECT
  public:
    TfrmAddEntityF(int subjectId, int kindId, QWidget* parent = nullptr);

    QComboBox* cbKind;
    QLineEdit* edName;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    int id_;
};
