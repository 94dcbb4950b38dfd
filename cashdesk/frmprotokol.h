#pragma once
// "Протокол за анулиране": shows the reversed document and the one that replaced it, and on
// "Запис" writes a protocol row for the pair with the next protocol number; "Печат" prints
// the pair's protocol once one was written in this showing.

#include <QDialog>
#include <functional>

#include "cashdesk/qproto.h"

class QDateEdit;
class QLineEdit;
class QPushButton;

// The protocol window of the pair (the reversed invoice's row, the replacing document's row);
// modal, freed on return.
void ShowAnnulProtocol(int oldRowId, int newRowId);

class TfrmProtokolF : public QDialog {
    Q_OBJECT
  public:
    TfrmProtokolF(int oldRowId, int newRowId, QWidget* parent = nullptr);

    void SaveClick();   // "Запис"
    void PrintClick();  // "Печат"

    QLineEdit* edOldNum;   // "Стар Док.N:"
    QLineEdit* edOldDate;  // "Стар Док. дата"
    QLineEdit* edNewNum;   // "Нов Док.N:"
    QLineEdit* edNewDate;  // "Нов Док.дата"
    QLineEdit* edItems;    // "Сума"
    QLineEdit* edBase;     // "Дан.основа"
    QLineEdit* edRate;     // "ДДС %"
    QLineEdit* edVat;      // "Начислен ДДС"
    QLineEdit* edTotal;    // "Всичко за плащане"
    QLineEdit* edOsn;      // "Основание за анулиране"
    QDateEdit* edDate;     // "От дата"
    QLineEdit* edNumber;   // "Протокол N:"
    QPushButton* btnSave;
    QPushButton* btnPrint;
    QPushButton* btnExit;
    // What "Печат" prints, for the window's pair; replaceable by tests.
    std::function<void(int oldRowId, int newRowId)> printProtocol = &PrintProtocol;

  private:
    void load();

    int oldRowId_;
    int newRowId_;
};
