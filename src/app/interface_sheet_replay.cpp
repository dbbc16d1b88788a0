// The replay port's page and the capture panel of the interface sheet.

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <string>

#include "app/interface_sheet.h"
#include "instruments/colors.h"
#include "ports/frame_capture.h"
#include "ports/replay_port.h"

namespace {
constexpr int PanelGap = 18;
// Two panels and the gap between them fill the notebook's width, so the second panel starts at
// PanelWidth + PanelGap.
constexpr int PanelWidth = (InterfaceSheet::NotebookWidth - PanelGap) / 2;
constexpr int PanelHeight = 288;
constexpr int PanelTop = 16;
constexpr int LabelLeft = 16;
constexpr int FieldLeft = 96;
constexpr int FieldHeight = 24;
// The capture panel sits below the notebook, as wide as it.
constexpr int CaptureLeft = 376;
// Comes to 348; with the height of 118 the panel ends at 466. The sum is fixed here and does not
// follow a change of the notebook's geometry.
constexpr int CaptureTop = 16 + 320 + 12;
constexpr int CaptureHeight = 118;
// Interval of the replay page's refresh; the capture panel uses twice this, 400 ms.
constexpr int RefreshMs = 200;
// The slider counts thousandths of the recording, not milliseconds, so its range does not depend
// on the length. For a recording of 24 hours, one step is 86.4 seconds.
constexpr int SliderSteps = 1000;

// Passes the length along instead of relying on a terminating zero, so text with a zero byte
// inside is not cut off. toStd() does the same in the other direction, and both use UTF-8.
QString fromStd(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string toStd(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), std::size_t(b.size()));
}

// Makes a frame at the given place with a grey line along its top and bottom edge. For a height of
// 288 the lines lie at y = 0 and y = 287, the last row inside. The parent owns the frame, and the
// frame owns its lines.
QFrame *panel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setFrameShape(QFrame::NoFrame);
    fillColor(p, InterfaceSheet::PanelColor);
    p->setGeometry(geometry);
    for (int y : {0, geometry.height() - 1}) {
        auto *line = new QFrame(p);
        fillColor(line, 0x808080);
        line->setGeometry(0, y, geometry.width(), 1);
    }
    return p;
}

// The font is set before adjustSize(), because bold text is wider and the label would otherwise be
// sized for the normal font and cut the text.
QLabel *label(QWidget *parent, const QString &text, int x, int y, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(bold);
    l->setFont(f);
    l->adjustSize();
    l->move(x, y);
    return l;
}

