#pragma once
// "Финансово задължение за документа": the correction of one licence fee (what is due and the
// interest, with their dates); the paid amounts stay and the balances follow.

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace fb {
class Database;
}

namespace lic {

struct LicFeeEdit {
    int id = 0;
    int year = 0;
    double toPay = 0;
    QDate payableTo;
    double lix = 0;
    QDate lastOlix;  // none when empty
    double nk = 0, ns = 0, nlk = 0, nls = 0;
    double shownToPay = 0, shownLix = 0;  // as read
};

namespace edittexts {
inline const QString kPaidAboveFee = QStringLiteral(
    "Операцията е недопустима защото лицето е платило по дoкумента %1 , а Вие го задължавате с %2.\r"
    "Да приема ли Вашето действие въпреки предупреждението? Отговорността за тази операция е изцяло Ваша!");
inline const QString kPaidAboveLix = QStringLiteral(
    "Операцията е недопустима защото лицето е платило по дoкумента %1 лихви , а Вие го задължавате с %2.\r"
    "Да приема ли Вашето действие въпреки предупреждението? Отговорността за тази операция е изцяло Ваша!");
inline const QString kChanged = QStringLiteral(
    "Годишната такса е платена или променена от друго работно място, докато я редактирахте. Затворете и я "
    "отворете отново.");
inline const QString kBadLastDate = QStringLiteral("Последната дата на олихвено задължение не е валидна");
}  // namespace edittexts

// The fee as the edit shows it (the current year and today with nothing due when there is none).
LicFeeEdit LoadLicFeeEdit(fb::Database& db, int id);
// The questions to ask before the save: the texts, in order (empty when none applies).
QStringList LicFeeEditQuestions(const LicFeeEdit& edit);
// Saves in one transaction; the paid amounts are read again under a lock, and a fee paid or
// changed meanwhile is refused with RuleError.
void SaveLicFeeEdit(fb::Database& db, const LicFeeEdit& edit);

}  // namespace lic

class TfrmAddDutiesF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmAddDutiesF(int id, QWidget* parent = nullptr);

    QSpinBox* edtYear;
    QLineEdit* edtToPay;
    QDateEdit* dtPayable;
    QLineEdit* edtLix;
    QLineEdit* edtLastOlix;
    QLineEdit* nd;
    QLineEdit* nk;
    QLineEdit* ns;
    QLineEdit* nld;
    QLineEdit* nlk;
    QLineEdit* nls;
    QPushButton* btnOk;
    QPushButton* btnExit;

    void OkClick();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    lic::LicFeeEdit edit_;
};

void ShowLicFeeEdit(int id);
