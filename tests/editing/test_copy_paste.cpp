/*
 * Tests copying, pasting and restacking instruments on the edit canvas. Copy puts a four-byte
 * identifier and a stamp of the running program on the clipboard; paste looks the instrument up by
 * them and duplicates it as it is at that moment. The tests call the copy object directly or
 * trigger the layer's menu actions, then compare the instrument list with the widget order. Three
 * orders have to agree throughout: the list, the instruments among the canvas's children and the
 * handles among the layer's children.
 */
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

#include "edit_mode_support.h"

namespace {

using CopyPasteTest = EditFixture;

// Builds a payload with the same bytes on any host: 1 becomes 01 00 00 00. The byte array copies
// the four bytes, so the local variable may go out of scope.
QByteArray littleEndian(uint32_t id)
{
    const uint32_t le = qToLittleEndian(id);
    return QByteArray(reinterpret_cast<const char *>(&le), sizeof le);
}

// The instruments of a widget's children, by name, in stacking order (back to front).
std::vector<std::string> stackOf(const QWidget *parent)
{
    std::vector<std::string> names;
    // Qt keeps children in stacking order, the last one in front. The same loop serves the canvas,
    // where instruments are found, and the layer, where handles are; other children such as
    // markers are skipped.
    for (QObject *o : parent->children()) {
        if (auto *e = qobject_cast<Instrument *>(o))
            names.push_back(e->m_name);
        else if (auto *h = qobject_cast<EditHandle *>(o))
            names.push_back(h->m_instrument->m_name);
    }
    return names;
}

TEST_F(CopyPasteTest, ClipboardCarriesFourBytesUnderTheRegisteredFormat)
{
    auto *e = add({10, 10, 60, 30}, "a");
    m_copyPaste.copy(e);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(CopyPaste::ClipFormat,
              QStringLiteral("application/x-qt-windows-mime;value=\"CF_QXELEMENT\""));
    EXPECT_EQ(data->data(CopyPaste::ClipFormat).size(), 4);
    EXPECT_EQ(m_copyPaste.m_stream, data->data(CopyPaste::ClipFormat));

    // Filled in by pasteInstrument, which reads the identifier back from the clipboard without
    // creating an instrument.
    bool ok = false;
    const uint32_t id = m_copyPaste.pasteInstrument(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_copyPaste.instrumentFor(id), e);

    // Copying the same instrument again names it with the same identifier.
    m_copyPaste.copy(e);
    EXPECT_EQ(m_copyPaste.pasteInstrument(ok), id);
}

TEST_F(CopyPasteTest, PasteDuplicatesAtTheOriginWithTheSettingsOfPasteTime)
{
    auto *e = add({120, 80, 70, 40}, "vorher");
    e->setSource("#5+1");
    m_copyPaste.copy(e);
    // Changed after the copy on purpose. The duplicates must show "nachher" and the green
    // background, which works just if paste reads the living instrument and not a snapshot.
    e->setName("nachher");
    e->setBackgroundColor(0x00FF00);

    ASSERT_TRUE(m_copyPaste.paste());
    ASSERT_TRUE(m_copyPaste.paste());
    ASSERT_EQ(instrumentList().count(), 3);
    // Index 0 is the source; the two duplicates were appended behind it.
    for (int i : {1, 2}) {
        auto *copy = dynamic_cast<Instrument *>(instrumentList()[i]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_name, "nachher");
        EXPECT_EQ(copy->m_source, "#5+1");
        EXPECT_EQ(copy->getBackgroundColor(), 0x00FF00u);
        // The size 70 x 40 is kept, while the place (120, 80) is replaced by the origin.
        EXPECT_EQ(copy->geometry(), QRect(0, 0, 70, 40));
        // A fresh handle under the layer's care, at the copy's place.
        ASSERT_NE(handle(copy), nullptr);
        EXPECT_EQ(handle(copy)->geometry(), copy->geometry());
    }
    // The second duplicate lies on top of the first; the source is unchanged.
    const QObjectList children = m_canvas->children();
    EXPECT_LT(children.indexOf(dynamic_cast<QObject *>(instrumentList()[1])),
              children.indexOf(dynamic_cast<QObject *>(instrumentList()[2])));
    EXPECT_EQ(e->geometry(), QRect(120, 80, 70, 40));
    EXPECT_EQ(m_canvas->children().last(), m_panel);
}

TEST_F(CopyPasteTest, PasteDoesNothingWithoutAnInstrumentOfThisRun)
{
    auto *e = add({10, 10, 60, 30}, "a");
    m_copyPaste.copy(e);
    bool ok = false;
    const uint32_t id = m_copyPaste.pasteInstrument(ok);
    // Read before the loop replaces the clipboard content, since later cases need the genuine
    // stamp.
    const QByteArray ourRun = QGuiApplication::clipboard()->mimeData()->data(CopyPaste::RunFormat);

    struct Case
    {
        const char *what;
        QByteArray payload; // empty: no data under the format
        QByteArray run;
    };
    // The identifier cases break one condition at a time: the stamp is right and the number
    // unknown, or the number is right and the stamp foreign or absent. The two-byte payload gives
    // its length explicitly because it contains a zero byte.
    const Case cases[] = {
        {"text of another program", {}, {}},
        {"fewer than four bytes", QByteArray("\x01\x00", 2), ourRun},
        {"another running copy, same identifier", littleEndian(id), QByteArray(24, 'x')},
        {"another running copy without a stamp", littleEndian(id), {}},
        {"an identifier never handed out", littleEndian(id + 1000), ourRun},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The clipboard takes ownership of the object, so each case needs a new one.
        auto *data = new QMimeData;
        data->setText(QStringLiteral("Hallo"));
        if (!c.payload.isEmpty())
            data->setData(CopyPaste::ClipFormat, c.payload);
        if (!c.run.isEmpty())
            data->setData(CopyPaste::RunFormat, c.run);
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_FALSE(m_copyPaste.paste());
        EXPECT_EQ(instrumentList().count(), 1);
    }
}

TEST_F(CopyPasteTest, PasteAfterTheSourceWasDeletedDoesNothing)
{
    auto *e = add({10, 10, 60, 30}, "a");
    m_copyPaste.copy(e);
    // The destructor takes the instrument off the list, so the count is 1 again after the next
    // add.
    delete e;
    // A new instrument may take the freed memory; it must not be taken for the copied one.
    auto *other = add({10, 10, 60, 30}, "b");
    EXPECT_FALSE(m_copyPaste.paste());
    EXPECT_EQ(instrumentList().count(), 1);
    EXPECT_EQ(instrumentList()[0], other);

    // Through the menu of the canvas, the same.
    m_panel->m_pasteAction2->trigger();
    EXPECT_EQ(instrumentList().count(), 1);
}

TEST_F(CopyPasteTest, MenuCopiesThePopupInstrumentAndPastes)
{
    auto *a = add({10, 10, 60, 30}, "a");
    auto *b = add({100, 10, 60, 30}, "b");
    // Selecting "a" first makes sure that the copy follows the right-clicked "b" and not the
    // earlier selection.
    click(a);
    click(b, {}, Qt::RightButton);
    // An action can be triggered while its menu is closed, so the popup is put away first.
    m_panel->m_instrumentMenu->hide();
    m_panel->m_copyAction->trigger();
    m_panel->m_pasteAction->trigger();
    EXPECT_EQ(listOrder(), (std::vector<std::string>{"a", "b", "b"}));
    // The selection is not changed by paste.
    EXPECT_EQ(m_panel->marked(), std::vector<EditHandle *>{handle(b)});
}

TEST_F(CopyPasteTest, StackingCommandsKeepCanvasHandleAndListOrderTheSame)
{
    auto *a = add({10, 10, 60, 30}, "a");
    auto *b = add({20, 20, 60, 30}, "b");
    auto *c = add({30, 30, 60, 30}, "c");
    struct Case
    {
        Instrument *target;
        QAction *EditLayer::*item;
        std::vector<std::string> order;
    };
    // The cases build on each other. From a, b, c, sending "c" to the back gives c, a, b; "a" to
    // the front gives c, b, a; "c" to the front gives b, a, c. The last one sends "b" to the back
    // where it already is, so nothing changes.
    const Case cases[] = {
        {c, &EditLayer::m_toBackAction, {"c", "a", "b"}},
        {a, &EditLayer::m_toFrontAction, {"c", "b", "a"}},
        {c, &EditLayer::m_toFrontAction, {"b", "a", "c"}},
        {b, &EditLayer::m_toBackAction, {"b", "a", "c"}},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.target->m_name);
        click(tc.target);
        // The right click makes the target the popup instrument, on which the menu action works.
        click(tc.target, {}, Qt::RightButton);
        m_panel->m_instrumentMenu->hide();
        (m_panel->*tc.item)->trigger();
        EXPECT_EQ(listOrder(), tc.order);
        EXPECT_EQ(stackOf(m_canvas), tc.order);
        EXPECT_EQ(stackOf(m_panel), tc.order);
        // The layer is in front again, and the marker in front of the handles.
        EXPECT_EQ(m_canvas->children().last(), m_panel);
        EXPECT_EQ(m_panel->children().last(), m_panel->markers().front());
    }
}

TEST_F(CopyPasteTest, ToBackSurvivesSavingAndLoading)
{
    add({10, 10, 60, 30}, "a");
    add({20, 20, 60, 30}, "b");
    auto *c = add({30, 30, 60, 30}, "c");
    // Changes the order from a, b, c to c, a, b before saving, so a file written in order of
    // creation would fail the test.
    m_copyPaste.toBack(*c);

    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(projectFile().saveProject(out));
    // Ends because deleting an instrument removes it from the list. Loading then starts from an
    // empty canvas.
    while (instrumentList().count() > 0)
        delete dynamic_cast<Instrument *>(instrumentList()[instrumentList().count() - 1]);

    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(projectFile().loadProject(in));
    EXPECT_EQ(listOrder(), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(stackOf(m_canvas), (std::vector<std::string>{"c", "a", "b"}));
    // The handles are created anew while loading and must come out in the same order.
    EXPECT_EQ(stackOf(m_panel), (std::vector<std::string>{"c", "a", "b"}));
}

} // namespace
