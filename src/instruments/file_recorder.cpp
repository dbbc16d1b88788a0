#include "instruments/file_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

#include "core/conversions.h"
#include "instruments/app_context.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/project_folder.h"
#include "instruments/rectangle_shape.h"
#include "project/project_file.h"

namespace {
SectionDefinition *g_set = nullptr;

constexpr BgrColor RecorderGrey = 0xC0C0C0;
const char *const DefaultFileName = "record.dat";

// The folder part of a file name that names its own folder and extension, else empty: a name
// without an extension counts as relative, whatever separators it holds.
QString extractFolder(const QString &name)
{
    const qsizetype sep =
        std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (sep < 0)
        return {};
    const qsizetype dot = name.indexOf(QLatin1Char('.'), sep + 1);
    if (dot < 0 || dot == name.size() - 1)
        return {};
    return name.left(sep + 1);
}

// The regional long time: hours, minutes and seconds as the locale writes them, without the
// time zone that Qt's long form appends.
QString longTimeText(const QLocale &locale, const QTime &time)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    format.replace(zone, QStringLiteral(" "));
    return locale.toString(time, format.trimmed());
}
} // namespace

FileRecorder::FileRecorder(QWidget *canvas, const TickClock *clock)
    : Instrument(canvas), m_clock(clock ? *clock : systemTickClock())
{
    m_kind = KindFileRecorder;
    m_typeName = "QXFileRec";
    m_inputKind = InputFormula;
    m_fileSet = g_set;
    resize(100, 40);
    m_frameWidth = 4;
    m_frame->setPenWidth(m_frameWidth);
    m_frame->setPenColor(RecorderGrey);
    m_frame->setBrushColor(RecorderGrey);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    // Names, formulas and file names are the user's texts, never markup.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setGeometry(3, 0, width() - 3, 20);
    m_fileLabel = new QLabel(this);
    m_fileLabel->setObjectName(QStringLiteral("FileLabel"));
    m_fileLabel->setTextFormat(Qt::PlainText);
    m_fileLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_fileLabel->setGeometry(3, 20, width() - 3, 20);
    arrangeControls();

    attachEditHandle(*this);
    setFileName(DefaultFileName);
    m_showSource = true;
    m_showName = true;
    m_name = "Rekorder";
    updateTitle();
    changed();
    m_streaming = true;
    m_refreshed = true;
    m_editOnly = true;
    show();
}

// --- receive thread ---------------------------------------------------------------------------

void FileRecorder::newValue(double x)
{
    Instrument::newValue(x);
    if (!m_accepting.load(std::memory_order_acquire))
        return;
    m_exchange.put({m_clock.nowMs() - m_startTicks.load(std::memory_order_acquire), x});
}

// --- GUI thread -------------------------------------------------------------------------------

void FileRecorder::showValue()
{
    // Pending stays set: every refresh pass comes back to flush.
    const bool open = m_recordFile.isOpen();
    const bool any = m_exchange.drain([&](const RecordSample &s) {
        if (open)
            writeSample(s);
    });
    if (any && open)
        m_recordFile.flush();
}

void FileRecorder::writeLine(const QByteArray &line)
{
    m_recordFile.write(line);
    m_recordFile.write("\r\n", 2);
}

void FileRecorder::writeSample(const RecordSample &sample)
{
    const QByteArray separator = m_csvFile ? QByteArrayLiteral(";") : QByteArrayLiteral(" ");
    ++m_sampleNumber;
    QByteArray line;
    if (m_ordinal)
        line += QByteArray::number(m_sampleNumber) + separator;
    if (m_timeStamp) {
        // "0.00": always two decimals, the regional separator, no grouping.
        QString seconds = QString::number(static_cast<double>(sample.timeMs) / 1000.0, 'f', 2);
        seconds.replace(QLatin1Char('.'), QLocale().decimalPoint());
        line += seconds.toUtf8() + separator;
    }
    bool ok = false;
    line += QByteArray::fromStdString(floatToStringCheck(sample.value, ok));
    if (m_csvFile)
        line += ';';
    writeLine(line);
}

