/*
 * Turns the index of the active tab into a mode: a matching enter function shows one sheet and
 * brings the panels and the instruments into line with it. Run and edit mode share the run sheet
 * and differ in its colour, the edit layer and the edit-only controls. Only these two change
 * m_editModeOn, so the other tabs keep its last value.
 */
#include "app/sheet_selector.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>

#include "app/alarm_sheet.h"
#include "app/console_sheet.h"
#include "app/main_window.h"
#include "app/run_sheet.h"
#include "app/tab_bar.h"
#include "app/terminal_sheet.h"
#include "core/compile_pass.h"
#include "editing/mode_parts.h"

void SheetSelector::tabChanged(TabBar &bar)
{
    // The tab index selects the ribbon page unchanged, so pages and tabs must keep the same order.
    m_form.m_ribbon->setCurrentIndex(bar.m_activeIndex);
    switch (bar.m_activeIndex) {
    case 0:
        enterRun();
        break;
    case 1:
        enterEdit();
        break;
    case 2:
        enterConsole();
        break;
    case 3:
        enterTerminal();
        break;
    case 4:
        enterInterface();
        break;
    case 5:
        enterAlarms();
        break;
    default:
        break;
    }
}

void SheetSelector::enterRun()
{
    hidePropertyPanel();
    hideChannelList();
    showSheet(m_form.m_runSheet);
    m_form.m_runSheet->setCanvasColor(RunSheet::RunColor);
    setEditMode(false);
    setEditOnlyVisibility(false);
    compileAll();
    // m_editModeOn is already false here because setEditMode(false) ran above; without a protocol
    // core the first argument is false too.
    showCompileStateAll(m_form.m_protocolCore && m_form.m_protocolCore->m_connected, m_editModeOn);
}

// A StartConnection that is still trying finds editModeOn() true at its next attempt and gives up,
// so the ports stay disconnected while editing.
void SheetSelector::enterEdit()
{
    // Editing never runs while values arrive or files are recorded.
    if (m_form.m_protocolCore)
        m_form.m_protocolCore->disconnectPorts();
    hideCompileStateAll();
    showSheet(m_form.m_runSheet);
    setEditOnlyVisibility(true);
    m_form.m_runSheet->m_canvas->setFocus();
    if (m_form.m_editMode)
        m_form.m_editMode->alignAllHandles();
    m_form.m_runSheet->setCanvasColor(RunSheet::EditColor);
    setEditMode(true);
}

void SheetSelector::enterConsole()
{
    hidePropertyPanel();
    hideChannelList();
    showSheet(m_form.m_consoleSheet);
    QScrollBar *bar = m_form.m_consoleSheet->m_textView->verticalScrollBar();
    // The console opens at its end, where the scroll bar has its maximum.
    bar->setValue(bar->maximum());
    compileAll();
}

void SheetSelector::enterTerminal()
{
    hidePropertyPanel();
    hideChannelList();
    showSheet(m_form.m_terminalSheet);
    compileAll();
}

// Compiles nothing, unlike the console, terminal and alarm tabs; the tile texts are renewed before
// the sheet shows.
void SheetSelector::enterInterface()
{
    hidePropertyPanel();
    hideChannelList();
    if (m_form.m_interfaceTiles)
        m_form.m_interfaceTiles->updateAllTileTexts();
    showSheet(m_form.m_interfaceSheet);
    if (m_form.m_interfaceTiles)
        m_form.m_interfaceTiles->updatePorts();
}

void SheetSelector::enterAlarms()
{
    hidePropertyPanel();
    hideChannelList();
    showSheet(m_form.m_alarmSheet);
    // The alarms are compiled with the instruments, as entering run mode does.
    compileAll();
}

void SheetSelector::hidePropertyPanel()
{
    if (m_form.m_propertyPanel)
        m_form.m_propertyPanel->hidePanel();
    else
        m_form.m_propertyArea->hide();
}

void SheetSelector::hideChannelList()
{
    if (m_form.m_channelList)
        m_form.m_channelList->hide();
    else
        m_form.m_channelArea->hide();
}

void SheetSelector::compileAll()
{
    if (m_form.m_protocolCore)
        compileInstruments(*m_form.m_protocolCore);
}

void SheetSelector::setEditMode(bool on)
{
    // Kept even when there is no edit layer, since editModeOn() answers from this flag alone.
    m_editModeOn = on;
    if (m_form.m_editMode)
        m_form.m_editMode->setEditMode(on);
}

void SheetSelector::showSheet(QWidget *sheet)
{
    // Hide the others first, so that two sheets never share the area.
    for (QWidget *w : {static_cast<QWidget *>(m_form.m_runSheet), m_form.m_interfaceSheet,
                       static_cast<QWidget *>(m_form.m_terminalSheet),
                       static_cast<QWidget *>(m_form.m_consoleSheet),
                       static_cast<QWidget *>(m_form.m_alarmSheet)})
        if (w && w != sheet)
            w->hide();
    // With a null sheet the loop has hidden all five and none is shown.
    if (sheet)
        sheet->show();
}
