#pragma once
// The main window of the desk program: a narrow strip of menu bar, toolbar and status bar.

#include <QMainWindow>
#include <functional>

class QLabel;
class QToolBar;

// The path of "RemotePenalty.ini" in the program folder, set at the first showing.
extern QString RemotePenaltyIniPath;

class TfrmMainf : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMainf(QWidget* parent = nullptr);
    ~TfrmMainf() override;

    QMenuBar* MainMenu1;
    QToolBar* ToolBar1;
    QLabel* StatusPanels[4];

    // Steps of the first showing that other units supply (login, menu access, rights).
    static std::function<bool(TfrmMainf&)> loginStep;
    static std::function<void(TfrmMainf&)> afterLoginStep;
    // The short name shown in the first status panel.
    static std::function<QString()> shortUserName;

    void FormShow();
    bool firstShowDone() const { return shown_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    bool shown_ = false;
};
