// Project files: any file contents through the loader, with the sections of both port kinds and
// of all nine instrument kinds registered as the program registers them. The real kinds are used,
// not stand-ins, because their setters are what a file drives: layout, fonts, pictures, limits.
// They are widgets, so the target runs a QApplication on the offscreen platform.
//
// What is loaded is saved; that text, loaded into an empty project and saved again, must come
// out unchanged (save, load, save reaches a fixpoint). Inputs of odd length are read and written
// under a German locale (decimal comma). A quarter of the inputs (those whose length has bits 1
// and 2 set) are also drawn after loading: drawing costs about three loads, and that share keeps
// the painting code covered without slowing every run.

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QLocale>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "instruments/analog_gauge.h"
#include "instruments/app_context.h"
#include "instruments/file_recorder.h"
#include "instruments/instrument.h"
#include "instruments/led.h"
#include "instruments/multi_time_chart.h"
#include "instruments/numeric_display.h"
#include "instruments/pictures.h"
#include "instruments/push_button.h"
#include "instruments/remote_label.h"
#include "instruments/text_sender.h"
#include "instruments/time_chart.h"
#include "ports/port.h"
#include "ports/port_sections.h"
#include "project/project_file.h"

namespace {

// Every section builds widgets; a file with more sections than this reaches no new code, only
// makes each run slower, and is not tried.
constexpr int MaxSections = 64;

struct Loader
{
    Loader()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        discardMessages();
        application = new QApplication(argc, argv);
        pultaroInitResources();
        canvas = new QWidget;
        canvas->resize(800, 600);
        setRunCanvas(canvas);
        SectionRegistry &sets = sectionRegistry();
        registerPortSections(sets);
        registerAnalogGaugeSection(sets);
        registerNumericDisplaySection(sets);
        registerTimeChart(sets);
        registerMultiTimeChart(sets);
        registerRemoteLabelSection(sets);
        registerTextSenderSection(sets);
        registerButtonSection(sets);
        registerLedSection(sets);
        registerFileRecorder(sets);
        file.m_portSections = portFileSections;
    }

    QByteArray save()
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        FUZZ_CHECK(file.saveProject(buffer));
        return bytes;
    }

    void load(const QByteArray &text)
    {
        QByteArray bytes = text;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        FUZZ_CHECK(file.loadProject(buffer));
    }

    // Draws every instrument once into a picture of fixed size, so that the settings just read
    // also run through the painting code, as they do when the run sheet shows them.
    void paint()
    {
        QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
        for (Instrument *e : canvas->findChildren<Instrument *>(Qt::FindDirectChildrenOnly))
            e->render(&image);
    }

    // Back to an empty project: no instrument, no port.
    void clear()
    {
        qDeleteAll(canvas->findChildren<Instrument *>(Qt::FindDirectChildrenOnly));
        Port::removeAll();
        // What the event loop would do between two files: layouts, polish, deferred deletes.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FUZZ_CHECK(instrumentList().count() == 0);
    }

    int argc = 1;
    char name[16] = "fuzz";
    char *argv[2] = {name, nullptr};
    QApplication *application = nullptr;
    QWidget *canvas = nullptr;
    ProjectFile file{sectionRegistry()};
};

Loader &loader()
{
    // Never destroyed: the widgets and the application live until the process ends.
    static Loader *l = new Loader;
    return *l;
}

int countSections(std::string_view text)
{
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        count += text[at] == 'Q';
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return count;
}

// The first line where the two saved texts part, for the report of a failed fixpoint.
void reportDifference(const QByteArray &first, const QByteArray &second)
{
    const QList<QByteArray> a = first.split('\n');
    const QList<QByteArray> b = second.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray lineA = i < a.size() ? a[i] : QByteArray("(end)");
        const QByteArray lineB = i < b.size() ? b[i] : QByteArray("(end)");
        if (lineA != lineB) {
            std::fprintf(stderr, "line %lld:\n  first save:  %s\n  second save: %s\n",
                         static_cast<long long>(i + 1), lineA.constData(), lineB.constData());
            return;
        }
    }
}

} // namespace

// Fontconfig keeps a few blocks until the process ends; they are not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    if (countSections(text) > MaxSections)
        return 0;
    Loader &l = loader();
    QLocale::setDefault(size % 2 == 1 ? QLocale(QLocale::German, QLocale::Germany)
                                      : QLocale(QLocale::English, QLocale::UnitedStates));

    l.load(QByteArray(text.data(), static_cast<qsizetype>(size)));
    const QByteArray first = l.save();
    if ((size & 6) == 6)
        l.paint();
    l.clear();

    l.load(first);
    const QByteArray second = l.save();
    l.clear();
    if (first != second)
        reportDifference(first, second);
    FUZZ_CHECK(first == second);
    return 0;
}
