#include "app/uInit.h"

#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "app/uChannelTable.h"
#include "app/uConsoleSheet.h"
#include "app/uInterfaceSheet.h"
#include "app/uMain.h"
#include "app/uModeParts.h"
#include "app/uResources.h"
#include "app/uRunSheet.h"
#include "app/uSheetSelect.h"
#include "app/uTabBar.h"
#include "app/uTermSheet.h"
#include "core/uTerminal.h"
#include "editing/uCopyPaste.h"
#include "editing/uEditMode.h"
#include "editing/uPropertyEditor.h"
#include "editing/uPropertyForm.h"
#include "instruments/uAppContext.h"
#include "instruments/uColors.h"
#include "instruments/uListings.h"
#include "instruments/uQXAnalogDisp.h"
#include "instruments/uQXButton.h"
#include "instruments/uQXControls.h"
#include "instruments/uQXFileRec.h"
#include "instruments/uQXMultiTimeChart.h"
#include "instruments/uQXNumericDisp.h"
#include "instruments/uQXRemoteLabel.h"
#include "instruments/uQXStringSend.h"
#include "instruments/uQXTimeChart.h"
#include "instruments/uQXled.h"
#include "ports/uComPort.h"
#include "ports/uPortSections.h"
#include "project/uFileHandling.h"
#include "project/uFileLoader.h"

namespace {
constexpr int TabCount = 5;
constexpr int TabWidth = 100;
constexpr TColor TabBarColor = 0xC0C0C0;
constexpr TColor GlyphTransparent = 0xDDDDDD;

// Puts a sheet into the sheet area, filling it, hidden.
void AddSheet(TMainForm &form, QWidget *sheet)
{
    form.Panel1->layout()->addWidget(sheet);
    sheet->hide();
}

// The glyph of a simulation button: the picture scaled to the button less 4 pixels, with
// $DDDDDD as its transparent colour.
QIcon SimulationGlyph(const QString &picture, int size)
{
    const QImage source = LoadPicture(picture);
    if (source.isNull() || size <= 0)
        return {};
    QImage glyph = ScalePicture(source, size, size).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = ToQColor(GlyphTransparent).rgb();
    for (int y = 0; y < glyph.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
        for (int x = 0; x < glyph.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == (transparent & 0xFFFFFFu))
                line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(glyph));
}
} // namespace

TAppObjects::TAppObjects(TMainForm &form) : Form(form) {}

TAppObjects::~TAppObjects()
{
    // Every receive thread stops before the protocol core and the terminal view it feeds go;
    // the ports and their tiles go with it.
    if (Terminal)
        Terminal->Disconnect();
    TQXPort::RemoveAll();
    TQXPort::SetContext({});
    // The terminal goes first (it uses the port list, the console and the window); then the
    // window forgets every object of this set.
    if (Terminal)
        Terminal->SetHost(nullptr);
    // The edit layer stays with the canvas; it lets go of what goes here.
    if (EditLayer) {
        EditLayer->CopyPaste = nullptr;
        EditLayer->HideChannelList = nullptr;
    }
    SetAppTerminal(nullptr);
    SetRunCanvas(nullptr);
    Form.EditMode = nullptr;
    Form.ChannelList = nullptr;
    Form.ProjectCommands = nullptr;
    FileLoad().HidePropertyPanel = nullptr;
    FileLoad().ShowMessage = nullptr;
    FileHandling.reset();
    Terminal.reset();
    Form.Terminal = nullptr;
    Form.PortList = nullptr;
    Form.Cons = nullptr;
    Form.Term = nullptr;
    Form.SheetSelect = nullptr;
    if (Form.TabBar)
        Form.TabBar->OnChange = nullptr;
}

