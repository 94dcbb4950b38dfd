#pragma once
// The windows of the household-waste fee: its settings for rent payments and the yearly
// recalculation of the fee held as obligations. What they decide and write is in trashfee.h.

#include <QDate>
#include <QDialog>
#include <functional>

#include "platform/sys/clock.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

// "Настройка за такса смет", modal.
void ShowTrashSettings();
// "Автоматична обработка на предварителни плащания на такса смет", modal.
void ShowTrashRecalculation();

class TfrmTrashAutoF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTrashAutoF(QWidget* parent = nullptr);

    // The change rule of the choice: "НЕ" empties and disables the fields, "ДА" fills them from the
    // stored settings and enables them.
    void ChoiceChanged(int index);
    // "Запис": the four settings written and the configuration reloaded; the window closes with OK.
    // A database error is shown and the window stays open.
    void Save();

    QLabel* lbNote;
    QComboBox* cbCharged;  // "НЕ" / "ДА"
    QDoubleSpinBox* edPromil;
    QComboBox* cbAccount;
    QComboBox* cbDds;  // "Освободени сделки" / "Облагаеми сделки"
    QPushButton* btnSave;
    QPushButton* btnExit;

  protected:
    void done(int result) override;
};

class TfrmTrashCalculateF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTrashCalculateF(QWidget* parent = nullptr);

    // "Изпълни преизчисленията на такса смет": the date gates, the confirmation, the procedure in one
    // write transaction under the progress window, the closing information.
    void Run();

    // The workstation's day (tests give another).
    std::function<QDate()> workstationDay = [] { return sys::today(); };

    QPushButton* btnRun;
    QPushButton* btnExit;
};
