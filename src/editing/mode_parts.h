#pragma once

// The parts of the program that the main window and the mode switch drive but that live in
// other modules. The start-up hands each one to the main window; until a module provides its
// part the pointer stays null, the mode steps that need it are skipped and the ribbon buttons
// that would call it stay disabled. All of them run on the GUI thread.

// The edit layer over the run canvas.
class EditModeInterface
{
public:
    virtual ~EditModeInterface() = default;
    virtual void setEditMode(bool on) = 0;
    // Every edit handle takes its instrument's bounds.
    virtual void alignAllHandles() = 0;
    // Deletes the marked instruments ("Entfernen" on the edit page).
    virtual void deleteSelection() = 0;
};

// The property panel in m_propertyArea.
class PropertyPanelInterface
{
public:
    virtual ~PropertyPanelInterface() = default;
    // Hides the panel together with m_propertyArea.
    virtual void hidePanel() = 0;
};

// The channel list in m_channelArea.
class ChannelListInterface
{
public:
    virtual ~ChannelListInterface() = default;
    virtual void show() = 0;
    // Hides m_channelArea and forgets the selected row.
    virtual void hide() = 0;
};

// The port tiles and settings of the interface sheet.
class InterfaceSheetInterface
{
public:
    virtual ~InterfaceSheetInterface() = default;
    virtual void updateAllTileTexts() = 0;
    // Lists the serial ports the system reports.
    virtual void updatePorts() = 0;
    virtual void deleteMarked() = 0;
    virtual void addSerialPort() = 0;
    virtual void addUdpPort() = 0;
    virtual void addMqttPort() = 0;
    virtual void addTcpPort() = 0;
    virtual void addReplayPort() = 0;
};

// The project commands of the tool row.
class ProjectCommandsInterface
{
public:
    virtual ~ProjectCommandsInterface() = default;
    virtual void onNewClicked() = 0;
    virtual void onOpenClicked() = 0;
    virtual void onSaveAsClicked() = 0;
    virtual void onSaveClicked() = 0;
    // Before the project is closed: true when it may go (unchanged, saved, or the user chose
    // to discard the changes), false when the user cancelled.
    virtual bool askToSaveChanges() = 0;
};
