#pragma once
// The body shared by the certification windows of invoices issued ahead (the monthly invoices
// of a contract, the invoices of an obliged person's obligations): the condition and dates of
// the list, the list with its tick column and popup commands, the payment kind, the document's
// date and totals, and the buttons. A window adds its own head and connects its own slots.

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace grid {
class GridView;
}

namespace invpro {

struct TCertificationBody {
    QComboBox* ComboBox1 = nullptr;  // "Условие"
    QCheckBox* cb1 = nullptr;        // "Хронология на издаване"
    QDateEdit* d1 = nullptr;
    QDateEdit* d2 = nullptr;
    grid::GridView* DBGridEh1 = nullptr;
    QLabel* lbVidDoc = nullptr;
    QCheckBox* cbCashe = nullptr;    // "В брой"
    QCheckBox* cbNoCashe = nullptr;  // "Платежно нареждане"
    QDateEdit* edDate = nullptr;     // "Дата на документа"
    QLineEdit* edSum = nullptr;
    QLineEdit* edDds = nullptr;
    QLineEdit* edTotal = nullptr;
    QPushButton* SpeedButton1 = nullptr;  // "Сума"
    QPushButton* BitBtn1 = nullptr;  // "Осчетоводи плащането по маркираните фактури"
    QPushButton* BitBtn2 = nullptr;  // "Изход"
    QAction* N1 = nullptr;           // "Премахни неплатен документ"
    QAction* N4 = nullptr;           // "Анулирай неплатен документ"
    QAction* N2 = nullptr;           // "Сторнирай платен документ"
    QAction* N6 = nullptr;           // "Печат на документ"
    QAction* N8 = nullptr;           // "Изчисли неустойка"

  protected:
    // Creates the body into `top` below the window's head. The list's events go to the
    // window's event filter; the two payment kinds exclude each other.
    void BuildCertificationBody(QDialog* window, QVBoxLayout* top);
};

}  // namespace invpro
