#include "app/startup.h"

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QLibraryInfo>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include "app/alarm_center.h"
#include "app/alarm_sheet.h"
#include "app/channel_table.h"
#include "app/console_sheet.h"
#include "app/input_watch.h"
#include "app/interface_sheet.h"
#include "app/main_window.h"
#include "app/project_commands.h"
#include "app/run_sheet.h"
#include "app/sheet_selector.h"
#include "app/start_connection.h"
#include "app/tab_bar.h"
#include "app/terminal_sheet.h"
#include "app/view_options.h"
#include "core/protocol_core.h"
#include "core/trace.h"
#include "editing/copy_paste.h"
#include "editing/edit_mode.h"
#include "editing/listings.h"
#include "editing/mode_parts.h"
#include "editing/property_editor.h"
#include "editing/property_form.h"
#include "instruments/analog_gauge.h"
#include "instruments/app_context.h"
#include "instruments/channel_labels.h"
#include "instruments/colors.h"
#include "instruments/file_recorder.h"
#include "instruments/instrument.h"
#include "instruments/led.h"
#include "instruments/multi_time_chart.h"
#include "instruments/numeric_display.h"
#include "instruments/pictures.h"
#include "instruments/push_button.h"
#include "instruments/remote_label.h"
#include "instruments/set_point.h"
#include "instruments/text_sender.h"
#include "instruments/time_chart.h"
#include "ports/port_sections.h"
#include "ports/serial_port.h"
#include "project/alarm_sections.h"
#include "project/project_file.h"
#include "project/project_settings.h"

namespace {
constexpr int TabCount = 6;
constexpr int TabWidth = 100;
constexpr BgrColor TabBarColor = 0xC0C0C0;
constexpr BgrColor GlyphTransparent = 0xDDDDDD;

// Puts a sheet into the sheet area, filling it, hidden.
void addSheet(MainWindow &form, QWidget *sheet)
{
    form.m_sheetArea->layout()->addWidget(sheet);
    sheet->hide();
}

// The glyph of a simulation button: the picture scaled to the button less 4 pixels, with
// $DDDDDD as its transparent colour.
QIcon simulationGlyph(const QString &picture, int size)
{
    const QImage source = loadPicture(picture);
    if (source.isNull() || size <= 0)
        return {};
    QImage glyph = scalePicture(source, size, size).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = toQColor(GlyphTransparent).rgb();
    for (int y = 0; y < glyph.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
        for (int x = 0; x < glyph.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == (transparent & 0xFFFFFFu))
                line[x] = 0;
    }
    return QIcon(QPixmap::fromImage(glyph));
}
} // namespace

AppObjects::AppObjects(MainWindow &form) : m_form(form) {}

AppObjects::~AppObjects()
{
    m_startConnection.reset();
    // Every receive thread stops before the protocol core and the terminal view it feeds go;
    // the ports and their tiles go with it.
    if (m_protocolCore)
        m_protocolCore->disconnectPorts();
    Port::removeAll();
    Port::setContext({});
    MqttPort::channelLabels = nullptr;
    // The terminal goes first (it uses the port list, the console and the window); then the
    // window forgets every object of this set.
    if (m_protocolCore) {
        m_protocolCore->setHost(nullptr);
        m_protocolCore->setAlarms(nullptr, nullptr);
    }
    projectFile().m_trailingSections = nullptr;
    // The edit layer stays with the canvas; it lets go of what goes here.
    if (m_editLayer) {
        m_editLayer->m_copyPaste = nullptr;
        m_editLayer->m_hideChannelList = nullptr;
    }
    setAppProtocolCore(nullptr);
    setRunCanvas(nullptr);
    FileRecorder::noticeHook = nullptr;
    if (m_consoleView)
        m_consoleView->log().m_noticeHook = nullptr;
    if (currentViewOptions() == m_viewOptions.get())
        setCurrentViewOptions(nullptr);
    projectFile().m_optionSections = nullptr;
    m_form.m_viewOptions = nullptr;
    m_form.m_editMode = nullptr;
    m_form.m_channelList = nullptr;
    m_form.m_projectCommands = nullptr;
    projectFile().m_hidePropertyPanel = nullptr;
    projectFile().m_projectSections = nullptr;
    projectFile().m_showMessage = nullptr;
    m_inputWatch.reset();
    m_fileHandling.reset();
    m_protocolCore.reset();
    // The sheet (a child of the window) lets go of the alarm center with the window's pointer.
    if (m_form.m_alarmSheet) {
        delete m_form.m_alarmSheet;
        m_form.m_alarmSheet = nullptr;
    }
    m_form.m_alarmCenter = nullptr;
    m_alarmCenter.reset();
    m_form.m_protocolCore = nullptr;
    m_form.m_portList = nullptr;
    m_form.m_consoleView = nullptr;
    m_form.m_terminalView = nullptr;
    m_form.m_sheetSelect = nullptr;
    if (m_form.m_tabBar)
        m_form.m_tabBar->m_onChange = nullptr;
}

