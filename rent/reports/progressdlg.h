#pragma once
// A small progress note while a list is loaded (the tenants' address list, the alphabetical
// index): a borderless window on top of the others, centred on the desktop, with two lines that
// are repainted as soon as they are set.

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;

class TfrmProgress : public QDialog {
  public:
    explicit TfrmProgress(QWidget* parent = nullptr);
    QLabel* lbl1;
    QLabel* lbl2;  // a sunken panel
    // The second line, shortened with "…" when a long name does not fit the note.
    void setLine2(const QString& text);

  private:
    void centre();
};

class TProgressDlg {
  public:
    TProgressDlg();
    ~TProgressDlg();
    TProgressDlg(const TProgressDlg&) = delete;
    TProgressDlg& operator=(const TProgressDlg&) = delete;

    void Show();
    void Hide();
    void setText1(const QString& text);
    void setText2(const QString& text);
    TfrmProgress* form() const { return form_.get(); }

  private:
    std::unique_ptr<TfrmProgress> form_;
};
