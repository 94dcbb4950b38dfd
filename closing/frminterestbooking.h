#pragma once
// The booking window of the accrued interest, one class for both kinds of relations: rent
// (TfrmDogRentLixOschF, documents of kind 7) and the other financial relations
// (TfrmDogRentTaxLixOschF, kind 9). It books one document per contract, prints its grid and
// the report of the documents booked for the closing day.

#include <QDialog>
#include <memory>
#include <optional>

#include "closing/dayinterest.h"

class QPushButton;
class TGetRecordCount_Thread;
namespace grid {
class GridView;
}

class TfrmInterestBookingF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInterestBookingF(dayinterest::Relations relations, QWidget* parent = nullptr);
    ~TfrmInterestBookingF() override;

    void reload();
    void book();  // "Осчетоводи лихвите"
    // "Печат на счетоводни операции": the documents booked for the closing day filled into the
    // window's template; `folder` is the program's when empty.
    bool printBooked(const QString& folder = QString());

    grid::GridView* grid() const { return grid_; }
    QPushButton* btnBook = nullptr;

    // The count of the statement on the window's worker, the window painting meanwhile; a failed
    // count ends the wait, says why and gives none.
    std::optional<qint64> count(const QString& sql);

  private:
    dayinterest::Relations relations_;
    std::vector<dayinterest::BookingRow> rows_;
    grid::GridView* grid_ = nullptr;
    std::unique_ptr<TGetRecordCount_Thread> worker_;
};

QString BookingTemplate(dayinterest::Relations relations);  // "RentOlixSpr.Rtf" / "RentOlixTaxSpr.Rtf"

void ShowInterestBookingWindow(dayinterest::Relations relations);
inline void ShowRentInterestBooking() {
    ShowInterestBookingWindow(dayinterest::Relations::Rent);
}
inline void ShowOtherInterestBooking() {
    ShowInterestBookingWindow(dayinterest::Relations::Other);
}
