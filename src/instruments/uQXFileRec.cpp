/*
 * Moves decoded values from the receive thread into a text file. NewValue stamps each value with
 * the recording time and puts it into exchange_; ShowValue drains that exchange on the GUI thread
 * and writes one line per sample. StreamStart opens the file and sets the time origin that
 * NewValue subtracts, and StreamStop writes what is left before closing. Between connections
 * started_, stoppedAt_ and sampleNumber_ carry the recording on, until ResetValue makes the next
 * start begin a new file.
 */
#include "instruments/uQXFileRec.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

#include "core/uConvert.h"
#include "instruments/uAppContext.h"
#include "instruments/uElementDuplicate.h"
#include "instruments/uProjectFolder.h"
#include "instruments/uShape.h"
#include "project/uFileLoader.h"

namespace {
// Null until RegisterQXFileRec has run; the constructor copies it into FileSet, so registration
// has to come before the first recorder.
TFLSet *g_set = nullptr;

constexpr TColor RecorderGrey = 0xC0C0C0;
const char *const DefaultFileName = "record.dat";

// The folder part of a file name that names its own folder and extension, else empty: a name
// without an extension counts as relative, whatever separators it holds.
QString extractFolder(const QString &name)
{
    const qsizetype sep =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (sep < 0)
        return {};
    // The search starts behind the last separator, so a dot in a folder name does not count as an
    // extension: "a.b/run" gives an empty result, "a.b/run.dat" gives "a.b/".
    const qsizetype dot = name.indexOf(QLatin1Char('.'), sep + 1);
    if (dot < 0 || dot == name.size() - 1)
        return {};
    return name.left(sep + 1);
}

// The regional long time: hours, minutes and seconds as the locale writes them, without the
// time zone that Qt's long form appends.
QString longTimeText(const QLocale &locale, const QTime &time)
{
    // With a format such as "HH:mm:ss t" the pattern takes out the "t" with the blanks around it,
    // and trimmed() drops the blank put in its place.
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return locale.toString(time, format.trimmed());
}
} // namespace

// Only a reference to the clock is kept, so a clock passed in must outlive the recorder.
TQXFileRec::TQXFileRec(QWidget *canvas, const TTickClock *clock)
    : TQXElement(canvas), clock_(clock ? *clock : SystemTickClock())
{
    Kind = ekFileRec;
    TypeName = "QXFileRec";
    InputKind = 1;
    FileSet = g_set;
    resize(100, 40);
    FrameWidth = 4;
    Frame->SetPenWidth(FrameWidth);
    Frame->SetPenColor(RecorderGrey);
    Frame->SetBrushColor(RecorderGrey);

    TitleLabel = new QLabel(this);
    TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    TitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TitleLabel->setGeometry(3, 0, width() - 3, 20);
    FileLabel = new QLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    FileLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FileLabel->setGeometry(3, 20, width() - 3, 20);
    // Needs both labels, and the edit handle is attached only after the layout is done.
    ArrangeControls();

    AttachEditHandle(*this);
    SetFileName(DefaultFileName);
    ShowSource = true;
    ShowName = true;
    Denom = "Rekorder";
    UpdateTitle();
    Changed();
    Streaming = true;
    Refreshed = true;
    EditOnly = true;
    show();
}

// --- receive thread ---------------------------------------------------------------------------

void TQXFileRec::NewValue(double x)
{
    TQXElement::NewValue(x);
    // The acquire load pairs with the release stores in StreamStart. With a start at tick 10000, a
    // value at tick 12500 is stored with 2500 ms.
    exchange_.Put({clock_.NowMs() - startTicks_.load(std::memory_order_acquire), x});
}

// --- GUI thread -------------------------------------------------------------------------------

void TQXFileRec::ShowValue()
{
    // Pending stays set: every refresh pass comes back to flush.
    const bool open = RecordFile.isOpen();
    // Drains even while the file is closed, so samples that could not be recorded are dropped here
    // and do not pile up for a later file.
    const bool any = exchange_.Drain([&](const TRecordSample &s) {
        if (open)
            writeSample(s);
    });
    if (any && open)
        RecordFile.flush();
}

// Ends lines with CR LF on every platform, since the file is opened without Qt's text mode.
void TQXFileRec::writeLine(const QByteArray &line)
{
    RecordFile.write(line);
    RecordFile.write("\r\n", 2);
}

void TQXFileRec::writeSample(const TRecordSample &sample)
{
    const QByteArray separator = CsvFile ? QByteArrayLiteral(";") : QByteArrayLiteral(" ");
    // Counts even when Ordinal is off, so numbers switched on during a recording show the sample's
    // true position.
    ++sampleNumber_;
    QByteArray line;
    if (Ordinal)
        line += QByteArray::number(sampleNumber_) + separator;
    if (TimeStamp) {
        // "0.00": always two decimals, the regional separator, no grouping.
        QString seconds = QString::number(static_cast<double>(sample.TimeMs) / 1000.0, 'f', 2);
        seconds.replace(QLatin1Char('.'), QLocale().decimalPoint());
        line += seconds.toUtf8() + separator;
    }
    bool ok = false;
    line += QByteArray::fromStdString(FloatToStrCheck(sample.Value, ok));
    // The separator also closes a CSV line: sample 3 at 2500 ms, with both columns on and a
    // decimal point locale, gives "3;2.50;", the value and a last ";".
    if (CsvFile)
        line += ';';
    writeLine(line);
}

