#include "app/project_commands.h"

#include <QApplication>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>
#include <utility>

#include "app/dialog_popups.h"
#include "app/tab_bar.h"
#include "app/view_options.h"
#include "core/alarm_set.h"
#include "core/instrument_core.h"
#include "core/protocol_core.h"
#include "editing/edit_mode.h"
#include "editing/property_editor.h"
#include "instruments/app_context.h"
#include "instruments/project_folder.h"
#include "ports/frame_capture.h"
#include "ports/port.h"
#include "project/project_file.h"
#include "project/project_settings.h"

namespace {
constexpr int EditTab = 1;

template <class F, class... A> void call(const F &hook, A &&...args)
{
    if (hook)
        hook(std::forward<A>(args)...);
}

std::optional<QString> runDialog(QFileDialog *dialog)
{
    if (dialog == nullptr || dialog->exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return std::nullopt;
    return files.first();
}
// Shows how far a long load has come and keeps the windows painted meanwhile. The user's input
// waits until the load is over and requests to close the window or the dialog are refused, so
// that nothing can start a second load, or end the program, inside the first.
class LoadProgress : public QObject
{
public:
    // Between two passes over the waiting events; short enough for the window to follow.
    static constexpr int PassIntervalMs = 50;

    LoadProgress(QWidget *window, int delayMs) : m_window(window), m_delayMs(delayMs)
    {
        m_started.start();
    }
    ~LoadProgress() override
    {
        if (m_dialog)
            qApp->removeEventFilter(this);
        delete m_dialog.data();
    }
    LoadProgress(const LoadProgress &) = delete;
    LoadProgress &operator=(const LoadProgress &) = delete;

    void step(qint64 position, qint64 size)
    {
        if (m_window == nullptr || m_started.elapsed() < m_delayMs ||
            (m_sincePass.isValid() && m_sincePass.elapsed() < PassIntervalMs))
            return;
        if (!m_dialog) {
            m_dialog = new QProgressDialog(m_window);
            m_dialog->setObjectName(QStringLiteral("OpenProgress"));
            m_dialog->setWindowTitle(QApplication::applicationName());
            m_dialog->setCancelButton(nullptr);
            m_dialog->setRange(0, 1000);
            m_dialog->setMinimumDuration(0);
            m_dialog->setAutoClose(false);
            m_dialog->setAutoReset(false);
            qApp->installEventFilter(this);
            m_dialog->show();
        }
        m_dialog->setLabelText(
            QStringLiteral("Projekt wird geöffnet …\n%1 Instrumente erstellt")
                .arg(QLocale(QLocale::German).toString(instrumentList().count())));
        m_dialog->setValue(size > 0 ? int(std::min<qint64>(1000, position * 1000 / size)) : 0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        m_sincePass.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Close && (watched == m_window || watched == m_dialog.data())) {
            e->ignore();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QWidget *m_window;
    int m_delayMs;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_started;
    QElapsedTimer m_sincePass;
};
} // namespace

ProjectCommands::ProjectCommands(QWidget *mainWindow, ProjectFile *fileLoad)
    : m_mainWindow(mainWindow), m_fileLoad(fileLoad ? *fileLoad : projectFile()),
      m_initialFolder(QDir::currentPath())
{
    installDefaultHooks();
    markUnchanged();
}

ProjectCommands::~ProjectCommands()
{
    // Without a main window the dialogs have no parent; with one, they may be gone already.
    delete m_openDialog.data();
    delete m_saveDialog.data();
}

void ProjectCommands::installDefaultHooks()
{
    m_hooks.disconnect = [] {
        if (ProtocolCore *core = appProtocolCore())
            core->disconnectPorts();
    };
    m_hooks.clearSelection = [] {
        if (QWidget *canvas = runCanvas())
            if (auto *layer = canvas->findChild<EditLayer *>(QString(), Qt::FindDirectChildrenOnly))
                layer->clearMarks();
    };
    m_hooks.hidePropertyPanel = [] { PropertyEditor::hidePanel(); };
    m_hooks.setCanvasVisible = [](bool visible) {
        if (QWidget *canvas = runCanvas())
            canvas->setVisible(visible);
    };
    m_hooks.removeAllPorts = [] {
        Port::removeAll();
        CaptureSettings::instance().reset();
    };
    m_hooks.clearAlarms = [] { alarmSet().clear(); };
    m_hooks.selectEditTab = [this] {
        if (m_mainWindow == nullptr)
            return;
        if (auto *bar = m_mainWindow->findChild<TabBar *>(QString(), Qt::FindDirectChildrenOnly))
            bar->setActive(EditTab);
    };
    m_hooks.chooseOpenFile = [this] { return runDialog(openDialog()); };
    m_hooks.chooseSaveFile = [this] { return runDialog(saveDialog()); };
    m_hooks.showMessage = [this](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                        m_mainWindow);
        box.exec();
    };
    m_hooks.askToSaveChanges = [this] {
        QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                        QString::fromUtf8(UnsavedChangesQuestion), QMessageBox::NoButton,
                        m_mainWindow);
        QPushButton *save = box.addButton(QStringLiteral("Speichern"), QMessageBox::AcceptRole);
        QPushButton *discard =
            box.addButton(QStringLiteral("Verwerfen"), QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save)
            return UnsavedChangesAnswer::Save;
        if (box.clickedButton() == discard)
            return UnsavedChangesAnswer::Discard;
        return UnsavedChangesAnswer::Cancel;
    };
    m_hooks.showProjectState = [this](const QString &projectFile, bool changed) {
        if (m_mainWindow == nullptr)
            return;
        m_mainWindow->setWindowFilePath(projectFile);
        m_mainWindow->setWindowTitle(projectWindowTitle(projectFile));
        m_mainWindow->setWindowModified(changed);
    };
}

void ProjectCommands::onNewClicked()
{
    if (askToSaveChanges())
        newProject();
}

void ProjectCommands::onOpenClicked()
{
    if (askToSaveChanges())
        openProject();
}

bool ProjectCommands::askToSaveChanges()
{
    if (!projectChanged() || !m_hooks.askToSaveChanges)
        return true;
    switch (m_hooks.askToSaveChanges()) {
    case UnsavedChangesAnswer::Save:
        return saveProjectAgain();
    case UnsavedChangesAnswer::Discard:
        return true;
    case UnsavedChangesAnswer::Cancel:
        break;
    }
    return false;
}

QByteArray ProjectCommands::projectText()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // An instrument without a section is reported when the user saves, not at every comparison.
    const auto report = std::exchange(m_fileLoad.m_showMessage, [](const std::string &) {});
    m_fileLoad.saveProject(buffer);
    m_fileLoad.m_showMessage = report;
    return buffer.data();
}

