#pragma once

class MainWindow;
class TabBar;
class QWidget;

// The sheet switcher: reacts to a change of the mode tab by showing the ribbon page and the
// sheet of the mode and putting the program into that mode. GUI thread only.
class SheetSelector
{
public:
    explicit SheetSelector(MainWindow &form) : m_form(form) {}

    // The tab bar's change handler.
    void tabChanged(TabBar &bar);

    // Whether the edit layer was last switched on (run mode switches it off; the console,
    // terminal and interface modes leave it as it is).
    bool editModeOn() const { return m_editModeOn; }

private:
    void enterRun();
    void enterEdit();
    void enterConsole();
    void enterTerminal();
    void enterInterface();
    void enterAlarms();
    void hidePropertyPanel();
    void hideChannelList();
    void compileAll();
    void setEditMode(bool on);
    // Shows the given sheet and hides the others.
    void showSheet(QWidget *sheet);

    MainWindow &m_form;
    bool m_editModeOn = false;
};
