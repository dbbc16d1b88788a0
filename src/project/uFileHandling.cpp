#include "project/uFileHandling.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>
#include <utility>

#include "app/uTabBar.h"
#include "core/uElementCore.h"
#include "core/uTerminal.h"
#include "editing/uEditMode.h"
#include "editing/uPropertyEditor.h"
#include "instruments/uAppContext.h"
#include "instruments/uProjectFolder.h"
#include "ports/uPorts.h"
#include "project/uFileLoader.h"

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
} // namespace

TFileHandling::TFileHandling(QWidget *mainWindow, TFileLoad *fileLoad)
    : mainWindow_(mainWindow), fileLoad_(fileLoad ? *fileLoad : FileLoad()),
      initialFolder_(QDir::currentPath())
{
    installDefaultHooks();
}

TFileHandling::~TFileHandling()
{
    // Without a main window the dialogs have no parent; with one, they may be gone already.
    delete openDialog_.data();
    delete saveDialog_.data();
}

void TFileHandling::installDefaultHooks()
{
    Hooks.Disconnect = [] {
        if (TTerminal *terminal = AppTerminal())
            terminal->Disconnect();
    };
    Hooks.ClearSelection = [] {
        if (QWidget *canvas = RunCanvas())
            if (auto *layer =
                    canvas->findChild<TEditPanel *>(QString(), Qt::FindDirectChildrenOnly))
                layer->ClearMarks();
    };
    Hooks.HidePropertyPanel = [] { TPropertyEditor::HidePanel(); };
    Hooks.SetCanvasVisible = [](bool visible) {
        if (QWidget *canvas = RunCanvas())
            canvas->setVisible(visible);
    };
    Hooks.RemoveAllPorts = [] { TQXPort::RemoveAll(); };
    Hooks.SelectEditTab = [this] {
        if (mainWindow_ == nullptr)
            return;
        if (auto *bar = mainWindow_->findChild<TTabBar *>(QString(), Qt::FindDirectChildrenOnly))
            bar->SetActive(EditTab);
    };
    Hooks.ChooseOpenFile = [this] { return runDialog(OpenDialog()); };
    Hooks.ChooseSaveFile = [this] { return runDialog(SaveDialog()); };
    Hooks.ShowMessage = [this](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                        mainWindow_);
        box.exec();
    };
}

QFileDialog *TFileHandling::OpenDialog()
{
    if (!openDialog_) {
        openDialog_ = new QFileDialog(mainWindow_);
        openDialog_->setObjectName(QStringLiteral("OpenDialog"));
        openDialog_->setWindowTitle(QStringLiteral("Öffnen"));
        openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
        openDialog_->setFileMode(QFileDialog::ExistingFile);
        openDialog_->setNameFilter(QString::fromUtf8(FileFilter));
        openDialog_->setDirectory(initialFolder_);
    }
    return openDialog_;
}

QFileDialog *TFileHandling::SaveDialog()
{
    if (!saveDialog_) {
        saveDialog_ = new QFileDialog(mainWindow_);
        saveDialog_->setObjectName(QStringLiteral("SaveDialog"));
        saveDialog_->setWindowTitle(QStringLiteral("Speichern unter"));
        saveDialog_->setAcceptMode(QFileDialog::AcceptSave);
        saveDialog_->setFileMode(QFileDialog::AnyFile);
        saveDialog_->setNameFilter(QString::fromUtf8(FileFilter));
        saveDialog_->setDefaultSuffix(QString::fromUtf8(DefaultExtension));
        // An existing file is replaced without a question.
        saveDialog_->setOption(QFileDialog::DontConfirmOverwrite);
        saveDialog_->setDirectory(initialFolder_);
    }
    return saveDialog_;
}

void TFileHandling::NewProject()
{
    // No receive thread may deliver to an instrument while the instruments go.
    call(Hooks.Disconnect);
    call(Hooks.ClearSelection);
    call(Hooks.HidePropertyPanel);
    call(Hooks.SetCanvasVisible, false);
    call(Hooks.RemoveAllPorts);
    DestroyAllInstruments();
    call(Hooks.SetCanvasVisible, true);
    fileLoad_.ProjectFileName.clear();
    call(Hooks.SelectEditTab);
}

void TFileHandling::OpenProject()
{
    std::optional<QString> chosen;
    if (Hooks.ChooseOpenFile)
        chosen = Hooks.ChooseOpenFile();
    if (!chosen || chosen->isEmpty())
        return;
    OpenProjectFile(*chosen);
}

void TFileHandling::OpenProjectFile(const QString &path)
{
    if (path.isEmpty())
        return;
    NewProject();
    // Absolute, as the dialog gives it, so that the project folder does not depend on where
    // the program was started.
    setProjectFile(QFileInfo(path).isRelative() ? QFileInfo(path).absoluteFilePath() : path);
    if (!fileLoad_.LoadProject())
        showMessage(OpenErrorMessage);
    // Entering edit mode again lays the handles over the instruments just loaded.
    call(Hooks.SelectEditTab);
}

void TFileHandling::SaveProjectAs()
{
    std::optional<QString> chosen;
    if (Hooks.ChooseSaveFile)
        chosen = Hooks.ChooseSaveFile();
    if (!chosen || chosen->isEmpty())
        return;
    setProjectFile(WithDefaultExtension(*chosen));
    saveOrComplain();
}

void TFileHandling::SaveProjectAgain()
{
    if (fileLoad_.ProjectFileName.empty()) {
        SaveProjectAs();
        return;
    }
    saveOrComplain();
}

void TFileHandling::setProjectFile(const QString &name)
{
    fileLoad_.ProjectFileName = name.toStdString();
    fileLoad_.ProjectFolder = ExtractFolder(fileLoad_.ProjectFileName);
    // The file recorder resolves its file name against its own copy of the folder.
    SetProjectFolder(QString::fromStdString(fileLoad_.ProjectFolder));
}

void TFileHandling::saveOrComplain()
{
    if (!fileLoad_.SaveProject())
        showMessage(SaveErrorMessage);
}

void TFileHandling::showMessage(const char *text)
{
    call(Hooks.ShowMessage, QString::fromUtf8(text));
}

void DestroyAllInstruments()
{
    TPtrList<TElementCore> &list = ElementList();
    // An owner takes its sub-elements out of the list as it goes, wherever they stand, so the
    // index is brought back into the list after each step. What is seen twice that way is a
    // sub-element, and those are skipped.
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (i >= list.Count()) {
            i = list.Count();
            continue;
        }
        TElementCore *element = list[i];
        if (!element->SubElement)
            delete element; // leaves the element list in its destructor
    }
    list.Clear();
}

QString WithDefaultExtension(const QString &name)
{
    const qsizetype separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const QString fileName = name.mid(separator + 1);
    if (fileName.isEmpty() || fileName.contains(u'.'))
        return name;
    return name + u'.' + QString::fromUtf8(TFileHandling::DefaultExtension);
}