template <typename T>
T *field(QWidget *parent, const char *name, const QString &text, int y, int width)
{
    QLabel *l = label(parent, text, LabelLeft, y);
    // Centres the label on the height of its field: a label 16 pixels high moves down by (24 - 16)
    // / 2 = 4. This needs the size that label() has already adjusted.
    l->move(LabelLeft, y + (FieldHeight - l->height()) / 2);
    auto *f = new T(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setGeometry(FieldLeft, y, width, FieldHeight);
    return f;
}

// A file field with its "…" button beside it.
QPushButton *fileButton(QWidget *parent, const char *name, const QLineEdit *edit)
{
    auto *button = new QPushButton(QStringLiteral("…"), parent);
    button->setObjectName(QString::fromLatin1(name));
    // right() of a QRect is left + width - 1, so the button begins 3 pixels after the field.
    // Callers make such a field 28 pixels narrower than the space available, which is enough for
    // the gap and the 24 pixels of the button. The field needs its final geometry before this
    // call.
    const QRect r = edit->geometry();
    button->setGeometry(r.right() + 4, r.y(), 24, FieldHeight);
    return button;
}

// Turns milliseconds since 1970 in UTC into date and time in the zone of this computer, which need
// not be the zone in which the recording was made.
QString localClock(int64_t unixMs)
{
    return QDateTime::fromMSecsSinceEpoch(unixMs).toLocalTime().toString(
        QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

const QString CaptureFilter = QStringLiteral("Mitschnitte (*.cap *.cap.gz *.gz);;Alle Dateien (*)");
} // namespace

// Builds the replay page: settings on the left, stored by paramsReplayPortEditingDone(), and the
// controls on the right, which act on the running port. A timer keeps the right side up to date,
// so position and state are polled from the port.
void InterfaceSheet::buildReplayPage()
{
    m_pageReplayPort = new QWidget;
    m_pageReplayPort->setObjectName(QStringLiteral("PageReplayPort"));
    m_ribbon->addWidget(m_pageReplayPort);

    const int fieldWidth = PanelWidth - FieldLeft - LabelLeft;
    QFrame *settings =
        panel(m_pageReplayPort, "PanelReplaySettings", QRect(0, PanelTop, PanelWidth, PanelHeight));
    label(settings, QStringLiteral("Wiedergabe"), LabelLeft, 12, true);
    m_replayFileEdit =
        field<QLineEdit>(settings, "EditReplayFile", QStringLiteral("Datei"), 48, fieldWidth - 28);
    m_replayFileEdit->setToolTip(QStringLiteral("Ein Mitschnitt, einfach oder mit .gz gepackt"));
    m_replayFileButton = fileButton(settings, "ButtonReplayFile", m_replayFileEdit);
    m_replaySpeedBox =
        field<QComboBox>(settings, "ComboBoxReplaySpeed", QStringLiteral("Tempo"), 88, fieldWidth);
    // Each entry carries its number as item data, and loading and storing go by that data, not by
    // the index or the text. The order of Speeds can therefore change freely; a value of 0 or less
    // is labelled "as fast as possible".
    for (int speed : ReplayPort::Speeds)
        m_replaySpeedBox->addItem(
            speed > 0 ? replaySpeedText(speed) : QStringLiteral("So schnell wie möglich"), speed);
    m_replaySilenceBox = field<QSpinBox>(settings, "SpinReplaySilenceSeconds",
                                         QStringLiteral("Stille ab (s)"), 128, fieldWidth);
    m_replaySilenceBox->setRange(0, 3600);
    m_replaySilenceBox->setToolTip(
        QStringLiteral("Kommen so viele Sekunden keine Daten, wird der Status gelb. "
                       "0 schaltet die Überwachung ab."));
    auto *note = new QLabel(QStringLiteral("Während der Wiedergabe sendet keine Schnittstelle "
                                           "etwas an ein Gerät."),
                            settings);
    note->setObjectName(QStringLiteral("LabelReplayNote"));
    note->setWordWrap(true);
    note->setGeometry(LabelLeft, 176, PanelWidth - 2 * LabelLeft, 40);
    note->setStyleSheet(QStringLiteral("color: #A06000;"));

    QFrame *control = panel(m_pageReplayPort, "PanelReplayControl",
                            QRect(PanelWidth + PanelGap, PanelTop, PanelWidth, PanelHeight));
    label(control, QStringLiteral("Ablauf"), LabelLeft, 12, true);
    m_replayPauseButton = new QPushButton(QStringLiteral("Anhalten"), control);
    m_replayPauseButton->setObjectName(QStringLiteral("ButtonReplayPause"));
    m_replayPauseButton->setGeometry(LabelLeft, 44, 110, 28);
    m_replaySlider = new QSlider(Qt::Horizontal, control);
    m_replaySlider->setObjectName(QStringLiteral("SliderReplayPosition"));
    m_replaySlider->setRange(0, SliderSteps);
    m_replaySlider->setGeometry(LabelLeft, 88, PanelWidth - 2 * LabelLeft, 24);
    m_replaySlider->setToolTip(QStringLiteral("Ziehen springt an diese Stelle des Mitschnitts"));
    m_replayTimeLabel = new QLabel(control);
    m_replayTimeLabel->setObjectName(QStringLiteral("LabelReplayTime"));
    m_replayTimeLabel->setGeometry(LabelLeft, 120, PanelWidth - 2 * LabelLeft, 20);
    m_replayClockLabel = new QLabel(control);
    m_replayClockLabel->setObjectName(QStringLiteral("LabelReplayClock"));
    m_replayClockLabel->setGeometry(LabelLeft, 144, PanelWidth - 2 * LabelLeft, 20);
    m_replayStateLabel = new QLabel(control);
    m_replayStateLabel->setObjectName(QStringLiteral("LabelReplayState"));
    m_replayStateLabel->setGeometry(LabelLeft, 176, PanelWidth - 2 * LabelLeft, 96);
    m_replayStateLabel->setWordWrap(true);
    m_replayStateLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    connect(m_replayFileEdit, &QLineEdit::editingFinished, this,
            &InterfaceSheet::paramsReplayPortEditingDone);
    connect(m_replaySpeedBox, &QComboBox::activated, this,
            &InterfaceSheet::paramsReplayPortEditingDone);
    connect(m_replaySilenceBox, &QSpinBox::editingFinished, this, [this] {
        if (m_selected)
            m_selected->m_port->setSilenceSeconds(m_replaySilenceBox->value());
    });
    connect(m_replayFileButton, &QPushButton::clicked, this, &InterfaceSheet::onReplayFileClicked);
    connect(m_replayPauseButton, &QPushButton::clicked, this,
            &InterfaceSheet::onReplayPauseClicked);
    // Seeks when the handle is let go, not on every movement, so one drag causes one jump.
    connect(m_replaySlider, &QSlider::sliderReleased, this,
            &InterfaceSheet::onReplaySliderReleased);
    // A click beside the handle moves it by a step without dragging: jump there too.
    connect(m_replaySlider, &QSlider::actionTriggered, this, [this](int action) {
        // Dragging reports SliderMove and is left to sliderReleased. For the other actions the
        // signal arrives before value() has taken the new position; the zero timer runs the seek
        // from the event loop, when the value is current. A direct call would jump to the old
        // place.
        if (action != QAbstractSlider::SliderMove)
            QTimer::singleShot(0, this, &InterfaceSheet::onReplaySliderReleased);
    });
    m_replayTimer = new QTimer(this);
    m_replayTimer->setInterval(RefreshMs);
    connect(m_replayTimer, &QTimer::timeout, this, &InterfaceSheet::replayStateUpdate);
    // Runs as long as the sheet exists; replayStateUpdate() returns at once while the page is not
    // visible.
    m_replayTimer->start();
}

// Loads the selected replay port into the settings fields and refreshes the controls at once,
// without waiting up to 200 ms for the timer.
void InterfaceSheet::replaySettingUpdate()
{
    const ReplayPort *p = selectedReplayPort();
    if (!p)
        return;
    m_replayFileEdit->setText(fromStd(p->getFileName()));
    // findData() gives -1 for a speed that is not in the list, which leaves the box without an
    // entry. paramsReplayPortEditingDone() then skips the speed, so the port's value is not
    // replaced.
    m_replaySpeedBox->setCurrentIndex(m_replaySpeedBox->findData(p->getSpeed()));
    m_replaySilenceBox->setValue(p->m_silenceSeconds);
    replayStateUpdate();
}

// Stores file name and speed in the selected replay port. Blanks around the name are removed. The
// silence time is not written here, as its box has its own handler.
void InterfaceSheet::paramsReplayPortEditingDone()
{
    ReplayPort *p = selectedReplayPort();
    if (!p)
        return;
    p->setFileName(toStd(m_replayFileEdit->text().trimmed()));
    if (m_replaySpeedBox->currentIndex() >= 0)
        p->setSpeed(m_replaySpeedBox->currentData().toInt());
    m_selected->updateText();
}

void InterfaceSheet::onReplayFileClicked()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Mitschnitt wählen"),
                                                      m_replayFileEdit->text(), CaptureFilter);
    if (file.isEmpty())
        return;
    m_replayFileEdit->setText(file);
    // Called by hand because setText() does not emit editingFinished; without it the chosen file
    // would not reach the port.
    paramsReplayPortEditingDone();
}

