/*
 * Checks the clipboard and stacking commands of the edit mode through TCopyPaste and the actions
 * of TEditPanel. A copy leaves an identifier on the clipboard rather than the settings, so a paste
 * depends on the source still existing and on the stamp of the same program run. After a command
 * the tests read back ElementList, the canvas's children and the panel's children, which must list
 * the instruments in one common order. The panel itself has to end up as the canvas's last child,
 * in front of the instruments.
 */
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QtEndian>

#include "test_editmode_support.h"

namespace {

using CopyPasteTest = EditFixture;

// Converts first and then copies the raw bytes, so 258 gives 02 01 00 00 whatever the byte order
// of the machine.
QByteArray littleEndian(uint32_t id)
{
    const uint32_t le = qToLittleEndian(id);
    return QByteArray(reinterpret_cast<const char *>(&le), sizeof le);
}

// The instruments of a widget's children, by name, in stacking order (back to front).
std::vector<std::string> stackOf(const QWidget *parent)
{
    std::vector<std::string> names;
    // The position in children() is the stacking position, as Qt moves a raised widget to the end.
    // Given the canvas this finds elements, given the panel it finds handles, and both yield names
    // that can be compared directly.
    for (QObject *o : parent->children()) {
        if (auto *e = qobject_cast<TQXElement *>(o))
            names.push_back(e->Denom);
        else if (auto *h = qobject_cast<TEditComp *>(o))
            names.push_back(h->Element->Denom);
    }
    return names;
}

TEST_F(CopyPasteTest, ClipboardCarriesFourBytesUnderTheRegisteredFormat)
{
    auto *e = add({10, 10, 60, 30}, "a");
    copyPaste.Copy(e);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(TCopyPaste::ClipFormat,
              QStringLiteral("application/x-qt-windows-mime;value=\"CF_QXELEMENT\""));
    EXPECT_EQ(data->data(TCopyPaste::ClipFormat).size(), 4);
    // The object's own Stream must hold the same bytes as the clipboard.
    EXPECT_EQ(copyPaste.Stream, data->data(TCopyPaste::ClipFormat));

    bool ok = false;
    const uint32_t id = copyPaste.PasteElement(ok);
    EXPECT_TRUE(ok);
    // The identifier has to lead back to the very same object, not to an equal one.
    EXPECT_EQ(copyPaste.ElementFor(id), e);

    // Copying the same instrument again names it with the same identifier.
    copyPaste.Copy(e);
    EXPECT_EQ(copyPaste.PasteElement(ok), id);
}

TEST_F(CopyPasteTest, PasteDuplicatesAtTheOriginWithTheSettingsOfPasteTime)
{
    auto *e = add({120, 80, 70, 40}, "vorher");
    e->SetSource("#5+1");
    copyPaste.Copy(e);
    // The name and colour are set between copy and paste, while the source text was set before.
    // Both kinds of setting must arrive in the duplicates.
    e->SetDenom("nachher");
    e->SetBackgroundColor(0x00FF00);

    ASSERT_TRUE(copyPaste.Paste());
    // A second paste from the same clipboard content shows that the first one does not use it up.
    ASSERT_TRUE(copyPaste.Paste());
    ASSERT_EQ(ElementList().Count(), 3);
    for (int i : {1, 2}) {
        auto *copy = dynamic_cast<TQXElement *>(ElementList()[i]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Denom, "nachher");
        EXPECT_EQ(copy->Source, "#5+1");
        EXPECT_EQ(copy->GetBackgroundColor(), 0x00FF00u);
        EXPECT_EQ(copy->geometry(), QRect(0, 0, 70, 40));
        // A fresh handle under the layer's care, at the copy's place.
        ASSERT_NE(handle(copy), nullptr);
        EXPECT_EQ(handle(copy)->geometry(), copy->geometry());
    }
    // The second duplicate lies on top of the first; the source is unchanged.
    const QObjectList children = canvas->children();
    // A smaller child index means further back, so the first duplicate must come before the
    // second.
    EXPECT_LT(children.indexOf(dynamic_cast<QObject *>(ElementList()[1])),
              children.indexOf(dynamic_cast<QObject *>(ElementList()[2])));
    EXPECT_EQ(e->geometry(), QRect(120, 80, 70, 40));
    // Pasting adds children to the canvas, yet the panel has to stay the last one, or the new
    // elements would cover their handles.
    EXPECT_EQ(canvas->children().last(), panel);
}

TEST_F(CopyPasteTest, PasteDoesNothingWithoutAnInstrumentOfThisRun)
{
    auto *e = add({10, 10, 60, 30}, "a");
    copyPaste.Copy(e);
    bool ok = false;
    const uint32_t id = copyPaste.PasteElement(ok);
    // Kept in a copy, because setMimeData in the loop discards the clipboard's present data.
    const QByteArray ourRun = QGuiApplication::clipboard()->mimeData()->data(TCopyPaste::RunFormat);

    struct TCase
    {
        const char *what;
        QByteArray payload; // empty: no data under the format
        QByteArray run;
    };
    // A paste needs a full payload, a matching stamp and a known identifier. The first case has
    // neither payload nor stamp, and the others fail one of the three conditions each; for example
    // id + 1000 comes with the right stamp but names no element.
    const TCase cases[] = {
        {"text of another program", {}, {}},
        {"fewer than four bytes", QByteArray("\x01\x00", 2), ourRun},
        {"another running copy, same identifier", littleEndian(id), QByteArray(24, 'x')},
        {"another running copy without a stamp", littleEndian(id), {}},
        {"an identifier never handed out", littleEndian(id + 1000), ourRun},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.what);
        auto *data = new QMimeData;
        data->setText(QStringLiteral("Hallo"));
        if (!c.payload.isEmpty())
            data->setData(TCopyPaste::ClipFormat, c.payload);
        // An empty stamp means that the format is left out altogether, not that it is present with
        // no bytes.
        if (!c.run.isEmpty())
            data->setData(TCopyPaste::RunFormat, c.run);
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_FALSE(copyPaste.Paste());
        // The one element is the source, so a refused paste must not leave a half-made duplicate
        // behind.
        EXPECT_EQ(ElementList().Count(), 1);
    }
}

