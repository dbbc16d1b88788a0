/*
 * Turns the index of the mode tab into a program state: ribbon page, visible sheet, side panels,
 * edit layer and compiled instruments. TabChanged picks one Enter method, and these share small
 * helpers that cope with optional parts being null. Only SetEditMode writes editModeOn_, and just
 * the run and edit modes call it, so the value survives a visit to the other sheets.
 */
#include "app/uSheetSelect.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>

#include "app/uConsoleSheet.h"
#include "app/uMain.h"
#include "app/uModeParts.h"
#include "app/uRunSheet.h"
#include "app/uTabBar.h"
#include "app/uTermSheet.h"
#include "core/uCompile.h"

void TSheetSelect::TabChanged(TTabBar &bar)
{
    form_.Notebook1->setCurrentIndex(bar.ActiveIndex);
    switch (bar.ActiveIndex) {
    case 0:
        EnterRun();
        break;
    case 1:
        EnterEdit();
        break;
    case 2:
        EnterConsole();
        break;
    case 3:
        EnterTerminal();
        break;
    case 4:
        EnterInterface();
        break;
    default:
        break;
    }
}

void TSheetSelect::EnterRun()
{
    HidePropertyPanel();
    HideChannelList();
    ShowSheet(form_.RunSheet);
    form_.RunSheet->SetCanvasColor(TRunSheet::RunColor);
    // The edit layer goes off before the compile state is shown, because ShowCompileStateAll is
    // handed editModeOn_ and must get false here.
    SetEditMode(false);
    SetEditOnlyVisibility(false);
    CompileAll();
    ShowCompileStateAll(form_.Terminal && form_.Terminal->Connected, editModeOn_);
}

void TSheetSelect::EnterEdit()
{
    // Editing never runs while values arrive or files are recorded.
    if (form_.Terminal)
        form_.Terminal->Disconnect();
    HideCompileStateAll();
    ShowSheet(form_.RunSheet);
    SetEditOnlyVisibility(true);
    form_.RunSheet->Canvas->setFocus();
    // The handles are aligned before SetEditMode turns the layer on, so they already match the
    // instruments when it does.
    if (form_.EditMode)
        form_.EditMode->AlignAllHandles();
    form_.RunSheet->SetCanvasColor(TRunSheet::EditColor);
    SetEditMode(true);
}

void TSheetSelect::EnterConsole()
{
    HidePropertyPanel();
    HideChannelList();
    ShowSheet(form_.ConsoleSheet);
    QScrollBar *bar = form_.ConsoleSheet->Memo1->verticalScrollBar();
    // Jumps to the newest text at the end.
    bar->setValue(bar->maximum());
    CompileAll();
}

void TSheetSelect::EnterTerminal()
{
    HidePropertyPanel();
    HideChannelList();
    ShowSheet(form_.TerminalSheet);
    CompileAll();
}

void TSheetSelect::EnterInterface()
{
    HidePropertyPanel();
    HideChannelList();
    if (form_.InterfaceTiles)
        form_.InterfaceTiles->UpdateAllTileTexts();
    ShowSheet(form_.InterfaceSheet);
    if (form_.InterfaceTiles)
        form_.InterfaceTiles->UpdatePorts();
}

void TSheetSelect::HidePropertyPanel()
{
    // Without the panel part only its container has to be hidden.
    if (form_.PropertyPanel)
        form_.PropertyPanel->HidePanel();
    else
        form_.PanelProperties->hide();
}

void TSheetSelect::HideChannelList()
{
    if (form_.ChannelList)
        form_.ChannelList->Hide();
    else
        form_.PanelChannelArea->hide();
}

void TSheetSelect::CompileAll()
{
    if (form_.Terminal)
        CompileInstruments(*form_.Terminal);
}

void TSheetSelect::SetEditMode(bool on)
{
    // Recorded even without an edit layer, so EditModeOn still reports the last mode set.
    editModeOn_ = on;
    if (form_.EditMode)
        form_.EditMode->SetEditMode(on);
}

void TSheetSelect::ShowSheet(QWidget *sheet)
{
    // Hide the others first, so that two sheets never share the area.
    for (QWidget *w :
         {static_cast<QWidget *>(form_.RunSheet), form_.InterfaceSheet,
          static_cast<QWidget *>(form_.TerminalSheet), static_cast<QWidget *>(form_.ConsoleSheet)})
        if (w && w != sheet)
            w->hide();
    if (sheet)
        sheet->show();
}