void InterfaceSheet::onReplayPauseClicked()
{
    if (ReplayPort *p = selectedReplayPort())
        p->setPaused(!p->paused());
    // Changes the caption of the button right after the click instead of at the next tick of the
    // timer.
    replayStateUpdate();
}

void InterfaceSheet::onReplaySliderReleased()
{
    ReplayPort *p = selectedReplayPort();
    // A length of 0 or less offers no place to jump to. This also covers the deferred call from
    // the slider, by which time another port may be selected.
    if (!p || p->lengthMs() <= 0)
        return;
    // Multiplies before dividing, as value / SliderSteps in integers would be 0 for every position
    // but the last. At 120000 ms and slider value 250 the target is 120000 * 250 / 1000 = 30000
    // ms.
    p->seekTo(p->lengthMs() * m_replaySlider->value() / SliderSteps);
}

// Shows pause state, position, recorded time and state of the selected replay port. It is called
// by the timer, after loading a port and after the pause button, and only reads from the port.
void InterfaceSheet::replayStateUpdate()
{
    const ReplayPort *p = selectedReplayPort();
    if (!p || !m_pageReplayPort->isVisible())
        return;
    m_replayPauseButton->setText(p->paused() ? QStringLiteral("Fortsetzen")
                                             : QStringLiteral("Anhalten"));
    const int64_t length = p->lengthMs();
    const int64_t position = p->positionMs();
    // A negative length stands for one not known. A length of 0 counts as known and is shown as a
    // time, but the slider is then disabled and the division below is avoided by the extra length
    // > 0.
    const bool known = p->m_connected && length >= 0;
    m_replaySlider->setEnabled(known && length > 0);
    // While the user holds the handle, the timer must not pull it back to the playing position.
    // Otherwise the position is scaled to steps: 30000 * 1000 / 120000 = 250. setValue() emits
    // neither sliderReleased nor actionTriggered, so this update does not cause a seek.
    if (!m_replaySlider->isSliderDown())
        m_replaySlider->setValue(known && length > 0 ? int(position * SliderSteps / length) : 0);
    m_replayTimeLabel->setText(known ? formatReplayTime(position) + QStringLiteral(" von ") +
                                           formatReplayTime(length)
                                     : QStringLiteral("--:--:--,--- von --:--:--,---"));
    // A negative clock means there is no recorded time to show, and the label is emptied rather
    // than left with an old value.
    const int64_t clock = p->recordedClock();
    m_replayClockLabel->setText(
        known && clock >= 0 ? QStringLiteral("Aufgenommen: ") + localClock(clock) : QString());
    m_replayStateLabel->setText(p->stateText());
    // Red wins over the other colours: a damaged recording or a failure text is shown in red even
    // while connected. Without either, green means connected and grey not connected.
    const bool bad = p->phase() == ReplayPhase::Damaged || !p->m_failure.isEmpty();
    m_replayStateLabel->setStyleSheet(bad              ? QStringLiteral("color: #C00000;")
                                      : p->m_connected ? QStringLiteral("color: #006000;")
                                                       : QStringLiteral("color: #404040;"));
}