void FileRecorder::streamStart()
{
    m_accepting.store(false, std::memory_order_release);
    if (m_recordFile.isOpen())
        m_recordFile.close();
    // Whatever is still buffered was decoded outside a recording.
    m_exchange.drain([](const RecordSample &) {});
    m_recordFile.setFileName(recordPath());
    const int64_t now = m_clock.nowMs();
    bool ok = false;
    if (m_started) {
        // A file deleted since the last recording is not created again.
        ok = m_recordFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
        m_startTicks.store(now - m_stoppedAt, std::memory_order_release);
    } else {
        // A new recording replaces the file, but never destroys an earlier recording: it is kept
        // under another name first, and where that fails the new recording is appended.
        const bool kept = keepPreviousRecording(m_recordFile.fileName());
        ok = m_recordFile.open(QIODevice::WriteOnly |
                               (kept ? QIODevice::Truncate : QIODevice::Append));
        m_startTicks.store(now, std::memory_order_release);
        m_stoppedAt = 0;
        if (ok) {
            // Only a file that exists counts as started; a failed creation is tried again.
            m_started = true;
            m_sampleNumber = 0;
            if (m_csvFile)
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
    writeLine(start.toUtf8());
    m_recordFile.flush();
    m_accepting.store(true, std::memory_order_release);
}

void FileRecorder::streamStop()
{
    m_accepting.store(false, std::memory_order_release);
    showValue();
    m_stoppedAt = m_clock.nowMs() - m_startTicks.load(std::memory_order_acquire);
    m_recordFile.close();
}

void FileRecorder::resetValue()
{
    m_started = false;
}

bool keepPreviousRecording(const QString &path)
{
    const QFileInfo old(path);
    if (!old.exists() || old.size() == 0)
        return true;
    const QString stamp = old.lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = old.suffix().isEmpty() ? QString() : QLatin1Char('.') + old.suffix();
    const QString base = old.dir().filePath(old.completeBaseName() + QLatin1Char('_') + stamp);
    for (int n = 1; n < 1000; ++n) {
        const QString target =
            n == 1 ? base + suffix : base + QLatin1Char('_') + QString::number(n) + suffix;
        if (!QFileInfo::exists(target))
            return QFile::rename(path, target);
    }
    return false;
}

QString FileRecorder::recordPath() const
{
    const QString name = QString::fromStdString(m_fileName);
    if (name.isEmpty())
        return projectFolder() + QLatin1String(DefaultFileName);
    if (!extractFolder(name).isEmpty())
        return name;
    return projectFolder() + name;
}

void FileRecorder::updateTitle()
{
    const bool name = m_showName && !m_name.empty();
    const bool formula = m_showSource && !m_source.empty();
    std::string title;
    if (name)
        title = m_name;
    if (formula)
        title += "=" + m_source;
    m_titleLabel->setText(QString::fromStdString(title));
}

void FileRecorder::arrangeControls()
{
    if (!m_titleLabel)
        return;
    m_titleLabel->resize(width() - 3, m_titleLabel->height());
    m_fileLabel->resize(width() - 3, m_fileLabel->height());
}

void FileRecorder::duplicate()
{
    duplicateInstrument(*this);
}

void FileRecorder::setShowName(bool b)
{
    m_showName = b;
    updateTitle();
    changed();
}

void FileRecorder::setShowSource(bool b)
{
    m_showSource = b;
    updateTitle();
    changed();
}

void FileRecorder::setFileName(std::string_view name)
{
    m_fileName = std::string(name);
    const QString text = QString::fromStdString(m_fileName);
    m_fileLabel->setText(text);
    // A name wider than the label shows its end, where the file's own name is.
    const bool wide = textWidth(m_fileLabel->font(), text) > width() - 3;
    m_fileLabel->setAlignment((wide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    changed();
}

SectionDefinition *fileRecorderSet()
{
    return g_set;
}

SectionDefinition &registerFileRecorder(SectionRegistry &sets)
{
    using T = FileRecorder;
    SectionDefinition &set =
        sets.createSet("QXFILEREC", []() -> SectionObject * { return new T(runCanvas()); });
    set.addString<T>("denom", &T::getName, &T::setName);
    set.addString<T>("source", &T::getSource, &T::setSource);
    set.addBool<T>("showDenom", &T::getShowName, &T::setShowName);
    set.addBool<T>("showSource", &T::getShowSource, &T::setShowSource);
    set.addIntXY<T>("position", &T::getLeft, &T::setLeft, &T::getTop, &T::setTop);
    set.addIntXY<T>("size", &T::getWidth, &T::setWidth, &T::getHeight, &T::setHeight);
    set.addString<T>("file", &T::getFileName, &T::setFileName);
    set.addBool<T>("ordinal", &T::getOrdinal, &T::setOrdinal);
    set.addBool<T>("timestamp", &T::getTimeStamp, &T::setTimeStamp);
    set.addBool<T>("csvfile", &T::getCsvFile, &T::setCsvFile);
    g_set = &set;
    return set;
}
