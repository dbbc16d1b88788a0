#pragma once

#include <QPointer>
#include <QString>

#include <memory>

class TChannelTable;
class TCons;
class TCopyPaste;
class TEditPanel;
class TFileHandling;
class TMainForm;
class TSheetSelect;
class TTerm;
class TTerminal;

// The application objects that are not widgets of the main window. Created once by
// CreateApplicationObjects and kept until the program ends; they go before the main window
// (declared in creation order, so destroyed in reverse), and on the way out they take
// themselves out of the window's pointers.
struct TAppObjects
{
    explicit TAppObjects(TMainForm &form);
    ~TAppObjects();
    TAppObjects(const TAppObjects &) = delete;
    TAppObjects &operator=(const TAppObjects &) = delete;

    TMainForm &Form;
    std::unique_ptr<TCopyPaste> CopyPaste;
    std::unique_ptr<TSheetSelect> SheetSelect;
    std::unique_ptr<TChannelTable> ChannelTable;
    std::unique_ptr<TTerm> Term;
    std::unique_ptr<TCons> Cons;
    // A widget of the run canvas; the canvas owns it.
    QPointer<TEditPanel> EditLayer;
    std::unique_ptr<TTerminal> Terminal;
    std::unique_ptr<TFileHandling> FileHandling;
};

// Builds every long-lived object in its fixed order and ends in edit mode. The window is
// not shown yet; SecondInit is queued for the first idle moment.
std::unique_ptr<TAppObjects> CreateApplicationObjects(TMainForm &form);

// Runs once at the first idle moment, when the window has its final size.
void SecondInit(TMainForm &form);