// ---------------------------------------------------------------------------------------------

void InterfaceSheet::buildCapturePanel(QWidget *content)
{
    // The panel is a child of content and not of a notebook page, so it does not belong to a
    // selected port. Its values come from CaptureSettings and FrameCapture, which exist once for
    // the program.
    m_capturePanel = panel(content, "PanelCapture",
                           QRect(CaptureLeft, CaptureTop, NotebookWidth, CaptureHeight));
    label(m_capturePanel, QStringLiteral("Mitschnitt"), LabelLeft, 12, true);
    m_captureBox = new QCheckBox(
        QStringLiteral("Alle empfangenen und gesendeten Rahmen aufzeichnen"), m_capturePanel);
    m_captureBox->setObjectName(QStringLiteral("CheckBoxCapture"));
    m_captureBox->setGeometry(LabelLeft, 36, NotebookWidth - 2 * LabelLeft, FieldHeight);
    m_captureBox->setToolTip(
        QStringLiteral("Zeichnet ab dem Verbinden jeden Rahmen mit Zeit, Richtung und "
                       "Schnittstelle auf. Jede Aufzeichnung wird an die Datei angehängt."));
    m_captureFileEdit = field<QLineEdit>(m_capturePanel, "EditCaptureFile", QStringLiteral("Datei"),
                                         64, NotebookWidth - FieldLeft - LabelLeft - 28);
    m_captureFileEdit->setPlaceholderText(QStringLiteral("z. B. nacht.cap.gz"));
    m_captureFileEdit->setToolTip(
        QStringLiteral("Endet der Name auf .gz, wird gepackt. Ein Name ohne Ordner liegt im "
                       "Ordner des Projekts."));
    m_captureFileButton = fileButton(m_capturePanel, "ButtonCaptureFile", m_captureFileEdit);
    m_captureStateLabel = new QLabel(m_capturePanel);
    m_captureStateLabel->setObjectName(QStringLiteral("LabelCaptureState"));
    m_captureStateLabel->setGeometry(LabelLeft, 92, NotebookWidth - 2 * LabelLeft, 20);

    // clicked is not emitted by setChecked(), which captureUpdate() calls at every refresh. The
    // refresh therefore never switches the recording itself.
    connect(m_captureBox, &QCheckBox::clicked, this, &InterfaceSheet::onCaptureToggled);
    connect(m_captureFileEdit, &QLineEdit::editingFinished, this,
            &InterfaceSheet::onCaptureFileEdited);
    connect(m_captureFileButton, &QPushButton::clicked, this,
            &InterfaceSheet::onCaptureFileClicked);
    // Lets the settings report changes made outside this panel. The callback uses the widgets
    // created above, so it is set only after they exist; assigning it replaces any callback set
    // before.
    CaptureSettings::instance().m_changed = [this] { captureUpdate(); };
    // The numbers of written and lost frames are read from FrameCapture, not announced through
    // m_changed, so they need regular polling.
    m_captureTimer = new QTimer(this);
    m_captureTimer->setInterval(RefreshMs * 2);
    connect(m_captureTimer, &QTimer::timeout, this, &InterfaceSheet::captureUpdate);
    m_captureTimer->start();
    captureUpdate();
}

