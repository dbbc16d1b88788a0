#include <QDir>
#include <QScrollBar>

#include "instruments/uColors.h"
#include "test_property_support.h"

namespace {

using Writes = std::vector<std::string>;

bool Shown(QWidget *w)
{
    return !w->isHidden();
}

TEST_F(PropertyPanelTest, PanelStartsHiddenAndShowForFillsTheRowsWithoutWriting)
{
    EXPECT_FALSE(Shown(panel));
    EXPECT_EQ(form->parentWidget(), panel);
    EXPECT_EQ(form->geometry(), panel->rect());
    EXPECT_FALSE(Shown(form->ScrollBox1));

    instrument->SetDenom("Temp");
    instrument->SetSource("#5+1");
    instrument->ShowName = true;
    instrument->Count = 42;
    instrument->writes.clear();
    TPropertyEditor::ShowFor(instrument);

    EXPECT_TRUE(Shown(panel));
    EXPECT_TRUE(Shown(listing->RowBox));
    EXPECT_EQ(listing->RowBox->parentWidget(), form);
    EXPECT_EQ(listing->RowBox->geometry(), form->rect());
    EXPECT_EQ(TPropertyEditor::CurrentInstrument(), instrument);
    EXPECT_EQ(rows.Name->Edit->text(), "Temp");
    EXPECT_TRUE(rows.Name->CheckBox->isChecked());
    EXPECT_EQ(rows.Eingang->Edit->text(), "#5+1");
    EXPECT_EQ(rows.Count->Edit->text(), "42");
    EXPECT_EQ(rows.Position->FirstEdit->text(), "10");
    EXPECT_EQ(rows.Position->SecondEdit->text(), "20");
    EXPECT_EQ(rows.Scale->Edit->text(), "1.5");
    EXPECT_EQ(rows.Color->Edit->text(), "$0000FF00");
    EXPECT_EQ(rows.Color2->Edit->text(), "$00FF0000");
    EXPECT_EQ(rows.File->Edit->text(), "record.dat");
    EXPECT_TRUE(instrument->writes.empty());
}

TEST_F(PropertyPanelTest, EnterAppliesAtOnceAndHidePanelAppliesTheFieldBeingEdited)
{
    Show(instrument);
    Enter(rows.Name->Edit, "Erster");
    EXPECT_EQ(instrument->Denom, "Erster");

    TypeInto(rows.Name->Edit, "Zweiter");
    EXPECT_EQ(instrument->Denom, "Erster");
    static_cast<TPropertyPanelIface *>(form)->HidePanel(); // as the main window calls it
    EXPECT_EQ(instrument->Denom, "Zweiter");
    EXPECT_EQ(instrument->writes, (Writes{"Denom", "Denom"}));
    EXPECT_FALSE(Shown(panel));

    instrument->writes.clear();
    TPropertyEditor::HidePanel(); // already hidden: nothing happens
    EXPECT_TRUE(instrument->writes.empty());
}

TEST_F(PropertyPanelTest, HidePanelAppliesAlsoWhenTheWindowIsNotActive)
{
    window.hide();
    Show(instrument);
    TypeInto(rows.Count->Edit, "0008");
    TPropertyEditor::HidePanel();
    EXPECT_EQ(instrument->Count, 8);
}

TEST_F(PropertyPanelTest, ShowingAnotherInstrumentAppliesTheTypedNameToTheFirst)
{
    auto *second = new TTestInstrument(canvas);
    second->SetDenom("Zwei");
    Show(instrument);
    TypeInto(rows.Name->Edit, "Eins");
    TPropertyEditor::ShowFor(second);
    EXPECT_EQ(instrument->Denom, "Eins");
    EXPECT_EQ(second->Denom, "Zwei");
    EXPECT_TRUE(second->writes.empty());
    EXPECT_EQ(TPropertyEditor::CurrentInstrument(), second);
    EXPECT_EQ(rows.Name->Edit->text(), "Zwei");
    EXPECT_TRUE(Shown(listing->RowBox));

    Enter(rows.Count->Edit, "5");
    EXPECT_EQ(second->Count, 5);
    EXPECT_EQ(instrument->Count, 3);
}

TEST_F(PropertyPanelTest, KindWithoutListingShowsTheMessageAndAnEmptyPanel)
{
    Show(instrument);
    TTestInstrument stranger(canvas, ekLed);
    TPropertyEditor::ShowFor(&stranger);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "EEInit in Unit uInit nicht aufgerufen!");
    EXPECT_TRUE(Shown(panel));
    EXPECT_FALSE(Shown(listing->RowBox));
    EXPECT_EQ(TPropertyEditor::CurrentKind(), ekLed);