void ProjectCommands::markUnchanged()
{
    m_unchangedText = projectText();
    m_notInItsFile = false;
    showState(false);
}

bool ProjectCommands::projectChanged()
{
    return m_notInItsFile || projectText() != m_unchangedText;
}

void ProjectCommands::showWhetherChanged()
{
    showState(projectChanged());
}

void ProjectCommands::noticeInput()
{
    if (!m_shownChanged)
        showWhetherChanged();
}

void ProjectCommands::showState(bool changed)
{
    m_shownChanged = changed;
    call(m_hooks.showProjectState, QString::fromStdString(m_fileLoad.m_projectFileName), changed);
}

QFileDialog *ProjectCommands::openDialog()
{
    if (!m_openDialog) {
        m_openDialog = new QFileDialog(m_mainWindow);
        m_openDialog->setObjectName(QStringLiteral("OpenDialog"));
        m_openDialog->setWindowTitle(QStringLiteral("Öffnen"));
        m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_openDialog->setFileMode(QFileDialog::ExistingFile);
        m_openDialog->setNameFilter(QString::fromUtf8(FileFilter));
        m_openDialog->setDirectory(m_initialFolder);
        closePopupsWhenFinished(*m_openDialog);
    }
    return m_openDialog;
}

QFileDialog *ProjectCommands::saveDialog()
{
    if (!m_saveDialog) {
        m_saveDialog = new QFileDialog(m_mainWindow);
        m_saveDialog->setObjectName(QStringLiteral("SaveDialog"));
        m_saveDialog->setWindowTitle(QStringLiteral("Speichern unter"));
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_saveDialog->setFileMode(QFileDialog::AnyFile);
        m_saveDialog->setNameFilter(QString::fromUtf8(FileFilter));
        m_saveDialog->setDefaultSuffix(QString::fromUtf8(DefaultExtension));
        // An existing file is replaced without a question.
        m_saveDialog->setOption(QFileDialog::DontConfirmOverwrite);
        m_saveDialog->setDirectory(m_initialFolder);
        closePopupsWhenFinished(*m_saveDialog);
    }
    return m_saveDialog;
}

void ProjectCommands::newProject()
{
    // A new project starts with the defaults; an opened one gets its own from its file.
    projectSettings().resetToDefaults();
    // No receive thread may deliver to an instrument while the instruments go.
    call(m_hooks.disconnect);
    call(m_hooks.clearSelection);
    call(m_hooks.hidePropertyPanel);
    call(m_hooks.setCanvasVisible, false);
    call(m_hooks.removeAllPorts);
    destroyAllInstruments();
    call(m_hooks.clearAlarms);
    if (ViewOptions *options = currentViewOptions())
        options->reset();
    call(m_hooks.setCanvasVisible, true);
    m_fileLoad.m_projectFileName.clear();
    markUnchanged();
    call(m_hooks.selectEditTab);
}

