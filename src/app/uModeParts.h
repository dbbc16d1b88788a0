#pragma once

// The parts of the program that the main window and the mode switch drive but that live in
// other modules. The start-up hands each one to the main window; until a module provides its
// part the pointer stays null, the mode steps that need it are skipped and the ribbon buttons
// that would call it stay disabled. All of them run on the GUI thread.

// The edit layer over the run canvas.
class TEditModeIface
{
public:
    virtual ~TEditModeIface() = default;
    virtual void SetEditMode(bool on) = 0;
    // Every edit handle takes its instrument's bounds and a fresh picture.
    virtual void AlignAllHandles() = 0;
    // Deletes the marked instruments ("Entfernen" on the edit page).
    virtual void DeleteSelection() = 0;
};

// The property panel in PanelProperties.
class TPropertyPanelIface
{
public:
    virtual ~TPropertyPanelIface() = default;
    // Hides the panel together with PanelProperties.
    virtual void HidePanel() = 0;
};

// The channel list in PanelChannelArea.
class TChannelListIface
{
public:
    virtual ~TChannelListIface() = default;
    virtual void Show() = 0;
    // Hides PanelChannelArea and forgets the selected row.
    virtual void Hide() = 0;
};

// The port tiles and settings of the interface sheet.
class TInterfaceSheetIface
{
public:
    virtual ~TInterfaceSheetIface() = default;
    virtual void UpdateAllTileTexts() = 0;
    // Lists the serial ports the system reports.
    virtual void UpdatePorts() = 0;
    virtual void DeleteMarked() = 0;
    virtual void AddComPort() = 0;
    virtual void AddUDPPort() = 0;
};

// The project commands of the tool row.
class TProjectCommandsIface
{
public:
    virtual ~TProjectCommandsIface() = default;
    virtual void NewClick() = 0;
    virtual void OpenClick() = 0;
    virtual void SaveAsClick() = 0;
    virtual void SaveClick() = 0;
};