    TPropertyEditor::HidePanel();
    EXPECT_FALSE(Shown(panel));
}

TEST_F(PropertyPanelTest, EachKindShowsItsOwnColumn)
{
    TEEListing &other = TPropertyEditor::CreateListing(ekButton);
    TEEEIntFeld &width = TEEEIntFeld::AddRow<TQXElement>(
        other, "Rahmenbreite", &TQXElement::GetFrameWidth, &TQXElement::SetFrameWidth);
    EXPECT_FALSE(Shown(other.RowBox));
    TTestInstrument button(canvas, ekButton);

    Show(instrument);
    TPropertyEditor::ShowFor(&button);
    EXPECT_FALSE(Shown(listing->RowBox));
    EXPECT_TRUE(Shown(other.RowBox));
    EXPECT_EQ(width.Edit->text(), "6");
    Enter(width.Edit, "3");
    EXPECT_EQ(button.FrameWidth, 3);

    TPropertyEditor::ShowFor(instrument);
    EXPECT_TRUE(Shown(listing->RowBox));
    EXPECT_FALSE(Shown(other.RowBox));
}

TEST_F(PropertyPanelTest, RestackClosesTheGapsOfHiddenRows)
{
    Show(instrument);
    std::vector<int> tops;
    for (TEEEintrag *row : listing->Entries)
        tops.push_back(row->y());

    rows.Name->hide();
    rows.Help->hide();
    TPropertyEditor::Restack();
    EXPECT_EQ(rows.Name->y(), tops[2]); // hidden rows keep their place
    EXPECT_EQ(rows.Eingang->y(), 41);
    EXPECT_EQ(rows.Unit->y(), 81);
    EXPECT_EQ(rows.File->y(), rows.Color2->y() + 40);
    EXPECT_EQ(listing->Rows()->height(), listing->RunningHeight - 40 - 220);

    rows.Name->show();
    rows.Help->show();
    TPropertyEditor::Restack();
    for (std::size_t i = 0; i < listing->Entries.size(); ++i)
        EXPECT_EQ(listing->Entries[i]->y(), tops[i]) << i;
    EXPECT_EQ(listing->Rows()->height(), listing->RunningHeight);
}

TEST_F(PropertyPanelTest, LongListingScrollsVerticallyOnly)
{
    Show(instrument);
    QApplication::processEvents();
    EXPECT_EQ(listing->RowBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_GT(listing->RunningHeight, panel->height());
    EXPECT_TRUE(listing->RowBox->verticalScrollBar()->isVisible());
    EXPECT_EQ(listing->RowBox->verticalScrollBar()->maximum(),
              listing->RunningHeight - listing->RowBox->viewport()->height());
    EXPECT_EQ(listing->RowBox->palette().color(QPalette::Window), ToQColor(TEEListing::BoxColor));
}

TEST_F(PropertyPanelTest, FormFollowsThePanelAndTakesTheRowsWithIt)
{
    panel->resize(400, 300);
    Show(instrument);
    EXPECT_EQ(form->geometry(), QRect(0, 0, 400, 300));
    EXPECT_EQ(listing->RowBox->geometry(), QRect(0, 0, 400, 300));

    delete form;
    EXPECT_TRUE(listing->RowBox.isNull());
    EXPECT_TRUE(listing->Entries.empty());
    EXPECT_EQ(TPropertyEditor::Form(), nullptr);
    TPropertyEditor::ShowFor(instrument); // nothing left to fill
    TPropertyEditor::HidePanel();
}

TEST_F(PropertyPanelTest, FormMadeAfterAListingAdoptsItsBox)
{
    TEEListing &early = TPropertyEditor::CreateListing(ekLed);
    delete form;
    EXPECT_EQ(early.RowBox, nullptr);

    TEEListing &orphan = TPropertyEditor::CreateListing(ekButton);
    TEEETitel::AddRow(orphan, "LED");
    EXPECT_EQ(orphan.RowBox->parentWidget(), nullptr);
    form = new TPropertyForm(panel);
    EXPECT_EQ(orphan.RowBox->parentWidget(), form);
    EXPECT_TRUE(orphan.RowBox->isHidden());
    EXPECT_EQ(TPropertyEditor::Form(), form);
    EXPECT_FALSE(Shown(panel));
}

TEST(PropertyListingTable, DestroyedListingIsNoLongerRegistered)
{
    {
        TEEListing own;
        TPropertyEditor::RegisterListing(own, 42);
        EXPECT_EQ(TPropertyEditor::ListingFor(42), &own);
        EXPECT_EQ(TPropertyEditor::CurrentKind(), 42);
    }
    EXPECT_EQ(TPropertyEditor::ListingFor(42), nullptr);
}

} // namespace
