#pragma once

class TMainForm;
class TTabBar;
class QWidget;

// The sheet switcher: reacts to a change of the mode tab by showing the ribbon page and the
// sheet of the mode and putting the program into that mode. GUI thread only.
class TSheetSelect
{
public:
    explicit TSheetSelect(TMainForm &form) : form_(form) {}

    // The tab bar's change handler.
    void TabChanged(TTabBar &bar);

    // Whether the edit layer was last switched on (run mode switches it off; the console,
    // terminal and interface modes leave it as it is).
    bool EditModeOn() const { return editModeOn_; }

private:
    void EnterRun();
    void EnterEdit();
    void EnterConsole();
    void EnterTerminal();
    void EnterInterface();
    void HidePropertyPanel();
    void HideChannelList();
    void CompileAll();
    void SetEditMode(bool on);
    // Shows the given sheet and hides the other three.
    void ShowSheet(QWidget *sheet);

    TMainForm &form_;
    bool editModeOn_ = false;
};
