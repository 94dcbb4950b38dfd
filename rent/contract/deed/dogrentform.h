#pragma once
// The body the three contract forms share: the conclusion (frmadddogrentf.h), the edit
// (frmeddogrentf.h) and the annex (frmaneksdogrentf.h). It makes the contract's terms (kind,
// number, dates, rent, request, the three flags, the fee for waste), lays them out, reads them
// back, and gives the panes of tenant and object, the calculators and the choice of the print
// template. A form names the fields as before and adds only what its own work needs.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QString>
#include <memory>

#include "foundation/widgets/registerwidgets.h"

class QComboBox;
class QDialog;
class QFormLayout;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;
struct Dogrent;

// How a form names and shows the terms. The fields are made in the order of the members, which
// is their order under Tab; a name left null leaves its field out.
struct TDogRentTermsLook {
    const char* kind;
    const char* number;
    const char* numberButton = nullptr;  // "..." beside the number
    const char* dateFrom;
    const char* dateTo;
    const char* rent;
    const char* rentButton = nullptr;  // "..." beside the rent: the currency of the rent
    const char* reqIn;
    const char* reqDate;
    const char* dds;
    const char* olix;
    const char* rej;
    const char* trashPanel = nullptr;  // "Такса смет" with its amount
    const char* trash = nullptr;
    QString kindCaption = QStringLiteral("Вид договор");
    QString numberCaption = QStringLiteral("Договор N:");
    QString reqDateCaption = QStringLiteral("Вх.Дата");
    QString rentSuffix = QStringLiteral(" лв");
    // Rows end in a stretch, so that their fields keep their own width.
    bool stretchRows = true;
};

class TDogRentTerms {
  public:
    TDogRentTerms(QWidget* owner, const TDogRentTermsLook& look);

    // The rows of kind, number, dates, rent and request, in this order.
    void AddRows(QFormLayout* form) const;
    // The three flags one under another.
    QVBoxLayout* FlagsColumn() const;

    // The kinds of rent relation into the box (none chosen).
    void FillKinds() const;
    // A form over a kept contract: its kind shown and fixed.
    void ShowKind(int kind) const;
    // A chosen kind: the interest flag, the fee for waste and the kind's contract template.
    void ApplyKind(QString& templateName) const;
    // A form over a kept contract: its terms as they are (the flags only where allowed).
    void ShowTerms(const Dogrent& d) const;

    // The terms as typed into a form's input.
    template <class Input>
    void Read(Input& in) const;

    QComboBox* kind;
    QLineEdit* number;
    QToolButton* numberButton = nullptr;
    QLineEdit* dateFrom;
    QLineEdit* dateTo;
    QDoubleSpinBox* rent;
    QToolButton* rentButton = nullptr;
    QLineEdit* reqIn;
    QLineEdit* reqDate;
    QCheckBox* dds;
    QCheckBox* olix;
    QCheckBox* rej;
    QGroupBox* trashPanel = nullptr;
    QDoubleSpinBox* trash = nullptr;

  private:
    QWidget* owner_;
    TDogRentTermsLook look_;
};

template <class Input>
void TDogRentTerms::Read(Input& in) const {
    in.number = number->text();
    if constexpr (requires { in.dateFrom; })
        in.dateFrom = dateFrom->text();
    in.dateTo = dateTo->text();
    in.rent = rent->value();
    in.reqIn = reqIn->text();
    in.reqDate = reqDate->text();
    in.isDds = dds->isChecked();
    in.isOlix = olix->isChecked();
    in.isRej = rej->isChecked();
    if constexpr (requires { in.staticTrash; })
        in.staticTrash = trash ? trash->value() : 0.0;
}

// A "..." button beside a field.
QToolButton* DogRentDots(QWidget* parent, const char* name, const QString& toolTip = QString());
// A button of a form's tool rows; Enter does not press it.
QPushButton* DogRentButton(QWidget* parent, const QString& caption, const char* name);
// The form's "Добре" and "Изход"; "Добре" is no default button, as Enter moves between fields.
OkExitRow DogRentOkRow(QDialog* form);
// The read-only pane of the tenant or the object, in the editors' font.
QPlainTextEdit* DogRentPane(QWidget* parent, const char* name, int height);
// A form over a kept contract: its tenant and object into their panes.
void ShowDogRentParties(const Dogrent& d, QPlainTextEdit* tenant, QPlainTextEdit* object);
// "Обикновен калкулатор": the command of the settings key [SELVARO] Calculator (a warning when it
// cannot start).
void StartCalculator();
// "Калкулатори": the plain calculator and the two interest calculators.
QMenu* DogRentCalculators(QWidget* owner);
// "Макет на документ": another template for the print; the name stays when none is chosen.
void ChooseDogRentTemplate(QWidget* owner, QString& templateName);
