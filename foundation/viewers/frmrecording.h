#pragma once
// The posting wait window "Осчетоводявам", made once at start-up and shown (not modally)
// while a document posts.

#include <QDialog>

class QLabel;
class QTimer;

class TfrmRecordingF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmRecordingF(QWidget* parent = nullptr);
    QLabel* Label1;
    QTimer* Timer1;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

extern TfrmRecordingF* frmRecordingF;
void CreateRecordingF();
void FreeRecordingF();
// Show and hide around a posting; both do nothing when the window was not made.
void ShowRecording();
void HideRecording();