TEST_F(CopyPasteTest, PasteAfterTheSourceWasDeletedDoesNothing)
{
    auto *e = add({10, 10, 60, 30}, "a");
    copyPaste.Copy(e);
    // The clipboard still holds the identifier of the deleted element; the deletion does not clear
    // it.
    delete e;
    // A new instrument may take the freed memory; it must not be taken for the copied one.
    auto *other = add({10, 10, 60, 30}, "b");
    EXPECT_FALSE(copyPaste.Paste());
    EXPECT_EQ(ElementList().Count(), 1);
    // The remaining entry must be the new element itself, at index 0, since the deleted one has
    // left the list.
    EXPECT_EQ(ElementList()[0], other);

    // Through the menu of the canvas, the same.
    panel->MenuItem_Paste1->trigger();
    EXPECT_EQ(ElementList().Count(), 1);
}

TEST_F(CopyPasteTest, MenuCopiesThePopupInstrumentAndPastes)
{
    auto *a = add({10, 10, 60, 30}, "a");
    auto *b = add({100, 10, 60, 30}, "b");
    click(a);
    // Without Ctrl the right click also selects "b" alone, which the last check relies on.
    click(b, {}, Qt::RightButton);
    panel->PopupMenu1->hide();
    panel->MenuItem_Copy->trigger();
    panel->MenuItem_Paste->trigger();
    // The duplicate has the name of its source, so a second "b" at the end proves which element
    // was copied.
    EXPECT_EQ(listOrder(), (std::vector<std::string>{"a", "b", "b"}));
    // The selection is not changed by paste.
    EXPECT_EQ(panel->Marked(), std::vector<TEditComp *>{handle(b)});
}

TEST_F(CopyPasteTest, StackingCommandsKeepCanvasHandleAndListOrderTheSame)
{
    auto *a = add({10, 10, 60, 30}, "a");
    auto *b = add({20, 20, 60, 30}, "b");
    auto *c = add({30, 30, 60, 30}, "c");
    struct TCase
    {
        TQXElement *target;
        // A pointer to member lets a case name its menu action; it is applied to the fixture's
        // panel in the loop.
        QAction *TEditPanel::*item;
        std::vector<std::string> order;
    };
    // Each expected order is the starting point of the next case, so the cases cannot be
    // rearranged. The first brings "c" from last to first place, and the last leaves b, a, c as it
    // is.
    const TCase cases[] = {
        {c, &TEditPanel::MenuItem_ToBack, {"c", "a", "b"}},
        {a, &TEditPanel::MenuItem_ToFront, {"c", "b", "a"}},
        {c, &TEditPanel::MenuItem_ToFront, {"b", "a", "c"}},
        {b, &TEditPanel::MenuItem_ToBack, {"b", "a", "c"}},
    };
    for (const TCase &tc : cases) {
        SCOPED_TRACE(tc.target->Denom);
        click(tc.target);
        // The menu commands act on the element under the popup, so a right click has to come
        // before the trigger.
        click(tc.target, {}, Qt::RightButton);
        panel->PopupMenu1->hide();
        (panel->*tc.item)->trigger();
        EXPECT_EQ(listOrder(), tc.order);
        EXPECT_EQ(stackOf(canvas), tc.order);
        EXPECT_EQ(stackOf(panel), tc.order);
        // The layer is in front again, and the marker in front of the handles.
        EXPECT_EQ(canvas->children().last(), panel);
        // One element is selected, hence one marker; it must be in front even after the handles
        // were restacked.
        EXPECT_EQ(panel->children().last(), panel->Markers().front());
    }
}

TEST_F(CopyPasteTest, ToBackSurvivesSavingAndLoading)
{
    add({10, 10, 60, 30}, "a");
    add({20, 20, 60, 30}, "b");
    auto *c = add({30, 30, 60, 30}, "c");
    // Makes the stacking differ from the order of creation, which is what the file has to
    // preserve.
    copyPaste.ToBack(*c);

    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(FileLoad().SaveProject(out));
    // The list shrinks with each deletion, and taking the last entry avoids skipping any.
    while (ElementList().Count() > 0)
        delete dynamic_cast<TQXElement *>(ElementList()[ElementList().Count() - 1]);

    // A second buffer on the same bytes starts reading at position 0.
    QBuffer in(&file);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(FileLoad().LoadProject(in));
    EXPECT_EQ(listOrder(), (std::vector<std::string>{"c", "a", "b"}));
    // The names are compared on the canvas and on the panel separately, since elements and handles
    // are different widgets with their own stacking.
    EXPECT_EQ(stackOf(canvas), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(stackOf(panel), (std::vector<std::string>{"c", "a", "b"}));
}

} // namespace