void TQXFileRec::StreamStart()
{
    // QFile does not take a new name while it is open.
    if (RecordFile.isOpen())
        RecordFile.close();
    RecordFile.setFileName(RecordPath());
    const int64_t now = clock_.NowMs();
    bool ok = false;
    if (started_) {
        // A file deleted since the last recording is not created again.
        ok = RecordFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
        // Shifts the origin back by the time already recorded, leaving out the pause: stopped at
        // 5000 ms and started again at tick 60000, the origin is 55000 and a value at tick 60100
        // gets 5100 ms.
        startTicks_.store(now - stoppedAt_, std::memory_order_release);
    } else {
        ok = RecordFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
        startTicks_.store(now, std::memory_order_release);
        stoppedAt_ = 0;
        if (ok) {
            // Only a file that exists counts as started; a failed creation is tried again.
            started_ = true;
            sampleNumber_ = 0;
            if (CsvFile)
                writeLine("sep=;");
        }
    }
    if (!ok)
        return;
    const QLocale locale;
    const QDateTime stamp = QDateTime::currentDateTime();
    const QString start = QStringLiteral("--- ") +
                          locale.toString(stamp.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          longTimeText(locale, stamp.time()) + QStringLiteral(" ---");
    // Written at every successful start, so each connection's samples follow their own time stamp
    // line; in a new CSV file it comes after "sep=;".
    writeLine(start.toUtf8());
    RecordFile.flush();
}

void TQXFileRec::StreamStop()
{
    // Samples still in the exchange must reach the file before it is closed.
    ShowValue();
    stoppedAt_ = clock_.NowMs() - startTicks_.load(std::memory_order_acquire);
    RecordFile.close();
}

// Leaves an open file alone; the next StreamStart sees the cleared flag, truncates the file and
// restarts time and numbering.
void TQXFileRec::ResetValue()
{
    started_ = false;
}

QString TQXFileRec::RecordPath() const
{
    const QString name = QString::fromStdString(FileName);
    if (name.isEmpty())
        return ProjectFolder() + QLatin1String(DefaultFileName);
    if (!extractFolder(name).isEmpty())
        return name;
    return ProjectFolder() + name;
}

// Denom "Rekorder" with Source "#5" gives "Rekorder=#5"; without the name the title is "=#5".
void TQXFileRec::UpdateTitle()
{
    const bool name = ShowName && !Denom.empty();
    const bool formula = ShowSource && !Source.empty();
    std::string title;
    if (name)
        title = Denom;
    if (formula)
        title += "=" + Source;
    TitleLabel->setText(QString::fromStdString(title));
}

void TQXFileRec::ArrangeControls()
{
    // TitleLabel stands for both labels, because the constructor creates the two before it first
    // calls this.
    if (!TitleLabel)
        return;
    TitleLabel->resize(width() - 3, TitleLabel->height());
    FileLabel->resize(width() - 3, FileLabel->height());
}

void TQXFileRec::Duplicate()
{
    DuplicateElement(*this);
}

void TQXFileRec::SetShowName(bool b)
{
    ShowName = b;
    UpdateTitle();
    Changed();
}

void TQXFileRec::SetShowSource(bool b)
{
    ShowSource = b;
    UpdateTitle();
    Changed();
}

void TQXFileRec::SetFileName(std::string_view name)
{
    FileName = std::string(name);
    const QString text = QString::fromStdString(FileName);
    FileLabel->setText(text);
    // A name wider than the label shows its end, where the file's own name is.
    const bool wide = TextWidth(FileLabel->font(), text) > width() - 3;
    FileLabel->setAlignment((wide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    Changed();
}

TFLSet *QXFileRecSet()
{
    return g_set;
}

// Ties each project file key to a getter and setter of the recorder. The set is kept by pointer in
// g_set, so the list must keep it alive as long as recorders use it.
TFLSet &RegisterQXFileRec(TFLSetList &sets)
{
    using T = TQXFileRec;
    TFLSet &set = sets.CreateSet("QXFILEREC", []() -> TFLObject * { return new T(RunCanvas()); });
    set.AddString<T>("denom", &T::GetDenom, &T::SetDenom);
    set.AddString<T>("source", &T::GetSource, &T::SetSource);
    set.AddBool<T>("showDenom", &T::GetShowName, &T::SetShowName);
    set.AddBool<T>("showSource", &T::GetShowSource, &T::SetShowSource);
    set.AddIntXY<T>("position", &T::GetLeft, &T::SetLeft, &T::GetTop, &T::SetTop);
    set.AddIntXY<T>("size", &T::GetWidth, &T::SetWidth, &T::GetHeight, &T::SetHeight);
    set.AddString<T>("file", &T::GetFileName, &T::SetFileName);
    set.AddBool<T>("ordinal", &T::GetOrdinal, &T::SetOrdinal);
    set.AddBool<T>("timestamp", &T::GetTimeStamp, &T::SetTimeStamp);
    set.AddBool<T>("csvfile", &T::GetCsvFile, &T::SetCsvFile);
    g_set = &set;
    return set;
}
