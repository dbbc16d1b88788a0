#include "instruments/file_recorder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>

#include "core/conversions.h"
#include "instruments/app_context.h"
#include "instruments/instrument_duplicate.h"
#include "instruments/project_folder.h"
#include "instruments/rectangle_shape.h"
#include "project/file_error.h"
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

FileRecorder::FileRecorder(QWidget *canvas, const TickClock *clock, const WallClock *wallClock)
    : Instrument(canvas), m_clock(clock ? *clock : systemTickClock()),
      m_wallClock(wallClock ? *wallClock : systemWallClock())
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
    m_exchange.put({m_clock.nowMs() - m_startTicks.load(std::memory_order_acquire), x,
                    m_wallClock.msSinceEpoch()});
}

// --- GUI thread -------------------------------------------------------------------------------

FileRecorder::NoticeHook FileRecorder::noticeHook;

FileRecorder::~FileRecorder()
{
    if (!m_problem.isEmpty() && noticeHook)
        noticeHook(this, QString(), QString());
}

void FileRecorder::showValue()
{
    // Pending stays set: every refresh pass comes back to flush.
    m_exchange.drain([&](const RecordSample &s) {
        if (!m_recording)
            return;
        if (m_dailyFiles) {
            const QDateTime came = QDateTime::fromMSecsSinceEpoch(s.wallMs);
            // Only forward: a value stamped a moment before the last change stays in the new
            // file rather than opening the old one again.
            if (came.date() > m_fileDay)
                changeDay(came.date(), came);
        }
        writeSample(s);
    });
    // A new day begins its file also while no value comes.
    if (m_recording && m_dailyFiles) {
        const QDateTime now = m_wallClock.now();
        if (now.date() > m_fileDay)
            changeDay(now.date(), now);
    }
    writeWaiting();
}

void FileRecorder::writeLine(const QByteArray &line)
{
    if (m_waiting.size() + line.size() + 2 > MaxWaitingBytes) {
        ++m_droppedLines;
        return;
    }
    m_waiting += line;
    m_waiting += "\r\n";
}

void FileRecorder::writeSample(const RecordSample &sample)
{
    const QByteArray separator = m_csvFile ? QByteArrayLiteral(";") : QByteArrayLiteral(" ");
    ++m_sampleNumber;
    QByteArray line;
    if (m_ordinal)
        line += QByteArray::number(m_sampleNumber) + separator;
    if (m_dateAndTime) {
        // ISO date, which every spreadsheet reads; milliseconds after the regional separator,
        // like the seconds.
        const QDateTime came = QDateTime::fromMSecsSinceEpoch(sample.wallMs);
        QString time = came.toString(QStringLiteral("HH:mm:ss.zzz"));
        time.replace(QLatin1Char('.'), QLocale().decimalPoint());
        line += came.toString(QStringLiteral("yyyy-MM-dd")).toUtf8() + separator + time.toUtf8() +
                separator;
    }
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

bool FileRecorder::openRecordFile()
{
    // Unbuffered: a write that the disk does not take whole says how much it took, so the rest
    // waits and the file never gets a gap.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (m_started) {
        // A file deleted since the last recording is not created again.
        mode |= QIODevice::Append;
        if (!m_createAgain)
            mode |= QIODevice::ExistingOnly;
    } else {
        // A new recording replaces the file, but never destroys an earlier recording: it is kept
        // under another name first, and where that fails the new recording is appended.
        const bool kept = keepPreviousRecording(m_recordFile.fileName());
        mode |= kept ? QIODevice::Truncate : QIODevice::Append;
    }
    errno = 0;
    if (!m_recordFile.open(mode)) {
        const int error = QFileInfo(m_recordFile.fileName()).isDir() ? EISDIR : errno;
        noteProblem(error, !m_started || m_createAgain);
        return false;
    }
    // Only a file that exists counts as started; a failed creation is tried again.
    m_started = true;
    return true;
}

bool FileRecorder::recordFileVanished() const
{
    // Removed with its folder or alone, the open file takes every line and loses it with itself.
    struct stat info = {};
    return ::fstat(m_recordFile.handle(), &info) == 0 && info.st_nlink == 0;
}

void FileRecorder::writeWaiting()
{
    if (!m_recording)
        return;
    if (m_recordFile.isOpen() && recordFileVanished()) {
        m_recordFile.close();
        m_createAgain = true;
    }
    if (!m_recordFile.isOpen() && !openRecordFile())
        return;
    if (!m_waiting.isEmpty()) {
        m_recordFile.unsetError();
        errno = 0;
        const qint64 written = m_recordFile.write(m_waiting);
        const int error = errno;
        if (written > 0)
            m_waiting.remove(0, written);
        if (!m_waiting.isEmpty()) {
            const bool full = m_recordFile.error() == QFileDevice::ResourceError;
            noteProblem(error != 0 ? error : (full ? ENOSPC : 0), true);
            return;
        }
    }
    noteWorking();
}

