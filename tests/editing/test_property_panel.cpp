/*
 * Drives the property panel through PropertyEditor's static calls and checks what becomes visible,
 * which instrument receives the typed text and which column of rows stands in the form. The
 * fixture supplies a window with panel, form, listing and instrument; show() binds the instrument,
 * enter() commits a field and typeInto() leaves its text pending. Logging setters of the
 * instrument add their names to m_writes, so a test clears that log before the step it wants to
 * judge. PropertyEditor remembers form, kind and instrument between calls, which makes the order
 * of showFor and hidePanel significant.
 */
#include <QDir>
#include <QScrollBar>

#include "instruments/colors.h"
#include "property_support.h"

namespace {

using Writes = std::vector<std::string>;

// Reads the widget's own hidden flag. isVisible() would also be false when a parent or the window
// is hidden, so it could not tell which widget was switched off.
bool shown(QWidget *w)
{
    return !w->isHidden();
}

TEST_F(PropertyPanelTest, PanelStartsHiddenAndShowForFillsTheRowsWithoutWriting)
{
    EXPECT_FALSE(shown(m_panel));
    EXPECT_EQ(m_form->parentWidget(), m_panel);
    EXPECT_EQ(m_form->geometry(), m_panel->rect());
    EXPECT_FALSE(shown(m_form->m_scrollArea));

    m_instrument->setName("Temp");
    m_instrument->setSource("#5+1");
    m_instrument->m_showName = true;
    m_instrument->m_count = 42;
    // Emptied after the set-up, so that the check at the end covers what showFor does alone.
    m_instrument->m_writes.clear();
    PropertyEditor::showFor(m_instrument);

    EXPECT_TRUE(shown(m_panel));
    EXPECT_TRUE(shown(m_listing->m_rowBox));
    EXPECT_EQ(m_listing->m_rowBox->parentWidget(), m_form);
    EXPECT_EQ(m_listing->m_rowBox->geometry(), m_form->rect());
    EXPECT_EQ(PropertyEditor::currentInstrument(), m_instrument);
    EXPECT_EQ(m_rows.name->m_edit->text(), "Temp");
    EXPECT_TRUE(m_rows.name->m_checkBox->isChecked());
    EXPECT_EQ(m_rows.input->m_edit->text(), "#5+1");
    EXPECT_EQ(m_rows.count->m_edit->text(), "42");
    EXPECT_EQ(m_rows.position->m_firstEdit->text(), "10");
    EXPECT_EQ(m_rows.position->m_secondEdit->text(), "20");
    EXPECT_EQ(m_rows.scale->m_edit->text(), "1.5");
    // Colour text is a dollar sign and eight hex digits with red in the lowest byte: $0000FF00 is
    // green, $00FF0000 is blue.
    EXPECT_EQ(m_rows.color->m_edit->text(), "$0000FF00");
    EXPECT_EQ(m_rows.color2->m_edit->text(), "$00FF0000");
    EXPECT_EQ(m_rows.file->m_edit->text(), "record.dat");
    EXPECT_TRUE(m_instrument->m_writes.empty());
}

TEST_F(PropertyPanelTest, EnterAppliesAtOnceAndHidePanelAppliesTheFieldBeingEdited)
{
    show(m_instrument);
    enter(m_rows.name->m_edit, "Erster");
    EXPECT_EQ(m_instrument->m_name, "Erster");

    typeInto(m_rows.name->m_edit, "Zweiter");
    EXPECT_EQ(m_instrument->m_name, "Erster");
    static_cast<PropertyPanelInterface *>(m_form)->hidePanel(); // as the main window calls it
    EXPECT_EQ(m_instrument->m_name, "Zweiter");
    // One entry comes from Enter and one from hidePanel; a third would mean that the same text had
    // been applied twice.
    EXPECT_EQ(m_instrument->m_writes, (Writes{"Denom", "Denom"}));
    EXPECT_FALSE(shown(m_panel));

    m_instrument->m_writes.clear();
    PropertyEditor::hidePanel(); // already hidden: nothing happens
    EXPECT_TRUE(m_instrument->m_writes.empty());
}

TEST_F(PropertyPanelTest, HidePanelAppliesAlsoWhenTheWindowIsNotActive)
{
    // A hidden window cannot be active, so the pending text has to be applied by hidePanel itself
    // and not by a change of focus.
    m_window.hide();
    show(m_instrument);
    typeInto(m_rows.count->m_edit, "0008");
    PropertyEditor::hidePanel();
    EXPECT_EQ(m_instrument->m_count, 8);
}

TEST_F(PropertyPanelTest, ShowingAnotherInstrumentAppliesTheTypedNameToTheFirst)
{
    auto *second = new TestInstrument(m_canvas);
    second->setName("Zwei");
    show(m_instrument);
    typeInto(m_rows.name->m_edit, "Eins");
    // The pending text must reach the first instrument before the rows are refilled; in the
    // reverse order "Eins" would be lost or land in the second one.
    PropertyEditor::showFor(second);
    EXPECT_EQ(m_instrument->m_name, "Eins");
    EXPECT_EQ(second->m_name, "Zwei");
    EXPECT_TRUE(second->m_writes.empty());
    EXPECT_EQ(PropertyEditor::currentInstrument(), second);
    EXPECT_EQ(m_rows.name->m_edit->text(), "Zwei");
    EXPECT_TRUE(shown(m_listing->m_rowBox));

    // The same row widgets now serve the second instrument, so 5 goes there and the first keeps
    // its 3.
    enter(m_rows.count->m_edit, "5");
    EXPECT_EQ(second->m_count, 5);
    EXPECT_EQ(m_instrument->m_count, 3);
}

TEST_F(PropertyPanelTest, KindWithoutListingShowsTheMessageAndAnEmptyPanel)
{
    show(m_instrument);
    TestInstrument stranger(m_canvas, KindLed);
    PropertyEditor::showFor(&stranger);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0], "EEInit in Unit uInit nicht aufgerufen!");
    EXPECT_TRUE(shown(m_panel));
    EXPECT_FALSE(shown(m_listing->m_rowBox));
    // The kind changes even though no listing was found for it, and the column of the previous
    // kind is hidden instead of staying on show with foreign values.
    EXPECT_EQ(PropertyEditor::currentKind(), KindLed);

    PropertyEditor::hidePanel();
    EXPECT_FALSE(shown(m_panel));
}