void ProjectCommands::openProject()
{
    std::optional<QString> chosen;
    if (m_hooks.chooseOpenFile)
        chosen = m_hooks.chooseOpenFile();
    if (!chosen || chosen->isEmpty())
        return;
    openProjectFile(*chosen);
}

void ProjectCommands::openProjectFile(const QString &path)
{
    if (path.isEmpty())
        return;
    // Absolute, as the dialog gives it, so that the project folder does not depend on where
    // the program was started.
    const QString fullPath =
        QFileInfo(path).isRelative() ? QFileInfo(path).absoluteFilePath() : path;
    // Before anything of the open project goes: "Speichern" would otherwise overwrite a file
    // that is not a project with an empty one.
    if (m_fileLoad.inspectFile(fullPath) == ProjectFile::Content::NotAProject) {
        showFailure(OpenErrorMessage, fullPath, NotAProjectReason);
        return;
    }
    newProject();
    setProjectFile(fullPath);
    // The canvas stays hidden while the instruments are made: a visible instrument would also
    // be repainted and measured against all the others at each of its setters.
    call(m_hooks.setCanvasVisible, false);
    bool loaded = false;
    {
        LoadProgress progress(m_mainWindow, m_openProgressDelayMs);
        m_fileLoad.m_loadProgress = [&progress](qint64 position, qint64 size) {
            progress.step(position, size);
        };
        loaded = m_fileLoad.loadProject();
        m_fileLoad.m_loadProgress = nullptr;
    }
    call(m_hooks.setCanvasVisible, true);
    // Also after a failure: what is there now is what the project file gave.
    const FileFailure failure = m_fileLoad.lastFailure();
    markUnchanged();
    if (!loaded)
        showFailure(OpenErrorMessage, fullPath, fileErrorReason(failure.errorNumber, false));
    // Entering edit mode again lays the handles over the instruments just loaded.
    call(m_hooks.selectEditTab);
}

bool ProjectCommands::saveProjectAs()
{
    std::optional<QString> chosen;
    if (m_hooks.chooseSaveFile)
        chosen = m_hooks.chooseSaveFile();
    if (!chosen || chosen->isEmpty())
        return false;
    setProjectFile(withDefaultExtension(*chosen));
    return saveOrComplain();
}

bool ProjectCommands::saveProjectAgain()
{
    if (m_fileLoad.m_projectFileName.empty())
        return saveProjectAs();
    return saveOrComplain();
}

void ProjectCommands::setProjectFile(const QString &name)
{
    m_fileLoad.m_projectFileName = name.toStdString();
    m_fileLoad.m_projectFolder = extractFolder(m_fileLoad.m_projectFileName);
    // The file recorder resolves its file name against its own copy of the folder.
    setProjectFolder(QString::fromStdString(m_fileLoad.m_projectFolder));
    // So does the console's log.
    if (const ViewOptions *options = currentViewOptions())
        options->notifyChanged();
}

bool ProjectCommands::saveOrComplain()
{
    if (!m_fileLoad.saveProject()) {
        const FileFailure failure = m_fileLoad.lastFailure();
        // Its file does not hold the project now (it may be a new one): closing asks.
        m_notInItsFile = true;
        showState(true);
        showFailure(failure.step == FileFailure::Step::Write ? WriteErrorMessage : SaveErrorMessage,
                    QString::fromStdString(m_fileLoad.m_projectFileName),
                    fileErrorReason(failure.errorNumber, true));
        return false;
    }
    markUnchanged();
    return true;
}

void ProjectCommands::showFailure(const char *headline, const QString &path,
                                  const std::string &reason)
{
    call(m_hooks.showMessage, QString::fromUtf8(headline) + u'\n' + QDir::toNativeSeparators(path) +
                                  QStringLiteral(": ") + QString::fromStdString(reason));
}

void destroyAllInstruments()
{
    PointerList<InstrumentCore> &list = instrumentList();
    // An owner takes its sub-elements out of the list as it goes, wherever they stand, so the
    // index is brought back into the list after each step. What is seen twice that way is a
    // sub-element, and those are skipped.
    for (int i = list.count() - 1; i >= 0; --i) {
        if (i >= list.count()) {
            i = list.count();
            continue;
        }
        InstrumentCore *element = list[i];
        if (!element->m_subInstrument)
            delete element; // leaves the element list in its destructor
    }
    list.clear();
}

QString projectWindowTitle(const QString &projectFile)
{
    const QString locked = dashboardLocked() ? QStringLiteral(" (gesperrt)") : QString();
    if (projectFile.isEmpty())
        return QStringLiteral("Pultaro[*]") + locked;
    return QFileInfo(projectFile).fileName() + QStringLiteral("[*] – Pultaro") + locked;
}

QString withDefaultExtension(const QString &name)
{
    const qsizetype separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString fileName = name.mid(separator + 1);
    if (fileName.isEmpty() || fileName.contains(u'.'))
        return name;
    return name + u'.' + QString::fromUtf8(ProjectCommands::DefaultExtension);
}