std::unique_ptr<AppObjects> createApplicationObjects(MainWindow &form)
{
    auto app = std::make_unique<AppObjects>(form);

    // 1. The run sheet fills the sheet area.
    form.m_runSheet = new RunSheet(form.m_sheetArea);
    form.m_sheetArea->layout()->addWidget(form.m_runSheet);
    form.m_runSheet->show();
    setRunCanvas(form.m_runSheet->m_canvas);

    // 2. The run sheet settles before the rest is built.
    QThread::msleep(500);

    // 3. The text measurement of the instruments prepares itself on first use.

    // 4. The copy/paste manager and the sheet switcher.
    app->m_copyPaste = std::make_unique<CopyPaste>();
    app->m_sheetSelect = std::make_unique<SheetSelector>(form);
    form.m_sheetSelect = app->m_sheetSelect.get();

    // 5. The tab bar; tab 0 is active before any handler is installed.
    auto *bar = new TabBar(&form, TabCount);
    bar->setObjectName(QStringLiteral("TabBar"));
    form.m_tabBar = bar;
    bar->setGeometry(120, 0, form.width() - 255, 30);
    const QString captions[TabCount] = {
        QStringLiteral("Ausführen"), QStringLiteral("Bearbeiten"),    QStringLiteral("Konsole"),
        QStringLiteral("Terminal"),  QStringLiteral("Schnittstelle"), QStringLiteral("Alarme")};
    for (int i = 0; i < TabCount; ++i) {
        bar->m_tabWidths[static_cast<std::size_t>(i)] = TabWidth;
        bar->m_captions[static_cast<std::size_t>(i)] = captions[i];
    }
    bar->m_activeIndex = 0;
    bar->setColor(TabBarColor);
    bar->build();
    SheetSelector *select = app->m_sheetSelect.get();
    bar->m_onChange = [select](TabBar &b) { select->tabChanged(b); };
    bar->show();
    form.arrangeControls();

    // 6. The property panel host fills m_propertyArea; the panel starts hidden.
    form.m_propertyPanel = new PropertyForm(form.m_propertyArea);
    form.m_propertyArea->hide();

    // 7. The channel list (it gets the edit layer once that exists).
    app->m_channelTable =
        std::make_unique<ChannelTable>(form.m_channelArea, form.m_channelScrollArea);
    form.m_channelList = app->m_channelTable.get();

    // 8. The interface sheet; from now on every port gets its tile there.
    auto *interfaceSheet = new InterfaceSheet(form.m_sheetArea);
    interfaceSheet->installPortHooks();
    form.m_interfaceSheet = interfaceSheet;
    form.m_interfaceTiles = interfaceSheet;
    addSheet(form, interfaceSheet);
    interfaceSheet->init();

    // 9. The terminal sheet and its controller, cleared.
    form.m_terminalSheet = new TerminalSheet(form.m_sheetArea);
    addSheet(form, form.m_terminalSheet);
    app->m_terminalView =
        std::make_unique<TerminalView>(form.m_terminalSheet, form.m_terminalStatusFrame);
    form.m_terminalView = app->m_terminalView.get();
    app->m_terminalView->clear();

    // 10. The console sheet and its controller, cleared.
    form.m_consoleSheet = new ConsoleSheet(form.m_sheetArea);
    addSheet(form, form.m_consoleSheet);
    app->m_consoleView =
        std::make_unique<ConsoleView>(form.m_consoleSheet, form.m_consoleStatusFrame);
    form.m_consoleView = app->m_consoleView.get();
    app->m_consoleView->clear();

    // The alarm list with its sheet; the alarms are saved after the instruments.
    alarmSet().clear();
    app->m_alarmCenter = std::make_unique<AlarmCenter>(alarmSet());
    AlarmCenter *alarmCenter = app->m_alarmCenter.get();
    form.m_alarmCenter = alarmCenter;
    form.m_alarmSheet = new AlarmSheet(*alarmCenter, form.m_sheetArea);
    addSheet(form, form.m_alarmSheet);
    projectFile().m_trailingSections = [] { return alarmFileSections(alarmSet()); };
    alarmCenter->m_projectFile = [] {
        return QString::fromStdString(projectFile().m_projectFileName);
    };
    ConsoleView *console = app->m_consoleView.get();
    alarmCenter->m_logNotice = [console](const QString &text) { console->addNotice(text); };
    QObject::connect(alarmCenter, &AlarmCenter::listChanged, &form,
                     [&form, alarmCenter] { form.showAlarmStatus(alarmCenter->statusText()); });

    // 11. The project file's port sections (once per process: the set list is global).
    if (!SerialPort::fileSection)
        registerPortSections(sectionRegistry());
    projectFile().m_portSections = portFileSections;
    // The project's own settings, written only where one differs from its default.
    if (!projectSettingsSet())
        registerProjectSettings(sectionRegistry());
    projectFile().m_projectSections = [] {
        std::vector<ObjectSection> sections;
        if (!projectSettings().isDefault())
            sections.push_back({&projectSettings(), projectSettingsSet()});
        return sections;
    };
    form.m_portList = &portList();

    // 12. One serial port with default settings, with its tile; named after the first device
    // found where there are no COM names.
    interfaceSheet->addSerialPort();

    // 13. No tile is selected yet.
    interfaceSheet->m_ribbon->hide();

    // 14. The element and refresh lists, the lexer's tables and the interpreter's stack exist
    // from the start.

    // 15. The property listings of the kinds, then their project-file sections, both in
    // the order of the "+" buttons. Listings and sections are program-wide: built once.
    // A listing empties when the window that hosted it goes (tests build several windows).
    if (const PropertyListing *first = PropertyEditor::listingFor(KindAnalogGauge);
        first == nullptr || first->m_entries.empty()) {
        buildAnalogGaugeListing();
        buildNumericDisplayListing();
        buildTimeChartListing();
        buildMultiTimeChartListing();
        buildRemoteLabelListing();
        buildTextSenderListing();
        buildButtonListing();
        buildLedListing();
        buildFileRecorderListing();
        buildSetPointListing();
    }
    registerAnalogGaugeSection(sectionRegistry());
    registerNumericDisplaySection(sectionRegistry());
    registerTimeChart(sectionRegistry());
    registerMultiTimeChart(sectionRegistry());
    registerRemoteLabelSection(sectionRegistry());
    registerTextSenderSection(sectionRegistry());
    registerButtonSection(sectionRegistry());
    registerLedSection(sectionRegistry());
    registerFileRecorder(sectionRegistry());
    registerSetPointSection(sectionRegistry());
    registerAlarmSections(sectionRegistry());
    form.m_addInstrument = {
        [] { createAnalogGauge(); },
        [] { createNumericDisplay(); },
        [] { (new TimeChart(runCanvas()))->show(); },
        [] { (new MultiTimeChart(runCanvas()))->show(); },
        [] { createRemoteLabel(); },
        [] { createTextSender(); },
        [] { createButton(); },
        [] { createLed(); },
        [] { (new FileRecorder(runCanvas()))->show(); },
        [] { createSetPoint(); },
    };

    // 16. The edit layer over the run canvas; it previews the run sheet's keys.
    auto *layer = new EditLayer(form.m_runSheet->m_canvas, form.m_runSheet);
    form.m_runSheet->setLayer(layer);
    layer->m_copyPaste = app->m_copyPaste.get();
    ChannelTable *channelTable = app->m_channelTable.get();
    layer->m_hideChannelList = [channelTable] { channelTable->hide(); };
    channelTable->setEditPanel(layer);
    app->m_editLayer = layer;
    form.m_editMode = layer;

    // 17. The protocol core.
    app->m_protocolCore = std::make_unique<ProtocolCore>();
    form.m_protocolCore = app->m_protocolCore.get();
    setAppProtocolCore(app->m_protocolCore.get());
    app->m_protocolCore->setHost(&form);
    app->m_protocolCore->setConsole(app->m_consoleView.get());
    app->m_protocolCore->setPorts(&portList());
    app->m_protocolCore->setAlarms(&alarmSet(), alarmCenter);
    Port::setContext({app->m_protocolCore.get(), app->m_terminalView.get()});
    // A broker port announces channels with the names and units of their instruments.
    MqttPort::channelLabels = &channelLabelOf;

    // A recorder that cannot write says so in the status and the console.
    FileRecorder::noticeHook = [&form](const void *recorder, const QString &status,
                                       const QString &line) {
        form.showRecordingProblem(recorder, status, line);
    };

    // The views' options, kept by the project; a log that cannot write says so like a recorder.
    app->m_viewOptions = std::make_unique<ViewOptions>();
    setCurrentViewOptions(app->m_viewOptions.get());
    registerViewOptionsSection(sectionRegistry());
    projectFile().m_optionSections = viewOptionSections;
    form.m_viewOptions = app->m_viewOptions.get();
    app->m_viewOptions->m_changed = [&form] { form.showViewOptions(); };
    ConsoleLog &log = app->m_consoleView->log();
    log.m_noticeHook = [&form, &log](const QString &status, const QString &line) {
        form.showRecordingProblem(&log, status, line);
    };
    form.showViewOptions();

    // 18. The project commands.
    app->m_fileHandling = std::make_unique<ProjectCommands>(&form);
    app->m_fileHandling->m_hooks.clearSelection = [layer] { layer->clearMarks(); };
    // A project opened or made anew goes to edit mode, or to run mode when it is locked.
    app->m_fileHandling->m_hooks.selectEditTab = [&form] { form.projectOpened(); };
    app->m_fileHandling->m_hooks.clearAlarms = [alarmCenter] { alarmCenter->clear(); };
    form.m_projectCommands = app->m_fileHandling.get();
    projectFile().m_hidePropertyPanel = [] { PropertyEditor::hidePanel(); };
    ProjectCommands *files = app->m_fileHandling.get();
    projectFile().m_showMessage = [files](const std::string &text) {
        files->m_hooks.showMessage(QString::fromStdString(text));
    };

    // 19. The glyphs of the two simulation buttons, both sized after the receive button.
    const int glyphSize = form.m_simulateReceiveButton->width() - 4;
    form.m_simulateReceiveButton->setIcon(simulationGlyph(QStringLiteral("eingang"), glyphSize));
    form.m_simulateSendButton->setIcon(simulationGlyph(QStringLiteral("ausgang4"), glyphSize));

    // 20. The sample dashboard. Inputs are stored as they stand: no title is rebuilt.
    PushButton *button = createButton();
    button->setGeometry(50, 110, 100, 80);
    button->m_source = "#13";
    // The name and flag that make the caption it shows, so that it reopens the same.
    button->m_name = "Start";
    button->m_showName = true;
    AnalogGauge *gauge = createAnalogGauge();
    gauge->setGeometry(50, 50, 100, 40);
    gauge->m_source = "#5";
    gauge->m_gauge->setGaugeValue(30.0);
    gauge->m_gauge->m_spacing = 3;
    gauge->m_gauge->m_subSpacing = 2;
    gauge->m_gauge->m_thickness = 3.0;
    NumericDisplay *display = createNumericDisplay();
    display->move(50, 0);
    display->m_source = "#5";
    display->show();
    RemoteLabel *label = createRemoteLabel();
    label->setGeometry(200, 50, 200, 40);
    label->m_source = "#7";
    TextSender *sender = createTextSender();
    sender->setGeometry(270, 5, 130, 40);
    sender->m_source = "#9";

    form.enableCommands();

    // 21. Start in edit mode.
    bar->setActive(1);

    // 22. Align the edit handles and repaint the canvas.
    if (form.m_editMode)
        form.m_editMode->alignAllHandles();
    form.m_runSheet->m_scrollArea->repaint();

    // The sample dashboard is where a new user starts: closing it unchanged asks nothing.
    app->m_fileHandling->markUnchanged();
    app->m_inputWatch = std::make_unique<InputWatch>([files] { files->noticeInput(); });

    // 23. secondInit at the first idle moment.
    QTimer::singleShot(0, &form, [&form] { secondInit(form); });
    return app;
}

void secondInit(MainWindow &form)
{
    if (form.m_editMode)
        form.m_editMode->alignAllHandles();
    if (form.m_runSheet)
        form.m_runSheet->m_scrollArea->repaint();
}

void connectAtStart(AppObjects &app)
{
    MainWindow &form = app.m_form;
    if (!app.m_protocolCore)
        return;
    if (form.m_tabBar)
        form.m_tabBar->setActive(0);
    app.m_startConnection = std::make_unique<StartConnection>(*app.m_protocolCore, form);
    form.m_startConnection = app.m_startConnection.get();
    app.m_startConnection->start();
}

bool installQtTranslations()
{
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        PTRACE << "Qt-Übersetzungen nicht gefunden";
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}