void FileRecorder::noteProblem(int errorNumber, bool writing)
{
    const QString reason = QString::fromStdString(fileErrorReason(errorNumber, writing));
    const QString status = QStringLiteral("Aufzeichnung gestört: ") + reason;
    if (status == m_problem)
        return;
    m_problem = status;
    if (noticeHook)
        noticeHook(this, status,
                   QStringLiteral("Aufzeichnung gestört: ") + m_recordFile.fileName() +
                       QStringLiteral(": ") + reason);
}

void FileRecorder::noteWorking()
{
    if (m_problem.isEmpty())
        return;
    m_problem.clear();
    if (noticeHook)
        noticeHook(this, QString(),
                   QStringLiteral("Aufzeichnung läuft wieder: ") + m_recordFile.fileName());
}

void FileRecorder::streamStart()
{
    m_accepting.store(false, std::memory_order_release);
    if (m_recordFile.isOpen())
        m_recordFile.close();
    // Whatever is still buffered was decoded outside a recording.
    m_exchange.drain([](const RecordSample &) {});
    m_waiting.clear();
    m_droppedLines = 0;
    m_createAgain = false;
    const QDateTime wallNow = m_wallClock.now();
    bool newDayFile = false;
    if (m_dailyFiles) {
        // Another day than the last recording's: its own file, created where it is missing.
        newDayFile = m_started && m_fileDay != wallNow.date();
        m_createAgain = newDayFile;
        m_fileDay = wallNow.date();
        m_recordFile.setFileName(recordPathOn(m_fileDay));
    } else {
        m_recordFile.setFileName(recordPath());
    }
    if (newDayFile && m_csvFile && !QFileInfo::exists(m_recordFile.fileName()))
        writeLine("sep=;");
    const int64_t now = m_clock.nowMs();
    if (m_started) {
        m_startTicks.store(now - m_stoppedAt, std::memory_order_release);
    } else {
        m_startTicks.store(now, std::memory_order_release);
        m_stoppedAt = 0;
        // The file is replaced as soon as it opens.
        m_sampleNumber = 0;
        if (m_csvFile)
            writeLine("sep=;");
    }
    writeStartLine(wallNow);
    m_recording = true;
    writeWaiting();
    m_accepting.store(true, std::memory_order_release);
}

void FileRecorder::writeStartLine(const QDateTime &time)
{
    const QLocale locale;
    const QString start = QStringLiteral("--- ") +
                          locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          longTimeText(locale, time.time()) + QStringLiteral(" ---");
    writeLine(start.toUtf8());
}

void FileRecorder::changeDay(const QDate &day, const QDateTime &time)
{
    // What the old day's file does not take now follows in the new one rather than being lost.
    writeWaiting();
    m_recordFile.close();
    m_fileDay = day;
    m_recordFile.setFileName(recordPathOn(day));
    // Created where it is missing, appended to where the day has a file already.
    m_createAgain = true;
    if (m_csvFile && !QFileInfo::exists(m_recordFile.fileName()))
        writeLine("sep=;");
    writeStartLine(time);
}

void FileRecorder::streamStop()
{
    m_accepting.store(false, std::memory_order_release);
    showValue();
    m_stoppedAt = m_clock.nowMs() - m_startTicks.load(std::memory_order_acquire);
    m_recordFile.close();
    m_recording = false;
    const int64_t unwritten = m_waiting.count('\n') + m_droppedLines;
    m_waiting.clear();
    m_droppedLines = 0;
    if (m_problem.isEmpty() && unwritten == 0)
        return;
    m_problem.clear();
    if (noticeHook)
        noticeHook(this, QString(),
                   unwritten == 0
                       ? QString()
                       : QStringLiteral("Aufzeichnung beendet, %1 Zeilen nicht geschrieben: %2")
                             .arg(unwritten)
                             .arg(m_recordFile.fileName()));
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

QString FileRecorder::recordPathOn(const QDate &day) const
{
    const QString path = recordPath();
    const qsizetype sep =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString date = QLatin1Char('_') + day.toString(QStringLiteral("yyyy-MM-dd"));
    // "record.dat" gives "record_2026-12-18.dat"; a name without an extension gets the date at
    // its end.
    if (dot > sep + 1)
        return path.left(dot) + date + path.mid(dot);
    return path + date;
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
    set.addSwitch<T>("datetime", &T::getDateAndTime, &T::setDateAndTime);
    set.addSwitch<T>("dailyfile", &T::getDailyFiles, &T::setDailyFiles);
    g_set = &set;
    return set;
}