// Brings check box, file name and state line in step with the capture. It can run at any moment,
// from the timer, the settings' callback or the handlers below, and changes no setting.
void InterfaceSheet::captureUpdate()
{
    const CaptureSettings &settings = CaptureSettings::instance();
    const FrameCapture &capture = FrameCapture::instance();
    m_captureBox->setChecked(settings.getEnabled());
    // While the field has the focus, its text is left alone, or the refresh every 400 ms would
    // overwrite a name that is being typed.
    if (!m_captureFileEdit->hasFocus())
        m_captureFileEdit->setText(fromStd(settings.getFileName()));
    QString text;
    QString color = QStringLiteral("#006000");
    const QString failure = capture.failure();
    // The first matching case decides, so the order matters: switched off hides everything else, a
    // missing file name comes before an old failure, and a failure before the running count. What
    // remains is switched on but not started.
    if (!settings.getEnabled()) {
        text = QStringLiteral("Aus");
        color = QStringLiteral("#404040");
    } else if (settings.getFileName().empty()) {
        text = QStringLiteral("Keine Datei angegeben");
        color = QStringLiteral("#C00000");
    } else if (!failure.isEmpty()) {
        text = failure;
        color = QStringLiteral("#C00000");
    } else if (capture.running()) {
        text = QStringLiteral("Zeichnet auf: %L1 Rahmen").arg(capture.framesWritten());
    } else {
        text = QStringLiteral("Beginnt beim Verbinden");
        color = QStringLiteral("#404040");
    }
    // Added to whichever text was chosen above and turns it red, even when recording is switched
    // off, so a loss stays visible for as long as the counter is above 0.
    if (capture.framesLost() > 0) {
        text += QStringLiteral(" · %L1 Rahmen verloren").arg(capture.framesLost());
        color = QStringLiteral("#C00000");
    }
    m_captureStateLabel->setText(text);
    m_captureStateLabel->setStyleSheet(QStringLiteral("color: ") + color);
}

void InterfaceSheet::onCaptureToggled(bool on)
{
    CaptureSettings::instance().setEnabled(on);
    captureUpdate();
}

// Stores the name without surrounding blanks. After Return the field still has the focus, so the
// text stays as typed and shows the stored form only once the focus is gone.
void InterfaceSheet::onCaptureFileEdited()
{
    CaptureSettings::instance().setFileName(toStd(m_captureFileEdit->text().trimmed()));
    captureUpdate();
}

void InterfaceSheet::onCaptureFileClicked()
{
    // A save dialog, as the file need not exist yet. The question about overwriting is turned off
    // because, as the check box's tooltip says, recordings are appended to the file.
    const QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("Mitschnitt-Datei wählen"), m_captureFileEdit->text(), CaptureFilter,
        nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty())
        return;
    m_captureFileEdit->setText(file);
    // Stores the name directly, since setText() does not trigger the handler of the field.
    onCaptureFileEdited();
}