TEST_F(PropertyPanelTest, EachKindShowsItsOwnColumn)
{
    PropertyListing &other = PropertyEditor::createListing(KindPushButton);
    IntegerRow &width = IntegerRow::addRow<Instrument>(
        other, "Rahmenbreite", &Instrument::getFrameWidth, &Instrument::setFrameWidth);
    // A new listing stays hidden until an instrument of its kind is shown.
    EXPECT_FALSE(shown(other.m_rowBox));
    TestInstrument button(m_canvas, KindPushButton);

    show(m_instrument);
    PropertyEditor::showFor(&button);
    EXPECT_FALSE(shown(m_listing->m_rowBox));
    EXPECT_TRUE(shown(other.m_rowBox));
    EXPECT_EQ(width.m_edit->text(), "6");
    enter(width.m_edit, "3");
    EXPECT_EQ(button.m_frameWidth, 3);

    PropertyEditor::showFor(m_instrument);
    EXPECT_TRUE(shown(m_listing->m_rowBox));
    EXPECT_FALSE(shown(other.m_rowBox));
}

TEST_F(PropertyPanelTest, RestackClosesTheGapsOfHiddenRows)
{
    show(m_instrument);
    // Positions before anything is hidden, used to prove that a second restack restores the layout
    // exactly.
    std::vector<int> tops;
    for (PropertyRow *row : m_listing->m_entries)
        tops.push_back(row->y());

    m_rows.name->hide();
    m_rows.help->hide();
    PropertyEditor::restack();
    EXPECT_EQ(m_rows.name->y(), tops[2]); // hidden rows keep their place
    EXPECT_EQ(m_rows.input->y(), 41);
    EXPECT_EQ(m_rows.unit->y(), 81);
    EXPECT_EQ(m_rows.file->y(), m_rows.color2->y() + 40);
    // m_runningHeight still counts the hidden rows; the container shrinks by 40 for the name and
    // 220 for the help text.
    EXPECT_EQ(m_listing->rows()->height(), m_listing->m_runningHeight - 40 - 220);

    m_rows.name->show();
    m_rows.help->show();
    PropertyEditor::restack();
    for (std::size_t i = 0; i < m_listing->m_entries.size(); ++i)
        EXPECT_EQ(m_listing->m_entries[i]->y(), tops[i]) << i;
    EXPECT_EQ(m_listing->rows()->height(), m_listing->m_runningHeight);
}