std::unique_ptr<TAppObjects> CreateApplicationObjects(TMainForm &form)
{
    auto app = std::make_unique<TAppObjects>(form);

    // 1. The run sheet fills the sheet area.
    form.RunSheet = new TRunSheet(form.Panel1);
    form.Panel1->layout()->addWidget(form.RunSheet);
    form.RunSheet->show();
    SetRunCanvas(form.RunSheet->Canvas);

    // 2. The run sheet settles before the rest is built.
    QThread::msleep(500);

    // 3. The text measurement of the instruments prepares itself on first use.

    // 4. The copy/paste manager and the sheet switcher.
    app->CopyPaste = std::make_unique<TCopyPaste>();
    app->SheetSelect = std::make_unique<TSheetSelect>(form);
    form.SheetSelect = app->SheetSelect.get();

    // 5. The tab bar; tab 0 is active before any handler is installed.
    auto *bar = new TTabBar(&form, TabCount);
    bar->setObjectName(QStringLiteral("TabBar"));
    form.TabBar = bar;
    bar->setGeometry(120, 0, form.width() - 255, 30);
    const QString captions[TabCount] = {QStringLiteral("Ausführen"), QStringLiteral("Bearbeiten"),
                                        QStringLiteral("Konsole"), QStringLiteral("Terminal"),
                                        QStringLiteral("Schnittstelle")};
    for (int i = 0; i < TabCount; ++i) {
        bar->TabWidths[static_cast<std::size_t>(i)] = TabWidth;
        bar->Captions[static_cast<std::size_t>(i)] = captions[i];
    }
    bar->ActiveIndex = 0;
    bar->SetColor(TabBarColor);
    bar->Build();
    TSheetSelect *select = app->SheetSelect.get();
    bar->OnChange = [select](TTabBar &b) { select->TabChanged(b); };
    bar->show();
    form.ArrangeControls();

    // 6. The property panel host fills PanelProperties; the panel starts hidden.
    form.PropertyPanel = new TPropertyForm(form.PanelProperties);
    form.PanelProperties->hide();

    // 7. The channel list (it gets the edit layer once that exists).
    app->ChannelTable =
        std::make_unique<TChannelTable>(form.PanelChannelArea, form.ChannelScrollBox);
    form.ChannelList = app->ChannelTable.get();

    // 8. The interface sheet; from now on every port gets its tile there.
    auto *interfaceSheet = new TInterfaceSheet(form.Panel1);
    interfaceSheet->InstallPortHooks();
    form.InterfaceSheet = interfaceSheet;
    form.InterfaceTiles = interfaceSheet;
    AddSheet(form, interfaceSheet);
    interfaceSheet->Init();

    // 9. The terminal sheet and its controller, cleared.
    form.TerminalSheet = new TTerminalSheet(form.Panel1);
    AddSheet(form, form.TerminalSheet);
    app->Term = std::make_unique<TTerm>(form.TerminalSheet, form.StatusFrame);
    form.Term = app->Term.get();
    app->Term->Clear();

    // 10. The console sheet and its controller, cleared.
    form.ConsoleSheet = new TConsoleSheet(form.Panel1);
    AddSheet(form, form.ConsoleSheet);
    app->Cons = std::make_unique<TCons>(form.ConsoleSheet, form.StatusFrame1);
    form.Cons = app->Cons.get();
    app->Cons->Clear();

    // 11. The project file's port sections (once per process: the set list is global).
    if (!TComPort::FileSection)
        RegisterPortSections(FLSetList());
    FileLoad().PortSections = PortFileSections;
    form.PortList = &PortList();

    // 12. One serial port with default settings, with its tile.
    TComPort::Factory();

    // 13. No tile is selected yet.
    interfaceSheet->Notebook1->hide();

    // 14. The element and refresh lists, the lexer's tables and the interpreter's stack exist
    // from the start.

    // 15. The property listings of the nine kinds, then their project-file sections, both in
    // the order of the "+" buttons. Listings and sections are program-wide: built once.
    // A listing empties when the window that hosted it goes (tests build several windows).
    if (const TEEListing *first = TPropertyEditor::ListingFor(ekAnalogDisp);
        first == nullptr || first->Entries.empty()) {
        BuildAnalogDispListing();
        BuildNumericDispListing();
        BuildTimeChartListing();
        BuildMultiTimeChartListing();
        BuildRemoteLabelListing();
        BuildStringSendListing();
        BuildButtonListing();
        BuildLedListing();
        BuildFileRecListing();
    }
    RegisterAnalogDispSection(FLSetList());
    RegisterNumericDispSection(FLSetList());
    RegisterQXTimeChart(FLSetList());
    RegisterQXMultiTimeChart(FLSetList());
    RegisterRemoteLabelSection(FLSetList());
    RegisterStringSendSection(FLSetList());
    RegisterButtonSection(FLSetList());
    RegisterLedSection(FLSetList());
    RegisterQXFileRec(FLSetList());
    form.AddInstrument = {
        [] { CreateAnalogDisp(); },
        [] { CreateNumericDisp(); },
        [] { (new TQXTimeChart(RunCanvas()))->show(); },
        [] { (new TQXMultiTimeChart(RunCanvas()))->show(); },
        [] { CreateRemoteLabel(); },
        [] { CreateStringSend(); },
        [] { CreateButton(); },
        [] { CreateLed(); },
        [] { (new TQXFileRec(RunCanvas()))->show(); },
    };

    // 16. The edit layer over the run canvas; it previews the run sheet's keys.
    auto *layer = new TEditPanel(form.RunSheet->Canvas, form.RunSheet);
    form.RunSheet->SetLayer(layer);
    layer->CopyPaste = app->CopyPaste.get();
    TChannelTable *channelTable = app->ChannelTable.get();
    layer->HideChannelList = [channelTable] { channelTable->Hide(); };
    channelTable->SetEditPanel(layer);
    app->EditLayer = layer;
    form.EditMode = layer;

    // 17. The protocol core.
    app->Terminal = std::make_unique<TTerminal>();
    form.Terminal = app->Terminal.get();
    SetAppTerminal(app->Terminal.get());
    app->Terminal->SetHost(&form);
    app->Terminal->SetConsole(app->Cons.get());
    app->Terminal->SetPorts(&PortList());
    TQXPort::SetContext({app->Terminal.get(), app->Term.get()});

    // 18. The project commands.
    app->FileHandling = std::make_unique<TFileHandling>(&form);
    app->FileHandling->Hooks.ClearSelection = [layer] { layer->ClearMarks(); };
    app->FileHandling->Hooks.SelectEditTab = [bar] { bar->SetActive(1); };
    form.ProjectCommands = app->FileHandling.get();
    FileLoad().HidePropertyPanel = [] { TPropertyEditor::HidePanel(); };
    TFileHandling *files = app->FileHandling.get();
    FileLoad().ShowMessage = [files](const std::string &text) {
        files->Hooks.ShowMessage(QString::fromStdString(text));
    };

    // 19. The glyphs of the two simulation buttons, both sized after the receive button.
    const int glyphSize = form.BitBtnRecvSimu->width() - 4;
    form.BitBtnRecvSimu->setIcon(SimulationGlyph(QStringLiteral("eingang"), glyphSize));
    form.BitBtnSendSimu->setIcon(SimulationGlyph(QStringLiteral("ausgang4"), glyphSize));

    // 20. The sample dashboard. Inputs are stored as they stand: no title is rebuilt.
    TQXButton *button = CreateButton();
    button->setGeometry(50, 110, 100, 80);
    button->Source = "#13";
    TQXAnalogDisp *gauge = CreateAnalogDisp();
    gauge->setGeometry(50, 50, 100, 40);
    gauge->Source = "#5";
    gauge->Gauge->SetGaugeValue(30.0);
    gauge->Gauge->Spacing = 3;
    gauge->Gauge->SubSpacing = 2;
    gauge->Gauge->Thickness = 3.0;
    TQXNumericDisp *display = CreateNumericDisp();
    display->move(50, 0);
    display->Source = "#5";
    display->show();
    TQXRemoteLabel *label = CreateRemoteLabel();
    label->setGeometry(200, 50, 200, 40);
    label->Source = "#7";
    TQXStringSend *sender = CreateStringSend();
    sender->setGeometry(270, 5, 130, 40);
    sender->Source = "#9";

    form.EnableCommands();

    // 21. Start in edit mode.
    bar->SetActive(1);

    // 22. Align the edit handles and repaint the canvas.
    if (form.EditMode)
        form.EditMode->AlignAllHandles();
    form.RunSheet->ScrollBox1->repaint();

    // 23. SecondInit at the first idle moment.
    QTimer::singleShot(0, &form, [&form] { SecondInit(form); });
    return app;
}

void SecondInit(TMainForm &form)
{
    if (form.EditMode)
        form.EditMode->AlignAllHandles();
    if (form.RunSheet)
        form.RunSheet->ScrollBox1->repaint();
}
