#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "editing/mode_parts.h"

class QFileDialog;
class QWidget;
class ProjectFile;

// The answers to the question about a changed project before it is replaced or closed.
enum class UnsavedChangesAnswer { Save, Discard, Cancel };

// What the project commands need of other parts of the program. The constructor fills every
// hook with a default that reaches the part through the application's globals; the start-up
// may replace single hooks, tests replace them with recorders. An empty hook is skipped.
struct ProjectCommandHooks
{
    // Ends a connection (which also stops the streaming instruments).
    std::function<void()> disconnect;
    // Unmarks every instrument of the edit layer.
    std::function<void()> clearSelection;
    std::function<void()> hidePropertyPanel;
    // Hides the run canvas while it is emptied, and shows it again.
    std::function<void(bool visible)> setCanvasVisible;
    // Destroys every port; the port list is empty and the interface sheet rebuilt afterwards.
    std::function<void()> removeAllPorts;
    // Forgets every alarm and empties the alarm list.
    std::function<void()> clearAlarms;
    // Makes "Bearbeiten" the active mode tab with notification, so edit mode is entered anew.
    std::function<void()> selectEditTab;
    // The file to open or to save to; none when the user cancels.
    std::function<std::optional<QString>()> chooseOpenFile;
    std::function<std::optional<QString>()> chooseSaveFile;
    // A plain message box with a single button.
    std::function<void(const QString &)> showMessage;
    // The project changed: save it, discard the changes, or cancel what was asked for.
    std::function<UnsavedChangesAnswer()> askToSaveChanges;
    // The project file (empty for a project without one) and whether the project changed since
    // it was last loaded, saved or started anew; shown in the main window's title.
    std::function<void(const QString &projectFile, bool changed)> showProjectState;
};

// The project commands of the tool row: new, open, save as and save. They set the project file
// name and folder of the file reader and writer and use its loadProject and saveProject.
//
// A failure is reported with the file's name and the reason on a second line. A file that holds
// no section of a known kind is refused before the open project is touched.
//
// The project counts as changed when the file it would write now differs from what it was
// when it was last loaded, saved or started anew (markUnchanged), and after a failed save;
// "Neu", "Öffnen" and closing the main window ask first whether a changed project is to be
// saved.
//
// One object, created by the start-up and kept until the program ends. It owns its two file
// dialogs (created on first use, children of the main window, so whichever of the two goes
// first takes them along). GUI thread only.
class ProjectCommands : public ProjectCommandsInterface
{
public:
    static constexpr const char *OpenErrorMessage = "Fehler beim Öffnen der Datei.";
    static constexpr const char *SaveErrorMessage =
        "Fehler beim Speichern: Datei kann nicht geöffnet werden.";
    static constexpr const char *WriteErrorMessage =
        "Fehler beim Speichern: Datei kann nicht geschrieben werden.";
    static constexpr const char *NotAProjectReason = "Kein Pultaro-Projekt";
    static constexpr const char *FileFilter = "Pultaro Projekt (*.pulx)";
    static constexpr const char *UnsavedChangesQuestion =
        "Das Projekt wurde geändert. Sollen die Änderungen gespeichert werden?";
    static constexpr const char *DefaultExtension = "pulx";

    // mainWindow: the parent of the dialogs and message boxes, and where the default hooks look
    // for the mode tab bar. fileLoad: the file reader and writer, projectFile() when null.
    explicit ProjectCommands(QWidget *mainWindow = nullptr, ProjectFile *fileLoad = nullptr);
    ~ProjectCommands() override;
    ProjectCommands(const ProjectCommands &) = delete;
    ProjectCommands &operator=(const ProjectCommands &) = delete;

    ProjectCommandHooks m_hooks;
    // An open that takes longer than this shows a progress dialog on the main window.
    int m_openProgressDelayMs = 500;

    // ProjectCommandsInterface. New and open ask first about a changed project.
    void onNewClicked() override;
    void onOpenClicked() override;
    void onSaveAsClicked() override { saveProjectAs(); }
    void onSaveClicked() override { saveProjectAgain(); }
    // True when the caller may replace or close the project: it is unchanged, it was saved, or
    // the user chose to discard the changes. False when the user cancelled or saving failed.
    bool askToSaveChanges() override;

    // The project as it stands now counts as unchanged.
    void markUnchanged();
    bool projectChanged();
    // Compares the project with its unchanged state and shows the result (showProjectState).
    void showWhetherChanged();
    // After the user's input, which may have changed the project: compares as above until the
    // project shows as changed; from then on it stays so until it is saved, opened or made
    // anew. A comparison writes the whole project, which takes its time with thousands of
    // instruments; a mark that stays after an edit was taken back costs one question at most.
    void noticeInput();

    // Empties the project (ports and instruments) and returns to edit mode. The project file
    // name becomes empty; the project folder keeps its value.
    void newProject();
    // Asks for a file, then openProjectFile. Cancelling changes nothing.
    void openProject();
    // Empties the project and loads the file. A file that cannot be read leaves the project
    // empty and is still the project file, so that saving goes to it; an empty file opens as
    // an empty project. A file that is not a project is refused and the open project stays.
    // A load that takes longer than m_openProgressDelayMs shows a progress dialog with the
    // count of instruments made, and the windows are painted meanwhile; the user's input waits.
    // Also used for the project file given at program start; a relative name is taken from the
    // working folder.
    void openProjectFile(const QString &path);
    // Asks for a file and saves to it; it becomes the project file. Cancelling changes nothing.
    // True when the project was saved.
    bool saveProjectAs();
    // Saves to the project file, or asks for one first when the project has none.
    bool saveProjectAgain();

    // The working folder at the time the object was created, where both dialogs start.
    const QString &initialFolder() const { return m_initialFolder; }
    // The two dialogs, made on first use.
    QFileDialog *openDialog();
    QFileDialog *saveDialog();

private:
    void installDefaultHooks();
    void setProjectFile(const QString &name);
    bool saveOrComplain();
    // The headline, then the file and the reason on a line of their own.
    void showFailure(const char *headline, const QString &path, const std::string &reason);
    void showState(bool changed);
    // The project file as it would be written now.
    QByteArray projectText();

    QWidget *m_mainWindow;
    ProjectFile &m_fileLoad;
    QString m_initialFolder;
    QPointer<QFileDialog> m_openDialog;
    QPointer<QFileDialog> m_saveDialog;
    QByteArray m_unchangedText;
    // A save failed: the project is not in its file, whatever it looks like.
    bool m_notInItsFile = false;
    bool m_shownChanged = false;
};

// The main window's title for a project file: its name with the changed marker's place
// ("Messplatz.pulx[*] – Pultaro"), or the program's name for a project without a file; "
// (gesperrt)" at the end while the dashboard is locked.
QString projectWindowTitle(const QString &projectFile);

// Destroys every instrument of the element list, from the last to the first; a sub-element is
// left to the instrument that owns it. The element list is empty afterwards.
void destroyAllInstruments();

// The name with "." and the default extension appended when its file name part has no dot.
QString withDefaultExtension(const QString &name);