TEST_F(PropertyPanelTest, LongListingScrollsVerticallyOnly)
{
    show(m_instrument);
    // Lets pending layout events run, since the scroll bar's range and visibility are read next.
    QApplication::processEvents();
    EXPECT_EQ(m_listing->m_rowBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_GT(m_listing->m_runningHeight, m_panel->height());
    EXPECT_TRUE(m_listing->m_rowBox->verticalScrollBar()->isVisible());
    // The range is the part that does not fit: a column of 626 in a viewport of 500 would scroll
    // by 126.
    EXPECT_EQ(m_listing->m_rowBox->verticalScrollBar()->maximum(),
              m_listing->m_runningHeight - m_listing->m_rowBox->viewport()->height());
    EXPECT_EQ(m_listing->m_rowBox->palette().color(QPalette::Window),
              toQColor(PropertyListing::BoxColor));
}

TEST_F(PropertyPanelTest, FormFollowsThePanelAndTakesTheRowsWithIt)
{
    m_panel->resize(400, 300);
    show(m_instrument);
    EXPECT_EQ(m_form->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(m_listing->m_rowBox->geometry(), QRect(0, 0, 400, 300));

    delete m_form;
    // The row box is a child of the form and dies with it; the guarded pointer turns null and the
    // entry list is emptied, so later calls find no deleted rows.
    EXPECT_TRUE(m_listing->m_rowBox.isNull());
    EXPECT_TRUE(m_listing->m_entries.empty());
    EXPECT_EQ(PropertyEditor::form(), nullptr);
    PropertyEditor::showFor(m_instrument); // nothing left to fill
    PropertyEditor::hidePanel();
}

TEST_F(PropertyPanelTest, FormMadeAfterAListingAdoptsItsBox)
{
    PropertyListing &early = PropertyEditor::createListing(KindLed);
    delete m_form;
    EXPECT_EQ(early.m_rowBox, nullptr);

    PropertyListing &orphan = PropertyEditor::createListing(KindPushButton);
    HeadingRow::addRow(orphan, "LED");
    // With no form to hold it, the box starts without a parent and waits for the next form.
    EXPECT_EQ(orphan.m_rowBox->parentWidget(), nullptr);
    m_form = new PropertyForm(m_panel);
    EXPECT_EQ(orphan.m_rowBox->parentWidget(), m_form);
    // Adoption must not reveal the column, because no instrument of its kind has been shown yet.
    EXPECT_TRUE(orphan.m_rowBox->isHidden());
    EXPECT_EQ(PropertyEditor::form(), m_form);
    EXPECT_FALSE(shown(m_panel));
}

TEST(PropertyListingTable, DestroyedListingIsNoLongerRegistered)
{
    {
        PropertyListing own;
        // The table stores the listing's address, so the destructor has to take the entry out, or
        // the lookup after the block would return a dangling pointer.
        PropertyEditor::registerListing(own, 42);
        EXPECT_EQ(PropertyEditor::listingFor(42), &own);
        EXPECT_EQ(PropertyEditor::currentKind(), 42);
    }
    EXPECT_EQ(PropertyEditor::listingFor(42), nullptr);
}

} // namespace
